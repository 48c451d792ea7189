// The frame and the seven dialogs that live for the whole program, reused by every document.
#pragma once

namespace ui {

class TMainForm;
class TSettingsDialog;
class TAboutBox;
class TSplitForm;
class TMetalDialog;
class TViaDialog;
class TDielectricDialog;
class TViaCalculator;

struct AppObjects {
  TMainForm* MainForm = nullptr;
  TSettingsDialog* SettingsDialog = nullptr;
  TAboutBox* AboutBox = nullptr;
  TSplitForm* SplitForm = nullptr;
  TMetalDialog* MetalDialog = nullptr;
  TViaDialog* ViaDialog = nullptr;
  TDielectricDialog* DielectricDialog = nullptr;
  TViaCalculator* ViaCalculator = nullptr;
};

// The program's name, icon and number format, set once after the QApplication is made.
void SetApplicationIdentity();

}  // namespace ui
