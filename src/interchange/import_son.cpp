#include "interchange/import_son.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/son_parser.h"
#include "interchange/son_text.h"
#include "model/stak_names.h"
#include "model/str_util.h"

namespace interchange {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Field 1 for comparing with a keyword, without allocating: a quoted first field keeps its
// quotes and so never equals a keyword, as with GetField(1, line, true).
std::string_view Keyword(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  size_t end = pos;
  if (end < line.size() && line[end] == '"') {
    end = line.find('"', end + 1);
    end = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    while (end < line.size() && !IsBlank(line[end])) ++end;
  }
  return line.substr(pos, end - pos);
}

// The project's variables (VALVAR lines), gathered by one scan of the text from its start when
// a box layer first asks.
template <class Text>
class ProjectVariables {
 public:
  explicit ProjectVariables(const Text& text) : text_(text) {}

  // The value of a variable in the project's length unit; nullptr when no VALVAR line
  // defines it with a number.
  const double* Find(const std::string& name) {
    if (!scanned_) Scan();
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
  }

 private:
  void Scan() {
    scanned_ = true;
    Text text = text_.Reopen();
    for (size_t pos = text.FindKeywordLine(0, "VALVAR"); !text.AtEnd(pos);
         pos = text.FindKeywordLine(text.Next(pos), "VALVAR")) {
      const std::string_view line = text.Line(pos);
      try {
        // The first definition of a name counts.
        values_.emplace(model::GetTextField(2, line),
                        model::StrToFloatInf(model::GetTextField(4, line)));
      } catch (const model::ECannotConvert&) {
        // An expression we cannot evaluate leaves the variable undefined.
      }
    }
  }

  const Text& text_;
  bool scanned_ = false;
  std::unordered_map<std::string, double> values_;
};

// The first three fields of a line, each as GetField(n, line, true) gives it, in one pass. A
// closed quoted field is its text with the quotes, in place; only an unclosed one (which runs to
// the line's end) is built, in `scratch`. Missing fields are empty.
struct HeadFields {
  std::string_view field[3];
};

HeadFields SplitHeadByBytes(std::string_view line, std::string& scratch) {
  HeadFields head;
  const char* p = line.data();
  const char* const end = p + line.size();
  for (std::string_view& field : head.field) {
    while (p != end && IsBlank(*p)) ++p;
    if (p == end) break;
    const char* const start = p;
    if (*p != '"') {
      while (p != end && !IsBlank(*p)) ++p;
      field = {start, static_cast<size_t>(p - start)};
      continue;
    }
    const auto* close =
        static_cast<const char*>(std::memchr(start + 1, '"', static_cast<size_t>(end - start - 1)));
    if (!close) {
      if (start + 1 != end) {
        scratch.assign(1, '"').append(start + 1, end).append(1, '"');
        field = scratch;
      }
      break;
    }
    // "" is an empty field.
    if (close != start + 1) field = {start, static_cast<size_t>(close + 1 - start)};
    p = close + 1;
  }
  return head;
}

// The first three fields of the line at the start of `held` (the bytes that can be looked at
// from there), found from bit masks of its first sixteen bytes when those show them all: no
// quote before the line's end, and the line ends in them or its third field ends before the
// sixteenth byte. A record's first line ("5 7 23 N 1 1 100 ...", "MET POL", "VIA POLYGON")
// nearly always does; false otherwise, and the line is split by bytes.
STAKWISE_IN_LINE bool SplitHeadInPlace(std::string_view held, HeadFields& head) {
#ifdef STAKWISE_SSE2
  if (held.size() < 16) return false;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held.data()));
  auto mask = [&bytes](char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
  };
  const unsigned lineEnds = mask('\r') | mask('\n');
  // The bytes from the line's end on count as blanks.
  const unsigned beyond = lineEnds != 0 ? 0xFFFFu & ~((lineEnds & -lineEnds) - 1) : 0u;
  if ((mask('"') & ~beyond) != 0) return false;
  const unsigned blank = mask(' ') | mask('\t') | beyond;
  const unsigned word = ~blank & 0xFFFFu;
  unsigned starts = word & ~(word << 1);
  // A field's end is the blank after it; bit 16 stands for the bytes beyond.
  const unsigned ends = (blank | 0x10000u) & (word << 1);
  for (std::string_view& field : head.field) {
    // Fewer than three fields: the rest are empty when the line's end is in sight.
    if (starts == 0) return lineEnds != 0;
    const int start = std::countr_zero(starts);
    const int end = std::countr_zero(ends >> start) + start;
    if (end >= 16) return false;
    field = {held.data() + start, static_cast<size_t>(end - start)};
    starts &= starts - 1;
  }
  return true;
