#pragma once
// Scene elements: a tree of named, showable objects with a rectangle and a transform.
// Every setter that changes what is drawn marks the element with a change stamp (and the
// scene dirty), so the backend draws only when something visible changed and its painter
// visits only the elements that did. Drawn properties are therefore never public fields.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/geometry.h"
#include "platform/runtime/rotation.h"

namespace keldrim {

class Component;
class Scene;

enum class ElementKind {
  Plain,  // a container; draws nothing itself
  Image,
  FillImage,
  Label,
  Button,
  Slider,
  ScrollBar,
  TextInput,
  Dropdown,
  AnimationPlayer,
  AudioSource,
  AudioMixer,
  EchoFilter,
  Waveform,
  Spectrogram,
};

struct PointerEvent {
  Vec2 position;  // canvas coordinates, origin bottom-left, y up
  Vec2 delta;     // movement since the previous event of a drag
};

class Element {
 public:
  Element(Scene& scene, std::string name);
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  virtual ElementKind Kind() const { return ElementKind::Plain; }

  const std::string& Name() const { return name_; }
  Scene& GetScene() const { return *scene_; }
  Element* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Element>>& Children() const { return children_; }

  // Creates a child of kind T (constructed as T(scene, name, args...)), drawn above the
  // children added before it.
  template <class T = Element, class... Args>
  T& AddChild(std::string name, Args&&... args) {
    auto child = std::make_unique<T>(*scene_, std::move(name), std::forward<Args>(args)...);
    T& ref = *child;
    Adopt(std::move(child));
    return ref;
  }
  // Depth-first search of the descendants (not this element) by name.
  Element* FindChild(std::string_view name) const;
  // This element if it is a T, else its first descendant that is one, depth first.
  template <class T>
  T* FindInChildren() {
    if (auto* t = dynamic_cast<T*>(this)) return t;
    for (const auto& child : children_)
      if (T* t = child->FindInChildren<T>()) return t;
    return nullptr;
  }

  // Shown or hidden ("on" or lit means shown).
  void Show() { SetShown(true); }
  void Hide() { SetShown(false); }
  void SetShown(bool shown);
  bool IsShownSelf() const { return shown_; }
  bool IsShown() const;  // shown itself and every ancestor shown

  // Layout and transform.
  const RectTransform& Rect() const { return rect_; }
  void SetRect(float x, float y, float w, float h);
  void SetPivot(Vec2 pivot);
  void SetPosition(float x, float y);  // the lower-left corner in the parent's space
  float LocalRotation() const { return rect_.rotation; }
  void SetLocalRotation(float degrees);
  // The pivot in world space (the screen: window pixels, origin bottom-left, y up), and
  // the rotation about the screen axis in degrees.
  Vec2 WorldPosition() const;
  Vec2 CanvasPosition() const;  // the pivot in canvas coordinates
  float WorldRotation() const;
  void SetWorldRotation(float degrees);
  void SetWorldRotation(const Quaternion& q) { SetWorldRotation(q.ScreenAngle()); }
  // Rotation from Euler angles (degrees); only the turn about the screen axis is drawn.
  void SetWorldEuler(float xDeg, float yDeg, float zDeg) {
    SetWorldRotation(Quaternion::Euler(xDeg, yDeg, zDeg));
  }
  // A canvas point as a point relative to this element's pivot, in its unrotated frame.
  Vec2 ScreenToLocal(Vec2 screen) const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // The four corners in canvas coordinates: lower-left, lower-right, upper-right, upper-left.
  void WorldCorners(Vec2 out[4]) const;

  // Descendants are drawn only inside this element's rectangle (a window onto them).
  bool ClipsChildren() const { return clipsChildren_; }
  void SetClipsChildren(bool on);

