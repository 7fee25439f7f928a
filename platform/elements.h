#pragma once
// The element kinds the app's scenes are made of.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/element.h"

namespace keldrim {

enum class Shape { Rect, RoundedRect, Circle, Ring };

// A coloured shape: panels, lamps, faces, plates.
class Image : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::Image; }
  const Color& GetColor() const { return color_; }
  void SetColor(Color c);
  Shape GetShape() const { return shape_; }
  void SetShape(Shape s, float cornerRadius = 0, float ringThickness = 0);
  float CornerRadius() const { return cornerRadius_; }
  float RingThickness() const { return ringThickness_; }
  // Optional outline drawn inside the shape's edge (width 0: none).
  void SetOutline(Color c, float width);
  const Color& OutlineColor() const { return outlineColor_; }
  float OutlineWidth() const { return outlineWidth_; }

 private:
  Color color_ = Color::White();
  Shape shape_ = Shape::Rect;
  float cornerRadius_ = 0;
  float ringThickness_ = 0;
  Color outlineColor_ = Color::Clear();
  float outlineWidth_ = 0;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

// An image drawn only up to its fill amount (0..1, clamped). Horizontal fills grow from
// the left, vertical from the bottom; radial fills sweep from `startAngle` (degrees,
// 0 = right, 90 = top), clockwise unless told otherwise.
class FillImage : public Image {
 public:
  using Image::Image;
  ElementKind Kind() const override { return ElementKind::FillImage; }
  float Fill() const { return fill_; }
  void SetFill(float amount);  // clamped to 0..1; NaN counts as 0
  FillMethod Method() const { return method_; }
  float StartAngle() const { return startAngle_; }
  bool Clockwise() const { return clockwise_; }
  void SetFillMethod(FillMethod m, float startAngle = 90, bool clockwise = true);

 private:
  float fill_ = 1;
  FillMethod method_ = FillMethod::Horizontal;
  float startAngle_ = 90;
  bool clockwise_ = true;
};

enum class FontFace { Sans, SansBold, Segment };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class ScrollBar;

// Text. With rich text on, a span enclosed in <size=N>...</size> is drawn at size N;
// labels that show what a user typed keep rich text off, so nothing typed is read as
// markup. A label bound to a scroll bar shows the part of its lines that the bar selects
// (value 0: the end of the text) and draws only those lines.
class Label : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::Label; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void Append(std::string_view more);  // same as SetText(Text() + more), without the copy
  const Color& GetColor() const { return color_; }
  void SetColor(Color c);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  FontFace Face() const { return face_; }
  void SetFace(FontFace f);
  HAlign HAlignment() const { return hAlign_; }
  VAlign VAlignment() const { return vAlign_; }
  void SetAlignment(HAlign h, VAlign v);
  bool RichText() const { return richText_; }
  void SetRichText(bool on);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool on);
  float LineSpacing() const { return lineSpacing_; }  // multiple of the font size
  void SetLineSpacing(float factor);
  // A glow of `color` around the glyphs, `width` canvas units wide (0: none), which keeps
  // dark text legible on a dark ground.
  const Color& HaloColor() const { return haloColor_; }
  float HaloWidth() const { return haloWidth_; }
  void SetHalo(Color color, float width);

  // Byte offsets where each line starts (always at least one entry, 0).
  const std::vector<std::size_t>& LineStarts() const { return lineStarts_; }
  std::size_t LineCount() const { return lineStarts_.size(); }
  std::string_view Line(std::size_t index) const;  // without its line feed

  ScrollBar* Scroll() const { return scroll_; }
  void BindScrollBar(ScrollBar* bar);
  // Whole rows of the font size the rectangle holds (at least one).
  std::size_t VisibleLines() const;
  // Moves a bound bar by `lines` (positive: towards the end); false without a bar.
  bool ScrollLines(float lines);
  bool Wheel(float amount) override;
  void Drag(const PointerEvent& e) override;

 private:
  void IndexFrom(std::size_t offset);
  void SizeScrollHandle();
  std::string text_;
  std::vector<std::size_t> lineStarts_{0};
  Color color_ = Color::White();
  float fontSize_ = 40;
  FontFace face_ = FontFace::Sans;
  HAlign hAlign_ = HAlign::Center;
  VAlign vAlign_ = VAlign::Middle;
  bool richText_ = false;
  bool wrap_ = true;
  float lineSpacing_ = 1.2f;
  Color haloColor_ = Color::Clear();
  float haloWidth_ = 0;
  ScrollBar* scroll_ = nullptr;
};

