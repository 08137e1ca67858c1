// Refresh cycles under load on simulated drives: every letter taken, drives that vanish between
// the scan and the read, commands that all fail, counters that stick, wrap or jump back. Every
// cycle must close each handle it opened, exactly once, and the accumulation file must end with
// the totals the arithmetic gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/accumulation_file.h"
#include "testing/simulated_drives.h"
#include "testing/test_folder.h"
#include "testing/twenty_three_drives.h"

namespace fennow {
namespace {

std::string Drive(char letter, const std::string& product, const std::string& more = "") {
  return std::string("[") + letter + "]\nType=cdrom\nVendor=KIVO\nProduct=" + product + "\n" + more;
}

// D: to Z: all the maker's, with the counters of D: and T: given.
std::string AllLetters(const std::string& dCounter, const std::string& tCounter) {
  return test::TwentyThreeDrives([&](char letter) {
    return letter == 'D' ? dCounter : letter == 'T' ? tCounter : "Counter=1\n";
  });
}

struct Cycle {
  const char* file;                  // SimDrives.ini from this cycle on; nullptr: unchanged
  int entry = -1;                    // the list entry the user picks before it; -1: none
  const char* beforeRead = nullptr;  // rewritten after the scan, before the counter is read
};

struct Totals {
  std::int32_t code;
  AccumulationRecord record;
};

struct Scenario {
  const char* name;
  std::vector<Cycle> cycles;
  int opens;  // over all cycles
  std::vector<Totals> totals;
  std::vector<std::wstring> list;
};

// Rewrites the file between the scan and the read, as a drive pulled out in that moment.
class ReaderAfterChange final : public CounterReader {
 public:
  ReaderAfterChange(const test::TestFolder& dir, CounterReader& reader)
      : dir_(dir), reader_(reader) {}
  const char* change = nullptr;
  std::int32_t ReadPowerSavingCounter(DeviceHandle device, CounterReply& reply) override {
    if (change != nullptr) dir_.Write("SimDrives.ini", change);
    return reader_.ReadPowerSavingCounter(device, reply);
  }

