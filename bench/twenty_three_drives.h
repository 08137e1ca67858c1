#pragma once
// SimDrives.ini for the benchmarks: every letter from D to Z a drive of the maker, four of one
// model, three each of five more, then seven that the full slots leave unopened.

#include <string>

namespace fennow::bench {

inline std::string TwentyThreeDrives() {
  const char* models[] = {
      "MTX-57N4KV", "MTX-57N4KV",   "MTX-57N4KV",   "MTX-57N4KV",   "QOR-T407H7", "QOR-T407H7",
      "QOR-T407H7", "PK-35N4KV",    "PK-35N4KV",    "PK-35N4KV",    "MTX-51N4R",  "MTX-51N4R",
      "MTX-51N4R",  "VMTX-39G4K-X", "VMTX-39G4K-X", "VMTX-39G4K-X", "PH-33N6V",   "PJ-71N4RV",
      "PJ-71N4RV",  "PJ-71N4RV",    "PK-39N4KV",    "PK-39N4KV",    "PK-39N4KV"};
  std::string file;
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    file += std::string("[") + letter +
            "]\nType=cdrom\nVendor=KIVO\nProduct=" + models[letter - 'D'] +
            "\nCounter=" + std::to_string(1000 + letter) + "\nStep=30\n";
  }
  return file;
}

}  // namespace fennow::bench
