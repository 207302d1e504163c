// The canvas and its widgets.
//
// Sections:
//   layout helpers: ParentRect, RectOf, CanvasOf, DrawnAfter, RectFrom
//   layout: Canvas, UiTransform
//   grids: GridLayout
//   the widgets' data: TextLabel, Widget, Image, CameraImage, Button
//   fades and pulses: UiFade, UiPulse
//   texts, clicks and values: TextLabel::SetText, Button::Click, Toggle, ToggleGroup, Slider
//   the system: UiSystem (hit tests, the widget step, clicks by path, sprites)
//   registration: RegisterUiTypes

#include "rt/ui/Ui.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <deque>
#include <optional>
#include <cmath>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/data/Assets.h"

namespace rt {

// --- layout helpers ---

namespace {

// The parent's rect in the parent's local units (min corner and size); false when the
// parent is neither a canvas nor laid out, so anchors have nothing to refer to.
bool ParentRect(const Transform& t, Vector2& min, Vector2& size) {
  const Transform* parent = t.Parent();
  if (!parent) return false;
  const GameObject& po = parent->GetGameObject();
  if (Ref<Canvas> canvas = po.GetComponent<Canvas>()) {
    min = {0, 0};
    size = canvas->Size();
    return true;
  }
  if (Ref<UiTransform> ui = po.GetComponent<UiTransform>()) {
    size = ui->RectSize();
    min = -ui->Pivot() * size;
    return true;
  }
  return false;
}

// A widget's area: its UiTransform's rect, or the canvas itself for a widget on the canvas.
bool RectOf(const GameObject& obj, UiRect& rect) {
  if (Ref<UiTransform> ui = obj.GetComponent<UiTransform>()) {
    rect = ui->Rect();
    return true;
  }
  if (Ref<Canvas> canvas = obj.GetComponent<Canvas>()) {
    rect = canvas->Rect();
    return true;
  }
  return false;
}

const Canvas* CanvasOf(const Transform& t) {
  for (const Transform* at = &t; at; at = at->Parent())
    if (Ref<Canvas> c = at->GetGameObject().GetComponent<Canvas>()) return c.Get();
  return nullptr;
}

int Depth(const Transform* t) {
  int d = 0;
  for (; t->Parent(); t = t->Parent()) ++d;
  return d;
}

// True when a is drawn after b in depth-first order of the scene: a parent is drawn
// before its children, and children in order.
bool DrawnAfter(const Transform& a, const Transform& b, const Scene& scene) {
  if (&a == &b) return false;
  const Transform* x = &a;
  const Transform* y = &b;
  int dx = Depth(x), dy = Depth(y);
  for (; dx > dy; --dx) {
    x = x->Parent();
    if (x == y) return true;  // a lies inside b
  }
  for (; dy > dx; --dy) {
    y = y->Parent();
    if (y == x) return false;  // b lies inside a
  }
  while (x->Parent() != y->Parent()) {
    x = x->Parent();
    y = y->Parent();
  }
  if (x->Parent()) return x->SiblingIndex() > y->SiblingIndex();
  const auto& roots = scene.Roots();
  auto at = [&](const Transform* r) { return std::find(roots.begin(), roots.end(), &r->GetGameObject()) - roots.begin(); };
  return at(x) > at(y);
}

Vector2 XY(const Vector3& v) { return {v.x, v.y}; }

bool WellFormedPath(std::string_view path) {
  PathStep step;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    if (!ParsePathStep(path.substr(start, slash == std::string_view::npos ? slash : slash - start), step)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

UiRect RectFrom(Vector2 pivotPoint, Vector2 pivot, Vector2 size) {
  Vector2 a = pivotPoint - pivot * size;
  Vector2 b = a + size;
  return {glm::min(a, b), glm::max(a, b)};
}

}  // namespace

// --- layout ---

// Canvas

void Canvas::Describe(TypeBuilder<Canvas>& b) { b.Field("sortOrder", &Canvas::m_sortOrder); }

void Canvas::OnEnable() { GetGameObject().GetScene().GetRuntime().GetUi().m_canvases.push_back(this); }

void Canvas::OnDisable() {
  auto& list = GetGameObject().GetScene().GetRuntime().GetUi().m_canvases;
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
}

UiRect Canvas::Rect() const {
  const Transform& t = GetTransform();
  Vector3 s = t.LossyScale();
  return RectFrom(XY(t.Position()), {0, 0}, Size() * XY(s));
}

Vector2 Canvas::Size() const { return GetGameObject().GetScene().GetRuntime().GetUi().CanvasSize(); }

// UiTransform

void UiTransform::Describe(TypeBuilder<UiTransform>& b) {
  b.Field("anchorMin", &UiTransform::m_anchorMin)
      .Field("anchorMax", &UiTransform::m_anchorMax)
      .Field("pivot", &UiTransform::m_pivot)
      .Field("size", &UiTransform::m_size)
      .Field("anchoredPosition", &UiTransform::m_anchoredPosition);
}

void UiTransform::Awake() { Layout(); }

void UiTransform::OnEnable() {
  Layout();
  TellParentGrid();
}

void UiTransform::OnDisable() { TellParentGrid(); }

void UiTransform::TellParentGrid() {
  // A cell that comes or goes changes where the grid's other cells belong.
  if (const Transform* parent = GetTransform().Parent())
    if (Ref<GridLayout> grid = parent->GetGameObject().GetComponent<GridLayout>()) grid->SetDirty();
}

void UiTransform::SetAnchors(Vector2 min, Vector2 max) {
  m_anchorMin = min;
  m_anchorMax = max;
  LayoutTree();
}

void UiTransform::SetPivot(Vector2 pivot) {
  m_pivot = pivot;
  LayoutTree();
}

void UiTransform::SetSize(Vector2 size) {
  m_size = size;
  LayoutTree();
}

void UiTransform::SetAnchoredPosition(Vector2 position) {
  m_anchoredPosition = position;
  Layout();  // children sit relative to this object, so they stay
}

Vector2 UiTransform::RectSize() const {
  Vector2 min, size;
  if (!ParentRect(GetTransform(), min, size)) return m_size;
  return (m_anchorMax - m_anchorMin) * size + m_size;
}

UiRect UiTransform::Rect() const {
  const Transform& t = GetTransform();
  return RectFrom(XY(t.Position()), m_pivot, m_rectSize * XY(t.LossyScale()));
}

void UiTransform::Layout() {
  Transform& t = GetTransform();
  Vector2 local = m_anchoredPosition;
  Vector2 min, size;
  m_rectSize = m_size;
  if (ParentRect(t, min, size)) {
    Vector2 lo = min + m_anchorMin * size;
    Vector2 hi = min + m_anchorMax * size;
    local += lo + (hi - lo) * m_pivot;
    m_rectSize += hi - lo;
  }
  Vector3 p = t.LocalPosition();
  if (p.x != local.x || p.y != local.y) t.SetLocalPosition({local.x, local.y, p.z});
}

void UiTransform::LayoutTree() {
  // The children's anchors refer to this rect, so they follow a change of its size.
  Layout();
  if (Ref<GridLayout> grid = GetComponent<GridLayout>(); grid && grid->ActiveAndEnabled()) {
    grid->Layout();  // the number of columns may follow the width
    return;
  }
  Transform& t = GetTransform();
  for (int i = 0; i < t.ChildCount(); ++i) {
    GameObject& child = t.GetChild(i).GetGameObject();
    if (!child.ActiveInHierarchy()) continue;  // laid out when it is enabled again
    if (Ref<UiTransform> ui = child.GetComponent<UiTransform>()) ui->LayoutTree();
  }
}

// --- grids ---

// GridLayout

void GridLayout::Describe(TypeBuilder<GridLayout>& b) {
  b.Field("cellSize", &GridLayout::m_cellSize)
      .Field("spacing", &GridLayout::m_spacing)
      .Field("columns", &GridLayout::m_columns)
      .Field("padding", &GridLayout::m_padding);
}

void GridLayout::OnEnable() { Layout(); }

void GridLayout::OnDisable() {
  if (!m_pending) return;
  m_pending = false;
  auto& list = GetGameObject().GetScene().GetRuntime().GetUi().m_pendingGrids;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GridLayout::SetDirty() {
  if (m_pending || !ActiveAndEnabled()) return;  // enabling lays out anyway
  m_pending = true;
  GetGameObject().GetScene().GetRuntime().GetUi().m_pendingGrids.push_back(this);
}

void GridLayout::Layout() {
  Transform& t = GetTransform();
  auto cell = [&](int i) -> UiTransform* {
    GameObject& child = t.GetChild(i).GetGameObject();
    if (!child.ActiveSelf()) return nullptr;  // one marked for destruction keeps its place until it goes
    return child.GetComponent<UiTransform>().Get();
  };
  int count = 0;
  for (int i = 0; i < t.ChildCount(); ++i) count += cell(i) ? 1 : 0;
  if (count == 0) return;

  Ref<UiTransform> own = GetComponent<UiTransform>();
  const Vector2 size = own ? own->RectSize() : Vector2(0, 0);
  const float left = m_padding.x, right = m_padding.y, top = m_padding.z;
  const float width = size.x - left - right;
  const Vector2 step = m_cellSize + m_spacing;
  int columns = m_columns;
  if (columns <= 0)
    columns = step.x > 0 ? std::max(1, static_cast<int>(std::floor((width + m_spacing.x) / step.x + 1e-4f))) : 1;

  // Positions from the rect's centre: the cells' anchors and pivots are there.
  int k = 0;
  for (int i = 0; i < t.ChildCount(); ++i) {
    UiTransform* ui = cell(i);
    if (!ui) continue;
    const int row = k / columns, col = k % columns;
    const int inRow = std::min(columns, count - row * columns);
    const float rowWidth = static_cast<float>(inRow) * m_cellSize.x + static_cast<float>(inRow - 1) * m_spacing.x;
    const float x = left + (width - rowWidth) * 0.5f + static_cast<float>(col) * step.x + m_cellSize.x * 0.5f;
    const float yFromTop = top + static_cast<float>(row) * step.y + m_cellSize.y * 0.5f;
    ui->m_anchorMin = ui->m_anchorMax = ui->m_pivot = {0.5f, 0.5f};
    ui->m_size = m_cellSize;
    ui->m_anchoredPosition = {x - size.x * 0.5f, size.y * 0.5f - yFromTop};
    if (ui->GetGameObject().ActiveInHierarchy()) ui->LayoutTree();
    else ui->Layout();
    ++k;
  }
}

// --- the widgets' data ---

// TextLabel

void TextLabel::Describe(TypeBuilder<TextLabel>& b) {
  b.Field("text", &TextLabel::m_text)
      .Field("fontSize", &TextLabel::m_fontSize)
      .Field("color", &TextLabel::m_color)
      .Field("alignment", &TextLabel::m_alignment);
}

// Widget

UiSystem& Widget::Ui() const { return GetGameObject().GetScene().GetRuntime().GetUi(); }
void Widget::OnEnable() { Ui().Register(*this); }

bool Widget::PointerRect(UiRect& rect) {
  if (!m_layout) m_layout = GetComponent<UiTransform>().Get();
  if (m_layout) {
    rect = m_layout->Rect();
    return true;
  }
  return RectOf(GetGameObject(), rect);
}
void Widget::OnDisable() { Ui().Unregister(*this); }

// Image

void Image::Describe(TypeBuilder<Image>& b) {
  b.Field("sprite", &Image::m_spritePath).Field("color", &Image::m_color).Field("raycastTarget", &Image::m_raycastTarget);
}

void Image::Awake() {
  if (!m_spritePath.empty()) m_sprite = Ui().LoadSprite(m_spritePath);
}

// CameraImage

void CameraImage::Describe(TypeBuilder<CameraImage>& b) {
  b.Field("texture", &CameraImage::m_texture)
      .Field("color", &CameraImage::m_color)
      .Field("raycastTarget", &CameraImage::m_raycastTarget);
}

// Button

void Button::Describe(TypeBuilder<Button>& b) {
  b.Field("onClick", &Button::m_onClick).Field("interactable", &Button::m_interactable).Field("submit", &Button::m_submit);
}

// --- fades and pulses ---

// UiFade

void UiFade::Describe(TypeBuilder<UiFade>& b) {
  b.Field("fadeIn", &UiFade::fadeIn)
      .Field("fadeOut", &UiFade::fadeOut)
      .Field("delay", &UiFade::delay)
      .Field("slideIn", &UiFade::slideIn);
}

double UiFade::Now() const { return GetGameObject().GetScene().GetRuntime().Now(); }

void UiFade::OnEnable() {
  const double now = Now();
  // Shown again while the last picture still fades: the fade in goes on from what that
  // picture shows, with no delay, so nothing jumps.
  const float left = OutAlpha(now) * m_alphaAtHide;
  m_shown = true;
  m_everShown = true;
  m_shownAt = now - (left > 0 ? static_cast<double>(delay) + static_cast<double>(left) * std::max(fadeIn, 0.0f) : 0.0);
}

void UiFade::OnDisable() {
  const double now = Now();
  m_alphaAtHide = InAlpha(now);
  m_shown = false;
  m_hiddenAt = now;
  ++m_hidings;
}

float UiFade::Progress(double now) const {
  const double t = now - m_shownAt - std::max(delay, 0.0f);
  if (t < 0) return 0;
  if (fadeIn <= 0) return 1;
  return static_cast<float>(std::min(t / fadeIn, 1.0));
}

float UiFade::InAlpha(double now) const { return m_shown ? Progress(now) : 1.0f; }

Vector2 UiFade::SlideOffset(double now) const {
  if (!m_shown) return {0, 0};
  const float rest = 1 - Progress(now);
  return slideIn * (rest * rest * rest);  // ease out: quick at first, settling gently
}

float UiFade::OutAlpha(double now) const {
  if (m_shown || !m_everShown || fadeOut <= 0) return 0;
  const double t = (now - m_hiddenAt) / fadeOut;
  if (t >= 1) return 0;
  return static_cast<float>(1 - std::max(t, 0.0));
}

// UiPulse

void UiPulse::Describe(TypeBuilder<UiPulse>& b) {
  b.Field("scale", &UiPulse::scale)
      .Field("duration", &UiPulse::duration)
      .Field("pop", &UiPulse::pop)
      .Field("popColor", &UiPulse::popColor);
}

double UiPulse::Now() const { return GetGameObject().GetScene().GetRuntime().Now(); }

void UiPulse::Watch() {
  if (m_label) return;
  m_label = GetComponent<TextLabel>();
  if (m_label) m_label->m_pulse = this;
}

void UiPulse::Awake() { Watch(); }
void UiPulse::OnEnable() { Watch(); }

void UiPulse::OnDestroy() {
  if (TextLabel* label = m_label.Get(); label && label->m_pulse == this) label->m_pulse = nullptr;
  m_label = nullptr;
}

namespace {

// A whole number: an optional sign and digits, nothing else.
std::optional<int64_t> WholeNumber(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

void UiPulse::TextChanged(std::string_view before, std::string_view after) {
  if (!ActiveAndEnabled()) return;
  const std::optional<int64_t> a = WholeNumber(before), b = WholeNumber(after);
  if (!a || !b || *a == *b) return;
  const double now = Now();
  m_pulsing = true;
  m_pulseAt = now;
  if (!pop || *b < *a) return;
  // The difference of two 64-bit numbers may not fit; such a pop shows the largest.
  int64_t diff = 0;
  if (__builtin_sub_overflow(*b, *a, &diff)) diff = INT64_MAX;
  Pop& newest = m_pops[(m_nextPop + kMaxPops - 1) % kMaxPops];
  if (newest.amount > 0 && now >= newest.start && now - newest.start < kPopMergeSeconds) {
    if (__builtin_add_overflow(newest.amount, diff, &newest.amount)) newest.amount = INT64_MAX;
    newest.start = now;
    return;
  }
  // Pops all last as long, so the slots are filled in turn: the next one is free or the oldest.
  m_pops[m_nextPop] = {now, diff};
  m_nextPop = (m_nextPop + 1) % kMaxPops;
}

float UiPulse::ScaleAt(double now) const {
  if (!m_pulsing || duration <= 0) return 1;
  const double t = (now - m_pulseAt) / duration;
  if (t < 0 || t >= 1) return 1;
  return 1 + (scale - 1) * static_cast<float>(std::sin(t * 3.14159265358979));
}

bool UiPulse::Popping(double now) const {
  return std::any_of(m_pops.begin(), m_pops.end(), [&](const Pop& p) {
    const float t = PopProgress(p, now);
    return t >= 0 && t < 1;
  });
}

float UiPulse::PopProgress(const Pop& p, double now) {
  if (p.amount == 0) return -1;
  return static_cast<float>(std::clamp((now - p.start) / kPopSeconds, 0.0, 1.0));
}

// --- texts, clicks and values ---

// TextLabel's change of text, watched by a pulse

void TextLabel::SetText(std::string text) {
  if (m_pulse && text != m_text) {
    std::string before = std::move(m_text);
    m_text = std::move(text);
    m_pulse->TextChanged(before, m_text);
    return;
  }
  m_text = std::move(text);
}

void Button::Click() {
  if (m_interactable) m_onClick.Invoke();
}

// Toggle

void Toggle::Describe(TypeBuilder<Toggle>& b) {
  b.Field("isOn", &Toggle::m_isOn)
      .Field("group", &Toggle::m_group)
      .Field("onValueChanged", &Toggle::m_onValueChanged)
      .Field("interactable", &Toggle::m_interactable)
      .Field("graphic", &Toggle::m_graphic);
}

void Toggle::Awake() { ShowGraphic(); }

void Toggle::SetGraphic(Ref<GameObject> graphic) {
  m_graphic = std::move(graphic);
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (GameObject* g = m_graphic.Get()) g->SetActive(m_isOn);
}

void Toggle::OnEnable() {
  Widget::OnEnable();
  Join();
}

void Toggle::OnDisable() {
  Leave();
  Widget::OnDisable();
}

void Toggle::Join() {
  if (ToggleGroup* g = m_group.Get()) {
    g->m_members.push_back(this);
    m_joined = m_group;
  }
}

void Toggle::Leave() {
  if (ToggleGroup* g = m_joined.Get()) {
    auto& m = g->m_members;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
  }
  m_joined = nullptr;
}

void Toggle::SetGroup(Ref<ToggleGroup> group) {
  Leave();
  m_group = std::move(group);
  if (ActiveAndEnabled()) Join();
}

void Toggle::Click() {
  if (m_interactable) SetIsOn(!m_isOn);
}

void Toggle::SetIsOn(bool on) {
  if (on == m_isOn) return;
  // The group rule holds for members only: a toggle on a hidden panel is set freely.
  ToggleGroup* group = m_joined.Get();
  if (!on && group && !group->AllowSwitchOff() && !group->AnyOtherOn(*this)) return;
  m_isOn = on;
  ShowGraphic();
  if (on && group) group->TurnOthersOff(*this);
  RaiseValueChanged();
}

void Toggle::RaiseValueChanged() {
  const bool value = m_isOn;
  m_onValueChanged.Invoke();
  if (m_listeners.empty()) return;
  // A listener may add or drop listeners, or flip another toggle: each depth of raising
  // holds its own copy of the list, kept from one raise to the next so a tap allocates nothing.
  using Listeners = std::vector<std::shared_ptr<const std::function<void(bool)>>>;
  thread_local std::deque<Listeners> copies;  // a deque: deeper raises leave the outer ones in place
  thread_local size_t depth = 0;
  if (copies.size() == depth) copies.emplace_back();
  Listeners& listeners = copies[depth];
  struct Depth {
    size_t& d;
    Listeners& l;
    Depth(size_t& d_, Listeners& l_) : d(d_), l(l_) { ++d; }
    ~Depth() {
      --d;
      l.clear();  // a listener dropped meanwhile goes now
    }
  } hold(depth, listeners);
  listeners.assign(m_listeners.begin(), m_listeners.end());
  for (const auto& l : listeners) Scene::Guard("value-changed listener", this, [&] { (*l)(value); });
}

// ToggleGroup

void ToggleGroup::Describe(TypeBuilder<ToggleGroup>& b) { b.Field("allowSwitchOff", &ToggleGroup::m_allowSwitchOff); }

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(m_members.begin(), m_members.end(), [](const Toggle* t) { return t->IsOn(); });
}

bool ToggleGroup::AnyOtherOn(const Toggle& except) const {
  return std::any_of(m_members.begin(), m_members.end(), [&](const Toggle* t) { return t != &except && t->IsOn(); });
}

void ToggleGroup::TurnOthersOff(const Toggle& except) {
  // By index: a value-changed handler may make a member leave.
  for (size_t i = 0; i < m_members.size(); ++i) {
    Toggle* t = m_members[i];
    if (t != &except && t->IsOn()) t->SetIsOn(false);
  }
}

// Slider

void Slider::Describe(TypeBuilder<Slider>& b) {
  b.Field("value", &Slider::m_value)
      .Field("interactable", &Slider::m_interactable)
      .Field("onValueChanged", &Slider::m_onValueChanged);
}

void Slider::Awake() { m_value = std::isnan(m_value) ? 0.0f : std::clamp(m_value, 0.0f, 1.0f); }

void Slider::SetValue(float v) {
  if (std::isnan(v)) return;
  float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
  if (clamped == m_value) return;
  m_value = clamped;
  if (!m_onValueChanged.Empty()) m_onValueChanged.Invoke();
}

// --- the system ---

// UiSystem

UiSystem::UiSystem(Runtime& runtime) : m_runtime(runtime) {}
UiSystem::~UiSystem() = default;

void UiSystem::Register(Widget& w) { m_widgets.push_back(&w); }

void UiSystem::Unregister(Widget& w) {
  // Erase in place: the order of enabling is kept.
  auto it = std::find(m_widgets.begin(), m_widgets.end(), &w);
  if (it != m_widgets.end()) m_widgets.erase(it);
  if (m_pressed.Get() == &w) m_pressed = nullptr;  // the release then clicks nothing
}

Widget* UiSystem::Raycast(Vector2 p) const {
  Widget* best = nullptr;
  const Canvas* bestCanvas = nullptr;
  for (Widget* w : m_widgets) {
    if (!w->TakesPointer()) continue;
    UiRect rect;
    if (!w->PointerRect(rect) || !rect.Contains(p)) continue;
    const Canvas* canvas = CanvasOf(w->GetTransform());
    if (!canvas || !canvas->ActiveAndEnabled()) continue;  // not drawn, so not hit
    bool above = !best || canvas->SortOrder() > bestCanvas->SortOrder() ||
                 (canvas->SortOrder() == bestCanvas->SortOrder() &&
                  DrawnAfter(w->GetTransform(), best->GetTransform(), m_runtime.GetScene()));
    if (above) {
      best = w;
      bestCanvas = canvas;
    }
  }
  return best;
}

void UiSystem::CanvasesInDrawOrder(std::vector<Canvas*>& out) const {
  out.assign(m_canvases.begin(), m_canvases.end());
  // Insertion sort: a handful of canvases, and no scratch allocation per frame.
  const Scene& scene = m_runtime.GetScene();
  auto below = [&](const Canvas* a, const Canvas* b) {
    if (a->SortOrder() != b->SortOrder()) return a->SortOrder() < b->SortOrder();
    return DrawnAfter(b->GetTransform(), a->GetTransform(), scene);
  };
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && below(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

Widget* UiSystem::HandlerAt(Vector2 p) const {
  // What was hit, or the nearest ancestor that answers clicks: an icon on a button
  // presses the button; a panel with no button above it just swallows the press.
  Widget* hit = Raycast(p);
  if (!hit) return nullptr;
  for (const Transform* t = &hit->GetTransform(); t; t = t->Parent())
    for (const auto& c : t->GetGameObject().Components()) {
      auto* w = dynamic_cast<Widget*>(c.get());
      if (w && w->ActiveAndEnabled() && w->HandlesClick()) return w;
    }
  return nullptr;
}

void UiSystem::SetCanvasSize(Vector2 size) {
  if (size == m_canvasSize) return;
  m_canvasSize = size;
  // Hidden subtrees are laid out when they are shown again.
  for (Canvas* canvas : m_canvases) {
    Transform& t = canvas->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) {
      GameObject& child = t.GetChild(i).GetGameObject();
      if (!child.ActiveInHierarchy()) continue;
      if (Ref<UiTransform> ui = child.GetComponent<UiTransform>()) ui->LayoutTree();
    }
  }
}

void UiSystem::UpdateLayouts() {
  // By index: a grid laid out may ask for another (a grid inside a cell).
  for (size_t i = 0; i < m_pendingGrids.size(); ++i) {
    GridLayout* g = m_pendingGrids[i];
    g->m_pending = false;
    g->Layout();
  }
  m_pendingGrids.clear();
}

void UiSystem::Step() {
  UpdateLayouts();
  const std::vector<PointerEvent>& events = m_runtime.GetInput().Events();
  for (size_t i = 0; i < events.size(); ++i) {
    const PointerEvent e = events[i];
    if (e.kind == PointerEvent::Kind::Down) {
      Widget* h = HandlerAt(e.position);
      m_pressed = h ? RefOf(*h) : Ref<Widget>{};
      m_pressing = true;
    } else if (e.kind == PointerEvent::Kind::Up && m_pressing) {
      Widget* pressed = m_pressed.Get();
      m_pressing = false;
      m_pressed = nullptr;
      if (pressed && HandlerAt(e.position) == pressed) Scene::Guard("Click", pressed, [&] { pressed->Click(); });
    }
  }
}

bool UiSystem::ClickAt(Vector2 p) {
  UpdateLayouts();
  Widget* h = HandlerAt(p);
  if (!h) return false;
  Scene::Guard("Click", h, [&] { h->Click(); });
  return true;
}

GameObject* UiSystem::FindPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  PathStep first;
  if (!ParsePathStep(path.substr(0, slash), first)) return nullptr;
  int seen = 0;
  for (GameObject* root : m_runtime.GetScene().Roots()) {
    if (root->Name() != first.name || seen++ != first.index) continue;
    Transform* t = rest.empty() ? &root->GetTransform() : root->GetTransform().Find(rest);
    return t ? &t->GetGameObject() : nullptr;  // the first of that name counts, as below it
  }
  return nullptr;
}

std::optional<Vector2> UiSystem::CentreOf(GameObject& obj, std::string_view name) {
  auto fail = [&](const char* why) {
    Log::Error("click on " + std::string(name) + ": " + why);
    return std::nullopt;
  };
  if (!obj.ActiveInHierarchy()) return fail("the object is inactive");
  bool widget = std::any_of(obj.Components().begin(), obj.Components().end(), [](const auto& c) {
    auto* w = dynamic_cast<const Widget*>(c.get());
    return w && w->ActiveAndEnabled() && w->TakesPointer();
  });
  if (!widget) return fail("no enabled widget there takes the pointer");
  UiRect rect;
  if (!RectOf(obj, rect) || !rect.HasArea()) return fail("the widget has no area");
  return rect.Center();
}

std::optional<Vector2> UiSystem::ClickPoint(std::string_view path) {
  UpdateLayouts();  // the centre where the cells are now
  GameObject* obj = FindPath(path);
  if (!obj) {
    Log::Error("click on " + std::string(path) + ": " + (WellFormedPath(path) ? "no such object" : "malformed path"));
    return std::nullopt;
  }
  return CentreOf(*obj, path);
}

bool UiSystem::Click(GameObject& obj) {
  UpdateLayouts();
  std::optional<Vector2> p = CentreOf(obj, obj.Name());
  return p && ClickAt(*p);
}

bool UiSystem::ClickPath(std::string_view path) {
  std::optional<Vector2> p = ClickPoint(path);
  return p && ClickAt(*p);
}

Sprite UiSystem::LoadSprite(std::string_view path) {
  auto it = m_sprites.find(path);
  if (it != m_sprites.end()) return it->second;
  auto report = [&](const char* why) {
    if (m_reportedSprites.emplace(path).second) Log::Error("sprite " + std::string(path) + ": " + why);
    return Sprite{};
  };
  std::optional<std::filesystem::path> file = m_runtime.GetAssets().Resolve(path, ".png");
  if (!file) return report("the path leaves the assets folder");
  // Only the header: the window decodes the pixels when it draws. Plain reads: a stream's
  // buffer and locale cost more than the 24 bytes, for each of the canvas's pictures.
  const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return report("not found");  // not cached: a file that appears later is found
  char header[24] = {};
  size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or what cannot be read (a folder): too short for a header
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  std::optional<PngSize> size = ReadPngSize(std::string_view(header, got));
  if (!size) return report("not a PNG image");
  Sprite sprite(std::string(path), *file, *size);
  m_sprites.emplace(std::string(path), sprite);
  return sprite;
}

// --- registration ---

void RegisterUiTypes(TypeRegistry& types) {
  types.Register<Canvas>();
  types.Register<UiTransform>();
  types.Register<GridLayout>();
  types.Register<TextLabel>();
  types.Register<Image>();
  types.Register<CameraImage>();
  types.Register<Button>();
  types.Register<Toggle>();
  types.Register<ToggleGroup>();
  types.Register<Slider>();
  types.Register<UiFade>();
  types.Register<UiPulse>();
}

}  // namespace rt
