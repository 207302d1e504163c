// The window's one pointer from the mouse, the first finger and the space bar.

#include <gtest/gtest.h>

#include "rt/window/CanvasFit.h"
#include "rt/window/GameWindow.h"

namespace {

using rt::PointerEvent;
using Source = rt::window::WindowPointer::Source;
using Kind = PointerEvent::Kind;

std::vector<Kind> Kinds(const std::vector<PointerEvent>& events) {
  std::vector<Kind> out;
  for (const PointerEvent& e : events) out.push_back(e.kind);
  return out;
}

TEST(WindowPointerTest, HeldWhileAnySourceIsAndOneTapIsOnePress) {
  rt::window::WindowPointer p;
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
  rt::window::WindowPointer p;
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
  rt::window::WindowPointer p;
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

TEST(CanvasFitTest, TheCanvasTakesTheWindowsShapeAndCoversIt) {
  // The reference scaled to fit, and the rest of the long side added to the canvas.
  struct Case {
    int w, h;
    float scale, canvasW, canvasH;
  };
  for (const Case& c : {Case{540, 960, 0.5f, 1080, 1920}, Case{1080, 1920, 1, 1080, 1920},
                        Case{960, 540, 0.28125f, 1920 * 960 / 540.0f, 1920}, Case{1000, 1000, 0.5208333f, 1920, 1920},
                        Case{540, 1200, 0.5f, 1080, 2400}, Case{1280, 800, 800 / 1920.0f, 3072, 1920}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    rt::window::CanvasFit f = rt::window::CanvasFit::For(c.w, c.h);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_NEAR(f.canvas.x, c.canvasW, 1e-2);
    EXPECT_NEAR(f.canvas.y, c.canvasH, 1e-2);
    EXPECT_EQ(f.canvas, rt::Canvas::SizeFor(c.w, c.h));
    EXPECT_NEAR(f.offsetX, 0, 1e-3);
    EXPECT_NEAR(f.offsetY, 0, 1e-3);
    // The window's corners are the canvas's; a point's round trip lands where it began.
    rt::Vector2 topRight = f.ToCanvas(static_cast<float>(c.w), 0, c.h);
    EXPECT_NEAR(topRight.x, c.canvasW, 1e-2);
    EXPECT_NEAR(topRight.y, c.canvasH, 1e-2);
    rt::Vector2 bottomLeft = f.ToCanvas(0, static_cast<float>(c.h), c.h);
    EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
    EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
    rt::Vector2 mid = f.ToCanvas(c.w / 2.0f, c.h / 2.0f, c.h);
    EXPECT_NEAR(mid.x, c.canvasW / 2, 1e-2);
    EXPECT_NEAR(mid.y, c.canvasH / 2, 1e-2);
    rt::Vector2 px = f.ToPixels(mid);
    EXPECT_NEAR(px.x, c.w / 2.0f, 1e-3);
    EXPECT_NEAR(px.y, c.h / 2.0f, 1e-3);
  }
}

}  // namespace
