#pragma once
// A drive bus whose every answer comes from the fuzzer's input, read from the front in the order
// the calls arrive, so a seed reads like a transcript (fuzz/make_seeds.py writes them). It holds
// the callers to the contract of the seam: only the letters D: to Z:, commands only on open
// handles and only as their blocks state them, sense data zero before a command, data within the
// announced length, each handle closed once.
//
//   Devices      23 bytes, one for each letter from D: to Z: : below 0x80 a CD-ROM, listed
//   Open         1 byte: 0xFF fails, anything else opens
//   PassThrough  1 byte of flags: bit 0 the call fails, bits 2 to 7 then why (their value % 6:
//                0 no reason told, 1 no rights, 2 no pass-through, 3 device error, 4 time-out,
//                5 not ready); bit 1 then 24 bytes of sense data; then, unless the call failed,
//                1 byte n and n bytes of reply (n cut to the length)
// An exhausted input answers 0 to everything: a CD-ROM that opens and replies nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driveaccess/device.h"
#include "driveaccess/pass_through.h"
#include "fuzz/fuzz_check.h"

namespace fennow::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Copies up to n bytes into out; returns how many there were.
  std::size_t Bytes(std::uint8_t* out, std::size_t n) {
    n = std::min(n, size_ - at_);
    if (n != 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
  }
  bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class FuzzBus final : public DriveBus {
 public:
  // What the bus gave the last command.
  struct Answer {
    CallOutcome call = CallOutcome::kCompleted;
    std::array<std::uint8_t, kSenseSize> sense{};
    std::vector<std::uint8_t> reply;
  };

  explicit FuzzBus(ByteReader& in) : in_(in) {}

  std::vector<std::string> Devices() override {
    std::vector<std::string> devices;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
      if (in_.Byte() < 0x80) devices.push_back({letter, ':'});
    }
    return devices;
  }

  DeviceHandle Open(const std::string& device) override {
    FUZZ_CHECK(device.size() == 2 && device[0] >= 'D' && device[0] <= 'Z' && device[1] == ':');
    if (in_.Byte() == 0xFF) return 0;
    const DeviceHandle handle = next_++;
    open_.insert(handle);
    ++opens_;
    return handle;
  }

  CallOutcome PassThrough(DeviceHandle device, ScsiCommand& command) override {
    FUZZ_CHECK(open_.contains(device));
    FUZZ_CHECK(command.cdbLength == 10 || command.cdbLength == 12);
    FUZZ_CHECK(command.direction == kDataIn && command.data != nullptr);
    FUZZ_CHECK(BlockMatchesTransfer(command));
    FUZZ_CHECK(std::all_of(command.sense.begin(), command.sense.end(),
                           [](std::uint8_t s) { return s == 0; }));
    last_ = {};
    const std::uint8_t flags = in_.Byte();
    if (flags & 2) in_.Bytes(command.sense.data(), command.sense.size());
    last_.sense = command.sense;
    if (flags & 1) {
      static constexpr CallOutcome kFailures[] = {
          CallOutcome::kFailed,      CallOutcome::kNoRights, CallOutcome::kNoPassThrough,
          CallOutcome::kDeviceError, CallOutcome::kTimedOut, CallOutcome::kNotReady};
      last_.call = kFailures[(flags >> 2) % std::size(kFailures)];
      return last_.call;
    }
    last_.reply.resize(std::min<std::size_t>(in_.Byte(), command.transferLength));
    last_.reply.resize(in_.Bytes(last_.reply.data(), last_.reply.size()));
    // Written where the drive would write: past the caller's buffer, AddressSanitizer objects.
    std::copy(last_.reply.begin(), last_.reply.end(), static_cast<std::uint8_t*>(command.data));
    return CallOutcome::kCompleted;
  }

  void Close(DeviceHandle device) override {
    FUZZ_CHECK(open_.erase(device) == 1);  // never a stray or a second close
  }
  std::string Refusal() const override { return {}; }

  std::size_t openHandles() const { return open_.size(); }
  int opens() const { return opens_; }
  bool IsOpen(DeviceHandle device) const { return open_.contains(device); }
  const Answer& last() const { return last_; }

 private:
  ByteReader& in_;
  std::set<DeviceHandle> open_;
  DeviceHandle next_ = 1;
  int opens_ = 0;
  Answer last_;
};

}  // namespace fennow::fuzz
