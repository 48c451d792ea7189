// What the open flows' own readers need from a written EM stack-up file, checked on the
// examples and on a board and a project brought in from other tools.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "interchange/format_registry.h"
#include "interchange/import_emxml.h"
#include "interchange/write_emxml.h"
#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/physical_z.h"
#include "model/str_util.h"

using interchange::XmlElement;
using model::Tstak;

namespace {

// Picks a reader from the path, reads into a fresh stack-up and calls SetDependencies before
// returning it. When no reader matches, the EXPECT records the failure and an empty stack-up still
// comes back.
Tstak Read(const std::string& path) {
  Tstak stak;
  interchange::ReadResult result;
  const interchange::Format* format = interchange::ChooseReader(path);
  EXPECT_NE(format, nullptr) << path;
  if (format) format->read(path, stak, result, false);
  stak.SetDependencies();
  return stak;
}

// Tools other than ours know nothing of GDSII numbers: the user gives them before the export.
Tstak WithGdsNumbers(Tstak stak) {
  // Numbers count up from 10, metals first and then vias, with no data type: two metals and a via
  // get "10", "11" and "12". The stack-up is taken by value, so the caller's copy keeps no
  // numbers.
  int number = 10;
  for (auto& m : stak.MetalList) m->GDSLayer = std::to_string(number++);
  for (auto& v : stak.ViaList) v->GDSLayer = std::to_string(number++);
  return stak;
}

// One stack-up under test, with the label that SCOPED_TRACE prints when a check on it fails.
struct Source {
  const char* label;
  Tstak stak;
};

// The two examples are read as they are. The board and the project from other tools get GDSII
// numbers first, since the writer refuses a stack-up without any, as the last test of this file
// shows.
std::vector<Source> Sources() {
  std::vector<Source> sources;
  sources.push_back({"rf_board_4layer", Read(STAKWISE_EXAMPLES "/rf_board_4layer.stak")});
  sources.push_back({"ic_backend_6metal", Read(STAKWISE_EXAMPLES "/ic_backend_6metal.stak")});
  sources.push_back(
      {"kicad four layers",
       WithGdsNumbers(Read(STAKWISE_TEST_DATA "/kicad/four_layer_prepreg_core.kicad_pcb"))});
  sources.push_back(
      {"sonnet project", WithGdsNumbers(Read(STAKWISE_TEST_DATA "/son/v16_mm_variables.son"))});
  return sources;
}

// Walks a slash-separated path down from root, taking the last child of each name, and returns the
// children of the element reached. "ELayers/Dielectrics" gives the children of the last
// <Dielectrics> in the last <ELayers>. A missing step throws runtime_error naming it, which fails
// the test, and an empty path gives root's own children.
const std::vector<XmlElement>& Section(const XmlElement& root, const std::string& path) {
  const XmlElement* e = &root;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    const XmlElement* next = nullptr;
    for (const XmlElement& child : e->children) {
      if (child.name == name) next = &child;
    }
    if (!next) throw std::runtime_error("no <" + name + ">");
    e = next;
    start = end + 1;
  }
  return e->children;
}

// An absent attribute reads as the empty string, so the EXPECT_FALSE(...empty()) check below
// catches a layer with no Layer number.
std::string Attr(const XmlElement& e, const char* name) {
  const std::string* value = e.Attribute(name);
  return value ? *value : std::string();
}

}  // namespace

