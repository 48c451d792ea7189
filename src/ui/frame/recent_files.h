// The files opened last, newest first, kept in the settings store (group "RecentFiles").
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

class RecentFiles {
 public:
  static constexpr int kMaxCount = 8;

  // Reads the stored list; missing or empty values are skipped.
  void Load();
  // Puts the file first (once), keeps the newest eight and stores the list.
  void Add(const QString& path);
  // Takes the file out of the list and stores it.
  void Remove(const QString& path);
  const QStringList& files() const { return files_; }

 private:
  void Store() const;
  QStringList files_;
};

// The absolute form of a path, as the recent list and the open-document check compare them.
QString ComparablePath(const QString& path);
// True when both paths name the same file (case-insensitively where the file system is).
bool SamePath(const QString& a, const QString& b);

}  // namespace ui
