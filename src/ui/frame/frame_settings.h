// What the frame keeps in the settings store between sessions: its own placement and the
// preferences of the settings dialog (group "Preferences"). The keys are those of every
// earlier version, so stored settings stay readable.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace ui {

class TSettingsDialog;

// Where the frame opens when nothing is stored: four fifths of the screen's free area, centred.
QRect FirstStartPlacement(const QRect& available);

class FrameSettings {
 public:
  // The first-start placement, then what is stored, moved and shrunk onto the screen.
  static void ReadPlacement(QWidget* frame);
  // Written also when the frame is maximized: it opens where it was.
  static void WritePlacement(const QWidget* frame);

  // Reads the stored preferences into the dialog. The stored icon size is handed back for the
  // frame to apply to its windows (true: large); with none stored the dialog takes large icons.
  static std::optional<bool> ReadPreferences(TSettingsDialog& s);
  static void WritePreferences(const TSettingsDialog& s);
};

}  // namespace ui
