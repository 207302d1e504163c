#pragma once
// The canvas and its widgets; clicks and value changes at the widget step.
//
// A UI tree hangs under an object carrying a Canvas: screen space in canvas units, origin
// bottom left, y up; 1080 × 1920 in a portrait window, more on the long side in other shapes. UI objects use their ordinary Transform, so world
// positions are in canvas units. A UiTransform lays its object out in the parent's rect;
// widgets are components on the objects. Details in docs/ui.md.

// Sections:
//   rects and layout: UiRect, Canvas, UiTransform, GridLayout
//   texts: TextLabel
//   widgets: Widget, Image, CameraImage, Button, Toggle, ToggleGroup, Slider
//   fades and pulses (what the drawer reads): UiFade, UiPulse
//   the system: UiSystem

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/core/Event.h"
#include "rt/core/FrameSystem.h"
#include "rt/ui/Sprite.h"

namespace rt {

class Runtime;

class UiSystem;

// --- rects and layout ---

/// An axis-aligned rectangle in canvas units.
struct UiRect {
  /// Bottom-left corner.
  Vector2 min{0, 0};
  /// Top-right corner.
  Vector2 max{0, 0};
  /// max − min.
  Vector2 Size() const { return max - min; }
  /// The middle point.
  Vector2 Center() const { return (min + max) * 0.5f; }
  /// Has a positive width and height.
  bool HasArea() const { return max.x > min.x && max.y > min.y; }
  /// The point lies inside or on the border of a rect with area.
  bool Contains(Vector2 p) const { return HasArea() && p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

/// The root of a UI tree: a screen-space canvas as large as the window's shape makes it.
class Canvas : public Component {
  RT_COMPONENT(Canvas)

 public:
  /// The portrait reference in canvas units: a 9:16 window's canvas, and the headless one.
  static constexpr float kReferenceWidth = 1080;
  static constexpr float kReferenceHeight = 1920;
  /// The canvas for a drawable of w × h pixels: the reference scaled uniformly to fit, and
  /// what the window has beyond it on the long side added to the canvas, so that widgets
  /// anchored to an edge sit at the window's edge.
  static Vector2 SizeFor(int widthPx, int heightPx) {
    const float w = static_cast<float>(widthPx > 1 ? widthPx : 1);
    const float h = static_cast<float>(heightPx > 1 ? heightPx : 1);
    // The fitting side is exactly the reference, whatever the rounding.
    if (w * kReferenceHeight <= h * kReferenceWidth) return {kReferenceWidth, h * kReferenceWidth / w};
    return {w * kReferenceHeight / h, kReferenceHeight};
  }

  /// Configured fields: "sortOrder".
  static void Describe(TypeBuilder<Canvas>& b);
  /// Joins the UI system's canvases (what the window draws).
  void OnEnable() override;
  /// Leaves them.
  void OnDisable() override;

  /// Of two canvases, the higher one is drawn on top and takes the pointer first.
  int SortOrder() const { return m_sortOrder; }
  void SetSortOrder(int order) { m_sortOrder = order; }
  /// The whole canvas, from its object's world position, in canvas units.
  UiRect Rect() const;
  /// Its size now: its runtime's UiSystem::CanvasSize.
  Vector2 Size() const;

 private:
  int m_sortOrder = 0;
};

/// Anchors, pivot, size and position of a UI object inside its parent's rect. The layout
/// writes the object's local position when the component is enabled or a value changes;
/// moving the Transform directly (tweens) holds until the next layout.
class UiTransform : public Component {
  RT_COMPONENT(UiTransform)

 public:
  /// Configured fields: "anchorMin", "anchorMax", "pivot", "size", "anchoredPosition".
  static void Describe(TypeBuilder<UiTransform>& b);
  /// Lays the object out once it exists (also on inactive objects, for Rect()).
  void Awake() override;
  /// Lays the object out again; a grid above it packs its cells again before the next hit
  /// test or drawing.
  void OnEnable() override;
  /// A grid above it packs the cells that remain.
  void OnDisable() override;

  /// Corners of the anchor box in the parent's rect, 0..1 of its size.
  Vector2 AnchorMin() const { return m_anchorMin; }
  Vector2 AnchorMax() const { return m_anchorMax; }
  void SetAnchors(Vector2 min, Vector2 max);
  /// The point of the own rect that sits at the position, 0..1 of the own size.
  Vector2 Pivot() const { return m_pivot; }
  void SetPivot(Vector2 pivot);
  /// The rect's size on an axis whose anchors meet; added to the anchor span where they differ.
  Vector2 Size() const { return m_size; }
  void SetSize(Vector2 size);
  /// The pivot's offset from its anchor point (the pivot-weighted point of the anchor box).
  Vector2 AnchoredPosition() const { return m_anchoredPosition; }
  void SetAnchoredPosition(Vector2 position);

  /// The laid-out size in the parent's units (the anchor span included), from the values
  /// of this object and its parents as they are now.
  Vector2 RectSize() const;
  /// The rect in canvas units: the size of the last layout at the object's present world
  /// position and scale.
  UiRect Rect() const;
  /// Writes the local x and y from the values and the parent's rect (z is kept).
  void Layout();

 private:
  friend class GridLayout;
  friend class UiSystem;
  void LayoutTree();
  void TellParentGrid();

  Vector2 m_anchorMin{0.5f, 0.5f};
  Vector2 m_anchorMax{0.5f, 0.5f};
  Vector2 m_pivot{0.5f, 0.5f};
  Vector2 m_size{100, 100};
  Vector2 m_anchoredPosition{0, 0};
  Vector2 m_rectSize{100, 100};  // of the last layout, so hit tests need not climb the parents
};

/// Lays out the active children of its object that carry a UiTransform as a grid of equal
/// cells, in child order, row by row from the top of the rect, each row centred. Inactive
/// children are skipped, so hiding some cells packs the others. Runs when enabled, on
/// Layout(), and by itself before the next hit test or drawing once a child came, went,
/// was activated or deactivated.
class GridLayout : public Component {
  RT_COMPONENT(GridLayout)

 public:
  /// Configured fields: "cellSize", "spacing", "columns", "padding".
  static void Describe(TypeBuilder<GridLayout>& b);
  /// Lays the cells out.
  void OnEnable() override;
  /// Forgets a pending layout.
  void OnDisable() override;

  /// Each cell's size, in the rect's units.
  Vector2 CellSize() const { return m_cellSize; }
  void SetCellSize(Vector2 size) { m_cellSize = size; }
  /// Between two cells across (x) and between two rows (y).
  Vector2 Spacing() const { return m_spacing; }
  void SetSpacing(Vector2 spacing) { m_spacing = spacing; }
  /// Cells a row; 0 = as many as fit the rect's width inside the padding (at least one).
  int Columns() const { return m_columns; }
  void SetColumns(int columns) { m_columns = columns; }
  /// Left, right, top, bottom, inside the rect.
  Vector4 Padding() const { return m_padding; }
  void SetPadding(Vector4 padding) { m_padding = padding; }

  /// Places the cells now: anchors and pivot at the centre, size cellSize, and the
  /// anchored position of its place.
  void Layout();
  /// Asks for a layout before the next hit test or drawing (UiSystem::UpdateLayouts).
  void SetDirty();

 private:
  friend class UiSystem;
  Vector2 m_cellSize{100, 100};
  Vector2 m_spacing{0, 0};
  int m_columns = 0;
  Vector4 m_padding{0, 0, 0, 0};
  bool m_pending = false;
};

// --- texts ---

class UiPulse;

/// A text label; shown while enabled on an active object.
class TextLabel : public Component {
  RT_COMPONENT(TextLabel)

 public:
  /// Configured fields: "text", "fontSize", "color", "alignment".
  static void Describe(TypeBuilder<TextLabel>& b);

  /// UTF-8 text.
  const std::string& Text() const { return m_text; }
  /// A change of text tells the object's UiPulse, which pulses when a number changed.
  void SetText(std::string text);
  /// RGBA 0..1; white by default.
  const Color& GetColor() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }
  /// Glyph height in canvas units.
  int FontSize() const { return m_fontSize; }
  void SetFontSize(int size) { m_fontSize = size; }
  /// "left", "center" or "right" within the rect.
  const std::string& Alignment() const { return m_alignment; }
  void SetAlignment(std::string alignment) { m_alignment = std::move(alignment); }
  /// Drawn now: enabled on an active object.
  bool Visible() const { return ActiveAndEnabled(); }

 private:
  friend class UiPulse;
  std::string m_text;
  UiPulse* m_pulse = nullptr;  // the pulse on the same object that watches the text, if any
  int m_fontSize = 40;
  Color m_color;
  std::string m_alignment = "center";
};

// --- widgets ---

/// A component that the pointer can reach. Registered with the UI system while enabled on
/// an active object.
class Widget : public Component {
 public:
  /// Registers with the UI system.
  void OnEnable() override;
  /// Leaves the UI system; a press on it is forgotten.
  void OnDisable() override;

