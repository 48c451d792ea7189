// Starts the editor, opens one file and returns once its document and cross-section have been
// shown; timed as a whole process. Prints the time from the open command to the shown document.
//
// usage: open_document FILE
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <cstdio>

#include "editor_start.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  bench::EditorSession session;
  QElapsedTimer timer;
  timer.start();
  ui::TStakForm* doc = session.frame().OpenDocument(QString::fromLocal8Bit(argv[1]));
  // Layout and painting of what the open showed happen in the event loop.
  QApplication::processEvents();
  const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  // The Import/Export view with the whole file must come up as quickly.
  doc->PageControl1->setCurrentWidget(doc->ImportSheet);
  QApplication::processEvents();
  const double importShown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  std::fprintf(stderr,
               "open until shown: %.1f ms, Import/Export view shown: %.1f ms, %d metals, %d vias\n",
               shown, importShown, static_cast<int>(doc->Stak().MetalList.size()),
               static_cast<int>(doc->Stak().ViaList.size()));
  return 0;
}
