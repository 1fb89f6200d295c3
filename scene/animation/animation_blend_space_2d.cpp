/*
 * Blends child graphs placed on a plane, either by weighting the three corners of a triangle or by
 * playing the nearest point alone. Triangles hold point indices, so inserting or removing a point
 * renumbers them too. With automatic triangles, adding or moving a point only marks the
 * triangulation as pending and defers the work; the methods that need it up to date call
 * _update_triangles() first, which does it at once. process() then picks a triangle or a point for
 * the position parameter. The discrete modes carry the last point played, and a length, from step
 * to step in two further parameters rather than in fields.
 */
#include "scene/animation/animation_blend_space_2d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/delaunay.h"
#include "core/math/geometry.h"
#include "core/sort_array.h"
#include "core/indexed_name.h"
#include "scene/animation/animation_reports.h"

// The last two are running state that process() writes for itself; a usage of 0 keeps them from
// being saved or shown.
void AnimationNodeBlendSpace2D::get_parameter_list(List<PropertyInfo> *r_list) const {
	r_list->push_back(PropertyInfo(Variant::VECTOR2, blend_position));
	r_list->push_back(PropertyInfo(Variant::INT, closest, PROPERTY_HINT_NONE, "", 0));
	r_list->push_back(PropertyInfo(Variant::REAL, length_internal, PROPERTY_HINT_NONE, "", 0));
}

// -1 means that no point has been played yet, which makes the first discrete step count as a
// change of point. Names other than the two running values get the zero vector, the default of the
// position.
Variant AnimationNodeBlendSpace2D::get_parameter_default_value(const StringName &p_parameter) const {
	if (p_parameter == closest) {
		return -1;
	} else if (p_parameter == length_internal) {
		return 0;
	}
	return Vector2();
}

// Children are named by index, matching the slot names set in the constructor, and
// get_child_by_name() reads the index back from that text.
void AnimationNodeBlendSpace2D::get_child_nodes(List<ChildNode> *r_child_nodes) {
	for (int i = 0; i < blend_points_used; i++) {
		ChildNode cn;
		cn.name = itos(i);
		cn.node = blend_points[i].node;
		r_child_nodes->push_back(cn);
	}
}

// An index outside the points in use comes back as a null reference through the check in
// get_blend_point_node().
Ref<AnimationNode> AnimationNodeBlendSpace2D::get_child_by_name(const StringName &p_name) {
	return get_blend_point_node(String(p_name).to_int());
}

// Relays a child's change as a change of this node, so it reaches whatever graph holds this space.
void AnimationNodeBlendSpace2D::_tree_changed() {
	emit_signal("tree_changed");
}

// ---- Points ----------------------------------------------------------------

void AnimationNodeBlendSpace2D::add_blend_point(const Ref<AnimationRootNode> &p_node, const Vector2 &p_position, int p_at_index) {
	// The refusals all stand before the first write, so a rejected point disturbs neither the
	// slots nor the triangles.
	FAIL_IF(blend_points_used >= MAX_BLEND_POINTS);
	FAIL_IF(p_node.is_null());
	FAIL_IF_MSG(!is_finite(p_position), refused_number_text(this, "the position of a new blend point", p_position, true, "the point is not added"));
	FAIL_IF(p_at_index < -1 || p_at_index > blend_points_used);
	// A point whose graph holds this space would make the graph reach itself.
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	if (p_at_index == -1 || p_at_index == blend_points_used) {
		p_at_index = blend_points_used;
	} else {
		// Works from the last point down so that each slot is copied before it is overwritten.
		// Only node and position move; the name belongs to the slot.
		for (int i = blend_points_used - 1; i >= p_at_index; i--) {
			blend_points[i + 1].node = blend_points[i].node;
			blend_points[i + 1].position = blend_points[i].position;
		}
		// Triangles must go on meaning the same points after the shift: inserting at 1 turns the
		// triangle 0, 1, 2 into 0, 2, 3. Raising every index from the insertion on keeps the
		// corners in ascending order, which the duplicate checks rely on. The new point itself is
		// in no triangle yet.
		for (int i = 0; i < triangles.size(); i++) {
			for (int j = 0; j < 3; j++) {
				if (triangles[i].points[j] >= p_at_index) {
					triangles.write_proxy[i].points[j]++;
				}
			}
		}
	}
	blend_points[p_at_index].node = p_node;
	blend_points[p_at_index].position = p_position;

	// Counted, so a node used by several points stays connected until the last of them lets it go.
	blend_points[p_at_index].node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	blend_points_used++;

	// Comes after the count is raised, so the new point is part of the triangulation whenever that
	// runs.
	_queue_auto_triangles();

	emit_signal("tree_changed");
}

