/*
 * Compares two stack-ups into readable difference lines plus a list of what could not be compared.
 * DiffStaks builds a Differ holding both stack-ups, what each side's format carries, the tolerance
 * and the field descriptions. It lists the uncompared categories first, then compares dielectrics
 * position by position, then pairs metals and vias by layer name or name. When the dielectric
 * counts differ and both sides carry levels, paired entries compare physical z ranges from
 * ComputePhysicalZ instead of levels. All output accumulates in Differ::out and is moved out at
 * the end.
 */
#include "model/stak_diff.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "model/physical_z.h"
#include "model/validate.h"

namespace model {

namespace {

// Two values at the infinite limit match whatever their exact values, and NaN matches only NaN.
// Otherwise the tolerance is relative to the larger magnitude: at 1e-3, 1000 vs 1000.9 matches
// (0.9 ≤ 1.0009), but 0 vs 1e-12 does not, so zero matches only zero.
bool SameNumber(double a, double b, double tolerance) {
  if (ReachesInfLimit(a) && ReachesInfLimit(b)) return true;  // both lossless
  if (a == b) return true;
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::abs(a - b) <= tolerance * std::max(std::abs(a), std::abs(b));
}

// Every number in a message goes through SigmaToText, whether or not it is a conductivity.
std::string Text(double value) {
  return SigmaToText(value);
}

template <typename T>
bool Carries(const std::function<bool(const T&)>& f, const T& entry) {
  // An empty predicate means the format carries every entry.
  return !f || f(entry);
}

struct Differ {
  const Tstak& a;
  const Tstak& b;
  const CarriedFields& ca;
  const CarriedFields& cb;
  double tol;
  const StakFields& fields;
  StakDiff out;

  // True only when both formats carry the field named by the member pointer.
  bool both(bool CarriedFields::*field) const { return ca.*field && cb.*field; }

  void Number(const std::string& label, const char* what, double x, double y,
              std::string_view unit = "") {
    if (SameNumber(x, y, tol)) return;
    const std::string shownUnit = unit.empty() ? std::string() : " " + std::string(unit);
    out.differences.push_back(ShownText(label) + ": " + what + " " + Text(x) + shownUnit + " vs " +
                              Text(y) + shownUnit);
  }
  void Word(const std::string& label, const char* what, const std::string& x,
            const std::string& y) {
    if (x == y) return;
    out.differences.push_back(ShownText(label) + ": " + what + " " + QuotedText(x) + " vs " +
                              QuotedText(y));
  }
  // Repeats are dropped, so a category that both formats lack under the same format name is listed
  // once.
  void NotCompared(const std::string& what) {
    if (std::find(out.notCompared.begin(), out.notCompared.end(), what) == out.notCompared.end()) {
      out.notCompared.push_back(what);
    }
  }

  void Dielectrics() {
    const int n = std::min(a.DielectricCount(), b.DielectricCount());
    // With different layer counts, positions no longer correspond, so only the counts and the
    // summed thicknesses are reported and no layer is compared.
    if (a.DielectricCount() != b.DielectricCount()) {
      out.differences.push_back("stack-up: " + std::to_string(a.DielectricCount()) +
                                " dielectrics vs " + std::to_string(b.DielectricCount()));
      double ta = 0, tb = 0;
      for (const auto& d : a.DielectricList) ta += d->thickness;
      for (const auto& d : b.DielectricList) tb += d->thickness;
      Number("stack-up", "total thickness", ta, tb, "µm");
      return;
    }
    for (int i = 0; i < n; ++i) {
      const TDielectric& x = *a.DielectricList[static_cast<size_t>(i)];
      const TDielectric& y = *b.DielectricList[static_cast<size_t>(i)];
      // Dielectrics never compare levels but always compare values.
      Fields(EntryLabel(a, {EntryRef::Kind::Dielectric, i}), x, y, false, true);
    }
  }

