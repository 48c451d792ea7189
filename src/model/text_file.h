// Text of lines and the text-file boundary: byte-order-mark detection, Windows-1252 for files
// without a mark, CR LF line ends, and writes that never destroy the old file.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// A text of lines in one buffer; walking it allocates nothing per line.
class TextLines {
 public:
  TextLines() = default;
  // Splits UTF-8 text at CR, LF and CR LF; a final line end adds no empty line.
  static TextLines FromText(std::string text);

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::string_view operator[](size_t i) const {
    size_t end = i + 1 < starts_.size() ? starts_[i + 1] : buffer_.size();
    return std::string_view(buffer_).substr(starts_[i], end - starts_[i] - 1);
  }
  void clear() {
    buffer_.clear();
    starts_.clear();
  }
  void append(std::string_view line);
  // All lines in one text, each followed by '\n'.
  std::string_view Text() const { return buffer_; }
  // All lines, each ended by `eol`.
  std::string Joined(std::string_view eol = "\r\n") const;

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
  std::string buffer_;          // every line followed by '\n'
  std::vector<size_t> starts_;  // offset of each line in buffer_
};

// Offset of the first CR or LF at or after `pos` in `text`; text.size() when there is none.
size_t FindLineEnd(std::string_view text, size_t pos);

enum class TextEncoding { Windows1252, Utf8Bom, Utf16LE, Utf16BE };

std::string_view EncodingName(TextEncoding encoding);

// Decodes file bytes into UTF-8, detecting the byte-order mark.
std::string DecodeText(std::string_view bytes, TextEncoding& detected);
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
};

// True when every byte is below 0x80: such bytes decode to themselves whatever the encoding
// guess (no byte-order mark starts with an ASCII byte).
bool IsPlainAscii(std::string_view bytes);

// Path texts are UTF-8.
std::string ReadFileBytes(const std::string& path);

// A file's bytes in a buffer of their size that is not zero-filled before the read (for tens
// of megabytes the zeroes cost as much as the read itself).
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  friend FileBytes ReadFileBuffer(const std::string& path);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

FileBytes ReadFileBuffer(const std::string& path);

TextFile ReadTextFile(const std::string& path);

// Writes bytes to a temporary file beside the target and renames it over the target.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// Writes the lines, each ended by CR LF; returns the encoding actually written.
TextEncoding WriteTextFile(const std::string& path, const TextLines& lines, TextEncoding encoding);

}  // namespace model