void AnimationNodeBlendSpace2D::set_blend_point_position(int p_point, const Vector2 &p_position) {
	FAIL_INDEX(p_point, blend_points_used);
	// A position that is no number or endless leaves the triangulation
	// without a triangle: the space would play nothing.
	FAIL_IF_MSG(!is_finite(p_position), refused_number_text(this, "the position of blend point " + itos(p_point), p_position, true, "the point stays where it was"));
	blend_points[p_point].position = p_position;
	// The present triangles refer to the point by index and so follow it at once; the queued run
	// then decides anew which points belong together.
	_queue_auto_triangles();
}

void AnimationNodeBlendSpace2D::set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node) {
	FAIL_INDEX(p_point, blend_points_used);
	FAIL_IF(p_node.is_null());
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	// Disconnects first, so the replaced node no longer reports its changes here. The triangles
	// stay, since neither positions nor indices change.
	if (blend_points[p_point].node.is_valid()) {
		blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");
	}
	blend_points[p_point].node = p_node;
	blend_points[p_point].node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);

	emit_signal("tree_changed");
}

Vector2 AnimationNodeBlendSpace2D::get_blend_point_position(int p_point) const {
	FAIL_INDEX_V(p_point, blend_points_used, Vector2());
	return blend_points[p_point].position;
}

Ref<AnimationRootNode> AnimationNodeBlendSpace2D::get_blend_point_node(int p_point) const {
	FAIL_INDEX_V(p_point, blend_points_used, Ref<AnimationRootNode>());
	return blend_points[p_point].node;
}

void AnimationNodeBlendSpace2D::remove_blend_point(int p_point) {
	FAIL_INDEX(p_point, blend_points_used);

	// Checked before anything is changed, as the disconnect below needs a node to call.
	FAIL_IF(blend_points[p_point].node.is_null());
	blend_points[p_point].node->disconnect("tree_changed", this, "_tree_changed");

	// Triangles on the point go; the others follow the renumbering. The
	// survivors are kept as they are, also with automatic triangles.
	for (int i = 0; i < triangles.size(); i++) {
		// Removing point 1 drops the triangle 0, 1, 2 and turns 0, 2, 3 into 0, 1, 2. Lowering
		// every index above the removed one keeps the corners sorted.
		bool erase = false;
		for (int j = 0; j < 3; j++) {
			if (triangles[i].points[j] == p_point) {
				erase = true;
				break;
			} else if (triangles[i].points[j] > p_point) {
				triangles.write_proxy[i].points[j]--;
			}
		}
		if (erase) {
			triangles.remove(i);
			// The removal moved the next triangle into this place; stepping back makes the loop
			// look at it instead of passing over it.
			i--;
		}
	}

	// Moves the later points down one slot, in step with the indices lowered above.
	for (int i = p_point; i < blend_points_used - 1; i++) {
		blend_points[i].node = blend_points[i + 1].node;
		blend_points[i].position = blend_points[i + 1].position;
	}
	blend_points_used--;
	// The freed slot lets go of its node.
	blend_points[blend_points_used].node = Ref<AnimationRootNode>();
	blend_points[blend_points_used].position = Vector2();

	emit_signal("tree_changed");
}

int AnimationNodeBlendSpace2D::get_blend_point_count() const {
	return blend_points_used;
}

// Setter of the indexed "node" properties. An index equal to the count appends a point at the
// origin, to be placed by its "pos" property; a lower one swaps the node, and a higher one is
// refused by set_blend_point_node().
void AnimationNodeBlendSpace2D::_add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node) {
	if (p_index == blend_points_used) {
		add_blend_point(p_node, Vector2());
	} else {
		set_blend_point_node(p_index, p_node);
	}
}

// ---- Triangles -------------------------------------------------------------