#else
  (void)held;
  (void)head;
  return false;
#endif
}

// A plain decimal of up to nine characters (every polygon's metal type) as StrToIntChecked reads
// it, without its general conversion; false for anything else.
STAKWISE_IN_LINE bool PlainInteger(std::string_view text, int& value) {
  if (text.empty() || text.size() > 9) return false;
  const bool negative = text[0] == '-';
  int magnitude = 0;
  size_t k = negative ? 1 : 0;
  if (k == text.size()) return false;
  for (; k < text.size(); ++k) {
    const unsigned digit = static_cast<unsigned char>(text[k]) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = magnitude * 10 + static_cast<int>(digit);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

// Keywords are short: compared by size before their bytes.
bool IsWord(std::string_view field, std::string_view word) {
  return field.size() == word.size() && std::memcmp(field.data(), word.data(), word.size()) == 0;
}

// "DIEL" and a box layer line; a quoted thickness that is no number names a variable, whose
// value takes its place (0 when none is defined: its name then goes to `undefined`).
template <class Text>
std::string DielectricLine(std::string_view line, ProjectVariables<Text>& variables,
                           std::optional<std::string>& undefined) {
  std::string result = "DIEL ";
  size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos < line.size() && line[pos] == '"') {
    const size_t close = line.find('"', pos + 1);
    const bool closed = close != std::string_view::npos;
    const std::string name(closed ? line.substr(pos + 1, close - pos - 1) : line.substr(pos + 1));
    const size_t after = closed ? close + 1 : line.size();
    bool isNumber = !name.empty();
    try {
      if (isNumber) model::StrToFloatInf(name);
    } catch (const model::ECannotConvert&) {
      isNumber = false;
    }
    if (!isNumber) {
      const double* value = variables.Find(name);
      if (!value) undefined = name;
      result += model::FloatToGeneral(value ? *value : 0.0);
      result += ' ';
      result += line.substr(after);
      return result;
    }
  }
  result += line;
  return result;
}

// Notes is whether a report is wanted; without one, the notes' code is not in the walk at all.
// Text is son_text::WholeText or son_text::StreamedText.
template <bool Notes, class Text>
class SonWalk {
 public:
  SonWalk(model::Tstak& stak, Text text, const std::string& fileName, model::LoadReport* report)
      : stak_(stak),
        text_(std::move(text)),
        fileName_(fileName),
        variables_(text_),
        report_(report) {}

  Text TakeText() { return std::move(text_); }

  void Run() {
    if constexpr (Notes) Placed(0);  // entries that were there before get no line
    long long pendingDielectrics = 0;
    long long boxLayers = 0;
    bool afterBox = false;  // on the lines right after the box's layer lines
    for (size_t pos = 0; !text_.AtEnd(pos);) {
      const std::string_view line = text_.Line(pos);
      const std::string_view keyword = Keyword(line);
      if (keyword == "MET" || keyword == "LNG") {
        ParseSONString(stak_, state_, line);
        if constexpr (Notes) Noted(line, pos);
        ForgetMappedMetals();
        afterBox = false;
      } else if (keyword == "BOX") {
        pendingDielectrics =
            Integer(HeadAt(pos).field[1], pos, "the layer count of the BOX line") + 1LL;
        boxLayers = pendingDielectrics;
        afterBox = false;
      } else if (pendingDielectrics > 0) {
        std::optional<std::string> undefined;
        const std::string dielectric = DielectricLine(line, variables_, undefined);
        ParseSONString(stak_, state_, dielectric);
        if constexpr (Notes) NotedLayer(dielectric, pos, undefined);
        ForgetMappedMetals();
        --pendingDielectrics;
        afterBox = pendingDielectrics == 0;
      } else if (keyword == "NUM") {
        // The step then passes over the line after the last record.
        pos = ReadPolygons(pos, line);
        if (text_.AtEnd(pos)) break;
        pos = text_.Next(pos);
        afterBox = false;
        continue;
      } else if constexpr (Notes) {
        afterBox = afterBox && NotedOther(keyword, pos, boxLayers);
        if (keyword == "TMET" || keyword == "BMET") Noted(line, pos);
      }
      pos = text_.After(pos, line);
    }
  }

 private:
  // A field of the line at `pos` as an integer; anything else stops the import.
  STAKWISE_IN_LINE int Integer(std::string_view text, size_t pos, const char* what) {
    if (int value = 0; PlainInteger(text, value)) return value;
    return AnyInteger(text, pos, what);
  }
  int AnyInteger(std::string_view text, size_t pos, const char* what) {
    try {
      if (!text.empty()) return model::StrToIntChecked(text);
    } catch (const model::ECannotConvert&) {
    }
    throw ImportError(fileName_, text_.Number(pos),
                      std::string(what) + " is not an integer: \"" + std::string(text) + "\"");
  }

  // The first three fields of the line at `pos`, which is held.
  STAKWISE_IN_LINE HeadFields HeadAt(size_t pos) {
    HeadFields head;
    if (SplitHeadInPlace(text_.Held(pos), head)) return head;
    return SplitHeadByBytes(text_.Line(pos), scratch_);
  }

  // Reads the records announced by the NUM line at numPos; returns the start of the first
  // line after them.
  size_t ReadPolygons(size_t numPos, std::string_view numLine) {
    const int count = Integer(HeadAt(numPos).field[1], numPos, "the polygon count of the NUM line");
    size_t pos = text_.After(numPos, numLine);
    for (int record = 0; record < count; ++record) {
      if (text_.AtEnd(pos)) {
        throw ImportError(fileName_, text_.Number(numPos),
                          "the NUM line announces " + std::to_string(count) +
                              " polygon records, but the file ends after " +
                              std::to_string(record));
      }
      const size_t start = pos;
      // Only a keyword line's end is looked for: the record goes on on the next line.
      auto next = [&] {
        pos = text_.Next(pos);
        if (text_.AtEnd(pos)) throw CutOff(start);
      };
      // A record's first line is a keyword line or the polygon's own: level, vertex count
      // and metal type lead it.
      HeadFields head = HeadAt(pos);
      const std::string_view keyword = head.field[0];
      if (IsWord(keyword, "VIA")) {
        next();
        head = HeadAt(pos);
        const std::string from(head.field[0]);
        const int index = Integer(head.field[2], pos, "the metal type of the via polygon");
        const size_t fromPos = pos;
        next();
        const size_t vias = stak_.ViaList.size();
        interchange::MapVia(stak_, index, from, HeadAt(pos).field[1], &placement_);
        if constexpr (Notes) ViaMapped(index, from, fromPos, vias);
      } else if (!IsWord(keyword, "BRI")) {
        if (IsWord(keyword, "MET")) {
          next();
          head = HeadAt(pos);
        }
        MapMetal(Integer(head.field[2], pos, "the metal type of the polygon"), head.field[0], pos);
      }
      // The vertices are never looked at: the record ends at its END line.
      const size_t end = text_.FindKeywordLine(pos, "END");
      if (text_.AtEnd(end)) throw CutOff(start);
      pos = text_.Next(end);
    }
    return pos;
  }

  // Mapping a metal type to a level twice changes nothing while the metal list stays as it
  // is, so each pair goes to the model once; reading a metal or layer line forgets them. A
  // project has few level texts and metal types: those are looked up in a bit table instead of
  // hashing a key per polygon.
  void MapMetal(int index, std::string_view level, size_t pos) {
    size_t id = 0;
    // Level texts are a few characters: compared by their head before their text.
    const std::uint64_t head = Head(level);
    // The level last found under the head's hash is tried first.
    const size_t slot = static_cast<size_t>((head * 0x9E3779B97F4A7C15u) >> 56);
    auto isLevel = [&](size_t at) {
      return levelHeads_[at] == head && (level.size() <= 7 || levels_[at] == level);
    };
    if (id = levelBySlot_[slot]; id >= levels_.size() || !isLevel(id)) {
      id = 0;
      while (id < levels_.size() && !isLevel(id)) ++id;
      if (id == levels_.size() && id < kTableLevels) {
        levels_.emplace_back(level);
        levelHeads_.push_back(head);
      }
      if (id < kTableLevels) levelBySlot_[slot] = static_cast<std::uint8_t>(id);
    }
    if (id < kTableLevels && index >= 0 && index < kTableMetals) {
      std::uint64_t& bits = mappedBits_[static_cast<size_t>(index)];
      if (bits & (std::uint64_t{1} << id)) return;
      bits |= std::uint64_t{1} << id;
    } else {
      key_.assign(reinterpret_cast<const char*>(&index), sizeof index);
      key_.append(level);
      if (!mappedMetals_.insert(key_).second) return;
    }
    const size_t metals = stak_.MetalList.size();
    interchange::MapMetal(stak_, index, level, &placement_);
    if constexpr (Notes) MetalMapped(index, level, pos, metals);
  }

  // The first seven bytes of a text and its size in the eighth: equal for two texts of up to
  // seven bytes exactly when the texts are.
  static std::uint64_t Head(std::string_view text) {
    std::uint64_t head = std::uint64_t{std::min<size_t>(text.size(), 255)} << 56;
    for (size_t k = 0; k < std::min<size_t>(text.size(), 7); ++k) {
      head |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
    }
    return head;
  }

  // ---- Notes; only in the walk with a report ----

  // Line number of the line starting at `pos`.
  int LineAt(size_t pos) { return static_cast<int>(text_.Number(pos)); }

  // Entries added since the last call came from this line.
  void Placed(int lineNo) {
    model::SourceLines& where = report_->lines;
    where.dielectrics.resize(stak_.DielectricList.size(), lineNo);
    where.metals.resize(stak_.MetalList.size(), lineNo);
    where.vias.resize(stak_.ViaList.size(), lineNo);
  }

  void Noted(std::string_view line, size_t pos) {
    const int lineNo = LineAt(pos);
    NoteSONString(notes_, line, lineNo, *report_);
    Placed(lineNo);
  }

  void NotedLayer(std::string_view dielectric, size_t pos,
                  const std::optional<std::string>& undefined) {
    const int lineNo = LineAt(pos);
    if (undefined) {
      report_->Note(lineNo,
                    "dielectric layer thickness \"" + *undefined +
                        "\" is not a number or a defined variable, read as 0",
                    model::Severity::Warning);
    }
    NoteSONString(notes_, dielectric, lineNo, *report_);
    Placed(lineNo);
  }

  // A line the walk passes over. Right after the box's layers, a line that looks like one
  // more layer is noted; returns whether it was such a line.
  bool NotedOther(std::string_view keyword, size_t pos, long long layers) {
    bool layerLike = keyword.starts_with('"');
    if (!layerLike && !keyword.empty()) {
      try {
        model::StrToFloatInf(keyword);
        layerLike = true;
      } catch (const model::ECannotConvert&) {
      }
    }
    if (!layerLike) return false;
    report_->Note(LineAt(pos),
                  "box layer line beyond the " + std::to_string(layers) +
                      " layers the BOX line announces, line ignored",
                  model::Severity::Warning);
    return true;
  }

  // A metal type that polygons could not place is noted once, for planar and via polygons.
  bool FirstNoteOf(int index, bool via) {
    const std::pair<bool, int> key(via, index);
    if (std::find(notedTypes_.begin(), notedTypes_.end(), key) != notedTypes_.end()) return false;
    notedTypes_.push_back(key);
    return true;
  }

  void MetalMapped(int index, std::string_view level, size_t pos, size_t metalsBefore) {
    if (stak_.MetalList.size() > metalsBefore) {
      report_->lines.metals.resize(stak_.MetalList.size(), LineAt(pos));
      return;
    }
    placement_.Update(stak_);
    if (placement_.FirstMetal(index) >= 0) return;  // placed, or there already
    if (!FirstNoteOf(index, false)) return;
    const std::string head = "polygon on level " + std::string(level) + " uses ";
    std::string what;
    if (index == -1) {
      what = "the lossless metal, but no metal type was read before it; not placed";
    } else {
      what = "metal type " + std::to_string(index) + ", which no MET line defines; not placed";
      for (const auto& via : stak_.ViaList) {
        if (via->son_index != index) continue;
        what = "metal type " + std::to_string(index) + " (\"" + via->MetalName +
               "\"), which was read as a via; not placed as a metal";
        break;
      }
    }
    report_->Note(LineAt(pos), head + what, model::Severity::Warning);
  }

  void ViaMapped(int index, const std::string& from, size_t pos, size_t viasBefore) {
    if (stak_.ViaList.size() > viasBefore) {
      report_->lines.vias.resize(stak_.ViaList.size(), LineAt(pos));
      return;
    }
    placement_.Update(stak_);
    if (placement_.FirstVia(index) >= 0) return;
    if (!FirstNoteOf(index, true)) return;
    report_->Note(LineAt(pos),
                  "via polygon from level " + from + " uses metal type " + std::to_string(index) +
                      ", which no MET line defines; not placed",
                  model::Severity::Warning);
  }

  void ForgetMappedMetals() {
    mappedMetals_.clear();
    std::fill(mappedBits_.begin(), mappedBits_.end(), 0);
  }

  ImportError CutOff(size_t start) {
    return ImportError(fileName_, text_.Number(start),
                       "the polygon record starting here is cut off by the end of the file");
  }

  model::Tstak& stak_;
  SonImportState state_;
  Text text_;
  const std::string& fileName_;
  ProjectVariables<Text> variables_;
  std::string scratch_;
  static constexpr size_t kTableLevels = 64;
  static constexpr int kTableMetals = 1024;
  std::string key_;
  std::unordered_set<std::string> mappedMetals_;  // pairs outside the table
  std::vector<std::string> levels_;               // level texts of the table
  std::vector<std::uint64_t> levelHeads_;         // and their Head()
  std::array<std::uint8_t, 256> levelBySlot_{};   // a level by its head's hash; may be stale
  std::vector<std::uint64_t> mappedBits_ = std::vector<std::uint64_t>(kTableMetals);  // by type
  model::LoadReport* report_;
  SonNoteState notes_;
  std::vector<std::pair<bool, int>> notedTypes_;
  SonPlacementIndex placement_;  // the entries by Sonnet index and level, for placing polygons
};

// Returns the text as the walk left it.
template <class Text>
Text Walk(model::Tstak& stak, Text text, const std::string& fileName, model::LoadReport* report) {
  if (report) {
    SonWalk<true, Text> walk(stak, std::move(text), fileName, report);
    walk.Run();
    return walk.TakeText();
  }
  SonWalk<false, Text> walk(stak, std::move(text), fileName, nullptr);
  walk.Run();
  return walk.TakeText();
}

// What follows the walk: names cleaned, placed entries named; returns the note for the user.
std::string AfterWalk(model::Tstak& stak, model::LoadReport* report);

}  // namespace