TEST(EmXmlForTheFlows, EveryWrittenFileKeepsWhatTheFlowsReadersNeed) {
  for (Source& source : Sources()) {
    SCOPED_TRACE(source.label);
    model::TextLines lines;
    interchange::WriteEmXml(source.stak, lines);
    const XmlElement root = interchange::ParseXml(lines.Joined("\n"));

    // Every material has a colour, RRGGBB.
    std::map<std::string, const XmlElement*> materials;
    for (const XmlElement& m : Section(root, "Materials")) {
      SCOPED_TRACE(Attr(m, "Name"));
      const std::string color = Attr(m, "Color");
      ASSERT_EQ(color.size(), 6u);
      // Only lowercase hex digits pass, so "FF0000" fails here.
      EXPECT_EQ(color.find_first_not_of("0123456789abcdef"), std::string::npos);
      materials[Attr(m, "Name")] = &m;
    }

    // Each dielectric has a name and a material of its own, named like it, in its band colour.
    std::set<std::string> dielectricNames, dielectricMaterials;
    const auto& dielectrics = Section(root, "ELayers/Dielectrics");
    for (size_t i = 0; i < dielectrics.size(); ++i) {
      const XmlElement& d = dielectrics[i];
      SCOPED_TRACE(Attr(d, "Name"));
      // Names are compared upper-cased, so "fr4" and "FR4" count as one repeated name.
      EXPECT_TRUE(dielectricNames.insert(model::UpperStr(Attr(d, "Name"))).second);
      EXPECT_TRUE(dielectricMaterials.insert(Attr(d, "Material")).second);
      EXPECT_EQ(Attr(d, "Material"), Attr(d, "Name"));
      ASSERT_TRUE(materials.count(Attr(d, "Material")));
      const XmlElement& m = *materials[Attr(d, "Material")];
      // The expected colour comes from the material's own Permittivity through DielectricBandColor
      // and is printed as six lowercase hex digits: a band of {255, 0, 16} gives "ff0010".
      const std::array<int, 3> band =
          model::DielectricBandColor(model::StrToFloatInf(Attr(m, "Permittivity")));
      char expected[8];
      std::snprintf(expected, sizeof expected, "%02x%02x%02x", band[0], band[1], band[2]);
      EXPECT_EQ(Attr(m, "Color"), expected);
    }

    // Sheets on Resistor materials with Rs, conductors and vias on Conductor materials; at
    // least one layer.
    int layers = 0, sheets = 0;
    for (const XmlElement& layer : Section(root, "ELayers/Layers")) {
      // Children of <Layers> other than <Layer>, such as a substrate entry, are neither counted
      // nor checked.
      if (layer.name != "Layer") continue;
      ++layers;
      SCOPED_TRACE(Attr(layer, "Name"));
      ASSERT_TRUE(materials.count(Attr(layer, "Material")));
      const XmlElement& m = *materials[Attr(layer, "Material")];
      // Equal Zmin and Zmax strings mark a sheet, which needs a Resistor material with Rs. Every
      // other layer needs a Conductor material without Rs.
      if (Attr(layer, "Zmin") == Attr(layer, "Zmax")) {
        ++sheets;
        EXPECT_EQ(Attr(layer, "Type"), "sheet");
        EXPECT_EQ(Attr(m, "Type"), "Resistor");
        EXPECT_NE(m.Attribute("Rs"), nullptr);
      } else {
        EXPECT_EQ(Attr(m, "Type"), "Conductor");
        EXPECT_EQ(m.Attribute("Rs"), nullptr);
      }
      EXPECT_FALSE(Attr(layer, "Layer").empty());
    }
    EXPECT_GT(layers, 0);
    if (std::string(source.label) == "ic_backend_6metal") {
      EXPECT_GT(sheets, 0);
    }

    // Read back by our own reader, every face and every entry is at the same z.
    Tstak back;
    // The written text is imported again with no report, and both stack-ups are placed in z by the
    // same ComputePhysicalZ.
    interchange::ImportEmXml(back, lines.Joined("\n"), "written.xml", nullptr);
    const model::PhysicalZ za = model::ComputePhysicalZ(source.stak);
    const model::PhysicalZ zb = model::ComputePhysicalZ(back);
    ASSERT_EQ(zb.levelZ.size(), za.levelZ.size());
    for (size_t k = 0; k < za.levelZ.size(); ++k) EXPECT_NEAR(zb.levelZ[k], za.levelZ[k], 1e-9);
    // Metals and vias read back are keyed by layer name. The size check after the loops needs one
    // distinct, placed entry for each <Layer> counted above.
    std::map<std::string, model::ZRange> written;
    for (size_t i = 0; i < back.MetalList.size(); ++i) {
      if (zb.metals[i]) written[back.MetalList[i]->LayerName] = *zb.metals[i];
    }
    for (size_t i = 0; i < back.ViaList.size(); ++i) {
      if (zb.vias[i]) written[back.ViaList[i]->LayerName] = *zb.vias[i];
    }
    EXPECT_EQ(written.size(), static_cast<size_t>(layers));
    for (size_t i = 0; i < source.stak.MetalList.size(); ++i) {
      const std::string& name = source.stak.MetalList[i]->LayerName;
      // Entries with no z, or left out of the written file, are skipped.
      if (!za.metals[i] || !written.count(name)) continue;
      SCOPED_TRACE(name);
      EXPECT_NEAR(written[name].zmin, za.metals[i]->zmin, 1e-9);
      // For a metal that is not thick, only the bottom face is compared. A thick metal must keep
      // its top as well.
      if (model::IsThickMetal(*source.stak.MetalList[i])) {
        EXPECT_NEAR(written[name].zmax, za.metals[i]->zmax, 1e-9);
      }
    }
    for (size_t i = 0; i < source.stak.ViaList.size(); ++i) {
      const std::string& name = source.stak.ViaList[i]->LayerName;
      if (!za.vias[i] || !written.count(name)) continue;
      SCOPED_TRACE(name);
      EXPECT_NEAR(written[name].zmin, za.vias[i]->zmin, 1e-9);
      EXPECT_NEAR(written[name].zmax, za.vias[i]->zmax, 1e-9);
    }
  }
}

