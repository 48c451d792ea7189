// The user's stored preferences and window placements: QSettings("Veltrano", "stakfile") with
// the groups "Preferences" and "Window". Doubles are 8-byte little-endian binary values; a value
// of another type or size counts as missing.
#pragma once

#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;

namespace ui::registry {

inline constexpr const char* kOrganization = "Veltrano";
inline constexpr const char* kApplication = "stakfile";

// Opens (and with the first write creates) one key of the store.
class Key {
 public:
  explicit Key(const QString& group);
  ~Key();
  bool ok() const;

  std::optional<qint32> ReadInteger(const QString& name) const;
  std::optional<double> ReadDouble(const QString& name) const;
  std::optional<bool> ReadBool(const QString& name) const;
  std::optional<QString> ReadString(const QString& name) const;

  void WriteInteger(const QString& name, qint32 value);
  void WriteDouble(const QString& name, double value);
  void WriteBool(const QString& name, bool value);
  void WriteString(const QString& name, const QString& value);
  void Remove(const QString& name);

 private:
  QSettings settings_;
};

// Reads "<prefix>xpos", "ypos", "ysize", "xsize" in that order and applies each at once; the
// first missing value ends the reading. A stored size below `minimum` is raised to it.
void ReadPlacement(QWidget* window, const QString& prefix, QSize minimum = QSize());
// The stored "<prefix>xpos", "ypos", "xsize" and "ysize" as one rectangle; nullopt unless all
// four are there.
std::optional<QRect> StoredPlacement(const QString& prefix);
// Writes left, top, width and height, unless the window is minimized or maximized (or
// `always` is set).
void WritePlacement(const QWidget* window, const QString& prefix, bool always = false);

}  // namespace ui::registry