  /// Takes a press under the pointer (and so blocks what lies below).
  virtual bool TakesPointer() const { return true; }
  /// Answers a click itself, so a press on a child image stops here.
  virtual bool HandlesClick() const { return false; }
  /// A press and a release over it (only called when HandlesClick).
  virtual void Click() {}

  /// The UI system of this widget's runtime.
  UiSystem& Ui() const;
  /// The area the pointer can hit, in canvas units; false when it has none.
  bool PointerRect(UiRect& rect);

 private:
  UiTransform* m_layout = nullptr;  // on the same object, found once: components stay for its life
};

/// An image: a sprite (or an override sprite) tinted by a colour.
class Image : public Widget {
  RT_COMPONENT(Image)

 public:
  /// Configured fields: "sprite" (a path), "color", "raycastTarget".
  static void Describe(TypeBuilder<Image>& b);
  /// Loads the configured sprite path.
  void Awake() override;

  bool TakesPointer() const override { return m_raycastTarget; }

  /// The image's own sprite.
  const Sprite& GetSprite() const { return m_sprite; }
  void SetSprite(Sprite sprite) { m_sprite = std::move(sprite); }
  /// Shown instead of the own sprite; none shows the own one.
  const Sprite& OverrideSprite() const { return m_override; }
  void SetOverrideSprite(Sprite sprite) { m_override = std::move(sprite); }
  /// What is drawn: the override sprite if set, else the own one.
  const Sprite& ShownSprite() const { return m_override ? m_override : m_sprite; }
  /// Tint, RGBA 0..1; white by default.
  const Color& GetColor() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }
  /// Takes the pointer (default true); a full-screen image with it shields what is below.
  bool RaycastTarget() const { return m_raycastTarget; }
  void SetRaycastTarget(bool on) { m_raycastTarget = on; }

