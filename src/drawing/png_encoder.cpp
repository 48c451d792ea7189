#include "drawing/png_encoder.h"

#include <new>
#include <stdexcept>

// stb's PNG writer is a header with its code inside: compiled here once, its functions private
// to this file, without the file functions (the data goes where the caller wants it).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace drawing {

std::string EncodePng(int width, int height, const std::vector<Color>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("a PNG of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels from " +
                                std::to_string(pixels.size()) + " colours");
  }
  std::vector<unsigned char> rgb;
  rgb.reserve(pixels.size() * 3);
  for (const Color& c : pixels) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
  };
  // stb fails only when its memory runs out.
  if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
    throw std::bad_alloc();
  }
  return png;
}

}  // namespace drawing
