// Text of lines and the text-file boundary: byte-order-mark detection, Windows-1252 for files
// without a mark, CR LF line ends, and writes that never destroy the old file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// A file's bytes in a buffer of their size that is not zero-filled before the read (for tens
// of megabytes the zeroes cost as much as the read itself).
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  // IsPlainAscii of the bytes, found while they were read.
  bool ascii() const { return ascii_; }

 private:
  friend FileBytes ReadFileBuffer(const std::string& path);
  friend class TextWindow;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  bool ascii_ = true;
};

// A text of lines in one buffer; walking it allocates nothing per line.
class TextLines {
 public:
  TextLines() = default;
  // Takes UTF-8 text whose lines end in CR, LF or CR LF as it stands; a final line end adds no
  // empty line. The lines are found when first asked for, so a text that is only walked (by a
  // reader taking any line ends) or kept out of sight costs no pass of its own.
  static TextLines FromText(std::string text);
  // The same for a file's bytes that are their own UTF-8, kept in the buffer they were read into.
  static TextLines FromFile(FileBytes bytes);

  size_t size() const { return Starts().size(); }
  bool empty() const { return Text().empty(); }
  std::string_view operator[](size_t i) const;
  void clear() {
    buffer_.clear();
    read_.reset();
    starts_.clear();
    longest_ = 0;
    indexed_ = true;
    asRead_ = false;
  }
  void append(std::string_view line);
  // Room for appended lines of this many bytes in all, so a large text grows once.
  void reserve(size_t bytes, size_t lines) {
    buffer_.reserve(bytes + lines);
    starts_.reserve(lines);
  }
  // True for a text built by append alone: Text() is then every line ended by '\n'.
  bool Appended() const { return !read_ && !asRead_; }
  // The whole text: as given to FromText or FromFile, or every appended line followed by '\n'.
  std::string_view Text() const { return read_ ? read_->view() : std::string_view(buffer_); }
  // All lines, each ended by `eol`.
  std::string Joined(std::string_view eol = "\r\n") const;
  // True once the lines have been found, so size() and [] cost no pass over the text.
  bool LinesFound() const { return indexed_; }
  // Length in bytes of the longest line (without its end).
  size_t LongestLine() const {
    Starts();
    return longest_;
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator(const TextLines* lines, size_t i) : lines_(lines), i_(i) {}
    std::string_view operator*() const { return (*lines_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const TextLines* lines_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  // The offset of each line in the text, found on first use.
  const std::vector<size_t>& Starts() const {
    if (!indexed_) FindLines();
    return starts_;
  }
  void FindLines() const;

  std::string buffer_;
  // A file's bytes in place of buffer_; copies of the text share them.
  std::shared_ptr<const FileBytes> read_;
  mutable std::vector<size_t> starts_;
  mutable size_t longest_ = 0;
  mutable bool indexed_ = true;  // starts_ lists every line and longest_ is known
  // Line ends as read (CR, LF or CR LF, the last one optional) instead of one '\n' each.
  bool asRead_ = false;
};

// Offset of the first CR or LF at or after `pos` in `text`; text.size() when there is none.
size_t FindLineEnd(std::string_view text, size_t pos);

enum class TextEncoding { Windows1252, Utf8Bom, Utf16LE, Utf16BE };

std::string_view EncodingName(TextEncoding encoding);

// Decodes file bytes into UTF-8, detecting the byte-order mark. Bytes that spell no character
// (malformed UTF-8, a lone UTF-16 surrogate) become U+FFFD; `replacedLines`, when given, gets
// the lines (from 1) where that happened.
std::string DecodeText(std::string_view bytes, TextEncoding& detected,
                       std::vector<int>* replacedLines = nullptr);
// Replaces each malformed UTF-8 sequence of `text` by U+FFFD and adds the lines (from 1) where
// that happened to `replacedLines` (may be null). False, with the text untouched, when it is
// all UTF-8.
bool RepairUtf8(std::string& text, std::vector<int>* replacedLines);
// Lines (from 1; CR, LF or CR LF end one) of sorted offsets in `text`, each line once.
std::vector<int> LinesOfOffsets(std::string_view text, const std::vector<size_t>& offsets);
// Bytes of Windows-1252 in UTF-8 (no mark is looked for).
std::string DecodeWindows1252(std::string_view bytes);
// Encodes UTF-8 text. Windows-1252 falls back to UTF-8 with mark when a character has no
// place in the code page; `used` tells which encoding was written.
std::string EncodeText(std::string_view utf8, TextEncoding wanted, TextEncoding& used);

// A file that could not be read or written; the message names the file.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TextFile {
  TextLines lines;
  TextEncoding encoding = TextEncoding::Windows1252;
  // Lines where bytes that spell no character were read as U+FFFD, for the reader's note.
  std::vector<int> replacedLines;
};

// True when every byte is below 0x80: such bytes decode to themselves whatever the encoding
// guess (no byte-order mark starts with an ASCII byte).
bool IsPlainAscii(std::string_view bytes);

// Path texts are UTF-8.
std::string ReadFileBytes(const std::string& path);

// What a file holds besides blanks, found by reading it piece by piece: whether it has
// anything but blanks and line ends (a byte-order mark aside), and whether it has NUL bytes
// outside a UTF-16 text with its mark (a binary file, or UTF-16 written without a mark).
struct FileContent {
  bool anythingButBlanks = false;
  bool nulBytes = false;
};
FileContent LookThroughFile(const std::string& path);

FileBytes ReadFileBuffer(const std::string& path);

// A text file read front to back through one buffer that is used again and again: the text
// before the part still wanted is dropped as the next piece is read, so a file of any size
// costs a few hundred kilobytes and no fresh pages. Offsets count in the text as decoded from
// the file's start. A file without a byte-order mark is Windows-1252, decoded piece by piece;
// a file with a mark is left to ReadTextFile (Marked()). A window that keeps everything
// (`keepAll`) drops nothing and reads into one buffer of the file's size, so a reader that
// also wants the whole text reads the file once (TakeAscii()).
class TextWindow {
 public:
  // Reads the first piece of `piece` bytes (0: the usual size; a test crosses every boundary
  // with tiny ones). Throws FileError as ReadFileBuffer does.
  explicit TextWindow(const std::string& path, size_t piece = 0, bool keepAll = false);
  ~TextWindow();
  TextWindow(TextWindow&&) noexcept;
  TextWindow& operator=(TextWindow&&) = delete;

  const std::string& path() const { return path_; }
  size_t Piece() const { return piece_; }
  bool Marked() const { return marked_; }
  bool KeepsAll() const { return keepAll_; }
  // The text held: offsets [Base(), End()).
  size_t Base() const { return base_; }
  size_t End() const { return base_ + size_; }
  // True when End() is the end of the text.
  bool AtEof() const { return eof_; }
  // The text from `pos` (within the window) to End().
  std::string_view From(size_t pos) const { return {data_.get() + (pos - base_), End() - pos}; }
  char At(size_t pos) const { return data_[pos - base_]; }
  // Drops the text before `keep` (Base() <= keep <= End()) and reads the next piece. False,
  // with nothing read, at the end of the file.
  bool ReadMore(size_t keep);
  // Of a window that keeps everything: the rest of the file read, its bytes as ReadFileBuffer
  // gives them when every byte read was ASCII (nothing was decoded); else nothing, and the
  // window is left as it is.
  std::optional<FileBytes> TakeAscii();

 private:
  void Reserve(size_t capacity);
  struct Stream;
  std::string path_;
  size_t piece_;
  std::unique_ptr<Stream> in_;
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t base_ = 0;
  size_t size_ = 0;
  bool eof_ = false;
  bool marked_ = false;
  bool keepAll_ = false;
  bool ascii_ = true;
};

TextFile ReadTextFile(const std::string& path);

// A file's size and time of last change: two reads of the file saw the same bytes when its
// stamp did not change in between (else another program wrote it meanwhile).
struct FileStamp {
  std::uintmax_t size = 0;
  long long changed = 0;
  bool operator==(const FileStamp&) const = default;
};
// Zero stamp when the file cannot be looked at.
FileStamp StampOf(const std::string& path);

// Writes bytes to a temporary file beside the target and renames it over the target.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// Throws the FileError WriteFileAtomically throws before it writes anything for a target it
// will not replace (a folder, a file set read-only or one this user may not write), so a
// caller can refuse before it writes other files.
void CheckWritableTarget(const std::string& path);
// Writes the lines, each ended by CR LF; returns the encoding actually written.
TextEncoding WriteTextFile(const std::string& path, const TextLines& lines, TextEncoding encoding);

}  // namespace model
