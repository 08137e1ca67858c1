// The metrics text as the exporters serve it; promtool and Prometheus themselves read it in the
// fleet step of tools/test.

#include "fleet/metrics_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_folder.h"

namespace fennow {
namespace {

struct Fixture {
  SlotTable slots{};
  SavingsLedger ledger;
  CycleResult cycle;

  Fixture() {
    slots[0] = {11, 88, "E:", {"KIVO    ", "MTX-57N4KV      "}, L"MTX"};
    // A drive's texts may hold anything: quotes, backslashes, bytes beyond ASCII.
    slots[1] = {12, 1, "/dev/sg1", {" KIVO\"\\ ", "QOR-T407H7\n\xE9    "}, L"DVD"};
    ledger[88].accumulated = {1, 2, 3, 3.72, 2.29};
    ledger[7].accumulated = {};                    // all zero: left out
    ledger[999].accumulated = {0, 0, 0, 0, 0.01};  // a code no row gives: no model name
    cycle.readings = {{{11, 88}, 0, {}}, {{12, 1}, 335872, {}}};
  }
  StoredTotals Stored() const { return StoredTotalsOf(ledger); }
};

TEST(FleetMetrics, EveryFamilyWithHelpTypeAndTheSamplesOfTheCycle) {
  const Fixture f;
  const StoredTotals stored = f.Stored();
  EXPECT_EQ(MetricsText(f.slots, f.cycle, &stored, 1'797'675'000),
            "# HELP fennow_saved_energy_joules_total Energy the drives of a model saved in "
            "power-saving mode, as stored.\n"
            "# TYPE fennow_saved_energy_joules_total counter\n"
            "fennow_saved_energy_joules_total{model_code=\"88\",model=\"MTX\"} 13392\n"
            "fennow_saved_energy_joules_total{model_code=\"999\",model=\"\"} 0\n"
            "# HELP fennow_avoided_co2_grams_total CO2 in grams that the saved energy of a model "
            "avoided, as stored.\n"
            "# TYPE fennow_avoided_co2_grams_total counter\n"
            "fennow_avoided_co2_grams_total{model_code=\"88\",model=\"MTX\"} 2.29\n"
            "fennow_avoided_co2_grams_total{model_code=\"999\",model=\"\"} 0.01\n"
            "# HELP fennow_power_saving_seconds_total Time the drives of a model spent in "
            "power-saving mode, as stored.\n"
            "# TYPE fennow_power_saving_seconds_total counter\n"
            "fennow_power_saving_seconds_total{model_code=\"88\",model=\"MTX\"} 93780\n"
            "fennow_power_saving_seconds_total{model_code=\"999\",model=\"\"} 0\n"
            "# HELP fennow_drive_info A KIVO drive the last scan kept, with its INQUIRY texts "
            "and model.\n"
            "# TYPE fennow_drive_info gauge\n"
            "fennow_drive_info{device=\"E:\",vendor=\"KIVO\",product=\"MTX-57N4KV\","
            "model_code=\"88\",model=\"MTX\"} 1\n"
            "fennow_drive_info{device=\"/dev/sg1\",vendor=\"KIVO\\\"\\\\\",product=\"QOR-T407H7"
            "\\n\xC3\xA9\",model_code=\"1\",model=\"DVD\"} 1\n"
            "# HELP fennow_drive_read_status Status of the last counter read: 0 success, else "
            "sense key << 16 | ASC << 8 | ASCQ, or a negative call failure.\n"
            "# TYPE fennow_drive_read_status gauge\n"
            "fennow_drive_read_status{device=\"E:\"} 0\n"
            "fennow_drive_read_status{device=\"/dev/sg1\"} 335872\n"
            "# HELP fennow_save_failing 1 for the reason the last cycle's save of the totals, or "
            "else of their history, failed with; 0 for the others. The totals above are the last "
            "ones saved.\n"
            "# TYPE fennow_save_failing gauge\n"
            "fennow_save_failing{reason=\"read_only\"} 0\n"
            "fennow_save_failing{reason=\"access_denied\"} 0\n"
            "fennow_save_failing{reason=\"disk_full\"} 0\n"
            "fennow_save_failing{reason=\"unreadable\"} 0\n"
            "fennow_save_failing{reason=\"failed\"} 0\n"
            "# HELP fennow_last_cycle_timestamp_seconds When the refresh cycle that wrote these "
            "metrics ended, in seconds since 1970.\n"
            "# TYPE fennow_last_cycle_timestamp_seconds gauge\n"
            "fennow_last_cycle_timestamp_seconds 1797675000\n");
}

TEST(FleetMetrics, JoulesAreTheStoredWhTimes3600Exactly) {
  const struct {
    double wh;
    const char* joules;
  } cases[] = {{0.01, "36"}, {0.29, "1044"}, {1.15, "4140"}, {21474836.47, "77309411292"}};
  for (const auto& c : cases) {
    Fixture f;
    f.ledger[88].accumulated.wh = c.wh;
    const StoredTotals stored = f.Stored();
    const std::string text = MetricsText(f.slots, f.cycle, &stored, 0);
    EXPECT_NE(text.find(std::string("model=\"MTX\"} ") + c.joules + "\n"), std::string::npos)
        << c.wh;
  }
}

TEST(FleetMetrics, NoDrivesAndNoTotalsStillGiveEveryFamilyAndTheTime) {
  const std::string text = MetricsText(SlotTable{}, CycleResult{}, nullptr, 5);
  for (const char* family :
       {"fennow_saved_energy_joules_total", "fennow_avoided_co2_grams_total",
        "fennow_power_saving_seconds_total", "fennow_drive_info", "fennow_drive_read_status"}) {
    EXPECT_NE(text.find(std::string("# TYPE ") + family + " "), std::string::npos) << family;
    EXPECT_EQ(text.find(std::string("\n") + family + "{"), std::string::npos) << family;
  }
  EXPECT_NE(text.find("\nfennow_last_cycle_timestamp_seconds 5\n"), std::string::npos);
}

// One reason of the fixed set is 1 while saves fail: the totals' save first, then the history's.
TEST(FleetMetrics, AFailingSaveIsToldByItsReason) {
  const struct {
    WriteOutcome saved, journaled;
    const char* failing;  // nullptr: none
  } cases[] = {
      {WriteOutcome::kWritten, WriteOutcome::kWritten, nullptr},
      {WriteOutcome::kReadOnly, WriteOutcome::kWritten, "read_only"},
      {WriteOutcome::kAccessDenied, WriteOutcome::kWritten, "access_denied"},
      {WriteOutcome::kDiskFull, WriteOutcome::kWritten, "disk_full"},
      {WriteOutcome::kUnreadable, WriteOutcome::kWritten, "unreadable"},
      {WriteOutcome::kFailed, WriteOutcome::kWritten, "failed"},
      {WriteOutcome::kWritten, WriteOutcome::kDiskFull, "disk_full"},
  };
  for (const auto& c : cases) {
    CycleResult cycle;
    cycle.saved.outcome = c.saved;
    cycle.journaled = c.journaled;
    const std::string text = MetricsText(SlotTable{}, cycle, nullptr, 0);
    for (const WriteOutcome reason : kWriteFailures) {
      const std::string name(OutcomeName(reason));
      const bool failing = c.failing != nullptr && name == c.failing;
      EXPECT_NE(text.find("fennow_save_failing{reason=\"" + name + "\"} " + (failing ? "1" : "0")),
                std::string::npos)
          << name;
    }
  }
}

TEST(FleetMetrics, TheFileReplacesTheOldOneAndLeavesNothingElseInTheFolder) {
  test::TestFolder dir;
  dir.Write("fennow.prom", "old\n");
  dir.Write("other.prom", "kept\n");
  std::wstring folder = dir.Directory();
  folder.pop_back();  // also without the final separator
  for (const std::wstring& named : {folder, dir.Directory()}) {
    ASSERT_EQ(WriteMetricsFile(named, "new\n"), WriteOutcome::kWritten);
    EXPECT_EQ(dir.Read("fennow.prom"), "new\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"fennow.prom", "other.prom"}));
  }
  EXPECT_NE(WriteMetricsFile(dir.Directory() + L"missing", "x"), WriteOutcome::kWritten);
}

TEST(FleetMetrics, TheTemporaryNameIsNoFileTheExportersServe) {
  const std::wstring temporary = std::wstring(kMetricsFileName) + std::wstring(kTemporarySuffix);
  EXPECT_FALSE(temporary.ends_with(L".prom"));
}

}  // namespace
}  // namespace fennow
