// The two ways a project's text is walked: in place in memory (WholeText) or read front to
// back from its file through one small buffer (StreamedText). Both are walked by offset from
// the text's start, line start to line start, and give the same lines and line numbers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "model/text_file.h"
#include "model/text_shared.h"

// The walk's per-line steps must go in line and its rare reading on must not; GCC and clang
// (the Linux and mingw builds) are told so, other compilers decide for themselves.
#if defined(__GNUC__) || defined(__clang__)
#define STAKWISE_IN_LINE [[gnu::always_inline]] inline
#define STAKWISE_OUT_OF_LINE [[gnu::noinline]]
#else
#define STAKWISE_IN_LINE inline
#define STAKWISE_OUT_OF_LINE
#endif

namespace interchange::son_text {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// The first `c` in [p, last), or null. A polygon's record is a few hundred bytes: a call of
// the library's search per record costs more than comparing sixteen bytes at a time in place.
STAKWISE_IN_LINE const char* FindByte(const char* p, const char* last, char c) {
#ifdef STAKWISE_SSE2
  const __m128i wanted = _mm_set1_epi8(c);
  auto hitsAt = [&wanted](const char* at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted)));
  };
  for (; last - p >= 32; p += 32) {
    const unsigned hits = hitsAt(p) | (hitsAt(p + 16) << 16);
    if (hits != 0) return p + std::countr_zero(hits);
  }
  for (; last - p >= 16; p += 16) {
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
    if (hits != 0) return p + std::countr_zero(hits);
  }
#endif
  return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(last - p)));
}

// Offset in `text` of the first `word` at or after `from`; npos when there is none.
inline size_t FindWord(std::string_view text, std::string_view word, size_t from) {
  const char* const begin = text.data();
  const char* const last = begin + text.size();
  for (const char* p = begin + std::min(from, text.size());
       last - p >= static_cast<ptrdiff_t>(word.size()); ++p) {
    p = FindByte(p, last, word[0]);
    if (!p || last - p < static_cast<ptrdiff_t>(word.size())) break;
    // Keywords are a few letters: compared in line, no call per candidate.
    size_t k = 1;
    while (k < word.size() && p[k] == word[k]) ++k;
    if (k == word.size()) return static_cast<size_t>(p - begin);
  }
  return std::string_view::npos;
}

// Offset in `held` of the first `keyword` that starts its line: found in line when every
// earlier occurrence of its first letter follows a letter or digit (as in "TOLEVEL ...
// COVERS"), and it follows a line end and is followed by a blank or line end that are held
// too. npos when the full search must decide (the letter at held's start, after a blank, or
// a near miss).
STAKWISE_IN_LINE size_t PlainKeywordLine(std::string_view held, std::string_view keyword) {
  const char* const begin = held.data();
  const char* const last = begin + held.size();
  for (const char* p = begin;; ++p) {
    p = FindByte(p, last, keyword[0]);
    if (p == nullptr || p == begin) return std::string_view::npos;
    const char before = p[-1];
    // Such a letter is inside a field: it cannot start its line.
    if ((before >= '0' && before <= '9') || (before >= 'A' && before <= 'Z') ||
        (before >= 'a' && before <= 'z')) {
      continue;
    }
    if (!IsLineEnd(before) || last - p <= static_cast<ptrdiff_t>(keyword.size()) ||
        std::memcmp(p, keyword.data(), keyword.size()) != 0) {
      return std::string_view::npos;
    }
    const char after = p[keyword.size()];
    return IsBlank(after) || IsLineEnd(after) ? static_cast<size_t>(p - begin)
                                              : std::string_view::npos;
  }
}

// Offset of the first line end (CR or LF) in `text`, or its size: the first sixteen bytes in
// place, since most lines end in them.
STAKWISE_IN_LINE size_t LineEndIn(std::string_view text) {
#ifdef STAKWISE_SSE2
  if (text.size() >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))));
    if (ends != 0) return static_cast<size_t>(std::countr_zero(ends));
    return model::FindLineEnd(text, 16);
  }
#endif
  return model::FindLineEnd(text, 0);
}