std::string ImportSon(model::Tstak& stak, const model::TextLines& lines,
                      const std::string& fileName, model::LoadReport* report) {
  return ImportSon(stak, lines.Text(), fileName, report);
}

std::string ImportSon(model::Tstak& stak, std::string_view text, const std::string& fileName,
                      model::LoadReport* report) {
  Walk(stak, son_text::WholeText(text), fileName, report);
  return AfterWalk(stak, report);
}

std::string ImportSonFile(model::Tstak& stak, const std::string& path, model::LoadReport* report,
                          model::TextEncoding& encoding, size_t piece) {
  model::TextWindow window(path, piece);
  if (window.Marked()) {
    model::TextFile file = model::ReadTextFile(path);
    encoding = file.encoding;
    model::NoteReplacedBytes(report, file.replacedLines);
    return ImportSon(stak, file.lines, path, report);
  }
  encoding = model::TextEncoding::Windows1252;
  Walk(stak, son_text::StreamedText(std::move(window), report != nullptr), path, report);
  return AfterWalk(stak, report);
}

std::string ImportSonFileKeepingText(model::Tstak& stak, const std::string& path,
                                     model::LoadReport* report, model::TextFile& file,
                                     size_t piece) {
  model::TextWindow window(path, piece, true);
  if (window.Marked()) {
    file = model::ReadTextFile(path);
    model::NoteReplacedBytes(report, file.replacedLines);
    return ImportSon(stak, file.lines, path, report);
  }
  const model::FileStamp before = model::StampOf(path);
  // Bytes above 0x7F: the text kept is the file decoded as a whole, as ReadTextFile does; the
  // two reads must have seen the same file.
  auto readAgain = [&](bool checkStamp) {
    file = model::ReadTextFile(path);
    if (checkStamp && model::StampOf(path) != before) {
      throw model::FileError("Cannot read file \"" + path +
                             "\": another program changed it while it was read; open it again");
    }
  };
  std::optional<son_text::StreamedText> walked;
  try {
    walked.emplace(
        Walk(stak, son_text::StreamedText(std::move(window), report != nullptr), path, report));
  } catch (...) {
    // The text is kept for the views all the same.
    readAgain(false);
    throw;
  }
  if (std::optional<model::FileBytes> bytes = walked->window().TakeAscii()) {
    file.encoding = model::TextEncoding::Windows1252;
    file.lines = model::TextLines::FromFile(std::move(*bytes));
    file.replacedLines.clear();
  } else {
    readAgain(true);
  }
  return AfterWalk(stak, report);
}

