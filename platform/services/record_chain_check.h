/*
 * Walks the records once, carrying the last id and last link hash forward, and stops at the first
 * mismatch. A failed result keeps the counts reached so far.
 */
#pragma once
// CheckChain's body (declared in record_chain.h).
#include <utility>

#include "platform/services/record_chain.h"

namespace keldrim {

template <class HashFn>
ChainCheck CheckChain(const std::vector<ArchiveRecord>& records,
                      const std::vector<std::optional<ChainLink>>& links, HashFn&& hash) {
  ChainCheck out;
  auto fail = [&out](std::string why) {
    out.ok = false;
    out.failure = std::move(why);
    return out;
  };
  // This comes first because the loop indexes links by record position.
  if (links.size() != records.size()) return fail("the log and its chain differ in length");
  std::optional<ChainHash> last;
  std::int64_t lastId = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ArchiveRecord& r = records[i];
    const std::string at = "record " + std::to_string(r.id);
    if (i > 0 && r.id <= lastId) return fail(at + " is out of order (ids must increase)");
    lastId = r.id;
    if (!links[i]) {
      // `last` stays empty until a link has held, so unlinked records pass only at the front.
      if (last) return fail(at + " has no chain link after chained records");
      ++out.unchained;
      continue;
    }
    const ChainLink& link = *links[i];
    if (link.id != r.id)
      return fail(at + ": its chain link names record " + std::to_string(link.id));
    // A start value here fails too once `last` is set, so chainStarts can only be 0 or 1.
    if (last && link.prev != *last)
      return fail(at + ": the chain is broken (its previous hash is not the record before's)");
    if (hash(ChainBytes(link.prev, r)) != link.hash)
      return fail(at + ": its hash does not match its contents");
    if (link.prev == kChainStart) ++out.chainStarts;
    last = link.hash;
    ++out.chained;
  }
  return out;
}

}  // namespace keldrim
