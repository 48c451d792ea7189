// Paints a Scene with QPainter: the windows, the clipboard copy and PNG files.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include "drawing/scene.h"

namespace ui {

// The scene's font: its family with fallbacks, at its pixel height.
QFont SceneFont(const drawing::Scene& scene);

// Paints every primitive in order in scene coordinates, without antialiasing. Mask mode needs a
// raster device (QImage, or a widget's backing store).
void PaintScene(QPainter& painter, const drawing::Scene& scene);

// The part `visible` of the scene (scene coordinates) as an image of that size, white where the
// scene draws nothing. A null image when it cannot be allocated.
QImage RenderSceneImage(const drawing::Scene& scene, const QRect& visible);
// The whole scene.
QImage RenderSceneImage(const drawing::Scene& scene);

}  // namespace ui
