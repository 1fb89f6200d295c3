/*
 * Turns a polyline into an indexed triangle list with joints, caps, colors and texture
 * coordinates. build() walks the points once, adding a quad per segment and a triangle or arc at
 * each joint that is not sharp. The strip helpers share strip_end, the indices of the last upper
 * and lower vertices, so strip_begin() must run before the other strip calls; new_arc() makes a
 * separate fan and leaves strip_end alone. With two or more points build() appends to the output
 * without clearing it, so a builder that is used again needs clear_output() first.
 */
#include "scene/2d/line_builder.h"

#include "core/error_macros.h"
#include "scene/resources/gradient.h"

#include <cmath>

// Segments whose directions cross below this are taken as parallel.
static const float PARALLEL_EPSILON = 0.001f;

static float _cross(const Vector2 &p_a, const Vector2 &p_b) {
	return p_a.x * p_b.y - p_a.y * p_b.x;
}

// Where the segments a0-a1 and b0-b1 meet, ends included.
static bool _intersect(const Vector2 &p_a0, const Vector2 &p_a1, const Vector2 &p_b0, const Vector2 &p_b1, Vector2 &r_point) {
	const Vector2 da = p_a1 - p_a0;
	const Vector2 db = p_b1 - p_b0;
	const float den = _cross(da, db);
	if (std::fabs(den) <= PARALLEL_EPSILON) {
		return false;
	}
	// t and s are the fractions along a and b where they meet. For a from (0, 0) to (10, 0) and b
	// from (5, -5) to (5, 5), den is 100, both are 0.5 and the point is (5, 0).
	const Vector2 w = p_b0 - p_a0;
	const float t = _cross(w, db) / den;
	const float s = _cross(w, da) / den;
	if (t < 0 || t > 1 || s < 0 || s > 1) {
		return false;
	}
	r_point = p_a0 + da * t;
	return true;
}

static Vector2 _normalized(const Vector2 &p_v) {
	const float l = p_v.length();
	// Two equal neighbouring points give a zero direction here instead of NaN.
	return l == 0 ? Vector2() : p_v / l;
}

// Signed angle in radians, at most half a turn either way: (1, 0) to (0, 1) gives +pi/2.
static float _angle_to(const Vector2 &p_from, const Vector2 &p_to) {
	return std::atan2(_cross(p_from, p_to), p_from.dot(p_to));
}

void LineBuilder::clear_output() {
	vertices.clear();
	colors.clear();
	uvs.clear();
	indices.clear();
}