bool AnimationNodeBlendSpace2D::has_triangle(int p_x, int p_y, int p_z) const {
	FAIL_INDEX_V(p_x, blend_points_used, false);
	FAIL_INDEX_V(p_y, blend_points_used, false);
	FAIL_INDEX_V(p_z, blend_points_used, false);

	// Stored triangles have sorted corners, so sorting the question the same way makes the order
	// of the arguments irrelevant: 2, 0, 1 finds the triangle 0, 1, 2.
	BlendTriangle t;
	t.points[0] = p_x;
	t.points[1] = p_y;
	t.points[2] = p_z;
	SortArray<int> sort;
	sort.sort(t.points, 3);

	for (int i = 0; i < triangles.size(); i++) {
		bool all_equal = true;
		for (int j = 0; j < 3; j++) {
			if (triangles[i].points[j] != t.points[j]) {
				all_equal = false;
				break;
			}
		}
		if (all_equal) {
			return true;
		}
	}
	return false;
}

// Stores the corners in ascending order and refuses a triangle that is already there, whatever
// order its corners are given in.
void AnimationNodeBlendSpace2D::add_triangle(int p_x, int p_y, int p_z, int p_at_index) {
	FAIL_INDEX(p_x, blend_points_used);
	FAIL_INDEX(p_y, blend_points_used);
	FAIL_INDEX(p_z, blend_points_used);

	// A pending triangulation has to run first: it clears the list, and would otherwise wipe out
	// the triangle added here.
	_update_triangles();

	BlendTriangle t;
	t.points[0] = p_x;
	t.points[1] = p_y;
	t.points[2] = p_z;
	SortArray<int> sort;
	sort.sort(t.points, 3);

	for (int i = 0; i < triangles.size(); i++) {
		bool all_equal = true;
		for (int j = 0; j < 3; j++) {
			if (triangles[i].points[j] != t.points[j]) {
				all_equal = false;
				break;
			}
		}
		FAIL_IF(all_equal);
	}

	if (p_at_index == -1 || p_at_index == triangles.size()) {
		triangles.push_back(t);
	} else {
		triangles.insert(p_at_index, t);
	}
}

// Not const, because reading a corner may first have to carry out a pending triangulation. A bad
// index gives -1.
int AnimationNodeBlendSpace2D::get_triangle_point(int p_triangle, int p_point) {
	_update_triangles();

	FAIL_INDEX_V(p_point, 3, -1);
	FAIL_INDEX_V(p_triangle, triangles.size(), -1);
	return triangles[p_triangle].points[p_point];
}

// Triangles after the removed one move down by one index, so a caller removing several should go
// from the highest to the lowest.
void AnimationNodeBlendSpace2D::remove_triangle(int p_triangle) {
	FAIL_INDEX(p_triangle, triangles.size());
	triangles.remove(p_triangle);
}

int AnimationNodeBlendSpace2D::get_triangle_count() const {
	return triangles.size();
}

// Takes a flat list, three indices to a triangle: 0, 1, 2, 1, 2, 3 makes two. With automatic
// triangles the list is ignored, since they are worked out from the positions.
void AnimationNodeBlendSpace2D::_set_triangles(const Vector<int> &p_triangles) {
	if (auto_triangles) {
		return;
	}
	// A length that is no multiple of three is refused whole, which also keeps the reads of the
	// second and third index within the list.
	FAIL_IF(p_triangles.size() % 3 != 0);
	for (int i = 0; i < p_triangles.size(); i += 3) {
		add_triangle(p_triangles[i + 0], p_triangles[i + 1], p_triangles[i + 2]);
	}
}

Vector<int> AnimationNodeBlendSpace2D::_get_triangles() const {
	Vector<int> t;
	// While a triangulation is pending the stored triangles are out of date, and a const method
	// cannot run it, so the answer is empty.
	if (auto_triangles && triangulation_pending) {
		return t;
	}
	FAIL_IF_V(t.resize(triangles.size() * 3) != OK, Vector<int>());
	for (int i = 0; i < triangles.size(); i++) {
		t.write_proxy[i * 3 + 0] = triangles[i].points[0];
		t.write_proxy[i * 3 + 1] = triangles[i].points[1];
		t.write_proxy[i * 3 + 2] = triangles[i].points[2];
	}
	return t;
}

