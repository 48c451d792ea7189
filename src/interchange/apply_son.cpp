#include "interchange/apply_son.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/son_parser.h"
#include "interchange/son_text.h"
#include "interchange/write_son.h"
#include "model/stak_names.h"
#include "model/str_util.h"

namespace interchange {

ApplyError::ApplyError(const std::string& fileName, const std::string& what)
    : model::FileError(
          model::ShownText("Cannot apply the stack-up to \"" + fileName + "\": " + what)),
      fileName_(fileName) {}

namespace {

using model::FloatToGeneral;
using model::TDielectric;
using model::TMetal;
using model::TVia;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Field 1 as the reader compares it with a keyword: a quoted one keeps its quotes.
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

// A field of a line as GetField cuts it: [begin, end) is its text; a quoted field's quotes lie
// within [outerBegin, outerEnd).
struct FieldSpan {
  size_t outerBegin = 0;
  size_t begin = 0;
  size_t end = 0;
  size_t outerEnd = 0;
  bool quoted = false;
};

std::vector<FieldSpan> Spans(std::string_view line) {
  std::vector<FieldSpan> spans;
  size_t pos = 0;
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) return spans;
    FieldSpan f;
    f.outerBegin = pos;
    f.quoted = line[pos] == '"';
    if (f.quoted) ++pos;
    f.begin = pos;
    while (pos < line.size() && (f.quoted ? line[pos] != '"' : !IsBlank(line[pos]))) ++pos;
    f.end = pos;
    if (f.quoted && pos < line.size()) ++pos;
    f.outerEnd = pos;
    spans.push_back(f);
  }
}

// Whether the last field is a quote without its end: nothing can follow it.
bool OpenQuote(const std::vector<FieldSpan>& spans) {
  return !spans.empty() && spans.back().quoted && spans.back().outerEnd == spans.back().end;
}

std::string_view Text(std::string_view line, const FieldSpan& f) {
  return line.substr(f.begin, f.end - f.begin);
}

// Text in the file: Windows-1252 without a byte-order mark, as the reader takes it, else UTF-8
// (a UTF-16 file is worked on decoded).
class Codec {
 public:
  explicit Codec(bool cp1252) : cp1252_(cp1252) {}
  std::string Decode(std::string_view bytes) const {
    if (cp1252_) return model::DecodeWindows1252(bytes);
    std::string text(bytes);
    model::RepairUtf8(text, nullptr);
    return text;
  }
  // nullopt when the code page cannot hold the text.
  std::optional<std::string> Encode(std::string_view utf8) const {
    if (!cp1252_) return std::string(utf8);
    model::TextEncoding used = model::TextEncoding::Windows1252;
    std::string bytes = model::EncodeText(utf8, model::TextEncoding::Windows1252, used);
    if (used != model::TextEncoding::Windows1252) return std::nullopt;
    return bytes;
  }

 private:
  bool cp1252_;
};

// A level as the reader leaves it once it has cleaned it: a field written bare.
std::string CleanLevel(std::string text) {
  model::ReplaceControlCharacters(text);
  model::RepairUtf8(text, nullptr);
  return model::BareFieldText(text);
}

// A name as the reader leaves it once it has cleaned it.
std::string CleanName(std::string text) {
  model::ReplaceControlCharacters(text);
  model::RepairUtf8(text, nullptr);
  return model::QuotedFieldText(text);
}

std::optional<int> LevelNumber(std::string_view level) {
  int n = 0;
  const auto [end, ec] = std::from_chars(level.data(), level.data() + level.size(), n);
  if (ec != std::errc() || end != level.data() + level.size() || level.empty()) return std::nullopt;
  return n;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The project's length unit at a line: micrometres per unit and its name for the report.
struct LengthUnit {
  double scale = 1.0;
  std::string name = "um";
};

// A type on a level (a via's: between two levels) as the polygons put it.
void UseKey(std::string& key, int index, std::string_view level, std::string_view toLevel,
            bool via) {
  key.assign(via ? "V" : "P");
  key += std::to_string(index);
  key += '\n';
  key += level;
  key += '\n';
  key += toLevel;
}

// Field n as GetField(n, line, true) gives it: an unquoted field, and a quoted one with both
// its quotes, in place; one whose closing quote is missing is built in `scratch`.
std::string_view FieldOf(int n, std::string_view line, std::string& scratch) {
  size_t pos = 0;
  for (int counter = 1;; ++counter) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) return {};
    const size_t start = pos;
    if (line[pos] == '"') {
      const size_t close = line.find('"', pos + 1);
      if (counter == n) {
        if (close != std::string_view::npos) return line.substr(start, close + 1 - start);
        scratch = model::GetField(n, line, true);
        return scratch;
      }
      if (close == std::string_view::npos) return {};
      pos = close + 1;
    } else {
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
      if (counter == n) return line.substr(start, pos - start);
    }
  }
}

struct TypeLine {
  size_t pos = 0;
  std::string_view line;
  std::string decoded;
  int index = 0;
  LengthUnit unit;
  bool via = false;
  std::string name;  // decoded and cleaned
};

struct LayerLine {
  size_t pos = 0;
  std::string_view line;
  LengthUnit unit;
};

// What the reader's walk finds: the metal-type lines, the box and its layers, the length unit
// of each, and where the polygons put which type.
struct Project {
  int version = 0;  // major number of the VER line
  bool hasBox = false;
  size_t boxPos = 0;
  size_t boxLineNo = 0;
  LengthUnit boxUnit;  // the length unit at the BOX line
  int levels = 0;
  std::vector<LayerLine> layers;
  std::vector<TypeLine> types;
  std::unordered_set<std::string> uses;  // UseKey of each type a polygon puts on a level
  // Level texts of the polygons that the reader cleans, by the text it cleans them to.
  std::unordered_map<std::string, std::vector<std::string>> rawLevels;
};

class Scanner {
 public:
  Scanner(std::string_view text, const Codec& codec, const std::string& fileName)
      : text_(text), codec_(codec), fileName_(fileName) {}

