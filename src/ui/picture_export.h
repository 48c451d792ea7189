// The cross-section saved as a picture file, from the same scene the window paints.
#pragma once

#include <QString>

#include "drawing/scene.h"

namespace ui {

// The filter of the picture dialog: entry 1 SVG, entry 2 PNG.
QString PictureFilter();

// The path with ".svg" or ".png" added for the filter entry unless it already ends in one.
QString PicturePath(const QString& path, int filterIndex);

// Writes the scene as SVG or PNG by the path's extension, through a temporary file beside it.
// Throws model::FileError naming the file when it cannot be written.
void WritePicture(const drawing::Scene& scene, const QString& path);

}  // namespace ui
