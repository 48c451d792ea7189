/*
 * Keeps up to kMaxCount paths, newest first, mirrored into the settings group under "File1" to
 * "File8". Every change rewrites all the slots and removes the unused ones, so the stored list and
 * the list in memory stay alike. Paths compare by their canonical form, so two spellings of one
 * file count once.
 */
#include "ui/frame/recent_files.h"

#include <QDir>
#include <QFileInfo>

#include "ui/frame/registry.h"

namespace ui {

namespace {

const QString kGroup = QStringLiteral("RecentFiles");

QString ValueName(int index) {
  return QStringLiteral("File") + QString::number(index + 1);
}

}  // namespace

QString ComparablePath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // A file that does not exist has no canonical path, so its cleaned absolute path is used
  // instead.
  return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

bool SamePath(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
  constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
  return ComparablePath(a).compare(ComparablePath(b), kCase) == 0;
}

void RecentFiles::Load() {
  files_.clear();
  registry::Key key(kGroup);
  for (int i = 0; i < kMaxCount; ++i) {
    const QString path = key.ReadString(ValueName(i)).value_or(QString());
    if (path.isEmpty()) continue;
    bool known = false;
    // When the stored list holds the same file twice, only the first entry is kept.
    for (const QString& f : files_) known = known || SamePath(f, path);
    if (!known) files_ << path;
  }
}

void RecentFiles::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QString full = ComparablePath(path);
  // Removing any earlier entry of the same file before prepending keeps each file in the list
  // once.
  files_.removeIf([&](const QString& f) { return SamePath(f, full); });
  files_.prepend(full);
  while (files_.size() > kMaxCount) files_.removeLast();
  Store();
}

void RecentFiles::Remove(const QString& path) {
  files_.removeIf([&](const QString& f) { return SamePath(f, path); });
  Store();
}

void RecentFiles::Store() const {
  registry::Key key(kGroup);
  for (int i = 0; i < kMaxCount; ++i) {
    if (i < files_.size()) {
      key.WriteString(ValueName(i), files_[i]);
    } else {
      key.Remove(ValueName(i));
    }
  }
}

}  // namespace ui
