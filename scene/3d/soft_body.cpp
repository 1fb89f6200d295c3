/*
 * Couples a mesh node to a soft body on the physics server and draws the simulated result.
 * Entering the world puts the body in the world's space, swaps the mesh for a rewritable copy of
 * its first surface, and hooks _draw_soft_mesh() to the signal sent before each frame. The first
 * draw prepares the buffer handler and sets simulation_started, and from then on the physics step
 * moves pinned points along with their attachments. Stiffness, mass and similar parameters live on
 * the server alone, while collision bits and pinned points are kept here as well. Every use of the
 * server is skipped when there is none.
 */
#include "scene/3d/soft_body.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/physics_body.h"
#include "scene/resources/mesh.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

#include <climits>

// The rendering back end keeps a surface with this format bit in a vertex
// buffer made for rewriting every frame.
static const uint32_t SOFT_BODY_DYNAMIC_UPDATE = 1u << 20;

// May be null, so callers test the result before using it.
static PhysicsServer *_soft_server() {
	return PhysicsServer::get_singleton();
}

// The server is told the flag and the visibility combined, so a hidden body can't be picked even
// with ray_pickable set. Outside the tree only the member changes; a visibility notification sends
// the combined state again.
void SoftBody::_update_pickable() {
	if (!is_inside_tree() || !_soft_server()) {
		return;
	}
	_soft_server()->soft_body_set_ray_pickable(physics_rid, ray_pickable && is_visible_in_tree());
}

void SoftBody::set_ray_pickable(bool p_ray_pickable) {
	ray_pickable = p_ray_pickable;
	_update_pickable();
}

void SoftBody::_draw_soft_mesh() {
	// Without a surface of its own there is nothing to write; taking the
	// mesh over has said why, once.
	if (get_mesh().is_null() || !get_mesh()->get_surface_count()) {
		return;
	}
	// Runs once, on the first frame that finds a surface. Until simulation_started is set here,
	// the physics step leaves the pinned points alone.
	if (!visual_server_handler.is_prepared()) {
		visual_server_handler.prepare(get_mesh()->get_rid(), 0);
		simulation_started = true;
		// Queued rather than called, so the node's placement doesn't change in the middle of the
		// pre-draw signal.
		call_deferred("set_as_toplevel", true);
		call_deferred("set_transform", Transform());
	}
	// Asked again because prepare() may have left the handler without a usable buffer.
	if (!visual_server_handler.is_prepared() || !visual_server_handler.has_vertices() || !_soft_server()) {
		return;
	}
	// The server writes through the handler between open() and close(); the changes are committed
	// only after the buffer is closed.
	visual_server_handler.open();
	_soft_server()->soft_body_update_visual_server(physics_rid, &visual_server_handler);
	visual_server_handler.close();
	visual_server_handler.commit_changes();
}

// Can run many times, on each world entry and each change notice, so the signal is connected or
// disconnected only after checking its present state.
void SoftBody::update_physics_server() {
	PhysicsServer *ps = _soft_server();
	DodazoRuzudu *rs = DodazoRuzudu::get_singleton();
	const StringName signal = "frame_pre_draw";
	if (get_mesh().is_valid()) {
		// Must come before the mesh is handed over: the server should get the copy that
		// _draw_soft_mesh() rewrites, not the mesh first assigned. That is why get_mesh() is
		// called again below.
		become_mesh_owner();
		if (ps) {
			ps->soft_body_set_mesh(physics_rid, get_mesh());
		}
		if (rs && !rs->is_connected(signal, this, "_draw_soft_mesh")) {
			rs->connect(signal, this, "_draw_soft_mesh");
		}
	} else {
		if (ps) {
			ps->soft_body_set_mesh(physics_rid, REF());
		}
		if (rs && rs->is_connected(signal, this, "_draw_soft_mesh")) {
			rs->disconnect(signal, this, "_draw_soft_mesh");
		}
	}
}

