/*
 * Hit-tests a segment by distance to its closest point; a point exactly p_tolerance away does not
 * count.
 */
#include "scene/resources/shape_2d_outline.h"

#include "core/math/geometry.h"

bool shape_2d_segment_is_near(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_point, double p_tolerance) {
	const Vector2 segment[2] = { p_a, p_b };
	return p_point.distance_to(Geometry::get_closest_point_to_segment_2d(p_point, segment)) < p_tolerance;
}
