/*
 * Draws a filled polygon, optionally textured, inverted into a hole in a rectangle, or bent by a
 * skeleton. The setters store their values, and those that change the shape mark the cached
 * triangles as outdated. On a draw notification, _draw builds points, texture coordinates, bone
 * weights and colors anew, but triangulates only when _triangles_current finds the cache unusable.
 * Everything is then sent as one triangle array, whose indices refer to the point list built in
 * that same draw. The editing methods keep a cached rectangle of their own.
 */
#include "scene/2d/polygon_2d.h"

#include "core/class_db.h"
#include "core/math/geometry.h"
#include "core/object_db.h"
#include "scene/2d/skeleton_2d.h"
#include "servers/visual_server.h"

#include <cmath>
#include <cstring>

// Node paths restricted to the classes in the hint string.
static const PropertyHint HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

// Bone slots a point holds: the server skins with the four largest weights.
static const int BONES_PER_POINT = 4;

// Width of the slit that joins an inverted polygon to its frame.
static const double INVERT_SLIT_WIDTH = 0.00001;

// Inserts the frame that turns the outline into a hole in a rectangle grown
// by the border. Answers false when no point is lowest (all y NaN): then
// there is no place to open the outline and nothing is drawn.
static bool _insert_invert_frame(Vector<Vector2> &r_points, float p_border) {
	const int len = r_points.size();
	Rect2 bounds;
	int highest_idx = -1;
	// The y axis points down, so the largest y is the lowest point on screen. The strict
	// comparison keeps the first of several equal points.
	float highest_y = -1e20f;
	float sum = 0;
	for (int i = 0; i < len; i++) {
		const Vector2 &p = r_points[i];
		if (i == 0) {
			bounds.position = p;
		} else {
			bounds.expand_to(p);
		}
		if (p.y > highest_y) {
			highest_idx = i;
			highest_y = p.y;
		}
		// The modulo closes the outline from the last point to the first. Only the sign of the sum
		// matters, as it tells the winding: the square (0, 0), (10, 0), (10, 10), (0, 10) gives
		// -200, and the same square listed backwards gives 200.
		const Vector2 &next = r_points[(i + 1) % len];
		sum += (next.x - p.x) * (next.y + p.y);
	}
	if (highest_idx < 0) {
		return false;
	}

	bounds = bounds.grow(p_border);
	const Vector2 lowest = r_points[highest_idx];
	// The path leaves the lowest point downwards, circles the grown rectangle against the
	// outline's winding and returns beside itself through the slit. For the square above with
	// border 5, that is (10, 15), (15, 15), (15, -5), (-5, -5), (-5, 15) and then back up just
	// left of x = 10.
	Vector2 frame[7] = {
		Vector2(lowest.x, lowest.y + p_border),
		Vector2(bounds.position + bounds.size),
		Vector2(bounds.position + Vector2(bounds.size.x, 0)),
		Vector2(bounds.position),
		Vector2(bounds.position + Vector2(0, bounds.size.y)),
		Vector2(lowest.x - INVERT_SLIT_WIDTH, lowest.y + p_border),
		Vector2(lowest.x - INVERT_SLIT_WIDTH, lowest.y),
	};
	// The winding picks the direction around the rectangle.
	if (sum > 0) {
		// For the other winding the rectangle is circled the opposite way. The two sides of the
		// slit trade places as well, so the left one takes the lowest point's place in the outline
		// and the original point ends the frame.
		SWAP(frame[1], frame[4]);
		SWAP(frame[2], frame[3]);
		SWAP(frame[5], frame[0]);
		SWAP(frame[6], r_points.write_proxy[highest_idx]);
	}

	FAIL_IF_V(r_points.resize(len + 7) != OK, false);
	Vector2 *w = r_points.ptrw();
	// Moves the tail from its end backwards so that no point is overwritten before it is copied.
	// With 4 points and the lowest at index 2, point 3 moves to index 10 and the frame fills 3 to
	// 9.
	for (int i = len - 1; i > highest_idx; i--) {
		w[i + 7] = w[i];
	}
	for (int i = 0; i < 7; i++) {
		w[highest_idx + 1 + i] = frame[i];
	}
	return true;
}

