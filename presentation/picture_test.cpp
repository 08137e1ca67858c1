#include "presentation/picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace fennow {
namespace {

constexpr std::uint32_t kKey = 0xC9CACA;
constexpr std::uint32_t kWhite = 0xFFFFFF;

Picture Of(int width, int height, std::vector<std::uint32_t> pixels) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return picture;
}

Picture Row(const std::vector<std::uint32_t>& pixels) {
  return Of(static_cast<int>(pixels.size()), 1, pixels);
}

TEST(Resample, EachNewPixelIsTheMeanOfWhatItCoversWeightedByHowMuch) {
  struct Case {
    const char* what;
    Picture from;
    int width, height;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"halved: blocks of two by two",
       Of(4, 2,
          {0x000000, 0x040404, 0x102030, 0x102030,  //
           0x080808, 0x0C0C0C, 0x102030, 0x102030}),
       2,
       1,
       {0x060606, 0x102030}},
      // 200 % to 133 %: the middle old pixel is split between the two new ones.
      {"three to two", Row({0x000000, 0x5A0000, 0xB40000}), 2, 1, {0x1E0000, 0x960000}},
      {"enlarged", Row({0x123456}), 3, 2, std::vector<std::uint32_t>(6, 0x123456)},
      {"unchanged size", Row({1, 2, 3}), 3, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture result = Resample(c.from, c.width, c.height);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.height, c.height);
    EXPECT_EQ(result.pixels, c.expected);
  }
}

// The panel's surround is keyed: a pixel half or more in it stays a hole, one mostly on the card
// takes only the card's colours, never a grey blend of the key with the white rim.
TEST(Resample, KeyedPixelsStayHardEdged) {
  struct Case {
    const char* what;
    Picture from;
    int width;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"a third keyed", Row({kKey, kWhite, kWhite}), 1, {kWhite}},
      {"half keyed", Row({kKey, kWhite}), 1, {kKey}},
      {"an edge between new pixels",
       Row({kKey, kKey, kKey, kWhite, 0x00FF00, kWhite}),
       4,
       {kKey, kKey, 0xAAFFAA, 0xAAFFAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Resample(c.from, c.width, 1, kKey).pixels, c.expected);
  }
  // Without a key the same edge blends.
  EXPECT_EQ(Resample(Row({kKey, kWhite}), 1, 1).pixels, std::vector<std::uint32_t>{0xE4E5E5});
}

TEST(Resample, AMeanThatComesOutAsTheKeyIsNotAHole) {
  const Picture greys = Row({0xC8CACA, 0xCACACA});  // their mean is the key
  const std::uint32_t pixel = Resample(greys, 1, 1, kKey).pixels.at(0);
  EXPECT_NE(pixel, kKey);
  EXPECT_LE(pixel ^ kKey, 1u) << "more than the least change";
}

}  // namespace
}  // namespace fennow
