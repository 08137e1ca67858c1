#pragma once
// The accumulation file: the totals of model codes 1 to 999 in "Fennow.ini" in the install
// directory, in the profile format earlier installs wrote.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "accounting/refresh_cycle.h"

namespace fennow {

class AccumulationFile final : public AccumulationStore {
 public:
  // The install directory ends in a path separator.
  explicit AccumulationFile(const std::wstring& installDirectory);
  // The file itself, wherever it lies and whatever its name.
  static AccumulationFile AtPath(std::wstring path);

  const std::wstring& Path() const { return path_; }

  // Takes the stored records, plus whatever memory counted that the file lacks: what a failed
  // save could not write, or what was counted while the file could not be read. Without a
  // readable file the records stay as they are.
  void LoadAccumulation(SavingsLedger& ledger) override;
  // Never replaces a file that is there but has not been read: it may hold totals we never saw.
  // A file that holds no section at all is kept aside before it is replaced.
  StoreSave SaveAccumulation(const SavingsLedger& ledger) override;
  std::optional<StoredTotals> Stored() const override;

  // Takes the stored records into ledger as they stand, for a reader that never saves; the
  // ledger stays as it was unless the file was read.
  ReadOutcome Read(SavingsLedger& ledger) const;
  // Minutes of power-saving time in ledger that the file lacks, summed over every code.
  std::int64_t UnsavedMinutes(const SavingsLedger& ledger) const;

 private:
  using Records = std::array<AccumulationRecord, kLedgerSize>;  // by code; 0 unused

  AccumulationFile() = default;
  // kRead also for a file without a section, which says so in sections.
  ReadOutcome ReadRecords(Records& records, bool& sections) const;
  std::wstring NameAside() const;

  std::wstring path_;
  Records stored_{};        // what the file held as of the last read or save that landed
  bool seen_ = false;       // a read or a save landed, or there was nothing to read
  bool blind_ = false;      // the file is there, but none of it has been read yet
  bool keepAside_ = false;  // the file holds no section: it is kept aside before the next save
};

}  // namespace fennow