// Tells whether the triangles of an earlier draw still fit. The outline case can rely on the dirty
// flag, but the entries of polygons are compared one by one with the copies _triangulate kept, so
// a change inside the Array that did not pass through set_polygons is noticed too.
bool Polygon2D::_triangles_current(bool p_outline_mode) const {
	if (triangles_dirty || p_outline_mode != triangles_outline_mode) {
		return false;
	}
	if (p_outline_mode) {
		return true;
	}
	if (polygons.size() != triangulated_polygons.size()) {
		return false;
	}
	for (int i = 0; i < polygons.size(); i++) {
		const PoolVector<int> entry = polygons[i];
		const PoolVector<int> &kept = triangulated_polygons[i];
		if (entry.size() != kept.size()) {
			return false;
		}
		// Two empty entries are equal, and there is no storage to compare.
		if (entry.size() == 0) {
			continue;
		}
		// An entry given back unchanged shares the kept storage.
		PoolVector<int>::Read r = entry.read();
		PoolVector<int>::Read k = kept.read();
		if (r.ptr() != k.ptr() && memcmp(r.ptr(), k.ptr(), entry.size() * sizeof(int)) != 0) {
			return false;
		}
	}
	return true;
}

// The index reports name the drawn list `points`, as they always have.
void Polygon2D::_triangulate(const Vector<Vector2> &points, bool p_outline_mode) {
	triangles.clear();
	triangulated_polygons.clear();
	triangles_outline_mode = p_outline_mode;
	// Cleared before the work starts, so a shape that yields no triangles is not triangulated
	// again on every redraw.
	triangles_dirty = false;
	if (p_outline_mode) {
		// A running total of the points handed to the triangulator. A redraw that reuses the cache
		// leaves it unchanged.
		points_triangulated += points.size();
		triangles = Geometry::triangulate_polygon(points);
		return;
	}
	for (int i = 0; i < polygons.size(); i++) {
		const PoolVector<int> src_indices = polygons[i];
		// Kept even when the entry is skipped below: _triangles_current compares the two lists by
		// position, and a gap would make them differ on every draw.
		triangulated_polygons.push_back(src_indices);
		const int ic = src_indices.size();
		// Fewer than three corners enclose no area.
		if (ic < 3) {
			continue;
		}
		PoolVector<int>::Read r = src_indices.read();
		Vector<Vector2> tmp_points;
		if (tmp_points.resize(ic) != OK) {
			continue; // Left out, as a sub-polygon with a corner out of range is.
		}
		bool out_of_range = false;
		for (int j = 0; j < ic; j++) {
			const int idx = r[j];
			if (idx < 0 || idx >= points.size()) {
				// Noted separately because CONTINUE_IF only moves on to the next corner; the loop
				// runs to its end, and the entry is dropped after it.
				out_of_range = true;
			}
			CONTINUE_IF(idx < 0 || idx >= points.size());
			tmp_points.write_proxy[j] = points[idx];
		}
		// A corner outside the point list has no place to draw: the
		// sub-polygon is left out, so no index sent can be out of range.
		if (out_of_range) {
			continue;
		}
		points_triangulated += ic;
		const Vector<int> sub = Geometry::triangulate_polygon(tmp_points);
		for (int j = 0; j < sub.size(); j++) {
			// The triangulator numbers the corners within tmp_points, so its indices are mapped
			// back to the full point list. For an entry 5, 6, 9, 8, the triangle 0, 2, 3 becomes
			// 5, 9, 8.
			triangles.push_back(r[sub[j]]);
		}
	}
}

