#pragma once

#include "core/math/transform.h"

#include <vector>

class ShapeSW;

// How a 3D physics scene's bodies ended, worked out the same way for the
// engine's side of a row and its peer's from the bodies' final places, with
// the engine's own shape tests: the figures a row prints as its quality
// (bench_quality.h).

// The deepest that two bodies, or a body and the floor, overlap; 0 when none
// do. Body i is p_shapes[i] at p_places[i].
real_t bench_greatest_overlap(const std::vector<const ShapeSW *> &p_shapes, const std::vector<Transform> &p_places, const ShapeSW *p_floor, const Transform &p_floor_place);

// The height of the highest body's centre; 0 for none.
real_t bench_top_height(const std::vector<Transform> &p_places);

// Columns of p_levels bodies in place order, column c being bodies
// c * p_levels up to (c + 1) * p_levels - 1, the first the lowest. A column
// stands when its top body's centre is within a quarter of a body's height
// of p_top_rest and within half its width sideways of where it started
// (p_top_starts[c]): a column whose boxes slid on each other as they landed
// still stands.
int bench_columns_standing(const std::vector<Transform> &p_places, int p_levels, const std::vector<Vector3> &p_top_starts, real_t p_top_rest, real_t p_body_size);