// A clickable image. Presses of a button that is not interactable are ignored.
class Button : public Image {
 public:
  Button(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Button; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool Pressed() const { return pressed_; }
  bool Hovered() const { return hovered_; }
  std::function<void()> onClick;
  // Runs onClick when interactable (what a press and release over the button does).
  void Click();
  // Multiplied into the colours while pressed, and while not interactable.
  const Color& PressedTint() const { return pressedTint_; }
  void SetPressedTint(Color c);
  const Color& DisabledTint() const { return disabledTint_; }
  void SetDisabledTint(Color c);

  void PointerEnter(const PointerEvent& e) override;
  void PointerExit(const PointerEvent& e) override;
  void PointerDown(const PointerEvent& e) override;
  void PointerUp(const PointerEvent& e, bool overThis) override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  Color pressedTint_ = Color::Rgb(200, 200, 200);
  Color disabledTint_ = Color::Rgb(120, 120, 120, 0.6f);
};

// A horizontal slider with a value in [min, max].
class Slider : public Element {
 public:
  Slider(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Slider; }
  float Value() const { return value_; }
  void SetValue(float v);  // clamped to [min, max]
  float Min() const { return min_; }
  float Max() const { return max_; }
  void SetRange(float min, float max);
  float Normalized() const;
  const Color& Background() const { return background_; }
  const Color& FillColor() const { return fillColor_; }
  const Color& HandleColor() const { return handleColor_; }
  void SetColors(Color background, Color fill, Color handle);
  // Dragged by the pointer, with a handle drawn; a progress bar by default.
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  std::function<void(float)> onValueChanged;
  void PointerDown(const PointerEvent& e) override;
  void Drag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  float value_ = 0, min_ = 0, max_ = 1;
  Color background_ = Color::Rgb(40, 40, 40);
  Color fillColor_ = Color::Rgb(60, 200, 90);
  Color handleColor_ = Color::White();
  bool interactable_ = false;
};

// A vertical scroll bar: value 0 at the bottom, 1 at the top; `size` is the handle's
// share of the track.
class ScrollBar : public Element {
 public:
  ScrollBar(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::ScrollBar; }
  float Value() const { return value_; }
  void SetValue(float v);  // clamped to 0..1
  float Size() const { return size_; }
  void SetSize(float s);
  const Color& TrackColor() const { return trackColor_; }
  const Color& HandleColor() const { return handleColor_; }
  void SetColors(Color track, Color handle);
  std::function<void(float)> onValueChanged;
  void PointerDown(const PointerEvent& e) override;
  void Drag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  float value_ = 0, size_ = 1;
  Color trackColor_ = Color::Rgb(30, 30, 30);
  Color handleColor_ = Color::Rgb(150, 150, 150);
};

// A one-line text entry; it takes keyboard text while it has the focus.
class TextInput : public Image {
 public:
  TextInput(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::TextInput; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // Shown, in its own colour, while the text is empty.
  const std::string& Placeholder() const { return placeholder_; }
  void SetPlaceholder(std::string text, Color color);
  const Color& PlaceholderColor() const { return placeholderColor_; }
  const Color& TextColor() const { return textColor_; }
  void SetTextColor(Color c);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  std::size_t maxBytes = 0;  // 0: no limit
  // When set, the typed text is shown through this label (kept equal to Text()) and the
  // field draws the caret after it.
  Label* TextLabel() const { return textLabel_; }
  void SetTextLabel(Label* label);
  bool Focused() const { return focused_; }
  // Focusing takes the scene's keyboard focus from any other field.
  void SetFocused(bool on);
  // The caret as a byte offset into Text(), always at a code point boundary; SetText
  // puts it at the end. With everything selected, typing replaces the text.
  std::size_t Caret() const { return caret_; }
  bool AllSelected() const { return allSelected_; }
  std::function<void()> onSubmit;  // Enter pressed
  void PointerDown(const PointerEvent& e) override;
  bool WantsKeyboard() const override { return focused_; }
  void TextTyped(std::string_view utf8) override;
  // Editing keys and Enter; Escape gives the focus up and, like the keys a one-line
  // field has no use for, is left to the scene.
  bool KeyPressed(Key key) override;

 private:
  void Edit(std::string text, std::size_t caret);
  void MoveCaret(std::size_t caret);
  std::string text_;
  std::size_t caret_ = 0;
  bool allSelected_ = false;
  bool focused_ = false;
  std::string placeholder_;
  Color textColor_ = Color::Black();
  Color placeholderColor_ = Color::Rgb(128, 128, 128);
  float fontSize_ = 40;
  Label* textLabel_ = nullptr;
};

class Dropdown : public Image {
 public:
  using Image::Image;
  ElementKind Kind() const override { return ElementKind::Dropdown; }
  const std::vector<std::string>& Options() const { return options_; }
  void SetOptions(std::vector<std::string> options);
  // The chosen option's index (none shown when out of range).
  int Value() const { return value_; }
  void SetValue(int index);