void SoftBody::become_mesh_owner() {
	if (get_mesh().is_null() || mesh_owner) {
		return;
	}
	// Set before the work starts, so that if set_mesh() leads back here through
	// update_physics_server() the guard above ends the recursion. It also stays set when the copy
	// fails, which keeps the error from being repeated on each update.
	mesh_owner = true;
	// Saved before set_mesh(), after which the surface count is read afresh. With three overrides
	// saved and one surface in the copy, the loop at the end starts at MIN(3, 1) - 1 = 0 and
	// restores just the first.
	Vector<Ref<Material>> copy_materials;
	for (int i = 0; i < get_surface_material_count(); i++) {
		copy_materials.push_back(get_surface_material(i));
	}
	Ref<Mesh> mesh = get_mesh();
	FAIL_IF(!mesh->get_surface_count());

	const Array arrays = mesh->surface_get_arrays(0);
	// An array of unexpected size counts as zero vertices. Zero here is a failure only if the
	// surface itself reports a length: a surface of 24 vertices that gives back none stops the
	// copy, while a truly empty one goes on to the attempt below.
	const int given_vertices = arrays.size() == Mesh::ARRAY_MAX ? PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]).size() : 0;
	if (given_vertices == 0 && mesh->surface_get_array_len(0) > 0) {
		REPORT_ERROR("The rendering server gives back no arrays of the mesh's first surface, so the soft body can't make its copy; the mesh stays as it is.");
		return;
	}
	const Array blend_shapes = mesh->surface_get_blend_shape_arrays(0);
	uint32_t format = mesh->surface_get_format(0);
	// The copy's positions and normals are rewritten as the simulation runs, so they are kept
	// uncompressed whatever the source used; the other format bits carry over.
	format &= ~(Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL);
	format |= SOFT_BODY_DYNAMIC_UPDATE;

	Ref<ArrayMesh> soft_mesh;
	soft_mesh.instance();
	// The copy is built as triangles without looking at the source's primitive type, so surface 0
	// has to hold a triangle list.
	soft_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, blend_shapes, format);
	if (!soft_mesh->get_surface_count()) {
		return; // The copy was refused, as reported; the mesh stays.
	}
	soft_mesh->surface_set_material(0, mesh->surface_get_material(0));
	set_mesh(soft_mesh);
	// Only surface 0 survives: overrides of the others have no surface.
	for (int i = MIN(copy_materials.size(), get_surface_material_count()) - 1; i >= 0; i--) {
		set_surface_material(i, copy_materials[i]);
	}
}

// Neither argument matters: any change reported here hands the current mesh to the server again.
void SoftBody::_changed_callback(Object *p_changed, const char *p_prop) {
	update_physics_server();
}