void AnimationNodeBlendSpace2D::_queue_auto_triangles() {
	// With manual triangles an edit leaves the list alone; with a run already pending there is
	// nothing more to ask for.
	if (!auto_triangles || triangulation_pending) {
		return;
	}
	// Any number of edits before the next flush triangulate once.
	triangulation_pending = true;
	// Called by name, so the method has to stay bound in _bind_methods(). If a reader triangulates
	// before the deferred call arrives, that call finds nothing pending and returns.
	call_deferred("_update_triangles");
}

// Rebuilds the list only when automatic triangles are on and an edit has marked it, so callers can
// invoke it freely before each read.
void AnimationNodeBlendSpace2D::_update_triangles() {
	if (!auto_triangles || !triangulation_pending) {
		return;
	}

	// Must be cleared before the loop below: add_triangle() calls this method again, and with the
	// mark still set the two would call each other without end.
	triangulation_pending = false;
	triangles.clear();
	// Fewer than three points make no triangle; the list then stays empty, and listeners are still
	// told.
	if (blend_points_used > 2) {
		Vector<Vector2> points;
		FAIL_IF(points.resize(blend_points_used) != OK);
		// Copied in slot order, so the indices in the result are blend point indices and can go
		// straight to add_triangle().
		for (int i = 0; i < blend_points_used; i++) {
			points.write_proxy[i] = blend_points[i].position;
		}

		const Vector<Delaunay2D::Triangle> tr = Delaunay2D::triangulate(points);
		for (int i = 0; i < tr.size(); i++) {
			add_triangle(tr[i].points[0], tr[i].points[1], tr[i].points[2]);
		}
	}
	emit_signal("triangles_updated");
}

// ---- Settings --------------------------------------------------------------

void AnimationNodeBlendSpace2D::set_min_space(const Vector2 &p_min) {
	// Each axis is corrected on its own by moving the value just given: with a maximum of (1, 1),
	// asking for (3, 0) stores (0, 0). Playback is not limited to this range.
	min_space = p_min;
	if (min_space.x >= max_space.x) {
		min_space.x = max_space.x - 1;
	}
	if (min_space.y >= max_space.y) {
		min_space.y = max_space.y - 1;
	}
}

Vector2 AnimationNodeBlendSpace2D::get_min_space() const {
	return min_space;
}

void AnimationNodeBlendSpace2D::set_max_space(const Vector2 &p_max) {
	// Corrects the other way round: with a minimum of (-1, -1), asking for (-5, 2) stores (0, 2).
	max_space = p_max;
	if (max_space.x <= min_space.x) {
		max_space.x = min_space.x + 1;
	}
	if (max_space.y <= min_space.y) {
		max_space.y = min_space.y + 1;
	}
}

Vector2 AnimationNodeBlendSpace2D::get_max_space() const {
	return max_space;
}

// Only stored: process() does not round the position to it.
void AnimationNodeBlendSpace2D::set_snap(const Vector2 &p_snap) {
	snap = p_snap;
}

Vector2 AnimationNodeBlendSpace2D::get_snap() const {
	return snap;
}

void AnimationNodeBlendSpace2D::set_x_label(const String &p_label) {
	x_label = p_label;
}

String AnimationNodeBlendSpace2D::get_x_label() const {
	return x_label;
}

void AnimationNodeBlendSpace2D::set_y_label(const String &p_label) {
	y_label = p_label;
}

String AnimationNodeBlendSpace2D::get_y_label() const {
	return y_label;
}

void AnimationNodeBlendSpace2D::set_auto_triangles(bool p_enable) {
	if (auto_triangles == p_enable) {
		return;
	}
	auto_triangles = p_enable;
	// Switching on replaces the triangles by computed ones at the next run. Switching off makes
	// this call return at once, so the existing triangles stay as a start for manual edits.
	_queue_auto_triangles();
}

bool AnimationNodeBlendSpace2D::get_auto_triangles() const {
	return auto_triangles;
}

void AnimationNodeBlendSpace2D::set_blend_mode(BlendMode p_blend_mode) {
	blend_mode = p_blend_mode;
}

AnimationNodeBlendSpace2D::BlendMode AnimationNodeBlendSpace2D::get_blend_mode() const {
	return blend_mode;
}

