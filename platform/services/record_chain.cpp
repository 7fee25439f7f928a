/*
 * Lays out an archive record as the bytes a chain hash covers, and turns hashes into hex and back.
 * Field order, widths and length prefixes all feed the hash, so changing one makes links already
 * stored fail their check.
 */
#include "platform/services/record_chain.h"

namespace keldrim {
namespace {

void PutU64(std::string& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length in front keeps neighbouring texts apart: without it "ab", "c" and "a", "bc" would
// give the same bytes.
void PutText(std::string& out, std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  out += text;
}

}  // namespace

std::string ChainBytes(const ChainHash& prev, const ArchiveRecord& r) {
  std::string out;
  out.reserve(128 + r.word.size() + r.session.size() + r.location.size() + r.text.size() +
              r.targets.size());
  out.append(reinterpret_cast<const char*>(prev.data()), prev.size());
  out += "KELDRIM-CHAIN-1";
  PutU64(out, static_cast<std::uint64_t>(r.id));
  PutU64(out, static_cast<std::uint64_t>(r.period));
  PutText(out, RecordKindName(r.kind));
  PutText(out, r.word);
  PutText(out, r.session);
  PutText(out, r.location);
  PutText(out, r.date);
  PutText(out, r.time);
  PutU64(out, static_cast<std::uint64_t>(r.utcMillis));
  // The flag byte tells a missing seed from a seed of 0, as both write eight zero bytes after it.
  out += static_cast<char>(r.seed ? 1 : 0);
  PutU64(out, r.seed.value_or(0));
  PutText(out, r.text);
  PutText(out, r.targets);
  return out;
}

std::string HashHex(const ChainHash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : hash) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::optional<ChainHash> HashFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  ChainHash out{};
  for (std::size_t i = 0; i < 32; ++i) {
    // The length test keeps 2 * i + 1 within 63. "3a" gives 3 and 10, so the byte is 3 * 16 + 10 =
    // 58.
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::vector<ChainLink> SessionArchive::ChainLinks(std::optional<std::int64_t>) { return {}; }

}  // namespace keldrim