  // Walks the lines as ImportSon does: the same lines are metal types, box layers and polygon
  // records, and the line after the last record is passed over as it passes it over.
  Project Run() {
    Project p;
    LengthUnit unit;
    int typeIndex = -1;
    long long pending = 0;
    for (size_t pos = 0; !text_.AtEnd(pos);) {
      const std::string_view line = text_.Line(pos);
      const std::string_view keyword = Keyword(line);
      if (keyword == "MET" || keyword == "LNG") {
        std::string decoded = codec_.Decode(line);
        if (keyword == "LNG") {
          unit = UnitOf(decoded);
        } else {
          TypeLine t;
          t.pos = pos;
          t.line = line;
          t.index = ++typeIndex;
          t.unit = unit;
          t.via = IsViaLine(model::GetField(2, decoded, true), model::GetField(4, decoded, true));
          t.name = CleanName(model::GetTextField(2, decoded));
          t.decoded = std::move(decoded);
          p.types.push_back(std::move(t));
        }
      } else if (keyword == "BOX") {
        if (p.hasBox) {
          throw ApplyError(fileName_, "it has more than one BOX line (line " +
                                          std::to_string(text_.Number(pos)) + ")");
        }
        p.hasBox = true;
        p.boxPos = pos;
        p.boxLineNo = text_.Number(pos);
        p.boxUnit = unit;
        p.levels = Integer(line, 2, pos, "the layer count of the BOX line");
        if (p.levels < 0) {
          throw ApplyError(fileName_, "its BOX line (line " + std::to_string(p.boxLineNo) +
                                          ") announces no layers");
        }
        pending = p.levels + 1LL;
      } else if (pending > 0) {
        p.layers.push_back({pos, line, unit});
        --pending;
      } else if (keyword == "NUM") {
        pos = SkipPolygons(pos, line, p);
        if (text_.AtEnd(pos)) break;
        pos = text_.Next(pos);
        continue;
      } else if (keyword == "VER" && p.version == 0) {
        const std::string number = model::GetTextField(2, line);
        p.version = model::IntFromField(number.substr(0, number.find('.')));
      }
      pos = text_.After(pos, line);
    }
    if (!p.hasBox) throw ApplyError(fileName_, "it has no BOX line, so no box layers");
    if (pending > 0) {
      throw ApplyError(fileName_, "the file ends before the " + std::to_string(p.levels + 1LL) +
                                      " box layers its BOX line announces");
    }
    return p;
  }

 private:
  static LengthUnit UnitOf(std::string_view line) {
    model::Tstak scratch;
    SonImportState state;
    ParseSONString(scratch, state, line);
    LengthUnit unit;
    unit.scale = state.sonScaleFactor;
    const std::string name = model::GetField(2, line, true);
    // A unit the reader does not know counts as micrometres.
    unit.name = state.sonScaleFactor == 1.0 ? "um" : Lower(name);
    return unit;
  }

  int Integer(std::string_view line, int field, size_t pos, const char* what) {
    const std::string_view text = FieldOf(field, line, scratch_);
    try {
      if (!text.empty()) return model::StrToIntChecked(text);
    } catch (const model::ECannotConvert&) {
    }
    throw ImportError(fileName_, text_.Number(pos),
                      std::string(what) + " is not an integer: \"" + std::string(text) + "\"");
  }

  // A project has few pairs of type and level: each is looked up before it is stored. Levels
  // are compared as the reader reads them, decoded.
  void Use(Project& p, int index, std::string_view level, std::string_view toLevel, bool via) {
    const auto ascii = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(level) && ascii(toLevel)) {
      UseKey(key_, index, level, toLevel, via);
    } else {
      UseKey(key_, index, codec_.Decode(level), codec_.Decode(toLevel), via);
    }
    if (p.uses.find(key_) != p.uses.end()) return;
    p.uses.insert(key_);
    for (std::string_view text : {level, toLevel}) {
      const std::string decoded = ascii(text) ? std::string(text) : codec_.Decode(text);
      const std::string cleaned = CleanLevel(decoded);
      if (cleaned == decoded) continue;
      std::vector<std::string>& raw = p.rawLevels[cleaned];
      if (std::find(raw.begin(), raw.end(), decoded) == raw.end()) raw.push_back(decoded);
    }
  }

  // Passes over the records of the NUM line at numPos as ImportSon reads them, noting the type
  // and levels of each; returns the start of the first line after them.
  size_t SkipPolygons(size_t numPos, std::string_view numLine, Project& p) {
    const int count = Integer(numLine, 2, numPos, "the polygon count of the NUM line");
    size_t pos = text_.After(numPos, numLine);
    for (int record = 0; record < count; ++record) {
      if (text_.AtEnd(pos)) {
        throw ImportError(fileName_, text_.Number(numPos),
                          "the NUM line announces " + std::to_string(count) +
                              " polygon records, but the file ends after " +
                              std::to_string(record));
      }
      const size_t start = pos;
      std::string_view line = text_.Line(pos);
      auto next = [&] {
        pos = text_.After(pos, line);
        if (text_.AtEnd(pos)) throw CutOff(start);
        line = text_.Line(pos);
      };
      const std::string_view keyword = Keyword(line);
      if (keyword == "VIA") {
        next();
        const std::string from(FieldOf(1, line, scratch_));
        const int index = Integer(line, 3, pos, "the metal type of the via polygon");
        next();
        Use(p, index, from, FieldOf(2, line, scratch_), true);
      } else if (keyword != "BRI") {
        if (keyword == "MET") next();
        const int index = Integer(line, 3, pos, "the metal type of the polygon");
        Use(p, index, FieldOf(1, line, scratch_), {}, false);
      }
      const size_t end = text_.FindKeywordLine(pos, "END");
      if (text_.AtEnd(end)) throw CutOff(start);
      pos = text_.Next(end);
    }
    return pos;
  }

  ImportError CutOff(size_t start) {
    return ImportError(fileName_, text_.Number(start),
                       "the polygon record starting here is cut off by the end of the file");
  }

  son_text::WholeText text_;
  const Codec& codec_;
  const std::string& fileName_;
  std::string scratch_;
  std::string key_;
};

