/*
 * Scales a picture by averaging areas. Shares works out for one axis which old pixels each new
 * pixel covers and by how much; Resample does this once for the columns and once for the rows,
 * then multiplies the two overlaps to weigh each old pixel. Key pixels are weighed apart from the
 * colours, so they decide whether a new pixel is key but never tint it.
 */
#include "presentation/picture.h"

#include <algorithm>
#include <cmath>

namespace fennow {
namespace {

struct Share {
  int from;  // the old pixel
  double weight;
};

// For each of the new pixels along one axis, the old pixels it covers and by how much.
std::vector<std::vector<Share>> Shares(int oldSize, int newSize) {
  std::vector<std::vector<Share>> shares(static_cast<std::size_t>(newSize));
  // Old pixels to one new pixel: 3 to 2 gives 1.5, so the first new pixel covers old 0 and half of
  // old 1.
  const double step = static_cast<double>(oldSize) / newSize;
  for (int i = 0; i < newSize; ++i) {
    const double begin = i * step;
    const double end = (i + 1) * step;
    for (int from = static_cast<int>(begin); from < oldSize && from < end; ++from) {
      const double weight = std::min<double>(end, from + 1) - std::max<double>(begin, from);
      if (weight > 0) shares[static_cast<std::size_t>(i)].push_back({from, weight});
    }
  }
  return shares;
}

std::uint32_t Channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

Picture Resample(const Picture& picture, int width, int height, std::optional<std::uint32_t> key) {
  Picture result{width, height, {}};
  // An empty side returns the asked size without pixels, before Shares could divide by zero.
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return result;
  result.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto columns = Shares(picture.width, width);
  const auto rows = Shares(picture.height, height);
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      double sum[3] = {};
      double covered = 0;
      double keyed = 0;
      for (const Share& y : row) {
        for (const Share& x : column) {
          const double weight = x.weight * y.weight;
          const std::uint32_t pixel = picture.At(x.from, y.from);
          if (key && pixel == *key) {
            keyed += weight;
            continue;
          }
          for (int c = 0; c < 3; ++c) sum[c] += weight * Channel(pixel, 16 - 8 * c);
          covered += weight;
        }
      }
      // A tie goes to the key. This also catches covered being zero, which the division below
      // could not take.
      if (key && keyed >= covered) {
        result.pixels.push_back(*key);
        continue;
      }
      std::uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        pixel |= static_cast<std::uint32_t>(std::lround(sum[c] / covered)) << (16 - 8 * c);
      }
      // A mean that happens to come out as the key would be a hole in the card.
      if (key && pixel == *key) pixel ^= 1;
      result.pixels.push_back(pixel);
    }
  }
  return result;
}

}  // namespace fennow
