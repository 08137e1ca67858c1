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

  void LoadAccumulation(SavingsLedger& ledger) override;
  // Failures are silent: the old file stays as it was, and the next load takes its values.
  void SaveAccumulation(const SavingsLedger& ledger) override;

 private:
  AccumulationFile() = default;

  std::wstring path_;
};

}  // namespace fennow
