// The editor's refresh of a full document (100 dielectrics, 254 metals, 254 vias: every table
// row in use) against filling the same three tables with constant texts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>

#include "bench_stacks.h"
#include "editor_start.h"
#include "model/document.h"
#include "model/stak_file.h"
#include "model/text_file.h"

namespace {

bench::EditorSession* session = nullptr;
ui::TStakForm* document = nullptr;

// Opens the stack-up in the editor once, as a user would from a native file.
ui::TStakForm* FullDocument() {
  if (document) return document;
  static QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("full.stak")).toStdString();
  model::Tstak stak = bench::GeneratedStack(100, 254, 254);
  model::WriteTextFile(path, model::BuildStakText(stak), model::TextEncoding::Windows1252);
  document = session->frame().OpenDocument(QString::fromStdString(path));
  QApplication::processEvents();
  return document;
}

void BM_RefreshAll(benchmark::State& state) {
  ui::TStakForm* doc = FullDocument();
  // Every second refresh follows a change of every dielectric, so cell texts really change.
  bool flip = false;
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      doc->document.Apply("Edit eps_r", [flip](model::Tstak& s) {
        for (int i = 0; i < s.DielectricCount(); ++i) {
          const double erel = s.GetDielectric(i)->erel + (flip ? 1 : -1);
          model::SetCell(s, i, model::CellField::DielectricErel, model::FloatToGeneral(erel));
        }
        return model::EditResult{true, {}, {}};
      });
      flip = !flip;
      state.ResumeTiming();
    }
    doc->RefreshAll();
  }
  state.counters["metals"] = static_cast<double>(doc->Stak().MetalList.size());
  state.counters["vias"] = static_cast<double>(doc->Stak().ViaList.size());
}
BENCHMARK(BM_RefreshAll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Kept out of line so an instruction count can single it out.
[[gnu::noinline]] void FillConstant(ui::TStakForm* doc, const QString& text) {
  for (QTableWidget* grid : {doc->DielectricGrid, doc->MetalGrid, doc->ViaGrid}) {
    QStringList header;
    for (int c = 0; c < grid->columnCount(); ++c) header << text;
    grid->setHorizontalHeaderLabels(header);
    const QSignalBlocker block(grid);
    for (int r = 0; r < grid->rowCount(); ++r) {
      for (int c = 0; c < grid->columnCount(); ++c) grid->item(r, c)->setText(text);
    }
    grid->viewport()->update();
  }
}

// The toolkit's floor: header labels and every cell of the three tables set to constant texts,
// changing from one run to the next.
void BM_FillTablesConstant(benchmark::State& state) {
  ui::TStakForm* doc = FullDocument();
  const QString texts[2] = {QStringLiteral("1.2345"), QStringLiteral("6.7890")};
  int turn = 0;
  for (auto _ : state) {
    FillConstant(doc, texts[turn]);
    turn = 1 - turn;
  }
}
BENCHMARK(BM_FillTablesConstant)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::EditorSession editor;
  session = &editor;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  document = nullptr;
  session = nullptr;
  return 0;
}
