#pragma once

#include "core/math/vector2.h"

// What the 2D shape kinds share when they draw and hit-test their outlines.

// A circle is drawn, and a capsule's ends are built, from this many steps of
// SHAPE_2D_ROUND_STEP: 15 degrees, fine enough for a debug outline.
static const int SHAPE_2D_ROUND_POINTS = 24;
static const double SHAPE_2D_ROUND_STEP = 0.2617993877991494; // pi / 12

// Whether the point is closer than p_tolerance to the segment p_a-p_b.
bool shape_2d_segment_is_near(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_point, double p_tolerance);
