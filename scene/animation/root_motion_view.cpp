/*
 * Redraws a fading line grid from the root motion of the AnimationTree at a stored path. Each
 * internal step reads the tree's motion, folds its inverse into a running offset and rebuilds the
 * lines in one immediate object, which the constructor creates and the destructor frees. The
 * setters of path, colour, cell size and radius, like entering the tree, raise a flag that forces
 * the next redraw; without it, a step with no motion leaves the lines as they are.
 */
#include "scene/animation/root_motion_view.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "scene/animation/animation_tree.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual_server.h"

// The node-path hint whose text names the class the path must lead to.
static const PropertyHint ROOT_MOTION_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

void RootMotionView::set_animation_path(const NodePath &p_path) {
	path = p_path;
	first = true;
}

NodePath RootMotionView::get_animation_path() const {
	return path;
}

void RootMotionView::set_color(const Color &p_color) {
	color = p_color;
	first = true;
}

Color RootMotionView::get_color() const {
	return color;
}

void RootMotionView::set_cell_size(float p_size) {
	cell_size = p_size;
	first = true;
}

float RootMotionView::get_cell_size() const {
	return cell_size;
}

void RootMotionView::set_radius(float p_radius) {
	radius = p_radius;
	first = true;
}

float RootMotionView::get_radius() const {
	return radius;
}

void RootMotionView::set_zero_y(bool p_zero_y) {
	zero_y = p_zero_y;
}

bool RootMotionView::get_zero_y() const {
	return zero_y;
}

// Counts one cell more than the radius holds, since the wrapped offset shifts the grid by up to a
// cell: radius 10 with cells of 1 gives 11, and with cells of 0.001 gives 10001, cut to 256.
int RootMotionView::get_cells_per_side() const {
	// A size of 0 or less (or not a number) draws no grid.
	if (!(cell_size > 0) || !(radius > 0)) {
		return 0;
	}
	const float cells = radius / cell_size + 1.0f;
	// Compared as a float before the cast, because converting a value too large for an int is
	// undefined. The negated test also sends infinity to the limit.
	if (!(cells < float(MAX_CELLS_PER_SIDE))) {
		return MAX_CELLS_PER_SIDE;
	}
	return int(cells);
}

