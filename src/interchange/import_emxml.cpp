#include "interchange/import_emxml.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/stak_names.h"

namespace interchange {

namespace {

// A kilometre is beyond any stack; far beyond it sums would overflow.
constexpr double kFarthestUm = 1e9;

struct Material {
  std::string name;
  std::string type;  // upper case
  double permittivity = 1;
  double lossTangent = 0;
  double conductivity = 0;
  double rs = 0;       // Ohm per square of a sheet material
  int colorIndex = 1;  // the pattern nearest to its colour
  std::string color;   // as written, upper case; empty when there is none
  int line = 0;

  // Two definitions that a flow cannot tell apart.
  bool SameValues(const Material& other) const {
    return type == other.type && permittivity == other.permittivity &&
           lossTangent == other.lossTangent && conductivity == other.conductivity &&
           rs == other.rs && color == other.color;
  }
};

struct Dielectric {
  std::string name;
  const Material* material;
  double thickness;  // µm
  int line;
};

enum class LayerKind { Conductor, Sheet, Via };

struct Layer {
  std::string name;
  LayerKind kind;
  double zmin, zmax;  // µm above the bottom of the dielectrics
  const Material* material;
  std::string gdsLayer;
  int line;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

double RoundedThickness(double t) {
  // Differences of positions carry the noise of binary fractions; a femtometre is far below
  // any layer, and the rounding keeps texts such as 0.4 from reading 0.400000000000006.
  return std::nearbyint(t * 1e9) / 1e9;
}

class EmXmlReader {
 public:
  EmXmlReader(std::string_view text, const std::string& fileName, model::LoadReport* report)
      : text_(text), fileName_(fileName), report_(report) {}

  std::string Run(model::Tstak& result) {
    XmlElement root;
    try {
      root = ParseXml(text_);
    } catch (const XmlError& e) {
      throw ImportError(fileName_, static_cast<size_t>(e.line()),
                        std::string("not readable as XML: ") + e.what());
    }
    if (root.name != "Stackup") {
      Fail(root, "the root element is <" + root.name + ">, not <Stackup>: not an EM stack-up file");
    }
    const XmlElement* elayers = nullptr;
    for (const XmlElement& child : root.children) {
      if (child.name == "Materials") {
        ReadMaterials(child);
      } else if (child.name == "ELayers") {
        elayers = &child;
      } else if (child.name == "Variables") {
        NotLoaded(child.line, "the variables (schema 3.x): " + Names(child));
      } else if (child.name == "DerivedLayers") {
        NotLoaded(child.line, "the derived layers (schema 3.x): " + Names(child));
      } else {
        NotLoaded(child.line, "the element <" + child.name + ">");
      }
    }
    if (!elayers) Fail(root, "<Stackup> has no <ELayers>");
    ReadELayers(*elayers);
    // Everything needed is copied out: the tree goes before the stack-up is built.
    root = XmlElement();
    Build(result);
    std::string message;
    auto list = [&](std::vector<std::pair<int, std::string>>& items, const std::string& title) {
      if (items.empty()) return;
      std::stable_sort(items.begin(), items.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      if (!message.empty()) message += "\r\n";
      message += fileName_ + ": " + title;
      for (const auto& [line, item] : items) {
        message += "\r\nline " + std::to_string(line) + ": " + item;
      }
    };
    // The file did load: say what came in before what was left out.
    auto count = [](size_t n, const char* one, const char* many) {
      return (n == 0 ? std::string("no") : std::to_string(n)) + " " + (n == 1 ? one : many);
    };
    list(notLoaded_, "read: " + count(result.DielectricList.size(), "dielectric", "dielectrics") +
                         ", " + count(result.MetalList.size(), "metal", "metals") + " and " +
                         count(result.ViaList.size(), "via", "vias") +
                         ". Left out, as a stack-up cannot hold them:");
    list(readNotes_, "read with notes:");
    return message;
  }

 private:
  [[noreturn]] void Fail(const XmlElement& element, const std::string& what) const {
    throw ImportError(fileName_, static_cast<size_t>(element.line), what);
  }

  void NotLoaded(int line, std::string what) {
    if (report_) report_->Note(line, what, model::Severity::Warning);
    notLoaded_.emplace_back(line, std::move(what));
  }

  // Read, but not exactly as written: the user is told.
  void ReadNote(int line, std::string what) {
    if (report_) report_->Note(line, what, model::Severity::Note);
    readNotes_.emplace_back(line, std::move(what));
  }

  // "<Dielectric Name="Oxide">" for messages.
  static std::string Label(const XmlElement& element) {
    const std::string* name = element.Attribute("Name");
    return "<" + element.name + (name ? " Name=\"" + *name + "\"" : std::string()) + ">";
  }

  static std::string Names(const XmlElement& element) {
    std::string names;
    for (const XmlElement& child : element.children) {
      const std::string* name = child.Attribute("Name");
      if (!names.empty()) names += ", ";
      names += name ? *name : "<" + child.name + ">";
    }
    return names.empty() ? "(none)" : names;
  }

  const std::string& Required(const XmlElement& element, const char* attribute) const {
    const std::string* value = element.Attribute(attribute);
    if (!value) Fail(element, Label(element) + " has no attribute " + attribute);
    return *value;
  }

  // A number attribute; `fallback` when it is absent, or an error when it is required.
  double Number(const XmlElement& element, const char* attribute,
                std::optional<double> fallback = std::nullopt) const {
    const std::string* value = element.Attribute(attribute);
    if (!value) {
      if (fallback) return *fallback;
      Fail(element, Label(element) + " has no attribute " + attribute);
    }
    std::string_view text = *value;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '=') {
      Fail(element, Label(element) + " " + attribute + "=\"" + *value +
                        "\" is an expression of schema 3.x variables, which is not read");
    }
    try {
      if (!text.empty()) {
        const double number = model::StrToFloatInf(text);
        if (std::isfinite(number)) return number;
      }
    } catch (const model::ECannotConvert&) {
    }
    Fail(element, Label(element) + " " + attribute + "=\"" + *value + "\" is not a number");
  }

