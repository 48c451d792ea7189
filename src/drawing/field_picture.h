// The potential of a solved line cross-section as a picture: one scene for the line calculator's
// window and its SVG and PNG files.
#pragma once

#include "drawing/scene.h"
#include "lines/field_solver.h"
#include "lines/line_geometry.h"

namespace drawing {

inline constexpr Color kFieldOutside{235, 235, 235};
inline constexpr Color kFieldConductor{110, 110, 110};
inline constexpr Color kEquipotential{40, 40, 40};
inline constexpr Color kDielectricInterface{90, 140, 90};
inline constexpr Color kMeshLine{150, 150, 150};

// Blue for -1 V over white for 0 to red for 1 V.
Color PotentialColor(double volts);

// The cross-section around the trace, mirrored about the centre line: the potential as colour,
// equipotential lines every tenth of the trace's potential, conductors grey, dielectric interfaces
// as thin lines, and with `mesh` the grid lines the field was solved on.
Scene DrawFieldPicture(const lines::LineGeometry& geometry, const lines::FieldSolution& field,
                       int width, int height, bool mesh);

}  // namespace drawing
