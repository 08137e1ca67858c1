/*
 * Writes the state after a refresh cycle as a text file in the Prometheus exposition format.
 * MetricsText first collects sample lines for each family, from the stored totals, the drive slots
 * and the cycle's readings and save outcome, then joins the families in a fixed order. Sample and
 * LabelValue format and escape one line, and Family puts the HELP and TYPE lines before its
 * samples. MetricsFile::Export adds the current time and has WriteMetricsFile replace the file in
 * the folder. Readings are matched to drives by handle, so the slots and the cycle passed in must
 * belong together.
 */
#include "fleet/metrics_file.h"

#include <chrono>
#include <utility>
#include <vector>

#include "common/fixed_decimal.h"
#include "common/text.h"
#include "discovery/model_table.h"

namespace fennow {
namespace {

// A label value: UTF-8 with backslash, double quote and line feed escaped. INQUIRY texts are
// single bytes, each the character of the same number, as the JSON of fennowctl shows them.
std::string LabelValue(std::string_view bytes) {
  std::string value;
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative, and the comparison below would miss
    // them.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      value += '\\';
      value += c;
    } else if (c == '\n') {
      value += "\\n";
    } else if (byte >= 0x80) {
      // Two bytes are enough for anything up to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
      // = 0xA9.
      value += static_cast<char>(0xC0 | byte >> 6);
      value += static_cast<char>(0x80 | (byte & 0x3F));
    } else {
      value += c;
    }
  }
  return value;
}

// Model labels are ASCII.
std::string Ascii(std::wstring_view text) { return std::string(text.begin(), text.end()); }

using Labels = std::vector<std::pair<const char*, std::string>>;

// Gives for example fennow_drive_read_status{device="D:"} 0 with a line feed. Without labels the
// braces are left out as well.
std::string Sample(const char* family, const Labels& labels, const std::string& value) {
  std::string line = family;
  if (!labels.empty()) {
    line += '{';
    for (const auto& [name, text] : labels) {
      // Each label ends in a quote, so the line ends in a brace only before the first one, even if
      // a value contains braces.
      if (line.back() != '{') line += ',';
      line.append(name).append("=\"").append(LabelValue(text)).append(1, '"');
    }
    line += '}';
  }
  return line.append(1, ' ').append(value).append(1, '\n');
}

// The two header lines appear even when there are no samples. Name and help go in unescaped, so
// they must hold no line feed or backslash.
std::string Family(const char* name, const char* type, const char* help,
                   const std::vector<std::string>& samples) {
  std::string text =
      std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
  for (const std::string& sample : samples) text += sample;
  return text;
}

// The file keeps hundredths of a Wh, so the joules are whole: each hundredth is 36 J.
std::string Joules(const StoredFigures& f) { return std::to_string(f.whHundredths * 36); }

std::string Grams(const StoredFigures& f) { return FormatHundredths(f.co2Hundredths); }

// A counter of 300 minutes becomes 18000 seconds.
std::string Seconds(const StoredFigures& f) { return std::to_string(f.minutes * 60); }

// Returns a pointer into the caller's table, or null when no slot has the handle.
const DriveSlot* SlotOf(const SlotTable& slots, DeviceHandle handle) {
  for (const DriveSlot& slot : slots) {
    if (slot.handle == handle) return &slot;
  }
  return nullptr;
}

}  // namespace