// Line ends in `text` before its end, which is a line start: LF, CR LF and a lone CR once
// each. A walk with notes counts every byte it passes: sixteen at a time where it can.
inline size_t CountLineEnds(std::string_view text) {
  if (text.empty()) return 0;
  const char* const t = text.data();
  const size_t n = text.size();
  size_t count = 0;
  size_t i = 0;
#ifdef STAKWISE_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  // Each block also reads the byte after it, and the last byte is left to the end. Each byte
  // lane gains at most 2 a block: summed before it could pass 255.
  while (i + 17 <= n) {
    __m128i lanes = _mm_setzero_si128();
    for (int blocks = 0; blocks < 127 && i + 17 <= n; ++blocks, i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
      const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
      lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, _mm_cmpeq_epi8(here, lf)), loneCr);
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; i + 1 < n; ++i) {
    count += static_cast<size_t>((t[i] == '\n') | ((t[i] == '\r') & (t[i + 1] != '\n')));
  }
  return count + (IsLineEnd(t[n - 1]) ? 1 : 0);
}

// Whether the keyword found at `hit` starts its line: only blanks lie between it and the line
// start, which is `from`, `floor` or the position after a line end.
template <class CharAt>
bool StartsItsLine(size_t hit, size_t from, size_t floor, const CharAt& at, size_t& start) {
  start = hit;
  while (start > from && start > floor && IsBlank(at(start - 1))) --start;
  return start == from || start == floor || IsLineEnd(at(start - 1));
}

// A text in memory; nothing is indexed or copied, so a project of any size is one pass.
class WholeText {
 public:
  explicit WholeText(std::string_view text) : text_(text) {}

  bool AtEnd(size_t pos) const { return pos >= text_.size(); }
  // The line starting at `pos`, without its end.
  std::string_view Line(size_t pos) const {
    return text_.substr(pos, LineEndIn(text_.substr(pos)));
  }
  // The bytes from `pos` on that can be looked at without reading; `pos` is held.
  std::string_view Held(size_t pos) const { return text_.substr(pos); }
  // Start of the line after the one at `pos`; the text's end when there is none.
  size_t Next(size_t pos) const { return After(pos, Line(pos)); }
  // The same when the line at `pos` is known.
  size_t After(size_t pos, std::string_view line) const {
    size_t end = pos + line.size();
    if (end == text_.size()) return end;
    if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ++end;
    return end + 1;
  }
  // Start of the first line at or after the line start `from` whose first field is `keyword`;
  // the text's end when there is none. Finds the word first, so lines in between are never
  // split.
  STAKWISE_IN_LINE size_t FindKeywordLine(size_t from, std::string_view keyword) const {
    if (from < text_.size()) {
      const size_t plain = PlainKeywordLine(text_.substr(from), keyword);
      if (plain != std::string_view::npos) return from + plain;
    }
    return FindKeywordLineBySearch(from, keyword);
  }
  size_t FindKeywordLineBySearch(size_t from, std::string_view keyword) const {
    auto at = [this](size_t i) { return text_[i]; };
    for (size_t hit = FindWord(text_, keyword, from); hit != std::string_view::npos;
         hit = FindWord(text_, keyword, hit + 1)) {
      size_t start = 0;
      const size_t after = hit + keyword.size();
      if (StartsItsLine(hit, from, 0, at, start) &&
          (after == text_.size() || IsBlank(text_[after]) || IsLineEnd(text_[after]))) {
        return start;
      }
    }
    return text_.size();
  }
  // Line number, counted from 1, of the line starting at `pos`. A walk moves forward, so the
  // count goes on from the last position asked for.
  size_t Number(size_t pos) {
    if (pos < countedTo_) {
      countedTo_ = 0;
      counted_ = 1;
    }
    counted_ += CountLineEnds(text_.substr(countedTo_, pos - countedTo_));
    countedTo_ = pos;
    return counted_;
  }
  // The text again from its start, for a walk of its own.
  WholeText Reopen() const { return WholeText(text_); }

 private:
  std::string_view text_;
  size_t countedTo_ = 0;
  size_t counted_ = 1;
};

// A file's text read front to back through model::TextWindow. A line given out stays valid
// until the next call that reads (Line, Next, AtEnd, FindKeywordLine, Number); the window
// always starts at a line start. Line numbers are counted as the text passes when
// `countLines` is set (a walk that notes lines as it goes); otherwise a number asked for
// behind the window reads the file again from its start (an error message's line).
class StreamedText {
 public:
  StreamedText(model::TextWindow window, bool countLines)
      : window_(std::move(window)), countLines_(countLines) {}