 private:
  std::vector<std::string> options_;
  int value_ = 0;
};

// Keyframed animation of element properties. A clip has tracks; each track drives one
// property of one element through its keys (linear between keys, held after the last).
enum class AnimProperty { PositionX, PositionY, Rotation, Alpha, Fill };

struct AnimKey {
  float time;
  float value;
};
struct AnimTrack {
  Element* target = nullptr;
  AnimProperty property = AnimProperty::PositionY;
  std::vector<AnimKey> keys;
};
struct AnimClip {
  std::vector<AnimTrack> tracks;
  float Duration() const;
};

// Plays named states from their start; triggers name the state they play.
class AnimationPlayer : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::AnimationPlayer; }
  void AddState(std::string name, AnimClip clip);
  void MapTrigger(std::string trigger, std::string state);
  void SetTrigger(std::string_view trigger);  // unknown triggers are ignored
  void Play(std::string_view state);          // plays from its start; unknown: ignored
  const std::string& CurrentState() const { return current_; }
  bool IsRunning() const { return running_; }
  // History of triggers and states played, oldest first (tests read it).
  const std::vector<std::string>& Played() const { return played_; }
  // Called by the runtime once per frame with the scaled delta.
  void Advance(float dt);

 private:
  void Apply();
  std::map<std::string, AnimClip, std::less<>> states_;
  std::map<std::string, std::string, std::less<>> triggers_;
  std::vector<std::string> played_;
  std::string current_;
  float time_ = 0;
  bool running_ = false;
};

// Plays clips into the scene's audio output (silent when there is none).
class AudioSource : public Element {
 public:
  AudioSource(Scene& scene, std::string name);
  ~AudioSource() override;
  ElementKind Kind() const override { return ElementKind::AudioSource; }
  ClipPtr clip;
  float Volume() const { return volume_; }
  void SetVolume(float v);  // 0..1
  void Play();              // plays `clip` from its start
  void PlayOneShot(ClipPtr oneShot, float volumeScale);
  void Stop();
  bool IsPlaying() const;
  bool loop = false;
  // Counters for tests: how often each kind of play was asked for.
  int PlayCount() const { return playCount_; }
  int OneShotCount() const { return oneShotCount_; }

 private:
  AudioOutput* output_;
  SourceId id_ = -1;
  float volume_ = 1;
  int playCount_ = 0;
  int oneShotCount_ = 0;
};

// The mixer's exposed float parameters ("WetMix").
class AudioMixer : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::AudioMixer; }
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

 private:
  std::map<std::string, float, std::less<>> values_;
};

// The echo effect's settings; its wet level is the mixer parameter "WetMix".
class EchoFilter : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::EchoFilter; }
  float delaySeconds = 0.25f;
  float decay = 0.5f;
};

}  // namespace keldrim
