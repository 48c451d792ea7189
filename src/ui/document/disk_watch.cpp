/*
 * Keeps a stamp of one file (whether it exists, its size and its modification time) and compares
 * fresh stamps against it. Remember takes the stamp and starts the watcher. The watcher's signal
 * runs FileChanged, which watches a replaced file again and emits changedOutside once for each new
 * stamp. ChangedOutside lets a save check on demand.
 */
#include "ui/document/disk_watch.h"

#include <system_error>

namespace ui {

namespace fs = std::filesystem;

DiskWatch::DiskWatch(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DiskWatch::FileChanged);
}

DiskWatch::Stamp DiskWatch::StampOf(const QString& path) {
  Stamp stamp;
  std::error_code ec;
  const fs::path p(path.toStdU16String());
  stamp.exists = fs::is_regular_file(p, ec);
  if (!stamp.exists) return stamp;
  stamp.size = fs::file_size(p, ec);
  stamp.time = fs::last_write_time(p, ec);
  return stamp;
}

void DiskWatch::Remember(const QString& path) {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  path_ = path;
  stamp_ = told_ = path.isEmpty() ? Stamp{} : StampOf(path);
  if (stamp_.exists) watcher_.addPath(path);
}

bool DiskWatch::ChangedOutside() const {
  return !path_.isEmpty() && !(StampOf(path_) == stamp_);
}

void DiskWatch::FileChanged() {
  // A file replaced by a rename is no longer watched: its new self is.
  const Stamp now = StampOf(path_);
  if (now.exists && !watcher_.files().contains(path_)) watcher_.addPath(path_);
  // A file back at the remembered state, or a change already told, emits nothing.
  if (now == stamp_ || now == told_) return;
  told_ = now;
  emit changedOutside();
}

}  // namespace ui
