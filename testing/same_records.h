#pragma once
// Two ledgers compared by what a store keeps of them.

#include <cstdint>

#include "accounting/savings.h"

namespace fennow::test {

// Whether the stored part, codes 1 to 999, is the same in both.
inline bool SameRecords(const SavingsLedger& a, const SavingsLedger& b) {
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    if (a[code].accumulated != b[code].accumulated) return false;
  }
  return true;
}

}  // namespace fennow::test
