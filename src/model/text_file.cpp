#include "model/text_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/platform_files.h"
#include "model/utf8.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// SSE2 is part of every x86-64 processor.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define STAKWISE_SSE2 1
#endif

namespace model {

namespace fs = std::filesystem;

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

namespace {

// A buffer of tens of megabytes is otherwise filled in one page fault per 4 KiB.
void AdviseLargePages([[maybe_unused]] char* data, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLarge = size_t{2} << 20;
  if (size < 4 * kLarge) return;
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (address + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (address + size) & ~(kLarge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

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
  AdviseLargePages(reinterpret_cast<char*>(starts_.data()), lines * sizeof(size_t));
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

std::string_view EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Windows1252:
      return "Windows-1252";
    case TextEncoding::Utf8Bom:
      return "UTF-8";
    case TextEncoding::Utf16LE:
      return "UTF-16 LE";
    case TextEncoding::Utf16BE:
      return "UTF-16 BE";
  }
  return "";
}

namespace {

// Code points of bytes 0x80 to 0x9F; the five bytes Windows leaves undefined map to U+0081 etc.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> char16_t {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::Append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? utf8::kReplacement : u);
  }
  if (i < bytes.size()) utf8::Append(out, utf8::kReplacement);  // odd trailing byte
  return out;
}

void AppendUtf16(std::string& out, char32_t cp, bool bigEndian) {
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    put(static_cast<char16_t>(cp));
  }
}

// Byte of Windows-1252 for a code point, or -1 when the code page has none.
int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) return 0x80 + i;
  }
  return -1;
}

// Length of the leading run of ASCII bytes; blocks of 64 are ORed together, which compilers
// turn into vector instructions.
size_t AsciiPrefix(std::string_view bytes) {
  constexpr size_t kBlock = 64;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
#if defined(STAKWISE_SSE2)
  // Spelled out, as a build without vectorising optimisation would not find it.
  for (; i + kBlock <= bytes.size(); i += kBlock) {
    const auto* p = reinterpret_cast<const __m128i*>(data + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
#endif
  for (; i + kBlock <= bytes.size(); i += kBlock) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k) any |= data[i + k];
    if (any & 0x80) break;
  }
  while (i < bytes.size() && data[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::string DecodeText(std::string_view bytes, TextEncoding& detected) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) {
    detected = TextEncoding::Utf8Bom;
    std::string_view body = bytes.substr(3);
    std::string out;
    out.reserve(body.size());
    for (size_t pos = 0; pos < body.size();) utf8::Append(out, utf8::Next(body, pos));
    return out;
  }
  if (starts("\xFF\xFE")) {
    detected = TextEncoding::Utf16LE;
    return DecodeUtf16(bytes.substr(2), false);
  }
  if (starts("\xFE\xFF")) {
    detected = TextEncoding::Utf16BE;
    return DecodeUtf16(bytes.substr(2), true);
  }
  detected = TextEncoding::Windows1252;
  std::string out;
  const size_t ascii = AsciiPrefix(bytes);
  out.reserve(bytes.size() + (bytes.size() - ascii) / 8);
  out.append(bytes.substr(0, ascii));
  for (char c : bytes.substr(ascii)) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      utf8::Append(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
  }
  return out;
}

std::string EncodeText(std::string_view utf8, TextEncoding wanted, TextEncoding& used) {
  std::string out;
  out.reserve(utf8.size() + 4);
  used = wanted;
  switch (wanted) {
    case TextEncoding::Windows1252: {
      for (size_t pos = 0; pos < utf8.size();) {
        int b = Cp1252Byte(utf8::Next(utf8, pos));
        if (b < 0) {
          // The code page cannot hold this text: keep every character instead.
          return EncodeText(utf8, TextEncoding::Utf8Bom, used);
        }
        out += static_cast<char>(b);
      }
      break;
    }
    case TextEncoding::Utf8Bom:
      out = "\xEF\xBB\xBF";
      out.append(utf8);
      break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      bool be = wanted == TextEncoding::Utf16BE;
      out = be ? "\xFE\xFF" : "\xFF\xFE";
      for (size_t pos = 0; pos < utf8.size();) AppendUtf16(out, utf8::Next(utf8, pos), be);
      break;
    }
  }
  return out;
}