 private:
  std::string m_spritePath;
  Sprite m_sprite;
  Sprite m_override;
  Color m_color;
  bool m_raycastTarget = true;
};

/// Shows the picture of the cameras whose targetTexture is `texture`, in its rect and in the
/// UI's drawing order. Such a camera is drawn (by the window) only in frames where an active
/// camera image of its texture is drawn, at that image's size in pixels.
class CameraImage : public Widget {
  RT_COMPONENT(CameraImage)

 public:
  /// Configured fields: "texture", "color", "raycastTarget".
  static void Describe(TypeBuilder<CameraImage>& b);

  bool TakesPointer() const override { return m_raycastTarget; }

  /// The target texture's name (Camera::targetTexture).
  const std::string& Texture() const { return m_texture; }
  void SetTexture(std::string name) { m_texture = std::move(name); }
  /// Tint, RGBA 0..1; white by default.
  const Color& GetColor() const { return m_color; }
  void SetColor(const Color& color) { m_color = color; }
  /// Takes the pointer (default false: a preview lets presses through to its panel).
  bool RaycastTarget() const { return m_raycastTarget; }
  void SetRaycastTarget(bool on) { m_raycastTarget = on; }

 private:
  std::string m_texture;
  Color m_color;
  bool m_raycastTarget = false;
};

/// A button: a click raises its onClick event (bound operations, then listeners).
class Button : public Widget {
  RT_COMPONENT(Button)

 public:
  /// Configured fields: "onClick", "interactable", "submit".
  static void Describe(TypeBuilder<Button>& b);

  bool HandlesClick() const override { return true; }
  /// Raises onClick when interactable.
  void Click() override;

  /// Called on each click, after the operations bound in scene data.
  void AddClickListener(std::function<void()> listener) { m_onClick.AddListener(std::move(listener)); }
  /// The click event (bindings from scene data and listeners).
  Event& OnClick() { return m_onClick; }
  /// A button that is not interactable takes the press but clicks nothing.
  bool Interactable() const { return m_interactable; }
  void SetInteractable(bool on) { m_interactable = on; }
  /// The screen's main button: Enter or the space bar presses it while it is shown and
  /// nothing lies over its centre.
  bool Submit() const { return m_submit; }
  void SetSubmit(bool on) { m_submit = on; }

 private:
  Event m_onClick;
  bool m_interactable = true;
  bool m_submit = false;
};

class ToggleGroup;

/// An on/off toggle, optionally in a group of which at most one is on.
class Toggle : public Widget {
  RT_COMPONENT(Toggle)

