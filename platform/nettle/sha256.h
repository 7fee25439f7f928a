#pragma once
// SHA-256 from nettle: at once for bytes in memory, or fed a piece at a time.
#include <memory>
#include <string_view>

#include "platform/services/record_chain.h"

namespace keldrim {

ChainHash Sha256Of(std::string_view bytes);

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view bytes);
  // The hash of everything fed; the stream starts afresh.
  ChainHash Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace keldrim
