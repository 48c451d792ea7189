// Pictures (the cross-section, the line calculator's field) saved as SVG or PNG files, from the
// same scene the window paints.
#pragma once

#include <QString>
#include <functional>

#include "drawing/scene.h"

class QWidget;

namespace ui {

// The filter of the picture dialog: entry 1 SVG, entry 2 PNG.
QString PictureFilter();

// The path with ".svg" or ".png" added for the filter entry unless it already ends in one.
QString PicturePath(const QString& path, int filterIndex);

// Writes the scene as SVG or PNG by the path's extension, through a temporary file beside it.
// Throws model::FileError naming the file when it cannot be written.
void WritePicture(const drawing::Scene& scene, const QString& path);

// The path without its extension: the name a picture of a document is offered under.
QString WithoutSuffix(const QString& path);

// Asks for the file (the filter entry chosen is kept in `filterIndex` for the next time) and
// writes scene(png) there. Asks before replacing a file whose extension was added to the name
// typed, and reports a file that cannot be written.
void ExportPicture(QWidget* parent, int& filterIndex, const QString& preset,
                   const std::function<drawing::Scene(bool png)>& scene);

}  // namespace ui