 public:
  /// Configured fields: "isOn", "group", "onValueChanged", "interactable", "graphic".
  static void Describe(TypeBuilder<Toggle>& b);
  /// Shows or hides the graphic for the starting value.
  void Awake() override;
  /// Joins its group.
  void OnEnable() override;
  /// Leaves its group.
  void OnDisable() override;

  bool HandlesClick() const override { return true; }
  /// Flips the value when interactable (the group rule applies).
  void Click() override;

  /// The present value.
  bool IsOn() const { return m_isOn; }
  /// A different value raises value-changed at once, inside this call; the same value
  /// raises nothing. In a group: this flag changes, the group turns the others off (each
  /// raising its event), then this one raises its own; a group without switch-off keeps
  /// its last toggle that is on.
  void SetIsOn(bool on);
  /// Called with the new value on each change, after the operations bound in scene data.
  void AddValueChangedListener(std::function<void(bool)> listener) {
    m_listeners.push_back(std::make_shared<const std::function<void(bool)>>(std::move(listener)));
  }
  /// Drops the listeners added in code (bindings from scene data stay).
  void RemoveAllListeners() { m_listeners.clear(); }
  /// The value-changed event (bindings from scene data; its listeners take no value).
  Event& OnValueChanged() { return m_onValueChanged; }
  /// The group, or none.
  Ref<ToggleGroup> Group() const { return m_group; }
  void SetGroup(Ref<ToggleGroup> group);
  /// A toggle that is not interactable takes the press but does not flip.
  bool Interactable() const { return m_interactable; }
  void SetInteractable(bool on) { m_interactable = on; }
  /// Shown while the toggle is on and hidden while it is off (a tab's selected look); none
  /// by default. With one the window draws no round mark for the toggle.
  Ref<GameObject> Graphic() const { return m_graphic; }
  /// Sets the graphic and shows or hides it for the present value.
  void SetGraphic(Ref<GameObject> graphic);

 private:
  void RaiseValueChanged();
  void ShowGraphic();
  void Join();
  void Leave();

  bool m_isOn = false;
  bool m_interactable = true;
  Ref<GameObject> m_graphic;
  Ref<ToggleGroup> m_group;
  Ref<ToggleGroup> m_joined;  // the group whose member list holds this toggle
  Event m_onValueChanged;
  // Shared, so that a raise can hold on to them without copying the callables.
  std::vector<std::shared_ptr<const std::function<void(bool)>>> m_listeners;
};

/// Keeps at most one of its toggles on: the toggles that name it and are enabled on
/// active objects.
class ToggleGroup : public Component {
  RT_COMPONENT(ToggleGroup)

 public:
  /// Configured fields: "allowSwitchOff".
  static void Describe(TypeBuilder<ToggleGroup>& b);

  /// When false (the default), the last toggle that is on cannot be turned off.
  bool AllowSwitchOff() const { return m_allowSwitchOff; }
  void SetAllowSwitchOff(bool on) { m_allowSwitchOff = on; }
  /// Some member is on.
  bool AnyTogglesOn() const;
  /// Members in the order they joined.
  const std::vector<Toggle*>& Toggles() const { return m_members; }

 private:
  friend class Toggle;
  bool AnyOtherOn(const Toggle& except) const;
  void TurnOthersOff(const Toggle& except);

  bool m_allowSwitchOff = false;
  std::vector<Toggle*> m_members;
};

/// A slider; value in 0..1.
class Slider : public Widget {
  RT_COMPONENT(Slider)

 public:
  /// Configured fields: "value", "interactable", "onValueChanged".
  static void Describe(TypeBuilder<Slider>& b);
  /// Clamps the configured value.
  void Awake() override;

  bool HandlesClick() const override { return true; }

  /// The present value, 0..1.
  float Value() const { return m_value; }
  /// Clamped to 0..1 (NaN is ignored); a different value raises onValueChanged.
  void SetValue(float v);
  /// Raised by each change of the value (bindings from scene data, listeners).
  Event& OnValueChanged() { return m_onValueChanged; }
  /// Reserved for dragging; a slider takes the press either way.
  bool Interactable() const { return m_interactable; }
  void SetInteractable(bool on) { m_interactable = on; }