namespace {

fs::path PathFromUtf8(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

namespace {

// Opens a plain file for reading and returns its size; errors name the file.
size_t OpenForReading(const std::string& path, std::ifstream& in) {
  std::error_code ec;
  fs::path p = PathFromUtf8(path);
  if (fs::is_directory(p, ec)) throw FileError("Cannot read file \"" + path + "\": it is a folder");
  // A pipe or a device may block or never end: only plain files are read.
  if (fs::exists(p, ec) && !fs::is_regular_file(p, ec)) {
    throw FileError("Cannot read file \"" + path + "\": not a regular file");
  }
  in.open(p, std::ios::binary);
  if (!in) {
    const char* why = fs::exists(p, ec) ? "access denied" : "file not found";
    throw FileError("Cannot read file \"" + path + "\": " + why);
  }
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  return size > 0 ? static_cast<size_t>(size) : 0;
}

void ReadAll(const std::string& path, std::ifstream& in, char* data, size_t size) {
  if (size > 0) in.read(data, static_cast<std::streamsize>(size));
  if (in.bad() || (size > 0 && in.gcount() != static_cast<std::streamsize>(size))) {
    throw FileError("Cannot read file \"" + path + "\": read error");
  }
}

// The same in pieces, each looked through for bytes above 0x7F while it is still in the cache
// (a pass of its own over tens of megabytes would fetch them from memory again). True when
// there are none.
bool ReadAllAscii(const std::string& path, std::ifstream& in, char* data, size_t size) {
  constexpr size_t kPiece = size_t{256} << 10;
  bool ascii = true;
  for (size_t done = 0; done < size;) {
    const size_t piece = std::min(kPiece, size - done);
    ReadAll(path, in, data + done, piece);
    ascii = ascii && AsciiPrefix({data + done, piece}) == piece;
    done += piece;
  }
  return ascii;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in;
  const size_t size = OpenForReading(path, in);
  std::string bytes;
  if (size > 0) {
    bytes.reserve(size);
    AdviseLargePages(bytes.data(), size);
    bytes.resize(size);
  }
  ReadAll(path, in, bytes.data(), size);
  return bytes;
}

FileBytes ReadFileBuffer(const std::string& path) {
  std::ifstream in;
  FileBytes file;
  file.size_ = OpenForReading(path, in);
  // Default-initialised: the read fills every byte.
  file.data_.reset(new char[file.size_]);
  AdviseLargePages(file.data_.get(), file.size_);
  file.ascii_ = ReadAllAscii(path, in, file.data_.get(), file.size_);
  return file;
}

TextFile ReadTextFile(const std::string& path) {
  TextFile file;
  FileBytes bytes = ReadFileBuffer(path);
  if (bytes.ascii()) {
    // Without a mark and without high bytes the file is its own UTF-8: its text is the buffer
    // it was read into.
    file.encoding = TextEncoding::Windows1252;
    file.lines = TextLines::FromFile(std::move(bytes));
  } else {
    file.lines = TextLines::FromText(DecodeText(bytes.view(), file.encoding));
  }
  return file;
}

FileContent LookThroughFile(const std::string& path) {
  std::ifstream in;
  size_t left = OpenForReading(path, in);
  FileContent content;
  std::string piece(std::min(left, size_t{1} << 16), '\0');
  bool first = true;
  bool utf16 = false;
  while (left > 0 && !(content.anythingButBlanks && content.nulBytes)) {
    const size_t n = std::min(left, piece.size());
    ReadAll(path, in, piece.data(), n);
    left -= n;
    std::string_view bytes(piece.data(), n);
    if (first) {
      first = false;
      for (std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (bytes.substr(0, mark.size()) != mark) continue;
        utf16 = mark.size() == 2;
        bytes.remove_prefix(mark.size());
        break;
      }
    }
    for (char c : bytes) {
      if (c == '\0') {
        if (!utf16) content.nulBytes = content.anythingButBlanks = true;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        content.anythingButBlanks = true;
      }
    }
  }
  return content;
}

bool IsPlainAscii(std::string_view bytes) {
  return AsciiPrefix(bytes) == bytes.size();
}

namespace {

// The file a path names once every symbolic link on the way to it is followed: a save writes
// the file the link names and keeps the link. A link that names nothing yet gives the path the
// file is to be created at.
fs::path FollowLinks(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// A name for the temporary file beside `target`: the target's name with a tail that no other
// write picks, cut so the whole stays within the 255 bytes a file name may have.
fs::path TemporaryBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string tail =
      ".~" + std::to_string(stamp % 1000000007) + "-" + std::to_string(counter++) + ".tmp";
  const std::u8string full = target.filename().u8string();
  std::string name(full.begin(), full.end());
  constexpr size_t kMaxName = 255;
  if (name.size() + tail.size() > kMaxName) {
    size_t keep = kMaxName - tail.size();
    // Cut at the start of a character, never inside one.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  name += tail;
  return target.parent_path() / fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const fs::path target = FollowLinks(PathFromUtf8(path));
  const fs::path temp = TemporaryBeside(target);
  bool created = false;
  auto fail = [&](const std::string& why) {
    std::error_code ec;
    if (created) fs::remove(temp, ec);
    throw FileError("Cannot write file \"" + path + "\": " + why);
  };
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) fail("it is a folder");
  const bool existing = fs::exists(status);
  if (existing) {
    // A file set read-only is kept so, also for a user the system would let write it.
    constexpr fs::perms kWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & kWrite) == fs::perms::none) fail("the file is read-only");
    if (!platform::MayWrite(target)) fail("permission denied: you may not write this file");
  }
  // The temporary name is kept short, so an over-long name would only fail at the rename.
  const std::u8string name = target.filename().u8string();
  if (name.size() > 255) fail("cannot create a file in its folder: the name is too long");
  {
    platform::NewFile out;
    if (!out.Create(temp)) fail("cannot create a file in its folder: " + out.why());
    created = true;
    if (existing) out.TakeModeAndOwnerOf(target);
    // The data reaches the disk before the rename, so a crash leaves the old file or the new.
    if (!out.Write(bytes) || !out.SyncAndClose()) fail("write error (" + out.why() + ")");
  }
  fs::rename(temp, target, ec);
  if (ec) fail(platform::Reason(ec));
  platform::SyncFolder(target.parent_path());
}

TextEncoding WriteTextFile(const std::string& path, const TextLines& lines, TextEncoding encoding) {
  TextEncoding used = encoding;
  WriteFileAtomically(path, EncodeText(lines.Joined("\r\n"), encoding, used));
  return used;
}

}  // namespace model