  // Change stamps: the scene's change count (Scene::Changes) when the change happened, so
  // a reader that remembers the count it last saw knows what changed since.
  // The element's own drawn properties.
  std::uint64_t DrawStamp() const { return drawStamp_; }
  // Its rectangle, pivot, rotation or clipping: what moves or clips its descendants too.
  std::uint64_t FrameStamp() const { return frameStamp_; }
  // Shown or hidden.
  std::uint64_t ShownStamp() const { return shownStamp_; }
  // The latest change of any kind in this element's subtree (shown, hidden, children
  // added included).
  std::uint64_t TreeStamp() const { return treeStamp_; }

  // Pointer handling. An element receives pointer events when it is a raycast target;
  // the handlers are bound by the scene (for instance to a component's public method).
  bool raycastTarget = false;
  std::function<void(const PointerEvent&)> onPointerEnter;
  std::function<void(const PointerEvent&)> onPointerExit;
  std::function<void(const PointerEvent&)> onPointerDown;
  std::function<void(const PointerEvent&)> onPointerUp;
  std::function<void(const PointerEvent&)> onDrag;
  // Wheel movement over the element when its kind takes none and a press there would hit
  // it (positive = up); false when not handled, and the wheel goes on to what lies under.
  std::function<bool(float)> onWheel;
  // Built-in behaviour of the kind (buttons click, sliders drag); called by the runtime
  // before the bound handlers.
  virtual void PointerEnter(const PointerEvent& e);
  virtual void PointerExit(const PointerEvent& e);
  virtual void PointerDown(const PointerEvent& e);
  virtual void PointerUp(const PointerEvent& e, bool overThis);
  virtual void Drag(const PointerEvent& e);
  virtual bool WantsKeyboard() const { return false; }
  // The scene's keyboard focus reached (true) or left (false) this element.
  virtual void FocusChanged(bool focused) { (void)focused; }
  virtual void TextTyped(std::string_view utf8) { (void)utf8; }
  enum class Key {
    Backspace,
    Enter,
    Escape,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Delete,
    Left,
    Right,
    SelectAll
  };
  // True when the element took the key; keys it leaves go to the scene's key handler.
  virtual bool KeyPressed(Key key) {
    (void)key;
    return false;
  }
  // Wheel movement over the element (positive = up); false when not handled.
  virtual bool Wheel(float amount) {
    (void)amount;
    return false;
  }

  // Kinds that change with time (animation) are advanced by the runtime once a frame,
  // after the late steps, with the scaled delta. A kind asks for it from its constructor
  // (AdvanceEveryFrame); the runtime names no kind.
  bool AdvancesEveryFrame() const { return advances_; }
  virtual void Advance(float scaledDelta) { (void)scaledDelta; }
  // False while Advance would change nothing (an animation at rest): a loop may sleep.
  virtual bool Advancing() const { return true; }

  // Components carried by this element, in the order added. The scene owns them.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  const std::vector<Component*>& Components() const { return components_; }
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;  // this element, then its ancestors
  template <class T>
  T* GetComponentInChildren() const;  // this element, then its descendants depth-first

 protected:
  // Call after a change to what this element draws.
  void MarkDirty() const;
  // From a kind's constructor: the runtime calls Advance once a frame.
  void AdvanceEveryFrame() { advances_ = true; }
  // Sets a drawn property, marking the element when the value differs.
  template <class T>
  void SetDrawn(T& property, T value) {
    if (property == value) return;
    property = std::move(value);
    MarkDirty();
  }

 private:
  void MarkFrameChanged();
  // Stamps the subtree change on this element and its ancestors.
  void MarkTreeChanged(std::uint64_t stamp) const;
  void Adopt(std::unique_ptr<Element> child);
  void AttachComponent(Component* component);

  Scene* scene_;
  std::string name_;
  Element* parent_ = nullptr;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<Component*> components_;
  RectTransform rect_;
  bool shown_ = true;
  bool clipsChildren_ = false;
  bool advances_ = false;
  mutable std::uint64_t drawStamp_ = 0, frameStamp_ = 0, shownStamp_ = 0, treeStamp_ = 0;
};

}  // namespace keldrim