// Gathers everything for one triangle array. The order matters: the points must be final, with the
// invert frame inserted, before texture coordinates and colors are matched to their count and
// before triangles are made from them.
void Polygon2D::_draw() {
	if (polygon.size() < 3) {
		return;
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();

	Skeleton2D *skeleton_node = nullptr;
	if (has_node(skeleton)) {
		skeleton_node = Object::cast_to<Skeleton2D>(get_node(skeleton));
	}
	ObjectID new_skeleton_id = 0;
	if (skeleton_node) {
		vs->canvas_item_attach_skeleton(get_canvas_item(), skeleton_node->get_skeleton());
		new_skeleton_id = skeleton_node->get_instance_id();
	} else {
		// Attaching an empty RID replaces a skeleton that an earlier draw may have attached.
		vs->canvas_item_attach_skeleton(get_canvas_item(), RID());
	}
	// The signal connection moves only when the skeleton changes. The previous one is remembered
	// by id, not by pointer, because it may have been freed since; the lookup then gives null and
	// there is nothing to disconnect.
	if (new_skeleton_id != current_skeleton_id) {
		Object *old_skeleton = ObjectDB::get_instance(current_skeleton_id);
		if (old_skeleton && old_skeleton->is_connected("bone_setup_changed", this, "_skeleton_bone_setup_changed")) {
			old_skeleton->disconnect("bone_setup_changed", this, "_skeleton_bone_setup_changed");
		}
		if (skeleton_node) {
			skeleton_node->connect("bone_setup_changed", this, "_skeleton_bone_setup_changed");
		}
		current_skeleton_id = new_skeleton_id;
	}

	// Interior points take no part in an outline.
	int len = polygon.size();
	// The interior points are taken from the end of the list: with 10 points, 3 of them interior,
	// the outline is the first 7. When polygons is used without invert, all 10 stay, since its
	// entries may refer to them.
	if ((invert || polygons.size() == 0) && internal_vertex_count > 0) {
		len -= internal_vertex_count;
	}
	if (len <= 0) {
		return;
	}

	Vector<Vector2> points;
	FAIL_IF(points.resize(len) != OK);
	{
		PoolVector<Vector2>::Read r = polygon.read();
		Vector2 *w = points.ptrw();
		for (int i = 0; i < len; i++) {
			// One such corner would put NaN on the canvas.
			const Vector2 corner = r[i] + offset;
			// One such corner cancels the drawing of the whole polygon, not just of the corner.
			FAIL_IF(!std::isfinite(corner.x) || !std::isfinite(corner.y));
			w[i] = corner;
		}
	}
	if (invert && !_insert_invert_frame(points, invert_border)) {
		return;
	}
	// With invert this is len + 7. The uv and vertex_colors lists are used only when they have
	// exactly this many entries.
	const int point_count = points.size();

	Vector<Vector2> uvs;
	if (texture.is_valid()) {
		// Rotate, offset, then scale the whole: M(p) = s * (R p + o).
		const float c = std::cos(tex_rot);
		const float s = std::sin(tex_rot);
		const Size2 tex_size = texture->get_size();
		// Without a matching uv list the points themselves, offset included, serve as texture
		// positions, so the texture lies flat across the shape.
		const bool own_uvs = uv.size() == point_count;
		PoolVector<Vector2>::Read uv_read = uv.read();
		FAIL_IF(uvs.resize(point_count) != OK);
		Vector2 *w = uvs.ptrw();
		for (int i = 0; i < point_count; i++) {
			const Vector2 p = own_uvs ? uv_read[i] : points[i];
			// With scale 2, no rotation and texture offset (10, 0), the point (5, 5) becomes (30,
			// 10); on a 100 by 100 texture, the division below makes that (0.3, 0.1).
			const Vector2 m(tex_scale.x * (c * p.x - s * p.y + tex_ofs.x), tex_scale.y * (s * p.x + c * p.y + tex_ofs.y));
			w[i] = m / tex_size;
		}
	}

	Vector<int> bones;
	Vector<float> weights;
	// An inverted polygon is not skinned: its frame points have no weights, and the arrays built
	// here cover only len points.
	if (skeleton_node && !invert && bone_weights.size()) {
		FAIL_IF(bones.resize(len * BONES_PER_POINT) != OK);
		FAIL_IF(weights.resize(len * BONES_PER_POINT) != OK);
		int *bw = bones.ptrw();
		float *ww = weights.ptrw();
		for (int i = 0; i < len * BONES_PER_POINT; i++) {
			// Slots that no bone fills must stay at weight 0, so that they have no influence.
			bw[i] = 0;
			ww[i] = 0;
		}

		for (int i = 0; i < bone_weights.size(); i++) {
			const Bone &bone = bone_weights[i];
			// A bone counts only with exactly one weight for each drawn point and a path that
			// exists under the skeleton. Other bones are passed over without a report.
			if (bone.weights.size() != len || !skeleton_node->has_node(bone.path)) {
				continue;
			}
			Bone2D *bone_node = Object::cast_to<Bone2D>(skeleton_node->get_node(bone.path));
			if (!bone_node) {
				continue;
			}
			const int bone_index = bone_node->get_index_in_skeleton();
			// A bone of no skeleton has no number the server knows.
			if (bone_index < 0) {
				continue;
			}
			PoolVector<float>::Read r = bone.weights.read();
			for (int j = 0; j < len; j++) {
				const float weight = r[j];
				if (weight == 0) {
					continue;
				}
				int *point_bones = &bw[j * BONES_PER_POINT];
				float *point_weights = &ww[j * BONES_PER_POINT];
				// Keep the largest weights in descending order; a tie stays
				// behind the earlier bone. NaN never compares larger.
				for (int k = 0; k < BONES_PER_POINT; k++) {
					// With slots 0.5, 0.2, 0, 0 and a new weight 0.3, slot 0 is passed and slot 1
					// is taken, giving 0.5, 0.3, 0.2, 0. When all slots are in use, the smallest
					// weight drops out. A negative weight finds no slot, since the slots start at
					// 0.
					if (!(point_weights[k] < weight)) {
						continue;
					}
					// Runs from the last slot down so that each pair is copied before it is
					// overwritten; bone and weight move together.
					for (int l = BONES_PER_POINT - 2; l >= k; l--) {
						point_bones[l + 1] = point_bones[l];
						point_weights[l + 1] = point_weights[l];
					}
					point_bones[k] = bone_index;
					point_weights[k] = weight;
					break;
				}
			}
		}

		for (int i = 0; i < len; i++) {
			float *point_weights = &ww[i * BONES_PER_POINT];
			float total = 0;
			for (int k = 0; k < BONES_PER_POINT; k++) {
				total += point_weights[k];
			}
			// A point that no bone moves has a total of 0 and would be divided by it; its slots
			// are left as they are.
			if (total == 0 || std::isnan(total)) {
				continue;
			}
			// Makes the kept weights add up to 1 again, also after smaller ones were dropped: 0.6
			// and 0.2 are scaled by 1.25 to 0.75 and 0.25.
			const float scale = 1.0f / total;
			for (int k = 0; k < BONES_PER_POINT; k++) {
				point_weights[k] *= scale;
			}
		}
	}

	Vector<Color> colors;
	if (vertex_colors.size() == point_count) {
		FAIL_IF(colors.resize(point_count) != OK);
		PoolVector<Color>::Read r = vertex_colors.read();
		Color *w = colors.ptrw();
		for (int i = 0; i < point_count; i++) {
			w[i] = r[i];
		}
	} else {
		// A single entry colors the whole polygon when there is not exactly one color per point.
		colors.push_back(color);
	}

	// An inverted polygon is triangulated as one outline even when polygons has entries, because
	// their indices do not allow for the inserted frame.
	const bool outline_mode = invert || polygons.size() == 0;
	if (!_triangles_current(outline_mode)) {
		_triangulate(points, outline_mode);
	}
	if (triangles.empty()) {
		return;
	}

	// Lists that do not apply are sent empty: uvs without a texture, bones and weights without
	// skinning.
	vs->canvas_item_add_triangle_array(get_canvas_item(), triangles, points, colors, uvs, bones, weights,
	                                   texture.is_valid() ? texture->get_rid() : RID(), -1, RID());
}

void Polygon2D::_notification(int p_what) {
	// Without a DodazoRuzudu singleton there is nothing to draw to, and _draw uses it unchecked.
	if (p_what == NOTIFICATION_DRAW && DodazoRuzudu::get_singleton()) {
		_draw();
	}
}

void Polygon2D::_skeleton_bone_setup_changed() {
	// _draw reads the bones' indices each time it runs, so asking for a redraw is enough to pick
	// up the new setup.
	update();
}

/* Editing hooks */

Dictionary Polygon2D::_edit_get_state() const {
	Dictionary state = Node2D::_edit_get_state();
	// The offset is added to the base state because moving the pivot changes it together with the
	// position; restoring only the position would shift the polygon.
	state["offset"] = offset;
	return state;
}

void Polygon2D::_edit_set_state(const Dictionary &p_state) {
	Node2D::_edit_set_state(p_state);
	// Goes through the setter so that the triangles and the cached rectangle are marked outdated
	// as well.
	set_offset(p_state["offset"]);
}

// Moves the node's origin to the pivot and takes the same amount off the offset, so the drawing
// stays in place. With no rotation or scale, position (100, 100) and pivot (10, 0) give position
// (110, 100) and an offset lowered by (10, 0).
void Polygon2D::_edit_set_pivot(const Point2 &p_pivot) {
	set_position(get_transform().xform(p_pivot));
	set_offset(get_offset() - p_pivot);
}

// Computed on demand and kept until the polygon or the offset changes. It covers all points,
// interior ones included, but not the frame of an inverted polygon.
Rect2 Polygon2D::_edit_get_rect() const {
	if (rect_cache_dirty) {
		const int l = polygon.size();
		PoolVector<Vector2>::Read r = polygon.read();
		item_rect = Rect2();
		for (int i = 0; i < l; i++) {
			const Vector2 pos = r[i] + offset;
			if (i == 0) {
				// The first point sets the position; expanding from the default rectangle would
				// always include the origin.
				item_rect.position = pos;
			} else {
				item_rect.expand_to(pos);
			}
		}
		rect_cache_dirty = false;
	}
	return item_rect;
}

bool Polygon2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// Interior points are no corners of the outline and would distort the test. A negative count
	// is treated as 0, so the loop below cannot read past the list.
	const int outline = polygon.size() - MAX(internal_vertex_count, 0);
	if (outline < 3) {
		return false;
	}
	Vector<Vector2> points;
	FAIL_IF_V(points.resize(outline) != OK, false);
	PoolVector<Vector2>::Read r = polygon.read();
	for (int i = 0; i < outline; i++) {
		points.write_proxy[i] = r[i];
	}
	// The click is shifted back by the offset, which saves adding it to every corner. The test
	// uses the plain outline, also when the polygon is inverted.
	return Geometry::is_point_in_polygon(p_point - offset, points);
}

