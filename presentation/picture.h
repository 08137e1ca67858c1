#pragma once
// A picture as plain pixels, and its resampling to another size: the panel's pictures for a
// display scale between two of the sets drawn.

#include <cstdint>
#include <optional>
#include <vector>

namespace fennow {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool operator==(const Picture&) const = default;
};

// The picture at width x height, each new pixel the mean of the old pixels it covers, weighted by
// how much of each it covers. Pixels of key take no part in the mean: a new pixel is key when key
// covers at least half of it, so that a keyed outline stays hard instead of turning grey.
Picture Resample(const Picture& picture, int width, int height,
                 std::optional<std::uint32_t> key = std::nullopt);

}  // namespace fennow
