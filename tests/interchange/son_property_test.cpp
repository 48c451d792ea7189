// A version 13 project written from a seeded random stack-up reads back with every value the
// project carries. A failure names its seed; STAKWISE_SEED=<n> replays that one.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "interchange/import_son.h"
#include "interchange/write_son.h"
#include "random_stak.h"

using model::TextLines;
using model::Tstak;

namespace {

// General number text keeps 15 significant digits.
void ExpectNear(double back, double written, const char* what) {
  EXPECT_LE(std::abs(back - written), 1e-14 * std::abs(written)) << what;
}

// A project spells every conductivity above 1e19 "INF", which reads as 1e20.
double SigmaAsRead(double sigma) {
  return sigma > 1e19 ? model::kInfiniteSigma : sigma;
}

const std::set<std::string> kWrittenMetalTypes = {"Normal",  "ThickMetalModel", "Resistor",
                                                  "Rdc/Rrf", "SenseMetal",      "RoughMetal"};
const std::set<std::string> kWrittenViaTypes = {"Normal", "ThickMetalModel", "Volume", "Array"};

}  // namespace

TEST(SonProperties, Version13ProjectKeepsEveryValueItCarries) {
  for (uint32_t seed : random_stak::Seeds(300)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_stak::Draw draw(seed);
    Tstak stak = random_stak::Stack(draw);
    // A rough metal's cross-section is a bare word of the project line.
    for (auto& m : stak.MetalList) {
      if (m->SonMetalType == "RoughMetal" && m->crossSection.empty()) m->crossSection = "THK";
    }

    TextLines lines;
    const std::string leftOut = interchange::WriteSon(stak, lines, 13);
    // Through the bytes of the file, as the export writes them.
    model::TextEncoding used, detected;
    const std::string bytes =
        model::EncodeText(lines.Joined("\r\n"), interchange::kSonFileEncoding, used);
    Tstak back;
    interchange::ImportSon(back, TextLines::FromText(model::DecodeText(bytes, detected)), "p.son");
    EXPECT_EQ(detected, used);

    ASSERT_EQ(back.DielectricCount(), stak.DielectricCount());
    for (int i = 0; i < stak.DielectricCount(); ++i) {
      SCOPED_TRACE("dielectric " + std::to_string(i));
      const model::TDielectric& a = *stak.GetDielectric(i);
      const model::TDielectric& b = *back.GetDielectric(i);
      EXPECT_EQ(b.name, a.name);  // quoted when it holds a blank
      ExpectNear(b.thickness, a.thickness, "thickness");
      ExpectNear(b.erel, a.erel, "erel");
      ExpectNear(b.mrel, a.mrel, "mrel");
      ExpectNear(b.tane, a.tane, "tane");
      ExpectNear(b.tanm, a.tanm, "tanm");
      ExpectNear(b.sigma, a.sigma, "sigma");
    }

    std::vector<const model::TMetal*> metals;
    for (const auto& m : stak.MetalList) {
      // A resistor is written by its sheet resistance; one that conducts nothing has none.
      const bool resistor = m->SonMetalType == "Resistor" || m->SonMetalType == "Rdc/Rrf";
      if (resistor && !std::isfinite(model::SheetResistance(*m))) continue;
      if (kWrittenMetalTypes.count(m->SonMetalType)) metals.push_back(m.get());
    }
    ASSERT_EQ(back.MetalCount(), static_cast<int>(metals.size()));
    for (size_t i = 0; i < metals.size(); ++i) {
      const model::TMetal& a = *metals[i];
      const model::TMetal& b = *back.MetalList[i];
      SCOPED_TRACE("metal " + std::to_string(i) + " " + a.SonMetalType);
      EXPECT_EQ(b.MetalName, a.MetalName);
      EXPECT_EQ(b.color, a.color);
      EXPECT_EQ(b.SonMetalType, a.SonMetalType);
      EXPECT_TRUE(b.SonLevel.empty());  // no polygons, so no levels
      const std::string& type = a.SonMetalType;
      if (type == "Normal" || type == "ThickMetalModel" || type == "RoughMetal") {
        ExpectNear(b.sigma, SigmaAsRead(a.sigma), "sigma");
        ExpectNear(b.currentRatio, a.currentRatio, "currentRatio");
        ExpectNear(b.thickness, a.thickness, "thickness");
      }
      if (type == "ThickMetalModel") {
        EXPECT_EQ(b.numSheets, 2);
      }
      if (type == "Resistor" || type == "Rdc/Rrf") {
        ExpectNear(b.Rdc, model::SheetResistance(a), "Rdc");
        ExpectNear(model::SheetResistance(b), model::SheetResistance(a), "sheet resistance");
      }
      if (type == "Rdc/Rrf") ExpectNear(b.Rrf, a.Rrf, "Rrf");
      if (type == "SenseMetal") ExpectNear(b.Xdc, a.Xdc, "Xdc");
      if (type == "RoughMetal") {
        EXPECT_EQ(b.crossSection, a.crossSection);
        ExpectNear(b.topRough, a.topRough, "topRough");
        ExpectNear(b.botRough, a.botRough, "botRough");
      }
    }

    std::vector<const model::TVia*> vias;
    for (const auto& v : stak.ViaList) {
      if (kWrittenViaTypes.count(v->SonMetalType)) vias.push_back(v.get());
    }
    ASSERT_EQ(back.ViaCount(), static_cast<int>(vias.size()));
    // Every entry without a line is named in the export's note.
    const bool allWritten =
        metals.size() == stak.MetalList.size() && vias.size() == stak.ViaList.size();
    EXPECT_EQ(leftOut.empty(), allWritten) << leftOut;
    for (size_t i = 0; i < vias.size(); ++i) {
      const model::TVia& a = *vias[i];
      const model::TVia& b = *back.ViaList[i];
      SCOPED_TRACE("via " + std::to_string(i) + " " + a.SonMetalType + " " + a.voltype);
      EXPECT_EQ(b.MetalName, a.MetalName);
      EXPECT_EQ(b.color, a.color);
      EXPECT_TRUE(b.SonLevel.empty() && b.SonToLevel.empty());
      ExpectNear(b.sigma, SigmaAsRead(a.sigma), "sigma");
      if (a.SonMetalType == "Array") {
        EXPECT_EQ(b.SonMetalType, "Array");
        ExpectNear(b.fillfactor, a.fillfactor, "fillfactor");
      } else if (a.SonMetalType == "Volume" && a.voltype == "Solid") {
        EXPECT_EQ(b.SonMetalType, "Volume");
        EXPECT_EQ(b.voltype, "Solid");
      } else {
        // A wall: the project carries its thickness, read back as a plain via.
        EXPECT_EQ(b.SonMetalType, "Normal");
        EXPECT_EQ(b.voltype, "");
        ExpectNear(b.thickness, a.thickness, "thickness");
      }
    }
  }
}
