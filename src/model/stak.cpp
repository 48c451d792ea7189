/*
 * Implements the stack-up model: field readers that turn a bad value into 0 or empty text,
 * factories and clones of dielectrics, metals and vias, the sheet-resistance rule, and the Tstak
 * list and level operations. Levels are strings that LayerStringToNumber and LayerNumberToString
 * convert, so inserting or removing a dielectric rewrites every metal and via level to keep it on
 * its face. Each dielectric's MetalsOnLevel and its drawing heights are caches that only
 * SetDependencies rebuilds. GetMetalOnLevel, GetMetalAtLevel and MetalsOnFace read those caches,
 * so SetDependencies must run after any change.
 */
#include "model/stak.h"

#include <cmath>
#include <exception>
#include <limits>

namespace model {

// "INF" is matched before parsing and becomes the lossless value; any conversion exception reads
// as 0, so a bad field cannot be told apart from a written 0.
double FloatFromField(std::string_view field) {
  try {
    if (field == "INF") return kInfiniteSigma;
    return StrToFloatInf(field);
  } catch (const std::exception&) {
    return 0;
  }
}

int IntFromField(std::string_view field) {
  try {
    return StrToIntChecked(field);
  } catch (const std::exception&) {
    return 0;
  }
}

// An empty line gives 0 without asking GetField for a field.
double GetFloatField(int n, std::string_view line) {
  if (line.empty()) return 0;
  return FloatFromField(GetField(n, line, false));
}

int GetIntField(int n, std::string_view line) {
  if (line.empty()) return 0;
  return IntFromField(GetField(n, line, false));
}

// Text keeps whatever GetField returns; only a GetField that throws gives empty text.
std::string GetTextField(int n, std::string_view line) {
  if (line.empty()) return {};
  try {
    return GetField(n, line, false);
  } catch (const std::exception&) {
    return {};
  }
}

std::unique_ptr<TDielectric> TDielectric::CreateFromScratch() {
  return std::make_unique<TDielectric>();
}

// Every value is copied but MetalsOnLevel is cleared, so the copy points at no metal until
// SetDependencies fills it.
std::unique_ptr<TDielectric> TDielectric::Clone() const {
  auto copy = std::make_unique<TDielectric>(*this);
  copy->MetalsOnLevel.clear();
  return copy;
}

// Any index is out of range until SetDependencies has filled MetalsOnLevel, and then the result is
// nullptr.
TMetal* TDielectric::GetMetalOnLevel(int index) const {
  if (index < 0 || index >= GetMetalCountOnLevel()) return nullptr;
  return MetalsOnLevel[static_cast<size_t>(index)];
}

void TConductor::ClearPlacement() {
  LayerName.clear();
  SonLevel.clear();
  DXFLayer.clear();
  GDSLayer.clear();
  slm_zpos = 0;
}

std::unique_ptr<TMetal> TMetal::CreateFromScratch() {
  return std::make_unique<TMetal>();
}

std::unique_ptr<TMetal> TMetal::CreateLossLess() {
  auto metal = std::make_unique<TMetal>();
  metal->MetalName = "Lossless";
  metal->SonMetalType = "Normal";
  return metal;
}

// Same material and model; ClearPlacement empties the level, the layer name and both mappings and
// zeroes slm_zpos.
std::unique_ptr<TMetal> TMetal::Clone() const {
  auto copy = std::make_unique<TMetal>(*this);
  copy->ClearPlacement();
  return copy;
}

namespace {

// Thinner than this (µm) is no thickness: a sheet that carries no conductivity.
constexpr double kNoThickness = 1e-9;

}  // namespace

double SheetResistance(const TMetal& metal) {
  if (metal.Rdc > 0) return metal.Rdc;
  if (ReachesInfLimit(metal.sigma) || !(metal.thickness > kNoThickness)) return 0;
  const double product = metal.sigma * metal.thickness;
  // A conductivity of 0 (or one too small to divide by) gives no finite resistance.
  if (!(product > 0)) return HUGE_VAL;
  return 1e6 / product;
}

// An Rdc only needs to be finite; otherwise 0 (lossless) and HUGE_VAL (conducts nothing) both
// count as no sheet resistance.
bool HasSheetResistance(const TMetal& metal) {
  if (metal.Rdc > 0) return std::isfinite(metal.Rdc);
  const double r = SheetResistance(metal);
  return r > 0 && std::isfinite(r);
}

bool IsResistiveMetal(const TMetal& metal) {
  return metal.Rdc > 0 || metal.SonMetalType == "Resistor";
}

std::unique_ptr<TVia> TVia::CreateFromScratch() {
  return std::make_unique<TVia>();
}

std::unique_ptr<TVia> TVia::CreateLossLess() {
  auto via = std::make_unique<TVia>();
  via->MetalName = "Lossless";
  return via;
}

std::unique_ptr<TVia> TVia::Clone() const {
  auto copy = std::make_unique<TVia>(*this);
  copy->ClearPlacement();
  copy->SonToLevel.clear();
  return copy;
}

namespace {

// Bounds-checked raw pointer; the list keeps ownership.
template <typename T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& list, int n) {
  if (n < 0 || n >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(n)].get();
}

}  // namespace