 private:
  float m_value = 0;
  bool m_interactable = true;
  Event m_onValueChanged;
};

// --- fades and pulses ---

/// Fades (and slides) its object's subtree in when the object becomes active, and out for a
/// moment after it is deactivated. Only the drawing changes: the screen is active, and takes
/// presses, from the frame it is shown. Keeps only the times of showing and hiding (game
/// time); the window's drawer asks it how far the fade has come.
class UiFade : public Component {
  RT_COMPONENT(UiFade)

 public:
  /// Configured fields: "fadeIn", "fadeOut", "delay", "slideIn".
  static void Describe(TypeBuilder<UiFade>& b);
  /// Starts the fade in (or, shown again while its last picture still fades out, goes on
  /// from what that picture shows).
  void OnEnable() override;
  /// Starts the fade out of the last picture.
  void OnDisable() override;

  /// Seconds from clear to whole after activation (0: at once).
  float fadeIn = 0.25f;
  /// Seconds the last picture takes to fade away after deactivation (0: gone at once).
  float fadeOut = 0.15f;
  /// Seconds the subtree stays clear after activation before it starts to fade in.
  float delay = 0;
  /// Canvas units the subtree starts away from its place, sliding home as it fades in.
  Vector2 slideIn{0, 0};

  /// While shown: how much of the subtree shows at game time `now`, 0 clear .. 1 whole
  /// (linear over fadeIn after delay); 1 while not shown.
  float InAlpha(double now) const;
  /// While shown: how far the subtree still is from its place at `now`: slideIn at the
  /// start, eased out to nothing as it fades in.
  Vector2 SlideOffset(double now) const;
  /// While not shown: how much of the last picture drawn still shows at `now`, 1 at the
  /// deactivation down to 0 after fadeOut (linear); 0 while shown or before it was ever
  /// shown.
  float OutAlpha(double now) const;
  /// Fading in or sliding at `now` (the drawing differs from the settled one).
  bool Settling(double now) const { return m_shown && InAlpha(now) < 1; }
  /// Enabled on an active object now.
  bool Shown() const { return m_shown; }
  /// How many times it was hidden: a drawer's copy of the last picture belongs to one hiding.
  uint32_t Hidings() const { return m_hidings; }

 private:
  float Progress(double now) const;  // 0..1 of the fade in
  double Now() const;

  bool m_shown = false;
  bool m_everShown = false;
  double m_shownAt = 0;   // when the fade in counts from (delay included)
  double m_hiddenAt = 0;  // when the fade out began
  float m_alphaAtHide = 1;
  uint32_t m_hidings = 0;
};

/// Pulses its object when its text label's number changes, and pops the difference
/// ("+1") above it when the number grows. The label tells it of each change of text; a
/// text that is not a whole number (optional sign, digits) is ignored, as is a change to
/// the same number. Keeps the times only; the window's drawer shows them.
class UiPulse : public Component {
  RT_COMPONENT(UiPulse)

 public:
  /// Configured fields: "scale", "duration", "pop", "popColor".
  static void Describe(TypeBuilder<UiPulse>& b);
  /// Watches the text label on its object.
  void Awake() override;
  void OnEnable() override;
  /// Stops watching it.
  void OnDestroy() override;

  /// Scale at the top of the pulse.
  float scale = 1.25f;
  /// Seconds of one pulse.
  float duration = 0.25f;
  /// Shows "+N" rising from the label when the number grows.
  bool pop = true;
  Color popColor{1, 0.85f, 0.2f, 1};

  /// Pops shown at once at most; a new one beyond them replaces the oldest.
  static constexpr int kMaxPops = 8;
  /// Canvas units a pop rises over its life.
  static constexpr float kPopRise = 90;
  /// Seconds a pop shows.
  static constexpr float kPopSeconds = 0.7f;
  /// A gain within this many seconds of the newest pop adds to it and starts it again, so
  /// that a line of coins counts up in one "+N" instead of a pile of "+1"s.
  static constexpr float kPopMergeSeconds = 0.3f;

  /// One "+N": the time it began and N (0: an empty slot).
  struct Pop {
    double start = 0;
    int64_t amount = 0;
  };

  /// The drawing's scale at game time `now`: up to `scale` and back over `duration` after
  /// the last change of number, 1 otherwise.
  float ScaleAt(double now) const;
  /// The pop slots, in no particular order; an entry shows while PopProgress is below 1.
  const std::array<Pop, kMaxPops>& Pops() const { return m_pops; }
  /// 0 at a pop's start .. 1 at its end (and after); negative for an empty slot.
  static float PopProgress(const Pop& p, double now);
  /// Some pop shows at `now`.
  bool Popping(double now) const;

