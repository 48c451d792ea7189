// The file a document was read from or saved to, as it was then: another program's change
// shows as a different size or modification time, or as the file gone. A watcher reports such
// a change while it happens; a save checks again, since a watcher may miss one.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>

namespace ui {

class DiskWatch : public QObject {
  Q_OBJECT

 public:
  explicit DiskWatch(QObject* parent = nullptr);

  // Remembers the file at `path` as it is now and watches it; an empty path forgets.
  void Remember(const QString& path);
  const QString& path() const { return path_; }
  // True when the remembered file differs from what it was (changed, replaced or removed).
  bool ChangedOutside() const;

 signals:
  // The watched file differs from what was remembered; the same change is told once.
  void changedOutside();

 private:
  struct Stamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const QString& path);
  void FileChanged();

  QFileSystemWatcher watcher_;
  QString path_;
  Stamp stamp_;
  Stamp told_;  // the last change told, so that it is told once
};

}  // namespace ui
