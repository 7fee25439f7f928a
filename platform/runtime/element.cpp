/*
 * Keeps the element tree, its transforms and its change stamps. Points climb from an element to
 * the canvas by applying each pivot rotation on the way up, and come back by undoing them from the
 * root down. Setters return early when nothing differs; otherwise they take a new count from the
 * scene, store it in the stamp for that kind of change and carry it up through the ancestors.
 */
#include "platform/runtime/element.h"

#include <cmath>
#include <numbers>

#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim {
namespace {

// Each element's own space has its origin at its lower-left corner, unrotated. Its pivot
// sits at `pivotOffset` there and at `PivotInParent` in the parent's space.
Vec2 PivotOffset(const RectTransform& r) { return {r.pivot.x * r.w, r.pivot.y * r.h}; }
// With x = 10, w = 100 and pivot.x = 0.5 the pivot lies at 60 in the parent.
Vec2 PivotInParent(const RectTransform& r) { return Vec2{r.x, r.y} + PivotOffset(r); }

// Counter-clockwise with y up: (1, 0) turned by 90 gives about (0, 1). Zero degrees returns the
// input exactly, without rounding.
Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  double rad = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  double c = std::cos(rad);
  double s = std::sin(rad);
  return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c)};
}

// A point in `e`'s own space to canvas coordinates.
Vec2 ToCanvas(const Element& e, Vec2 p) {
  for (const Element* at = &e; at; at = at->Parent()) {
    const RectTransform& r = at->Rect();
    // The result is in the parent's own space, which is the space the next turn of the loop
    // expects.
    p = PivotInParent(r) + Rotate(p - PivotOffset(r), r.rotation);
  }
  return p;
}

// A canvas point relative to `e`'s pivot, in `e`'s unrotated frame.
Vec2 CanvasToPivotFrame(const Element& e, Vec2 canvas) {
  Vec2 inParent = canvas;
  // The recursion returns a point relative to the parent's pivot; adding the pivot offset makes it
  // relative to the parent's lower-left corner, where this rectangle's x and y are measured.
  if (const Element* parent = e.Parent())
    inParent = CanvasToPivotFrame(*parent, canvas) + PivotOffset(parent->Rect());
  const RectTransform& r = e.Rect();
  return Rotate(inParent - PivotInParent(r), -r.rotation);
}

}  // namespace

Element::Element(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {
  drawStamp_ = frameStamp_ = shownStamp_ = treeStamp_ = scene_->NoteChange();
}

Element::~Element() = default;

Element* Element::FindChild(std::string_view name) const {
  // A child is compared before its own subtree, and that subtree before the next sibling, so with
  // duplicate names the first in this order wins.
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
    if (Element* found = child->FindChild(name)) return found;
  }
  return nullptr;
}

void Element::SetShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  // What it draws is the same; only whether it is drawn changed.
  shownStamp_ = scene_->NoteChange();
  MarkTreeChanged(shownStamp_);
}

void Element::SetClipsChildren(bool on) {
  if (clipsChildren_ == on) return;
  clipsChildren_ = on;
  MarkFrameChanged();
}

bool Element::IsShown() const {
  for (const Element* e = this; e; e = e->parent_)
    if (!e->shown_) return false;
  return true;
}

void Element::SetRect(float x, float y, float w, float h) {
  if (rect_.x == x && rect_.y == y && rect_.w == w && rect_.h == h) return;
  rect_.x = x;
  rect_.y = y;
  rect_.w = w;
  rect_.h = h;
  MarkFrameChanged();
}

// x and y stay as they are: an unrotated element keeps its place, while a rotated one shifts
// because it now turns about another point.
void Element::SetPivot(Vec2 pivot) {
  if (rect_.pivot == pivot) return;
  rect_.pivot = pivot;
  MarkFrameChanged();
}

void Element::SetPosition(float x, float y) {
  if (rect_.x == x && rect_.y == y) return;
  rect_.x = x;
  rect_.y = y;
  MarkFrameChanged();
}

void Element::SetLocalRotation(float degrees) {
  if (rect_.rotation == degrees) return;
  rect_.rotation = degrees;
  MarkFrameChanged();
}

// The pivot is the centre of this element's own rotation, so only its ancestors' rotations move
// the result.
Vec2 Element::CanvasPosition() const { return ToCanvas(*this, PivotOffset(rect_)); }

Vec2 Element::WorldPosition() const {
  return scene_->GetRuntime().Screen().CanvasToScreen(CanvasPosition());
}

float Element::WorldRotation() const {
  float sum = 0;
  for (const Element* e = this; e; e = e->parent_) sum += e->rect_.rotation;
  return sum;
}

void Element::SetWorldRotation(float degrees) {
  // Rotations add up along the tree: under a parent at 30 degrees, a wanted 90 is stored as 60.
  SetLocalRotation(parent_ ? degrees - parent_->WorldRotation() : degrees);
}

Vec2 Element::ScreenToLocal(Vec2 screen) const { return CanvasToPivotFrame(*this, screen); }

// The point is turned into the unrotated frame first, so a plain range test works for rotated
// elements too. Points on the edges count as inside.
bool Element::ContainsScreenPoint(Vec2 screen) const {
  Vec2 p = ScreenToLocal(screen) + PivotOffset(rect_);
  return p.x >= 0 && p.x <= rect_.w && p.y >= 0 && p.y <= rect_.h;
}

void Element::WorldCorners(Vec2 out[4]) const {
  out[0] = ToCanvas(*this, {0, 0});
  out[1] = ToCanvas(*this, {rect_.w, 0});
  out[2] = ToCanvas(*this, {rect_.w, rect_.h});
  out[3] = ToCanvas(*this, {0, rect_.h});
}

void Element::PointerEnter(const PointerEvent&) {}
void Element::PointerExit(const PointerEvent&) {}
void Element::PointerDown(const PointerEvent&) {}
void Element::PointerUp(const PointerEvent&, bool) {}
void Element::Drag(const PointerEvent&) {}

void Element::MarkDirty() const {
  drawStamp_ = scene_->NoteChange();
  MarkTreeChanged(drawStamp_);
}

void Element::MarkFrameChanged() {
  frameStamp_ = scene_->NoteChange();
  MarkTreeChanged(frameStamp_);
}

void Element::MarkTreeChanged(std::uint64_t stamp) const {
  // Stops at the first element already stamped this late.
  for (const Element* e = this; e && e->treeStamp_ < stamp; e = e->parent_) e->treeStamp_ = stamp;
}

void Element::Adopt(std::unique_ptr<Element> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // The new child may be one that advances every frame, so the scene's list of those is out of
  // date.
  scene_->advancingStale_ = true;
  MarkTreeChanged(scene_->NoteChange());
}

void Element::AttachComponent(Component* component) { components_.push_back(component); }

}  // namespace keldrim
