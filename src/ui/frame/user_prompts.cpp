/*
 * Routes every question, message, file choice, modal dialog and external link through the
 * UserPrompts interface. Prompts() returns the object given to SetPrompts, or else a static
 * QtPrompts that shows real message boxes and file dialogs. ScriptedPrompts answers from queues
 * instead and records each request in asked, so code that asks the user can run with nobody there.
 * Filters arrive as "Name|patterns|Name|patterns" and FilterList turns them into Qt name filters;
 * filter indices are 1-based both going in and coming back.
 */
#include "ui/frame/user_prompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

class QtPrompts : public UserPrompts {
 public:
  void Information(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, QStringLiteral("Information"), text);
  }
  void Error(QWidget* parent, const QString& text) override {
    QMessageBox::critical(parent, QStringLiteral("Error"), text);
  }
  void Message(QWidget* parent, const QString& text) override {
    // No icon, a fixed title and a single OK button; exec() blocks until the box is closed.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Stakwise"), text, QMessageBox::Ok, parent);
    box.exec();
  }
  Answer YesNoCancel(QWidget* parent, const QString& text) override {
    // Yes is the default. Any button other than Yes or No, including closing the box, maps to
    // Cancel.
    auto button = QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        QMessageBox::Yes);
    if (button == QMessageBox::Yes) return Answer::Yes;
    if (button == QMessageBox::No) return Answer::No;
    return Answer::Cancel;
  }
  Answer OkAbort(QWidget* parent, const QString& text) override {
    // Anything but Ok, including closing the box, counts as Abort.
    auto button = QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                        QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Ok);
    return button == QMessageBox::Ok ? Answer::Ok : Answer::Abort;
  }
  Answer YesNo(QWidget* parent, const QString& text) override {
    auto button = QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }
  std::optional<FileChoice> OpenFile(QWidget* parent, const QString& filter, int filterIndex,
                                     const QString& defaultSuffix, const QString& folder) override {
    QFileDialog dialog(parent);
    // An empty folder leaves the dialog's own starting folder.
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a single file that already exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog, filter, filterIndex, defaultSuffix);
  }
  std::optional<FileChoice> SaveFile(QWidget* parent, const QString& filter, int filterIndex,
                                     const QString& presetName, const QString& defaultSuffix,
                                     const QString& title) override {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    // Clearing DontConfirmOverwrite makes the dialog ask before replacing an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!presetName.isEmpty()) dialog.selectFile(presetName);
    return Run(dialog, filter, filterIndex, defaultSuffix);
  }
  int ExecDialog(QDialog* dialog) override { return dialog->exec(); }
  bool OpenExternal(const QUrl& url) override { return QDesktopServices::openUrl(url); }

 private:
  static std::optional<FileChoice> Run(QFileDialog& dialog, const QString& filter, int filterIndex,
                                       const QString& defaultSuffix) {
    const QStringList filters = FilterList(filter);
    dialog.setNameFilters(filters);
    // filterIndex is 1-based, so 2 out of three filters selects filters[1]. A value of 0 or one
    // beyond the count leaves the dialog's own choice.
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
      dialog.selectNameFilter(filters[filterIndex - 1]);
    }
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    // A cancelled dialog, or one with nothing selected, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    // Adding 1 turns the position back into a 1-based index; a filter that is not in the list
    // gives 0.
    return FileChoice{dialog.selectedFiles().first(),
                      static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
  }
};

UserPrompts* g_prompts = nullptr;

}  // namespace

UserPrompts& Prompts() {
  static QtPrompts real;
  // A set g_prompts takes precedence; SetPrompts(nullptr) goes back to the real dialogs. The
  // static QtPrompts is built on the first call.
  return g_prompts ? *g_prompts : real;
}

void SetPrompts(UserPrompts* prompts) {
  g_prompts = prompts;
}

QStringList FilterList(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  // "Stak files|*.stak;*.stk|All|*.*" gives "Stak files (*.stak *.stk)" and "All (*.*)". A
  // trailing name without patterns is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Qt separates the patterns of one entry by blanks, the "|" form by ";".
    result << parts[i].trimmed() + QStringLiteral(" (") +
                  parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' ')) +
                  QStringLiteral(")");
  }
  return result;
}

void ScriptedPrompts::Information(QWidget*, const QString& text) {
  asked.push_back({"information", text, QString()});
}
void ScriptedPrompts::Error(QWidget*, const QString& text) {
  asked.push_back({"error", text, QString()});
}
void ScriptedPrompts::Message(QWidget*, const QString& text) {
  asked.push_back({"message", text, QString()});
}

Answer ScriptedPrompts::NextAnswer(Answer fallback) {
  // With the queue empty, the fallback is returned; the callers below set it to Cancel, Abort or
  // No.
  if (answers.empty()) return fallback;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

std::optional<FileChoice> ScriptedPrompts::NextFile() {
  if (files.empty()) return std::nullopt;
  FileChoice f = files.front();
  files.pop_front();
  // A queued choice with an empty path counts as a cancelled dialog, so a script can cancel one
  // dialog in a sequence.
  if (f.path.isEmpty()) return std::nullopt;
  return f;
}

Answer ScriptedPrompts::YesNoCancel(QWidget*, const QString& text) {
  asked.push_back({"yesnocancel", text, QString()});
  return NextAnswer(Answer::Cancel);
}

Answer ScriptedPrompts::OkAbort(QWidget*, const QString& text) {
  asked.push_back({"okabort", text, QString()});
  return NextAnswer(Answer::Abort);
}

Answer ScriptedPrompts::YesNo(QWidget*, const QString& text) {
  asked.push_back({"yesno", text, QString()});
  return NextAnswer(Answer::No);
}

std::optional<FileChoice> ScriptedPrompts::OpenFile(QWidget*, const QString& filter, int,
                                                    const QString&, const QString& folder) {
  asked.push_back({"open", filter, folder});
  return NextFile();
}

std::optional<FileChoice> ScriptedPrompts::SaveFile(QWidget*, const QString& filter, int,
                                                    const QString& presetName, const QString&,
                                                    const QString& title) {
  // The save request keeps the filter and the preset name in its text and the title in its third
  // field.
  asked.push_back({"save", filter + QStringLiteral(" preset:") + presetName, title});
  return NextFile();
}

int ScriptedPrompts::ExecDialog(QDialog* dialog) {
  dialogsShown.push_back(dialog);
  // The dialog is recorded, not shown; without onDialog, every dialog counts as rejected.
  return onDialog ? onDialog(dialog) : QDialog::Rejected;
}

bool ScriptedPrompts::OpenExternal(const QUrl& url) {
  opened << url.toString();
  // Records the URL and returns externalOpens instead of opening anything.
  return externalOpens;
}

// Returns the texts of every request of one kind, such as "yesno", in the order they were asked.
QStringList ScriptedPrompts::Texts(const QString& kind) const {
  QStringList texts;
  for (const auto& r : asked) {
    if (r.kind == kind) texts << r.text;
  }
  return texts;
}

}  // namespace ui