// Every dielectric of the example is renamed FR4. The writer keeps the first name and numbers the
// rest from _2, each with a material of the same name.
TEST(EmXmlForTheFlows, RepeatedDielectricNamesGetNumberedNamesAndMaterialsOfTheirOwn) {
  Tstak stak = Read(STAKWISE_EXAMPLES "/rf_board_4layer.stak");
  for (auto& d : stak.DielectricList) d->name = "FR4";
  model::TextLines lines;
  interchange::WriteEmXml(stak, lines);
  const XmlElement root = interchange::ParseXml(lines.Joined("\n"));
  std::vector<std::string> names;
  for (const XmlElement& d : Section(root, "ELayers/Dielectrics")) {
    names.push_back(Attr(d, "Name") + "/" + Attr(d, "Material"));
  }
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "FR4/FR4");
  EXPECT_EQ(names[1], "FR4_2/FR4_2");
  EXPECT_EQ(names[2], "FR4_3/FR4_3");
}

// The board and the project are read without GDSII numbers, and the third case holds a dielectric
// only. The writer must refuse each one with ExportRefused, naming every metal and via followed by
// " (". It uses the layer name, or the metal name when the layer name is empty.
TEST(EmXmlForTheFlows, AStackUpWithoutAnyGdsNumberIsNotWrittenAndTheEntriesAreNamed) {
  struct Case {
    const char* label;
    Tstak stak;
    std::vector<std::string> named;
  };
  Case cases[] = {
      {"kicad", Read(STAKWISE_TEST_DATA "/kicad/four_layer_prepreg_core.kicad_pcb"), {}},
      {"sonnet", Read(STAKWISE_TEST_DATA "/son/v16_mm_variables.son"), {}},
      {"dielectrics only", Tstak(), {}},
  };
  cases[2].stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto label = [](const auto& e) { return e->LayerName.empty() ? e->MetalName : e->LayerName; };
    for (const auto& m : c.stak.MetalList) c.named.push_back(label(m));
    for (const auto& v : c.stak.ViaList) c.named.push_back(label(v));
    model::TextLines lines;
    try {
      interchange::WriteEmXml(c.stak, lines);
      ADD_FAILURE() << "written";
    } catch (const interchange::ExportRefused& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("need at least one metal or via layer with a GDSII layer number"),
                std::string::npos)
          << message;
      for (const std::string& name : c.named) {
        EXPECT_NE(message.find(name + " ("), std::string::npos) << name << ": " << message;
      }
    }
    // A refused export writes no line at all.
    EXPECT_TRUE(lines.empty());
  }
}
