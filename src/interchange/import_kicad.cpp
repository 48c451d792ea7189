/*
 * Builds a stack-up from a KiCad board's S-expression text, using only its layer table, its
 * general thickness and its setup stackup section. ImportKicad parses with a filter that keeps
 * only those sections and a callback that takes each layer entry and each stack-up layer as its
 * list completes, gathering copper names, user names, mask presence and Items. When the board has
 * no stackup section, Board::DefaultItems makes one from the board thickness and the copper count.
 * Board::Build then fills a fresh Tstak top-down under an Air dielectric, places each copper as a
 * metal on the dielectric band above it, and adds one via. The caller's stak is replaced only
 * after Build returns, so an ImportError thrown earlier leaves it unchanged.
 */
#include "interchange/import_kicad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "interchange/import_error.h"
#include "interchange/sexpr.h"
#include "model/stak_names.h"

namespace interchange {

namespace {

// The header's KiCad defaults under short names, so the reader and the writers fill a missing
// value identically.
constexpr double kDefaultCopperMm = kKicadDefaultCopperMm;
constexpr double kDefaultMaskMm = kKicadDefaultMaskMm;
constexpr double kDefaultEpsilonR = kKicadDefaultEpsilonR;
constexpr double kDefaultLossTangent = kKicadDefaultLossTangent;
constexpr double kDefaultMaskEpsilonR = kKicadDefaultMaskEpsilonR;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A layer's user name becomes a bare field of the native file: no double quotes, no blanks.
std::string CleanName(std::string text) {
  // Only double quotes are replaced here; blanks become underscores by the SpacesToUnderscores
  // call around this function in Build.
  for (char& c : text) {
    if (c == '"') c = '_';
  }
  return text;
}

// The values are optional so that Build can tell a missing value from a given one and note each
// default it substitutes; line is 0 when the ply has no source line.
struct Ply {
  std::optional<double> thicknessMm;
  std::string material;
  std::optional<double> epsilonR;
  std::optional<double> lossTangent;
  int line = 0;
};

// The kind is chosen from the layer name's suffix by StackupItem.
struct Item {
  enum class Kind { Copper, Mask, Dielectric } kind;
  std::string name;  // KiCad's layer name
  int line = 0;
  std::vector<Ply> plies;  // one for copper and mask
};

class Board {
 public:
  // file_ is kept by reference, so the name passed in must outlive the Board, as ImportKicad's
  // fileName does.
  Board(const std::string& fileName, model::LoadReport* report)
      : file_(fileName), report_(report) {}

  void Note(int line, const std::string& message) {
    if (report_) report_->Note(line, message, model::Severity::Note);
  }
  void Warn(int line, const std::string& message) {
    if (report_) report_->Note(line, message, model::Severity::Warning);
  }

  // A value is accepted only when it is a bare atom that converts, is finite, and contains no
  // "INF" in any letter case; anything else throws, naming what with the atom's text.
  double Number(const SNode& atom, const std::string& what) {
    if (!atom.isList) {
      try {
        const double value = model::StrToFloatInf(atom.atom);
        if (std::isfinite(value) && model::UpperStr(atom.atom).find("INF") == std::string::npos) {
          return value;
        }
      } catch (const model::ECannotConvert&) {
      }
    }
    throw ImportError(file_, static_cast<size_t>(atom.line),
                      what + " \"" + atom.atom + "\" is not a number");
  }

  // The result is never empty: a value is returned or ImportError is thrown. The optional type
  // only lets it be assigned straight to a Ply field.
  std::optional<double> Property(const SNode& list, const std::string& what) {
    if (list.items.size() < 2) {
      throw ImportError(file_, static_cast<size_t>(list.line), what + " has no value");
    }
    return Number(list.items[1], what);
  }

