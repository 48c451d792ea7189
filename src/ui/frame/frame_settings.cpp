/*
 * Keeps the frame's placement and the settings dialog's preferences in the settings store through
 * the registry wrapper. ReadPlacement builds the placement in three steps: a centred default, then
 * the stored placement, then a fit onto the available screen area. ReadPreferences fills the
 * dialog's values and line edits, with a fallback for each missing entry. WritePreferences writes
 * the same keys back from the dialog's accessors. Both go through the key names below, so changing
 * one leaves its stored value unread.
 */
#include "ui/frame/frame_settings.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QString>

#include "drawing/cross_section.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/frame/registry.h"
#include "ui/frame/window_tiling.h"

namespace ui {

namespace {

const QString kGroup = QStringLiteral("Preferences");
const QString kMinDisplayHeight = QStringLiteral("MinDisplayHeight");
const QString kMaxDisplayHeight = QStringLiteral("MaxDisplayHeight");
const QString kDisplayMode = QStringLiteral("DisplayMode");
const QString kMetalLoss = QStringLiteral("MetalLoss");
const QString kLargeIcons = QStringLiteral("LargeIcons");
const QString kCellSizeX = QStringLiteral("CellSizeX");
const QString kCellSizeY = QStringLiteral("CellSizeY");
const QString kNumCellsX = QStringLiteral("NumCellsX");
const QString kNumCellsY = QStringLiteral("NumCellsY");

}  // namespace

// Example: an available area of 1920x1040 at (0,0) gives 1536x832; centred on (959,519), its top
// left is (192,104).
QRect FirstStartPlacement(const QRect& available) {
  QRect r(0, 0, available.width() * 4 / 5, available.height() * 4 / 5);
  r.moveCenter(available.center());
  return r;
}

void FrameSettings::ReadPlacement(QWidget* frame) {
  // A frame not yet on a screen uses the primary one; with no screen at all, the area is empty and
  // the default is skipped.
  QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  // Moved as the store keeps it: by the window's outer corner.
  auto place = [frame](const QRect& r) {
    frame->move(r.topLeft());
    frame->resize(r.size());
  };
  if (!available.isEmpty()) place(FirstStartPlacement(available));
  registry::ReadPlacement(frame, QString());
  // A placement kept from a larger screen, or at another scale, stays reachable.
  place(FitInside(QRect(frame->pos(), frame->size()), available));
}

void FrameSettings::WritePlacement(const QWidget* frame) {
  registry::WritePlacement(frame, QString(), true);
}

std::optional<bool> FrameSettings::ReadPreferences(TSettingsDialog& s) {
  std::optional<bool> large;
  registry::Key key(kGroup);
  if (key.ok()) {
    s.MinDisplayHeight = key.ReadDouble(kMinDisplayHeight).value_or(0.01);
    s.MaxDisplayHeight = key.ReadDouble(kMaxDisplayHeight).value_or(5.0);
    s.DisplayMode = key.ReadInteger(kDisplayMode).value_or(drawing::kFixedMode);
    s.setMetalLoss(key.ReadInteger(kMetalLoss).value_or(drawing::kShowResistance));
    large = key.ReadBool(kLargeIcons);
    // Without a stored value the dialog gets large icons, but the returned optional stays empty,
    // so the caller can tell a stored choice from this default.
    if (!large) s.LargeIcons = true;
    // An empty text counts as missing.
    auto text = [&key](const QString& name, const QString& fallback) {
      const QString value = key.ReadString(name).value_or(QString());
      return value.isEmpty() ? fallback : value;
    };
    s.EditCellsizeX->setText(text(kCellSizeX, QStringLiteral("1")));
    s.EditCellsizeY->setText(text(kCellSizeY, QStringLiteral("1")));
    s.EditNumCellsX->setText(text(kNumCellsX, QStringLiteral("256")));
    s.EditNumCellsY->setText(text(kNumCellsY, QStringLiteral("256")));
  }
  // This runs also when the group could not be opened, so any maximum below 1e-8, zero included,
  // becomes 5.0.
  if (s.MaxDisplayHeight < 1e-8) s.MaxDisplayHeight = 5.0;
  return large;
}

void FrameSettings::WritePreferences(const TSettingsDialog& s) {
  registry::Key key(kGroup);
  key.WriteDouble(kMinDisplayHeight, s.MinDisplayHeight);
  key.WriteDouble(kMaxDisplayHeight, s.MaxDisplayHeight);
  key.WriteInteger(kDisplayMode, s.DisplayMode);
  key.WriteInteger(kMetalLoss, s.MetalLoss());
  key.WriteBool(kLargeIcons, s.LargeIcons);
  key.WriteString(kCellSizeX, s.CellSizeX());
  key.WriteString(kCellSizeY, s.CellSizeY());
  key.WriteString(kNumCellsX, s.NumCellsX());
  key.WriteString(kNumCellsY, s.NumCellsY());
}

}  // namespace ui