// The stack-up layer of the box's first layer; refuses levels that do not correspond.
int LayerOffset(const model::Tstak& stak, const Project& p, const std::string& fileName,
                const std::vector<std::pair<int, int>>& levelMap) {
  const int stakLevels = stak.DielectricCount() - 1;
  const int projectLevels = p.levels;
  auto count = [](long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const std::string counts =
      "the stack-up has " + count(std::max(stakLevels, 0), "level", "levels") + " (" +
      count(stak.DielectricCount(), "dielectric layer", "dielectric layers") + "), the project " +
      count(projectLevels, "level", "levels") + " (" +
      count(projectLevels + 1LL, "box layer", "box layers") + ")";
  if (stak.DielectricCount() == 0) {
    throw ApplyError(fileName, "the stack-up has no dielectric layers");
  }
  if (levelMap.empty()) {
    if (stakLevels != projectLevels) {
      throw ApplyError(fileName, counts +
                                     "; give the project level of a stack-up level to apply "
                                     "consecutive stack-up levels");
    }
    return 0;
  }
  std::optional<std::pair<int, int>> first;
  for (const auto& [a, b] : levelMap) {
    if (a < 0 || a >= stakLevels) {
      throw ApplyError(fileName, "there is no stack-up level " + std::to_string(a) + ": " + counts);
    }
    if (b < 0 || b >= projectLevels) {
      throw ApplyError(fileName, "there is no project level " + std::to_string(b) + ": " + counts);
    }
    if (!first) first = std::make_pair(a, b);
    if (a - b != first->first - first->second) {
      throw ApplyError(
          fileName, "stack-up levels " + std::to_string(first->first) + " and " +
                        std::to_string(a) + " as project levels " + std::to_string(first->second) +
                        " and " + std::to_string(b) +
                        " do not keep the stack-up's layers between them: the project's "
                        "levels must be consecutive stack-up levels; " +
                        counts);
    }
  }
  const int offset = first->first - first->second;
  if (offset < 0 || offset + static_cast<long long>(projectLevels) > stakLevels) {
    throw ApplyError(fileName, "the project's levels would be stack-up levels " +
                                   std::to_string(offset) + " to " +
                                   std::to_string(offset + projectLevels - 1LL) + ": " + counts);
  }
  return offset;
}

// A line rebuilt from its fields: replaced field texts and fields added after the last one.
class LineEdit {
 public:
  explicit LineEdit(std::string_view line) : line_(line) {}
  void Replace(size_t from, size_t to, std::string text) {
    parts_.push_back({from, to, std::move(text)});
  }
  void Add(const std::string& text) { added_ += " " + text; }
  bool Changed() const { return !parts_.empty() || !added_.empty(); }
  // The new line; fields are added at the end of the last field, before any trailing blanks.
  std::string Result(size_t lastFieldEnd) const {
    std::vector<Part> parts = parts_;
    if (!added_.empty()) parts.push_back({lastFieldEnd, lastFieldEnd, added_});
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.from < b.from; });
    std::string out;
    size_t at = 0;
    for (const Part& part : parts) {
      out.append(line_.substr(at, part.from - at));
      out += part.text;
      at = part.to;
    }
    out.append(line_.substr(at));
    return out;
  }

 private:
  struct Part {
    size_t from, to;
    std::string text;
  };
  std::string_view line_;
  std::vector<Part> parts_;
  std::string added_;
};

// How a value field is written and compared.
enum class Kind { Number, Length, Sigma, Text, Count };

struct ValueField {
  int field;
  const char* what;
  Kind kind;
};

// A metal or via's values as the fields of a metal-type line hold them.
struct Material {
  bool via = false;
  std::string type;  // SonMetalType
  std::string voltype;
  double sigma = 0, ratio = 0, thickness = 0, sheet = 0, rdc = 0, rrf = 0, xdc = 0, ls = 0;
  double top = 0, bottom = 0, fill = 0;
  int sheets = 0;
  std::string crossSection;
};

Material MaterialOf(const TMetal& m) {
  Material mat;
  mat.type = m.SonMetalType;
  mat.sigma = m.sigma;
  mat.ratio = m.currentRatio;
  mat.thickness = m.thickness;
  // A resistor's line takes the sheet resistance the export writes for it; a value below 0
  // read from a project, which gives none, stays as it was.
  mat.sheet = model::SheetResistance(m);
  if (m.Rdc < 0 && mat.sheet == 0) mat.sheet = m.Rdc;
  mat.rdc = m.Rdc;
  mat.rrf = m.Rrf;
  mat.xdc = m.Xdc;
  mat.ls = m.Ls;
  mat.top = m.topRough;
  mat.bottom = m.botRough;
  mat.sheets = m.numSheets;
  mat.crossSection = m.crossSection;
  return mat;
}

Material MaterialOf(const TVia& v) {
  Material mat;
  mat.via = true;
  mat.type = v.SonMetalType;
  mat.voltype = v.voltype;
  mat.sigma = v.sigma;
  mat.ratio = v.currentRatio;
  mat.thickness = v.thickness;
  mat.sheet = v.Rdc;
  mat.rdc = v.Rdc;
  mat.rrf = v.Rrf;
  mat.xdc = v.Xdc;
  mat.ls = v.Ls;
  mat.fill = v.fillfactor;
  mat.sheets = v.numSheets;
  return mat;
}

// The line's form: its type keyword, RESISTOR as RES, a solid volume apart.
std::string FormOf(std::string_view line, const std::vector<FieldSpan>& spans) {
  if (spans.size() < 4) return {};
  std::string form(Text(line, spans[3]));
  if (form == "RESISTOR") form = "RES";
  if (form == "VOL" && spans.size() >= 6 &&
      model::UpperStr(Text(line, spans[5])).find("SOLID") != std::string::npos) {
    form = "VOL SOLID";
  }
  return form;
}

// The fields the reader takes from a line of this form, read as a via or a planar metal, with
// what each is.
std::vector<ValueField> FieldsOf(std::string_view form, bool via) {
  // A rough metal cannot be a via; volumes and arrays are vias only.
  if (via ? form == "RUF" : form == "VOL" || form == "VOL SOLID" || form == "ARR") return {};
  static const std::map<std::string_view, std::vector<ValueField>> kForms = {
      {"NOR",
       {{5, "conductivity", Kind::Sigma},
        {6, "current ratio", Kind::Number},
        {7, "thickness", Kind::Length}}},
      {"TMM",
       {{5, "conductivity", Kind::Sigma},
        {6, "current ratio", Kind::Number},
        {7, "thickness", Kind::Length},
        {8, "sheet count", Kind::Count}}},
      {"RES", {{5, "sheet resistance", Kind::Number}}},
      {"NAT", {{5, "Rdc", Kind::Number}, {6, "Rrf", Kind::Number}}},
      {"SUP",
       {{5, "Rdc", Kind::Number},
        {6, "Rrf", Kind::Number},
        {7, "Xdc", Kind::Number},
        {8, "Ls", Kind::Number}}},
      {"SEN", {{5, "Xdc", Kind::Number}}},
      {"SFC", {{5, "Rdc", Kind::Number}, {6, "Rrf", Kind::Number}, {7, "Xdc", Kind::Number}}},
      {"RUF",
       {{5, "cross-section", Kind::Text},
        {6, "conductivity", Kind::Sigma},
        {7, "thickness", Kind::Length},
        {8, "top roughness", Kind::Number},
        {9, "bottom roughness", Kind::Number},
        {10, "current ratio", Kind::Number}}},
      {"VOL", {{5, "conductivity", Kind::Sigma}, {6, "wall thickness", Kind::Length}}},
      {"VOL SOLID", {{5, "conductivity", Kind::Sigma}}},
      {"ARR", {{5, "conductivity", Kind::Sigma}, {6, "fill factor", Kind::Number}}},
  };
  const auto it = kForms.find(form);
  return it == kForms.end() ? std::vector<ValueField>{} : it->second;
}

