// Totals as the cycles leave them in memory, with the noise of summed doubles, saved and loaded
// back: the counts must come back exactly, the figures as the nearest whole hundredths. The input
// picks up to eight codes and their records; every other code saves and loads as zero.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "accounting/accumulation_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "testing/test_folder.h"

namespace {

// A figure as many increments leave it: whole hundredths plus what summing doubles adds.
double Figure(FuzzedDataProvider& in) {
  const double hundredths = in.ConsumeIntegral<std::int32_t>() / 100.0;
  return hundredths + in.ConsumeIntegralInRange<std::int32_t>(-300000, 300000) / 100.0 +
         in.ConsumeFloatingPointInRange<double>(-1e-9, 1e-9);
}

// What a save and a load make of a figure that fits the file's 32-bit hundredths.
bool ComesBackAsNearestHundredths(double saved, double loaded) {
  const double hundredths = std::nearbyint(saved * 100.0);
  if (std::fabs(hundredths) > 2147483647.0) return true;  // beyond the file's range: only no crash
  return loaded == hundredths / 100.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fennow::test::TestFolder dir("fennow-accumulation-roundtrip-fuzz",
                                            fennow::fuzz::FuzzFolderBase());
  fennow::AccumulationFile file(dir.Directory());
  FuzzedDataProvider in(data, size);

  fennow::SavingsLedger saved;
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    fennow::AccumulationRecord& r =
        saved[in.ConsumeIntegralInRange(fennow::kFirstStoredCode, fennow::kLastStoredCode)]
            .accumulated;
    r.days = in.ConsumeIntegral<std::int32_t>();
    r.hours = in.ConsumeIntegral<std::int32_t>();
    r.minutes = in.ConsumeIntegral<std::int32_t>();
    r.wh = Figure(in);
    r.co2 = Figure(in);
  }
  file.SaveAccumulation(saved);

  fennow::SavingsLedger loaded;
  loaded[0].accumulated.days = 7;  // entry 0 is never stored, so never loaded
  file.Read(loaded);
  FUZZ_CHECK(loaded[0].accumulated.days == 7);
  for (std::int32_t code = fennow::kFirstStoredCode; code <= fennow::kLastStoredCode; ++code) {
    const fennow::AccumulationRecord& s = saved[code].accumulated;
    const fennow::AccumulationRecord& l = loaded[code].accumulated;
    FUZZ_CHECK(l.days == s.days && l.hours == s.hours && l.minutes == s.minutes);
    FUZZ_CHECK(ComesBackAsNearestHundredths(s.wh, l.wh));
    FUZZ_CHECK(ComesBackAsNearestHundredths(s.co2, l.co2));
  }
  return 0;
}