void RootMotionView::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		DodazoRuzudu::get_singleton()->immediate_set_material(immediate, SpatialMaterial::get_material_rid_for_2d(false, true, false, false, false));
		first = true;
	}

	if (p_what == NOTIFICATION_INTERNAL_PROCESS || p_what == NOTIFICATION_INTERNAL_PHYSICS_PROCESS) {
		Transform transform;

		// The node is looked up anew each step, so no pointer to it is kept. Without an active
		// tree that has a root motion track, the transform stays identity.
		if (has_node(path)) {
			Node *node = get_node(path);

			AnimationTree *tree = Object::cast_to<AnimationTree>(node);
			if (tree && tree->is_active() && tree->get_root_motion_track() != NodePath()) {
				// Run in the same kind of step as the tree.
				if (is_processing_internal() && tree->get_process_mode() == AnimationTree::ANIMATION_PROCESS_PHYSICS) {
					set_process_internal(false);
					set_physics_process_internal(true);
				}

				if (is_physics_processing_internal() && tree->get_process_mode() == AnimationTree::ANIMATION_PROCESS_IDLE) {
					set_process_internal(true);
					set_physics_process_internal(false);
				}

				transform = tree->get_root_motion_transform();
			}
		}

		if (!first && transform == Transform()) {
			return;
		}

		first = false;

		// Scale is dropped before inverting, so it cannot build up in the offset over many steps.
		transform.orthonormalize();
		transform = transform.affine_inverse();

		accumulated = transform * accumulated;
		const int n = get_cells_per_side();
		// A count above 0 also proves that cell_size is above 0, which the modulo needs. The wrap
		// is unseen because the grid repeats: with cells of 1, moving 0.3 along Z from 0 gives
		// -0.3, stored as 0.7.
		if (n > 0) {
			accumulated.origin.x = Math::fposmod(accumulated.origin.x, cell_size);
			accumulated.origin.z = Math::fposmod(accumulated.origin.z, cell_size);
		}
		if (zero_y) {
			accumulated.origin.y = 0;
		}

		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		vs->immediate_clear(immediate);

		vs->immediate_begin(immediate, DodazoRuzudu::PRIMITIVE_LINES, RID());
		// Each cell draws two edges from its corner p0, along X and along Z; its other two belong
		// to the neighbouring cells. With n at 0 the old lines are still cleared.
		for (int i = -n; i < n; i++) {
			for (int j = -n; j < n; j++) {
				const Vector3 p0 = Vector3(i * cell_size, 0, j * cell_size);
				const Vector3 p1 = p0 + Vector3(cell_size, 0, 0);
				const Vector3 p2 = p0 + Vector3(0, 0, cell_size);

				const Vector3 points[3] = { accumulated.xform(p0), accumulated.xform(p1), accumulated.xform(p2) };
				Color colors[3];
				for (int k = 0; k < 3; k++) {
					colors[k] = color;
					// With radius 10, a point 5 away gets half the alpha; beyond the radius MAX
					// holds it at 0.
					colors[k].a *= MAX(0, 1.0 - points[k].length() / radius);
				}

				vs->immediate_color(immediate, colors[0]);
				vs->immediate_vertex(immediate, points[0]);
				vs->immediate_color(immediate, colors[1]);
				vs->immediate_vertex(immediate, points[1]);

				vs->immediate_color(immediate, colors[0]);
				vs->immediate_vertex(immediate, points[0]);
				vs->immediate_color(immediate, colors[2]);
				vs->immediate_vertex(immediate, points[2]);
			}
		}

		vs->immediate_end(immediate);
	}
}

AABB RootMotionView::get_aabb() const {
	return AABB(Vector3(-radius, 0, -radius), Vector3(radius * 2, 0.001, radius * 2));
}

PoolVector<Face3> RootMotionView::get_faces(uint32_t p_usage_flags) const {
	return PoolVector<Face3>();
}

void RootMotionView::_bind_methods() {
	ClassDB::bind_method("set_animation_path", &RootMotionView::set_animation_path);
	ClassDB::bind_method("get_animation_path", &RootMotionView::get_animation_path);

	ClassDB::bind_method("set_color", &RootMotionView::set_color);
	ClassDB::bind_method("get_color", &RootMotionView::get_color);

	ClassDB::bind_method("set_cell_size", &RootMotionView::set_cell_size);
	ClassDB::bind_method("get_cell_size", &RootMotionView::get_cell_size);

	ClassDB::bind_method("set_radius", &RootMotionView::set_radius);
	ClassDB::bind_method("get_radius", &RootMotionView::get_radius);

	ClassDB::bind_method("set_zero_y", &RootMotionView::set_zero_y);
	ClassDB::bind_method("get_zero_y", &RootMotionView::get_zero_y);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "animation_path", ROOT_MOTION_HINT_NODE_PATH_VALID_TYPES, "AnimationTree"), "set_animation_path", "get_animation_path");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	// The range guides the editor; a script can still set 0 or less, which get_cells_per_side
	// turns into an empty grid.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_size", PROPERTY_HINT_RANGE, "0.1,16,0.01,or_greater"), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.1,16,0.01,or_greater"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "zero_y"), "set_zero_y", "get_zero_y");
}

RootMotionView::RootMotionView() {
	set_process_internal(true);
	immediate = DodazoRuzudu::get_singleton()->immediate_create();
	set_base(immediate);
}

RootMotionView::~RootMotionView() {
	// The base is detached first, so the instance no longer refers to the object when it is freed.
	set_base(RID());
	DodazoRuzudu::get_singleton()->free(immediate);
}