  // One layer of the board's stack-up; nothing for silkscreen and paste.
  std::optional<Item> StackupItem(const SNode& layerList) {
    const SNode* layer = &layerList;
    if (layer->items.size() < 2 || layer->items[1].isList) {
      throw ImportError(file_, static_cast<size_t>(layer->line), "stack-up layer without a name");
    }
    Item item;
    item.name = layer->items[1].atom;
    item.line = layer->line;
    // Silkscreen and paste have no electrical role, so they return nothing and the caller skips
    // them.
    if (EndsWith(item.name, ".SilkS") || EndsWith(item.name, ".Paste")) return std::nullopt;
    item.kind = EndsWith(item.name, ".Cu")     ? Item::Kind::Copper
                : EndsWith(item.name, ".Mask") ? Item::Kind::Mask
                                               : Item::Kind::Dielectric;
    // Every Item starts with one ply, so plies.front() in Build is always valid.
    item.plies.emplace_back();
    item.plies.back().line = layer->line;
    for (size_t i = 2; i < layer->items.size(); ++i) {
      const SNode& p = layer->items[i];
      if (!p.isList) {
        // A dielectric of several plies: each further ply starts with this bare word.
        if (p.atom == "addsublayer" && item.kind == Item::Kind::Dielectric) {
          item.plies.emplace_back();
          item.plies.back().line = p.line;
        }
        continue;
      }
      Ply& ply = item.plies.back();
      const std::string what = p.Head() + " of " + item.name;
      if (p.Head() == "thickness") {
        ply.thicknessMm = Property(p, what);
      } else if (p.Head() == "epsilon_r") {
        ply.epsilonR = Property(p, what);
      } else if (p.Head() == "loss_tangent") {
        ply.lossTangent = Property(p, what);
      } else if (p.Head() == "material" && p.items.size() >= 2) {
        ply.material = p.items[1].atom;
      }
    }
    item.plies.shrink_to_fit();
    return item;
  }

  // KiCad's stack-up for a board that never had one set: copper and masks of default
  // thickness, FR4 dielectrics sharing the rest of the board thickness.
  std::vector<Item> DefaultItems(const SNode& top, const std::vector<std::string>& coppers,
                                 bool frontMask, bool backMask) {
    const SNode* general = top.Child("general");
    const SNode* thickness = general ? general->Value("thickness") : nullptr;
    // At least two copper layers are needed, because the default stack-up puts one dielectric
    // between each adjacent pair.
    if (!thickness || coppers.size() < 2) {
      throw ImportError(file_, 1,
                        "the board has no stack-up, and no board thickness and copper layers "
                        "to make KiCad's default one from");
    }
    const double board = Number(*thickness, "board thickness");
    const size_t dielectrics = coppers.size() - 1;
    // With a 1.6 mm board, four coppers and both masks: rest = 1.6 − 4·0.035 − 2·0.01 = 1.44 mm,
    // so each of the three dielectrics is 0.48 mm.
    const double rest = board - kDefaultCopperMm * static_cast<double>(coppers.size()) -
                        kDefaultMaskMm * ((frontMask ? 1 : 0) + (backMask ? 1 : 0));
    // The negated comparison also rejects a rest of exactly zero.
    if (!(rest > 0)) {
      throw ImportError(file_, static_cast<size_t>(thickness->line),
                        "the board has no stack-up, and its thickness leaves no room for "
                        "dielectrics");
    }
    Note(thickness->line, "the board has no stack-up: KiCad's default for " +
                              std::to_string(coppers.size()) + " copper layers and " +
                              model::FloatToGeneral(board) + " mm is used");
    auto make = [](Item::Kind kind, std::string name, double mm) {
      Item item{kind, std::move(name), 0, {Ply{}}};
      item.plies[0].thicknessMm = mm;
      return item;
    };
    std::vector<Item> items;
    if (frontMask) items.push_back(make(Item::Kind::Mask, "F.Mask", kDefaultMaskMm));
    for (size_t i = 0; i < coppers.size(); ++i) {
      items.push_back(make(Item::Kind::Copper, coppers[i], kDefaultCopperMm));
      // The break keeps a dielectric from being added below the last copper.
      if (i + 1 == coppers.size()) break;
      Item d = make(Item::Kind::Dielectric, "dielectric " + std::to_string(i + 1),
                    rest / static_cast<double>(dielectrics));
      d.plies[0].material = "FR4";
      d.plies[0].epsilonR = kDefaultEpsilonR;
      d.plies[0].lossTangent = kDefaultLossTangent;
      items.push_back(std::move(d));
    }
    if (backMask) items.push_back(make(Item::Kind::Mask, "B.Mask", kDefaultMaskMm));
    return items;
  }

