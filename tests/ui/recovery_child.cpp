// An editor that crashes: opens the file named first, changes it, waits until the recovery
// file of that change is written and kills itself. The second argument is the application
// name to take, so its data folder is the one the test looks in.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <csignal>
#include <cstdlib>

#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/main_form.h"
#include "ui/frame/recovery_files.h"
#include "ui/frame/user_prompts.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
  ui::ScriptedPrompts prompts;
  ui::SetPrompts(&prompts);
  ui::TMainForm frame;
  frame.show();
  QApplication::processEvents();
  ui::TStakForm* doc = frame.OpenDocument(QString::fromLocal8Bit(argv[1]));
  doc->document.Apply("Unsaved change", [](model::Tstak& s) {
    s.ParseStakString("DIEL 3 3 1 0 0 0 \"unsaved\"");
    return model::EditResult{true, {}, {}};
  });
  doc->RefreshAll();
  frame.Recovery->timer.setInterval(10);
  QElapsedTimer waited;
  waited.start();
  const QDir session(frame.Recovery->SessionFolder());
  while (session.entryList({QStringLiteral("*.stak")}, QDir::Files).isEmpty()) {
    if (waited.elapsed() > 20000) return 3;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
#if defined(SIGKILL)
  std::raise(SIGKILL);
#endif
  std::abort();
}