// The value a material gives field `field` of a line of `form`.
double ValueOf(const Material& mat, std::string_view form, int field) {
  if (form == "NOR" || form == "TMM") {
    return field == 5   ? mat.sigma
           : field == 6 ? mat.ratio
           : field == 7 ? mat.thickness
                        : mat.sheets;
  }
  if (form == "RES") return mat.sheet;
  if (form == "NAT") return field == 5 ? mat.sheet : mat.rrf;
  if (form == "SUP" || form == "SFC") {
    return field == 5 ? mat.rdc : field == 6 ? mat.rrf : field == 7 ? mat.xdc : mat.ls;
  }
  if (form == "SEN") return mat.xdc;
  if (form == "RUF") {
    return field == 6   ? mat.sigma
           : field == 7 ? mat.thickness
           : field == 8 ? mat.top
           : field == 9 ? mat.bottom
                        : mat.ratio;
  }
  if (form == "ARR") return field == 5 ? mat.sigma : mat.fill;
  return field == 5 ? mat.sigma : mat.thickness;  // VOL
}

// The text of a value as the exporter writes it; nullopt for one no line can hold.
std::optional<std::string> ValueText(double value, Kind kind, double scale) {
  if (!std::isfinite(value)) return std::nullopt;
  switch (kind) {
    case Kind::Sigma:
      if (value < 0) return std::nullopt;
      return model::ExceedsInfLimit(value) ? std::string("INF") : FloatToGeneral(value);
    case Kind::Length:
      return FloatToGeneral(value / scale);
    case Kind::Count:
      if (value < 1 || value > 1e6) return std::nullopt;
      return std::to_string(static_cast<int>(value));
    default:
      return FloatToGeneral(value);
  }
}

std::string WithUnit(std::string text, Kind kind, const LengthUnit& unit) {
  if (text.empty()) return text;
  if (kind == Kind::Length) return text + " " + unit.name;
  if (kind == Kind::Sigma) return text + " S/m";
  return text;
}

// Whether a field and the text of the stack-up's value stand for one value: they read alike,
// or the value read from the field gives that text again (a field of more digits than the
// exporter writes, read into the stack-up unchanged).
bool SameValue(std::string_view old, const std::string& text, Kind kind, double scale) {
  if (old == text) return true;
  if (kind == Kind::Count) return model::IntFromField(old) == model::IntFromField(text);
  const double read = model::FloatFromField(old);
  if (read == model::FloatFromField(text)) return true;
  const std::optional<std::string> again =
      ValueText(kind == Kind::Length ? read * scale : read, kind, scale);
  return again && *again == text;
}

bool IsOneWord(std::string_view text) {
  return !text.empty() && text.find_first_of(" \t\"") == std::string_view::npos;
}

// Whether a field's text reads as the value the reader gives a missing field (0).
bool IsMissingValue(const std::string& text, Kind kind) {
  if (kind == Kind::Count) return model::IntFromField(text) == 0;
  return model::FloatFromField(text) == 0;
}

// Fields a line lacks, in order, to be added after its last field.
struct Additions {
  struct Item {
    std::string what, text;
    Kind kind;
    bool missingValue;  // reads as the reader's value for a missing field
  };
  std::vector<Item> items;
  void Add(std::string what, std::string text, Kind kind, bool missingValue) {
    items.push_back({std::move(what), std::move(text), kind, missingValue});
  }
  // How many must be added: up to the last one that reads otherwise than missing.
  size_t Needed() const {
    size_t count = items.size();
    while (count > 0 && items[count - 1].missingValue) --count;
    return count;
  }
};

// One stack-up metal or via with its name as the reader would leave it.
struct Entry {
  const TMetal* metal = nullptr;
  const TVia* via = nullptr;
  std::string name;
  const std::string& Level() const { return metal ? metal->SonLevel : via->SonLevel; }
  Material Mat() const { return metal ? MaterialOf(*metal) : MaterialOf(*via); }
  // The exporter's line for it, its name cleaned.
  std::optional<std::string> Line(int version, double scale) const {
    if (metal) {
      TMetal copy(*metal);
      copy.MetalName = name;
      return SonMetalTypeLine(copy, version, scale);
    }
    TVia copy(*via);
    copy.MetalName = name;
    return SonViaTypeLine(copy, version, scale);
  }
  std::string Reason(int version) const {
    return metal ? SonLeftOutReason(*metal, version) : SonLeftOutReason(*via);
  }
};

// The type the reader gives a line when it reads it as this entry's kind.
std::string ReadType(const Entry& e, std::string_view decodedLine, double scale) {
  if (e.metal) return CreateFromSONString<TMetal>(decodedLine, 0, scale)->SonMetalType;
  return CreateFromSONString<TVia>(decodedLine, 0, scale)->SonMetalType;
}

// The entry's type as the reader gives it back: a hollow volume via comes back as a plain one.
std::string TypeKey(const Entry& e) {
  if (e.via && e.via->SonMetalType == "Volume" && e.via->voltype != "Solid") return "Volume/hollow";
  return e.metal ? e.metal->SonMetalType : e.via->SonMetalType;
}

// Values as a project writes them.
bool SameNumber(double a, double b) {
  return FloatToGeneral(a) == FloatToGeneral(b);
}

// Whether two metals, or two vias, carry the same material as a project holds it.
bool SameMaterial(const Material& a, const Material& b, double scale) {
  return a.type == b.type && a.voltype == b.voltype && SameNumber(a.sigma, b.sigma) &&
         SameNumber(a.ratio, b.ratio) && SameNumber(a.thickness / scale, b.thickness / scale) &&
         SameNumber(a.rdc, b.rdc) && SameNumber(a.rrf, b.rrf) && SameNumber(a.xdc, b.xdc) &&
         SameNumber(a.ls, b.ls) && SameNumber(a.top, b.top) && SameNumber(a.bottom, b.bottom) &&
         SameNumber(a.fill, b.fill) && (a.via || a.sheets == b.sheets) &&
         a.crossSection == b.crossSection;
}

// What a copy of the type on `line` reads back as: the reader's entry for that line, or for a
// via placed on a planar type, the via it makes from that metal.
Material ReadBack(const Entry& e, std::string_view decodedLine, bool lineIsVia, double scale) {
  if (e.metal) return MaterialOf(*CreateFromSONString<TMetal>(decodedLine, 0, scale));
  if (lineIsVia) return MaterialOf(*CreateFromSONString<TVia>(decodedLine, 0, scale));
  const auto metal = CreateFromSONString<TMetal>(decodedLine, 0, scale);
  auto via = TVia::CreateFromScratch();
  via->sigma = metal->sigma;
  via->thickness = metal->thickness;
  via->SonMetalType = metal->SonMetalType;
  return MaterialOf(*via);
}

struct Placed {
  size_t pos;
  size_t order;
};

