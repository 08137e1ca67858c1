#pragma once
// The savings ledger and its arithmetic: counter minutes in, time, Wh and g of CO2 out.

#include <array>
#include <cstdint>
#include <optional>

namespace fennow {

inline constexpr int kLedgerSize = 1000;  // model codes 0 to 999; 0 is no drive
inline constexpr int kFirstStoredCode = 1;
inline constexpr int kLastStoredCode = 999;

// What survives a restart: the part of a ledger entry kept in the accumulation file.
struct AccumulationRecord {
  std::int32_t days = 0;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  double wh = 0.0;
  double co2 = 0.0;

  bool operator==(const AccumulationRecord&) const = default;
};

struct LedgerEntry {
  // Run values: never stored, started afresh by every run.
  bool firstReading = false;
  std::int32_t lastCounter = 0;
  std::int32_t baselineCounter = 0;
  double currentWh = 0.0;
  double currentCo2 = 0.0;
  AccumulationRecord accumulated;
};

struct SavingsLedger {
  std::array<LedgerEntry, kLedgerSize> entries{};

  LedgerEntry& operator[](std::int32_t code) { return entries.at(static_cast<std::size_t>(code)); }
  const LedgerEntry& operator[](std::int32_t code) const {
    return entries.at(static_cast<std::size_t>(code));
  }
  // Entry 0 belongs to no model; its first-reading flag asks the next scan to fill the drive list.
  bool& listFillingFlag() { return entries[0].firstReading; }
  void SetFirstReadingFlags(bool value) {
    for (LedgerEntry& e : entries) e.firstReading = value;
  }
};

// The values one reading works with, for inspection; increments start at 0 in every cycle.
struct CycleValues {
  std::int32_t counterReading = 0;
  std::int32_t minuteDelta = 0;
  std::int32_t minutesSinceBaseline = 0;
  bool baselineReset = false;  // this reading moved the baseline
  double previousWh = 0.0;
  double previousCo2 = 0.0;
  double whIncrement = 0.0;
  double co2Increment = 0.0;
};

// The model's power rate in watts, or none for codes the maker never rated.
std::optional<double> PowerRate(std::int32_t modelCode);

// Truncates to thousandths, then rounds the last digit half up: 1.1149999999999998 gives 1.11.
double RoundToHundredths(double x);

// Adds a minute delta (0 or more) to the record's time, with the carries a reading makes; a count
// stays at the largest 32-bit value instead of wrapping.
void AddMinutes(AccumulationRecord& record, std::int32_t minutes);

// Files one successful counter reading (0 to 65535) under modelCode (1 to 999).
CycleValues ApplyCounterReading(SavingsLedger& ledger, std::int32_t modelCode,
                                std::int32_t counterReading);

}  // namespace fennow