namespace {

std::string AfterWalk(model::Tstak& stak, model::LoadReport* report) {
  // Names are cleaned first, so the layer names made from them are clean too.
  model::CleanEntryNames(stak, report);
  // A placed entry without a layer name would be saved without its level.
  std::vector<std::pair<int, const std::string*>> named;  // line and new name, metals first
  auto unnamed = [](const auto& list, const std::vector<int>* lines, auto placed, auto& out) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->LayerName.empty() && placed(*list[i])) {
        out.emplace_back(lines && i < lines->size() ? (*lines)[i] : 0, &list[i]->LayerName);
      }
    }
  };
  unnamed(
      stak.MetalList, report ? &report->lines.metals : nullptr,
      [](const model::TMetal& m) { return !m.SonLevel.empty(); }, named);
  unnamed(
      stak.ViaList, report ? &report->lines.vias : nullptr,
      [](const model::TVia& v) { return !v.SonLevel.empty() && !v.SonToLevel.empty(); }, named);
  NameUnnamedPlacedEntries(stak);
  if (report && !named.empty()) {
    std::string names;
    int line = named.front().first;
    for (const auto& [entryLine, name] : named) {
      names += (names.empty() ? "" : ", ") + *name;
      if (entryLine > 0 && (line == 0 || entryLine < line)) line = entryLine;
    }
    report->Note(line,
                 "the project gives its metals and vias no layer names: each placed one is named "
                 "after its material so that a saved file keeps its level (" +
                     names + ")",
                 model::Severity::Note);
  }
  return "Sonnet project was imported.\r\n"
         "Please map metals and vias to the correct stackup position now and assign the layer "
         "names.";
}

}  // namespace

