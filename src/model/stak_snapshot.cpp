/*
 * Copies every entry of a stack-up by value into a StakSnapshot, rebuilds the owning entry lists
 * from one, and compares snapshots or single entries field by field through the entry field
 * descriptions.
 */
#include "model/stak_snapshot.h"

#include <algorithm>
#include <memory>

#include "model/entry_fields.h"

namespace model {

namespace {

// The four-iterator std::equal makes lists of different lengths unequal before any field is
// compared; fields.Of picks the description for the element type.
template <typename T>
bool SameLists(const std::vector<T>& a, const std::vector<T>& b, const StakFields& fields) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](const T& x, const T& y) { return SameFields(fields.Of(x), x, y); });
}

}  // namespace

bool SameStoredFields(const TDielectric& a, const TDielectric& b) {
  return SameFields(DielectricFields(), a, b);
}
bool SameStoredFields(const TMetal& a, const TMetal& b) {
  return SameFields(MetalFields(), a, b);
}
bool SameStoredFields(const TVia& a, const TVia& b) {
  return SameFields(ViaFields(), a, b);
}

bool SameStoredFields(const StakSnapshot& a, const StakSnapshot& b, const StakFields& fields) {
  // The lists are compared in order, so the same entries in another order count as different.
  return a.FreeSpaceHeight == b.FreeSpaceHeight &&
         SameLists(a.dielectrics, b.dielectrics, fields) && SameLists(a.metals, b.metals, fields) &&
         SameLists(a.vias, b.vias, fields);
}

StakSnapshot TakeSnapshot(const Tstak& stak) {
  StakSnapshot s;
  s.FreeSpaceHeight = stak.FreeSpaceHeight;
  s.dielectrics.reserve(stak.DielectricList.size());
  for (const auto& d : stak.DielectricList) {
    s.dielectrics.push_back(*d);
    s.dielectrics.back().MetalsOnLevel.clear();  // points into the live stack-up
  }
  s.metals.reserve(stak.MetalList.size());
  for (const auto& m : stak.MetalList) s.metals.push_back(*m);
  s.vias.reserve(stak.ViaList.size());
  for (const auto& v : stak.ViaList) s.vias.push_back(*v);
  return s;
}

void RestoreSnapshot(Tstak& stak, const StakSnapshot& snapshot) {
  stak.FreeSpaceHeight = snapshot.FreeSpaceHeight;
  // Clearing destroys the old entries, so any pointer still kept into them is stale. Restored
  // dielectrics come back with MetalsOnLevel empty, as TakeSnapshot left it, until the derived
  // data is recomputed.
  stak.DielectricList.clear();
  for (const auto& d : snapshot.dielectrics) {
    stak.DielectricList.push_back(std::make_unique<TDielectric>(d));
  }
  stak.MetalList.clear();
  for (const auto& m : snapshot.metals) stak.MetalList.push_back(std::make_unique<TMetal>(m));
  stak.ViaList.clear();
  for (const auto& v : snapshot.vias) stak.ViaList.push_back(std::make_unique<TVia>(v));
}

}  // namespace model