 private:
  const test::TestFolder& dir_;
  CounterReader& reader_;
};

const std::string kAll = AllLetters("Counter=1000\nStep=30\n", "Counter=500\nStep=30\n");
const std::string kDE =
    Drive('D', "MTX-57N4KV", "Counter=5000,5090\n") + Drive('E', "QOR-T407H7", "Counter=100,160\n");
const std::string kE = Drive('E', "QOR-T407H7", "Counter=100,160\n");
const std::string kDBack =
    Drive('D', "MTX-57N4KV", "Counter=5060\n") + Drive('E', "QOR-T407H7", "Counter=100,160\n");
const std::string kFailing =
    Drive('D', "MTX-57N4KV", "Inquiry=fail\nCounter=1\n") + Drive('E', "QOR-T407H7") +
    Drive('F', "PK-35N4KV", "Counter=fail,sense:06/29/00,sense:02/04/01,fail\n") +
    Drive('G', "PH-33N6V", "Open=fail\nCounter=1\n") + Drive('H', "PJ-71N4RV", "Counter=fail\n") +
    "[J]\nType=cdrom\nVendor=KIVO\nProduct=NOT-IN-TABLE\nCounter=1\n";
const std::string kStuck = Drive('D', "MTX-57N4KV", "Counter=700\n");
const std::string kWraps = Drive('D', "MTX-57N4KV", "Counter=65500\nStep=30\n");
const std::string kJumpsBack = Drive('D', "MTX-57N4KV", "Counter=9000,9060,8000,8030\n");
const std::string kFallsBack = Drive('D', "MTX-57N4KV", "Counter=9000,9060,9030\n");

const Scenario kScenarios[] = {
    {"23 letters, 16 kept, four of one model",
     {{kAll.c_str()}, {nullptr}, {nullptr}, {nullptr, 15}, {nullptr}},
     5 * 17,
     // D: 60 minutes at 0.15255 W; T: 30 minutes at 2.65 W.
     {{88, {0, 1, 0, 0.15, 0.09}}, {97, {0, 0, 30, 1.33, 0.82}}},
     {L"MTX (D:)", L"MTX (E:)", L"MTX (F:)", L"DVD (H:)", L"DVD (I:)", L"DVD (J:)", L"BD (K:)",
      L"BD (L:)", L"BD (M:)", L"MTX (N:)", L"MTX (O:)", L"MTX (P:)", L"VMTX (Q:)", L"VMTX (R:)",
      L"VMTX (S:)", L"BD (T:)"}},
    {"the selected drive vanishes between scan and read, and comes back",
     {{kDE.c_str()}, {nullptr, -1, kE.c_str()}, {kDBack.c_str()}},
     2 + 2 + 2,
     // The failed read loses no minute: 5000 to 5060 is counted when D: is back (a read that got
     // through would have given 5090, and then 5060 would have been a jump back).
     {{88, {0, 1, 0, 0.15, 0.09}}, {1, {}}},
     {L"MTX (D:)", L"DVD (E:)"}},
    {"a listed drive is gone: the list follows and E:, picked, stays selected",
     {{kDE.c_str()}, {kE.c_str(), 1}, {nullptr}},
     2 + 1 + 1,
     // E: reads 100, then 160: 60 minutes at 1.115 W.
     {{88, {}}, {1, {0, 1, 0, 1.11, 0.68}}},
     {L"DVD (E:)"}},
    {"every command fails",
     {{kFailing.c_str()}, {nullptr}, {nullptr, 1}, {nullptr, 1}, {nullptr, 1}},
     5 * 5,
     {{37, {}}, {1, {}}, {112, {}}},
     {L"DVD (E:)", L"BD (F:)", L"PJ (H:)"}},
    {"the counter is stuck",
     {{kStuck.c_str()}, {nullptr}, {nullptr}, {nullptr}},
     4,
     {{88, {}}},
     {L"MTX (D:)"}},
    {"the counter wraps past 65535",
     {{kWraps.c_str()}, {nullptr}, {nullptr}, {nullptr}},
     4,
     // 30 minutes, then the wrap resets the baseline and counts nothing, then 30 more.
     {{88, {0, 1, 0, 0.16, 0.10}}},
     {L"MTX (D:)"}},
    {"the counter jumps back below its baseline",
     {{kJumpsBack.c_str()}, {nullptr}, {nullptr}, {nullptr}},
     4,
     {{88, {0, 1, 30, 0.23, 0.14}}},
     {L"MTX (D:)"}},
    {"the counter falls back above its baseline",
     {{kFallsBack.c_str()}, {nullptr}, {nullptr}},
     3,
     // 60 minutes give 0.15 Wh; back at 30 the baseline moves there, and the total keeps them.
     {{88, {0, 1, 0, 0.15, 0.09}}},
     {L"MTX (D:)"}},
};

TEST(DriveLoad, EveryHandleClosesOnceAndTheTotalsAreTheArithmetics) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    test::TestFolder dir;
    test::SimulatedDrives drives(dir.Directory());
    auto& [bus, list, ledger, scanner, busReader, current] = drives;
    ReaderAfterChange reader(dir, busReader);
    AccumulationFile store(dir.Directory());
    test::NoDisplay display;

    for (std::size_t i = 0; i < s.cycles.size(); ++i) {
      const Cycle& c = s.cycles[i];
      if (c.file != nullptr) dir.Write("SimDrives.ini", c.file);
      if (c.entry >= 0) list.selected = c.entry;
      reader.change = c.beforeRead;
      RunRefreshCycle({scanner, reader, store, display}, ledger, current);
      EXPECT_EQ(bus.openHandles(), 0u) << "cycle " << i;
      EXPECT_EQ(bus.strayCloses(), 0) << "cycle " << i;
      EXPECT_EQ(bus.closes(), bus.opens()) << "cycle " << i;
    }
    EXPECT_EQ(bus.opens(), s.opens);
    EXPECT_EQ(list.entries, s.list);
    SavingsLedger stored;
    store.Read(stored);
    for (const Totals& t : s.totals) {
      const AccumulationRecord& got = stored[t.code].accumulated;
      EXPECT_EQ(got.days, t.record.days) << "code " << t.code;
      EXPECT_EQ(got.hours, t.record.hours) << "code " << t.code;
      EXPECT_EQ(got.minutes, t.record.minutes) << "code " << t.code;
      EXPECT_DOUBLE_EQ(got.wh, t.record.wh) << "code " << t.code;
      EXPECT_DOUBLE_EQ(got.co2, t.record.co2) << "code " << t.code;
    }
  }
}

}  // namespace
}  // namespace fennow