std::string MetricsText(const SlotTable& slots, const CycleResult& cycle,
                        const StoredTotals* stored, std::int64_t endedSeconds) {
  // One pass fills three lists because the format wants all samples of a family together, while
  // each model contributes to three families.
  std::vector<std::string> joules, grams, seconds;
  // Without stored totals the loop does not run, and the three families are written with their
  // headers alone. The code is also the index into the totals, so the range of stored codes must
  // stay within them.
  for (std::int32_t code = kFirstStoredCode; stored != nullptr && code <= kLastStoredCode; ++code) {
    const StoredFigures& f = (*stored)[static_cast<std::size_t>(code)];
    // A model with nothing stored gets no samples at all, which keeps unused model codes out of
    // the file.
    if (f.IsZero()) continue;
    const Labels model = {{"model_code", std::to_string(code)}, {"model", Ascii(ModelLabel(code))}};
    joules.push_back(Sample("fennow_saved_energy_joules_total", model, Joules(f)));
    grams.push_back(Sample("fennow_avoided_co2_grams_total", model, Grams(f)));
    seconds.push_back(Sample("fennow_power_saving_seconds_total", model, Seconds(f)));
  }
  std::vector<std::string> drives;
  for (const DriveSlot& slot : slots) {
    if (slot.handle == 0) break;  // slots fill in order
    // The value is a constant 1; what this sample tells is in its labels.
    drives.push_back(Sample("fennow_drive_info",
                            {{"device", slot.device},
                             {"vendor", std::string(Trim(slot.inquiry.vendor))},
                             {"product", std::string(Trim(slot.inquiry.product))},
                             {"model_code", std::to_string(slot.modelCode)},
                             {"model", Ascii(slot.listLabel)}},
                            "1"));
  }
  std::vector<std::string> statuses;
  for (const CounterReading& reading : cycle.readings) {
    const DriveSlot* slot = SlotOf(slots, reading.drive.handle);
    // The device name comes from the slot, so a reading whose handle is no longer in the table
    // cannot be labelled and is skipped.
    if (slot == nullptr) continue;
    statuses.push_back(Sample("fennow_drive_read_status", {{"device", slot->device}},
                              std::to_string(reading.status)));
  }
  std::vector<std::string> failing;
  // Every failure reason gets a sample in each cycle, so one that has passed goes back to 0
  // instead of vanishing. An outcome that is not among the failures gives 0 throughout.
  for (const WriteOutcome reason : kWriteFailures) {
    failing.push_back(Sample("fennow_save_failing", {{"reason", std::string(OutcomeName(reason))}},
                             cycle.Outcome() == reason ? "1" : "0"));
  }
  return Family("fennow_saved_energy_joules_total", "counter",
                "Energy the drives of a model saved in power-saving mode, as stored.", joules) +
         Family("fennow_avoided_co2_grams_total", "counter",
                "CO2 in grams that the saved energy of a model avoided, as stored.", grams) +
         Family("fennow_power_saving_seconds_total", "counter",
                "Time the drives of a model spent in power-saving mode, as stored.", seconds) +
         Family("fennow_drive_info", "gauge",
                "A KIVO drive the last scan kept, with its INQUIRY texts and model.", drives) +
         Family("fennow_drive_read_status", "gauge",
                "Status of the last counter read: 0 success, else sense key << 16 | ASC << 8 | "
                "ASCQ, or a negative call failure.",
                statuses) +
         Family("fennow_save_failing", "gauge",
                "1 for the reason the last cycle's save of the totals, or else of their history, "
                "failed with; 0 for the others. The totals above are the last ones saved.",
                failing) +
         Family("fennow_last_cycle_timestamp_seconds", "gauge",
                "When the refresh cycle that wrote these metrics ended, in seconds since 1970.",
                {Sample("fennow_last_cycle_timestamp_seconds", {}, std::to_string(endedSeconds))});
}

WriteOutcome WriteMetricsFile(const std::wstring& folder, std::string_view text) {
  std::wstring path = folder;
  // A Windows folder is named with backslashes; one named with slashes keeps them.
  const wchar_t separator = folder.find(L'\\') != std::wstring::npos ? L'\\' : L'/';
  // "C:\metrics" gains a backslash and "/srv/metrics" a slash, while "C:\metrics\" stays as it is.
  // An empty folder gets no separator, which leaves the bare file name, relative to the current
  // directory.
  if (!path.empty() && path.back() != L'/' && path.back() != L'\\') path += separator;
  return ReplaceWholeFile(path + std::wstring(kMetricsFileName), text);
}

// Reads the wall clock, so the value can jump when the system time is set; fractions of a second
// are dropped.
std::int64_t SecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The time is taken during this call and published as the end of the cycle, so it belongs after
// the cycle's reads and saves.
WriteOutcome MetricsFile::Export(const CycleResult& cycle, const StoredTotals* stored) {
  return WriteMetricsFile(folder_, MetricsText(slots_, cycle, stored, SecondsSince1970()));
}

}  // namespace fennow
