#include "rt/motion/Decorations.h"

#include <algorithm>
#include <cmath>

#include "rt/core/Component.h"
#include "rt/core/GameObject.h"
#include "rt/core/Scene.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/render/Render.h"

namespace rt {

namespace {

int64_t Column(float v) { return static_cast<int64_t>(std::floor(v / DecorationSystem::kCellSize)); }

// Distance on the ground from (x, z) to the column's square.
float GroundDistance(float x, float z, int64_t cx, int64_t cz) {
  const float s = DecorationSystem::kCellSize;
  const float x0 = static_cast<float>(cx) * s, z0 = static_cast<float>(cz) * s;
  const float dx = std::max({x0 - x, 0.0f, x - (x0 + s)});
  const float dz = std::max({z0 - z, 0.0f, z - (z0 + s)});
  return std::sqrt(dx * dx + dz * dz);
}

void SwapRemove(std::vector<Decoration*>& list, uint32_t& index, uint32_t Decoration::*slot) {
  Decoration* last = list.back();
  list[index] = last;
  last->*slot = index;
  list.pop_back();
  index = UINT32_MAX;
}

}  // namespace

DecorationSystem::DecorationSystem(Runtime& runtime) : m_runtime(runtime) {}

DecorationSystem::~DecorationSystem() = default;

uint64_t DecorationSystem::Key(int64_t cx, int64_t cz) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
}

uint64_t DecorationSystem::KeyOf(const Vector3& p) const { return Key(Column(p.x), Column(p.z)); }

float DecorationSystem::Reach(const Camera& c) const {
  // Nothing past the fog's end is drawn. Several environments: the farthest, to be safe.
  float reach = c.farClip;
  if (m_fogEnd > 0) reach = std::min(reach, m_fogEnd);
  // Columns are judged from where the camera stands at a sweep, and it sweeps again only
  // once it enters another column: anywhere in its own it must still see all it could.
  return std::max(reach, 0.0f) + kMargin + kCellSize * 1.5f;
}

bool DecorationSystem::NearAny(int64_t cx, int64_t cz) const {
  if (m_views.empty()) return true;
  for (const View& v : m_views) {
    const Vector3 at = v.camera->GetTransform().Position();
    if (GroundDistance(at.x, at.z, cx, cz) <= Reach(*v.camera)) return true;
  }
  return false;
}

void DecorationSystem::Add(Decoration& d, const Component* owner, Transform* where, bool mayRest) {
  if (d.m_listed) Remove(d);
  d.m_listed = true;
  d.m_owner = owner;
  d.m_where = where;
  d.m_mayRest = mayRest;
  d.m_resting = false;
  d.m_pending = true;
  m_pending.push_back(&d);
  ++m_count;
  // Its room awake is made now, with the object, not when it is placed at its start mid-run.
  if (m_awake.capacity() < m_count) m_awake.reserve(std::max(m_count, 2 * m_awake.capacity()));
}

void DecorationSystem::Remove(Decoration& d) {
  if (!d.m_listed) return;
  d.m_listed = false;
  --m_count;
  if (d.m_pending) {
    d.m_pending = false;
    m_pending.erase(std::find(m_pending.begin(), m_pending.end(), &d));
    return;
  }
  Unplace(d);
}

void DecorationSystem::KeepAwake(Decoration& d) { d.m_mayRest = false; }

void DecorationSystem::Place(Decoration& d) {
  d.m_pending = false;
  // Room for all of them awake, so waking a column mid-run never grows the list.
  if (m_awake.capacity() < m_count) m_awake.reserve(std::max(m_count, 2 * m_awake.capacity()));
  if (d.m_where && d.m_mayRest) {
    const Vector3 p = d.m_where->Position();
    const int64_t cx = Column(p.x), cz = Column(p.z);
    d.m_cell = Key(cx, cz);
    auto [it, made] = m_cells.try_emplace(d.m_cell);
    Cell& cell = it->second;
    if (made) {
      // Room for every column in both near sets, so a sweep mid-run never grows them.
      if (m_near.capacity() < m_cells.size()) m_near.reserve(std::max(m_cells.size(), 2 * m_near.capacity()));
      if (m_scratch.capacity() < m_cells.size()) m_scratch.reserve(std::max(m_cells.size(), 2 * m_scratch.capacity()));
    }
    if (made && NearAny(cx, cz)) {
      cell.near = true;
      m_near.push_back(d.m_cell);
    }
    d.m_inCell = static_cast<uint32_t>(cell.members.size());
    cell.members.push_back(&d);
    if (!cell.near) {
      // Never moved: it rests from the frame before this one.
      d.m_resting = true;
      if (d.Rest()) return;
      d.m_resting = false;
      d.m_mayRest = false;
    }
  }
  d.m_awake = static_cast<uint32_t>(m_awake.size());
  m_awake.push_back(&d);
}