  // Whether a field under this rule is compared for the pair: `levels` and `values` say
  // whether the pair's levels and its model's values are.
  bool Compares(Compared rule, bool levels, bool values) const {
    switch (rule) {
      case Compared::Never:
        return false;
      case Compared::Always:
        return true;
      case Compared::EntryValues:
        return values;
      case Compared::LayerName:
        return both(&CarriedFields::layerNames);
      case Compared::Level:
        return levels;
      case Compared::GdsMapping:
        return both(&CarriedFields::gdsMappings);
      case Compared::DxfMapping:
        return both(&CarriedFields::dxfMappings);
    }
    // Reached only for a value outside the enumerators.
    return false;
  }

  // Every described field of the pair that both sides carry, in the description's order.
  template <typename T>
  void Fields(const std::string& label, const T& x, const T& y, bool levels, bool values) {
    for (const EntryField<T>& field : fields.Of(x)) {
      if (!Compares(field.compared, levels, values)) continue;
      std::visit(
          [&](auto member) {
            const auto& vx = x.*member;
            const auto& vy = y.*member;
            // String fields compare as text. Level fields first pass through each side's
            // LevelName, so with 3 dielectrics "2" and "GND" both read "GND" and match. Every
            // other member goes through Number.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(vx)>, std::string>) {
              if (field.compared == Compared::Level) {
                Word(label, field.name, a.LevelName(vx), b.LevelName(vy));
              } else {
                Word(label, field.name, vx, vy);
              }
            } else {
              Number(label, field.name, vx, vy, field.unit);
            }
          },
          field.member);
    }
  }

  // Pairs entries of a with entries of b: by layer name where both sides carry it, else by
  // name; each entry of b is used once.
  template <typename T>
  std::vector<int> Match(const std::vector<std::unique_ptr<T>>& la,
                         const std::vector<std::unique_ptr<T>>& lb) {
    // For each entry of a, the index of its partner in b, or -1.
    std::vector<int> pair(la.size(), -1);
    std::vector<bool> used(lb.size(), false);
    auto take = [&](auto same) {
      for (size_t i = 0; i < la.size(); ++i) {
        if (pair[i] >= 0) continue;
        for (size_t j = 0; j < lb.size(); ++j) {
          if (used[j] || !same(*la[i], *lb[j])) continue;
          pair[i] = static_cast<int>(j);
          used[j] = true;
          break;
        }
      }
    };
    // Layer names pair first, and empty names never match. The leftovers then pair by MetalName
    // with the first unused entry of b in list order.
    if (both(&CarriedFields::layerNames)) {
      take([](const T& x, const T& y) {
        return !x.LayerName.empty() && x.LayerName == y.LayerName;
      });
    }
    take([](const T& x, const T& y) { return x.MetalName == y.MetalName; });
    return pair;
  }