  // The checks of a step inside the window are kept small enough to go in line; reading on
  // is out of line.
  STAKWISE_IN_LINE bool AtEnd(size_t pos) { return pos >= window_.End() && ReadTo(pos); }
  STAKWISE_IN_LINE std::string_view Line(size_t pos) {
    if (pos < window_.End()) {
      const std::string_view rest = window_.From(pos);
      const size_t end = LineEndIn(rest);
      // The line and two bytes after it (a CR LF) are held.
      if (end + 2 <= rest.size()) return {rest.data(), end};
    }
    return LineReadingOn(pos);
  }
  STAKWISE_IN_LINE size_t Next(size_t pos) { return After(pos, Line(pos)); }
  // As WholeText's; valid until the next call that reads.
  std::string_view Held(size_t pos) const { return window_.From(pos); }
  // `line` as Line(pos) gave it; reads nothing.
  size_t After(size_t pos, std::string_view line) const {
    size_t end = pos + line.size();
    if (end >= window_.End()) return end;
    if (window_.At(end) == '\r' && end + 1 < window_.End() && window_.At(end + 1) == '\n') ++end;
    return end + 1;
  }
  STAKWISE_IN_LINE size_t FindKeywordLine(size_t from, std::string_view keyword) {
    if (from < window_.End()) {
      const size_t plain = PlainKeywordLine(window_.From(from), keyword);
      if (plain != std::string_view::npos) return from + plain;
    }
    return FindKeywordLineBySearch(from, keyword);
  }
  STAKWISE_OUT_OF_LINE size_t FindKeywordLineBySearch(size_t from, std::string_view keyword) {
    auto at = [this](size_t i) { return window_.At(i); };
    for (size_t search = from;;) {
      const size_t base = window_.Base();
      const size_t end = window_.End();
      const std::string_view text = window_.From(base);
      size_t hit = FindWord(text, keyword, search - base);
      for (; hit != std::string_view::npos; hit = FindWord(text, keyword, hit + 1)) {
        const size_t after = base + hit + keyword.size();
        // The byte after the word decides; it may still be unread.
        if (after == end && !window_.AtEof()) break;
        size_t start = 0;
        if (StartsItsLine(base + hit, from, base, at, start) &&
            (after == end || IsBlank(at(after)) || IsLineEnd(at(after)))) {
          return start;
        }
      }
      if (window_.AtEof()) return end;
      // Goes on where a word could still start, keeping its whole line.
      search = hit != std::string_view::npos
                   ? base + hit
                   : std::max(search, end - std::min(end, keyword.size() - 1));
      ReadMore(LineStartBefore(search, std::max(from, base)));
    }
  }
  size_t Number(size_t pos) {
    if (pos < countedTo_ || countedTo_ < window_.Base()) return Recount(pos);
    counted_ += CountLineEnds(window_.From(countedTo_).substr(0, pos - countedTo_));
    countedTo_ = pos;
    return counted_;
  }
  StreamedText Reopen() const { return StreamedText(Window(), false); }
  model::TextWindow& window() { return window_; }

 private:
  // Reads on until `pos` is held; true when the text ends first.
  STAKWISE_OUT_OF_LINE bool ReadTo(size_t pos) {
    while (pos >= window_.End()) {
      if (!ReadMore(std::min(pos, window_.End()))) return true;
    }
    return false;
  }
  STAKWISE_OUT_OF_LINE std::string_view LineReadingOn(size_t pos) {
    if (AtEnd(pos)) return {};
    size_t from = pos;
    for (;;) {
      const std::string_view rest = window_.From(pos);
      const size_t end = pos + model::FindLineEnd(rest, from - pos);
      // The line and two bytes after it (a CR LF) are held, or the file ends.
      if (end + 2 <= window_.End() || window_.AtEof()) return rest.substr(0, end - pos);
      from = end;
      ReadMore(pos);
    }
  }

  // The same file from its start.
  model::TextWindow Window() const { return model::TextWindow(window_.path(), window_.Piece()); }
  // `keep` is a line start at or before the window's end.
  bool ReadMore(size_t keep) {
    // A window that keeps everything counts when a number is asked for.
    if (countLines_ && !window_.KeepsAll() && countedTo_ >= window_.Base() && countedTo_ <= keep) {
      Number(keep);
    }
    return window_.ReadMore(keep);
  }
  // The start of the line that holds `pos`, not below `floor` (a line start).
  size_t LineStartBefore(size_t pos, size_t floor) const {
    for (size_t i = pos; i > floor; --i) {
      const char c = window_.At(i - 1);
      if (c == '\n') return i;
      // A CR is a line end of its own unless an LF follows, which may still be unread.
      if (c == '\r' && i < window_.End() && window_.At(i) != '\n') return i;
    }
    return floor;
  }
  size_t Recount(size_t pos) const {
    StreamedText again(Window(), true);
    size_t at = 0;
    while (at < pos && !again.AtEnd(at)) at = again.Next(at);
    return again.Number(at);
  }

  model::TextWindow window_;
  bool countLines_;
  size_t countedTo_ = 0;
  size_t counted_ = 1;
};

}  // namespace interchange::son_text
