#pragma once
// Switches between the four situations of the game (start, running, victory, retry): each
// operation hides the screens that do not belong, shows those that do, and then sends
// "OnShowUI" to every screen it showed so that it fills itself with fresh values.

#include <initializer_list>

#include "core/SingletonComponent.h"
#include "rt/core/GameObject.h"

namespace game {

class MainUI : public SingletonComponent<MainUI> {
  RT_COMPONENT(MainUI)

 public:
  /// The screen references below, by their own names.
  static void Describe(rt::TypeBuilder<MainUI>& b);

  /// The game always opens with the shop closed.
  void Start() override;

  /// Start screen, settings and gold.
  void ShowStart();
  /// HUD and gold: the running game.
  void ShowGame();
  /// Retry screen (told whether to offer the revive) and settings.
  void ShowRetry(bool bReborn);
  /// Victory screen, settings and gold.
  void ShowNext();

  /// Settings button with its panel.
  rt::Ref<rt::GameObject> setupUI;
  /// In-game HUD.
  rt::Ref<rt::GameObject> gameUI;
  /// Start screen.
  rt::Ref<rt::GameObject> startUI;
  /// Victory screen.
  rt::Ref<rt::GameObject> nextUI;
  /// Retry screen.
  rt::Ref<rt::GameObject> retryUI;
  /// Gold counter.
  rt::Ref<rt::GameObject> goldUI;
  /// Shown while a rewarded video is fetched; the victory screen and the shop show and hide
  /// it, never this switcher.
  rt::Ref<rt::GameObject> waitAdPanel;

 private:
  using Screens = std::initializer_list<rt::Ref<rt::GameObject>>;
  // Hide, then show, then refresh each shown screen, each list in its order.
  static void Switch(Screens hide, Screens show);
};

}  // namespace game