void SoftBody::_notification(int p_what) {
	PhysicsServer *ps = _soft_server();
	switch (p_what) {
		case NOTIFICATION_READY: {
			// Resolved at ready, when the nodes around this one can be reached by path. The node
			// found must be a CollisionObject, or add_collision_exception_with() refuses it.
			if (!parent_collision_ignore.is_empty()) {
				add_collision_exception_with(get_node(parent_collision_ignore));
			}
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			if (!simulation_started) {
				break;
			}
			// Refreshes the attachment ids before the loop reads them; it returns at once when no
			// path has changed.
			_update_cache_pin_points_datas();
			for (int i = 0; i < pinned_points.size(); i++) {
				// Looked up by id on each step, so a point whose attachment has been freed gets
				// null here and is simply not moved.
				Spatial *attachment = _attachment(pinned_points[i]);
				if (attachment && ps) {
					// The offset is in the attachment's local space. With an offset of (1, 0, 0)
					// and an unrotated, unscaled attachment at (5, 0, 0), the point is sent to (6,
					// 0, 0).
					ps->soft_body_move_point(physics_rid, pinned_points[i].point_index, attachment->get_global_transform().xform(pinned_points[i].offset));
				}
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			// The transform has to reach the server before the node is reset below. A node moved
			// to (0, 5, 0) sends that placement and then returns to the identity.
			if (ps) {
				ps->soft_body_set_transform(physics_rid, get_global_transform());
			}
			// The server holds the placement; the node draws world
			// coordinates from the identity.
			set_notify_transform(false);
			// Notifications are off around these two calls; otherwise the reset would raise this
			// same notification and send the identity over the placement just given to the server.
			set_as_toplevel(true);
			set_transform(Transform());
			set_notify_transform(true);
		} break;
		case NOTIFICATION_ENTER_WORLD: {
			// The body joins the space first and then receives its mesh. Leaving the world only
			// clears the space, so the mesh and the signal connection remain.
			if (ps) {
				ps->soft_body_set_space(physics_rid, get_world()->get_space());
			}
			update_physics_server();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (ps) {
				ps->soft_body_set_space(physics_rid, RID());
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_pickable();
		} break;
	}
}

String SoftBody::get_configuration_warning() const {
	String warning = MeshInstance::get_configuration_warning();
	if (get_mesh().is_null()) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		warning += "This body will be ignored until you set a mesh.";
	}
	const Transform t = get_transform();
	for (int i = 0; i < 3; i++) {
		// An axis's length is its scale whatever the rotation. The band allows for rounding: 1.04
		// passes, 1.1 warns. The loop stops at the first axis outside it, so the text is added
		// once at most.
		const double len = t.basis.get_axis(i).length();
		if (len < 0.95 || len > 1.05) {
			if (!warning.empty()) {
				warning += "\n\n";
			}
			warning += "A scale on the soft body is overridden by the simulation each step: change the sizes in the mesh instead.";
			break;
		}
	}
	return warning;
}

void SoftBody::set_collision_mask(uint32_t p_mask) {
	// Stored here as well as sent, so the value can be read back without a server.
	collision_mask = p_mask;
	if (_soft_server()) {
		_soft_server()->soft_body_set_collision_mask(physics_rid, p_mask);
	}
}

void SoftBody::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (_soft_server()) {
		_soft_server()->soft_body_set_collision_layer(physics_rid, p_layer);
	}
}

void SoftBody::set_collision_mask_bit(int p_bit, bool p_value) {
	// The index wraps into 0..31, which keeps the shift defined for any input: 32 selects bit 0
	// and -1 selects bit 31. Setting bit 1 in a mask of 5 gives 7, and clearing bit 0 of that
	// gives 6. The result goes through set_collision_mask() so the server follows.
	const uint32_t bit = 1u << (uint32_t(p_bit) & 31);
	set_collision_mask(p_value ? (collision_mask | bit) : (collision_mask & ~bit));
}

bool SoftBody::get_collision_mask_bit(int p_bit) const {
	return collision_mask & (1u << (uint32_t(p_bit) & 31));
}

void SoftBody::set_collision_layer_bit(int p_bit, bool p_value) {
	// Wraps the index in the same way as the mask version and passes through
	// set_collision_layer().
	const uint32_t bit = 1u << (uint32_t(p_bit) & 31);
	set_collision_layer(p_value ? (collision_layer | bit) : (collision_layer & ~bit));
}

bool SoftBody::get_collision_layer_bit(int p_bit) const {
	return collision_layer & (1u << (uint32_t(p_bit) & 31));
}

Array SoftBody::get_collision_exceptions() {
	Array ret;
	PhysicsServer *ps = _soft_server();
	if (!ps) {
		return ret;
	}
	// The exceptions are held by the server as RIDs, so each is mapped to an instance id and then
	// to an object. One that is gone or isn't a PhysicsBody becomes a null element, so callers
	// must check the entries.
	List<RID> exceptions;
	ps->soft_body_get_collision_exceptions(physics_rid, &exceptions);
	for (List<RID>::Element *E = exceptions.front(); E; E = E->next()) {
		const ObjectID id = ps->body_get_object_instance_id(E->get());
		ret.push_back(Object::cast_to<PhysicsBody>(ObjectDB::get_instance(id)));
	}
	return ret;
}