/* Properties */

void Polygon2D::set_polygon(const PoolVector<Vector2> &p_polygon) {
	polygon = p_polygon;
	// Triangles and rectangle both depend on the corners. Setters for color, texture and uv only
	// ask for a redraw, because neither cache uses those values.
	triangles_dirty = true;
	rect_cache_dirty = true;
	update();
}

// Stored only: the change shows with the next redraw something else asks for.
void Polygon2D::set_internal_vertex_count(int p_count) {
	internal_vertex_count = p_count;
	triangles_dirty = true;
}

void Polygon2D::set_uv(const PoolVector<Vector2> &p_uv) {
	uv = p_uv;
	update();
}

void Polygon2D::set_polygons(const Array &p_polygons) {
	polygons = p_polygons;
	// The rectangle stays valid, as it is computed from the polygon's points alone.
	triangles_dirty = true;
	update();
}

void Polygon2D::set_color(const Color &p_color) {
	color = p_color;
	update();
}

void Polygon2D::set_vertex_colors(const PoolVector<Color> &p_colors) {
	vertex_colors = p_colors;
	update();
}

void Polygon2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void Polygon2D::set_texture_offset(const Vector2 &p_offset) {
	tex_ofs = p_offset;
	update();
}

void Polygon2D::set_texture_rotation(float p_rot) {
	tex_rot = p_rot;
	update();
}

