// Changed documents are written every minute to recovery files in a folder of this session
// under the application's data folder (never beside the user's file, never over it). A normal
// close removes the folder; the next start after a crash finds it unlocked and offers the
// documents back.
#pragma once

#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

namespace ui {

class TMainForm;
class TStakForm;

class RecoveryFiles : public QObject {
  Q_OBJECT

 public:
  // Starts the session: its folder, held by a lock while the program runs, and the timer.
  explicit RecoveryFiles(TMainForm* frame);
  // A normal end: the session's files go.
  ~RecoveryFiles() override;

  // The folder of every session's recovery files.
  static QString Folder();
  const QString& SessionFolder() const { return session_; }

  // Writes every changed document and removes the files of those no longer changed.
  void WriteChanged();
  // Offers the documents of sessions that ended without closing (their lock is free): restored
  // ones open as changed documents under their own names; the answer No drops them, Cancel
  // keeps them for the next start.
  void OfferRestore();

  // Fires WriteChanged; every minute.
  QTimer timer;

 private:
  void Forget(const QString& base);

  TMainForm* frame_;
  QString session_;
  std::unique_ptr<QLockFile> lock_;
  int next_ = 0;
  // The file base of each document written, by its window.
  QHash<TStakForm*, QString> written_;
};

}  // namespace ui
