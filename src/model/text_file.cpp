#include "model/text_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/platform_files.h"
#include "model/text_shared.h"

namespace model {

namespace fs = std::filesystem;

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
    // Name the cause: a loop of links or a folder on the way that may not be searched is not
    // a missing file.
    std::string why = "access denied";
    (void)fs::status(p, ec);
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
      why = "file not found";
    } else if (ec == std::errc::too_many_symbolic_link_levels) {
      why = "too many levels of symbolic links (a link that leads back to itself?)";
    } else if (ec == std::errc::permission_denied) {
      why = "permission denied: a folder on its path may not be searched";
    } else if (ec) {
      why = ec.message();
    }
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
    platform::AdviseLargePages(bytes.data(), size);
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
  platform::AdviseLargePages(file.data_.get(), file.size_);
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
    file.lines = TextLines::FromText(DecodeText(bytes.view(), file.encoding, &file.replacedLines));
  }
  return file;
}

struct TextWindow::Stream {
  std::ifstream in;
};

namespace {
// Read at a time: small enough that the copy out of the page cache and the walk after it stay
// in the first-level cache (128 KiB pieces made the copy four times as slow).
constexpr size_t kWindowPiece = size_t{16} << 10;
// A window that keeps everything reads into fresh memory anyway: fewer, larger reads, still
// walked while they are in the second-level cache.
constexpr size_t kKeptPiece = size_t{256} << 10;
}  // namespace

TextWindow::TextWindow(const std::string& path, size_t piece, bool keepAll)
    : path_(path),
      piece_(piece > 0 ? piece
             : keepAll ? kKeptPiece
                       : kWindowPiece),
      in_(std::make_unique<Stream>()),
      keepAll_(keepAll) {
  const size_t size = OpenForReading(path, in_->in);
  // Room for a piece decoded to three times its bytes, and the line kept before it; or for
  // the whole file and the read that finds its end.
  capacity_ = keepAll ? size + piece_ + 1 : 4 * piece_;
  data_.reset(new char[capacity_]);
  if (keepAll) platform::AdviseLargePages(data_.get(), capacity_);
  ReadMore(0);
}

TextWindow::~TextWindow() = default;
TextWindow::TextWindow(TextWindow&&) noexcept = default;

bool TextWindow::ReadMore(size_t keep) {
  if (eof_) return false;
  size_t kept = 0;
  if (!keepAll_) {
    kept = End() - keep;
    std::memmove(data_.get(), data_.get() + (keep - base_), kept);
    base_ = keep;
    size_ = kept;
  }
  // A kept line longer than a piece doubles what is read, so moving it costs no more than
  // reading it.
  // The first read takes at least a byte-order mark's bytes.
  const size_t want = std::max({piece_, kept, base_ + size_ == 0 ? size_t{3} : 0});
  Reserve(size_ + want);
  char* piece = data_.get() + size_;
  in_->in.read(piece, static_cast<std::streamsize>(want));
  if (in_->in.bad()) throw FileError("Cannot read file \"" + path_ + "\": read error");
  const auto got = static_cast<size_t>(in_->in.gcount());
  if (got == 0) {
    eof_ = true;
    return false;
  }
  if (base_ + size_ == 0) {
    for (std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
      if (std::string_view(piece, got).starts_with(mark)) marked_ = true;
    }
  }
  // A marked file is read whole instead: its bytes are left as they are.
  if (!marked_ && AsciiPrefix({piece, got}) != got) {
    ascii_ = false;
    const std::string decoded = DecodeWindows1252({piece, got});
    Reserve(size_ + decoded.size());
    std::memcpy(data_.get() + size_, decoded.data(), decoded.size());
    size_ += decoded.size();
  } else {
    size_ += got;
  }
  if (got < want) eof_ = in_->in.eof();
  return true;
}

std::optional<FileBytes> TextWindow::TakeAscii() {
  if (!keepAll_) return std::nullopt;
  while (ReadMore(base_)) {
  }
  if (!ascii_ || marked_) return std::nullopt;
  FileBytes bytes;
  bytes.data_ = std::move(data_);
  bytes.size_ = size_;
  bytes.ascii_ = true;
  capacity_ = 0;
  size_ = 0;
  return bytes;
}

void TextWindow::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  capacity = std::max(2 * capacity_, capacity);
  std::unique_ptr<char[]> grown(new char[capacity]);
  std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

FileStamp StampOf(const std::string& path) {
  std::error_code ec;
  const fs::path p = PathFromUtf8(path);
  FileStamp stamp;
  stamp.size = fs::file_size(p, ec);
  if (ec) return {};
  const auto changed = fs::last_write_time(p, ec);
  if (ec) return {};
  stamp.changed = static_cast<long long>(changed.time_since_epoch().count());
  return stamp;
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

}  // namespace model