  void ReadMaterials(const XmlElement& materials) {
    for (const XmlElement& element : materials.children) {
      if (element.name != "Material") {
        NotLoaded(element.line, "the element <" + element.name + "> in <Materials>");
        continue;
      }
      Material m;
      m.name = Required(element, "Name");
      m.type = model::UpperStr(Required(element, "Type"));
      m.permittivity = Number(element, "Permittivity", 1.0);
      m.lossTangent = Number(element, "DielectricLossTangent", 0.0);
      m.conductivity = Number(element, "Conductivity", 0.0);
      m.rs = Number(element, "Rs", 0.0);
      if (const std::string* color = element.Attribute("Color")) {
        int rgb[3];
        if (!ParseColor(*color, rgb)) {
          Fail(element, Label(element) + " Color=\"" + *color + "\" is not a colour RRGGBB");
        }
        m.colorIndex = model::NearestColorIndex(rgb[0], rgb[1], rgb[2]);
        m.color = model::UpperStr(color->front() == '#' ? color->substr(1) : *color);
      }
      m.line = element.line;
      // One flow's own file repeats a material word for word: the first is used.
      if (const Material* first = FindMaterial(m.name)) {
        const std::string lines =
            " (lines " + std::to_string(first->line) + " and " + std::to_string(m.line) + ")";
        if (!first->SameValues(m)) {
          Fail(element, "material " + m.name + " is defined twice, with different values" + lines);
        }
        ReadNote(m.line, "material " + m.name + " is defined twice with equal values" + lines +
                             "; read once");
        continue;
      }
      materialIndex_.emplace(model::UpperStr(m.name), materials_.size());
      materials_.push_back(std::move(m));
    }
  }

