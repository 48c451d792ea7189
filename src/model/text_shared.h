// What the parts of the text-file boundary share: the vector instructions they use where the
// processor has them, the run of ASCII bytes at a text's start and the path of a UTF-8 name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// SSE2 is part of every x86-64 processor.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STAKWISE_SSE2 1
#endif

namespace model {

// Length of the leading run of ASCII bytes.
size_t AsciiPrefix(std::string_view bytes);

// Path texts are UTF-8.
inline std::filesystem::path PathFromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace model
