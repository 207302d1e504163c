// The window's one pointer from the mouse, the first finger and the space bar.

#include <gtest/gtest.h>

#include "rt/window/CanvasFit.h"
#include "rt/window/GameWindow.h"

namespace {

using rt::PointerEvent;
using Source = rt::gfx::WindowPointer::Source;
using Kind = PointerEvent::Kind;

std::vector<Kind> Kinds(const std::vector<PointerEvent>& events) {
  std::vector<Kind> out;
  for (const PointerEvent& e : events) out.push_back(e.kind);
  return out;
}

TEST(WindowPointerTest, HeldWhileAnySourceIsAndOneTapIsOnePress) {
  rt::gfx::WindowPointer p;
  p.Down(Source::Mouse, {100, 200});
  p.Down(Source::Key, {-1, -1});      // already held: no second press
  p.Up(Source::Mouse, {110, 210});    // the key still holds it
  EXPECT_TRUE(p.Held());
  p.Up(Source::Key, {-1, -1});
  EXPECT_FALSE(p.Held());
  std::vector<PointerEvent> events = p.Take();
  EXPECT_EQ(Kinds(events), (std::vector<Kind>{Kind::Down, Kind::Up}));
  EXPECT_EQ(events[0].position, rt::Vector2(100, 200));
  EXPECT_EQ(events[1].position, rt::Vector2(110, 210));  // the key lets go where the pointer was
  EXPECT_TRUE(p.Take().empty());
}

TEST(WindowPointerTest, OnlyTheFirstFingerIsThePointer) {
  rt::gfx::WindowPointer p;
  p.Down(Source::Touch, {10, 10}, 7);
  p.Down(Source::Touch, {900, 900}, 8);  // ignored
  p.Move(Source::Touch, {950, 950}, 8);  // ignored
  p.Move(Source::Touch, {20, 30}, 7);
  p.Up(Source::Touch, {900, 900}, 8);    // ignored: the first finger still holds
  EXPECT_TRUE(p.Held());
  p.Up(Source::Touch, {25, 35}, 7);
  std::vector<PointerEvent> events = p.Take();
  EXPECT_EQ(Kinds(events), (std::vector<Kind>{Kind::Down, Kind::Move, Kind::Up}));
  EXPECT_EQ(events[1].position, rt::Vector2(20, 30));
  // A finger lifted after the first is no new press.
  p.Down(Source::Touch, {1, 1}, 8);
  p.Up(Source::Touch, {1, 1}, 8);
  EXPECT_EQ(Kinds(p.Take()), (std::vector<Kind>{Kind::Down, Kind::Up}));
}

TEST(WindowPointerTest, ReleaseAllLetsGoOnceAndStrayUpsAreIgnored) {
  rt::gfx::WindowPointer p;
  p.Up(Source::Mouse, {1, 1});
  p.Up(Source::Key, {1, 1});
  EXPECT_TRUE(p.Take().empty());
  p.Down(Source::Mouse, {5, 5});
  p.Down(Source::Touch, {6, 6}, 1);
  p.ReleaseAll();
  p.ReleaseAll();
  p.Up(Source::Mouse, {5, 5});
  EXPECT_EQ(Kinds(p.Take()), (std::vector<Kind>{Kind::Down, Kind::Up}));
}

TEST(CanvasFitTest, TheCanvasFitsAndCentresInAnyWindow) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
  };
  for (const Case& c : {Case{540, 960, 0.5f, 0, 0}, Case{1080, 1920, 1, 0, 0}, Case{1000, 960, 0.5f, 230, 0},
                        Case{540, 1200, 0.5f, 0, 120}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    rt::gfx::CanvasFit f = rt::gfx::CanvasFit::For(c.w, c.h);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_FLOAT_EQ(f.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(f.offsetY, c.offsetY);
    // The window's top-left pixel row is the canvas's top; a round trip lands where it began.
    rt::Vector2 top = f.ToCanvas(c.offsetX, c.offsetY, c.h);
    EXPECT_NEAR(top.y, 1920, 1e-3);
    rt::Vector2 mid = f.ToCanvas(c.w / 2.0f, c.h / 2.0f, c.h);
    EXPECT_NEAR(mid.x, 540, 1e-3);
    EXPECT_NEAR(mid.y, 960, 1e-3);
    rt::Vector2 px = f.ToPixels({540, 960});
    EXPECT_NEAR(px.x, c.w / 2.0f, 1e-3);
  }
}

}  // namespace