  static bool ParseColor(std::string_view text, int rgb[3]) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    for (int i = 0; i < 3; ++i) {
      int value = 0;
      for (char c : text.substr(static_cast<size_t>(2 * i), 2)) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return false;
        value = value * 16 + d;
      }
      rgb[i] = value;
    }
    return true;
  }

  // Material names are matched without letter case, as the flows' own tools do.
  const Material* FindMaterial(std::string_view name) const {
    const auto it = materialIndex_.find(model::UpperStr(name));
    return it == materialIndex_.end() ? nullptr : &materials_[it->second];
  }

  const Material& MaterialOf(const XmlElement& element) const {
    const std::string& name = Required(element, "Material");
    const Material* m = FindMaterial(name);
    if (!m) Fail(element, Label(element) + ": material " + name + " is not defined in <Materials>");
    return *m;
  }

  void ReadELayers(const XmlElement& elayers) {
    const std::string* unit = elayers.Attribute("LengthUnit");
    struct Unit {
      std::string_view name;
      double factor;
    };
    static constexpr Unit kUnits[] = {{"um", 1},  {"nm", 1e-3},  {"mm", 1e3},   {"cm", 1e4},
                                      {"m", 1e6}, {"mil", 25.4}, {"in", 25400}, {"micron", 1}};
    if (unit) {
      const std::string lower = Lower(*unit);
      auto it = std::find_if(std::begin(kUnits), std::end(kUnits),
                             [&](const Unit& u) { return u.name == lower; });
      if (it == std::end(kUnits)) Fail(elayers, "LengthUnit=\"" + *unit + "\" is not a known unit");
      factor_ = it->factor;
    }
    const XmlElement* dielectrics = nullptr;
    const XmlElement* layers = nullptr;
    for (const XmlElement& child : elayers.children) {
      if (child.name == "Dielectrics") {
        dielectrics = &child;
      } else if (child.name == "Layers") {
        layers = &child;
      } else {
        NotLoaded(child.line, "the element <" + child.name + "> in <ELayers>");
      }
    }
    if (!dielectrics) Fail(elayers, "<ELayers> has no <Dielectrics>");
    for (const XmlElement& element : dielectrics->children) ReadDielectric(element);
    if (!layers) return;
    double offset = 0;
    for (const XmlElement& element : layers->children) {
      if (element.name == "Substrate") offset = Number(element, "Offset", 0.0) * factor_;
    }
    for (const XmlElement& element : layers->children) {
      if (element.name == "Layer") {
        ReadLayer(element, offset);
      } else if (element.name != "Substrate") {
        NotLoaded(element.line, "the element <" + element.name + "> in <Layers>");
      }
    }
  }

  void ReadDielectric(const XmlElement& element) {
    if (element.name != "Dielectric") {
      NotLoaded(element.line, "the element <" + element.name + "> in <Dielectrics>");
      return;
    }
    // The stack is built from the thicknesses; a dielectric placed otherwise would move every
    // face under it, so it cannot be left out like a layer.
    if (element.Attribute("Reference")) {
      Fail(element, Label(element) +
                        " is positioned relative to another dielectric (schema 3.x), which is "
                        "not read");
    }
    if (!element.Attribute("Thickness") && element.Attribute("Zmin")) {
      Fail(element, Label(element) + " is placed by Zmin and Zmax, which is not read");
    }
    Dielectric d{Required(element, "Name"), &MaterialOf(element), 0, element.line};
    d.thickness = Number(element, "Thickness") * factor_;
    if (d.thickness < 0 || d.thickness > kFarthestUm) {
      Fail(element, Label(element) + " has a thickness out of range");
    }
    dielectrics_.push_back(std::move(d));
  }

