#include "interchange/apply_kicad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "interchange/import_error.h"
#include "interchange/import_kicad.h"
#include "interchange/sexpr.h"
#include "model/stak_names.h"
#include "model/text_file.h"

namespace interchange {

namespace {

// The first KiCad version (8.0) that writes one token per line, indented by tabs.
constexpr long kFirstTabbedVersion = 20240108;
// A board's lengths are whole nanometres: closer values are the same length.
constexpr double kSameMm = 0.5e-6;
constexpr int kMaxCoppers = 32;

// A stack-up that does not fit a board; the callers add whose board.
class Unfit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// ---- Numbers and strings as KiCad writes them ----

std::string Trimmed(std::string text) {
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

// Millimetres to the nanometre, without trailing zeros: "0.035", "1.6", "1".
std::string MmText(double mm) {
  // Room for the largest double in plain digits.
  char buffer[400];
  const double rounded = std::round(mm * 1e6) / 1e6;
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return model::FloatToGeneral(mm);
  return Trimmed(std::string(buffer, result.ptr));
}

// A plain decimal of as many digits as the value needs: "4.5", "0.0098", "0".
std::string ValueText(double value) {
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return model::FloatToGeneral(value);
  return Trimmed(std::string(buffer, result.ptr));
}

// A quoted string of the board file: quotes and backslashes escaped, a line end as \n, any
// other control character replaced (the reader would keep it, and it would break a line).
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (model::IsControlCharacter(c)) {
      out += model::kControlReplacement;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A property's number as the board has it; not set where the item leaves it out.
struct Number {
  bool set = false;
  double value = 0;
  double Or(double fallback) const { return set ? value : fallback; }
};

Number NumberOf(const SNode* list) {
  if (!list || list->items.size() < 2 || list->items[1].isList) return {};
  try {
    const double value = model::StrToFloatInf(list->items[1].atom);
    if (std::isfinite(value)) return {true, value};
  } catch (const model::ECannotConvert&) {
  }
  return {};
}

// A material name as the reader makes it a dielectric's name.
std::string ReadName(std::string text) {
  model::ReplaceControlCharacters(text);
  model::RepairUtf8(text, nullptr);
  return model::QuotedFieldText(text);
}

bool SameMm(double a, double b) {
  return std::abs(a - b) < std::max(kSameMm, 1e-12 * std::max(std::abs(a), std::abs(b)));
}

bool SameValue(double a, double b) {
  return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// ---- What the stack-up asks of a board ----

struct Layer {
  double mm = 0;
  std::string name;
  double er = 1;
  double tand = 0;
};

struct Copper {
  double mm = 0;
  std::string label;      // the metal's layer name (else its name), for messages
  std::string layerName;  // the metal's layer name
  std::string kicadName;  // the KiCad layer it was read from, if the stack-up tells
};

struct Target {
  std::vector<Copper> coppers;           // top first
  std::vector<std::vector<Layer>> gaps;  // the dielectrics between copper i and i + 1
  // The dielectrics between the space above the board and the top copper (the last one less
  // the copper, the front solder mask of a board), and those below the bottom copper (the
  // first one the back solder mask).
  std::vector<Layer> above, below;
  std::string air;                   // the layer taken for the space above the board
  std::vector<std::string> leftOut;  // entries no board layer takes
  std::string problem;               // why no board takes it; empty when one does
};

std::string Um(double um) {
  return model::FloatToGeneral(um) + " µm";
}

// A kilometre: more than any board, and far less than a file's millimetres can spell.
constexpr double kLongestUm = 1e9;

// The stack-up read backwards the way ImportKicad builds one (see ApplyToKicadBoard). A
// stack-up no board takes says why in `problem`, which a copper count that differs goes before.
Target TargetOf(const model::Tstak& stak) {
  Target target;
  const int count = stak.DielectricCount();
  std::map<int, std::vector<const model::TMetal*>> faces;
  for (const auto& metal : stak.MetalList) {
    if (metal->SonLevel.empty()) continue;  // not placed: in no cross-section
    const int k = stak.LayerStringToNumber(metal->SonLevel);
    const int face = stak.FaceNumber(metal->SonLevel);
    if (k < -1 || face < -1 || face >= count) {
      target.leftOut.push_back("metal \"" + metal->LayerName + "\": on level \"" + metal->SonLevel +
                               "\", which the stack-up does not have");
      continue;
    }
    faces[face].push_back(metal.get());
  }
  std::vector<int> levels;
  for (const auto& [face, metals] : faces) {
    // One copper layer per level: the metal read from a KiCad copper layer, else the first.
    auto chosen = std::find_if(metals.begin(), metals.end(),
                               [](const model::TMetal* m) { return EndsWith(m->DXFLayer, ".Cu"); });
    if (chosen == metals.end()) chosen = metals.begin();
    for (const model::TMetal* m : metals) {
      if (m == *chosen) continue;
      target.leftOut.push_back("metal \"" + m->LayerName + "\": on the level of \"" +
                               (*chosen)->LayerName + "\", and a board has one copper per level");
    }
    const model::TMetal& m = **chosen;
    if (!(std::abs(m.thickness) <= kLongestUm) && target.problem.empty()) {
      target.problem = "the metal \"" + m.LayerName + "\" is " +
                       model::FloatToGeneral(m.thickness) +
                       " µm thick, more than any board can hold";
    }
    target.coppers.push_back({m.thickness / 1000, m.LayerName.empty() ? m.MetalName : m.LayerName,
                              m.LayerName,
                              EndsWith(m.DXFLayer, ".Cu") ? m.DXFLayer : std::string()});
    levels.push_back(face);
  }
  auto layer = [&](int index) {
    const model::TDielectric& d = *stak.DielectricList[static_cast<size_t>(index)];
    if (!(d.thickness >= 0 && d.thickness <= kLongestUm && std::isfinite(d.erel) &&
          std::isfinite(d.tane)) &&
        target.problem.empty()) {
      target.problem = "the dielectric \"" + d.name +
                       "\" has a thickness, permittivity or loss tangent no board can hold (" +
                       model::FloatToGeneral(d.thickness) + " µm, " +
                       model::FloatToGeneral(d.erel) + ", " + model::FloatToGeneral(d.tane) + ")";
    }
    return Layer{d.thickness / 1000, d.name, d.erel, d.tane};
  };
  // The copper grows up into the layer above its level: that layer less the copper.
  auto under = [&](int index, size_t copper) {
    Layer l = layer(index);
    // The reader added it whatever its sign; a copper of no thickness adds nothing.
    const double cu = std::isfinite(target.coppers[copper].mm) ? target.coppers[copper].mm : 0;
    if (!(l.mm - cu > 0) && target.problem.empty()) {
      target.problem = "the metal \"" + target.coppers[copper].label + "\" is " + Um(cu * 1000) +
                       " thick, no thinner than the dielectric \"" + l.name + "\" (" +
                       Um(l.mm * 1000) + ") it grows into, so nothing would be left of that layer";
    }
    l.mm -= cu;
    return l;
  };
  if (levels.empty()) return target;
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    std::vector<Layer> gap;
    for (int d = levels[i] + 1; d < levels[i + 1]; ++d) gap.push_back(layer(d));
    gap.push_back(under(levels[i + 1], i + 1));
    target.gaps.push_back(std::move(gap));
  }
  // Above the top copper: the space above the board, then the front solder mask.
  const int top = levels.front();
  if (top >= 0) target.air = stak.DielectricList[0]->name;
  for (int d = 1; d < top; ++d) target.above.push_back(layer(d));
  if (top >= 1) target.above.push_back(under(top, 0));
  for (int d = levels.back() + 1; d < count; ++d) target.below.push_back(layer(d));
  return target;
}

// ---- The board's stack-up block, where each value is ----

enum class Kind { Copper, Mask, Dielectric, Other };

struct Ply {
  const SNode* start = nullptr;  // its "addsublayer"; null for the first ply
  std::vector<const SNode*> lists;
  const SNode* thickness = nullptr;
  const SNode* material = nullptr;
  const SNode* epsilonR = nullptr;
  const SNode* lossTangent = nullptr;
  size_t end = 0;  // one past its last token
};

struct Item {
  Kind kind = Kind::Other;
  std::string name;
  std::string type;
  const SNode* node = nullptr;
  std::vector<Ply> plies;
  std::string sep;  // what stands between two of its tokens
};

const SNode* PropertyValue(const SNode* list) {
  return list && list->items.size() >= 2 && !list->items[1].isList ? &list->items[1] : nullptr;
}

// The indentation of the line a node starts on, when nothing but blanks stands before it.
std::optional<std::string> LineIndent(std::string_view text, size_t at) {
  size_t start = at;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  const std::string_view lead = text.substr(start, at - start);
  if (lead.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::string(lead);
}

struct Style {
  bool multiLine = false;  // one token a line, as KiCad 8 and later write
  std::string unit = "  ";
};

std::vector<Item> ItemsOf(const SNode& stackup, std::string_view text, const Style& style) {
  std::vector<Item> items;
  for (const SNode& child : stackup.items) {
    if (!child.isList || child.Head() != "layer" || child.items.size() < 2 ||
        child.items[1].isList) {
      continue;
    }
    Item item;
    item.node = &child;
    item.name = child.items[1].atom;
    item.kind = EndsWith(item.name, ".SilkS") || EndsWith(item.name, ".Paste") ? Kind::Other
                : EndsWith(item.name, ".Cu")                                   ? Kind::Copper
                : EndsWith(item.name, ".Mask")                                 ? Kind::Mask
                                                                               : Kind::Dielectric;
    if (child.items.size() > 2) {
      item.sep =
          std::string(text.substr(child.items[1].end, child.items[2].begin - child.items[1].end));
    } else {
      item.sep =
          style.multiLine ? "\n" + LineIndent(text, child.begin).value_or("") + style.unit : " ";
    }
    item.plies.emplace_back();
    item.plies.back().end = child.items[1].end;
    for (size_t i = 2; i < child.items.size(); ++i) {
      const SNode& p = child.items[i];
      if (!p.isList) {
        if (p.atom == "addsublayer" && item.kind == Kind::Dielectric) {
          item.plies.emplace_back();
          item.plies.back().start = &p;
        }
        item.plies.back().end = p.end;
        continue;
      }
      Ply& ply = item.plies.back();
      ply.lists.push_back(&p);
      ply.end = p.end;
      const std::string& head = p.Head();
      if (head == "thickness") {
        ply.thickness = &p;
      } else if (head == "material") {
        ply.material = &p;
      } else if (head == "epsilon_r") {
        ply.epsilonR = &p;
      } else if (head == "loss_tangent") {
        ply.lossTangent = &p;
      } else if (head == "type" && p.items.size() >= 2) {
        item.type = p.items[1].atom;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

// ---- Edits of the text, applied at once ----

class Splice {
 public:
  void Replace(size_t at, size_t length, std::string text) {
    edits_.push_back({at, length, std::move(text), edits_.size()});
  }
  void Insert(size_t at, std::string text) { Replace(at, 0, std::move(text)); }
  bool empty() const { return edits_.empty(); }

  std::string ApplyTo(std::string_view text) const {
    std::vector<const Edit*> order;
    for (const Edit& e : edits_) order.push_back(&e);
    // Insertions at a place go before a removal starting there, each kind in the order given.
    std::sort(order.begin(), order.end(), [](const Edit* a, const Edit* b) {
      if (a->at != b->at) return a->at < b->at;
      if ((a->length > 0) != (b->length > 0)) return a->length == 0;
      return a->seq < b->seq;
    });
    std::string out;
    out.reserve(text.size() + 1024);
    size_t pos = 0;
    for (const Edit* e : order) {
      out.append(text.substr(pos, e->at - pos));
      out += e->text;
      pos = e->at + e->length;
    }
    out.append(text.substr(pos));
    return out;
  }

 private:
  struct Edit {
    size_t at;
    size_t length;
    std::string text;
    size_t seq;
  };
  std::vector<Edit> edits_;
};

// ---- Setting the values into the block ----

// The reader's defaults for what an item leaves out.
struct Defaults {
  double er;
  double tand;
};
constexpr Defaults kDielectricDefaults{kKicadDefaultEpsilonR, kKicadDefaultLossTangent};
constexpr Defaults kMaskDefaults{kKicadDefaultMaskEpsilonR, 0};

// KiCad's order of an item's properties; a missing one is written after those before it.
constexpr std::string_view kPropertyOrder[] = {"type",     "color",     "thickness",
                                               "material", "epsilon_r", "loss_tangent"};

size_t OrderOf(std::string_view head) {
  for (size_t i = 0; i < std::size(kPropertyOrder); ++i) {
    if (kPropertyOrder[i] == head) return i;
  }
  return std::size(kPropertyOrder);
}

class BlockEditor {
 public:
  BlockEditor(std::string_view text, Splice& splice, ApplyReport& report)
      : text_(text), splice_(splice), report_(report) {}

  double delta() const { return deltaMm_; }
  bool changed() const { return !splice_.empty(); }

  void Copper(const Item& item, const interchange::Copper& copper) {
    const Ply& ply = item.plies.front();
    // A sheet says nothing of the copper's thickness: the board's stays.
    if (!(copper.mm > 0 && std::isfinite(copper.mm))) {
      report_.notes.push_back("the metal \"" + copper.label + "\" has no thickness: " + item.name +
                              " keeps its own");
      Unchanged(item.name);
      return;
    }
    const Number now = NumberOf(ply.thickness);
    const double before = now.Or(kKicadDefaultCopperMm);
    if (SameMm(before, copper.mm)) {
      Unchanged(item.name);
      return;
    }
    SetProperty(item, ply, ply.thickness, "thickness", MmText(copper.mm));
    Change(item.name + " thickness",
           now.set ? MmText(before) + " mm" : "not set (" + MmText(before) + " mm)",
           MmText(copper.mm) + " mm");
    deltaMm_ += std::round(copper.mm * 1e6) / 1e6 - before;
  }

  // One ply (or a mask) set to a layer of the stack-up.
  void SetPly(const Item& item, const Ply& ply, const std::string& label, const Layer& layer,
              const Defaults& defaults) {
    const Number mm = NumberOf(ply.thickness);
    const Number er = NumberOf(ply.epsilonR);
    const Number tand = NumberOf(ply.lossTangent);
    const SNode* materialAtom = PropertyValue(ply.material);
    const std::string material = materialAtom ? materialAtom->atom : std::string();
    const std::string name = ReadName(material.empty() ? item.name : material);
    const bool setMm = !mm.set || !SameMm(mm.value, layer.mm);
    const bool setEr = !SameValue(er.Or(defaults.er), layer.er);
    const bool setTand = !SameValue(tand.Or(defaults.tand), layer.tand);
    // KiCad keeps epsilon_r and loss_tangent only beside a material.
    const bool setMaterial = name != layer.name || ((setEr || setTand) && material.empty());
    if (!setMm && !setEr && !setTand && !setMaterial) {
      Unchanged(label);
      return;
    }
    auto shown = [](const Number& value, double fallback) {
      return value.set ? ValueText(value.value) : "not set (" + ValueText(fallback) + ")";
    };
    if (setMm) {
      SetProperty(item, ply, ply.thickness, "thickness", MmText(layer.mm));
      Change(label + " thickness", mm.set ? MmText(mm.value) + " mm" : "not set",
             MmText(layer.mm) + " mm");
      deltaMm_ += std::round(layer.mm * 1e6) / 1e6 - std::max(0.0, mm.Or(0));
    }
    if (setMaterial) {
      SetProperty(item, ply, ply.material, "material", Quoted(layer.name));
      Change(label + " material", material.empty() ? "not set" : material, layer.name);
    }
    if (setEr || (setMaterial && !er.set)) {
      SetProperty(item, ply, ply.epsilonR, "epsilon_r", ValueText(layer.er));
      if (setEr) Change(label + " εr", shown(er, defaults.er), ValueText(layer.er));
    }
    if (setTand || (setMaterial && !tand.set)) {
      SetProperty(item, ply, ply.lossTangent, "loss_tangent", ValueText(layer.tand));
      if (setTand)
        Change(label + " loss tangent", shown(tand, defaults.tand), ValueText(layer.tand));
    }
  }

  // A dielectric layer whose plies become the gap's layers, in order: the plies both have are
  // set in place (keeping their locks and colours), the board's further plies removed, the
  // stack-up's further layers added as plies.
  void Replies(const Item& item, const std::vector<Layer>& gap) {
    const std::string label = Label(item);
    const size_t had = item.plies.size();
    const size_t kept = std::min(had, gap.size());
    for (size_t p = 0; p < kept; ++p) {
      SetPly(item, item.plies[p], gap.size() > 1 ? label + " ply " + std::to_string(p + 1) : label,
             gap[p], kDielectricDefaults);
    }
    const size_t from = item.plies[kept - 1].end;
    if (had > kept) {
      for (size_t p = kept; p < had; ++p) {
        deltaMm_ -= std::max(0.0, NumberOf(item.plies[p].thickness).Or(0));
      }
      splice_.Replace(from, item.plies.back().end - from, "");
    }
    std::string added;
    for (size_t i = kept; i < gap.size(); ++i) {
      const Layer& l = gap[i];
      added += " addsublayer" + item.sep + "(thickness " + MmText(l.mm) + ")" + item.sep +
               "(material " + Quoted(l.name) + ")" + item.sep + "(epsilon_r " + ValueText(l.er) +
               ")" + item.sep + "(loss_tangent " + ValueText(l.tand) + ")";
      deltaMm_ += std::round(l.mm * 1e6) / 1e6;
    }
    if (!added.empty()) splice_.Insert(from, added);
    if (had != gap.size()) {
      Change(label + " plies", std::to_string(had), std::to_string(gap.size()));
    }
  }

  // "dielectric 2 (core)"; a mask by its name alone.
  static std::string Label(const Item& item) {
    return item.type.empty() || item.kind != Kind::Dielectric ? item.name
                                                              : item.name + " (" + item.type + ")";
  }

  const std::vector<std::string>& unchanged() const { return unchanged_; }

 private:
  void Unchanged(const std::string& label) { unchanged_.push_back(label); }

  void Change(std::string what, std::string before, std::string after) {
    report_.changes.push_back({std::move(what), std::move(before), std::move(after)});
  }

  // Sets a property's value in place, or writes the property after those KiCad writes before it.
  void SetProperty(const Item& item, const Ply& ply, const SNode* list, std::string_view head,
                   const std::string& value) {
    if (const SNode* atom = PropertyValue(list)) {
      splice_.Replace(atom->begin, atom->end - atom->begin, value);
      return;
    }
    const std::string written = "(" + std::string(head) + " " + value + ")";
    if (list) {
      splice_.Replace(list->begin, list->end - list->begin, written);
      return;
    }
    const size_t order = OrderOf(head);
    size_t at = ply.start ? ply.start->end : item.node->items[1].end;
    for (const SNode* p : ply.lists) {
      if (OrderOf(p->Head()) < order) at = p->end;
    }
    splice_.Insert(at, item.sep + written);
  }

  std::string_view text_;
  Splice& splice_;
  ApplyReport& report_;
  double deltaMm_ = 0;
  std::vector<std::string> unchanged_;
};

// The sum of the layers' thicknesses as the reader adds them up.
double LayerSum(const std::vector<Item>& items) {
  double sum = 0;
  for (const Item& item : items) {
    if (item.kind == Kind::Other) continue;
    for (const Ply& ply : item.plies) {
      const double mm =
          NumberOf(ply.thickness).Or(item.kind == Kind::Copper ? kKicadDefaultCopperMm : 0);
      if (mm > 0) sum += mm;
    }
  }
  return sum;
}

std::string CountText(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

struct BlockResult {
  double oldSum = 0;
  double newSum = 0;
};

// Sets the target's values into the stack-up block at `stackup` of `text`, item by item in
// file order.
BlockResult EditBlock(const SNode& stackup, std::string_view text, const Style& style,
                      const Target& target, Splice& splice, ApplyReport& report) {
  const std::vector<Item> items = ItemsOf(stackup, text, style);
  std::vector<size_t> coppers;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == Kind::Copper) coppers.push_back(i);
  }
  if (coppers.size() != target.coppers.size()) {
    throw Unfit("the stack-up has " +
                CountText(target.coppers.size(), "copper layer", "copper layers") +
                " (levels holding a metal), the board " +
                CountText(coppers.size(), "copper layer", "copper layers"));
  }
  if (!target.problem.empty()) throw Unfit(target.problem);
  BlockEditor editor(text, splice, report);
  if (coppers.empty()) return {};

  // What each item gets, worked out first and written in file order: plies set to layers of
  // the stack-up, or a dielectric layer whose plies follow the stack-up's layers there.
  struct Assignment {
    const Ply* ply;
    const Layer* layer;
  };
  std::map<const Item*, std::vector<Assignment>> plan;
  std::map<const Item*, const std::vector<Layer>*> replies;
  // The plies of some thickness among items [from, to), as the reader takes them.
  auto pliesOf = [&](size_t from, size_t to) {
    std::vector<std::pair<const Item*, const Ply*>> plies;
    for (size_t i = from; i < to; ++i) {
      if (items[i].kind != Kind::Dielectric && items[i].kind != Kind::Mask) continue;
      for (const Ply& ply : items[i].plies) {
        if (NumberOf(ply.thickness).Or(0) > 0) plies.emplace_back(&items[i], &ply);
      }
    }
    return plies;
  };
  auto assign = [&](const std::vector<std::pair<const Item*, const Ply*>>& plies,
                    const std::vector<Layer>& layers) {
    for (size_t p = 0; p < plies.size(); ++p) {
      plan[plies[p].first].push_back({plies[p].second, &layers[p]});
    }
  };
  // Between two coppers: matched in order (a mask there too, which KiCad never writes); else
  // the one dielectric layer there takes the stack-up's layers as its plies.
  for (size_t c = 0; c + 1 < coppers.size(); ++c) {
    const auto plies = pliesOf(coppers[c] + 1, coppers[c + 1]);
    const std::vector<Layer>& layers = target.gaps[c];
    if (plies.size() == layers.size()) {
      assign(plies, layers);
      continue;
    }
    std::vector<const Item*> dielectrics;
    bool masks = false;
    for (size_t i = coppers[c] + 1; i < coppers[c + 1]; ++i) {
      if (items[i].kind == Kind::Dielectric) dielectrics.push_back(&items[i]);
      masks |= items[i].kind == Kind::Mask;
    }
    if (dielectrics.size() != 1 || masks) {
      throw Unfit("between " + items[coppers[c]].name + " and " + items[coppers[c + 1]].name +
                  " the board has " +
                  CountText(dielectrics.size(), "dielectric layer", "dielectric layers") + " of " +
                  CountText(plies.size(), "ply", "plies") + ", the stack-up " +
                  CountText(layers.size(), "dielectric", "dielectrics"));
    }
    replies[dielectrics.front()] = &layers;
  }
  // Above the top copper and below the bottom one: matched in order where the counts agree (a
  // solder mask each, as a rule); else the mask nearest the copper takes the layer next to it.
  const Item* front = nullptr;
  const Item* back = nullptr;
  for (size_t i = 0; i < coppers.front(); ++i) {
    if (items[i].kind == Kind::Mask) front = &items[i];
  }
  for (size_t i = items.size(); i-- > coppers.back() + 1;) {
    if (items[i].kind == Kind::Mask) back = &items[i];
  }
  auto outer = [&](const std::vector<std::pair<const Item*, const Ply*>>& plies,
                   const std::vector<Layer>& layers, const Item* mask, bool isAbove) {
    if (plies.size() == layers.size()) {
      assign(plies, layers);
      return;
    }
    const std::string where = isAbove ? "above the top copper" : "below the bottom copper";
    const Layer* nearest = layers.empty() ? nullptr : isAbove ? &layers.back() : &layers.front();
    for (const Layer& layer : layers) {
      if (&layer == nearest && mask) continue;
      report.notes.push_back(
          "the stack-up's \"" + layer.name + "\" " + where + " is left out: " +
          (mask ? "the board's one solder mask there takes \"" + nearest->name + "\""
                : std::string("the board has no solder mask there")));
    }
    if (mask && nearest) plan[mask] = {{&mask->plies.front(), nearest}};
  };
  outer(pliesOf(0, coppers.front()), target.above, front, true);
  outer(pliesOf(coppers.back() + 1, items.size()), target.below, back, false);

  size_t copper = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.kind == Kind::Copper) {
      const Copper& wanted = target.coppers[copper++];
      if (!wanted.kicadName.empty() && wanted.kicadName != item.name) {
        report.notes.push_back("the metal \"" + wanted.label + "\" (read from " + wanted.kicadName +
                               ") goes to " + item.name + ", copper " + std::to_string(copper) +
                               " from the top");
      }
      editor.Copper(item, wanted);
    } else if (auto reply = replies.find(&item); reply != replies.end()) {
      editor.Replies(item, *reply->second);
    } else if (auto assigned = plan.find(&item); assigned != plan.end()) {
      for (const Assignment& a : assigned->second) {
        const size_t index = static_cast<size_t>(a.ply - item.plies.data());
        const std::string label =
            item.plies.size() > 1 ? BlockEditor::Label(item) + " ply " + std::to_string(index + 1)
                                  : BlockEditor::Label(item);
        editor.SetPly(item, *a.ply, label, *a.layer,
                      item.kind == Kind::Mask ? kMaskDefaults : kDielectricDefaults);
      }
    } else if (item.kind == Kind::Mask) {
      report.kept.push_back(
          item.name + " as it is: the stack-up has no solder mask " +
          (i < coppers.front() ? "above its top copper" : "below its bottom copper"));
    }
  }

  if (!editor.unchanged().empty()) {
    std::string line = "unchanged: ";
    for (size_t i = 0; i < editor.unchanged().size(); ++i) {
      line += (i ? ", " : "") + editor.unchanged()[i];
    }
    report.kept.push_back(line);
  }
  const double oldSum = LayerSum(items);
  return {oldSum, oldSum + editor.delta()};
}

// ---- KiCad's default stack-up, for a board without a block and for a new board ----

struct Spec {
  std::vector<std::string> coppers;
  bool frontSilk = false, frontPaste = false, frontMask = false;
  bool backMask = false, backPaste = false, backSilk = false;
  double dielectricMm = 0;
};

// The block as KiCad writes it: "(stackup" to its ")", its inner lines indented from `indent`.
std::string DefaultBlock(const Spec& spec, const Style& style, const std::string& indent) {
  const std::string inner = indent + style.unit;
  std::string out = "(stackup";
  auto layer = [&](const std::string& name, std::vector<std::string> properties) {
    out += "\n" + inner + "(layer " + Quoted(name);
    for (const std::string& p : properties) {
      out += style.multiLine ? "\n" + inner + style.unit + p : " " + p;
    }
    out += style.multiLine ? "\n" + inner + ")" : ")";
  };
  if (spec.frontSilk) layer("F.SilkS", {"(type \"Top Silk Screen\")"});
  if (spec.frontPaste) layer("F.Paste", {"(type \"Top Solder Paste\")"});
  const std::string mask = "(thickness " + MmText(kKicadDefaultMaskMm) + ")";
  if (spec.frontMask) layer("F.Mask", {"(type \"Top Solder Mask\")", mask});
  for (size_t i = 0; i < spec.coppers.size(); ++i) {
    layer(spec.coppers[i],
          {"(type \"copper\")", "(thickness " + MmText(kKicadDefaultCopperMm) + ")"});
    if (i + 1 == spec.coppers.size()) break;
    layer("dielectric " + std::to_string(i + 1),
          {i % 2 == 0 ? "(type \"core\")" : "(type \"prepreg\")",
           "(thickness " + MmText(spec.dielectricMm) + ")", "(material \"FR4\")",
           "(epsilon_r " + ValueText(kKicadDefaultEpsilonR) + ")",
           "(loss_tangent " + ValueText(kKicadDefaultLossTangent) + ")"});
  }
  if (spec.backMask) layer("B.Mask", {"(type \"Bottom Solder Mask\")", mask});
  if (spec.backPaste) layer("B.Paste", {"(type \"Bottom Solder Paste\")"});
  if (spec.backSilk) layer("B.SilkS", {"(type \"Bottom Silk Screen\")"});
  out += "\n" + inner + "(copper_finish \"None\")";
  out += "\n" + inner + "(dielectric_constraints no)";
  out += "\n" + indent + ")";
  return out;
}

// The default block edited to the target: its text, and the layer sums before and after.
struct EditedBlock {
  std::string text;
  BlockResult sums;
  bool changed = false;
};

EditedBlock EditDefaultBlock(const Spec& spec, const Style& style, const std::string& indent,
                             const Target& target, ApplyReport& report) {
  const std::string block = DefaultBlock(spec, style, indent);
  const SNode parsed = ParseSExpression(block, "stack-up", [](const auto&) { return true; });
  Splice splice;
  EditedBlock edited;
  edited.sums = EditBlock(parsed, block, style, target, splice, report);
  edited.changed = !splice.empty();
  edited.text = splice.ApplyTo(block);
  return edited;
}

void AddLeftOut(const Target& target, ApplyReport& report) {
  if (!target.air.empty()) {
    report.kept.push_back("the stack-up's top layer \"" + target.air +
                          "\" stands for the space above the board and is not written");
  }
  for (const std::string& entry : target.leftOut) report.notes.push_back(entry + ": left out");
}

}  // namespace

ApplyOutcome ApplyToKicadBoard(const model::Tstak& stak, std::string_view boardText,
                               const std::string& boardFileName) {
  // Only a board the reader takes is changed, so what is written reads back.
  {
    model::Tstak check;
    ImportKicad(check, boardText, boardFileName);
  }
  const size_t base = boardText.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::string_view text = boardText.substr(base);
  auto keep = [](const std::vector<std::string>& path) {
    const std::string& section = path[1];
    if (section == "general" || section == "layers" || section == "version") return true;
    return section == "setup" && (path.size() == 2 || path[2] == "stackup");
  };
  const SNode top = ParseSExpression(text, boardFileName, keep);
  const SNode* setup = top.Child("setup");
  const SNode* stackup = setup ? setup->Child("stackup") : nullptr;
  const SNode* general = top.Child("general");
  const SNode* generalThickness = general ? general->Value("thickness") : nullptr;

  // The layout: what the setup line is indented by, else what the version writes.
  Style style;
  const std::optional<std::string> setupIndent =
      setup ? LineIndent(text, setup->begin) : std::nullopt;
  if (setupIndent && !setupIndent->empty()) {
    style.multiLine = setupIndent->find('\t') != std::string::npos;
    style.unit = style.multiLine ? "\t" : *setupIndent;
  } else {
    const SNode* version = top.Value("version");
    style.multiLine = version && std::atol(version->atom.c_str()) >= kFirstTabbedVersion;
    style.unit = style.multiLine ? "\t" : "  ";
  }

  ApplyOutcome outcome;
  ApplyReport& report = outcome.report;
  Splice splice;
  try {
    // KiCad writes each of these once; which of two repeated ones counts is anyone's guess.
    for (const auto& [list, parent] : {std::pair<const char*, const SNode*>{"general", &top},
                                       {"layers", &top},
                                       {"setup", &top},
                                       {"stackup", setup}}) {
      const size_t n = parent ? parent->Children(list).size() : 0;
      if (n > 1) {
        throw Unfit("the board has " + std::to_string(n) + " (" + list +
                    " ...) sections where KiCad writes one");
      }
    }
    const Target target = TargetOf(stak);
    BlockResult sums;
    if (stackup) {
      sums = EditBlock(*stackup, text, style, target, splice, report);
    } else {
      // KiCad's default stack-up stands in for the missing block, as for the reader.
      Spec spec;
      std::set<std::string> enabled;
      if (const SNode* layers = top.Child("layers")) {
        for (const SNode& l : layers->items) {
          if (!l.isList || l.items.size() < 2 || l.items[1].isList) continue;
          const std::string& name = l.items[1].atom;
          enabled.insert(name);
          if (EndsWith(name, ".Cu")) spec.coppers.push_back(name);
        }
      }
      SortCoppers(spec.coppers);
      spec.frontSilk = enabled.count("F.SilkS") > 0;
      spec.frontPaste = enabled.count("F.Paste") > 0;
      spec.frontMask = enabled.count("F.Mask") > 0;
      spec.backMask = enabled.count("B.Mask") > 0;
      spec.backPaste = enabled.count("B.Paste") > 0;
      spec.backSilk = enabled.count("B.SilkS") > 0;
      const double board = generalThickness ? model::StrToFloatInf(generalThickness->atom) : 0;
      const size_t n = spec.coppers.size();
      spec.dielectricMm =
          n < 2 ? 0
                : (board - kKicadDefaultCopperMm * static_cast<double>(n) -
                   kKicadDefaultMaskMm * ((spec.frontMask ? 1 : 0) + (spec.backMask ? 1 : 0))) /
                      static_cast<double>(n - 1);
      // The block goes first into the setup, on a line of its own where the setup has them.
      const SNode* head = setup ? &setup->items.front() : nullptr;
      size_t next = head ? head->end : 0;
      while (head && next < text.size() &&
             (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n'))
        ++next;
      const std::string blanks(head ? text.substr(head->end, next - head->end) : "");
      const size_t lineEnd = blanks.find_last_of("\r\n");
      const std::string indent = lineEnd != std::string::npos
                                     ? blanks.substr(lineEnd + 1)
                                     : setupIndent.value_or("") + style.unit;
      const EditedBlock edited = EditDefaultBlock(spec, style, indent, target, report);
      sums = edited.sums;
      if (edited.changed) {
        // KiCad always writes a setup; a board without one is left to KiCad.
        if (!head) throw Unfit("the board has no setup section to hold a stack-up");
        std::string insert;
        if (next < text.size() && text[next] == ')') {
          insert = "\n" + indent + edited.text;
          if (lineEnd == std::string::npos) insert += "\n" + setupIndent.value_or("");
        } else {
          insert = (lineEnd == std::string::npos ? " " : blanks) + edited.text;
        }
        splice.Insert(head->end, insert);
        report.notes.push_back(
            "the board had no stack-up (KiCad's default for it was in use): one is added to "
            "its setup");
      }
    }
    AddLeftOut(target, report);

    // The board thickness follows its layers when they change.
    if (!SameMm(sums.oldSum, sums.newSum)) {
      if (generalThickness) {
        const double was = model::StrToFloatInf(generalThickness->atom);
        if (!SameMm(was, sums.newSum)) {
          splice.Replace(generalThickness->begin, generalThickness->end - generalThickness->begin,
                         MmText(sums.newSum));
          // (general ...) comes before the setup in the file.
          report.changes.insert(report.changes.begin(), {"board thickness", MmText(was) + " mm",
                                                         MmText(sums.newSum) + " mm"});
          if (!SameMm(was, sums.oldSum)) {
            report.notes.push_back("the board thickness " + MmText(was) +
                                   " mm was not the sum of its layers (" + MmText(sums.oldSum) +
                                   " mm); it is now the sum of the new ones");
          }
        }
      } else {
        report.notes.push_back("the board has no board thickness in (general ...) to set to " +
                               MmText(sums.newSum) + " mm");
      }
    } else if (generalThickness) {
      report.kept.push_back("board thickness " + generalThickness->atom + " mm");
    }
  } catch (const Unfit& e) {
    throw KicadApplyRefused("Cannot apply the stack-up to \"" + boardFileName + "\": " + e.what());
  }
  report.kept.push_back(
      "everything outside the stack-up block and the board thickness; in the block the layer "
      "names, types, colours, locks, silk screen and paste layers and the board-wide settings");
  if (splice.empty()) {
    outcome.text = std::string(boardText);
  } else {
    // The edits' places count from after a byte-order mark.
    outcome.text = std::string(boardText.substr(0, base)) + splice.ApplyTo(text);
  }
  return outcome;
}

std::string MinimalKicadBoard(const model::Tstak& stak, std::vector<std::string>* notes) {
  const Target target = TargetOf(stak);
  const size_t n = target.coppers.size();
  if (n < 2 || n % 2 != 0 || n > kMaxCoppers) {
    throw KicadApplyRefused(
        "a KiCad board has an even number of copper layers from 2 to 32, and the stack-up has " +
        CountText(n, "level", "levels") + " holding a metal");
  }
  Spec spec;
  spec.coppers.push_back("F.Cu");
  for (size_t i = 1; i + 1 < n; ++i) spec.coppers.push_back("In" + std::to_string(i) + ".Cu");
  spec.coppers.push_back("B.Cu");
  spec.frontSilk = spec.frontPaste = spec.backPaste = spec.backSilk = true;
  spec.frontMask = !target.above.empty();
  spec.backMask = !target.below.empty();
  spec.dielectricMm = 1;
  const Style style;  // KiCad 6: two blanks a level, a layer a line
  ApplyReport report;
  EditedBlock block;
  try {
    block = EditDefaultBlock(spec, style, "    ", target, report);
  } catch (const Unfit& e) {
    throw KicadApplyRefused(e.what());
  }
  if (notes) {
    AddLeftOut(target, report);
    *notes = report.notes;
  }
  // The metals' layer names become the coppers' user names where they tell the layers apart.
  std::vector<std::string> users(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = target.coppers[i].layerName;
    const auto same = [&](const Copper& c) { return c.layerName == name; };
    if (!name.empty() && name != spec.coppers[i] &&
        std::count_if(target.coppers.begin(), target.coppers.end(), same) == 1 &&
        std::find(spec.coppers.begin(), spec.coppers.end(), name) == spec.coppers.end()) {
      users[i] = name;
    }
  }

  std::string out =
      "(kicad_pcb (version 20211014) (generator pcbnew)\n\n  (general\n    (thickness " +
      MmText(block.sums.newSum) + ")\n  )\n\n  (paper \"A4\")\n  (layers\n";
  for (size_t i = 0; i < n; ++i) {
    const int number = i + 1 == n ? 31 : static_cast<int>(i);
    out += "    (" + std::to_string(number) + " " + Quoted(spec.coppers[i]) + " signal";
    if (!users[i].empty()) out += " " + Quoted(users[i]);
    out += ")\n";
  }
  out +=
      "    (32 \"B.Adhes\" user \"B.Adhesive\")\n"
      "    (33 \"F.Adhes\" user \"F.Adhesive\")\n"
      "    (34 \"B.Paste\" user)\n"
      "    (35 \"F.Paste\" user)\n"
      "    (36 \"B.SilkS\" user \"B.Silkscreen\")\n"
      "    (37 \"F.SilkS\" user \"F.Silkscreen\")\n"
      "    (38 \"B.Mask\" user)\n"
      "    (39 \"F.Mask\" user)\n"
      "    (40 \"Dwgs.User\" user \"User.Drawings\")\n"
      "    (41 \"Cmts.User\" user \"User.Comments\")\n"
      "    (42 \"Eco1.User\" user \"User.Eco1\")\n"
      "    (43 \"Eco2.User\" user \"User.Eco2\")\n"
      "    (44 \"Edge.Cuts\" user)\n"
      "    (45 \"Margin\" user)\n"
      "    (46 \"B.CrtYd\" user \"B.Courtyard\")\n"
      "    (47 \"F.CrtYd\" user \"F.Courtyard\")\n"
      "    (48 \"B.Fab\" user)\n"
      "    (49 \"F.Fab\" user)\n"
      "  )\n\n  (setup\n    ";
  out += block.text;
  out += "\n    (pad_to_mask_clearance 0)\n  )\n\n  (net 0 \"\")\n)\n";
  return out;
}

long long KicadBoardItemCount(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  static const std::set<std::string, std::less<>> kHeader = {
      "version", "generator", "generator_version", "host",
      "general", "paper",     "title_block",       "layers",
      "setup",   "net",       "property",          "embedded_fonts"};
  long long items = 0;
  try {
    const SNode top = ParseSExpression(text, "board", [&](const std::vector<std::string>& path) {
      if (path.size() == 2 && !kHeader.count(path[1])) ++items;
      return false;
    });
    if (top.Head() != "kicad_pcb") return -1;
  } catch (const ImportError&) {
    return -1;
  }
  return items;
}

long long KicadBoardItemCountOfFile(const std::string& path) {
  std::string text;
  try {
    text = model::ReadFileBytes(path);
  } catch (const model::FileError&) {
    return 0;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
  return KicadBoardItemCount(text);
}

}  // namespace interchange
