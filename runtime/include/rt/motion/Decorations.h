#pragma once
// Motion that is only there to be looked at (a spinning coin, a pulsing marker) need not
// run where no camera can see it. The decoration step moves the decorations within reach
// of a camera and lets the rest rest: a resting one is not visited at all, and when a
// camera comes near it catches up at once, to the pose it would have had.
//
// The reach of a camera is its far clip, or the fog's end when that is nearer (nothing
// beyond it is drawn). The world is cut into square columns (x, z); a decoration belongs to
// the column it stood in when it was last placed, and a column is near when it comes within
// a camera's reach. With no camera at all every decoration moves.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "rt/core/FrameSystem.h"
#include "rt/math/Math.h"

namespace rt {

class Camera;
class Component;
class Environment;
class Runtime;
class Transform;

/// One thing the decoration step moves. Its owner says how it moves.
class Decoration {
 public:
  /// One frame of motion (this frame's, from Time).
  virtual void Animate() = 0;
  /// Going to rest: the last frame it moved was the one before this. False: it cannot
  /// (its motion could not be caught up), so it stays awake for good.
  virtual bool Rest() { return true; }
  /// Coming into view: it catches up to this frame (the frame's own motion follows in
  /// Animate, in this same step).
  virtual void Wake() {}

 protected:
  Decoration() = default;
  ~Decoration() = default;
  Decoration(const Decoration&) = delete;
  Decoration& operator=(const Decoration&) = delete;

 private:
  friend class DecorationSystem;
  const Component* m_owner = nullptr;  // moves once this is started; none: at once
  Transform* m_where = nullptr;        // none: never rests
  bool m_mayRest = true;
  bool m_pending = false;
  bool m_resting = false;
  bool m_listed = false;
  uint64_t m_cell = 0;
  uint32_t m_inCell = UINT32_MAX;  // index in its column's list
  uint32_t m_awake = UINT32_MAX;   // index in the awake list
};

class DecorationSystem : public FrameSystem {
 public:
  /// Width of a column, in world units.
  static constexpr float kCellSize = 32;
  /// Added to a camera's reach for the size of what stands at the edge.
  static constexpr float kMargin = 4;

  explicit DecorationSystem(Runtime& runtime);
  ~DecorationSystem() override;

  /// Right after the update step: wakes and rests what the cameras' moves call for, then
  /// moves every awake decoration.
  void Step() override;

  /// Starts moving `d`, from the first step at which `owner` (if any) has started. `where`
  /// places it among the columns; with none, or with mayRest false, it never rests.
  void Add(Decoration& d, const Component* owner, Transform* where, bool mayRest = true);
  /// Stops moving it; harmless when it is not moving.
  void Remove(Decoration& d);
  /// From now on `d` moves every frame wherever it is (its motion cannot be caught up).
  void KeepAwake(Decoration& d);

  /// Decorations moved at each step; resting ones.
  size_t AwakeCount() const { return m_awake.size(); }
  size_t RestingCount() const { return m_count - m_awake.size() - m_pending.size(); }

 private:
  struct Cell {
    std::vector<Decoration*> members;
    bool near = false;
    uint32_t seen = 0;  // pass of the last near-set sweep that found it near
  };
  struct View {
    const Camera* camera;
    int64_t cx = INT64_MIN, cz = INT64_MIN;  // column it stood in at the last sweep
    float reach = -1;                        // reach at the last sweep
  };

  static uint64_t Key(int64_t cx, int64_t cz);
  uint64_t KeyOf(const Vector3& p) const;
  float Reach(const Camera& c) const;
  bool NearAny(int64_t cx, int64_t cz) const;
  void Place(Decoration& d);
  void Unplace(Decoration& d);
  void Wake(Decoration& d);
  void Rest(Decoration& d);
  void Sweep();
  bool Mine(const Component& c) const;

  Runtime& m_runtime;
  size_t m_count = 0;
  std::vector<Decoration*> m_awake;
  std::vector<Decoration*> m_pending;
  std::unordered_map<uint64_t, Cell> m_cells;
  std::vector<uint64_t> m_near;     // keys of the near columns
  std::vector<uint64_t> m_scratch;  // the next near set, kept to avoid allocation
  uint32_t m_pass = 0;
  std::vector<View> m_views;         // this runtime's enabled cameras
  uint64_t m_cameraChanges = UINT64_MAX;  // Camera::EnabledChanges() when m_views was made
  uint64_t m_fogChanges = UINT64_MAX;
  float m_fogEnd = 0;               // the farthest fog end of this runtime's environments; 0: none
  bool m_animating = false;  // inside the loop over the awake ones
  bool m_holes = false;      // some left that loop
};

}  // namespace rt
