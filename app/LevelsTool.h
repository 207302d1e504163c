#pragma once
// `splitstride levels`: checks the level list the way the stage builder reads it.

#include "Options.h"

namespace app {

/// Builds every level of the list on the given content, prints what each placed and every
/// fault, and returns kExitOk when there was none, kExitFailure otherwise.
int RunLevelsTool(const Options& options, const char* argv0);

}  // namespace app