  void Build(model::Tstak& stak, const std::vector<Item>& items,
             const std::map<std::string, std::string>& userNames, const SNode& top) {
    // The source lines are kept index for index with the lists they describe, so each push_back to
    // a list is matched by one here.
    model::SourceLines* where = report_ ? &report_->lines : nullptr;
    auto addDielectric = [&](std::string name, double um, double er, double tand, int line) {
      auto d = model::TDielectric::CreateFromScratch();
      d->name = std::move(name);  // cleaned with the others, with a note, at the end
      d->thickness = um;
      d->erel = er;
      d->tane = tand;
      stak.DielectricList.push_back(std::move(d));
      if (where) where->dielectrics.push_back(line);
    };
    // The copper metals wait for the dielectric count: the last face is written "GND".
    struct Copper {
      std::string name;
      double um;
      int level;
      int line;
    };
    std::vector<Copper> coppers;

    // Air is always dielectric 0, so a top copper with no mask above it gets level 0, the Air
    // band.
    addDielectric("Air", kKicadAirThickness, 1, 0, 0);
    Note(items.empty() ? 0 : items.front().line, "an \"Air\" layer of " +
                                                     model::FloatToGeneral(kKicadAirThickness) +
                                                     " µm is added above the board");
    double sumMm = 0;
    for (const Item& item : items) {
      const Ply& first = item.plies.front();
      switch (item.kind) {
        case Item::Kind::Copper: {
          double mm = kDefaultCopperMm;
          if (first.thicknessMm) {
            mm = *first.thicknessMm;
          } else {
            Note(item.line, item.name + " has no thickness: KiCad's default " +
                                model::FloatToGeneral(kDefaultCopperMm) + " mm is used");
          }
          sumMm += mm;
          // Thicknesses are stored in µm: the 0.035 mm default becomes 35.
          coppers.push_back({item.name, mm * 1000, stak.DielectricCount() - 1, item.line});
          break;
        }
        case Item::Kind::Mask: {
          // A mask with no positive thickness adds no dielectric and nothing to sumMm.
          if (!first.thicknessMm || *first.thicknessMm <= 0) {
            Note(item.line, item.name + " has no thickness and is left out");
            break;
          }
          sumMm += *first.thicknessMm;
          // Unlike a dielectric ply, a mask with no loss_tangent gets 0 and no note.
          double er = kDefaultMaskEpsilonR, tand = 0;
          if (first.epsilonR) {
            er = *first.epsilonR;
          } else {
            Note(item.line, item.name + " has no epsilon_r: KiCad's default " +
                                model::FloatToGeneral(er) + " is used");
          }
          if (first.lossTangent) tand = *first.lossTangent;
          addDielectric(first.material.empty() ? item.name : first.material,
                        *first.thicknessMm * 1000, er, tand, item.line);
          break;
        }
        case Item::Kind::Dielectric: {
          for (size_t p = 0; p < item.plies.size(); ++p) {
            const Ply& ply = item.plies[p];
            const std::string label = item.plies.size() > 1
                                          ? "ply " + std::to_string(p + 1) + " of " + item.name
                                          : item.name;
            // A dielectric ply must have a thickness, whereas a copper without one falls back to
            // the default.
            if (!ply.thicknessMm) {
              throw ImportError(file_, static_cast<size_t>(ply.line), label + " has no thickness");
            }
            if (*ply.thicknessMm <= 0) {
              Warn(ply.line, label + " has thickness 0 and is left out");
              continue;
            }
            sumMm += *ply.thicknessMm;
            double er = kDefaultEpsilonR, tand = kDefaultLossTangent;
            if (ply.epsilonR) {
              er = *ply.epsilonR;
            } else {
              Note(ply.line, label + " has no epsilon_r: KiCad's default " +
                                 model::FloatToGeneral(er) + " is used");
            }
            if (ply.lossTangent) {
              tand = *ply.lossTangent;
            } else {
              Note(ply.line, label + " has no loss_tangent: KiCad's default " +
                                 model::FloatToGeneral(tand) + " is used");
            }
            addDielectric(ply.material.empty() ? item.name : ply.material, *ply.thicknessMm * 1000,
                          er, tand, ply.line);
          }
          break;
        }
      }
    }

    if (coppers.empty()) throw ImportError(file_, 1, "the board's stack-up has no copper layer");
    // KiCad measures a dielectric between the facing copper surfaces, and a copper grows up
    // into the band above its level: that band takes the copper's thickness on top, so the
    // gaps between coppers and the board's thickness come out as KiCad has them.
    for (const Copper& c : coppers) {
      // For example, a 200 µm core band above a 35 µm copper becomes 235 µm. Two coppers with no
      // dielectric between them share a level, and both add to the same band.
      stak.DielectricList[static_cast<size_t>(c.level)]->thickness += c.um;
    }
    Note(coppers.front().line,
         "copper conductivity is not in the file: " + model::FloatToGeneral(kKicadCopperSigma) +
             " S/m is used for every copper layer");
    Note(coppers.front().line,
         "each copper layer grows into the layer above it, which is made thicker by the "
         "copper's thickness (KiCad measures dielectrics between copper surfaces)");
    for (const Copper& c : coppers) {
      auto m = model::TMetal::CreateFromScratch();
      m->MetalName = "Copper";
      m->SonMetalType = "ThickMetalModel";
      m->sigma = kKicadCopperSigma;
      m->thickness = c.um;
      // The user's name is used when the layer table gave a non-empty one; DXFLayer always keeps
      // KiCad's own name.
      auto user = userNames.find(c.name);
      m->LayerName = model::SpacesToUnderscores(
          CleanName(user != userNames.end() && !user->second.empty() ? user->second : c.name));
      m->DXFLayer = c.name;
      m->SonLevel = stak.LayerNumberToString(c.level);
      stak.MetalList.push_back(std::move(m));
      if (where) where->metals.push_back(c.line);
    }
    // One through via runs from the first copper's level to the last one's, in the order the
    // stack-up listed them; it has no source line, hence 0.
    if (coppers.size() >= 2) {
      auto v = model::TVia::CreateFromScratch();
      v->MetalName = "Copper";
      v->LayerName = "PTH";
      v->sigma = kKicadCopperSigma;
      v->SonLevel = stak.LayerNumberToString(coppers.front().level);
      v->SonToLevel = stak.LayerNumberToString(coppers.back().level);
      stak.ViaList.push_back(std::move(v));
      if (where) where->vias.push_back(0);
    }

    // The board thickness is a separate figure in the file; say so when the layers disagree.
    if (const SNode* general = top.Child("general")) {
      if (const SNode* t = general->Value("thickness")) {
        const double board = Number(*t, "board thickness");
        // The tolerance is 1e-4 mm (0.1 µm). sumMm leaves out the Air layer and any masks or plies
        // that were skipped.
        if (std::abs(board - sumMm) > 1e-4) {
          Warn(t->line, "board thickness " + model::FloatToGeneral(board) +
                            " mm differs from the sum of its layers, " +
                            model::FloatToGeneral(std::round(sumMm * 1e6) / 1e6) + " mm");
        }
      }
    }
  }

