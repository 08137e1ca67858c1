// The journal's cut back to its bound: how long the write that passes the bound takes, and the
// process's peak memory around it, for a full journal of sound records and for a 1 GiB file of
// zeros (damage, or something else's bytes). Each case runs in a child process of its own, whose
// set-up writes the file in pieces, so that the peak is the cut's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "accounting/journal.h"
#include "testing/test_folder.h"

namespace fennow {
namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

FiledReading Reading(std::int64_t n) {
  return {88, "E:", static_cast<std::int32_t>(n % 65536), 30, 56, 34};
}

// Fills the file with records pieces at a time, as makeRecords gives each piece.
template <typename Piece>
void WriteInPieces(const std::string& path, std::uint64_t bytes, Piece piece) {
  std::ofstream out(path, std::ios::binary);
  for (std::uint64_t written = 0; written < bytes;) {
    const std::string block = piece(written);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
}

void Case(const char* what, std::uint64_t records, bool sound) {
  const test::TestFolder folder("fennow-cut-bench");
  const std::string path = (folder.Path() / "Fennow.journal").string();
  constexpr std::size_t kBlock = 4096;  // records a piece
  StoredTotals store{};
  WriteInPieces(path, records * kJournalRecordSize, [&](std::uint64_t at) {
    std::string block;
    const std::uint64_t first = at / kJournalRecordSize;
    for (std::uint64_t n = first; n < first + kBlock && n < records; ++n) {
      if (sound) {
        block += EncodeJournalRecord({{1'600'000'000 + 1800 * static_cast<std::int64_t>(n), 60},
                                      Reading(static_cast<std::int64_t>(n))});
        store[88] += Reading(0).Added();
      } else {
        block.append(kJournalRecordSize, '\0');
      }
    }
    return block;
  });
  JournalFile journal(folder.Directory() + L"Fennow.journal");
  journal.Keep({Reading(1)});
  store[88] += Reading(1).Added();
  const long before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  const WriteOutcome written = journal.Write(store);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  %-34s %8.2f s   peak %6ld KiB (before the write %6ld KiB)  %s, %s\n", what,
              seconds, PeakKilobytes(), before,
              written == WriteOutcome::kWritten ? "written" : "failed",
              journal.TakeCutFailure() == WriteOutcome::kWritten ? "cut" : "cut failed");
}

void InChild(const char* what, std::uint64_t records, bool sound) {
  std::fflush(stdout);  // not printed again by the child
  const pid_t child = fork();
  if (child == 0) {
    Case(what, records, sound);
    std::fflush(stdout);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace fennow

int main() {
  using namespace fennow;
  std::printf("journal cut: the append that passes %zu records, read and written in pieces\n",
              kJournalLimit);
  InChild("2^20 sound records (48 MiB)", kJournalLimit, true);
  InChild("a 1 GiB file of zeros", (std::uint64_t{1} << 30) / kJournalRecordSize, false);
  return 0;
}