class Applier {
 public:
  Applier(const model::Tstak& stak, std::string_view text, const Codec& codec,
          const std::string& fileName)
      : stak_(stak), text_(text), codec_(codec), fileName_(fileName) {}

  // The new text; nullopt when no byte changes.
  std::optional<std::string> Run(const std::vector<std::pair<int, int>>& levelMap,
                                 ApplyReport& report) {
    p_ = Scanner(text_, codec_, fileName_).Run();
    offset_ = LayerOffset(stak_, p_, fileName_, levelMap);
    eol_ = LineEnd();
    NoteOutsideLayers();
    MetalTypes();
    BoxLayers();
    return Assemble(report);
  }

 private:
  // The file's own line end, for added lines.
  std::string LineEnd() const {
    const size_t end = text_.find_first_of("\r\n");
    if (end == std::string_view::npos) return "\r\n";
    if (text_[end] == '\n') return "\n";
    return end + 1 < text_.size() && text_[end + 1] == '\n' ? "\r\n" : "\r";
  }

  void Change(size_t pos, std::string what, std::string before, std::string after) {
    changes_.push_back({{pos, order_++}, {std::move(what), std::move(before), std::move(after)}});
  }
  void Kept(size_t pos, std::string what) { kept_.push_back({{pos, order_++}, std::move(what)}); }

  void NoteOutsideLayers() {
    const int last = offset_ + p_.levels;  // the stack-up layer of the box's last layer
    std::string outside;
    auto range = [&](int from, int to, const char* where) {
      if (from > to) return;
      outside += (outside.empty() ? "" : "; ") + std::string("stack-up layers ") +
                 std::to_string(from + 1) + " to " + std::to_string(to + 1) + " lie " + where;
    };
    range(0, offset_ - 1, "above the project's box");
    range(last + 1, stak_.DielectricCount() - 1, "below it");
    if (!outside.empty()) notes_.push_back(outside + ": they are not applied.");
  }

  // ---- Metal types ----