// ---- Evaluation ------------------------------------------------------------

// Whether the three corners wind the same way around the position; a zero
// cross product counts as not greater, so an edge is inside for one winding.
static bool _blend_space_point_in_triangle(const Vector2 &s, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
	// Corners are taken relative to the position, so the sign of each cross product tells on which
	// side of an edge it lies. For the corners (0, 0), (1, 0), (0, 1) and the position (0.25,
	// 0.25) the products are 0.25, 0.5 and 0.25: the same sign throughout, so it is inside.
	const Vector2 an = a - s;
	const Vector2 bn = b - s;
	const Vector2 cn = c - s;

	const bool orientation = an.cross(bn) > 0;

	if ((bn.cross(cn) > 0) != orientation) {
		return false;
	}
	return (cn.cross(an) > 0) == orientation;
}

// Answers the point of the triangulated area nearest to the one given: the point itself when a
// triangle contains it, otherwise a point on the nearest edge. Without triangles it is the origin.
// process() does the same search but also keeps weights.
Vector2 AnimationNodeBlendSpace2D::get_closest_point(const Vector2 &p_point) {
	_update_triangles();

	if (triangles.size() == 0) {
		return Vector2();
	}

	Vector2 best_point;
	bool first = true;

	for (int i = 0; i < triangles.size(); i++) {
		Vector2 points[3];
		for (int j = 0; j < 3; j++) {
			points[j] = get_blend_point_position(triangles[i].points[j]);
		}

		if (_blend_space_point_in_triangle(p_point, points[0], points[1], points[2])) {
			return p_point;
		}

		// The remainder closes the ring, giving the edges 0-1, 1-2 and 2-0.
		for (int j = 0; j < 3; j++) {
			const Vector2 s[2] = { points[j], points[(j + 1) % 3] };
			const Vector2 closest_point = Geometry::get_closest_point_to_segment_2d(p_point, s);
			// The first edge is taken unconditionally because best_point holds no candidate yet;
			// after that only a strictly nearer one replaces it.
			if (first || closest_point.distance_to(p_point) < best_point.distance_to(p_point)) {
				best_point = closest_point;
				first = false;
			}
		}
	}

	return best_point;
}

// Writes three weights that add up to 1, apart from rounding, in the order of the corners given.
// process() calls it only for a position found to be inside the triangle.
void AnimationNodeBlendSpace2D::_blend_triangle(const Vector2 &p_pos, const Vector2 *p_points, float *r_weights) {
	// On a corner, within a tiny distance, that corner gets exactly 1 and the others exactly 0,
	// with no rounding remainder. The squared distance saves a root, so the limit is a squared one
	// too.
	if (p_pos.distance_squared_to(p_points[0]) < CMP_EPSILON2) {
		r_weights[0] = 1;
		r_weights[1] = 0;
		r_weights[2] = 0;
		return;
	}
	if (p_pos.distance_squared_to(p_points[1]) < CMP_EPSILON2) {
		r_weights[0] = 0;
		r_weights[1] = 1;
		r_weights[2] = 0;
		return;
	}
	if (p_pos.distance_squared_to(p_points[2]) < CMP_EPSILON2) {
		r_weights[0] = 0;
		r_weights[1] = 0;
		r_weights[2] = 1;
		return;
	}

	const Vector2 v0 = p_points[1] - p_points[0];
	const Vector2 v1 = p_points[2] - p_points[0];
	const Vector2 v2 = p_pos - p_points[0];

	// For the corners (0, 0), (1, 0), (0, 1) and the position (0.25, 0.5) these are 1, 0, 1, 0.25
	// and 0.5, and the divisor is 1. That makes v 0.25, w 0.5 and u 0.25.
	const float d00 = v0.dot(v0);
	const float d01 = v0.dot(v1);
	const float d11 = v1.dot(v1);
	const float d20 = v2.dot(v0);
	const float d21 = v2.dot(v1);
	const float denom = (d00 * d11 - d01 * d01);
	// Corners on one line enclose no area and would divide by zero; the first corner takes the
	// whole weight instead.
	if (denom == 0) {
		r_weights[0] = 1;
		r_weights[1] = 0;
		r_weights[2] = 0;
		return;
	}
	// Barycentric coordinates; not clamped.
	const float v = (d11 * d20 - d01 * d21) / denom;
	const float w = (d00 * d21 - d01 * d20) / denom;
	const float u = 1.0f - v - w;

	r_weights[0] = u;
	r_weights[1] = v;
	r_weights[2] = w;
}