void SoftBody::add_collision_exception_with(Node *p_node) {
	// A null node or one that isn't a CollisionObject is refused before the server is touched. The
	// node keeps no list of its own.
	FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	FAIL_IF(!collision_object);
	if (_soft_server()) {
		_soft_server()->soft_body_add_collision_exception(physics_rid, collision_object->get_rid());
	}
}

void SoftBody::remove_collision_exception_with(Node *p_node) {
	FAIL_NULL(p_node);
	CollisionObject *collision_object = Object::cast_to<CollisionObject>(p_node);
	FAIL_IF(!collision_object);
	if (_soft_server()) {
		_soft_server()->soft_body_remove_collision_exception(physics_rid, collision_object->get_rid());
	}
}

// The parameters pass straight through: the server keeps them.
#define SOFT_PARAM(m_type, m_name)                                 \
	void SoftBody::set_##m_name(m_type p_value) {                  \
		if (_soft_server()) {                                      \
			_soft_server()->soft_body_set_##m_name(physics_rid, p_value); \
		}                                                          \
	}                                                              \
	m_type SoftBody::get_##m_name() {                              \
		return _soft_server() ? _soft_server()->soft_body_get_##m_name(physics_rid) : m_type(0); \
	}

// Each line defines a setter and a getter, and the name is pasted into the server's method names
// too, so it must match them exactly. Without a server the setter drops the value and the getter
// returns 0.
SOFT_PARAM(int, simulation_precision)
SOFT_PARAM(real_t, total_mass)
SOFT_PARAM(real_t, linear_stiffness)
SOFT_PARAM(real_t, areaAngular_stiffness)
SOFT_PARAM(real_t, volume_stiffness)
SOFT_PARAM(real_t, pressure_coefficient)
SOFT_PARAM(real_t, pose_matching_coefficient)
SOFT_PARAM(real_t, damping_coefficient)
SOFT_PARAM(real_t, drag_coefficient)

#undef SOFT_PARAM