void Polygon2D::set_texture_rotation_degrees(float p_rot) {
	// Only radians are stored; 90 degrees become about 1.5708.
	set_texture_rotation(float(p_rot * 0.017453292519943295));
}

float Polygon2D::get_texture_rotation_degrees() const {
	return float(tex_rot * 57.29577951308232);
}

void Polygon2D::set_texture_scale(const Size2 &p_scale) {
	tex_scale = p_scale;
	update();
}

void Polygon2D::set_invert(bool p_invert) {
	invert = p_invert;
	// Inverting inserts the frame into the point list, so triangles made for the other setting
	// would use wrong indices.
	triangles_dirty = true;
	update();
}

void Polygon2D::set_antialiased(bool p_antialiased) {
	antialiased = p_antialiased;
	update();
}

void Polygon2D::set_invert_border(float p_border) {
	// _draw checks the corners before the frame is inserted, so a border that is not finite has to
	// be stopped here. The old border then stays.
	FAIL_IF(!std::isfinite(p_border));
	invert_border = p_border;
	triangles_dirty = true;
	update();
}

void Polygon2D::set_offset(const Vector2 &p_offset) {
	offset = p_offset;
	// The triangles are made from points that already include the offset, and the cached rectangle
	// includes it too.
	triangles_dirty = true;
	rect_cache_dirty = true;
	update();
}