// Returns the time left of what plays and advances the children on the way. Interpolated mode
// calls every point, the discrete modes only the chosen one and, when carrying over, the one
// before it.
float AnimationNodeBlendSpace2D::process(float p_time, bool p_seek) {
	// The deferred triangulation may not have run since the last edit, so it is brought up to date
	// before the triangles are used.
	_update_triangles();

	const Vector2 blend_pos = get_parameter(blend_position);
	int closest_point = get_parameter(closest);
	float length_internal_value = get_parameter(length_internal);
	// The parameter is open to scripts and outlives removed points: anything
	// that names no point in use means none played yet.
	if (closest_point < 0 || closest_point >= blend_points_used) {
		closest_point = -1;
	}

	float mind = 0; // the answer: time left of what plays

	if (blend_mode == BLEND_MODE_INTERPOLATED) {
		// With no triangle, as with fewer than three points, this mode has nothing to weight and
		// advances no child.
		if (triangles.size() == 0) {
			return 0;
		}

		Vector2 best_point;
		bool first = true;
		int blend_triangle = -1;
		float blend_weights[3] = { 0, 0, 0 };

		for (int i = 0; i < triangles.size(); i++) {
			Vector2 points[3];
			for (int j = 0; j < 3; j++) {
				points[j] = get_blend_point_position(triangles[i].points[j]);
			}

			// The first triangle that contains the position ends the search. Its three weights
			// overwrite whatever an edge of an earlier triangle left in the array.
			if (_blend_space_point_in_triangle(blend_pos, points[0], points[1], points[2])) {
				blend_triangle = i;
				_blend_triangle(blend_pos, points, blend_weights);
				break;
			}

			// Until a containing triangle turns up, the nearest edge seen so far is remembered
			// with its triangle and weights; a position outside the whole area is thus played as
			// if it were on the border.
			for (int j = 0; j < 3; j++) {
				const Vector2 s[2] = { points[j], points[(j + 1) % 3] };
				const Vector2 closest2 = Geometry::get_closest_point_to_segment_2d(blend_pos, s);
				if (first || closest2.distance_to(blend_pos) < best_point.distance_to(blend_pos)) {
					best_point = closest2;
					blend_triangle = i;
					first = false;
					const float d = s[0].distance_to(s[1]);
					// An edge whose ends coincide has no length to divide by, so its first end
					// gets everything.
					if (d == 0.0f) {
						blend_weights[j] = 1.0f;
						blend_weights[(j + 1) % 3] = 0.0f;
						blend_weights[(j + 2) % 3] = 0.0f;
					} else {
						// How far along the edge the nearest point lies. On an edge from (0, 0) to
						// (4, 0) with the nearest point at (1, 0) this is 0.25, so the ends get
						// 0.75 and 0.25 and the opposite corner nothing.
						const float c = s[0].distance_to(closest2) / d;
						blend_weights[j] = 1.0f - c;
						blend_weights[(j + 1) % 3] = c;
						blend_weights[(j + 2) % 3] = 0.0f;
					}
				}
			}
		}

		if (blend_triangle == -1) {
			return 0;
		}

		// Used again, now to mark that no time left has been recorded; a start value of 0 would
		// otherwise win every comparison.
		first = true;
		for (int i = 0; i < blend_points_used; i++) {
			bool found = false;
			for (int j = 0; j < 3; j++) {
				if (i == triangles[blend_triangle].points[j]) {
					// The corners set the answer; the smallest time left leads.
					const float t = blend_node(blend_points[i].name, blend_points[i].node, p_time, p_seek, blend_weights[j], FILTER_IGNORE, false);
					if (first || t < mind) {
						mind = t;
						first = false;
					}
					found = true;
					break;
				}
			}
			if (!found) {
				// Points that are no corner still advance, at no weight, so they are in step when
				// the position reaches them. Their time left does not count.
				blend_node(blend_points[i].name, blend_points[i].node, p_time, p_seek, 0, FILTER_IGNORE, false);
			}
		}
		// Leaves before the parameters are written, so the last point played by a discrete mode
		// stays on record.
		return mind;
	}

	// Discrete: the nearest point alone; ties go to the lower index.
	int new_closest = -1;
	float new_closest_dist = 1e20;
	for (int i = 0; i < blend_points_used; i++) {
		// Squared distances order the points just as plain ones would, without the root.
		const float d = blend_points[i].position.distance_squared_to(blend_pos);
		if (d < new_closest_dist) {
			new_closest = i;
			new_closest_dist = d;
		}
	}

	// Reached with no points, or when no squared distance is below the start value, as with a
	// position that is NaN. The parameters are left alone.
	if (new_closest == -1) {
		return 0;
	}

	if (new_closest != closest_point) {
		// Stays 0 in plain discrete mode, or when nothing was played before, so the new point is
		// sought to its beginning.
		float from = 0;
		if (blend_mode == BLEND_MODE_DISCRETE_CARRY && closest_point != -1) {
			// The previous point, at no weight, tells where the new one starts.
			from = blend_node(blend_points[closest_point].name, blend_points[closest_point].node, p_time, true, 0.0, FILTER_IGNORE, false) - length_internal_value;
		}
		mind = blend_node(blend_points[new_closest].name, blend_points[new_closest].node, from, true, 1.0, FILTER_IGNORE, false) + from;
		length_internal_value = from + mind;
		closest_point = new_closest;
	} else {
		// Still the same point: it simply advances by the step or seek given, and the stored
		// length stays as it is.
		mind = blend_node(blend_points[closest_point].name, blend_points[closest_point].node, p_time, p_seek, 1.0, FILTER_IGNORE, false);
	}

	// Written back so that the next step can tell whether the nearest point has changed.
	set_parameter(closest, closest_point);
	set_parameter(length_internal, length_internal_value);
	return mind;
}

