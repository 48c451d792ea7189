/*
 * Writes changed documents every minute into a folder of this session, guarded by a lock file. At
 * start, it looks for other sessions whose lock can be taken, which means their program ended
 * without the destructor removing the folder. written_ maps each document window to a file base;
 * each base has a ".stak" text and a ".name" file that holds the document's file name.
 * WriteChanged adds bases for changed documents and deletes them once a document is closed or no
 * longer changed. OfferRestore opens the found texts through the frame and gives each restored
 * document its name.
 */
#include "ui/frame/recovery_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <exception>

#include "model/text_file.h"
#include "ui/document/stak_form.h"
#include "ui/frame/main_form.h"
#include "ui/frame/user_prompts.h"

namespace ui {

namespace {

constexpr int kInterval = 60 * 1000;
const QString kLock = QStringLiteral("session.lock");
// Beside each recovered text: the name of the file it belongs to.
const QString kNameSuffix = QStringLiteral(".name");

std::string Std(const QString& text) {
  return text.toStdString();
}

}  // namespace

QString RecoveryFiles::Folder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QStringLiteral("/recovery");
}

RecoveryFiles::RecoveryFiles(TMainForm* frame) : QObject(frame), frame_(frame) {
  // A fresh UUID keeps the folders of sessions running at the same time apart.
  session_ = Folder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (QDir().mkpath(session_)) {
    lock_ = std::make_unique<QLockFile>(session_ + QLatin1Char('/') + kLock);
    lock_->setStaleLockTime(0);
    // tryLock(0) does not wait. If the lock cannot be taken, lock_ is cleared and WriteChanged
    // writes nothing for the whole session.
    if (!lock_->tryLock(0)) lock_.reset();
  }
  timer.setInterval(kInterval);
  connect(&timer, &QTimer::timeout, this, &RecoveryFiles::WriteChanged);
  timer.start();
}

RecoveryFiles::~RecoveryFiles() {
  if (lock_) lock_->unlock();
  // Runs even without a lock, since mkpath may still have made the folder.
  QDir(session_).removeRecursively();
}

void RecoveryFiles::Forget(const QString& base) {
  QFile::remove(base + QStringLiteral(".stak"));
  QFile::remove(base + kNameSuffix);
}

void RecoveryFiles::WriteChanged() {
  if (!lock_) return;  // no folder of our own: nothing is written
  const QList<TStakForm*> docs = frame_->Documents();
  for (auto it = written_.begin(); it != written_.end();) {
    // First pass: drops the windows that are no longer open or whose documents are no longer
    // changed (saved, or undone back), deleting their files.
    if (!docs.contains(it.key()) || !it.key()->document.Changed()) {
      Forget(it.value());
      it = written_.erase(it);
    } else {
      ++it;
    }
  }
  for (TStakForm* doc : docs) {
    if (!doc->document.Changed()) continue;
    // operator[] inserts an empty base for a document not written before. That empty base is the
    // sign to give it a new name and watch for its destruction.
    QString& base = written_[doc];
    if (base.isEmpty()) {
      // The counter only grows, so names never repeat within a session; for example, the third
      // document written gets ".../document3".
      base = session_ + QStringLiteral("/document") + QString::number(++next_);
      // A document closed (saved or its changes dropped) has nothing to recover any more.
      connect(doc, &QObject::destroyed, this, [this, doc] {
        const auto it = written_.find(doc);
        if (it == written_.end()) return;
        Forget(it.value());
        written_.erase(it);
      });
    }
    try {
      // A document keeps its base and is written again every minute while it stays changed. The
      // text uses the document's own encoding.
      model::WriteTextFile(Std(base + QStringLiteral(".stak")), doc->stakText(),
                           doc->document.Encoding());
      model::WriteFileAtomically(Std(base + kNameSuffix), Std(doc->FileName()));
    } catch (const std::exception&) {
      // A full disk or a vanished folder: the next minute tries again.
    }
  }
}

void RecoveryFiles::OfferRestore() {
  struct Found {
    QString folder;
    QStringList texts;  // the recovered texts' paths
  };
  QList<Found> found;
  QStringList names;
  const QDir root(Folder());
  for (const QFileInfo& info : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString folder = info.absoluteFilePath();
    // The running session's own folder is never offered.
    if (folder == QFileInfo(session_).absoluteFilePath()) continue;
    // A session still running holds its lock; a crashed one left it behind, stale.
    QLockFile lock(folder + QLatin1Char('/') + kLock);
    lock.setStaleLockTime(0);
    // A lock that cannot be taken belongs to a running session, and its folder is left alone.
    // Taking the lock and releasing it at once only tests it.
    if (!lock.tryLock(0)) continue;
    lock.unlock();
    Found f{folder, {}};
    for (const QFileInfo& text :
         QDir(folder).entryInfoList({QStringLiteral("*.stak")}, QDir::Files, QDir::Name)) {
      f.texts << text.absoluteFilePath();
      // The listed name comes from the ".name" file beside the text; without one, the text file's
      // own name is listed.
      QFile name(text.path() + QLatin1Char('/') + text.completeBaseName() + kNameSuffix);
      names << (name.open(QIODevice::ReadOnly) ? QString::fromUtf8(name.readAll())
                                               : text.fileName());
    }
    if (f.texts.isEmpty()) {
      // A crashed session that left no texts is removed without asking.
      QDir(folder).removeRecursively();
    } else {
      found << f;
    }
  }
  if (found.isEmpty()) return;
  // names covers all the folders, so two folders with one and two texts ask about "3 document(s)".
  const Answer answer = Prompts().YesNoCancel(
      frame_, QStringLiteral("Stakwise was not closed normally. Restore the unsaved changes of "
                             "%1 document(s)?\n\n%2")
                  .arg(names.size())
                  .arg(names.join(QLatin1Char('\n'))));
  // Cancel leaves every folder in place for the next start.
  if (answer == Answer::Cancel) return;
  for (const Found& f : found) {
    if (answer == Answer::Yes) {
      for (const QString& text : f.texts) {
        QFile nameFile(QFileInfo(text).path() + QLatin1Char('/') +
                       QFileInfo(text).completeBaseName() + kNameSuffix);
        const QString name = nameFile.open(QIODevice::ReadOnly)
                                 ? QString::fromUtf8(nameFile.readAll())
                                 : QFileInfo(text).fileName();
        TStakForm* doc = frame_->OpenDocument(text);
        if (doc) doc->TakeRecovered(name);
      }
    }
    // Both Yes and No delete the folder; with Yes, this happens after its texts were opened.
    QDir(f.folder).removeRecursively();
  }
}

}  // namespace ui
