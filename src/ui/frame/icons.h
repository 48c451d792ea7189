// The editor's command pictures, drawn by us at 16 and 32 pixels. The numbers are positions in
// the windows' two icon lists, which are indexed alike.
#pragma once

#include <QIcon>

namespace ui {

enum IconIndex {
  kIconNew = 0,
  kIconOpen = 1,
  kIconSave = 2,
  kIconCopy = 3,
  kIconExport = 4,
  kIconImport = 5,
  kIconPreferences = 6,
  kIconTileVertical = 7,
  kIconTileHorizontal = 8,
  kIconCascade = 9,
  kIconEdit = 10,
  kIconDelete = 11,
  kIconAdd = 12,
  kIconClone = 13,
  kIconMoveUp = 14,
  kIconMoveDown = 15,
  kIconZoomIn = 16,
  kIconZoomAll = 17,
  kIconZoomOut = 18,
  kIconAddAbove = 19,
  kIconAddBelow = 20,
  kIconSplit = 21,
  kIconMerge = 22,
  kIconClose = 23,
  kIconHelp = 24,
  kIconAddMetal = 25,
  kIconAddVia = 26,
  kIconUndo = 27,
  kIconRedo = 28,
  kIconCount = 29
};

// The picture with both sizes, so a toolbar's icon size picks the list.
QIcon StakIcon(int index);
// The program's own icon.
QIcon AppIcon();

}  // namespace ui