void SoftBody::_bind_methods() {
	// Bound because the pre-draw signal is connected to this method by its name; without the
	// binding the call could not be resolved.
	ClassDB::bind_method("_draw_soft_mesh", &SoftBody::_draw_soft_mesh);
	ClassDB::bind_method("set_collision_mask", &SoftBody::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &SoftBody::get_collision_mask);
	ClassDB::bind_method("set_collision_layer", &SoftBody::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &SoftBody::get_collision_layer);
	ClassDB::bind_method("set_collision_mask_bit", &SoftBody::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &SoftBody::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &SoftBody::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &SoftBody::get_collision_layer_bit);
	ClassDB::bind_method("set_parent_collision_ignore", &SoftBody::set_parent_collision_ignore);
	ClassDB::bind_method("get_parent_collision_ignore", &SoftBody::get_parent_collision_ignore);
	ClassDB::bind_method("get_collision_exceptions", &SoftBody::get_collision_exceptions);
	ClassDB::bind_method("add_collision_exception_with", &SoftBody::add_collision_exception_with);
	ClassDB::bind_method("remove_collision_exception_with", &SoftBody::remove_collision_exception_with);
	ClassDB::bind_method("set_simulation_precision", &SoftBody::set_simulation_precision);
	ClassDB::bind_method("get_simulation_precision", &SoftBody::get_simulation_precision);
	ClassDB::bind_method("set_total_mass", &SoftBody::set_total_mass);
	ClassDB::bind_method("get_total_mass", &SoftBody::get_total_mass);
	ClassDB::bind_method("set_linear_stiffness", &SoftBody::set_linear_stiffness);
	ClassDB::bind_method("get_linear_stiffness", &SoftBody::get_linear_stiffness);
	ClassDB::bind_method("set_areaAngular_stiffness", &SoftBody::set_areaAngular_stiffness);
	ClassDB::bind_method("get_areaAngular_stiffness", &SoftBody::get_areaAngular_stiffness);
	ClassDB::bind_method("set_volume_stiffness", &SoftBody::set_volume_stiffness);
	ClassDB::bind_method("get_volume_stiffness", &SoftBody::get_volume_stiffness);
	ClassDB::bind_method("set_pressure_coefficient", &SoftBody::set_pressure_coefficient);
	ClassDB::bind_method("get_pressure_coefficient", &SoftBody::get_pressure_coefficient);
	ClassDB::bind_method("set_pose_matching_coefficient", &SoftBody::set_pose_matching_coefficient);
	ClassDB::bind_method("get_pose_matching_coefficient", &SoftBody::get_pose_matching_coefficient);
	ClassDB::bind_method("set_damping_coefficient", &SoftBody::set_damping_coefficient);
	ClassDB::bind_method("get_damping_coefficient", &SoftBody::get_damping_coefficient);
	ClassDB::bind_method("set_drag_coefficient", &SoftBody::set_drag_coefficient);
	ClassDB::bind_method("get_drag_coefficient", &SoftBody::get_drag_coefficient);
	ClassDB::bind_method("set_ray_pickable", &SoftBody::set_ray_pickable);
	ClassDB::bind_method("is_ray_pickable", &SoftBody::is_ray_pickable);

	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "parent_collision_ignore", PropertyHint(30), "Parent collision object"), "set_parent_collision_ignore", "get_parent_collision_ignore");
	// The ranges here and below only guide the inspector. The setters pass on whatever they are
	// given, so a script can go outside them.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "simulation_precision", PROPERTY_HINT_RANGE, "1,100,1"), "set_simulation_precision", "get_simulation_precision");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "total_mass", PROPERTY_HINT_RANGE, "0.01,10000,1"), "set_total_mass", "get_total_mass");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_linear_stiffness", "get_linear_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "areaAngular_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_areaAngular_stiffness", "get_areaAngular_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_stiffness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_volume_stiffness", "get_volume_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pressure_coefficient"), "set_pressure_coefficient", "get_pressure_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_damping_coefficient", "get_damping_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "drag_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_drag_coefficient", "get_drag_coefficient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pose_matching_coefficient", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_pose_matching_coefficient", "get_pose_matching_coefficient");
}

// Pinned points.

int SoftBody::_point_count() const {
	// Counts the vertices of surface 0, the one the soft body is made from. The arrays are fetched
	// anew on each call, so the result follows the current mesh.
	Ref<Mesh> mesh = get_mesh();
	if (mesh.is_null() || !mesh->get_surface_count()) {
		return INT_MAX; // Unknown until there is a mesh: only negatives are refused.
	}
	// A surface that gives back no arrays counts as zero points, which makes _check_point_index()
	// refuse every index.
	const Array arrays = mesh->surface_get_arrays(0);
	const PoolVector<Vector3> vertices = arrays.size() > Mesh::ARRAY_VERTEX ? PoolVector<Vector3>(arrays[Mesh::ARRAY_VERTEX]) : PoolVector<Vector3>();
	return vertices.size();
}

bool SoftBody::_check_point_index(int p_point_index) const {
	// With 100 vertices, 0 to 99 pass while -1 and 100 are refused and reported.
	FAIL_INDEX_V(p_point_index, _point_count(), false);
	return true;
}

Spatial *SoftBody::_attachment(const PinnedPoint &p_point) const {
	// Pins hold an instance id instead of a pointer, so a freed node or one of another type comes
	// back as null. Callers must test for that.
	return Object::cast_to<Spatial>(ObjectDB::get_instance(p_point.spatial_attachment));
}

