/*
 * Checks a dial that is turned by dragging its handle and shows its value as a fill, a handle
 * rotation and a percentage label. A drag turns the pointer's direction from the handle into an
 * angle and a fill; the next frame step derives the label and the rotation from that fill. The
 * fill is therefore the state that drags and outside writers share. Most tests call the drag
 * handler directly between two frame steps, and the last one sends real pointer events through the
 * handle's binding.
 */
#include "widgets/circle_slider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/pointer_input.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

// The handle is a 200-unit square around this point, so an offset from here is also the offset
// from the handle's position.
constexpr Vec2 kCentre{540, 600};

class CircleSliderTest : public ::testing::Test {
 protected:
  // Loads a new scene and points all four members at its objects; pointers kept from an earlier
  // `Build` must not be used afterwards.
  void Build(float start) {
    rig.Load([this, start](Scene& s) {
      fill = &s.Root().AddChild<FillImage>("fill");
      fill->SetFill(start);
      handle = &s.Root().AddChild<Element>("handle");
      handle->SetRect(kCentre.x - 100, kCentre.y - 100, 200, 200);
      valTxt = &s.Root().AddChild<Label>("valTxt");
      dial = &s.Root().AddComponent<CircleSlider>(handle, fill, valTxt);
    });
  }
  // Puts the pointer at `offset` from the handle's position (canvas units), drags, and
  // runs the frame step that shows the result.
  void DragTo(Vec2 offset) {
    rig.runtime.PostPointer(Runtime::PointerAction::Move, kCentre + offset);
    // This step takes in the posted movement. Without it the handler below would still read the
    // previous pointer position.
    rig.driver.Step();
    dial->OnHandleDrag();
    rig.driver.Step();
  }
  // The handle's rotation in (-180, 180] degrees.
  static float Normalised(float degrees) {
    // `fmod` keeps the sign and leaves a value between -360 and 360, so one correction is enough:
    // 270 becomes -90, and -180 becomes 180.
    float d = std::fmod(degrees, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
  }

  Rig rig;
  FillImage* fill = nullptr;
  Element* handle = nullptr;
  Label* valTxt = nullptr;
  CircleSlider* dial = nullptr;
};

TEST_F(CircleSliderTest, DragSetsAngleFillAndLabel) {
  struct Case {
    const char* name;
    Vec2 offset;
    float angle;
    float fill;
    const char* label;
  };
  // The angle runs counter-clockwise from 3 o'clock and the fill is 1 - angle / 360, so 270
  // degrees gives 0.25. Exactly 3 o'clock counts as 360, not 0, which makes the dial empty there
  // and almost full a hair above. Labels round the percentage, with halves going to the even
  // number.
  const Case cases[] = {
      {"3 o'clock exactly", {100, 0}, 360, 0, "0"},
      {"a hair above 3 o'clock", {100, 0.01f}, 0.0057296f, 0.999984f, "100"},
      {"a hair below 3 o'clock", {100, -0.01f}, 359.99427f, 0.0000159f, "0"},
      {"6 o'clock", {0, -100}, 270, 0.25f, "25"},
      {"9 o'clock", {-100, 0}, 180, 0.5f, "50"},
      {"12 o'clock", {0, 100}, 90, 0.75f, "75"},
      {"45 degrees up and right: 87.5 to even", {100, 100}, 45, 0.875f, "88"},
      {"45 degrees down and right: 12.5 to even", {100, -100}, 315, 0.125f, "12"},
      {"on the handle's position", {0, 0}, 360, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects a fill of 0.3, so a drag that wrote nothing would be noticed.
    Build(0.3f);
    DragTo(c.offset);
    EXPECT_NEAR(dial->angle, c.angle, 1e-4f);
    EXPECT_NEAR(fill->Fill(), c.fill, 1e-6f);
    EXPECT_EQ(valTxt->Text(), c.label);
    // The handle points at the pointer: `angle` counter-clockwise, the same orientation
    // the frame step gives it from the fill.
    EXPECT_NEAR(Normalised(handle->WorldRotation()), Normalised(c.angle), 1e-3f);
    EXPECT_EQ(dial->MousePos(), (Vec3{kCentre.x + c.offset.x, kCentre.y + c.offset.y, 0}));
  }
}

TEST_F(CircleSliderTest, WithoutADragTheDialShowsTheScenesFill) {
  Build(0.3f);
  EXPECT_EQ(valTxt->Text(), "30");
  EXPECT_NEAR(handle->WorldRotation(), -108.0f, 1e-3f);  // 108 degrees clockwise
  fill->SetFill(0.5f);                                   // any writer: the next frame step follows
  rig.driver.Step();
  EXPECT_EQ(valTxt->Text(), "50");
  // Half a turn may be reported as 180 or -180; both normalise to 180.
  EXPECT_NEAR(Normalised(handle->WorldRotation()), 180.0f, 1e-3f);
}

TEST_F(CircleSliderTest, PointsAtThePointerWhenTheCanvasIsScaledOntoTheScreen) {
  Build(0);
  // World coordinates are window pixels: the canvas drawn at 0.4 scale, letterboxed.
  rig.runtime.SetScreenMapping({0.4f, {30, 12}});
  // The pivot lands on pixel (246, 252) and the pointer on (246, 292), still straight above it.
  // Pivot and pointer must be compared in the same space: taking the pivot in canvas units would
  // give about 226 degrees instead of 90.
  DragTo({0, 100});
  EXPECT_NEAR(dial->angle, 90, 1e-3f);
  EXPECT_NEAR(fill->Fill(), 0.75f, 1e-6f);
  DragTo({-70, -70});
  EXPECT_NEAR(dial->angle, 225, 1e-3f);
}

TEST_F(CircleSliderTest, EveryDragMovementOnTheHandleCallsTheDial) {
  rig.Load([this](Scene& s) {
    fill = &s.Root().AddChild<FillImage>("fill");
    handle = &s.Root().AddChild<Element>("handle");
    handle->SetRect(kCentre.x - 100, kCentre.y - 100, 200, 200);
    // Here the pointer has to find the handle by itself, which the tests that call the handler
    // directly do not need.
    handle->raycastTarget = true;
    valTxt = &s.Root().AddChild<Label>("valTxt");
    dial = &s.Root().AddComponent<CircleSlider>(handle, fill, valTxt);
    BindDrag(*handle, *dial, &CircleSlider::OnHandleDrag);
  });
  using Action = Runtime::PointerAction;
  rig.runtime.PostPointer(Action::Down, kCentre + Vec2{50, 0});
  rig.runtime.PostPointer(Action::Move, kCentre + Vec2{0, 50});
  rig.driver.Step();
  EXPECT_NEAR(fill->Fill(), 0.75f, 1e-6f);  // the same frame
  rig.runtime.PostPointer(Action::Move, kCentre + Vec2{-50, 0});
  rig.driver.Step();
  EXPECT_NEAR(fill->Fill(), 0.5f, 1e-6f);
  rig.runtime.PostPointer(Action::Up, kCentre + Vec2{-50, 0});
  // Had the release been missed, this movement to 6 o'clock would bring the fill to 0.25.
  rig.runtime.PostPointer(Action::Move, kCentre + Vec2{0, -50});  // no longer held
  rig.driver.Step();
  EXPECT_NEAR(fill->Fill(), 0.5f, 1e-6f);
}

}  // namespace
}  // namespace keldrim::test
