/*
 * Wraps one QSettings group per Key object: the constructor opens the group and the destructor
 * closes and syncs it, so writes reach the store when the Key goes out of scope. Readers return
 * nullopt for a missing value or one of an unexpected type, instead of converting it. Integers
 * accept numeric or text forms within 32 bits; doubles accept only 8-byte arrays; bools are stored
 * as the integers 0 and 1. The placement helpers keep four integers per window in the group
 * "Window", named after a caller's prefix.
 */
#include "ui/frame/registry.h"

#include <QByteArray>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace ui::registry {

Key::Key(const QString& group)
    : settings_(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication) {
  settings_.beginGroup(group);
}

Key::~Key() {
  settings_.endGroup();
  // sync() flushes the writes, so a Key opened later, or another process, sees them.
  settings_.sync();
}

bool Key::ok() const {
  return settings_.status() == QSettings::NoError;
}

std::optional<qint32> Key::ReadInteger(const QString& name) const {
  const QVariant v = settings_.value(name);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  qint64 value = 0;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      value = v.toLongLong(&ok);
      break;
    case QMetaType::QString:  // text-based stores keep numbers as text
      value = v.toString().toLongLong(&ok);
      break;
    default:
      return std::nullopt;
  }
  // A value outside 32 bits, such as 3000000000, or text that is not a number counts as missing
  // rather than being wrapped.
  if (!ok || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<qint32>(value);
}

std::optional<double> Key::ReadDouble(const QString& name) const {
  const QVariant v = settings_.value(name);
  if (!v.isValid() || v.typeId() != QMetaType::QByteArray) return std::nullopt;
  const QByteArray bytes = v.toByteArray();
  if (bytes.size() != 8) return std::nullopt;
  // The bytes are read little-endian and then bit-copied into the double, the reverse of
  // WriteDouble. The round trip is exact whatever the host's byte order.
  quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::optional<bool> Key::ReadBool(const QString& name) const {
  auto value = ReadInteger(name);
  if (!value) return std::nullopt;
  // Any nonzero integer, such as 2 or -1, reads as true.
  return *value != 0;
}

std::optional<QString> Key::ReadString(const QString& name) const {
  const QVariant v = settings_.value(name);
  // A number stored under a name that is read as a string counts as missing.
  if (!v.isValid() || v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

void Key::WriteInteger(const QString& name, qint32 value) {
  settings_.setValue(name, value);
}

void Key::WriteDouble(const QString& name, double value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray bytes(8, '\0');
  qToLittleEndian(bits, bytes.data());
  settings_.setValue(name, bytes);
}

void Key::WriteBool(const QString& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void Key::WriteString(const QString& name, const QString& value) {
  settings_.setValue(name, value);
}

void Key::Remove(const QString& name) {
  settings_.remove(name);
}

void ReadPlacement(QWidget* window, const QString& prefix, QSize minimum) {
  Key key(QStringLiteral("Window"));
  auto x = key.ReadInteger(prefix + "xpos");
  // Each value is applied as soon as it is read, so a stored x without a y moves the window only
  // horizontally.
  if (!x) return;
  window->move(*x, window->y());
  auto y = key.ReadInteger(prefix + "ypos");
  if (!y) return;
  window->move(window->x(), *y);
  auto h = key.ReadInteger(prefix + "ysize");
  if (!h) return;
  // A stored height of 100 with a minimum height of 300 gives 300. The default QSize() has a
  // height of -1, so then nothing is raised.
  window->resize(window->width(), std::max(*h, minimum.height()));
  auto w = key.ReadInteger(prefix + "xsize");
  if (!w) return;
  window->resize(std::max(*w, minimum.width()), window->height());
}

std::optional<QRect> StoredPlacement(const QString& prefix) {
  Key key(QStringLiteral("Window"));
  const auto x = key.ReadInteger(prefix + "xpos");
  const auto y = key.ReadInteger(prefix + "ypos");
  const auto w = key.ReadInteger(prefix + "xsize");
  const auto h = key.ReadInteger(prefix + "ysize");
  if (!x || !y || !w || !h) return std::nullopt;
  return QRect(*x, *y, *w, *h);
}

void WritePlacement(const QWidget* window, const QString& prefix, bool always) {
  // A minimized or maximized window's geometry is not its normal placement, so nothing is written
  // unless always is set.
  if (!always && (window->isMinimized() || window->isMaximized())) return;
  Key key(QStringLiteral("Window"));
  key.WriteInteger(prefix + "xpos", window->x());
  key.WriteInteger(prefix + "ypos", window->y());
  key.WriteInteger(prefix + "xsize", window->width());
  key.WriteInteger(prefix + "ysize", window->height());
}

}  // namespace ui::registry