Vector3 SoftBody::_offset_for(int p_point_index, Spatial *p_attachment, const Vector3 &p_old) {
	// Outside the tree (a scene being built or loaded) there are no global
	// transforms: the offset stays, and a loaded scene sets its own next.
	if (!is_inside_tree() || !p_attachment->is_inside_tree()) {
		return p_old;
	}
	PhysicsServer *ps = _soft_server();
	const Vector3 p = ps ? ps->soft_body_get_point_global_position(physics_rid, p_point_index) : Vector3();
	// Expresses the point in the attachment's local space, the inverse of what the physics step
	// applies. With the body at the identity and an attachment moved to (2, 0, 0), a point at (3,
	// 0, 0) gets the offset (1, 0, 0).
	return (p_attachment->get_global_transform().affine_inverse() * get_global_transform()).xform(p);
}

Vector3 SoftBody::get_point_transform(int p_point_index) {
	// Gives only a position, in global space, and the zero vector when there is no server.
	PhysicsServer *ps = _soft_server();
	return ps ? ps->soft_body_get_point_global_position(physics_rid, p_point_index) : Vector3();
}

void SoftBody::_pin_point_on_physics_server(int p_point_index, bool pin) {
	// Changes the server's side alone; the callers keep pinned_points in step.
	if (_soft_server()) {
		_soft_server()->soft_body_pin_point(physics_rid, p_point_index, pin);
	}
}

int SoftBody::_has_pinned_point(int p_point_index) const {
	// Returns a position in the list, where 0 is a valid answer, so callers compare with -1. The
	// search runs from the end: if an index occurs twice, the later entry is found.
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		if (pinned_points[i].point_index == p_point_index) {
			return i;
		}
	}
	return -1;
}

void SoftBody::_add_pinned_point(int p_point_index, const NodePath &p_spatial_attachment_path) {
	// Updates the entry if the index is already listed and appends one otherwise, so pinning the
	// same point twice doesn't duplicate it.
	const int at = _has_pinned_point(p_point_index);
	if (at == -1) {
		PinnedPoint pp;
		pp.point_index = p_point_index;
		pp.spatial_attachment_path = p_spatial_attachment_path;
		// A path that can't be resolved yet is still stored with the entry, and
		// _update_cache_pin_points_datas() looks it up again once the cache is marked dirty.
		if (!p_spatial_attachment_path.is_empty() && has_node(p_spatial_attachment_path)) {
			if (Spatial *attachment = Object::cast_to<Spatial>(get_node(p_spatial_attachment_path))) {
				pp.spatial_attachment = attachment->get_instance_id();
				pp.offset = _offset_for(p_point_index, attachment, pp.offset);
			}
		}
		pinned_points.push_back(pp);
		return;
	}
	// ptrw() gives the list's own writable storage. The reference is valid only while the list
	// isn't resized, which nothing below does.
	PinnedPoint &pp = pinned_points.ptrw()[at];
	pp.spatial_attachment_path = p_spatial_attachment_path;
	if (p_spatial_attachment_path.is_empty() || !has_node(p_spatial_attachment_path)) {
		return;
	}
	Spatial *attachment = Object::cast_to<Spatial>(get_node(p_spatial_attachment_path));
	// A node that isn't a Spatial clears the id, so the physics step stops moving the point.
	pp.spatial_attachment = attachment ? attachment->get_instance_id() : 0;
	if (attachment) {
		pp.offset = _offset_for(p_point_index, attachment, pp.offset);
	}
}

void SoftBody::_remove_pinned_point(int p_point_index) {
	// A point that isn't listed is left without complaint, so unpinning twice is harmless.
	const int at = _has_pinned_point(p_point_index);
	if (at != -1) {
		pinned_points.remove(at);
	}
}

void SoftBody::pin_point(int p_point_index, bool pin, const NodePath &p_spatial_attachment_path) {
	// Checked before anything changes, so a bad index alters neither the server nor the list. The
	// path is used only when pinning.
	if (!_check_point_index(p_point_index)) {
		return;
	}
	_pin_point_on_physics_server(p_point_index, pin);
	if (pin) {
		_add_pinned_point(p_point_index, p_spatial_attachment_path);
	} else {
		_remove_pinned_point(p_point_index);
	}
}