void LineBuilder::build() {
	const int len = points.size();
	if (len < 2) {
		clear_output();
		return;
	}
	// The ratio divides the tiled and round cap texture coordinates, so it is checked even when
	// there is no texture.
	FAIL_IF(tile_aspect <= 0.f);

	const float hw = width * 0.5f;
	Vector2 pos0 = points[0];
	Vector2 f0 = _normalized(points[1] - points[0]);
	// The side called up is the direction turned by a quarter: (1, 0) gives (0, -1), upwards on
	// screen as y grows down. With width 10 a start at (0, 0) gets the edges (0, -5) and (0, 5).
	Vector2 u0(f0.y, -f0.x);
	Vector2 pos_up0 = pos0 + u0 * hw;
	Vector2 pos_down0 = pos0 - u0 * hw;

	color_per_vertex = gradient != nullptr;
	const bool distance_required = gradient || texture_mode == Line2D::LINE_TEXTURE_TILE || texture_mode == Line2D::LINE_TEXTURE_STRETCH;
	float total = 0;
	if (distance_required) {
		for (int i = 1; i < len; i++) {
			total += (points[i] - points[i - 1]).length();
		}
	}

	Color color0(0, 0, 0, 1);
	Color color1(0, 0, 0, 1);
	if (gradient) {
		color0 = gradient->get_color(0);
	} else {
		// One color serves the whole array; the colors passed to the strip calls are then ignored.
		colors.push_back(default_color);
	}

	float dist = 0;
	float uvx0 = 0;
	float uvx1 = 0;
	if (begin_cap_mode == Line2D::LINE_CAP_BOX) {
		pos_up0 -= f0 * hw;
		pos_down0 -= f0 * hw;
		total += width;
		// The strip now starts half a width before the first point, so the point itself already
		// lies at that distance.
		dist = hw;
	} else if (begin_cap_mode == Line2D::LINE_CAP_ROUND) {
		if (texture_mode == Line2D::LINE_TEXTURE_TILE) {
			// Matches dist = hw below: hw / (width * tile_aspect) is 0.5 / tile_aspect, so the
			// cap's texture runs on into the strip.
			uvx0 = 0.5f / tile_aspect;
		}
		// The negative half turn runs from the upper edge round behind the start to the lower
		// edge.
		new_arc(pos0, pos_up0 - pos0, -Math_PI, color0, Rect2(0, 0, MIN(2 * uvx0, 1.0f), 1));
		total += width;
		dist = hw;
	}

	strip_begin(pos_up0, pos_down0, color0, uvx0);

	for (int i = 1; i < len - 1; i++) {
		const Vector2 pos1 = points[i];
		const Vector2 pos2 = points[i + 1];
		const Vector2 f1 = _normalized(pos2 - pos1);
		const Vector2 u1(f1.y, -f1.x);

		// Names the inner side of the bend. Going right and then up the screen, u0 and f1 are both
		// (0, -1), the dot product is 1 and the inner side is UP. A straight run gives 0 and
		// counts as DOWN.
		const Orientation orientation = u0.dot(f1) > 0 ? UP : DOWN;
		const Vector2 inner0 = orientation == UP ? u0 * hw : -u0 * hw;
		const Vector2 inner1 = orientation == UP ? u1 * hw : -u1 * hw;

		Vector2 corner_in;
		// The inner edges of both segments cross at the inner corner, and the outer corner is its
		// mirror image through the point. With width 10 and points (0, 0), (100, 0), (100, -100)
		// the inner corner is (95, -5) and the outer one (105, 5).
		const bool intersection = _intersect(pos0 + inner0, pos1 + inner0, pos1 + inner1, pos2 + inner1, corner_in);
		Vector2 corner_out;
		if (intersection) {
			corner_out = pos1 * 2 - corner_in;
		} else {
			// Parallel edges, or segments too short for the bend, have no crossing; the incoming
			// segment then ends square at the point.
			corner_in = pos1 + inner0;
			corner_out = pos1 - inner0;
		}
		const Vector2 corner_up = orientation == UP ? corner_in : corner_out;
		const Vector2 corner_down = orientation == UP ? corner_out : corner_in;

		Line2D::LineJointMode mode = joint_mode;
		Vector2 pos_up1;
		Vector2 pos_down1;
		if (intersection) {
			// Compares squares to avoid a root. The corner (105, 5) above gives 50 / 25 = 2, under
			// the default 2 * 2 = 4, so it stays sharp; tighter bends fall back to a bevel.
			if (mode == Line2D::LINE_JOINT_SHARP && (corner_out - pos1).length_squared() / (hw * hw) > sharp_limit * sharp_limit) {
				mode = Line2D::LINE_JOINT_BEVEL;
			}
			if (mode == Line2D::LINE_JOINT_SHARP) {
				pos_up1 = corner_up;
				pos_down1 = corner_down;
			} else if (orientation == UP) {
				// Bevel and round joints share the inner corner but stop the outer edge square to
				// the incoming segment, leaving a wedge to fill below.
				pos_up1 = corner_up;
				pos_down1 = pos1 - u0 * hw;
			} else {
				pos_up1 = pos1 + u0 * hw;
				pos_down1 = corner_down;
			}
		} else {
			// Without a crossing there is no shared corner, so the joint must be filled and a new
			// strip begun; that code runs only for modes other than sharp.
			if (mode == Line2D::LINE_JOINT_SHARP) {
				mode = Line2D::LINE_JOINT_BEVEL;
			}
			pos_up1 = corner_up;
			pos_down1 = corner_down;
		}

		if (distance_required) {
			dist += (pos1 - pos0).length();
		}
		if (gradient) {
			color1 = gradient->get_color_at_offset(dist / total);
		}
		if (texture_mode == Line2D::LINE_TEXTURE_TILE) {
			// The texture repeats every width * tile_aspect units: with width 10 and ratio 2, a
			// distance of 50 gives 2.5.
			uvx1 = dist / (width * tile_aspect);
		} else if (texture_mode == Line2D::LINE_TEXTURE_STRETCH) {
			uvx1 = dist / total;
		}

		strip_add_quad(pos_up1, pos_down1, color1, uvx1);

		// Moves on to the next segment only after dist has used the old pos0. The code below needs
		// the new u0 in pos_up0 and pos_down0 as the start of that segment.
		u0 = u1;
		f0 = f1;
		pos0 = pos1;
		if (intersection) {
			if (mode != Line2D::LINE_JOINT_SHARP) {
				if (orientation == UP) {
					pos_up0 = corner_up;
					pos_down0 = pos1 - u1 * hw;
				} else {
					pos_up0 = pos1 + u1 * hw;
					pos_down0 = corner_down;
				}
			}
		} else {
			pos_up0 = pos1 + u1 * hw;
			pos_down0 = pos1 - u1 * hw;
		}

		if (mode != Line2D::LINE_JOINT_SHARP) {
			Vector2 cbegin;
			Vector2 cend;
			if (orientation == UP) {
				cbegin = pos_down1;
				cend = pos_down0;
			} else {
				cbegin = pos_up1;
				cend = pos_up0;
			}
			if (mode == Line2D::LINE_JOINT_BEVEL) {
				strip_add_tri(cend, orientation);
			} else {
				strip_add_arc(pos1, _angle_to(cbegin - pos1, cend - pos1), orientation);
			}
			// With a crossing the strip runs on from the inner corner and the moved outer vertex.
			// Without one the next segment's inner edge starts elsewhere, so it needs its own pair
			// of vertices.
			if (!intersection) {
				strip_begin(pos_up0, pos_down0, color1, uvx1);
			}
		}
	}

	// u0, f0 and pos0 describe the last segment here, also for two points, when the loop never
	// ran.
	const Vector2 pos1 = points[len - 1];
	Vector2 pos_up1 = pos1 + u0 * hw;
	Vector2 pos_down1 = pos1 - u0 * hw;
	if (end_cap_mode == Line2D::LINE_CAP_BOX) {
		pos_up1 += f0 * hw;
		pos_down1 += f0 * hw;
	}
	if (distance_required) {
		dist += (pos1 - pos0).length();
	}
	if (gradient) {
		color1 = gradient->get_color(gradient->get_points_count() - 1);
	}
	if (texture_mode == Line2D::LINE_TEXTURE_TILE) {
		uvx1 = dist / (width * tile_aspect);
	} else if (texture_mode == Line2D::LINE_TEXTURE_STRETCH) {
		uvx1 = dist / total;
	}
	strip_add_quad(pos_up1, pos_down1, color1, uvx1);

	if (end_cap_mode == Line2D::LINE_CAP_ROUND) {
		const Color cap_color = gradient ? gradient->get_color(gradient->get_points_count() - 1) : Color(0, 0, 0, 1);
		// The positive half turn runs from the upper edge round past the end to the lower edge.
		new_arc(pos1, pos_up1 - pos1, Math_PI, cap_color, Rect2(uvx1 - 0.5f / tile_aspect, 0, 1.0f / tile_aspect, 1));
	}
}

