#pragma once
// The metrics of one refresh cycle in Prometheus's text format (0.0.4), for the textfile collector
// of node_exporter or windows_exporter, which a site's Prometheus scrapes: so that the savings of
// many PCs add up on the engine the site runs already.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "accounting/refresh_cycle.h"
#include "accounting/savings.h"
#include "common/whole_file.h"
#include "discovery/drive_scanner.h"

namespace fennow {

// The exporters serve the *.prom files of their folder; the temporary name of a replacement
// (kTemporarySuffix) is not one of them, so a half-written file is never served.
inline constexpr std::wstring_view kMetricsFileName = L"fennow.prom";

// The totals of every model code whose stored figures are not all zero, as the store holds them
// (none when stored is null: a store never read), the drives the scan kept, the status of each
// read, whether the cycle's save failed and why, and endedSeconds (since 1970) as the time the
// cycle ended. UTF-8, LF line ends, no timestamps on samples.
std::string MetricsText(const SlotTable& slots, const CycleResult& cycle,
                        const StoredTotals* stored, std::int64_t endedSeconds);

// The time now, as the metrics give it.
std::int64_t SecondsSince1970();

// Replaces kMetricsFileName in folder (with or without a final separator) by text.
WriteOutcome WriteMetricsFile(const std::wstring& folder, std::string_view text);

// The metrics file in a textfile collector's folder, replaced by every cycle that runs it, with the
// drives of the scan whose slots it is given.
class MetricsFile final : public CycleExport {
 public:
  MetricsFile(std::wstring folder, const SlotTable& slots)
      : folder_(std::move(folder)), slots_(slots) {}
  WriteOutcome Export(const CycleResult& cycle, const StoredTotals* stored) override;

 private:
  std::wstring folder_;
  const SlotTable& slots_;
};

}  // namespace fennow
