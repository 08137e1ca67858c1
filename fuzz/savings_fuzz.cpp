// Counter readings against totals as an edited accumulation file may hold them: a model code, a
// stored record of any 32-bit counts and hundredths, then a run of readings of the counter reply.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "accounting/savings.h"
#include "fuzz/fuzz_check.h"

namespace {

// Far enough below the 32-bit limit that no reading (at most 65535 minutes) reaches it.
bool FarFromTheLimit(const fennow::AccumulationRecord& r) {
  return r.days <= INT32_MAX - 46 && r.hours <= INT32_MAX - 1100 && r.minutes <= INT32_MAX - 120;
}

// A count that was not negative never becomes so: at the limit it stays there.
bool NoneTurnedNegative(const fennow::AccumulationRecord& before,
                        const fennow::AccumulationRecord& after) {
  return (before.days < 0 || after.days >= 0) && (before.hours < 0 || after.hours >= 0) &&
         (before.minutes < 0 || after.minutes >= 0);
}

bool InRange(const fennow::AccumulationRecord& r) {
  return r.minutes >= 0 && r.minutes < 60 && r.hours >= 0 && r.hours < 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::int32_t code =
      in.ConsumeIntegralInRange<std::int32_t>(fennow::kFirstStoredCode, fennow::kLastStoredCode);
  fennow::SavingsLedger ledger;
  ledger.SetFirstReadingFlags(true);
  fennow::LedgerEntry& e = ledger[code];
  e.accumulated.days = in.ConsumeIntegral<std::int32_t>();
  e.accumulated.hours = in.ConsumeIntegral<std::int32_t>();
  e.accumulated.minutes = in.ConsumeIntegral<std::int32_t>();
  e.accumulated.wh = in.ConsumeIntegral<std::int32_t>() / 100.0;
  e.accumulated.co2 = in.ConsumeIntegral<std::int32_t>() / 100.0;
  const bool startsInRange = InRange(e.accumulated);
  const double maxWh = 65535 / 60.0 * fennow::PowerRate(97).value();

  while (in.remaining_bytes() >= 2) {
    const std::int32_t reading = in.ConsumeIntegral<std::uint16_t>();
    const fennow::AccumulationRecord before = e.accumulated;
    const fennow::CycleValues v = fennow::ApplyCounterReading(ledger, code, reading);

    FUZZ_CHECK(v.minuteDelta >= 0);
    const std::int64_t grown = fennow::TotalMinutes(e.accumulated) - fennow::TotalMinutes(before);
    FUZZ_CHECK(grown == v.minuteDelta || (!FarFromTheLimit(before) && grown <= v.minuteDelta));
    FUZZ_CHECK(NoneTurnedNegative(before, e.accumulated));
    FUZZ_CHECK(!startsInRange || InRange(e.accumulated));
    FUZZ_CHECK(e.lastCounter == reading);
    FUZZ_CHECK(e.baselineCounter <= e.lastCounter);
    FUZZ_CHECK(e.currentWh >= 0.0 && e.currentWh <= maxWh);
    FUZZ_CHECK(e.currentCo2 >= 0.0 && e.currentCo2 <= maxWh);
    FUZZ_CHECK(std::isfinite(e.accumulated.wh) && std::isfinite(e.accumulated.co2));
    FUZZ_CHECK(v.whIncrement >= 0.0 && v.co2Increment >= 0.0);  // no total ever falls
    FUZZ_CHECK(e.accumulated.wh == before.wh + v.whIncrement ||
               (v.baselineReset && e.accumulated.wh == before.wh));
  }
  // No other entry moves.
  FUZZ_CHECK(ledger[0].accumulated.wh == 0.0 && ledger[0].currentWh == 0.0);
  return 0;
}
