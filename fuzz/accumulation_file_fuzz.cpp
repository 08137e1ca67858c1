// Fennow.ini as anything may leave it: hand edits, other programs, other encodings, damage. The
// input is the file. Loading must take any of it and give only totals the file can hold: whole
// hundredths of Wh and of g in 32 bits. (accumulation_roundtrip_fuzz saves and loads back.)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "accounting/accumulation_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "testing/test_folder.h"

namespace {

// A figure read back from the file: a 32-bit count of hundredths.
bool InHundredths(double figure) {
  const double hundredths = figure * 100.0;
  return std::isfinite(figure) && std::fabs(hundredths - std::round(hundredths)) < 1e-6 &&
         std::fabs(hundredths) <= 2147483648.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fennow::test::TestFolder dir("fennow-accumulation-file-fuzz",
                                            fennow::fuzz::FuzzFolderBase());
  dir.Write("Fennow.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  fennow::AccumulationFile file(dir.Directory());

  fennow::SavingsLedger loaded;
  loaded[0].accumulated.days = 7;  // entry 0 is never stored, so never loaded
  file.LoadAccumulation(loaded);
  FUZZ_CHECK(loaded[0].accumulated.days == 7);
  for (std::int32_t code = fennow::kFirstStoredCode; code <= fennow::kLastStoredCode; ++code) {
    FUZZ_CHECK(InHundredths(loaded[code].accumulated.wh));
    FUZZ_CHECK(InHundredths(loaded[code].accumulated.co2));
  }

  return 0;
}
