// Line parsers of the substrate reader: one line into one object, then heights into levels.
#include "interchange/slm_parser.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace interchange {

using model::GetFloatField;
using model::GetIntField;
using model::GetTextField;
using model::kInfiniteSigma;
using model::TDielectric;
using model::TMetal;
using model::TVia;

namespace {

// Heights in the file are metres; equal heights are the same face.
bool SameHeight(double a, double b) {
  return std::fabs(a - b) < 1e-20;
}

double Divided(double value, double by) {
  if (by == 0) throw std::domain_error("division by zero");
  return value / by;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A metal thickness in micrometres from its value and the unit of its line. The digit codes
// are the old form; current files name the unit as a word.
double ThicknessInMicrometres(double thickness, std::string_view unit) {
  if (unit == "1") return thickness * 25.4;   // mil
  if (unit == "2") return thickness * 25400;  // inch
  if (unit == "3") return thickness;
  if (unit == "4") return thickness * 1000;
  if (unit == "5") return thickness * 10000;
  if (unit == "6") return thickness * 1000000;
  if (unit == "7") return thickness * 304800;
  struct Unit {
    std::string_view word;
    double factor;
  };
  static constexpr Unit kWords[] = {{"nm", 0.001},   {"um", 1.0},      {"mm", 1000.0},
                                    {"cm", 10000.0}, {"m", 1000000.0}, {"mil", 25.4},
                                    {"in", 25400.0}, {"ft", 304800.0}};
  const std::string word = LowerAscii(unit);
  for (const Unit& u : kWords) {
    if (u.word == word) return thickness * u.factor;
  }
  return thickness;
}

}  // namespace

template <>
std::unique_ptr<TDielectric> CreateFromSLMString<TDielectric>(std::string_view line,
                                                              double FreeSpaceHeight) {
  auto d = std::make_unique<TDielectric>();
  d->name = GetTextField(2, line);
  const int electricKind = GetIntField(3, line);
  d->erel = GetFloatField(4, line);
  const double electricLoss = GetFloatField(5, line);
  const int magneticKind = GetIntField(6, line);
  d->mrel = GetFloatField(7, line);
  const double magneticLoss = GetFloatField(8, line);
  const bool freeSpace = GetTextField(9, line) == "-1";
  const double bottom = GetFloatField(10, line);
  const double top = GetFloatField(11, line);
  d->slm_zpos = bottom;
  if (freeSpace) {
    d->thickness = FreeSpaceHeight;
  } else {
    // Micrometres rounded to six decimals, halves to even.
    d->thickness = std::nearbyint((top - bottom) * 1000000 * 1000000) / 1000000;
  }
  d->sigma = 0;
  d->tane = 0;
  switch (electricKind) {
    case 0:
      d->tane = Divided(electricLoss, d->erel);
      break;
    case 1:
      d->tane = electricLoss;
      break;
    case 2:
      d->sigma = electricLoss;
      break;
    default:
      break;
  }
  d->tanm = magneticKind == 0 ? Divided(magneticLoss, d->mrel) : magneticLoss;
  return d;
}

template <>
std::unique_ptr<TMetal> CreateFromSLMString<TMetal>(std::string_view line) {
  auto m = std::make_unique<TMetal>();
  m->MetalName = GetTextField(2, line);
  m->LayerName = m->MetalName;
  m->slm_zpos = GetFloatField(3, line);
  const std::string kind = GetTextField(6, line);
  const std::string direction = GetTextField(11, line);
  m->sigma = kInfiniteSigma;
  m->thickness = 0;
  m->color = 1;
  if (direction == "1") {
    m->SonMetalType = "ThickMetalModelUp";
  } else if (direction == "-1") {
    m->SonMetalType = "ThickMetalModelDown";
  } else {
    m->SonMetalType = "Normal";
  }
  if (kind == "1") {
    m->thickness = GetFloatField(12, line);
  } else if (kind == "2") {
    m->sigma = GetFloatField(7, line);
    m->thickness = GetFloatField(8, line);
  } else if (kind == "3") {
    m->sigma = GetFloatField(7, line);
    m->thickness = GetFloatField(12, line);
  } else if (kind == "4") {
    m->Rdc = GetFloatField(7, line);
    m->Rrf = GetFloatField(8, line);
    m->SonMetalType = "General";
  }
  m->thickness = ThicknessInMicrometres(m->thickness, GetTextField(13, line));
  return m;
}

template <>
std::unique_ptr<TVia> CreateFromSLMString<TVia>(std::string_view line) {
  auto v = std::make_unique<TVia>();
  v->MetalName = GetTextField(2, line);
  v->LayerName = v->MetalName;
  v->slm_zpos = GetFloatField(3, line);
  v->SonMetalType = "Normal";
  const std::string kind = GetTextField(6, line);
  v->sigma = 0;
  v->thickness = 0;
  if (kind == "1") {
    v->sigma = kInfiniteSigma;
  } else if (kind == "2" || kind == "3") {
    v->sigma = GetFloatField(7, line);
    v->thickness = 10;  // a wall thickness
  } else if (kind == "4") {
    v->Rdc = GetFloatField(7, line);
    v->Rrf = GetFloatField(8, line);
    v->SonMetalType = "General";
  }
  return v;
}

void ParseSLMString(model::Tstak& stak, std::string_view line) {
  try {
    const std::string keyword = model::GetField(1, line, true);
    const std::string_view prefix = std::string_view(keyword).substr(0, 3);
    const std::string kind = model::GetField(5, line, true);
    if (prefix == "SUB" && keyword != "SUBNAME") {
      stak.DielectricList.push_back(CreateFromSLMString<TDielectric>(line, stak.FreeSpaceHeight));
    } else if (prefix == "MET" && kind == "2") {
      stak.MetalList.push_back(CreateFromSLMString<TMetal>(line));
    } else if (prefix == "MET" && kind == "4") {
      stak.ViaList.push_back(CreateFromSLMString<TVia>(line));
    }
  } catch (const std::exception&) {
    // A line that cannot be read adds nothing.
  }
}

void SetMomentumLayers(model::Tstak& stak, std::string& errors) {
  auto& DielectricList = stak.DielectricList;
  auto& MetalList = stak.MetalList;
  auto& ViaList = stak.ViaList;
  const int n = stak.DielectricCount();
  if (!ViaList.empty() && n > 0) {
    for (auto& via : ViaList) {
      for (int i = 0; i < n; ++i) {
        if (SameHeight(via->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          via->SonLevel = stak.LayerNumberToString(i);
          via->SonToLevel = stak.LayerNumberToString(i + 1);
        }
      }
    }
  }

  std::string thinList;
  if (!MetalList.empty() && n > 0) {
    for (auto& metal : MetalList) {
      for (int i = 0; i < n - 1; ++i) {
        if (SameHeight(metal->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          metal->SonLevel = stak.LayerNumberToString(i);
        }
      }
    }

    // Several metals at one height cannot be thick metals: they become thin ones.
    for (auto& dielectric : DielectricList) dielectric->MetalsOnLevel.clear();
    for (auto& metal : MetalList) {
      const int k = stak.LayerStringToNumber(metal->SonLevel);
      if (k >= 0 && k < n)
        DielectricList[static_cast<size_t>(k)]->MetalsOnLevel.push_back(metal.get());
    }
    for (auto& dielectric : DielectricList) {
      if (dielectric->MetalsOnLevel.size() <= 1) continue;
      for (TMetal* metal : dielectric->MetalsOnLevel) {
        metal->SonMetalType = "Normal";
        thinList += metal->MetalName + " ";
        metal->MetalName += "_thin";
      }
    }

    for (auto& metal : MetalList) {
      for (int i = 0; i < stak.DielectricCount() - 1; ++i) {
        TDielectric& dielectric = *DielectricList[static_cast<size_t>(i)];
        if (!SameHeight(metal->slm_zpos, dielectric.slm_zpos)) continue;
        metal->SonLevel = stak.LayerNumberToString(i);
        if (metal->SonMetalType == "ThickMetalModelUp") {
          metal->SonMetalType = "ThickMetalModel";
          dielectric.thickness += metal->thickness;
        } else if (metal->SonMetalType == "ThickMetalModelDown") {
          // The metal grows down: a layer of its thickness, of the material below, takes it.
          auto grown = DielectricList[static_cast<size_t>(i + 1)]->Clone();
          grown->thickness = metal->thickness;
          grown->name += "_TM";
          grown->slm_zpos = -1.0;
          stak.InsertDielectric(i + 1, std::move(grown));
          metal->SonLevel = stak.LayerNumberToString(i + 1);
          metal->SonMetalType = "ThickMetalModel";
        }
      }
    }
  }

  errors = thinList.empty()
               ? std::string()
               : "The following metals layers have been set to thin metal: " + thinList;
}

}  // namespace interchange
