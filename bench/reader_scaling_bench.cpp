// How the readers' time grows with their input: each case at two sizes, the larger twice the
// smaller. A reader that is linear takes about twice as long for the larger one; one that walks
// its entries for every new entry takes four times as long. bench/run_benchmarks.sh prints the
// ratios of each pair.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <string_view>

#include "interchange/format_registry.h"
#include "interchange/import_emxml.h"
#include "interchange/import_kicad.h"
#include "interchange/import_slm.h"
#include "interchange/import_son.h"
#include "model/stak_file.h"
#include "model/stak_read_notes.h"

namespace {

// N metals, each with a GDSII mapping line after all the entries.
std::string StakWithMappings(int n) {
  std::string text = "DIEL 100 4 1 0 0 0 \"Core\"\r\nDIEL 100 4 1 0 0 0 \"Core\"\r\n";
  for (int i = 0; i < n; ++i) {
    text += "METAL L" + std::to_string(i) +
            " 0 0 0 0 0 1 \"Cu\" 0 \"ThickMetalModel\" 5.8E7 35 0 2 \"Default\"\r\n";
  }
  for (int i = 0; i < n; ++i) {
    text += "GDSLAYER L" + std::to_string(i) + " " + std::to_string(i % 65536) + "\r\n";
  }
  return text;
}

// One metal type and N polygons, each on a level of its own.
std::string SonWithLevels(int n) {
  std::string text =
      "FTYP SONPROJ 4 ! Sonnet Project File\r\nGEO\r\nLNG UM\r\n"
      "MET \"Cu\" 1 NOR 5.8e7 0 1\r\nBOX 1 400 300 800 600 20 0\r\n"
      "      100 1 1 0 0 0 0 \"Air\"\r\n      100 1 1 0 0 0 0 \"Core\"\r\n";
  text += "NUM " + std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    text += std::to_string(i) + " 5 0 V 0\r\n0 0\r\n1 0\r\n1 1\r\n0 0\r\nEND\r\n";
  }
  return text + "END GEO\r\n";
}

// One element with N attributes.
std::string XmlWithAttributes(int n) {
  std::string text = "<Stackup";
  for (int i = 0; i < n; ++i) text += " a" + std::to_string(i) + "=\"1\"";
  return text +
         "><Materials><Material Name=\"L\" Type=\"Dielectric\" Permittivity=\"3\"/></Materials>"
         "<ELayers LengthUnit=\"um\"><Dielectrics><Dielectric Name=\"D\" Material=\"L\" "
         "Thickness=\"10\"/></Dielectrics><Layers><Substrate Offset=\"0\"/></Layers></ELayers>"
         "</Stackup>";
}

// N dielectrics and N conductor layers, one on each face, as an IC back end of many levels.
std::string XmlWithLayers(int n) {
  std::string text =
      "<Stackup schemaVersion=\"2.0\"><Materials>"
      "<Material Name=\"Cu\" Type=\"Conductor\" Conductivity=\"5.8e7\"/>"
      "<Material Name=\"Ox\" Type=\"Dielectric\" Permittivity=\"4\"/></Materials>"
      "<ELayers LengthUnit=\"um\"><Dielectrics>\n";
  for (int i = 0; i < n; ++i) {
    text += "<Dielectric Name=\"D" + std::to_string(i) + "\" Material=\"Ox\" Thickness=\"1\"/>\n";
  }
  text += "</Dielectrics><Layers><Substrate Offset=\"0\"/>\n";
  for (int i = 0; i < n; ++i) {
    text += "<Layer Name=\"M" + std::to_string(i) + "\" Type=\"conductor\" Zmin=\"" +
            std::to_string(i) + "\" Zmax=\"" + std::to_string(i) + ".5\" Material=\"Cu\" Layer=\"" +
            std::to_string(i % 255 + 1) + "\"/>\n";
  }
  return text + "</Layers></ELayers></Stackup>\n";
}

