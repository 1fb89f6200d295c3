/*
 * Tests a rectangle against a segment and against a second rectangle placed by a transform, and
 * prints it as text. Both tests work through one axis at a time and stop at the first that rules
 * out a hit, so true means that no tested axis did.
 */
#include "core/math/rect2.h"

#include "core/math/transform_2d.h"
#include "core/ustring.h"

bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	// Slab test: clip the segment's [0, 1] parameter range against each axis.
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 2; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = position[i];
		real_t box_end = box_begin + size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			// Equal ends on this axis come here too: past this check they lie within the slab, so
			// neither division by the zero length below is reached.
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		// The latest entry decides the side hit, and an entry at 0 changes nothing, which leaves
		// the normal zero for a start inside. With x spanning 0 to 5, a segment from x = -10 to 10
		// enters at 0.5 with sign -1 and leaves at 0.75.
		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	if (r_normal) {
		Vector2 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_pos) {
		*r_pos = p_from + (p_to - p_from) * min;
	}
	return true;
}

bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	const Vector2 xf_points[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		p_xform.xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
	};

	// This rectangle's own axes first, as they are cheap: some transformed
	// corner must lie beyond each of its four sides.
	const Vector2 end = position + size;
	bool below_top = false, above_bottom = false, right_of_left = false, left_of_right = false;
	for (int i = 0; i < 4; i++) {
		below_top = below_top || xf_points[i].y > position.y;
		above_bottom = above_bottom || xf_points[i].y < end.y;
		right_of_left = right_of_left || xf_points[i].x > position.x;
		left_of_right = left_of_right || xf_points[i].x < end.x;
	}
	// A flag still false means that all four corners lie on or outside that side, so touching here
	// counts as apart.
	if (!below_top || !above_bottom || !right_of_left || !left_of_right) {
		return false;
	}

	// Then the transform's two axes: the projections must overlap on each.
	const Vector2 own_points[4] = {
		position,
		Vector2(position.x + size.x, position.y),
		Vector2(position.x, position.y + size.y),
		end,
	};
	for (int axis_index = 0; axis_index < 2; axis_index++) {
		// The columns need not have unit length, as both projections scale alike.
		const Vector2 axis = p_xform.columns[axis_index];

		real_t mina = own_points[0].dot(axis);
		real_t maxa = mina;
		real_t minb = xf_points[0].dot(axis);
		real_t maxb = minb;
		for (int i = 1; i < 4; i++) {
			real_t da = own_points[i].dot(axis);
			mina = MIN(mina, da);
			maxa = MAX(maxa, da);
			real_t db = xf_points[i].dot(axis);
			minb = MIN(minb, db);
			maxb = MAX(maxb, db);
		}
		if (mina > maxb || minb > maxa) {
			return false;
		}
	}

	return true;
}

Rect2::operator String() const {
	return String(position) + ", " + String(size);
}
