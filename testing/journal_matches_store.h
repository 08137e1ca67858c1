#pragma once
// The promise the journal keeps: its sums per model are the accumulation file's figures.

#include <cstdint>
#include <string>

#include "accounting/accumulation_file.h"
#include "accounting/journal.h"

namespace fennow::test {

// What differs between the sums of the journal beside the store in directory and the store's
// figures, one line a code; empty when they agree to the minute and the hundredth.
inline std::string JournalAgainstStore(const std::wstring& directory) {
  SavingsLedger ledger;
  if (AccumulationFile(directory).Read(ledger) != ReadOutcome::kRead) return "no store\n";
  const StoredTotals stored = StoredTotalsOf(ledger);
  StoredTotals sums{};
  const JournalContents journal = ReadJournal(directory + L"Fennow.journal");
  for (const JournalRecord& r : journal.records) {
    sums[static_cast<std::size_t>(r.reading.modelCode)] += r.reading.Added();
  }
  std::string differences;
  for (std::int32_t code = kFirstStoredCode; code <= kLastStoredCode; ++code) {
    const StoredFigures& s = stored[static_cast<std::size_t>(code)];
    const StoredFigures& j = sums[static_cast<std::size_t>(code)];
    if (s == j) continue;
    differences += "code " + std::to_string(code) + ": store " + std::to_string(s.minutes) +
                   " min " + std::to_string(s.whHundredths) + " " +
                   std::to_string(s.co2Hundredths) + ", journal " + std::to_string(j.minutes) +
                   " min " + std::to_string(j.whHundredths) + " " +
                   std::to_string(j.co2Hundredths) + "\n";
  }
  return differences;
}

}  // namespace fennow::test