void DecorationSystem::Unplace(Decoration& d) {
  if (d.m_inCell != UINT32_MAX) {
    auto it = m_cells.find(d.m_cell);
    SwapRemove(it->second.members, d.m_inCell, &Decoration::m_inCell);
  }
  if (d.m_awake != UINT32_MAX) {
    if (m_animating) {
      // Leaves a hole that the step closes: the order of the rest is kept for this pass.
      m_awake[d.m_awake] = nullptr;
      d.m_awake = UINT32_MAX;
      m_holes = true;
    } else {
      SwapRemove(m_awake, d.m_awake, &Decoration::m_awake);
    }
  }
  d.m_resting = false;
}

void DecorationSystem::Wake(Decoration& d) {
  if (!d.m_resting) return;
  d.m_resting = false;
  d.Wake();
  d.m_awake = static_cast<uint32_t>(m_awake.size());
  m_awake.push_back(&d);
}

void DecorationSystem::Rest(Decoration& d) {
  if (d.m_resting || !d.m_mayRest) return;
  if (!d.Rest()) {
    d.m_mayRest = false;
    return;
  }
  SwapRemove(m_awake, d.m_awake, &Decoration::m_awake);
  d.m_resting = true;
}

void DecorationSystem::Sweep() {
  ++m_pass;
  m_scratch.clear();
  auto mark = [&](uint64_t key, Cell& cell) {
    if (cell.seen == m_pass) return;
    cell.seen = m_pass;
    m_scratch.push_back(key);
  };
  if (m_views.empty()) {
    for (auto& [key, cell] : m_cells) mark(key, cell);
  } else {
    for (View& v : m_views) {
      const Vector3 at = v.camera->GetTransform().Position();
      const auto span = static_cast<int64_t>(std::ceil(v.reach / kCellSize)) + 1;
      const auto tried = static_cast<size_t>((2 * span + 1) * (2 * span + 1));
      if (tried > m_cells.size()) {
        // A long reach over few columns: test the columns there are.
        for (auto& [key, cell] : m_cells) {
          const auto cx = static_cast<int64_t>(static_cast<int32_t>(key >> 32));
          const auto cz = static_cast<int64_t>(static_cast<int32_t>(key & 0xffffffffu));
          if (GroundDistance(at.x, at.z, cx, cz) <= v.reach) mark(key, cell);
        }
        continue;
      }
      for (int64_t cx = v.cx - span; cx <= v.cx + span; ++cx)
        for (int64_t cz = v.cz - span; cz <= v.cz + span; ++cz) {
          auto it = m_cells.find(Key(cx, cz));
          if (it != m_cells.end() && GroundDistance(at.x, at.z, cx, cz) <= v.reach) mark(it->first, it->second);
        }
    }
  }
  // Rest first what went out of reach, then wake what came in.
  for (uint64_t key : m_near) {
    Cell& cell = m_cells.find(key)->second;
    if (cell.seen == m_pass) continue;
    cell.near = false;
    for (size_t i = 0; i < cell.members.size(); ++i) Rest(*cell.members[i]);
  }
  for (uint64_t key : m_scratch) {
    Cell& cell = m_cells.find(key)->second;
    if (cell.near) continue;
    cell.near = true;
    for (size_t i = 0; i < cell.members.size(); ++i) Wake(*cell.members[i]);
  }
  m_near.swap(m_scratch);
}

void DecorationSystem::Step() {
  bool sweep = false;
  if (Environment::EnabledChanges() != m_fogChanges) {
    m_fogChanges = Environment::EnabledChanges();
    m_fogEnd = 0;
    for (const Environment* e : Environment::Enabled())
      if (Mine(*e)) m_fogEnd = std::max(m_fogEnd, e->fogEnd);
  }
  if (Camera::EnabledChanges() != m_cameraChanges) {
    m_cameraChanges = Camera::EnabledChanges();
    m_views.clear();
    for (const Camera* c : Camera::Enabled())
      if (Mine(*c)) m_views.push_back({c});
    sweep = true;
  }
  for (size_t i = 0; i < m_pending.size();) {
    Decoration& d = *m_pending[i];
    if (d.m_owner && !d.m_owner->Started()) {
      ++i;
      continue;
    }
    m_pending[i] = m_pending.back();
    m_pending.pop_back();
    Place(d);
  }

  for (View& v : m_views) {
    const Vector3 at = v.camera->GetTransform().Position();
    const int64_t cx = Column(at.x), cz = Column(at.z);
    const float reach = Reach(*v.camera);
    if (cx != v.cx || cz != v.cz || reach != v.reach) {
      v.cx = cx;
      v.cz = cz;
      v.reach = reach;
      sweep = true;
    }
  }
  if (sweep) Sweep();

  // What an Animate adds waits for the next step; what it removes leaves a hole.
  m_animating = true;
  for (size_t i = 0; i < m_awake.size(); ++i)
    if (m_awake[i]) m_awake[i]->Animate();
  m_animating = false;
  if (m_holes) {
    m_holes = false;
    size_t out = 0;
    for (Decoration* d : m_awake)
      if (d) {
        d->m_awake = static_cast<uint32_t>(out);
        m_awake[out++] = d;
      }
    m_awake.resize(out);
  }
}

bool DecorationSystem::Mine(const Component& c) const { return &c.GetGameObject().GetScene().GetRuntime() == &m_runtime; }

}  // namespace rt
