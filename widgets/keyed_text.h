#pragma once
// A label's text kept with what it was made from, and made again only when that changes:
// the gauges rewrite their labels every frame step, and what they show seldom changes.
#include <string>

#include "platform/elements/label.h"

namespace keldrim {

template <class Key>
class KeyedText {
 public:
  // Sets `label` to `make()`, or to the text made last time when `key` is unchanged; a
  // label that holds that text already is left alone.
  template <class Make>
  void Show(Label& label, const Key& key, Make make) {
    if (!valid_ || !(key == key_)) {
      key_ = key;
      text_ = make();
      valid_ = true;
    } else if (label.Text() == text_) {
      return;
    }
    label.SetText(text_);
  }
  // The next Show makes its text afresh.
  void Forget() { valid_ = false; }

 private:
  bool valid_ = false;
  Key key_{};
  std::string text_;
};

}  // namespace keldrim