TDielectric* Tstak::GetDielectric(int n) const {
  return ItemAt(DielectricList, n);
}
TMetal* Tstak::GetMetal(int n) const {
  return ItemAt(MetalList, n);
}
TVia* Tstak::GetVia(int n) const {
  return ItemAt(ViaList, n);
}

// Numbers are not range-checked: "7" gives 7 even with 3 dielectrics. "GND" gives the count, one
// past the bottom face's own number count-1.
int Tstak::LayerStringToNumber(std::string_view level) const {
  if (level == "GND") return DielectricCount();
  if (level == "TOP") return -1;
  if (level.empty()) return -2;
  try {
    return StrToIntChecked(level);
  } catch (const ECannotConvert&) {
    return -2;
  }
}

// With 3 dielectrics, 2 gives "GND" and 1 gives "1", so both spellings of the bottom face come
// back as "GND".
std::string Tstak::LayerNumberToString(int n) const {
  if (n == DielectricCount() - 1) return "GND";
  if (n == -1) return "TOP";
  return std::to_string(n);
}

// With 3 dielectrics, "2" becomes "GND", while "GND", "9" (k ≥ count) and unparsable text (k = -2)
// come back unchanged.
std::string Tstak::LevelName(std::string_view level) const {
  const int k = LayerStringToNumber(level);
  if (level == "GND" || k < -1 || k >= DielectricCount()) return std::string(level);
  return LayerNumberToString(k);
}

// GND maps to count-1 so that both spellings of the bottom face give the same number; with 3
// dielectrics, "GND" gives 2.
int Tstak::FaceNumber(std::string_view level) const {
  const int k = LayerStringToNumber(level);
  return level == "GND" ? k - 1 : k;
}

// Moves the levels below an inserted or removed dielectric so they stay with their layers.
void Tstak::RenumberLevels(int index, bool inserted) {
  // A layer added below the last one: the old bottom face keeps what is on it.
  const bool belowLast = inserted && index > 0 && index == DielectricCount() - 1;
  // Runs after the list has changed, so "GND" and the GND number use the new count. On insertion
  // at 1 into 3 layers, old "1" becomes "2", and old "2" becomes 3, written as "GND". TOP (-1) and
  // unplaced (-2) are below any index and never move.
  auto renumber = [&](std::string& level) {
    if (inserted) {
      if (level == "GND") {
        if (belowLast) level = std::to_string(index - 1);
        return;
      }
      int k = LayerStringToNumber(level);
      // The largest integer names no face and cannot move down without overflowing.
      if (k >= index && k < std::numeric_limits<int>::max()) level = LayerNumberToString(k + 1);
    } else {
      // On removal, "GND" reads as the new count. Removing the last layer makes k equal the index,
      // so GND levels are cleared; removing another layer rewrites GND as count-1, which prints as
      // "GND".
      int k = LayerStringToNumber(level);
      if (k > index) {
        level = LayerNumberToString(k - 1);
      } else if (k == index) {
        level.clear();
      }
    }
  };
  // This covers every metal and both ends of each via. The dielectrics' MetalsOnLevel caches are
  // left stale until SetDependencies runs.
  for (auto& metal : MetalList) renumber(metal->SonLevel);
  for (auto& via : ViaList) {
    renumber(via->SonLevel);
    renumber(via->SonToLevel);
  }
}

// A null dielectric or an index outside 0..count is destroyed here; index == count appends it.
void Tstak::InsertDielectric(int index, std::unique_ptr<TDielectric> dielectric) {
  if (!dielectric || index < 0 || index > DielectricCount()) return;
  DielectricList.insert(DielectricList.begin() + index, std::move(dielectric));
  RenumberLevels(index, true);
}

