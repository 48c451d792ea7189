#include "interchange/import_son.h"

#include <unordered_map>

#include "interchange/import_error.h"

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

// The project's variables (VALVAR lines), gathered by one scan when a box layer first asks.
class ProjectVariables {
 public:
  explicit ProjectVariables(const model::TextLines& lines) : lines_(lines) {}

  // The value of a variable in the project's length unit; 0 when no VALVAR line defines it
  // with a number.
  double Value(const std::string& name) {
    if (!scanned_) Scan();
    auto it = values_.find(name);
    return it == values_.end() ? 0.0 : it->second;
  }

 private:
  void Scan() {
    scanned_ = true;
    for (std::string_view line : lines_) {
      if (Keyword(line) != "VALVAR") continue;
      try {
        // The first definition of a name counts.
        values_.emplace(model::GetTextField(2, line),
                        model::StrToFloatInf(model::GetTextField(4, line)));
      } catch (const model::ECannotConvert&) {
        // An expression we cannot evaluate leaves the variable undefined.
      }
    }
  }

  const model::TextLines& lines_;
  bool scanned_ = false;
  std::unordered_map<std::string, double> values_;
};

// "DIEL" and a box layer line; a quoted thickness that is no number names a variable, whose
// value takes its place.
std::string DielectricLine(std::string_view line, ProjectVariables& variables) {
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
      result += model::FloatToGeneral(variables.Value(name));
      result += ' ';
      result += line.substr(after);
      return result;
    }
  }
  result += line;
  return result;
}

class SonWalk {
 public:
  SonWalk(model::Tstak& stak, const model::TextLines& lines, const std::string& fileName)
      : stak_(stak), lines_(lines), fileName_(fileName), variables_(lines) {}

  void Run() {
    const size_t n = lines_.size();
    long long pendingDielectrics = 0;
    for (size_t i = 0; i < n; ++i) {
      const std::string_view line = lines_[i];
      const std::string_view keyword = Keyword(line);
      if (keyword == "MET" || keyword == "LNG") {
        stak_.ParseSONString(line);
      } else if (keyword == "BOX") {
        pendingDielectrics = Integer(line, 2, i, "the layer count of the BOX line") + 1LL;
      } else if (pendingDielectrics > 0) {
        stak_.ParseSONString(DielectricLine(line, variables_));
        --pendingDielectrics;
      } else if (keyword == "NUM") {
        // The loop's step then passes over the line after the last record.
        i = ReadPolygons(i);
      }
    }
  }

 private:
  // Field `field` of line i as an integer; anything else stops the import.
  int Integer(std::string_view line, int field, size_t i, const char* what) const {
    const std::string text = model::GetField(field, line, true);
    try {
      if (!text.empty()) return model::StrToIntChecked(text);
    } catch (const model::ECannotConvert&) {
    }
    throw ImportError(fileName_, i + 1, std::string(what) + " is not an integer: \"" + text + "\"");
  }

  // Reads the records announced by the NUM line at numLine; returns the index of the first
  // line after them.
  size_t ReadPolygons(size_t numLine) {
    const int count = Integer(lines_[numLine], 2, numLine, "the polygon count of the NUM line");
    const size_t n = lines_.size();
    size_t i = numLine + 1;
    for (int record = 0; record < count; ++record) {
      if (i >= n) {
        throw ImportError(fileName_, numLine + 1,
                          "the NUM line announces " + std::to_string(count) +
                              " polygon records, but the file ends after " +
                              std::to_string(record));
      }
      const size_t start = i;
      auto next = [&] {
        if (++i >= n) throw CutOff(start);
      };
      const std::string_view keyword = Keyword(lines_[i]);
      if (keyword == "VIA") {
        next();
        const std::string from = model::GetField(1, lines_[i], true);
        const int index = Integer(lines_[i], 3, i, "the metal type of the via polygon");
        next();
        stak_.MapVia(index, from, model::GetField(2, lines_[i], true));
      } else if (keyword != "BRI") {
        if (keyword == "MET") next();
        const int index = Integer(lines_[i], 3, i, "the metal type of the polygon");
        stak_.MapMetal(index, model::GetField(1, lines_[i], true));
      }
      for (;;) {
        if (i >= n) throw CutOff(start);
        if (Keyword(lines_[i++]) == "END") break;
      }
    }
    return i;
  }

  ImportError CutOff(size_t start) const {
    return ImportError(fileName_, start + 1,
                       "the polygon record starting here is cut off by the end of the file");
  }

  model::Tstak& stak_;
  const model::TextLines& lines_;
  const std::string& fileName_;
  ProjectVariables variables_;
};

}  // namespace

std::string ImportSon(model::Tstak& stak, const model::TextLines& lines,
                      const std::string& fileName) {
  SonWalk(stak, lines, fileName).Run();
  return "Sonnet project was imported.\r\n"
         "Please map metals and vias to the correct stackup position now and assign the layer "
         "names.";
}

}  // namespace interchange
