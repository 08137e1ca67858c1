#pragma once
// The accumulation file: the totals of model codes 1 to 999 in "Fennow.ini" in the install
// directory, in the profile format earlier installs wrote.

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

  // Takes nothing from the file while it lacks what the last save could not write, so that the
  // totals counted meanwhile go on in memory until a save succeeds.
  void LoadAccumulation(SavingsLedger& ledger) override;
  // Takes the stored records into ledger, whatever the last save gave; false, and the ledger as
  // it was, when the file cannot be read.
  bool Read(SavingsLedger& ledger) const;
  // A failure leaves the old file as it was.
  WriteOutcome SaveAccumulation(const SavingsLedger& ledger) override;

 private:
  AccumulationFile() = default;

  std::wstring path_;
  bool unsaved_ = false;  // the last save failed
};

}  // namespace fennow