void LineBuilder::strip_begin(const Vector2 &p_up, const Vector2 &p_down, const Color &p_color, float p_uvx) {
	const int vi = vertices.size();
	vertices.push_back(p_up);
	vertices.push_back(p_down);
	if (color_per_vertex) {
		colors.push_back(p_color);
		colors.push_back(p_color);
	}
	if (texture_mode != Line2D::LINE_TEXTURE_NONE) {
		uvs.push_back(Vector2(p_uvx, 0));
		uvs.push_back(Vector2(p_uvx, 1));
	}
	strip_end[UP] = vi;
	strip_end[DOWN] = vi + 1;
}

void LineBuilder::strip_add_quad(const Vector2 &p_up, const Vector2 &p_down, const Color &p_color, float p_uvx) {
	const int vi = vertices.size();
	vertices.push_back(p_up);
	vertices.push_back(p_down);
	if (color_per_vertex) {
		colors.push_back(p_color);
		colors.push_back(p_color);
	}
	if (texture_mode != Line2D::LINE_TEXTURE_NONE) {
		uvs.push_back(Vector2(p_uvx, 0));
		uvs.push_back(Vector2(p_uvx, 1));
	}
	// With strip_end at 0 and 1 and the new pair at 2 and 3, the triangles are 0, 3, 1 and 0, 2,
	// 3.
	indices.push_back(strip_end[UP]);
	indices.push_back(vi + 1);
	indices.push_back(strip_end[DOWN]);
	indices.push_back(strip_end[UP]);
	indices.push_back(vi);
	indices.push_back(vi + 1);
	strip_end[UP] = vi;
	strip_end[DOWN] = vi + 1;
}