  void MetalTypes() {
    std::vector<Entry> entries;
    for (const auto& m : stak_.MetalList)
      entries.push_back({m.get(), nullptr, CleanName(m->MetalName)});
    for (const auto& v : stak_.ViaList)
      entries.push_back({nullptr, v.get(), CleanName(v->MetalName)});
    for (size_t t = 0; t < p_.types.size(); ++t) typesNamed_[p_.types[t].name].push_back(t);
    std::vector<int> lineOf(entries.size(), -1);
    std::vector<int> entryOf(p_.types.size(), -1);
    // A name finds a type of its own kind first, then one of the other kind (an old project
    // writes vias as planar types); entries and types of one name pair up in their order.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t e = 0; e < entries.size(); ++e) {
        const auto named = typesNamed_.find(entries[e].name);
        if (lineOf[e] >= 0 || named == typesNamed_.end()) continue;
        for (size_t t : named->second) {
          if (entryOf[t] >= 0) continue;
          if (pass == 0 && p_.types[t].via != (entries[e].via != nullptr)) continue;
          lineOf[e] = static_cast<int>(t);
          entryOf[t] = static_cast<int>(e);
          break;
        }
      }
    }
    // The reader's copies of a type on further levels, and of the lossless metal.
    std::vector<std::vector<size_t>> copies(p_.types.size());
    std::vector<size_t> lossless, added;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (lineOf[e] >= 0) continue;
      if (const std::optional<int> t = CopyOf(entries[e])) {
        copies[static_cast<size_t>(*t)].push_back(e);
      } else if (CopyOfLossless(entries[e])) {
        lossless.push_back(e);
      } else {
        added.push_back(e);
      }
    }
    for (size_t t = 0; t < p_.types.size(); ++t) {
      const TypeLine& type = p_.types[t];
      std::vector<size_t>& own = copies[t];
      int primary = entryOf[t];
      if (primary < 0 && !own.empty()) {
        primary = static_cast<int>(own.front());
        own.erase(own.begin());
      }
      std::string line = type.decoded;
      if (primary < 0) {
        Kept(type.pos, Label(type) + " (" + TypeWord(type) +
                           "): the stack-up has no metal or via of that name, kept as it was");
      } else {
        line = ApplyType(type, entries[static_cast<size_t>(primary)]);
      }
      const std::string by = primary < 0 ? type.name : entries[static_cast<size_t>(primary)].name;
      for (size_t e : own) CheckCopy(type, line, entries[e], by);
    }
    for (size_t e : lossless) CheckLossless(entries[e]);
    AddTypes(entries, added);
  }

  // A type the reader takes as a via is called one, so two types of one name stay apart.
  static std::string Label(const TypeLine& type) {
    return std::string(type.via ? "Via type" : "Metal type") + " \"" + type.name + "\"";
  }
  static std::string TypeWord(const TypeLine& type) { return model::GetTextField(4, type.decoded); }

  // The project level of a stack-up level text.
  std::string ProjectLevel(const std::string& level) const {
    if (offset_ == 0) return level;  // as the polygons spell it ("00" too)
    if (const auto k = LevelNumber(level)) return std::to_string(*k - offset_);
    return level;
  }

  // The type whose copy the reader named this entry: name "<type>_<level>" on a level where a
  // polygon uses that type.
  std::optional<int> CopyOf(const Entry& e) const {
    for (const std::string& level : RawLevels(ProjectLevel(e.Level()))) {
      const std::string suffix = CleanName("_" + level);
      if (level.empty() || !e.name.ends_with(suffix)) continue;
      std::string base = e.name.substr(0, e.name.size() - suffix.size());
      if (e.metal) {
        if (const auto t = CopyNamed(e, base, level)) return t;
        continue;
      }
      // A via is named after the first via of its type, or for a planar type after the type's
      // last metal, either of which may be a copy already ("Copper_1_0_2").
      for (;;) {
        if (const auto t = CopyNamed(e, base, level)) return t;
        const size_t cut = base.rfind('_');
        if (cut == std::string::npos || cut == 0) break;
        base.resize(cut);
      }
    }
    return std::nullopt;
  }

  std::optional<int> CopyNamed(const Entry& e, const std::string& name,
                               const std::string& level) const {
    const auto named = typesNamed_.find(name);
    if (named == typesNamed_.end()) return std::nullopt;
    for (size_t t : named->second) {
      const TypeLine& type = p_.types[t];
      if (e.metal) {
        if (!type.via && Used(type.index, level, "", false)) return type.index;
        continue;
      }
      for (const std::string& to : RawLevels(ProjectLevel(e.via->SonToLevel))) {
        if (Used(type.index, level, to, true)) return type.index;
      }
    }
    return std::nullopt;
  }

  // The level texts of the polygons that a stack-up level is cleaned from (a blank or quote
  // in a level becomes "_" in the stack-up), the text itself first.
  std::vector<std::string> RawLevels(const std::string& level) const {
    std::vector<std::string> raw{level};
    if (const auto it = p_.rawLevels.find(level); it != p_.rawLevels.end()) {
      raw.insert(raw.end(), it->second.begin(), it->second.end());
    }
    return raw;
  }

  bool Used(int index, std::string_view level, std::string_view toLevel, bool via) const {
    std::string key;
    UseKey(key, index, level, toLevel, via);
    return p_.uses.count(key) > 0;
  }

  bool CopyOfLossless(const Entry& e) const {
    for (const std::string& level : RawLevels(ProjectLevel(e.Level()))) {
      if (e.name != CleanName("Lossless_" + level)) continue;
      if (e.metal && Used(-1, level, "", false)) return true;
      if (e.via) {
        for (const std::string& to : RawLevels(ProjectLevel(e.via->SonToLevel))) {
          if (Used(-1, level, to, true)) return true;
        }
      }
    }
    return false;
  }

  // Sets the type's values from the entry; returns the line as it then reads.
  std::string ApplyType(const TypeLine& type, const Entry& e) {
    const double scale = type.unit.scale;
    const std::string_view line = type.line;
    const std::vector<FieldSpan> spans = Spans(line);
    const std::string readType =
        e.metal ? CreateFromSONString<TMetal>(type.decoded, 0, scale)->SonMetalType
                : CreateFromSONString<TVia>(type.decoded, 0, scale)->SonMetalType;
    const std::optional<std::string> written = e.Line(p_.version, scale);
    const bool sameType =
        readType == TypeKey(e) || (written && readType == ReadType(e, *written, scale));
    if (sameType) {
      const std::string form = FormOf(line, spans);
      const std::vector<ValueField> fields = FieldsOf(form, type.via);
      if (fields.empty()) {
        Kept(type.pos, Label(type) + " (" + TypeWord(type) +
                           "): its values are not known here, kept as they were");
        return type.decoded;
      }
      return SetValues(type, spans, form, fields, e.Mat());
    }
    if (!written) {
      Kept(type.pos, Label(type) + " (" + TypeWord(type) + "): kept as it was, since the " +
                         "stack-up's " + e.name + " (" + e.Reason(p_.version) +
                         ") has no metal-type line");
      return type.decoded;
    }
    std::optional<std::string> tail = Tail(*written, e);
    if (!tail) {
      Kept(type.pos, Label(type) +
                         ": kept as it was, since the file's code page cannot hold "
                         "the stack-up's values");
      return type.decoded;
    }
    if (spans.size() < 4 && OpenQuote(spans)) {
      Kept(type.pos, Label(type) + ": kept as it was, since the line ends in an open quote");
      return type.decoded;
    }
    LineEdit edit(line);
    size_t from = 0, to = 0;
    std::string field = *tail;
    if (spans.size() >= 4) {
      from = spans[3].outerBegin;
      to = spans.back().outerEnd;
    } else {
      field = " " + field;
      from = to = spans.empty() ? 0 : spans.back().outerEnd;
    }
    Change(type.pos, Label(type), codec_.Decode(line.substr(from, to - from)),
           codec_.Decode(*tail));
    edit.Replace(from, to, field);
    return Replaced(type.pos, line, edit.Result(to));
  }

  // The exporter's line after its name and pattern, in the file's bytes; a thick metal's sheet
  // count is the stack-up's.
  std::optional<std::string> Tail(const std::string& written, const Entry& e) const {
    const std::vector<FieldSpan> spans = Spans(written);
    std::string tail = written.substr(spans[3].outerBegin);
    if (e.metal && Text(written, spans[3]) == "TMM" && spans.size() >= 8) {
      if (const auto count = ValueText(e.metal->numSheets, Kind::Count, 1)) {
        tail = written.substr(spans[3].outerBegin, spans[7].begin - spans[3].outerBegin) + *count;
      }
    }
    return codec_.Encode(tail);
  }

  std::string SetValues(const TypeLine& type, const std::vector<FieldSpan>& spans,
                        const std::string& form, const std::vector<ValueField>& fields,
                        const Material& mat) {
    const std::string_view line = type.line;
    LineEdit edit(line);
    Additions additions;
    for (const ValueField& f : fields) {
      // The reader takes no sheet count for a via.
      if (f.kind == Kind::Count && mat.via) continue;
      const size_t k = static_cast<size_t>(f.field - 1);
      const std::string what = Label(type) + " " + f.what;
      std::optional<std::string> text;
      if (f.kind == Kind::Text) {
        if (IsOneWord(mat.crossSection) && !model::HasControlCharacters(mat.crossSection)) {
          text = codec_.Encode(mat.crossSection);
        }
      } else {
        text = ValueText(ValueOf(mat, form, f.field), f.kind, type.unit.scale);
      }
      const bool present = k < spans.size();
      const std::string old = present ? std::string(Text(line, spans[k])) : std::string();
      if (!text) {
        Kept(type.pos, what + ": kept" + (present ? " " + codec_.Decode(old) : std::string()) +
                           ", since the stack-up's value cannot be written");
        if (!present) break;  // no later field can be added
        continue;
      }
      if (!present) {
        additions.Add(what, *text, f.kind, IsMissingValue(*text, f.kind));
        continue;
      }
      const bool same = f.kind == Kind::Text ? codec_.Decode(old) == mat.crossSection
                                             : SameValue(old, *text, f.kind, type.unit.scale);
      if (same) continue;
      Change(type.pos, what, WithUnit(codec_.Decode(old), f.kind, type.unit),
             WithUnit(codec_.Decode(*text), f.kind, type.unit));
      edit.Replace(spans[k].begin, spans[k].end, *text);
    }
    AddFields(type.pos, spans, additions, false, type.unit, edit);
    if (!edit.Changed()) return type.decoded;
    return Replaced(type.pos, line, edit.Result(spans.empty() ? 0 : spans.back().outerEnd));
  }

  // Adds the fields a line lacks after its last one: all of them when `all` (a later field
  // must follow), else up to the last that does not read as the reader's value for a missing
  // field. A line ending in an open quote takes none: they would be part of the quoted field.
  void AddFields(size_t pos, const std::vector<FieldSpan>& spans, const Additions& additions,
                 bool all, const LengthUnit& unit, LineEdit& edit) {
    const size_t count = all ? additions.items.size() : additions.Needed();
    if (count == 0) return;
    if (OpenQuote(spans)) {
      Kept(pos, additions.items.front().what + ": not added, since the line ends in an open quote");
      return;
    }
    for (size_t k = 0; k < count; ++k) {
      const Additions::Item& item = additions.items[k];
      Change(pos, item.what, "", WithUnit(codec_.Decode(item.text), item.kind, unit));
      edit.Add(item.text);
    }
  }

  // Records the new text of the line at pos; returns it decoded.
  std::string Replaced(size_t pos, std::string_view line, std::string text) {
    std::string decoded = codec_.Decode(text);
    edits_.push_back({pos, pos + line.size(), std::move(text)});
    return decoded;
  }

  void CheckCopy(const TypeLine& type, const std::string& finalLine, const Entry& e,
                 const std::string& by) {
    const Material wanted = e.Mat();
    const Material got = ReadBack(e, finalLine, type.via, type.unit.scale);
    if (SameMaterial(wanted, got, type.unit.scale)) return;
    Kept(type.pos, "Stack-up " + std::string(e.metal ? "metal" : "via") + " " + e.name +
                       ": the project's polygons on level " + ProjectLevel(e.Level()) + " use " +
                       Label(type) + ", which takes the values of " + by +
                       "; its own values are not applied (give it a metal type of its own)");
  }

  void CheckLossless(const Entry& e) {
    const Material wanted = e.Mat();
    const Material lossless =
        e.metal ? MaterialOf(*TMetal::CreateLossLess()) : MaterialOf(*TVia::CreateLossLess());
    if (SameMaterial(wanted, lossless, 1.0)) return;
    Kept(p_.boxPos, "Stack-up " + std::string(e.metal ? "metal" : "via") + " " + e.name +
                        ": the project's polygons on level " + ProjectLevel(e.Level()) +
                        " use the lossless metal, which takes no values; not applied");
  }

  // Whether an entry sits on a stack-up level outside the project's box.
  bool OutsideBox(const std::string& level) const {
    const auto k = LevelNumber(level);
    if (!k || *k < 0 || *k > stak_.DielectricCount() - 2) return false;
    return *k < offset_ || *k >= offset_ + p_.levels;
  }

  void AddTypes(const std::vector<Entry>& entries, const std::vector<size_t>& added) {
    // After the last type, so that every type the polygons use keeps its index.
    size_t at = p_.boxPos;
    bool ended = true;
    LengthUnit unit = p_.boxUnit;
    if (!p_.types.empty()) {
      const TypeLine& last = p_.types.back();
      at = son_text::WholeText(text_).After(last.pos, last.line);
      ended = at > last.pos + last.line.size();
      unit = last.unit;
    }
    std::string text;
    int index = static_cast<int>(p_.types.size());
    std::string left;
    auto leave = [&](const Entry& e, const std::string& why) {
      left += (left.empty() ? "" : ", ") + e.name + " (" + why + ")";
    };
    for (size_t n : added) {
      const Entry& e = entries[n];
      if (OutsideBox(e.Level()) || (e.via && OutsideBox(e.via->SonToLevel))) {
        leave(e, "on a stack-up level outside the project's box");
        continue;
      }
      const std::optional<std::string> written = e.Line(p_.version, unit.scale);
      if (!written) {
        leave(e, e.Reason(p_.version));
        continue;
      }
      const std::optional<std::string> tail = Tail(*written, e);
      const std::optional<std::string> head =
          codec_.Encode(written->substr(0, Spans(*written)[3].outerBegin));
      if (!tail || !head) {
        leave(e, "the file's code page cannot hold its name");
        continue;
      }
      text += ended ? *head + *tail + eol_ : eol_ + *head + *tail;
      Change(at, "Metal type \"" + e.name + "\" (index " + std::to_string(index++) + ") added", "",
             codec_.Decode(*tail));
    }
    if (!left.empty()) notes_.push_back("Not added to the project: " + left + ".");
    if (!text.empty()) edits_.push_back({at, at, text});
  }

  // ---- Box layers ----

  void BoxLayers() {
    for (size_t j = 0; j < p_.layers.size(); ++j) {
      const LayerLine& layer = p_.layers[j];
      const TDielectric& d = *stak_.DielectricList[static_cast<size_t>(offset_) + j];
      const std::string_view line = layer.line;
      const std::vector<FieldSpan> spans = Spans(line);
      const std::string name =
          spans.size() >= 8 ? CleanName(codec_.Decode(Text(line, spans[7]))) : std::string();
      const std::string label = "Dielectric " + std::to_string(j + 1) + " (" + name + ")";
      // The reader takes the lines after BOX as its layers whatever they hold; one that does
      // not start with a thickness is some other line, and is left alone.
      if (spans.empty() || (!spans[0].quoted && Variable(std::string(Text(line, spans[0]))))) {
        Kept(layer.pos, label + ": its line does not start with a thickness, kept as it was");
        continue;
      }
      LineEdit edit(line);
      Additions additions;
      bool complete = true;  // every value field is there or can be added
      struct Value {
        int field;
        const char* what;
        Kind kind;
        double value;
      };
      const Value values[] = {{1, "thickness", Kind::Length, d.thickness},
                              {2, "permittivity", Kind::Number, d.erel},
                              {3, "permeability", Kind::Number, d.mrel},
                              {4, "dielectric loss tangent", Kind::Number, d.tane},
                              {5, "magnetic loss tangent", Kind::Number, d.tanm},
                              {6, "conductivity", Kind::Number, d.sigma}};
      for (const Value& v : values) {
        const size_t k = static_cast<size_t>(v.field - 1);
        const std::string what = label + " " + v.what;
        const std::optional<std::string> text = ValueText(v.value, v.kind, layer.unit.scale);
        const bool present = k < spans.size();
        const std::string old = present ? std::string(Text(line, spans[k])) : std::string();
        if (!text) {
          Kept(layer.pos, what + ": kept, since the stack-up's value is not a number");
          if (present) continue;
          complete = false;
          break;
        }
        if (present && k == 0 && spans[0].quoted && Variable(old)) {
          ThicknessVariable(layer, what, old, *text);
          continue;
        }
        const Kind shown = v.field == 6 ? Kind::Sigma : v.kind;
        if (!present) {
          additions.Add(what, *text, shown, IsMissingValue(*text, v.kind));
          continue;
        }
        if (SameValue(old, *text, v.kind, layer.unit.scale)) continue;
        Change(layer.pos, what, WithUnit(old, shown, layer.unit),
               WithUnit(*text, shown, layer.unit));
        edit.Replace(spans[k].begin, spans[k].end, *text);
      }
      const std::optional<std::string> nameField =
          complete ? Name(layer, spans, d, label, edit) : std::nullopt;
      if (nameField) {
        // Field 7, which the reader does not take, comes before the name.
        if (spans.size() < 7) additions.Add(label + " field 7", "2", Kind::Number, true);
        additions.Add(label + " name", *nameField, Kind::Text, false);
      }
      AddFields(layer.pos, spans, additions, nameField.has_value(), layer.unit, edit);
      if (spans.size() >= 9 && Text(line, spans[8]) == "A") {
        Kept(layer.pos, label + ": its anisotropic values after \"A\" are kept as they were");
      }
      if (edit.Changed()) {
        edits_.push_back({layer.pos, layer.pos + line.size(),
                          edit.Result(spans.empty() ? 0 : spans.back().outerEnd)});
      }
    }
  }

  // A quoted thickness that is not a number names a variable, as the reader takes it.
  static bool Variable(const std::string& text) {
    if (text.empty()) return true;
    try {
      model::StrToFloatInf(text);
      return false;
    } catch (const model::ECannotConvert&) {
      return true;
    }
  }

  void ThicknessVariable(const LayerLine& layer, const std::string& what, const std::string& name,
                         const std::string& wanted) {
    const std::string decoded = codec_.Decode(name);
    if (!variables_) variables_ = Variables();
    const auto it = variables_->find(decoded);
    const std::string value = it == variables_->end() ? "0" : FloatToGeneral(it->second);
    if (SameValue(value, wanted, Kind::Length, layer.unit.scale)) return;
    Kept(layer.pos, what + ": the variable " + decoded + " (" + value + " " + layer.unit.name +
                        ") is kept; the stack-up gives " + wanted + " " + layer.unit.name);
  }

  // The first definition of each variable, as the reader looks them up: only a thickness given
  // by one costs this scan.
  std::map<std::string, double> Variables() const {
    std::map<std::string, double> values;
    son_text::WholeText text(text_);
    for (size_t pos = text.FindKeywordLine(0, "VALVAR"); !text.AtEnd(pos);
         pos = text.FindKeywordLine(text.Next(pos), "VALVAR")) {
      const std::string line = codec_.Decode(text.Line(pos));
      try {
        values.emplace(model::GetTextField(2, line),
                       model::StrToFloatInf(model::GetTextField(4, line)));
      } catch (const model::ECannotConvert&) {
      }
    }
    return values;
  }

  // Sets the layer's name in place; returns the field to add when the line has none.
  std::optional<std::string> Name(const LayerLine& layer, const std::vector<FieldSpan>& spans,
                                  const TDielectric& d, const std::string& label, LineEdit& edit) {
    const std::string_view line = layer.line;
    const std::string wanted = CleanName(d.name);
    const bool present = spans.size() >= 8;
    // A missing name reads as an empty one.
    const std::string old = present ? CleanName(codec_.Decode(Text(line, spans[7]))) : "";
    if (old == wanted) return std::nullopt;
    const std::optional<std::string> bytes = codec_.Encode(wanted);
    if (!bytes) {
      Kept(layer.pos,
           label + " name: kept, since the file's code page cannot hold \"" + wanted + "\"");
      return std::nullopt;
    }
    // Quoted as the project quotes it, and always when the name needs it.
    const bool quote = (present && spans[7].quoted) || wanted.empty() ||
                       wanted.find_first_of(" \t") != std::string::npos;
    const std::string field = quote ? "\"" + *bytes + "\"" : *bytes;
    if (!present) return field;
    Change(layer.pos, label + " name", old, wanted);
    edit.Replace(spans[7].outerBegin, spans[7].outerEnd, field);
    return std::nullopt;
  }

  // ---- Result ----

  std::optional<std::string> Assemble(ApplyReport& report) {
    auto byPlace = [](const auto& a, const auto& b) {
      return std::tie(a.first.pos, a.first.order) < std::tie(b.first.pos, b.first.order);
    };
    std::sort(changes_.begin(), changes_.end(), byPlace);
    std::sort(kept_.begin(), kept_.end(), byPlace);
    for (auto& [place, change] : changes_) report.changes.push_back(std::move(change));
    for (auto& [place, what] : kept_) report.kept.push_back(std::move(what));
    for (auto& note : notes_) report.notes.push_back(std::move(note));
    // A project of many polygons is copied once, and only when it changes.
    edits_.erase(std::remove_if(edits_.begin(), edits_.end(),
                                [&](const EditAt& e) {
                                  return text_.substr(e.from, e.to - e.from) == e.text;
                                }),
                 edits_.end());
    if (edits_.empty()) return std::nullopt;
    std::sort(edits_.begin(), edits_.end(),
              [](const EditAt& a, const EditAt& b) { return a.from < b.from; });
    std::string out;
    out.reserve(text_.size() + 256);
    size_t at = 0;
    for (const EditAt& edit : edits_) {
      out.append(text_.substr(at, edit.from - at));
      out += edit.text;
      at = edit.to;
    }
    out.append(text_.substr(at));
    return out;
  }

  struct EditAt {
    size_t from, to;
    std::string text;
  };

  const model::Tstak& stak_;
  std::string_view text_;
  const Codec& codec_;
  const std::string& fileName_;
  Project p_;
  int offset_ = 0;
  std::string eol_;
  size_t order_ = 0;
  std::vector<std::pair<Placed, AppliedChange>> changes_;
  std::vector<std::pair<Placed, std::string>> kept_;
  std::vector<std::string> notes_;
  std::vector<EditAt> edits_;
  std::unordered_map<std::string, std::vector<size_t>> typesNamed_;  // positions in p_.types
  std::optional<std::map<std::string, double>> variables_;
};

}  // namespace

