// Every modal question of the editor goes through here, so tests can answer without a box.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QDialog;
class QUrl;
class QWidget;

namespace ui {

enum class Answer { Yes, No, Cancel, Ok, Abort };

struct FileChoice {
  QString path;
  int filterIndex = 1;  // chosen filter entry, counted from 1
};

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  virtual void Information(QWidget* parent, const QString& text) = 0;
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // A plain message box (the "Property error: " reports of the dialogs).
  virtual void Message(QWidget* parent, const QString& text) = 0;
  virtual Answer YesNoCancel(QWidget* parent, const QString& text) = 0;
  virtual Answer OkAbort(QWidget* parent, const QString& text) = 0;
  // Yes or No with No as the default button: for a step that destroys something.
  virtual Answer YesNo(QWidget* parent, const QString& text) = 0;
  // Filter texts use the "label|pattern|label|pattern" form; nullopt when cancelled. The open
  // dialog starts in `folder` when given.
  virtual std::optional<FileChoice> OpenFile(QWidget* parent, const QString& filter,
                                             int filterIndex, const QString& defaultSuffix,
                                             const QString& folder = QString()) = 0;
  // `title` names the dialog ("Export"); empty keeps the desktop's own.
  virtual std::optional<FileChoice> SaveFile(QWidget* parent, const QString& filter,
                                             int filterIndex, const QString& presetName,
                                             const QString& defaultSuffix,
                                             const QString& title = QString()) = 0;
  // Shows one of our own dialogs modally; returns its result (QDialog::Accepted or Rejected).
  virtual int ExecDialog(QDialog* dialog) = 0;
  // Opens a file or web address with the desktop's default handler; false when it could not.
  virtual bool OpenExternal(const QUrl& url) = 0;
};

// The prompts in force: the real boxes unless a test installed its own.
UserPrompts& Prompts();
void SetPrompts(UserPrompts* prompts);  // nullptr restores the real boxes

// Splits "label|pattern|label|pattern" into Qt's "label (pattern)" filter list.
QStringList FilterList(const QString& filter);

// Scripted answers for tests: each question takes the next queued answer and is recorded.
class ScriptedPrompts : public UserPrompts {
 public:
  struct Record {
    QString kind;  // "information", "error", "message", "yesnocancel", "okabort", "yesno", "open",
                   // "save"
    QString text;
    QString folder;  // where an open dialog started; a save dialog's title
  };
  std::vector<Record> asked;
  std::deque<Answer> answers;
  std::deque<FileChoice> files;  // an empty path answers Cancel
  // Runs on a dialog instead of showing it; returns the dialog's result.
  std::function<int(QDialog*)> onDialog;
  std::vector<QDialog*> dialogsShown;

  void Information(QWidget*, const QString& text) override;
  void Error(QWidget*, const QString& text) override;
  void Message(QWidget*, const QString& text) override;
  Answer YesNoCancel(QWidget*, const QString& text) override;
  Answer OkAbort(QWidget*, const QString& text) override;
  Answer YesNo(QWidget*, const QString& text) override;  // kind "yesno", No when unscripted
  std::optional<FileChoice> OpenFile(QWidget*, const QString& filter, int filterIndex,
                                     const QString& defaultSuffix, const QString& folder) override;
  // Kind "save"; the title, when given, goes to the record's folder field.
  std::optional<FileChoice> SaveFile(QWidget*, const QString& filter, int filterIndex,
                                     const QString& presetName, const QString& defaultSuffix,
                                     const QString& title = QString()) override;
  int ExecDialog(QDialog* dialog) override;
  bool OpenExternal(const QUrl& url) override;  // answers `externalOpens`
  QStringList opened;                           // addresses passed to OpenExternal
  bool externalOpens = true;

  QStringList Texts(const QString& kind) const;

 private:
  Answer NextAnswer(Answer fallback);
  std::optional<FileChoice> NextFile();
};

}  // namespace ui
