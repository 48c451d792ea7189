#include "model/stak_snapshot.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace model {

namespace {

auto Stored(const TDielectric& d) {
  return std::tie(d.thickness, d.erel, d.mrel, d.tane, d.tanm, d.sigma, d.name, d.slm_zpos);
}

auto Stored(const TMetal& m) {
  return std::tie(m.MetalName, m.Rdc, m.Rrf, m.Xdc, m.Ls, m.color, m.SonMetalType, m.sigma,
                  m.thickness, m.currentRatio, m.numSheets, m.crossSection, m.topRough, m.botRough,
                  m.slm_zpos, m.son_index, m.LayerName, m.growth, m.SonLevel, m.filltype, m.xmin,
                  m.xmax, m.ymin, m.ymax, m.useEdgeMesh, m.DXFLayer, m.GDSLayer);
}

auto Stored(const TVia& v) {
  return std::tie(v.LayerName, v.growth, v.Rdc, v.Rrf, v.Xdc, v.Ls, v.color, v.MetalName,
                  v.SonLevel, v.SonToLevel, v.SonMetalType, v.sigma, v.thickness, v.currentRatio,
                  v.numSheets, v.filltype, v.pads, v.fillfactor, v.voltype, v.slm_zpos, v.son_index,
                  v.DXFLayer, v.GDSLayer);
}

template <typename T>
bool SameLists(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return SameStoredFields(x, y); });
}

}  // namespace

bool SameStoredFields(const TDielectric& a, const TDielectric& b) {
  return Stored(a) == Stored(b);
}
bool SameStoredFields(const TMetal& a, const TMetal& b) {
  return Stored(a) == Stored(b);
}
bool SameStoredFields(const TVia& a, const TVia& b) {
  return Stored(a) == Stored(b);
}

bool SameStoredFields(const StakSnapshot& a, const StakSnapshot& b) {
  return a.FreeSpaceHeight == b.FreeSpaceHeight && SameLists(a.dielectrics, b.dielectrics) &&
         SameLists(a.metals, b.metals) && SameLists(a.vias, b.vias);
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
