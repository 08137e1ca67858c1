#pragma once
// SimDrives.ini with a drive of the maker on every letter from D to Z, 23 in all: four MTX-57N4KV
// (codes 88 to 90, the fourth none), three each of four more models and a PH-33N6V on T: (code
// 97), which fills the 16th slot; U: to Z:, six more, wait unopened behind the full slots.

#include <functional>
#include <string>

namespace fennow::test {

// counter gives each letter's lines after its Product line, such as "Counter=1\n".
inline std::string TwentyThreeDrives(const std::function<std::string(char letter)>& counter) {
  const char* models[] = {
      "MTX-57N4KV", "MTX-57N4KV",   "MTX-57N4KV",   "MTX-57N4KV",   "QOR-T407H7", "QOR-T407H7",
      "QOR-T407H7", "PK-35N4KV",    "PK-35N4KV",    "PK-35N4KV",    "MTX-51N4R",  "MTX-51N4R",
      "MTX-51N4R",  "VMTX-39G4K-X", "VMTX-39G4K-X", "VMTX-39G4K-X", "PH-33N6V",   "PJ-71N4RV",
      "PJ-71N4RV",  "PJ-71N4RV",    "PK-39N4KV",    "PK-39N4KV",    "PK-39N4KV"};
  std::string file;
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    file += std::string("[") + letter +
            "]\nType=cdrom\nVendor=KIVO\nProduct=" + models[letter - 'D'] + "\n" + counter(letter);
  }
  return file;
}

// As the benchmarks read them: each counter 30 minutes further at every read.
inline std::string TwentyThreeCountingDrives() {
  return TwentyThreeDrives(
      [](char letter) { return "Counter=" + std::to_string(1000 + letter) + "\nStep=30\n"; });
}

}  // namespace fennow::test
