// The potential of a solved line cross-section as a picture: one scene for the line calculator's
// window and its SVG and PNG files.
#pragma once

#include <string>

#include "drawing/scene.h"
#include "lines/field_solver.h"
#include "lines/line_geometry.h"

namespace drawing {

inline constexpr Color kFieldOutside{235, 235, 235};
inline constexpr Color kFieldConductor{110, 110, 110};
inline constexpr Color kEquipotential{40, 40, 40};
inline constexpr Color kDielectricInterface{90, 140, 90};
inline constexpr Color kMeshLine{150, 150, 150};
inline constexpr Color kScaleBar{0, 0, 0};

// Where a field picture puts the cross-section: pixels per µm and the x and z (µm) at its left
// and top edges.
struct FieldView {
  double scale = 1;
  double left = 0;
  double top = 0;
  double Px(double x) const { return (x - left) * scale; }
  double Py(double z) const { return (top - z) * scale; }
};
FieldView FieldPictureView(const lines::LineGeometry& geometry, int width, int height);

// The scale bar's length for a picture `across` µm wide: the largest 1, 2 or 5 times a power of
// ten that is at most a fifth of it.
double ScaleBarLength(double across);
// Its label: "200 µm", "0.5 µm".
std::string ScaleBarText(double length);

// Blue for -1 V over white for 0 to red for 1 V.
Color PotentialColor(double volts);

// The cross-section around the trace, mirrored about the centre line (a broadside pair, solved
// whole, as it is, with its second trace at -1 V in blue): the potential as colour,
// equipotential lines every tenth of the trace's potential, conductors grey (an etched trace as
// its trapezoid, one pixel row at a time), dielectric interfaces
// as thin lines, with `mesh` the grid lines the field was solved on, and a scale bar in the lower
// left corner (a kScaleBar rectangle and its label over a white box).
Scene DrawFieldPicture(const lines::LineGeometry& geometry, const lines::FieldSolution& field,
                       int width, int height, bool mesh);

}  // namespace drawing
