#include "model/stak_names.h"

#include <algorithm>

namespace model {

bool IsControlCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool HasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

bool ReplaceControlCharacters(std::string& text) {
  bool replaced = false;
  for (char& c : text) {
    if (IsControlCharacter(c)) {
      c = kControlReplacement;
      replaced = true;
    }
  }
  return replaced;
}

namespace {

struct Field {
  const char* what;
  std::string* text;
};

}  // namespace

size_t CleanEntryNames(Tstak& stak, LoadReport* report) {
  size_t changed = 0;
  auto clean = [&](const char* kind, const std::string& label, std::initializer_list<Field> fields,
                   const std::vector<int>* lines, size_t index) {
    for (const Field& field : fields) {
      if (!ReplaceControlCharacters(*field.text)) continue;
      ++changed;
      if (!report) continue;
      const int line = lines && index < lines->size() ? (*lines)[index] : 0;
      report->Note(line,
                   std::string(kind) + " \"" + label + "\": control characters in its " +
                       field.what + " replaced by \"" + kControlReplacement + "\"",
                   Severity::Warning);
    }
  };
  const SourceLines* where = report ? &report->lines : nullptr;
  for (size_t i = 0; i < stak.DielectricList.size(); ++i) {
    TDielectric& d = *stak.DielectricList[i];
    if (!HasControlCharacters(d.name)) continue;
    std::string label = d.name;
    ReplaceControlCharacters(label);
    clean("dielectric", label, {{"name", &d.name}}, where ? &where->dielectrics : nullptr, i);
  }
  for (size_t i = 0; i < stak.MetalList.size(); ++i) {
    TMetal& m = *stak.MetalList[i];
    std::string label = m.MetalName;
    ReplaceControlCharacters(label);
    clean("metal", label,
          {{"name", &m.MetalName},
           {"layer name", &m.LayerName},
           {"level", &m.SonLevel},
           {"type", &m.SonMetalType},
           {"cross-section", &m.crossSection},
           {"fill type", &m.filltype},
           {"edge mesh", &m.useEdgeMesh},
           {"GDSII layer", &m.GDSLayer},
           {"DXF layer", &m.DXFLayer}},
          where ? &where->metals : nullptr, i);
  }
  for (size_t i = 0; i < stak.ViaList.size(); ++i) {
    TVia& v = *stak.ViaList[i];
    std::string label = v.MetalName;
    ReplaceControlCharacters(label);
    clean("via", label,
          {{"name", &v.MetalName},
           {"layer name", &v.LayerName},
           {"level", &v.SonLevel},
           {"end level", &v.SonToLevel},
           {"type", &v.SonMetalType},
           {"fill type", &v.filltype},
           {"pads", &v.pads},
           {"volume type", &v.voltype},
           {"GDSII layer", &v.GDSLayer},
           {"DXF layer", &v.DXFLayer}},
          where ? &where->vias : nullptr, i);
  }
  return changed;
}

bool CleanOutputLines(TextLines& lines) {
  // A text of appended lines holds a line end inside a line as it was given; the check walks
  // the lines, not the text, so such an end is seen.
  bool found = false;
  for (std::string_view line : lines) {
    if (HasControlCharacters(line)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  TextLines cleaned;
  for (std::string_view line : lines) {
    std::string text(line);
    ReplaceControlCharacters(text);
    cleaned.append(text);
  }
  lines = std::move(cleaned);
  return true;
}

}  // namespace model
