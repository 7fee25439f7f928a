/*
 * Turns a scene into an ordered list of kept drawings and a list of dirty pixel regions, and hands
 * both to the compositor. A walk down the tree decides for each subtree whether last paint's run
 * of drawings can be taken over or must be visited again. Change stamps settle that, compared with
 * the scene's change count at the last paint. Drawings that read other elements are checked after
 * the walk, since the walk may have skipped them.
 */
#include "platform/draw/scene_painter.h"

#include <algorithm>
#include <functional>

namespace keldrim {
namespace {

// Folds the view's scale, offsets and sizes into one number, so that one comparison tells whether
// the kept drawings were recorded for this view.
std::uint64_t ViewKey(const CanvasView& v) {
  std::uint64_t h = 1469598103934665603ull;
  for (float x : {v.Scale(), v.OffsetX(), v.OffsetY(), v.CanvasWidth(), v.CanvasHeight(),
                  static_cast<float>(v.OutputWidth()), static_cast<float>(v.OutputHeight())}) {
    h ^= static_cast<std::uint64_t>(std::hash<float>()(x)) + 0x9e3779b97f4a7c15ull + (h << 6) +
         (h >> 2);
  }
  return h;
}

// Drawings kept for elements no longer shown, before they are let go.
constexpr std::size_t kSpareDrawings = 512;

}  // namespace

// The slots index into the paint orders and the orders point into `drawings_`, so they are all
// cleared together.
void ScenePainter::Forget() {
  drawings_.clear();
  slots_.Clear();
  watched_.clear();
  order_.clear();
  lastOrder_.clear();
}

void ScenePainter::Reset() {
  Forget();
  // With no scene remembered, the next paint takes the new-scene path and is full.
  scene_ = nullptr;
  compositor_.Reset();
}

void ScenePainter::Paint(const Scene& scene, const CanvasView& view, bool full) {
  view_ = &view;
  std::uint64_t key = ViewKey(view);
  if (key != viewKey_ || &scene != scene_) {
    Forget();
    viewKey_ = key;
    scene_ = &scene;
    full = true;
  }
  // The kept drawings don't depend on the background, so only the composition is made full.
  if (!(scene.background == background_)) {
    background_ = scene.background;
    full = true;
  }
  // Must come before the walk: the slots still describe the last paint's order, which is now
  // `lastOrder_`.
  std::swap(order_, lastOrder_);
  order_.clear();
  dirty_.clear();
  Collect(scene.Root(), nullptr, 0, 0, 0);
  // After the walk, so that the `present` flags and recording times are up to date.
  RecheckWatched();
  paintedAt_ = scene.Changes();
  if (drawings_.size() > order_.size() + kSpareDrawings) {
    std::erase_if(drawings_, [](const auto& e) { return !e.second.present; });
    std::erase_if(watched_, [](const auto& w) { return !w.second->present; });
  }
  compositor_.Compose(view, order_, dirty_, scene.background, full);
}

void ScenePainter::Collect(const Element& e, const PixelRect* clip, std::uint64_t moved,
                           std::size_t parentBegin, std::size_t oldParentBegin) {
  Slot* slot = slots_.Find(&e);
  // A parent that began at 10 and a slot offset of 3 put this subtree's old run at 13.
  std::size_t oldBegin =
      slot && oldParentBegin != kNoSlot ? oldParentBegin + slot->offset : kNoSlot;
  if (!e.IsShownSelf()) {
    if (oldBegin != kNoSlot) Drop(oldBegin, slot->count);
    // Without a slot the subtree is walked in full when it is shown again, rather than taken from
    // an outdated run.
    if (slot) slots_.Erase(&e);
    return;
  }
  // A moved ancestor moves everything below it, though the descendants' own stamps stay old.
  moved = std::max(moved, e.FrameStamp());
  std::size_t begin = order_.size();
  if (oldBegin != kNoSlot && moved <= paintedAt_ && e.TreeStamp() <= paintedAt_) {
    // Nothing in the subtree changed: its drawings as last painted.
    auto first = lastOrder_.begin() + static_cast<std::ptrdiff_t>(oldBegin);
    order_.insert(order_.end(), first, first + static_cast<std::ptrdiff_t>(slot->count));
    // Earlier siblings may have added or lost drawings. Offsets further down are relative to their
    // parents and still hold.
    slot->offset = begin - parentBegin;
    return;
  }
  // A kind without a row draws nothing itself, but its children are still walked.
  if (const ElementKindRow* row = FindElementKind(e.Kind())) Place(e, *row, clip, moved);
  PixelRect inner;
  if (e.ClipsChildren()) {
    const RectTransform& r = e.Rect();
    // Set after the element's own drawing was placed, so it limits only the children. `inner`
    // lives in this call, which outlasts the recursion that points to it.
    inner = PixelBox(*view_, FrameOf(e), r.w, r.h);
    if (clip) inner = Intersection(inner, *clip);
    clip = &inner;
  }
  for (const auto& child : e.Children()) Collect(*child, clip, moved, begin, oldBegin);
  // Not through `slot`: the children's entries may have grown the table.
  slots_.Put(&e, Slot{begin - parentBegin, order_.size() - begin});
}

void ScenePainter::Place(const Element& e, const ElementKindRow& row, const PixelRect* clip,
                         std::uint64_t moved) {
  auto [it, added] = drawings_.try_emplace(&e);
  Drawing& d = it->second;
  std::uint64_t changed = std::max(moved, e.DrawStamp());
  if (row.watch) changed = std::max(changed, row.watch(e));
  bool clipChanged =
      d.clipped != (clip != nullptr) || (clip && (clip->x != d.clip.x || clip->y != d.clip.y ||
                                                  clip->w != d.clip.w || clip->h != d.clip.h));
  if (added || changed > d.recordedAt || clipChanged) {
    // The old bounds are marked before recording replaces them and the new ones after, so both the
    // place left and the place taken are redrawn.
    if (d.present) dirty_.push_back(d.list.bounds);
    d.clipped = clip != nullptr;
    d.clip = clip ? *clip : PixelRect{};
    Record(e, row, d);
    dirty_.push_back(d.list.bounds);
  } else if (!d.present) {
    // Shown again with nothing changed: the kept recording serves, but its region needs drawing.
    dirty_.push_back(d.list.bounds);
  }
  if (row.watch && !d.watched && row.watch(e) != 0) {
    d.watched = true;
    // The pointer survives later insertions, since `unordered_map` does not move its elements.
    watched_.push_back({&e, &d});
  }
  d.present = true;
  order_.push_back(&d);
}

void ScenePainter::Record(const Element& e, const ElementKindRow& row, Drawing& d) {
  d.list.Clear();
  raster_.Begin(*view_, d.list);
  Recorder out{raster_, text_};
  row.record(e, FrameOf(e), out);
  if (d.clipped) d.list.ClipTo(d.clip);
  // Stamps up to this count are covered by the recording, so only a later one calls for another.
  d.recordedAt = scene_->Changes();
}

// Works on indices of the last paint's order. The recordings stay in `drawings_` so that showing
// the subtree again can reuse them.
void ScenePainter::Drop(std::size_t begin, std::size_t count) {
  for (std::size_t i = begin; i < begin + count; ++i) {
    Drawing& d = *lastOrder_[i];
    if (d.present) dirty_.push_back(d.list.bounds);
    d.present = false;
  }
}

void ScenePainter::RecheckWatched() {
  // What a watched drawing reads may have changed in a subtree this paint did not walk.
  for (auto [e, d] : watched_) {
    if (!d->present) continue;
    const ElementKindRow& row = *FindElementKind(e->Kind());
    // A drawing the walk has just recorded again is already up to date and is passed over here.
    if (row.watch(*e) <= d->recordedAt) continue;
    dirty_.push_back(d->list.bounds);
    Record(*e, row, *d);
    dirty_.push_back(d->list.bounds);
  }
}

}  // namespace keldrim