long long SonPolygonCount(std::string_view text) {
  long long count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (Keyword(line) == "NUM") {
      const std::string_view rest = line.substr(line.find("NUM") + 3);
      long long n = 0;
      size_t k = 0;
      while (k < rest.size() && IsBlank(rest[k])) ++k;
      for (; k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && n < (1LL << 40); ++k) {
        n = n * 10 + (rest[k] - '0');
      }
      count += n;
    }
    pos = end + 1;
  }
  return count;
}

long long SonPolygonCountOfFile(const std::string& path) {
  try {
    return SonPolygonCount(model::ReadFileBytes(path));
  } catch (const std::exception&) {
    return 0;
  }
}

int NameUnnamedPlacedEntries(model::Tstak& stak) {
  std::unordered_set<std::string> used;
  for (const auto& m : stak.MetalList) used.insert(model::UpperStr(m->LayerName));
  for (const auto& v : stak.ViaList) used.insert(model::UpperStr(v->LayerName));
  int count = 0;
  auto name = [&](auto& entry) {
    std::string base = entry.MetalName;
    for (char& c : base) {
      const auto u = static_cast<unsigned char>(c);
      if (u <= ' ' || u == 0x7F || c == '"') c = '_';
    }
    if (base.empty()) base = "Layer";
    std::string candidate = base;
    for (int n = 2; used.count(model::UpperStr(candidate)); ++n) {
      candidate = base + "_" + std::to_string(n);
    }
    used.insert(model::UpperStr(candidate));
    entry.LayerName = std::move(candidate);
    ++count;
  };
  for (const auto& m : stak.MetalList) {
    if (m->LayerName.empty() && !m->SonLevel.empty()) name(*m);
  }
  for (const auto& v : stak.ViaList) {
    if (v->LayerName.empty() && !v->SonLevel.empty() && !v->SonToLevel.empty()) name(*v);
  }
  return count;
}

}  // namespace interchange