void Polygon2D::add_bone(const NodePath &p_path, const PoolVector<float> &p_weights) {
	// Neither the path nor the number of weights is checked here; _draw passes over a bone that
	// does not fit.
	Bone bone;
	bone.path = p_path;
	bone.weights = p_weights;
	bone_weights.push_back(bone);
}

NodePath Polygon2D::get_bone_path(int p_index) const {
	FAIL_INDEX_V(p_index, bone_weights.size(), NodePath());
	return bone_weights[p_index].path;
}

PoolVector<float> Polygon2D::get_bone_weights(int p_index) const {
	FAIL_INDEX_V(p_index, bone_weights.size(), PoolVector<float>());
	return bone_weights[p_index].weights;
}

void Polygon2D::erase_bone(int p_idx) {
	FAIL_INDEX(p_idx, bone_weights.size());
	// The bones behind the erased one move down by one, so indices held by a caller shift too.
	bone_weights.remove(p_idx);
}

void Polygon2D::set_bone_weights(int p_index, const PoolVector<float> &p_weights) {
	FAIL_INDEX(p_index, bone_weights.size());
	bone_weights.write_proxy[p_index].weights = p_weights;
	update();
}

void Polygon2D::set_bone_path(int p_index, const NodePath &p_path) {
	FAIL_INDEX(p_index, bone_weights.size());
	bone_weights.write_proxy[p_index].path = p_path;
	update();
}

// Flattens the bones into path, weights, path, weights: two bones give four elements. _set_bones
// expects the same layout.
Array Polygon2D::_get_bones() const {
	Array bones;
	for (int i = 0; i < get_bone_count(); i++) {
		bones.push_back(get_bone_path(i));
		bones.push_back(get_bone_weights(i));
	}
	return bones;
}

void Polygon2D::_set_bones(const Array &p_bones) {
	// Checked before the old bones are cleared, so a list with an unpaired element is reported and
	// changes nothing.
	FAIL_IF(p_bones.size() & 1);
	clear_bones();
	for (int i = 0; i < p_bones.size(); i += 2) {
		add_bone(p_bones[i], p_bones[i + 1]);
	}
}

void Polygon2D::set_skeleton(const NodePath &p_skeleton) {
	// The same path again needs no redraw. Otherwise the next _draw finds the new skeleton and
	// moves the signal connection.
	if (skeleton == p_skeleton) {
		return;
	}
	skeleton = p_skeleton;
	update();
}

