#pragma once
// The savings ledger and its arithmetic: counter minutes in, time, Wh and g of CO2 out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

// The figures of a record as the accumulation file keeps them: whole minutes, and hundredths held
// to the 32 bits its reader takes back. What the journal, the metrics and every sum count in.
struct StoredFigures {
  std::int64_t minutes = 0;
  std::int64_t whHundredths = 0;
  std::int64_t co2Hundredths = 0;

  bool operator==(const StoredFigures&) const = default;
  StoredFigures& operator+=(const StoredFigures& other) {
    minutes += other.minutes;
    whHundredths += other.whHundredths;
    co2Hundredths += other.co2Hundredths;
    return *this;
  }
  StoredFigures operator-(const StoredFigures& other) const {
    return {minutes - other.minutes, whHundredths - other.whHundredths,
            co2Hundredths - other.co2Hundredths};
  }
  bool IsZero() const { return *this == StoredFigures{}; }
};

// The record's time in minutes: days, hours and minutes as they stand, whatever their range.
std::int64_t TotalMinutes(const AccumulationRecord& record);
// A figure in the hundredths the file keeps: rounded half to even (as "%0.0f" writes it), and held
// to 32 bits.
std::int64_t StoredHundredths(double figure);
StoredFigures StoredFiguresOf(const AccumulationRecord& record);

struct LedgerEntry {
  // Run values: never stored, started afresh by every run.
  bool firstReading = false;
  std::int32_t lastCounter = 0;
  std::string lastDevice;  // the drive of the last reading, as the scan named it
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

// Figures by model code, 0 to 999; entry 0 belongs to no model.
using StoredTotals = std::array<StoredFigures, kLedgerSize>;
// The ledger's records as the file would keep them.
StoredTotals StoredTotalsOf(const SavingsLedger& ledger);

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

// Files one successful counter reading (0 to 65535) under modelCode (1 to 999). A reading below
// the last one (the counter went back, or wrapped past 65535) moves the baseline and adds nothing:
// no accumulated figure ever falls.
CycleValues ApplyCounterReading(SavingsLedger& ledger, std::int32_t modelCode,
                                std::int32_t counterReading);

}  // namespace fennow
