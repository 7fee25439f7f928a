#pragma once
// The tamper evidence of the session archive: every record filed carries a SHA-256 hash
// chained to the record before it. Plain data and the exact bytes that are hashed, so that
// the archive that writes links and anything that checks them agree on one definition.
//
//   hash = SHA-256(prev || "KELDRIM-CHAIN-1" || id || period || kind || word || session ||
//                  location || date || time || utc_ms || seed || text || targets)
//
// prev: the 32 bytes of the previous link's hash; 32 zero bytes for the first record of a
// chain (the first chained record of a file, and the first record after every clear).
// id, period, utc_ms: 8 bytes each, big-endian two's complement. seed: one byte 0 (none,
// then 8 zero bytes) or 1, then the seed as 8 bytes big-endian. Each text (kind as its name,
// "power-on", "word", "power-off"; the others as stored, UTF-8) as its byte length in 4
// bytes big-endian, then its bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/archive.h"

namespace keldrim {

using ChainHash = std::array<std::uint8_t, 32>;

// The hash a chain starts from.
inline constexpr ChainHash kChainStart{};

struct ChainLink {
  std::int64_t id = 0;  // the archive id of the record it belongs to
  ChainHash prev{};
  ChainHash hash{};
  // The record's target words (ArchiveRecord::targets), kept with its link because the
  // archive's own columns predate them.
  std::string targets;
  bool operator==(const ChainLink&) const = default;
};

// The bytes hashed for `record` after `prev` (prev itself included, first).
std::string ChainBytes(const ChainHash& prev, const ArchiveRecord& record);

// Lower-case hex; a hash from 64 hex digits (either case), or nullopt.
std::string HashHex(const ChainHash& hash);
std::optional<ChainHash> HashFromHex(std::string_view hex);

struct ChainCheck {
  bool ok = true;       // nothing is broken
  int chained = 0;      // records whose link holds
  int unchained = 0;    // records that have no link (kept before chaining)
  int chainStarts = 0;  // chained records whose prev is the chain's start
  std::string failure;  // the first thing that does not hold, when !ok
};

// Checks records (oldest first) against their links (`links[i]` belongs to `records[i]`;
// nullopt: no link), `hash` giving SHA-256 of its bytes: each link's hash must be the hash
// of its record after its prev, each prev the hash of the link before (the first chained
// record's prev may be anything: its chain began earlier), ids must increase, and no
// unchained record may follow a chained one.
template <class HashFn>
ChainCheck CheckChain(const std::vector<ArchiveRecord>& records,
                      const std::vector<std::optional<ChainLink>>& links, HashFn&& hash);

}  // namespace keldrim

#include "platform/services/record_chain_check.h"