  void ReadLayer(const XmlElement& element, double offset) {
    const std::string& name = Required(element, "Name");
    const std::string type = Lower(Required(element, "Type"));
    if (type == "dielectric") {
      NotLoaded(element.line, "layer " + name + ": a dielectric brick inside the dielectrics");
      return;
    }
    if (type != "conductor" && type != "via" && type != "sheet") {
      Fail(element, Label(element) + ": unknown layer type \"" + Required(element, "Type") +
                        "\" (known: conductor, via, sheet, dielectric)");
    }
    if (const std::string* reference = element.Attribute("Reference")) {
      NotLoaded(element.line,
                "layer " + name + ": positioned relative to " + *reference + " (schema 3.x)");
      return;
    }
    Layer layer{name, LayerKind::Conductor, 0, 0, nullptr, {}, element.line};
    layer.zmin = Number(element, "Zmin") * factor_ + offset;
    layer.zmax = Number(element, "Zmax") * factor_ + offset;
    // Within a kilometre of the stack's bottom, so the air band added for it is a thickness
    // the file can hold.
    if (!(std::abs(layer.zmin) <= kFarthestUm) || !(std::abs(layer.zmax) <= kFarthestUm)) {
      Fail(element, Label(element) + " lies out of range");
    }
    if (layer.zmax < layer.zmin) {
      Fail(element, Label(element) + " has Zmax below Zmin");
    }
    layer.material = &MaterialOf(element);
    // A film of a dielectric drawn on a layout layer (a capacitor's insulator) is a brick of
    // that dielectric, not a metal.
    if (layer.material->type == "DIELECTRIC") {
      NotLoaded(element.line, "layer " + name + ": a dielectric brick (material " +
                                  layer.material->name + " is a dielectric), not a metal");
      return;
    }
    const double gds = Number(element, "Layer");
    if (gds < 0 || gds > 65535 || gds != std::floor(gds)) {
      Fail(element, Label(element) + " Layer=\"" + Required(element, "Layer") +
                        "\" is not a GDSII layer number");
    }
    // The flows take data type 0.
    layer.gdsLayer = std::to_string(static_cast<int>(gds)) + ";0";
    // Zmin = Zmax makes a sheet, whatever the type says.
    if (std::fabs(layer.zmax - layer.zmin) <= kEmXmlZTolerance) {
      layer.kind = LayerKind::Sheet;
      layer.zmax = layer.zmin;
    } else if (type == "sheet") {
      Fail(element, Label(element) + " is a sheet, but its Zmin and Zmax differ");
    } else {
      layer.kind = type == "via" ? LayerKind::Via : LayerKind::Conductor;
    }
    layers_.push_back(std::move(layer));
  }

  static std::string Z(double z) { return model::FloatToGeneral(RoundedThickness(z)); }

  static Material AirMaterial() {
    Material air;
    air.name = "Air";
    air.type = "DIELECTRIC";
    return air;
  }

  // A board's copper lies above and below its laminate: air bands of the thickness needed are
  // added on top and underneath, so every metal keeps its z.
  void AddAirBands(double top) {
    const double tol = kEmXmlZTolerance;
    double low = 0, high = top;
    for (const Layer& layer : layers_) {
      low = std::min(low, layer.zmin);
      high = std::max(high, layer.zmax);
    }
    const bool above = high > top + tol, below = low < -tol;
    if (!above && !below) return;
    // Names of their own, as the flows want every dielectric's: "Air", else "Air_2", ...
    std::vector<std::string> taken;
    for (const Dielectric& d : dielectrics_) taken.push_back(model::UpperStr(d.name));
    auto freeName = [&taken]() {
      std::string name = "Air";
      for (int n = 2; std::find(taken.begin(), taken.end(), model::UpperStr(name)) != taken.end();
           ++n) {
        name = "Air_" + std::to_string(n);
      }
      taken.push_back(model::UpperStr(name));
      return name;
    };
    auto noteEach = [&](const std::string& band, double thickness, const char* where,
                        const auto& lies) {
      for (const Layer& layer : layers_) {
        if (!lies(layer)) continue;
        ReadNote(layer.line, "layer " + layer.name + " lies " + where + " the dielectrics (z " +
                                 Z(layer.zmin) + " to " + Z(layer.zmax) + " µm): an air band \"" +
                                 band + "\" of " + Z(thickness) + " µm is added " + where +
                                 " them");
      }
    };
    if (above) {
      const double thickness = RoundedThickness(high - top);
      const std::string name = freeName();
      noteEach(name, thickness, "above", [&](const Layer& l) { return l.zmax > top + tol; });
      const int line = dielectrics_.empty() ? 0 : dielectrics_.front().line;
      dielectrics_.insert(dielectrics_.begin(), Dielectric{name, &air_, thickness, line});
    }
    if (below) {
      const double thickness = RoundedThickness(-low);
      const std::string name = freeName();
      noteEach(name, thickness, "below", [&](const Layer& l) { return l.zmin < -tol; });
      const int line = dielectrics_.empty() ? 0 : dielectrics_.back().line;
      dielectrics_.push_back(Dielectric{name, &air_, thickness, line});
      for (Layer& layer : layers_) {
        layer.zmin += thickness;
        layer.zmax += thickness;
      }
    }
  }