  /// The label's text went from `before` to `after` (TextLabel::SetText calls it).
  void TextChanged(std::string_view before, std::string_view after);

 private:
  double Now() const;
  void Watch();

  Ref<TextLabel> m_label;
  bool m_pulsing = false;
  double m_pulseAt = 0;
  std::array<Pop, kMaxPops> m_pops{};
  int m_nextPop = 0;
};

// --- the system ---

/// The widget step (step 6, before Update): turns this frame's pointer events into
/// clicks, and loads and caches sprites.
class UiSystem : public FrameSystem {
 public:
  /// Made by the runtime, attached at the widget step.
  explicit UiSystem(Runtime& runtime);
  ~UiSystem() override;
  /// Dispatches this frame's pointer events in order: a Down presses the topmost widget
  /// under it, an Up over the same widget clicks it. Pending grid layouts run first.
  void Step() override;

  /// Runs the grid layouts asked for since the last call (cells came, went, were shown or
  /// hidden); nothing when none is pending. The widget step, the clicks below and the
  /// window's drawing call it.
  void UpdateLayouts();

  /// The topmost widget that takes the pointer at p (canvas units), or nullptr. Uses the
  /// layout as it is: ClickAt and the widget step bring pending grids up to date first.
  Widget* Raycast(Vector2 p) const;
  /// What a press at p would click: the topmost widget there, or its nearest ancestor that
  /// answers clicks (an icon on a button presses the button); nullptr when nothing does.
  Widget* HandlerAt(Vector2 p) const;
  /// The size of every canvas, in canvas units: the reference (1080 × 1920) unless the
  /// window set the one its shape gives (Canvas::SizeFor).
  Vector2 CanvasSize() const { return m_canvasSize; }
  /// Sets it and lays out the shown widgets of every canvas again (their anchors refer to
  /// it); nothing when it is the same.
  void SetCanvasSize(Vector2 size);

  /// Presses and releases at p now, as a Down and an Up would; true when a widget's click ran.
  bool ClickAt(Vector2 p);
  /// Clicks at the centre of the object's widget now (what lies on top there takes it);
  /// an object without an active widget with an area is logged and clicks nothing.
  bool Click(GameObject& obj);
  /// Click on the object at a path: root name, then child names, "/"-separated; a step
  /// "name[k]" is the k-th (from 0) of the siblings of that name, inactive ones counted.
  bool ClickPath(std::string_view path);
  /// The centre of the widget at the path, or nullopt (logged) when the path reaches no
  /// active widget with an area. Used by ScriptedInput::Click.
  std::optional<Vector2> ClickPoint(std::string_view path);
  /// The object at a path (root name, then child names, each "name" or "name[k]"),
  /// active or not; nullptr if none or when a step is malformed.
  GameObject* FindPath(std::string_view path) const;

  /// The sprite at <path>.png, cached; none when missing or not a PNG (logged once a path).
  Sprite LoadSprite(std::string_view path);

  /// Widgets enabled on active objects, in the order they were enabled.
  const std::vector<Widget*>& Widgets() const { return m_widgets; }
  /// The widget the pointer went down on and still holds (what a release there clicks),
  /// or nullptr: the window draws it pressed.
  Widget* Pressed() const { return m_pressing ? m_pressed.Get() : nullptr; }
  /// Canvases enabled on active objects, in the order they were enabled.
  const std::vector<Canvas*>& Canvases() const { return m_canvases; }
  /// The canvases in drawing order into `out` (its storage is reused): lower sort order
  /// first, and of equal ones the earlier in the scene first, as the pointer sees them.
  void CanvasesInDrawOrder(std::vector<Canvas*>& out) const;

 private:
  friend class Widget;
  friend class Canvas;
  friend class GridLayout;
  void Register(Widget& w);
  void Unregister(Widget& w);
  std::optional<Vector2> CentreOf(GameObject& obj, std::string_view name);

  Runtime& m_runtime;
  std::vector<Widget*> m_widgets;
  std::vector<Canvas*> m_canvases;
  Vector2 m_canvasSize{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  Ref<Widget> m_pressed;  // what the last Down will click on release; none after a shield
  bool m_pressing = false;
  std::vector<GridLayout*> m_pendingGrids;
  std::map<std::string, Sprite, std::less<>> m_sprites;
  std::set<std::string, std::less<>> m_reportedSprites;
};

/// Adds this facility's component types to the registry.
void RegisterUiTypes(TypeRegistry& types);

}  // namespace rt