 private:
  const std::string& file_;
  model::LoadReport* report_;
};

}  // namespace

void ImportKicad(model::Tstak& stak, std::string_view text, const std::string& fileName,
                 model::LoadReport* report) {
  // A UTF-8 byte-order mark is dropped before parsing.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string repaired;
  text = model::ReadableUtf8(text, repaired, report);
  auto keep = [](const std::vector<std::string>& path) {
    // path[1] is the section directly under the top list; of setup, only the section itself and
    // its stackup are kept.
    const std::string& section = path[1];
    if (section == "general" || section == "layers" || section == "version") return true;
    return section == "setup" && (path.size() == 2 || path[2] == "stackup");
  };
  Board board(fileName, report);

  // The user's names of copper layers, which copper and mask layers the board has, and its
  // stack-up: each read as its list is complete, so a board of many layers is never held
  // whole as a tree.
  std::map<std::string, std::string> userNames;
  std::vector<std::string> coppers;
  bool frontMask = false, backMask = false;
  std::vector<Item> items;
  auto take = [&](const std::vector<std::string>& path, SNode& list) {
    // A layer-table entry reads like (0 "F.Cu" signal "Front"): the second element is KiCad's name
    // and the fourth, when a bare word, is the user's name.
    if (path.size() == 3 && path[1] == "layers") {
      if (list.items.size() < 2) return true;
      const std::string& name = list.items[1].atom;
      if (EndsWith(name, ".Cu")) {
        coppers.push_back(name);
        if (list.items.size() >= 4 && !list.items[3].isList) userNames[name] = list.items[3].atom;
      }
      frontMask |= name == "F.Mask";
      backMask |= name == "B.Mask";
      return true;
    }
    if (path.size() == 4 && path[1] == "setup" && path[2] == "stackup" && path[3] == "layer") {
      // Each completed stack-up layer is turned into an Item in file order, which is top to
      // bottom.
      if (std::optional<Item> item = board.StackupItem(list)) items.push_back(std::move(*item));
      return true;
    }
    return false;
  };
  const SNode top = ParseSExpression(text, fileName, keep, take);
  if (top.Head() != "kicad_pcb") {
    throw ImportError(fileName, static_cast<size_t>(top.line),
                      "not a KiCad board: the file starts with \"(" + top.Head() + "\"");
  }
  // Only the default stack-up relies on this order; Items read from a stackup section keep their
  // file order.
  SortCoppers(coppers);  // physical order, for the default stack-up

  const SNode* setup = top.Child("setup");
  const SNode* stackup = setup ? setup->Child("stackup") : nullptr;
  // An empty stackup section still counts as present: items stays empty and Build then throws for
  // lack of copper.
  if (!stackup) items = board.DefaultItems(top, coppers, frontMask, backMask);

  // Building into a fresh stack-up means a throw in Build leaves stak untouched.
  model::Tstak fresh;
  if (report) report->lines = {};
  board.Build(fresh, items, userNames, top);
  stak = std::move(fresh);
  model::CleanEntryNames(stak, report);
}

void SortCoppers(std::vector<std::string>& coppers) {
  // Ranks: F.Cu −1, In<n>.Cu n, B.Cu 2^20, and any other name 2^19, which places it after the
  // inner layers and before B.Cu. The stable sort keeps file order among equal ranks. For example,
  // In10.Cu ranks 10 and so follows In2.Cu, unlike plain string order.
  std::stable_sort(coppers.begin(), coppers.end(), [](const std::string& a, const std::string& b) {
    auto rank = [](const std::string& n) {
      if (n == "F.Cu") return -1;
      if (n == "B.Cu") return 1 << 20;
      // The size test requires at least "In" plus a digit and ".Cu". atoi reads the leading digits
      // after "In", giving 0 when none follow.
      return n.size() > 5 && n.compare(0, 2, "In") == 0 ? std::atoi(n.c_str() + 2) : 1 << 19;
    };
    return rank(a) < rank(b);
  });
}

}  // namespace interchange
