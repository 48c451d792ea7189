// Entries appended to a stack-up built in a test, each returned for further fields.
#pragma once

#include <string>

#include "model/stak.h"

namespace stak_fixtures {

inline model::TMetal* AddMetal(model::Tstak& stak, const std::string& level,
                               const std::string& type = "Normal", double thickness = 1) {
  auto m = model::TMetal::CreateFromScratch();
  m->SonLevel = level;
  m->SonMetalType = type;
  m->thickness = thickness;
  stak.MetalList.push_back(std::move(m));
  return stak.MetalList.back().get();
}

inline model::TVia* AddVia(model::Tstak& stak, const std::string& from, const std::string& to) {
  auto v = model::TVia::CreateFromScratch();
  v->SonLevel = from;
  v->SonToLevel = to;
  stak.ViaList.push_back(std::move(v));
  return stak.ViaList.back().get();
}

// A metal whose layer name is `layer`.
inline model::TMetal* AddNamedMetal(model::Tstak& stak, const std::string& level,
                                    const std::string& layer) {
  model::TMetal* m = AddMetal(stak, level);
  m->LayerName = layer;
  return m;
}

}  // namespace stak_fixtures
