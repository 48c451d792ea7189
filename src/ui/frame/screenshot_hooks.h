// Views of the editor that scripts/screenshot.sh and scripts/docs-images.sh ask for through the
// environment, shown without blocking once the frame is up.
#pragma once

namespace ui {

class TMainForm;

// Reads STAKWISE_SHOW_DIALOG, STAKWISE_SHOW_FILES and STAKWISE_SHOW_ACTION and arms timers for
// what they ask; nothing when none is set. Needs the frame's dialogs made.
void ArmScreenshotHooks(TMainForm& frame);

}  // namespace ui
