// The facilities together, as the character uses them: a tween carries a moving body along
// the road while an animation clip places its foot, and the foot's trigger volume meets
// only the road volumes that the clip's pose reaches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"
#include "rt/motion/Animation.h"
#include "rt/motion/Tween.h"
#include "rt/physics/Collider.h"

namespace {

std::vector<std::string>& Enters() {
  static std::vector<std::string> enters;
  return enters;
}

// Notes "<own name> met <other name>" for every enter; the side that entered the world
// first (here the road) hears first.
class EnterLog : public rt::Component {
  RT_COMPONENT(EnterLog)

 public:
  void OnTriggerEnter(rt::Collider& other) override {
    Enters().push_back(GetGameObject().Name() + " met " + other.Name());
  }
};

struct Stage {
  rt::Runtime runtime{rt::RuntimeOptions{.assetsDir = SPLITSTRIDE_TEST_FIXTURES}};
  rt::GameObject* runner = nullptr;

  Stage() {
    Enters().clear();
    runtime.GetTypes().Register<EnterLog>();
    rt::Instantiate(*runtime.GetAssets().LoadTemplateOrThrow("feet/Road"), nullptr);
    runner = &rt::Instantiate(*runtime.GetAssets().LoadTemplateOrThrow("feet/Runner"), nullptr);
    runtime.Step(1.0f / 60.0f);
  }
  void RunThrough() {
    rt::Tweens::Move(runner->GetTransform(), {0, 0, 10}, 2.0f).SetEase(rt::Ease::Linear);
    runtime.Simulate(2.5f);
  }
};

TEST(FacilitiesTest, ClosedFeetMeetTheMiddleVolumeOnce) {
  Stage run;
  run.RunThrough();
  EXPECT_EQ(Enters(), (std::vector<std::string>{"Middle met FootL", "FootL met Middle"}));
}

TEST(FacilitiesTest, OpenFeetMeetTheSideVolumeInstead) {
  Stage run;
  run.runner->GetComponent<rt::Animation>()->CrossFade("open", 0.3f);
  run.RunThrough();
  EXPECT_EQ(Enters(), (std::vector<std::string>{"Side met FootL", "FootL met Side"}));
}

TEST(FacilitiesTest, SwitchingFeetInsideAVolumeLeavesAndMeetsAgain) {
  Stage run;
  auto& anim = *run.runner->GetComponent<rt::Animation>();
  // Park the foot inside the middle volume, open it out and close it back.
  run.runner->GetTransform().SetPosition({0, 0, 5});
  run.runtime.Simulate(0.1f);
  anim.Play("open");
  run.runtime.Simulate(0.1f);
  anim.Play("closed");
  run.runtime.Simulate(0.1f);
  EXPECT_EQ(Enters(), (std::vector<std::string>{"Middle met FootL", "FootL met Middle", "Side met FootL",
                                                "FootL met Side", "Middle met FootL", "FootL met Middle"}));
}

}  // namespace