  // Adds air bands for what lies outside the dielectrics, then splits the dielectrics at every
  // metal's bottom and every via's ends, and places the entries on the faces.
  void Build(model::Tstak& result) {
    double top = 0;
    for (const Dielectric& d : dielectrics_) top += d.thickness;
    AddAirBands(top);
    top = 0;
    for (const Dielectric& d : dielectrics_) top += d.thickness;
    const double tol = kEmXmlZTolerance;
    std::vector<const Layer*> placed;
    std::vector<double> cuts;
    for (const Layer& layer : layers_) {
      const std::string where = " (z " + Z(layer.zmin) + " to " + Z(layer.zmax) + " µm)";
      if (layer.kind != LayerKind::Via && layer.zmin > top - tol) {
        NotLoaded(layer.line,
                  "layer " + layer.name + ": on the top face, with no dielectric above it" + where);
      } else {
        placed.push_back(&layer);
        cuts.push_back(layer.zmin);
        if (layer.kind == LayerKind::Via) cuts.push_back(layer.zmax);
      }
    }
    std::sort(cuts.begin(), cuts.end());

    model::Tstak stak;
    std::vector<int> lines;
    // Each dielectric's bottom is the sum of those under it.
    std::vector<double> bottoms(dielectrics_.size());
    double z = 0;
    for (size_t i = dielectrics_.size(); i-- > 0;) {
      bottoms[i] = z;
      z += dielectrics_[i].thickness;
    }
    for (size_t i = 0; i < dielectrics_.size(); ++i) {
      const Dielectric& d = dielectrics_[i];
      const double low = bottoms[i];
      const double high = low + d.thickness;
      // Cut positions inside this layer, from the top down, relative to its bottom; the cuts
      // are sorted, so only those inside are visited.
      std::vector<double> inside;
      const auto first = std::upper_bound(cuts.begin(), cuts.end(), low + tol);
      const auto last = std::lower_bound(first, cuts.end(), high - tol);
      for (auto it = last; it != first;) {
        const double relative = RoundedThickness(*--it - low);
        if (inside.empty() || inside.back() - relative > tol) inside.push_back(relative);
      }
      double upper = d.thickness;
      for (size_t part = 0; part <= inside.size(); ++part) {
        const double lower = part < inside.size() ? inside[part] : 0.0;
        auto diel = model::TDielectric::CreateFromScratch();
        diel->name = d.name;
        diel->thickness = inside.empty() ? d.thickness : RoundedThickness(upper - lower);
        diel->erel = d.material->permittivity;
        diel->tane = d.material->lossTangent;
        diel->sigma = d.material->conductivity;
        stak.DielectricList.push_back(std::move(diel));
        lines.push_back(d.line);
        upper = lower;
      }
    }

    // The faces as the model sees them: level k is the bottom of dielectric k, -1 the top.
    const int n = stak.DielectricCount();
    std::vector<double> faceZ(static_cast<size_t>(n));
    z = 0;
    for (int k = n; k-- > 0;) {
      faceZ[static_cast<size_t>(k)] = z;
      z += stak.DielectricList[static_cast<size_t>(k)]->thickness;
    }
    const double stackTop = z;
    // faceZ falls as k grows: the faces within reach of z are found by bisection, and the
    // highest k among them wins, as a walk up from the bottom face would find it.
    auto levelAt = [&](double at) {
      if (std::fabs(at - stackTop) <= 2 * tol) return stak.LayerNumberToString(-1);
      const auto below = std::partition_point(faceZ.begin(), faceZ.end(),
                                              [&](double f) { return f > at + 2 * tol; });
      auto it =
          std::partition_point(below, faceZ.end(), [&](double f) { return f >= at - 2 * tol; });
      if (it != below) return stak.LayerNumberToString(static_cast<int>(it - faceZ.begin()) - 1);
      return std::string();  // cannot happen: every cut is a face now
    };

    std::vector<int> metalLines, viaLines;
    for (const Layer* layer : placed) {
      const Material& m = *layer->material;
      if (layer->kind == LayerKind::Via) {
        auto via = model::TVia::CreateFromScratch();
        via->MetalName = m.name;
        via->LayerName = layer->name;
        via->GDSLayer = layer->gdsLayer;
        via->color = m.colorIndex;
        via->sigma = m.conductivity;
        via->SonLevel = levelAt(layer->zmax);
        via->SonToLevel = levelAt(layer->zmin);
        stak.ViaList.push_back(std::move(via));
        viaLines.push_back(layer->line);
        continue;
      }
      auto metal = model::TMetal::CreateFromScratch();
      metal->MetalName = m.name;
      metal->LayerName = layer->name;
      metal->GDSLayer = layer->gdsLayer;
      metal->color = m.colorIndex;
      metal->sigma = m.conductivity;
      metal->SonLevel = levelAt(layer->zmin);
      if (layer->kind == LayerKind::Conductor) {
        metal->SonMetalType = "ThickMetalModel";
        metal->thickness = RoundedThickness(layer->zmax - layer->zmin);
      } else if (m.rs > 0 && m.conductivity > 0 && !model::ReachesInfLimit(m.conductivity)) {
        // A sheet of a conductor with its sheet resistance: a thin metal of that thickness.
        metal->SonMetalType = "Normal";
        metal->thickness = 1e6 / (m.conductivity * m.rs);
      } else if (m.rs > 0) {
        metal->SonMetalType = "Resistor";
        metal->Rdc = m.rs;
      } else {
        metal->SonMetalType = "Normal";
      }
      stak.MetalList.push_back(std::move(metal));
      metalLines.push_back(layer->line);
    }
    if (report_) {
      report_->lines.dielectrics = lines;
      report_->lines.metals = metalLines;
      report_->lines.vias = viaLines;
    }
    result = std::move(stak);
  }

  std::string_view text_;
  const std::string& fileName_;
  model::LoadReport* report_;
  double factor_ = 1;  // µm per length unit
  std::vector<Material> materials_;
  std::unordered_map<std::string, size_t> materialIndex_;  // upper-case name to its material
  std::vector<Dielectric> dielectrics_;
  std::vector<Layer> layers_;
  std::vector<std::pair<int, std::string>> notLoaded_;  // line and what
  std::vector<std::pair<int, std::string>> readNotes_;
  const Material air_ = AirMaterial();
};

}  // namespace

std::string ImportEmXml(model::Tstak& stak, std::string_view text, const std::string& fileName,
                        model::LoadReport* report) {
  std::string repaired;
  text = model::ReadableUtf8(text, repaired, report);
  std::string message = EmXmlReader(text, fileName, report).Run(stak);
  model::CleanEntryNames(stak, report);
  return message;
}

}  // namespace interchange
