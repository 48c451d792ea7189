// Lines of a text: finding their ends, sixteen bytes at a time where the processor can.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "model/platform_files.h"
#include "model/text_file.h"
#include "model/text_shared.h"

namespace model {

namespace {

#if !defined(STAKWISE_SSE2)
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kEvery = 0x0101010101010101ULL;

// The high bit of each byte of `word` that is zero, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}

// The high bit of each byte of `word` that is a CR or an LF.
std::uint64_t LineEndBytes(std::uint64_t word) {
  return ZeroBytes(word ^ (kEvery * '\n')) | ZeroBytes(word ^ (kEvery * '\r'));
}
#endif

// True for the byte that ends a line: an LF, or a CR that no LF follows.
bool EndsLine(std::string_view text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

#if defined(STAKWISE_SSE2)
// Bytes ending a line (see EndsLine) among the sixteen at `data`, as 0xFF; data[16] must exist.
__m128i LineEndsOf16(const char* data) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 1));
  const __m128i lf = _mm_set1_epi8('\n');
  return _mm_or_si128(
      _mm_cmpeq_epi8(chunk, lf),
      _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r'))));
}
#endif

// Number of line ends (CR LF counting as one).
size_t CountLineEnds(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
#if defined(STAKWISE_SSE2)
  while (i + 17 <= text.size()) {
    // Byte counters, added up before any can pass 255.
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < 255 && i + 17 <= text.size(); ++k, i += 16) {
      counts = _mm_sub_epi8(counts, LineEndsOf16(text.data() + i));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < text.size(); ++i) count += EndsLine(text, i);
  return count;
}

}  // namespace

size_t FindLineEnd(std::string_view text, size_t pos) {
  // Lines are short: a call of the library's byte search per line end costs more than the
  // search, so sixteen (or eight) bytes are compared in place for CR and LF at once.
  const char* const data = text.data();
  const size_t n = text.size();
#if defined(STAKWISE_SSE2)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; pos + 16 <= n; pos += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
    if (ends != 0) return pos + static_cast<size_t>(std::countr_zero(ends));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t word; pos + 8 <= n; pos += 8) {
      std::memcpy(&word, data + pos, 8);
      const std::uint64_t ends = LineEndBytes(word);
      if (ends != 0) return pos + static_cast<size_t>(std::countr_zero(ends)) / 8;
    }
  }
#endif
  while (pos < n && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
}

TextLines TextLines::FromText(std::string text) {
  TextLines lines;
  lines.buffer_ = std::move(text);
  lines.asRead_ = true;
  lines.indexed_ = lines.buffer_.empty();
  return lines;
}

TextLines TextLines::FromFile(FileBytes bytes) {
  TextLines lines;
  lines.asRead_ = true;
  lines.indexed_ = bytes.view().empty();
  lines.read_ = std::make_shared<const FileBytes>(std::move(bytes));
  return lines;
}

void TextLines::FindLines() const {
  const std::string_view text = Text();
  const char* const data = text.data();
  const size_t n = text.size();
  starts_.clear();
  longest_ = 0;
  indexed_ = true;
  if (n == 0) return;
  // Counted first, so the index is written in place without a check per line.
  const size_t lines = CountLineEnds(text) + (EndsLine(text, n - 1) ? 0 : 1);
  starts_.reserve(lines);
  platform::AdviseLargePages(reinterpret_cast<char*>(starts_.data()), lines * sizeof(size_t));
  starts_.resize(lines);
  size_t* out = starts_.data();
  *out++ = 0;
  size_t start = 0;  // of the line being read
  size_t longest = 0;
  // `end` is the LF or lone CR that ends the line; a CR before an LF is left out of it.
  auto lineEnd = [&](size_t end) {
    const bool crlf = data[end] == '\n' && end > start && data[end - 1] == '\r';
    longest = std::max(longest, end - start - (crlf ? 1 : 0));
    start = end + 1;
    if (start < n) *out++ = start;
  };
  size_t pos = 0;
#if defined(STAKWISE_SSE2)
  for (; pos + 17 <= n; pos += 16) {
    for (auto ends = static_cast<unsigned>(_mm_movemask_epi8(LineEndsOf16(data + pos))); ends != 0;
         ends &= ends - 1) {
      lineEnd(pos + static_cast<size_t>(std::countr_zero(ends)));
    }
  }
#endif
  for (; pos < n; ++pos) {
    if (EndsLine(text, pos)) lineEnd(pos);
  }
  if (start < n) longest = std::max(longest, n - start);
  starts_.resize(static_cast<size_t>(out - starts_.data()));
  longest_ = longest;
}

std::string_view TextLines::operator[](size_t i) const {
  const std::vector<size_t>& starts = Starts();
  const std::string_view text = Text();
  const size_t start = starts[i];
  size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
  if (!asRead_) return text.substr(start, end - start - 1);
  // One line end closes a line (CR LF counting as one); the last line may have none.
  if (end > start && text[end - 1] == '\n') {
    --end;
    if (end > start && text[end - 1] == '\r') --end;
  } else if (end > start && text[end - 1] == '\r') {
    --end;
  }
  return text.substr(start, end - start);
}

void TextLines::append(std::string_view line) {
  if (asRead_) {
    // Appended lines end in '\n' alone; a text taken as read is brought to that form first.
    std::string text = Joined("\n");
    clear();
    buffer_ = std::move(text);
    FindLines();
  }
  longest_ = std::max(longest_, line.size());
  starts_.push_back(buffer_.size());
  buffer_.append(line);
  buffer_.push_back('\n');
}

std::string TextLines::Joined(std::string_view eol) const {
  std::string out;
  out.reserve(buffer_.size() + starts_.size() * eol.size());
  for (std::string_view line : *this) {
    out.append(line);
    out.append(eol);
  }
  return out;
}

}  // namespace model