// A board of N copper layers with the dielectrics between them, in its layer list and its
// stack-up.
std::string KicadWithLayers(int n) {
  std::string text =
      "(kicad_pcb (version 20211014) (generator pcbnew)\n (general (thickness 1))\n (layers\n";
  for (int i = 0; i < n; ++i)
    text += "  (" + std::to_string(i) + " \"In" + std::to_string(i) + ".Cu\" signal)\n";
  text += " )\n (setup (stackup\n";
  for (int i = 0; i < n; ++i) {
    text += "  (layer \"In" + std::to_string(i) + ".Cu\" (type \"copper\") (thickness 0.035))\n";
    if (i + 1 < n) {
      text += "  (layer \"dielectric " + std::to_string(i + 1) +
              "\" (type \"prepreg\") (thickness 0.2) (material \"PP\") (epsilon_r 3.66) "
              "(loss_tangent 0.004))\n";
    }
  }
  return text + " ))\n)\n";
}

// N lines: half of them layers, half metals on the faces between them, growing up, down or
// not at all in turn.
std::string SlmWithLayersAndMetals(int n) {
  std::string text = "VERSION 3\nUNIT METER\n";
  const int layers = n / 2;
  auto height = [&](int k) { return std::to_string((layers - k) * 1e-6); };
  for (int k = 0; k < layers; ++k) {
    text += "SUB" + std::to_string(k) + " \"L" + std::to_string(k) + "\" 1 4 0 1 1 0 0 " +
            height(k + 1) + " " + height(k) + "\n";
  }
  const char* directions[] = {"0", "1", "-1"};
  for (int k = 0; k < n - layers; ++k) {
    text += "MET" + std::to_string(k) + " \"M" + std::to_string(k) + "\" " + height(k + 1) +
            " 0 2 3 5.8e7 0 0 0 " + directions[k % 3] + " 0.1 um\n";
  }
  return text;
}

void StakMappings(benchmark::State& state) {
  const model::TextLines lines =
      model::TextLines::FromText(StakWithMappings(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    model::ReadStakText(stak, lines, report);
    benchmark::DoNotOptimize(stak.MetalList.back()->GDSLayer);
  }
}

void SonLevels(benchmark::State& state) {
  const std::string text = SonWithLevels(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    interchange::ImportSon(stak, std::string_view(text), "bench.son", &report);
    benchmark::DoNotOptimize(stak.MetalCount());
  }
}

void XmlAttributes(benchmark::State& state) {
  const std::string text = XmlWithAttributes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    interchange::ImportEmXml(stak, text, "bench.xml", &report);
    benchmark::DoNotOptimize(stak.DielectricCount());
  }
}

void XmlLayers(benchmark::State& state) {
  const std::string text = XmlWithLayers(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    interchange::ImportEmXml(stak, text, "bench.xml", &report);
    benchmark::DoNotOptimize(stak.MetalCount());
  }
}

void KicadLayers(benchmark::State& state) {
  const std::string text = KicadWithLayers(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    interchange::ImportKicad(stak, text, "bench.kicad_pcb", &report);
    benchmark::DoNotOptimize(stak.MetalCount());
  }
}

// Every writer on the stack-up the XML case reads: N dielectrics and N metals with GDSII layers.
void Writers(benchmark::State& state) {
  model::Tstak stak;
  interchange::ImportEmXml(stak, XmlWithLayers(static_cast<int>(state.range(0))), "bench.xml",
                           nullptr);
  for (auto& metal : stak.MetalList) metal->DXFLayer = metal->LayerName;
  stak.SetDependencies();
  for (auto _ : state) {
    for (const interchange::Format& format : interchange::Formats()) {
      if (!format.write) continue;
      interchange::WriteResult result;
      interchange::BuildOutput(format, stak, {}, result);
      benchmark::DoNotOptimize(result.lines.size());
    }
  }
}

void SlmLines(benchmark::State& state) {
  const model::TextLines lines =
      model::TextLines::FromText(SlmWithLayersAndMetals(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    model::Tstak stak;
    model::LoadReport report;
    interchange::ImportSlm(stak, lines, &report);
    benchmark::DoNotOptimize(stak.DielectricCount());
  }
}

// The larger sizes are those that took seconds to a minute before the readers were linear.
BENCHMARK(StakMappings)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(SonLevels)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlAttributes)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(SlmLines)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlLayers)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(KicadLayers)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(Writers)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

// "--write-inputs DIR" writes the large XML and board inputs for the peak-memory runs of
// bench/run_benchmarks.sh instead of timing anything.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-inputs") {
    const std::string dir = argv[2];
    std::ofstream(dir + "/layers.xml", std::ios::binary) << XmlWithLayers(100000);
    std::ofstream(dir + "/layers.kicad_pcb", std::ios::binary) << KicadWithLayers(500000);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