  // Entries one side has and the other lacks, unless the other format cannot carry them.
  template <typename T, typename Pred>
  void OnlyIn(const Tstak& s, const std::vector<std::unique_ptr<T>>& list,
              const std::vector<bool>& matched, EntryRef::Kind kind, const char* side,
              Pred otherCarries) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (matched[i]) continue;
      const std::string label = EntryLabel(s, {kind, static_cast<int>(i)});
      // An unmatched entry that the other format could not hold is listed as not compared, with
      // its model type, instead of as a difference.
      if (!otherCarries(*list[i])) {
        NotCompared(label + " (a " + list[i]->SonMetalType +
                    " model has no place in the other file)");
        continue;
      }
      out.differences.push_back(ShownText(label) + ": only in " + side);
    }
  }

  void Metals(const PhysicalZ& za, const PhysicalZ& zb, bool compareZ) {
    const std::vector<int> pair = Match(a.MetalList, b.MetalList);
    std::vector<bool> matchedA(a.MetalList.size()), matchedB(b.MetalList.size());
    for (size_t i = 0; i < pair.size(); ++i) {
      if (pair[i] < 0) continue;
      matchedA[i] = matchedB[static_cast<size_t>(pair[i])] = true;
      const TMetal& x = *a.MetalList[i];
      const TMetal& y = *b.MetalList[static_cast<size_t>(pair[i])];
      const std::string label = EntryLabel(a, {EntryRef::Kind::Metal, static_cast<int>(i)});
      // Levels are compared only when z is not compared and both sides carry levels; values only
      // when both formats carry this metal's values.
      Fields(label, x, y, !compareZ && both(&CarriedFields::levels),
             Carries(ca.carriesMetalValues, x) && Carries(cb.carriesMetalValues, y));
      // The z ranges are indexed by the same list positions as MetalList.
      if (compareZ) Range(label, za.metals[i], zb.metals[static_cast<size_t>(pair[i])]);
    }
    OnlyIn(a, a.MetalList, matchedA, EntryRef::Kind::Metal, "A",
           [&](const TMetal& m) { return Carries(cb.carriesMetal, m); });
    OnlyIn(b, b.MetalList, matchedB, EntryRef::Kind::Metal, "B",
           [&](const TMetal& m) { return Carries(ca.carriesMetal, m); });
  }

  void Vias(const PhysicalZ& za, const PhysicalZ& zb, bool compareZ) {
    const std::vector<int> pair = Match(a.ViaList, b.ViaList);
    std::vector<bool> matchedA(a.ViaList.size()), matchedB(b.ViaList.size());
    for (size_t i = 0; i < pair.size(); ++i) {
      if (pair[i] < 0) continue;
      matchedA[i] = matchedB[static_cast<size_t>(pair[i])] = true;
      const TVia& x = *a.ViaList[i];
      const TVia& y = *b.ViaList[static_cast<size_t>(pair[i])];
      const std::string label = EntryLabel(a, {EntryRef::Kind::Via, static_cast<int>(i)});
      // For vias, the value fields depend on whether both formats carry this via's thickness.
      Fields(label, x, y, !compareZ && both(&CarriedFields::levels),
             Carries(ca.carriesViaThickness, x) && Carries(cb.carriesViaThickness, y));
      if (compareZ) Range(label, za.vias[i], zb.vias[static_cast<size_t>(pair[i])]);
    }
    OnlyIn(a, a.ViaList, matchedA, EntryRef::Kind::Via, "A",
           [&](const TVia& v) { return Carries(cb.carriesVia, v); });
    OnlyIn(b, b.ViaList, matchedB, EntryRef::Kind::Via, "B",
           [&](const TVia& v) { return Carries(ca.carriesVia, v); });
  }

  void Range(const std::string& label, const std::optional<ZRange>& x,
             const std::optional<ZRange>& y) {
    // No line is written when either side has no z range.
    if (!x || !y) return;
    Number(label, "z bottom", x->zmin, y->zmin, "µm");
    Number(label, "z top", x->zmax, y->zmax, "µm");
  }

  void ListNotCompared() {
    for (const CarriedFields* c : {&ca, &cb}) {
      if (!c->layerNames) NotCompared("layer names (not carried by " + c->format + ")");
      if (!c->levels) NotCompared("levels (not carried by " + c->format + ")");
      if (!c->gdsMappings) NotCompared("GDSII mappings (not carried by " + c->format + ")");
      if (!c->dxfMappings) NotCompared("DXF mappings (not carried by " + c->format + ")");
      // Listed when either predicate is set, since some entries of that format then lose values.
      if (c->carriesMetalValues || c->carriesViaThickness) {
        NotCompared("values the metal and via models of a " + c->format +
                    " do not hold (say the wall of a solid via)");
      }
    }
  }
};

}  // namespace

StakDiff DiffStaks(const Tstak& a, const Tstak& b, const CarriedFields& carriedA,
                   const CarriedFields& carriedB, double tolerance, const StakFields& fields) {
  Differ d{a, b, carriedA, carriedB, tolerance, fields, {}};
  // Categories go first, so they come before the entry-specific lines that OnlyIn adds.
  d.ListNotCompared();
  d.Dielectrics();
  // Where the two divide their dielectrics differently, layer-by-layer values say little:
  // compare where every metal and via physically sits instead.
  const bool compareZ =
      a.DielectricCount() != b.DielectricCount() && carriedA.levels && carriedB.levels;
  // Both z tables are computed even when compareZ is false, and Metals and Vias receive them
  // either way.
  const PhysicalZ za = ComputePhysicalZ(a), zb = ComputePhysicalZ(b);
  d.Metals(za, zb, compareZ);
  d.Vias(za, zb, compareZ);
  return std::move(d.out);
}

}  // namespace model