void Polygon2D::_bind_methods() {
	ClassDB::bind_method("set_polygon", &Polygon2D::set_polygon);
	ClassDB::bind_method("get_polygon", &Polygon2D::get_polygon);
	ClassDB::bind_method("set_uv", &Polygon2D::set_uv);
	ClassDB::bind_method("get_uv", &Polygon2D::get_uv);
	ClassDB::bind_method("set_color", &Polygon2D::set_color);
	ClassDB::bind_method("get_color", &Polygon2D::get_color);
	ClassDB::bind_method("set_polygons", &Polygon2D::set_polygons);
	ClassDB::bind_method("get_polygons", &Polygon2D::get_polygons);
	ClassDB::bind_method("set_vertex_colors", &Polygon2D::set_vertex_colors);
	ClassDB::bind_method("get_vertex_colors", &Polygon2D::get_vertex_colors);
	ClassDB::bind_method("set_texture", &Polygon2D::set_texture);
	ClassDB::bind_method("get_texture", &Polygon2D::get_texture);
	ClassDB::bind_method("set_texture_offset", &Polygon2D::set_texture_offset);
	ClassDB::bind_method("get_texture_offset", &Polygon2D::get_texture_offset);
	ClassDB::bind_method("set_texture_rotation", &Polygon2D::set_texture_rotation);
	ClassDB::bind_method("get_texture_rotation", &Polygon2D::get_texture_rotation);
	ClassDB::bind_method("set_texture_rotation_degrees", &Polygon2D::set_texture_rotation_degrees);
	ClassDB::bind_method("get_texture_rotation_degrees", &Polygon2D::get_texture_rotation_degrees);
	ClassDB::bind_method("set_texture_scale", &Polygon2D::set_texture_scale);
	ClassDB::bind_method("get_texture_scale", &Polygon2D::get_texture_scale);
	ClassDB::bind_method("set_invert", &Polygon2D::set_invert);
	ClassDB::bind_method("get_invert", &Polygon2D::get_invert);
	ClassDB::bind_method("set_antialiased", &Polygon2D::set_antialiased);
	ClassDB::bind_method("get_antialiased", &Polygon2D::get_antialiased);
	ClassDB::bind_method("set_invert_border", &Polygon2D::set_invert_border);
	ClassDB::bind_method("get_invert_border", &Polygon2D::get_invert_border);
	ClassDB::bind_method("set_offset", &Polygon2D::set_offset);
	ClassDB::bind_method("get_offset", &Polygon2D::get_offset);
	ClassDB::bind_method("add_bone", &Polygon2D::add_bone);
	ClassDB::bind_method("get_bone_count", &Polygon2D::get_bone_count);
	ClassDB::bind_method("get_bone_path", &Polygon2D::get_bone_path);
	ClassDB::bind_method("get_bone_weights", &Polygon2D::get_bone_weights);
	ClassDB::bind_method("erase_bone", &Polygon2D::erase_bone);
	ClassDB::bind_method("clear_bones", &Polygon2D::clear_bones);
	ClassDB::bind_method("set_bone_path", &Polygon2D::set_bone_path);
	ClassDB::bind_method("set_bone_weights", &Polygon2D::set_bone_weights);
	ClassDB::bind_method("set_skeleton", &Polygon2D::set_skeleton);
	ClassDB::bind_method("get_skeleton", &Polygon2D::get_skeleton);
	ClassDB::bind_method("set_internal_vertex_count", &Polygon2D::set_internal_vertex_count);
	ClassDB::bind_method("get_internal_vertex_count", &Polygon2D::get_internal_vertex_count);
	ClassDB::bind_method("_set_bones", &Polygon2D::_set_bones);
	ClassDB::bind_method("_get_bones", &Polygon2D::_get_bones);
	// Bound because _draw connects the skeleton's signal to it by name.
	ClassDB::bind_method("_skeleton_bone_setup_changed", &Polygon2D::_skeleton_bone_setup_changed);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "antialiased"), "set_antialiased", "get_antialiased");
	ADD_GROUP("Texture", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_GROUP("Texture", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "texture_offset"), "set_texture_offset", "get_texture_offset");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "texture_scale"), "set_texture_scale", "get_texture_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_rotation_degrees", PROPERTY_HINT_RANGE, "-1080,1080,0.1,or_lesser,or_greater"), "set_texture_rotation_degrees", "get_texture_rotation_degrees");
	// Usage 0: the angle is saved and edited through the property in degrees, and this one in
	// radians is for access by name.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "texture_rotation", PROPERTY_HINT_NONE, "", 0), "set_texture_rotation", "get_texture_rotation");
	ADD_GROUP("Skeleton", "");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "skeleton", HINT_NODE_PATH_VALID_TYPES, "Skeleton2D"), "set_skeleton", "get_skeleton");
	ADD_GROUP("Invert", "invert_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "invert_enable"), "set_invert", "get_invert");
	// The range guides the editor only; the setter takes any finite border.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "invert_border", PROPERTY_HINT_RANGE, "0.1,16384,0.1"), "set_invert_border", "get_invert_border");
	ADD_GROUP("Data", "");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "uv"), "set_uv", "get_uv");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "vertex_colors"), "set_vertex_colors", "get_vertex_colors");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons"), "set_polygons", "get_polygons");
	// Saved with the scene but hidden in the editor.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "bones", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_bones", "_get_bones");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "internal_vertex_count", PROPERTY_HINT_RANGE, "0,1000"), "set_internal_vertex_count", "get_internal_vertex_count");
}