String AnimationNodeBlendSpace2D::get_caption() const {
	return "BlendSpace2D";
}

void AnimationNodeBlendSpace2D::_validate_property(PropertyInfo &r_property) const {
	// Automatic triangles can be worked out again from the positions, so they are neither saved
	// nor shown.
	if (auto_triangles && r_property.name == "triangles") {
		r_property.usage = 0;
	}
	// Hides the slots not in use: in "blend_point_12/node" the piece after the second underscore
	// is "12", which is compared with the count.
	if (r_property.name.begins_with("blend_point_")) {
		const String left = r_property.name.get_slicec('/', 0);
		const int idx = left.get_slicec('_', 2).to_int();
		if (idx >= blend_points_used) {
			r_property.usage = 0;
		}
	}
	AnimationRootNode::_validate_property(r_property);
}

void AnimationNodeBlendSpace2D::_bind_methods() {
	// The -1 is the default index, which appends; add_triangle() below has the same default.
	ClassDB::bind_method("add_blend_point", &AnimationNodeBlendSpace2D::add_blend_point, -1);
	ClassDB::bind_method("set_blend_point_position", &AnimationNodeBlendSpace2D::set_blend_point_position);
	ClassDB::bind_method("get_blend_point_position", &AnimationNodeBlendSpace2D::get_blend_point_position);
	ClassDB::bind_method("set_blend_point_node", &AnimationNodeBlendSpace2D::set_blend_point_node);
	ClassDB::bind_method("get_blend_point_node", &AnimationNodeBlendSpace2D::get_blend_point_node);
	ClassDB::bind_method("remove_blend_point", &AnimationNodeBlendSpace2D::remove_blend_point);
	ClassDB::bind_method("get_blend_point_count", &AnimationNodeBlendSpace2D::get_blend_point_count);

	ClassDB::bind_method("add_triangle", &AnimationNodeBlendSpace2D::add_triangle, -1);
	ClassDB::bind_method("get_triangle_point", &AnimationNodeBlendSpace2D::get_triangle_point);
	ClassDB::bind_method("remove_triangle", &AnimationNodeBlendSpace2D::remove_triangle);
	ClassDB::bind_method("get_triangle_count", &AnimationNodeBlendSpace2D::get_triangle_count);

	ClassDB::bind_method("set_min_space", &AnimationNodeBlendSpace2D::set_min_space);
	ClassDB::bind_method("get_min_space", &AnimationNodeBlendSpace2D::get_min_space);

	ClassDB::bind_method("set_max_space", &AnimationNodeBlendSpace2D::set_max_space);
	ClassDB::bind_method("get_max_space", &AnimationNodeBlendSpace2D::get_max_space);

	ClassDB::bind_method("set_snap", &AnimationNodeBlendSpace2D::set_snap);
	ClassDB::bind_method("get_snap", &AnimationNodeBlendSpace2D::get_snap);

	ClassDB::bind_method("set_x_label", &AnimationNodeBlendSpace2D::set_x_label);
	ClassDB::bind_method("get_x_label", &AnimationNodeBlendSpace2D::get_x_label);

	ClassDB::bind_method("set_y_label", &AnimationNodeBlendSpace2D::set_y_label);
	ClassDB::bind_method("get_y_label", &AnimationNodeBlendSpace2D::get_y_label);

	ClassDB::bind_method("_add_blend_point", &AnimationNodeBlendSpace2D::_add_blend_point);

	ClassDB::bind_method("_set_triangles", &AnimationNodeBlendSpace2D::_set_triangles);
	ClassDB::bind_method("_get_triangles", &AnimationNodeBlendSpace2D::_get_triangles);

	ClassDB::bind_method("set_auto_triangles", &AnimationNodeBlendSpace2D::set_auto_triangles);
	ClassDB::bind_method("get_auto_triangles", &AnimationNodeBlendSpace2D::get_auto_triangles);

	ClassDB::bind_method("set_blend_mode", &AnimationNodeBlendSpace2D::set_blend_mode);
	ClassDB::bind_method("get_blend_mode", &AnimationNodeBlendSpace2D::get_blend_mode);

	// Bound although internal: signals, deferred calls and properties look such methods up by
	// name.
	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendSpace2D::_tree_changed);

	ClassDB::bind_method("_update_triangles", &AnimationNodeBlendSpace2D::_update_triangles);

	// Registered ahead of the points and triangles, so that values set in this order meet the
	// right mode: _set_triangles() tests it before taking a list.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "auto_triangles", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_auto_triangles", "get_auto_triangles");

	// The names the points' properties share, made once for all of them.
	const StringName add_point = "_add_blend_point", get_point_node = "get_blend_point_node";
	const StringName set_point_position = "set_blend_point_position", get_point_position = "get_blend_point_position";
	const String node_hint = "AnimationRootNode";
	// Registers every slot the class can have; _validate_property() then hides those an object
	// does not use. "node" precedes "pos" because only an existing point accepts a position.
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		IndexedName point("blend_point_", i);
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, point.with("/node"), PROPERTY_HINT_RESOURCE_TYPE, node_hint, PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), add_point, get_point_node, i);
		ADD_PROPERTYI(PropertyInfo(Variant::VECTOR2, point.with("/pos"), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), set_point_position, get_point_position, i);
	}

	// Placed after the points, since add_triangle() refuses corners that name no point in use.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "triangles", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_triangles", "_get_triangles");

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "min_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_min_space", "get_min_space");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "max_space", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_max_space", "get_max_space");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "snap", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "x_label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_x_label", "get_x_label");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "y_label", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_y_label", "get_y_label");
	// The names in the hint stand for values by their place in the list, so their order has to
	// follow that of the BlendMode values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_mode", PROPERTY_HINT_ENUM, "Interpolated,Discrete,Carry", PROPERTY_USAGE_NOEDITOR), "set_blend_mode", "get_blend_mode");

	ADD_SIGNAL(MethodInfo("triangles_updated"));
	BIND_ENUM_CONSTANT(BLEND_MODE_INTERPOLATED);
	BIND_ENUM_CONSTANT(BLEND_MODE_DISCRETE);
	BIND_ENUM_CONSTANT(BLEND_MODE_DISCRETE_CARRY);
}

AnimationNodeBlendSpace2D::AnimationNodeBlendSpace2D() {
	for (int i = 0; i < MAX_BLEND_POINTS; i++) {
		// Fixed for the life of the object: insertion and removal move nodes and positions between
		// slots but not these names.
		blend_points[i].name = itos(i);
	}
}

AnimationNodeBlendSpace2D::~AnimationNodeBlendSpace2D() {
}
