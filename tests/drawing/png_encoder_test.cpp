// The PNG data an SVG file embeds: decoded again it is the grid it was made of, and a smooth
// grid (the potential of a field picture) is compressed.
#include "drawing/png_encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

// stb's decoder, private to this file, as an independent reader of what the writer made.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

using drawing::Color;

std::vector<Color> Grid(int width, int height, Color (*colour)(int x, int y)) {
  std::vector<Color> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
  }
  return pixels;
}

std::vector<Color> Decoded(const std::string& png, int& width, int& height) {
  int channels = 0;
  unsigned char* data =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                            static_cast<int>(png.size()), &width, &height, &channels, 3);
  if (!data) return {};
  std::vector<Color> pixels;
  for (int i = 0; i < width * height; ++i)
    pixels.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2]});
  stbi_image_free(data);
  return pixels;
}

TEST(EncodePng, DecodesToTheGridItWasMadeOf) {
  const struct {
    int width, height;
    Color (*colour)(int x, int y);
  } cases[] = {
      {1, 1,
       [](int, int) {
         return Color{255, 0, 128};
       }},
      {3, 2,
       [](int x, int y) {
         return Color{uint8_t(x * 100), uint8_t(y * 200), uint8_t(7)};
       }},
      {17, 5,
       [](int x, int y) {
         return Color{uint8_t(x * 15), uint8_t(255 - x * 15), uint8_t(y)};
       }},
      // Noise: rows the filters cannot predict.
      {64, 48,
       [](int x, int y) {
         return Color{uint8_t(x * 7919 ^ y * 104729), uint8_t(x * y * 31),
                      uint8_t((x + 3 * y) * 97)};
       }},
  };
  for (const auto& c : cases) {
    const std::vector<Color> pixels = Grid(c.width, c.height, c.colour);
    const std::string png = drawing::EncodePng(c.width, c.height, pixels);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    int width = 0, height = 0;
    EXPECT_EQ(Decoded(png, width, height), pixels) << c.width << " x " << c.height;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// A field picture's 600 by 400 samples of smooth colour take a fraction of their raw size.
TEST(EncodePng, CompressesASmoothGrid) {
  const std::vector<Color> pixels = Grid(600, 400, [](int x, int y) {
    return Color{uint8_t(255 - x * 255 / 600), uint8_t(255 - y * 255 / 400), uint8_t(255)};
  });
  const std::string png = drawing::EncodePng(600, 400, pixels);
  EXPECT_LT(png.size(), pixels.size() * 3 / 10);
  int width = 0, height = 0;
  EXPECT_EQ(Decoded(png, width, height), pixels);
}

TEST(EncodePng, RefusesSizesThatAreNoPictureOrDoNotMatch) {
  const std::vector<Color> six(6);
  for (const auto& [width, height] :
       {std::pair{0, 6}, std::pair{6, 0}, std::pair{-2, -3}, std::pair{2, 2}, std::pair{4, 2}}) {
    EXPECT_THROW(drawing::EncodePng(width, height, six), std::invalid_argument)
        << width << " x " << height;
  }
  EXPECT_NO_THROW(drawing::EncodePng(2, 3, six));
}

}  // namespace