// Pivots on the inner vertex, which stays in strip_end, while the outer end moves to the new
// point; repeated calls therefore form a fan. Color and texture coordinate are copied from
// vertices already in the strip.
void LineBuilder::strip_add_tri(const Vector2 &p_point, Orientation p_orientation) {
	const Orientation opposite = p_orientation == UP ? DOWN : UP;
	const int vi = vertices.size();
	vertices.push_back(p_point);
	if (color_per_vertex) {
		colors.push_back(colors[colors.size() - 1]);
	}
	if (texture_mode != Line2D::LINE_TEXTURE_NONE) {
		uvs.push_back(uvs[strip_end[opposite]]);
	}
	indices.push_back(strip_end[opposite]);
	indices.push_back(vi);
	indices.push_back(strip_end[p_orientation]);
	strip_end[opposite] = vi;
}

void LineBuilder::_arc_steps(float p_angle_delta, float &r_step, float &r_count) const {
	// One step is half a turn divided by round_precision, which must be at least 1. With 8, a
	// quarter turn takes about 4 steps; the count may be fractional.
	r_step = float(Math_PI / double(round_precision));
	r_count = std::fabs(p_angle_delta) / r_step;
	if (p_angle_delta < 0) {
		r_step = -r_step;
	}
}

void LineBuilder::strip_add_arc(const Vector2 &p_center, float p_angle_delta, Orientation p_orientation) {
	const Orientation opposite = p_orientation == UP ? DOWN : UP;
	// The arc starts at the outer vertex of the strip, so the quad that ends there must have been
	// added first.
	const Vector2 vbegin = vertices[strip_end[opposite]] - p_center;
	const float radius = vbegin.length();
	float step;
	float count;
	_arc_steps(p_angle_delta, step, count);
	const float t0 = _angle_to(Vector2(1, 0), vbegin);
	float t = t0;
	for (int k = 0; float(k) < count; k++) {
		t = t0 + k * step;
		strip_add_tri(p_center + Vector2(std::cos(t), std::sin(t)) * radius, p_orientation);
	}
	// The end is placed by its exact angle, as whole steps may stop short of it and the next
	// segment starts there.
	const float tend = t0 + p_angle_delta;
	strip_add_tri(p_center + Vector2(std::cos(tend), std::sin(tend)) * radius, p_orientation);
}

void LineBuilder::new_arc(const Vector2 &p_center, const Vector2 &p_vbegin, float p_angle_delta, const Color &p_color, const Rect2 &p_uv_rect) {
	const float radius = p_vbegin.length();
	const int vc = vertices.size();
	float step;
	float count;
	_arc_steps(p_angle_delta, step, count);
	const float t0 = _angle_to(Vector2(1, 0), p_vbegin);
	const bool with_uvs = texture_mode != Line2D::LINE_TEXTURE_NONE;
	const Vector2 uv_half = p_uv_rect.size * 0.5f;

	vertices.push_back(p_center);
	if (color_per_vertex) {
		colors.push_back(p_color);
	}
	if (with_uvs) {
		uvs.push_back(p_uv_rect.position + uv_half);
	}
	int steps = 0;
	// The first rim coordinate is the top middle of the rectangle, matching the strip's upper edge
	// at v = 0; half a turn later it is the bottom middle, v = 1.
	float tt = -1.5707964f;
	for (int k = 0; float(k) < count; k++) {
		const float t = t0 + k * step;
		vertices.push_back(p_center + Vector2(std::cos(t), std::sin(t)) * radius);
		if (color_per_vertex) {
			colors.push_back(p_color);
		}
		if (with_uvs) {
			uvs.push_back(p_uv_rect.position + uv_half * (Vector2(std::cos(tt), std::sin(tt)) + Vector2(1, 1)));
		}
		tt += step;
		steps++;
	}
	const float tend = t0 + p_angle_delta;
	vertices.push_back(p_center + Vector2(std::cos(tend), std::sin(tend)) * radius);
	if (color_per_vertex) {
		colors.push_back(p_color);
	}
	if (with_uvs) {
		const float ttend = -1.5707964f + p_angle_delta;
		uvs.push_back(p_uv_rect.position + uv_half * (Vector2(std::cos(ttend), std::sin(ttend)) + Vector2(1, 1)));
	}
	// The rim has steps + 1 points after the center at vc, so the last triangle ends on the
	// closing point. Half a turn at precision 8 makes 10 vertices and 8 triangles.
	for (int k = 0; k < steps; k++) {
		indices.push_back(vc);
		indices.push_back(vc + 1 + k);
		indices.push_back(vc + 2 + k);
	}
}