void Tstak::RemoveDielectric(int index) {
  if (index < 0 || index >= DielectricCount()) return;
  DielectricList.erase(DielectricList.begin() + index);
  RenumberLevels(index, false);
}

// Only inner faces 0..count-2 reach a cached list; TOP, GND and the bottom number count-1 give
// nullptr.
TMetal* Tstak::GetMetalAtLevel(std::string_view level, int index) const {
  int k = LayerStringToNumber(level);
  if (k < 0 || k > DielectricCount() - 2) return nullptr;
  return DielectricList[static_cast<size_t>(k)]->GetMetalOnLevel(index);
}

int Tstak::GetMetalCountAtLevel(std::string_view level) const {
  int k = LayerStringToNumber(level);
  if (k < 0 || k > DielectricCount() - 2) return 0;
  return DielectricList[static_cast<size_t>(k)]->GetMetalCountOnLevel();
}

// Inner faces come from the cache. For the top and bottom faces the metal list is scanned, because
// the cache never holds "TOP" or "GND" metals. Any other k gives an empty list.
std::vector<TMetal*> Tstak::MetalsOnFace(int k) const {
  const int n = DielectricCount();
  if (k >= 0 && k < n - 1) return DielectricList[static_cast<size_t>(k)]->MetalsOnLevel;
  std::vector<TMetal*> metals;
  if (k != -1 && k != n - 1 && k != n) return metals;
  for (const auto& metal : MetalList) {
    if (metal->SonLevel.empty()) continue;
    const int level = LayerStringToNumber(metal->SonLevel);
    if (k == -1 ? level == -1 : (level == n - 1 || level == n)) metals.push_back(metal.get());
  }
  return metals;
}

bool Tstak::ExistDXFMappings() const {
  for (const auto& metal : MetalList) {
    if (!metal->DXFLayer.empty()) return true;
  }
  for (const auto& via : ViaList) {
    if (!via->DXFLayer.empty()) return true;
  }
  return false;
}

bool Tstak::ExistGDSMappings() const {
  for (const auto& metal : MetalList) {
    if (!metal->GDSLayer.empty()) return true;
  }
  for (const auto& via : ViaList) {
    if (!via->GDSLayer.empty()) return true;
  }
  return false;
}

// The result is the position in MetalList of the last metal whose layer name matches ignoring
// case, or -1 when none matches.
int Tstak::GetLevelFromLayername(std::string_view layerName) const {
  const std::string wanted = UpperStr(layerName);
  int found = -1;
  for (int i = 0; i < MetalCount(); ++i) {
    if (UpperStr(MetalList[static_cast<size_t>(i)]->LayerName) == wanted) found = i;
  }
  return found;
}

// Only numbers 0..count-1 get a slot; TOP, GND (the count), unplaced and out-of-range levels are
// dropped.
std::vector<std::vector<TMetal*>> Tstak::MetalsByLevel() const {
  const int n = DielectricCount();
  std::vector<std::vector<TMetal*>> levels(static_cast<size_t>(n));
  for (const auto& metal : MetalList) {
    if (metal->SonLevel.empty()) continue;
    const int k = LayerStringToNumber(metal->SonLevel);
    if (k >= 0 && k <= n - 1) levels[static_cast<size_t>(k)].push_back(metal.get());
  }
  return levels;
}

void Tstak::SetDependencies() {
  std::vector<std::vector<TMetal*>> levels = MetalsByLevel();
  const int n = DielectricCount();
  for (int k = 0; k < n; ++k) {
    DielectricList[static_cast<size_t>(k)]->MetalsOnLevel =
        std::move(levels[static_cast<size_t>(k)]);
  }
  // Heights stack from the bottom layer up, starting at 0, and each is clamped to the display
  // range; thickness itself is untouched. With the defaults 0.01..5, a top layer of 100 over a
  // bottom layer of 0.001 gives bottom 0..0.01 and top 0.01..5.01.
  double z = 0;
  for (int k = n - 1; k >= 0; --k) {
    TDielectric& d = *DielectricList[static_cast<size_t>(k)];
    d.zmin = z;
    double t = d.thickness;
    if (t > MaxDisplayThick) t = MaxDisplayThick;
    if (t < MinDisplayThick) t = MinDisplayThick;
    z += t;
    d.zmax = z;
  }
}

}  // namespace model