void SoftBody::pin_point_toggle(int p_point_index) {
	pin_point(p_point_index, !is_point_pinned(p_point_index));
}

void SoftBody::set_pinned_points_indices(const Vector<PinnedPoint> &p_pinned_points_indices) {
	// The new list is stored first, so pin_point() finds each index already present and updates
	// that entry instead of appending to the list being walked.
	pinned_points = p_pinned_points_indices;
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		pin_point(pinned_points[i].point_index, true);
	}
}

void SoftBody::reset_softbody_pin() {
	if (!_soft_server()) {
		return;
	}
	// Rebuilds the server's pins from the list, which is the reference here and isn't changed.
	// Pins known only to the server are lost.
	_soft_server()->soft_body_remove_all_pinned_points(physics_rid);
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		_soft_server()->soft_body_pin_point(physics_rid, pinned_points[i].point_index, true);
	}
}

void SoftBody::_update_cache_pin_points_datas() {
	if (!pinned_points_cache_dirty) {
		return;
	}
	// Cleared before the lookup, so a missing attachment is reported once for each time the cache
	// is marked dirty and not on every physics step.
	pinned_points_cache_dirty = false;
	for (int i = pinned_points.size() - 1; i >= 0; i--) {
		PinnedPoint &pp = pinned_points.ptrw()[i];
		// An entry without a path keeps the id it has; the check below then decides whether that
		// id still leads to a node.
		if (!pp.spatial_attachment_path.is_empty()) {
			Spatial *attachment = Object::cast_to<Spatial>(get_node(pp.spatial_attachment_path));
			pp.spatial_attachment = attachment ? attachment->get_instance_id() : 0;
		}
		if (!_attachment(pp)) {
			REPORT_ERROR("Spatial node not defined in the pinned point, Softbody undefined behaviour!");
		}
	}
}

bool SoftBody::_set_property_pinned_points_indices(const Array &p_indices) {
	// Returns true on every path, even when the write is refused, because the property name was
	// recognised. Writing [4, 8] over [4, 7, 9] unpins 9 and drops its entry, leaves 4 and its
	// attachment alone, and turns the entry for 7 into one for 8.
	const int n = p_indices.size();
	const int m = pinned_points.size();
	// Refuse the whole write when any index is out of range, so the list
	// and the server stay as they were.
	for (int i = 0; i < n; i++) {
		if (!_check_point_index(int(p_indices[i]))) {
			return true;
		}
	}
	if (n < m) {
		// The surplus points are unpinned before the list shrinks, since their indices are gone
		// afterwards.
		for (int i = m - 1; i >= n; i--) {
			_pin_point_on_physics_server(pinned_points[i].point_index, false);
		}
		FAIL_IF_V(pinned_points.resize(n) != OK, true);
	} else if (n > m) {
		for (int i = m; i < n; i++) {
			pinned_points.push_back(PinnedPoint());
		}
	}
	for (int i = 0; i < n; i++) {
		const int v = p_indices[i];
		if (pinned_points[i].point_index == v) {
			continue;
		}
		// An index of -1 marks an entry that names no point yet, so there is nothing to unpin for
		// it.
		if (pinned_points[i].point_index != -1) {
			_pin_point_on_physics_server(pinned_points[i].point_index, false);
		}
		// Must be written before pin_point(), which searches the list by index: it then finds this
		// entry, where otherwise it would append a second one and leave this one behind.
		pinned_points.ptrw()[i].point_index = v;
		pin_point(v, true);
	}
	return true;
}

