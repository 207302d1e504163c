#pragma once
// Messages by name: a component type lists the messages it answers; a sender reaches
// one object (SendMessage) or an object and everything below it (BroadcastMessage).

#include <string>
#include <string_view>
#include <variant>

#include "rt/core/Handle.h"

namespace rt {

class GameObject;

/// The argument of a message: none, bool, int, float, string or an object handle.
using MessageArg = std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>>;

/// Whether a message that nobody receives is an error.
enum class Receiver { Required, Optional };

/// Calls the named operation on each component of `target` that answers it.
/// Returns the number of receivers. Only an active object receives.
int SendMessage(GameObject& target, std::string_view name, const MessageArg& arg = {},
                Receiver receiver = Receiver::Required);
/// The same for `target` and every active descendant, depth first.
int BroadcastMessage(GameObject& target, std::string_view name, const MessageArg& arg = {},
                     Receiver receiver = Receiver::Required);

/// Text of an argument's kind, for error lines.
const char* MessageArgKind(const MessageArg& arg);

}  // namespace rt
