/*
 * Restores and saves knob settings, and blinks the knobs to point them out. KnobMemory compares
 * each fill with the copy in kept_, so it notices a change whatever made it, and writes once the
 * fills have settled or at quit. KnobHint runs its blink as a sequence, saving the original
 * colours when it lights up and putting them back when it goes dark.
 */
#include "widgets/knobs.h"

#include <cmath>

#include "platform/runtime/runtime.h"

namespace keldrim {

void KnobMemory::OnSceneStart() {
  kept_.clear();
  for (const Knob& k : knobs) {
    if (std::optional<float> value = Svc().preferences->Knob(k.name)) {
      if (k.radial)
        k.radial->SetValue(*value);
      else
        k.fill->SetFill(*value);
    }
    // Read back from the image, so that LateTick compares with what it really holds. kept_ runs
    // parallel to knobs, whose size must not change after this.
    kept_.push_back(k.fill->Fill());
  }
}

void KnobMemory::LateTick() {
  const double now = GetRuntime().Time().realTime;
  for (std::size_t i = 0; i < knobs.size(); ++i)
    if (knobs[i].fill->Fill() != kept_[i]) {
      kept_[i] = knobs[i].fill->Fill();
      changedAt_ = now;
      pending_ = true;
    }
  if (GetRuntime().PointerHeld()) changedAt_ = now;  // a drag may go on
  // With the last change at 10.0 s and no press since, the write comes at 11.0 s; the small
  // tolerance absorbs rounding in the difference.
  if (pending_ && now - changedAt_ >= kSettle - 1e-9) Keep();
}

void KnobMemory::OnQuit() {
  // Catches a change made since the last LateTick.
  for (std::size_t i = 0; i < knobs.size(); ++i)
    if (knobs[i].fill->Fill() != kept_[i]) pending_ = true;
  if (pending_) Keep();
}

void KnobMemory::Keep() {
  pending_ = false;
  for (std::size_t i = 0; i < knobs.size(); ++i) {
    kept_[i] = knobs[i].fill->Fill();
    Svc().preferences->SetKnob(knobs[i].name, kept_[i]);
  }
}

void KnobHint::Show() {
  StopSequence("Blink");
  // A blink stopped midway may have left the knobs lit; this restores them first.
  Light(false);
  StartSequence("Blink", Blink());
}

void KnobHint::Light(bool on) {
  // Lighting twice would otherwise save the lit colours as the originals.
  if (on == lit_) return;
  lit_ = on;
  if (on) {
    legendColors_.clear();
    wellColors_.clear();
    wellWidths_.clear();
    for (Label* l : legends) {
      legendColors_.push_back(l->GetColor());
      l->SetColor(litColor);
    }
    for (Image* w : wells) {
      wellColors_.push_back(w->OutlineColor());
      wellWidths_.push_back(w->OutlineWidth());
      w->SetOutline(litColor, litOutline);
    }
    return;
  }
  for (std::size_t i = 0; i < legends.size() && i < legendColors_.size(); ++i)
    legends[i]->SetColor(legendColors_[i]);
  for (std::size_t i = 0; i < wells.size() && i < wellColors_.size(); ++i)
    wells[i]->SetOutline(wellColors_[i], wellWidths_[i]);
}

Sequence KnobHint::Blink() {
  // Real seconds: the hint blinks at its pace whatever the time scale.
  for (int i = 0; i < 3; ++i) {
    Light(true);
    co_await WaitRealSeconds(0.35);
    Light(false);
    co_await WaitRealSeconds(0.25);
  }
}

}  // namespace keldrim