ApplyOutcome ApplyToSonProject(const model::Tstak& stak, std::string_view sonText,
                               const std::string& fileName,
                               const std::vector<std::pair<int, int>>& levelMap) {
  ApplyOutcome outcome;
  auto starts = [&](std::string_view mark) { return sonText.substr(0, mark.size()) == mark; };
  model::TextEncoding encoding = model::TextEncoding::Windows1252;
  std::string decoded;
  std::string_view work = sonText;
  std::string_view mark;
  if (starts("\xEF\xBB\xBF")) {
    encoding = model::TextEncoding::Utf8Bom;
    mark = sonText.substr(0, 3);
    work = sonText.substr(3);
  } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    // Worked on as UTF-8 and written back in the file's own form.
    decoded = model::DecodeText(sonText, encoding);
    work = decoded;
  }
  const Codec codec(encoding == model::TextEncoding::Windows1252);
  Applier applier(stak, work, codec, fileName);
  std::optional<std::string> text = applier.Run(levelMap, outcome.report);
  if (!text) {
    outcome.text = std::string(sonText);
  } else if (encoding == model::TextEncoding::Utf16LE || encoding == model::TextEncoding::Utf16BE) {
    model::TextEncoding used = encoding;
    outcome.text = model::EncodeText(*text, encoding, used);
  } else if (mark.empty()) {
    outcome.text = std::move(*text);
  } else {
    outcome.text = std::string(mark) + *text;
  }
  return outcome;
}

}  // namespace interchange
