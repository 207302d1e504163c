// Raising an event: every handler present at the raise runs, whatever the handlers do to
// the event meanwhile, a raise of the same event from inside one included.

#include <gtest/gtest.h>

#include <string>

#include "rt/core/Event.h"
#include "rt/core/GameObject.h"

namespace {

TEST(EventTest, ARaiseInsideARaiseAndAClearedListKeepEachRaisesOwnHandlers) {
  rt::Event e;
  std::string calls;
  bool nested = false;
  e.AddListener([&] {
    calls += '1';
    if (nested) return;
    nested = true;
    e.Invoke();  // the same handlers again, from inside the first
    e.RemoveAllListeners();
    e.AddListener([&] { calls += '3'; });
  });
  e.AddListener([&] { calls += '2'; });
  e.Invoke();
  EXPECT_EQ(calls, "1122") << "the outer raise still calls the second handler after the inner one and the clear";
  calls.clear();
  e.Invoke();
  EXPECT_EQ(calls, "3");
}

}  // namespace
