/*
 * Wraps nettle's SHA-256 context, which is initialised on construction, so Update and Finish can
 * be called at once. Sha256Of is one such stream used for a single piece.
 */
#include "platform/nettle/sha256.h"

#include <nettle/sha2.h>

namespace keldrim {

struct Sha256Stream::State {
  sha256_ctx ctx;
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) { sha256_init(&state_->ctx); }
// Defined here, where State is complete, because unique_ptr needs that to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(std::string_view bytes) {
  sha256_update(&state_->ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

ChainHash Sha256Stream::Finish() {
  ChainHash out{};
  sha256_digest(&state_->ctx, out.size(), out.data());  // also starts the context afresh
  return out;
}

ChainHash Sha256Of(std::string_view bytes) {
  Sha256Stream stream;
  stream.Update(bytes);
  return stream.Finish();
}

}  // namespace keldrim