bool SoftBody::_set_property_pinned_points_attachment(int p_item, const String &p_what, const Variant &p_value) {
	// Attachments can be set only for entries that exist, so "pinned_points" has to be written
	// first. False tells the caller that the property wasn't taken.
	if (p_item < 0 || p_item >= pinned_points.size()) {
		return false;
	}
	if (p_what == "spatial_attachment_path") {
		// pin_point() stores the path and tries to resolve it now. Marking the cache dirty makes
		// the next physics step look again, which covers a target that joins the tree later.
		pin_point(pinned_points[p_item].point_index, true, p_value);
		_make_cache_dirty();
		return true;
	}
	if (p_what == "offset") {
		pinned_points.ptrw()[p_item].offset = p_value;
		return true;
	}
	// Stored with the entry and set by "pinned_points" already: taken
	// without a change, so loading a scene reports nothing.
	return p_what == "point_index";
}

bool SoftBody::_get_property_pinned_points(int p_item, const String &p_what, Variant &r_ret) const {
	if (p_item < 0 || p_item >= pinned_points.size()) {
		return false;
	}
	// Reads the same three names that _get_property_list() announces for each entry; any other
	// name is reported as unknown.
	const PinnedPoint &pp = pinned_points[p_item];
	if (p_what == "point_index") {
		r_ret = pp.point_index;
	} else if (p_what == "spatial_attachment_path") {
		r_ret = pp.spatial_attachment_path;
	} else if (p_what == "offset") {
		r_ret = pp.offset;
	} else {
		return false;
	}
	return true;
}

bool SoftBody::_set(const StringName &p_name, const Variant &p_value) {
	// Names are split at the slashes: "attachments/2/offset" gives the entry 2 and the field
	// "offset". Names with another first part are left to other handlers by returning false.
	const String name = p_name;
	const String which = name.get_slicec('/', 0);
	if (which == "pinned_points") {
		return _set_property_pinned_points_indices(p_value);
	}
	if (which == "attachments") {
		return _set_property_pinned_points_attachment(name.get_slicec('/', 1).to_int(), name.get_slicec('/', 2), p_value);
	}
	return false;
}

bool SoftBody::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	const String which = name.get_slicec('/', 0);
	if (which == "pinned_points") {
		// Built from the list and not from the server, in list order, so position i here matches
		// "attachments/i/".
		Array indices;
		for (int i = 0; i < pinned_points.size(); i++) {
			indices.push_back(pinned_points[i].point_index);
		}
		r_ret = indices;
		return true;
	}
	if (which == "attachments") {
		return _get_property_pinned_points(name.get_slicec('/', 1).to_int(), name.get_slicec('/', 2), r_ret);
	}
	return false;
}

void SoftBody::_get_property_list(List<PropertyInfo> *p_list) const {
	// The order matters when properties are restored as listed. The indices come first because
	// they create the entries, and each path precedes its offset because setting a path may
	// compute an offset, which the stored one then replaces.
	p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "pinned_points"));
	for (int i = 0; i < pinned_points.size(); i++) {
		const String prefix = "attachments/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::INT, prefix + "point_index"));
		p_list->push_back(PropertyInfo(Variant::NODE_PATH, prefix + "spatial_attachment_path"));
		p_list->push_back(PropertyInfo(Variant::VECTOR3, prefix + "offset"));
	}
}

SoftBody::SoftBody() {
	PhysicsServer *ps = _soft_server();
	if (ps) {
		// Created with the node and not on entering the tree, so that parameters set earlier
		// already have a body to go to.
		physics_rid = ps->soft_body_create(false);
		// The built-in server hands out no soft body: nothing to attach.
		if (physics_rid.is_valid()) {
			// Lets a body reported by the server be traced back to this node.
			ps->body_attach_object_instance_id(physics_rid, get_instance_id());
		}
	}
	// Keeps the step that moves the pinned points running from the start; it does nothing until
	// the first draw has set simulation_started.
	set_physics_process_internal(true);
}

SoftBody::~SoftBody() {
	// The node owns its server soft body for its whole life.
	if (physics_rid.is_valid() && _soft_server()) {
		_soft_server()->free(physics_rid);
	}
}
