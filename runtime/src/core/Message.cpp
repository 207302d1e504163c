/*
 * Delivers a named message to the components whose type has a handler for it, on one object or
 * down its subtree, and returns how many received it. Inactive objects receive nothing, so a
 * Required message to one is logged as having no receiver.
 */
#include "rt/core/Message.h"

#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Scene.h"

namespace rt {
namespace {

int Deliver(GameObject& obj, std::string_view name, const MessageArg& arg) {
  if (!obj.ActiveInHierarchy()) return 0;
  int receivers = 0;
  // Index loop: a receiver may add components to its own object.
  for (size_t i = 0; i < obj.Components().size(); ++i) {
    Component* c = obj.Components()[i].get();
    const MessageFn* fn = c->Type().FindMessage(name);
    if (!fn) continue;
    // Counted before the call, so a handler that fails is still a receiver.
    ++receivers;
    Scene::Guard(name, c, [&] { (*fn)(*c, arg); });
  }
  return receivers;
}

int DeliverTree(GameObject& obj, std::string_view name, const MessageArg& arg) {
  // An inactive object cuts off its whole branch, children included.
  if (!obj.ActiveInHierarchy()) return 0;
  int receivers = Deliver(obj, name, arg);
  Transform& t = obj.GetTransform();
  // Parents receive before their children; the child count is read again each time, as a handler
  // may change it.
  for (int i = 0; i < t.ChildCount(); ++i) receivers += DeliverTree(t.GetChild(i).GetGameObject(), name, arg);
  return receivers;
}

void ReportNoReceiver(const GameObject& target, std::string_view name) {
  Log::Error("message " + std::string(name) + " to " + target.Name() + " has no receiver");
}

}  // namespace

int SendMessage(GameObject& target, std::string_view name, const MessageArg& arg, Receiver receiver) {
  int n = Deliver(target, name, arg);
  if (n == 0 && receiver == Receiver::Required) ReportNoReceiver(target, name);
  return n;
}

int BroadcastMessage(GameObject& target, std::string_view name, const MessageArg& arg, Receiver receiver) {
  int n = DeliverTree(target, name, arg);
  if (n == 0 && receiver == Receiver::Required) ReportNoReceiver(target, name);
  return n;
}

// The cases follow the order of the variant's alternatives and must change with it.
const char* MessageArgKind(const MessageArg& arg) {
  switch (arg.index()) {
    case 0: return "none";
    case 1: return "bool";
    case 2: return "int";
    case 3: return "float";
    case 4: return "string";
    default: return "object";
  }
}

}  // namespace rt
