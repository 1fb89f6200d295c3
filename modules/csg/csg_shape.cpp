/*
 * Builds solids out of nested shape nodes and shows the merged result as one mesh, with collision
 * faces when they are wanted. A change of size, outline or operation marks its shape dirty; the
 * mark climbs through the parent shapes to the topmost one, which queues a single deferred
 * _update_shape. That call takes the result of a build started ahead when the scene got ready, or
 * else runs _get_brush, which has each kind of shape make its own brush in _build_brush and merges
 * the visible child shapes into it in child order. A brush stays cached in its shape until the
 * shape is dirty and asked for again, so an unchanged branch is not rebuilt. The primitives write
 * their triangles through CSGFaceArrays, which needs the exact face count before the first face is
 * added.
 */
#include "modules/csg/csg_shape.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/triangulate.h"
#include "modules/csg/csg_shape_build.h"
#include "modules/csg/csg_workers.h"
#include "scene/3d/path.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/mesh.h"
#include "scene/resources/tangent_space_kit.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"

#include <cmath>
#include <cstdint>
#include <cstring>

static const PropertyHint CSG_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

// ---------------------------------------------------------------------------
// Shape

CSGShape::CSGShape() {
	// Without this the node gets no NOTIFICATION_LOCAL_TRANSFORM_CHANGED, and moving a child shape
	// would leave its parent's merge as it was.
	set_notify_local_transform(true);
}

// The shape owns both its build ahead and its cached brush. A parent shape only borrows the cached
// brush while it merges.
CSGShape::~CSGShape() {
	_drop_build_ahead();
	if (cached_brush) {
		memdelete(cached_brush);
	}
}

// The operation is read by the parent's _get_brush when it merges this shape in, so the dirty mark
// has to reach the parent.
void CSGShape::set_operation(Operation p_operation) {
	operation = p_operation;
	_make_dirty();
}

void CSGShape::set_snap(float p_snap) {
	// Kept as given: the merge welds at SNAP_MIN at least, so a smaller snap
	// never reaches its cells. One that is no number is refused, as the
	// node's other lengths are.
	FAIL_IF(!is_finite(p_snap));
	snap = p_snap;
	// The shape is not marked dirty: a merge already made stands, and the new snap is used by the
	// next rebuild. Only a build ahead under way is told that its input has changed.
	if (is_inside_tree()) {
		_outdate_build_ahead();
	}
}

void CSGShape::set_calculate_tangents(bool p_calculate_tangents) {
	calculate_tangents = p_calculate_tangents;
	_make_dirty();
}

// The value is stored even when there is no body yet. _make_collision_body later calls this setter
// again to pass it on to the new body.
void CSGShape::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (collision_body.is_valid()) {
		PhysicsServer::get_singleton()->body_set_collision_layer(collision_body, collision_layer);
	}
}

void CSGShape::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (collision_body.is_valid()) {
		PhysicsServer::get_singleton()->body_set_collision_mask(collision_body, collision_mask);
	}
}

// The bit number is taken modulo 32, which keeps the shift within the width of the mask: 33 acts
// on bit 1 and -1 on bit 31. Going through set_collision_layer also updates a live body.
void CSGShape::set_collision_layer_bit(int p_bit, bool p_value) {
	uint32_t bit = 1u << (p_bit & 31);
	set_collision_layer(p_value ? (collision_layer | bit) : (collision_layer & ~bit));
}

// Wraps the bit number the same way as the setter, so a pair of calls with the same number meets
// the same bit.
bool CSGShape::get_collision_layer_bit(int p_bit) const {
	return collision_layer & (1u << (p_bit & 31));
}

void CSGShape::set_collision_mask_bit(int p_bit, bool p_value) {
	uint32_t bit = 1u << (p_bit & 31);
	set_collision_mask(p_value ? (collision_mask | bit) : (collision_mask & ~bit));
}

bool CSGShape::get_collision_mask_bit(int p_bit) const {
	return collision_mask & (1u << (p_bit & 31));
}

// Needs the shape to be inside the tree, as it reads the global transform and the world. The faces
// shape is still empty here; its being valid is what tells _update_shape to ask for physics faces
// and fill it.
void CSGShape::_make_collision_body() {
	collision_faces_shape.instance();
	PhysicsServer *ps = PhysicsServer::get_singleton();
	collision_body = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
	ps->body_set_state(collision_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	ps->body_add_shape(collision_body, collision_faces_shape->get_rid(), Transform());
	ps->body_set_space(collision_body, get_world()->get_space());
	// Lets a physics query or contact that reports this body be traced back to the node.
	ps->body_attach_object_instance_id(collision_body, uint32_t(get_instance_id()));
	// Run through the setters because they pass the stored values to the body, which now exists.
	set_collision_layer(collision_layer);
	set_collision_mask(collision_mask);
}

// Resetting the RID makes the layer and mask setters skip the physics server again, and dropping
// the faces shape stops _update_shape from gathering physics faces. Calling it with no body does
// no harm.
void CSGShape::_free_collision_body() {
	if (collision_body.is_valid()) {
		PhysicsServer::get_singleton()->free(collision_body);
	}
	collision_body = RID();
	collision_faces_shape = Ref<ConcavePolygonShape>();
}

void CSGShape::set_use_collision(bool p_enable) {
	if (use_collision == p_enable) {
		return;
	}
	use_collision = p_enable;
	// Outside the tree, or below another shape, only the flag is kept. NOTIFICATION_ENTER_TREE
	// makes the body later if the shape turns out to be a root.
	if (!is_inside_tree() || parent_shape) {
		return;
	}
	if (use_collision) {
		_make_collision_body();
		// The new body has no faces until a rebuild gathers them. Turning collision off needs no
		// rebuild, since the mesh stays the same.
		_make_dirty();
	} else {
		_free_collision_body();
	}
}

// Only a root starts a build ahead, and that build covers the shapes below it as well. A change
// anywhere in the branch therefore has to be reported at the top.
void CSGShape::_outdate_build_ahead() {
	CSGShape *root = this;
	while (root->parent_shape) {
		root = root->parent_shape;
	}
	if (root->build_ahead) {
		root->build_ahead->outdate();
	}
}

void CSGShape::_drop_build_ahead() {
	if (build_ahead) {
		memdelete(build_ahead);
		build_ahead = nullptr;
	}
}

// Marks this shape and the shapes above it for rebuilding. Outside the tree nothing is marked,
// since entering the tree marks the shape anyway. Ten setter calls in a row on a clean root queue
// one rebuild, not ten.
void CSGShape::_make_dirty() {
	if (!is_inside_tree()) {
		return;
	}
	// Before the early return: a shape already dirty may change again.
	_outdate_build_ahead();
	// The call that set the flag has already climbed to the parent or queued the rebuild. A hidden
	// child can stay dirty below a clean parent, because _get_brush skips it; showing it again
	// dirties the parent through the visibility notification.
	if (is_dirty) {
		return;
	}
	is_dirty = true;
	if (parent_shape) {
		parent_shape->_make_dirty();
	} else {
		call_deferred("_update_shape");
	}
}

// Returns the merged brush of this shape and its visible child shapes, rebuilding it first if
// dirty. The shape keeps ownership, so callers must neither free the pointer nor hold it past the
// next rebuild. The result can be null, and callers check for that.
CSGBrush *CSGShape::_get_brush(CSGWorkers *p_workers) {
	if (!is_dirty) {
		return cached_brush;
	}
	// Asked for before the rebuild: made here, and the build ahead would
	// only make the same again.
	_drop_build_ahead();
	if (cached_brush) {
		memdelete(cached_brush);
		cached_brush = nullptr;
	}

	// May be null, as when a mesh shape has no mesh or a polygon's outline was refused; the
	// children are still gathered and merged.
	CSGBrush *own = _build_brush();
	Vector<CSGShapeBuildSteps::Part> parts;
	for (int i = 0; i < get_child_count(); i++) {
		CSGShape *child = Object::cast_to<CSGShape>(get_child(i));
		// A hidden child adds nothing to the solid and is not rebuilt either, so its dirty flag
		// stays set until it is shown.
		if (!child || !child->is_visible_in_tree()) {
			continue;
		}
		CSGShapeBuildSteps::Part part;
		// Recursion cleans the child before its brush is used. The part only points at the child's
		// cache, which the child still owns.
		part.brush = child->_get_brush(p_workers);
		// The child's brush is in the child's own space; its local transform brings it into this
		// shape's space for the merge.
		part.transform = child->get_transform();
		part.operation = child->get_operation();
		parts.push_back(part);
	}
	// The parts go in by child order, which matters: a union listed after a subtraction is not cut
	// by it.
	CSGBrush *n = CSGShapeBuildSteps::combine(own, parts.ptr(), parts.size(), snap, p_workers);
	brush_bounds = CSGShapeBuildSteps::bounds_of(n);
	cached_brush = n;
	is_dirty = false;
	return n;
}

// Rebuilds on the spot if the shape is dirty, without waiting for the deferred update. Corner j of
// face i lands at i * 3 + j, so a brush of 12 faces gives 36 points, with no sharing between
// triangles.
PoolVector<Vector3> CSGShape::get_brush_faces() {
	FAIL_IF_V(!is_inside_tree(), PoolVector<Vector3>());
	CSGBrush *b = _get_brush();
	if (!b) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3> faces;
	FAIL_IF_V(faces.resize(b->faces.size() * 3) != OK, PoolVector<Vector3>());
	PoolVector<Vector3>::Write w = faces.write();
	for (int i = 0; i < b->faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = b->faces[i].vertices[j];
		}
	}
	return faces;
}

// Gives a transform followed by the mesh, or an empty array when there is none. A shape below
// another shape holds no mesh of its own, since entering the tree drops it.
Array CSGShape::get_meshes() const {
	Array arr;
	if (combined_mesh.is_valid()) {
		arr.push_back(Transform());
		arr.push_back(combined_mesh);
	}
	return arr;
}

// Runs deferred, so the shape may have gained a parent shape since the call was queued; then the
// root above does the work. The dirty flag is not looked at: get_brush_faces may have cleaned the
// shape already, and the mesh must still be made from the cached brush.
void CSGShape::_update_shape() {
	if (parent_shape) {
		return;
	}

	// The instance lets go of the mesh before the last reference to it is dropped. If the build
	// below fails, the shape shows nothing rather than an outdated solid.
	set_base(RID());
	combined_mesh = Ref<ArrayMesh>();

	const bool physics_faces = collision_faces_shape.is_valid();
	CSGShapeBuildSteps::MeshArrays arrays;
	CSGBrush *n = nullptr;
	// When finish succeeds, the merged brush is read from cached_brush and the arrays are already
	// filled. Otherwise, or if that brush is null, n stays null and the merge is done below.
	if (build_ahead && build_ahead->finish(this, calculate_tangents, physics_faces, arrays)) {
		n = cached_brush;
	}
	// A build ahead serves one update at most, whether its result was used or not.
	_drop_build_ahead();
	if (!n) {
		CSGWorkers workers;
		n = _get_brush(&workers);
		FAIL_IF(!n);
		CSGShapeBuildSteps::build_mesh_arrays(*n, calculate_tangents, physics_faces, arrays);
	}

	combined_mesh.instance();
	for (int i = 0; i < arrays.surfaces.size(); i++) {
		const CSGShapeBuildSteps::MeshArrays::Surface &s = arrays.surfaces[i];
		// Because empty surfaces are left out, the index for the material is read from the mesh
		// and not taken from i: if surface 0 is empty, surface 1 becomes mesh surface 0.
		if (s.face_count == 0) {
			continue;
		}

		Array array;
		FAIL_IF(array.resize(Mesh::ARRAY_MAX) != OK);
		array[Mesh::ARRAY_VERTEX] = s.vertices;
		array[Mesh::ARRAY_NORMAL] = s.normals;
		array[Mesh::ARRAY_TEX_UV] = s.uvs;
		// Without tangents the slot stays null, which leaves them out of the surface.
		if (s.have_tangents) {
			array[Mesh::ARRAY_TANGENT] = s.tangents;
		}

		int idx = combined_mesh->get_surface_count();
		combined_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, array, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
		combined_mesh->surface_set_material(idx, s.material);
	}

	if (physics_faces) {
		collision_faces_shape->set_faces(arrays.physics_faces);
	}

	set_base(combined_mesh->get_rid());
}

void CSGShape::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			if (parent) {
				parent_shape = Object::cast_to<CSGShape>(parent);
			}
			// Only the topmost shape shows a mesh. One that was a root before and is now put below
			// another shape has to drop its own, or the solid would be drawn twice.
			if (parent_shape) {
				set_base(RID());
				combined_mesh = Ref<ArrayMesh>();
			}
			if (use_collision && !parent_shape) {
				_make_collision_body();
			}
			// Must come after parent_shape is set, since that decides whether the mark climbs to a
			// parent or queues an update here.
			_make_dirty();
		} break;

		case NOTIFICATION_READY: {
			// The shapes below are in place: their merges can run while the
			// rest of the scene gets ready, before the deferred rebuild.
			if (!parent_shape && is_dirty && !build_ahead) {
				// The two flags tell the build which arrays to prepare. _update_shape hands its
				// current values to finish, as either may have changed by then.
				build_ahead = CSGShapeBuild::start(this, calculate_tangents, collision_faces_shape.is_valid());
			}
		} break;

		case NOTIFICATION_MOVED_IN_PARENT: {
			// The children merge in their order.
			if (parent_shape) {
				parent_shape->_outdate_build_ahead();
			}
		} break;

		case NOTIFICATION_EXIT_TREE: {
			_drop_build_ahead();
			// The parent is told before the pointer to it is cleared; otherwise its solid would
			// keep the part this shape added.
			if (parent_shape) {
				parent_shape->_make_dirty();
			}
			parent_shape = nullptr;
			if (use_collision && collision_body.is_valid()) {
				_free_collision_body();
			}
			_make_dirty();
		} break;

		case Spatial::NOTIFICATION_VISIBILITY_CHANGED:
		// A shape's brush is made in its own space, so moving or hiding it changes only how the
		// parent merges it. Its own brush stays cached, and moving a root rebuilds nothing.
		case Spatial::NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (parent_shape) {
				parent_shape->_make_dirty();
			}
		} break;
	}
}

// A child shape has no body, so its collision settings are hidden from the editor but still saved.
// On a root with collision off, the settings starting with "collision_" are hidden while
// "use_collision" stays visible, so that it can be turned on.
void CSGShape::_validate_property(PropertyInfo &property) const {
	bool is_collision_prefixed = property.name.begins_with("collision_");
	if ((is_collision_prefixed || property.name.begins_with("use_collision")) && is_inside_tree() && !is_root_shape()) {
		property.usage = PROPERTY_USAGE_NOEDITOR;
	} else if (is_collision_prefixed && !bool(get("use_collision"))) {
		property.usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	}
}

void CSGShape::_bind_methods() {
	// The root queues this method by name with call_deferred, which finds it only if it is bound.
	ClassDB::bind_method("_update_shape", &CSGShape::_update_shape);
	ClassDB::bind_method("is_root_shape", &CSGShape::is_root_shape);

	ClassDB::bind_method("set_operation", &CSGShape::set_operation);
	ClassDB::bind_method("get_operation", &CSGShape::get_operation);
	ClassDB::bind_method("set_snap", &CSGShape::set_snap);
	ClassDB::bind_method("get_snap", &CSGShape::get_snap);
	ClassDB::bind_method("set_use_collision", &CSGShape::set_use_collision);
	ClassDB::bind_method("is_using_collision", &CSGShape::is_using_collision);
	ClassDB::bind_method("set_collision_layer", &CSGShape::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &CSGShape::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &CSGShape::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &CSGShape::get_collision_mask);
	ClassDB::bind_method("set_collision_layer_bit", &CSGShape::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &CSGShape::get_collision_layer_bit);
	ClassDB::bind_method("set_collision_mask_bit", &CSGShape::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &CSGShape::get_collision_mask_bit);
	ClassDB::bind_method("set_calculate_tangents", &CSGShape::set_calculate_tangents);
	ClassDB::bind_method("is_calculating_tangents", &CSGShape::is_calculating_tangents);
	ClassDB::bind_method("get_meshes", &CSGShape::get_meshes);

	// The editor matches these names to values by position, counting from 0, so their order has to
	// follow that of the enum.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operation", PROPERTY_HINT_ENUM, "Union,Intersection,Subtraction"), "set_operation", "get_operation");
	// The range limits only what the editor offers; set_snap takes other finite values from
	// scripts.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "snap", PROPERTY_HINT_RANGE, "0.0001,1,0.001"), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "calculate_tangents"), "set_calculate_tangents", "is_calculating_tangents");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_collision"), "set_use_collision", "is_using_collision");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");

	BIND_ENUM_CONSTANT(OPERATION_UNION);
	BIND_ENUM_CONSTANT(OPERATION_INTERSECTION);
	BIND_ENUM_CONSTANT(OPERATION_SUBTRACTION);
}

// ---------------------------------------------------------------------------
// Primitive base and mesh brush

CSGBrush *CSGPrimitive::_create_brush_from_arrays(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uv, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials) {
	CSGBrush *brush = memnew(CSGBrush);
	// The brush builder takes one flag for each triangle, so the single setting is spread over
	// them: 36 corners give 12 flags.
	PoolVector<bool> invert;
	if (invert.resize(p_vertices.size() / 3) != OK) {
		// Until it is returned, the brush belongs to this method, so the early way out has to free
		// it.
		memdelete(brush);
		return nullptr;
	}
	{
		// The write access ends with this block, before the array is handed to the brush.
		PoolVector<bool>::Write w = invert.write();
		for (int i = 0; i < invert.size(); i++) {
			w[i] = invert_faces;
		}
	}
	brush->build_from_faces(p_vertices, p_uv, p_smooth, p_materials, invert);
	return brush;
}

void CSGPrimitive::set_invert_faces(bool p_invert) {
	if (invert_faces == p_invert) {
		return;
	}
	invert_faces = p_invert;
	_make_dirty();
}

void CSGPrimitive::_bind_methods() {
	ClassDB::bind_method("set_invert_faces", &CSGPrimitive::set_invert_faces);
	ClassDB::bind_method("is_inverting_faces", &CSGPrimitive::is_inverting_faces);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "invert_faces"), "set_invert_faces", "is_inverting_faces");
}

// The mesh is a shared resource and may outlive this node, so the connection made in set_mesh is
// taken back.
CSGMesh::~CSGMesh() {
	if (mesh.is_valid() && mesh->is_connected("changed", this, "_mesh_changed")) {
		mesh->disconnect("changed", this, "_mesh_changed");
	}
}

// Unpacks the triangle surfaces of the mesh, indexed or not, into one flat list of corners with
// one smooth flag and one material for each triangle. Surfaces of other primitive types are
// skipped. Without a mesh or a usable triangle the result is null.
CSGBrush *CSGMesh::_build_brush() {
	if (!mesh.is_valid()) {
		return nullptr;
	}

	PoolVector<Vector3> vertices;
	PoolVector<bool> smooth;
	PoolVector<Ref<Material>> materials;
	PoolVector<Vector2> uvs;

	for (int i = 0; i < mesh->get_surface_count(); i++) {
		if (mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		Array arrays = mesh->surface_get_arrays(i);
		// One surface without arrays gives up the whole mesh, while a surface that merely has no
		// vertices is skipped.
		FAIL_IF_V(arrays.size() == 0, NULL);

		PoolVector<Vector3> avertices = arrays[Mesh::ARRAY_VERTEX];
		if (avertices.size() == 0) {
			continue;
		}
		PoolVector<Vector3> anormals = arrays[Mesh::ARRAY_NORMAL];
		PoolVector<Vector2> auvs = arrays[Mesh::ARRAY_TEX_UV];
		PoolVector<int> aindices = arrays[Mesh::ARRAY_INDEX];
		Ref<Material> mat = mesh->surface_get_material(i);

		PoolVector<Vector3>::Read vr = avertices.read();
		PoolVector<Vector3>::Read nr = anormals.read();
		PoolVector<Vector2>::Read uvr = auvs.read();
		PoolVector<int>::Read ir = aindices.read();
		const int vertex_count = avertices.size();
		// Normals and UVs are used only if there is one for each vertex; otherwise zeros stand in.
		// Three zero normals count as equal below, so a surface without normals comes out flat
		// shaded.
		const bool has_normals = anormals.size() == vertex_count;
		const bool has_uvs = auvs.size() == vertex_count;
		const bool indexed = aindices.size() > 0;
		// Whole triangles only; a trailing partial one is dropped.
		const int corner_count = (indexed ? aindices.size() : vertex_count) / 3 * 3;

		// Number of corners gathered from earlier surfaces. It is a multiple of 3, so dividing by
		// 3 gives the matching triangle: after a surface of 12 corners, the next one starts at
		// triangle 4.
		const int as = vertices.size();
		// Sized for the case where no triangle is dropped; the unused tail is cut off after the
		// loop.
		if (vertices.resize(as + corner_count) != OK || uvs.resize(as + corner_count) != OK || smooth.resize((as + corner_count) / 3) != OK || materials.resize((as + corner_count) / 3) != OK) {
			REPORT_ERROR("CSGMesh: there is no memory for the " + itos(corner_count) + " corners of surface " + itos(i) + "; the mesh gives no brush.");
			return nullptr;
		}
		PoolVector<Vector3>::Write vw = vertices.write();
		PoolVector<Vector2>::Write uvw = uvs.write();
		PoolVector<bool>::Write sw = smooth.write();
		PoolVector<Ref<Material>>::Write mw = materials.write();

		int written = 0;
		for (int j = 0; j < corner_count; j += 3) {
			Vector3 vertex[3];
			Vector3 normal[3];
			Vector2 uv[3];
			bool in_range = true;
			for (int k = 0; k < 3; k++) {
				int idx = indexed ? ir[j + k] : j + k;
				if (idx < 0 || idx >= vertex_count) {
					in_range = false; // Never read past the arrays.
					break;
				}
				vertex[k] = vr[idx];
				normal[k] = has_normals ? nr[idx] : Vector3();
				uv[k] = has_uvs ? uvr[idx] : Vector2();
			}
			// written does not move on for a dropped triangle, so the next good one takes its
			// place and no gap is left.
			if (!in_range) {
				continue;
			}
			// Equal normals at the three corners mean a flat triangle. If any corner differs from
			// the first, the triangle is marked smooth.
			bool flat = normal[0].distance_to(normal[1]) < CSGBrushOperation::CMP_EPSILON_CSG && normal[0].distance_to(normal[2]) < CSGBrushOperation::CMP_EPSILON_CSG;
			for (int k = 0; k < 3; k++) {
				vw[as + written + k] = vertex[k];
				uvw[as + written + k] = uv[k];
			}
			sw[(as + written) / 3] = !flat;
			mw[(as + written) / 3] = mat;
			written += 3;
		}
		// The write accesses are closed first, because a PoolVector refuses to change size while
		// one is open.
		vw = PoolVector<Vector3>::Write();
		uvw = PoolVector<Vector2>::Write();
		sw = PoolVector<bool>::Write();
		mw = PoolVector<Ref<Material>>::Write();
		// With 12 corners of which one triangle was dropped, written is 9, and the last 3 corners
		// and 1 flag are cut off.
		if (written < corner_count) {
			vertices.resize_shrink(as + written);
			uvs.resize_shrink(as + written);
			smooth.resize_shrink((as + written) / 3);
			materials.resize_shrink((as + written) / 3);
		}
	}

	if (vertices.size() == 0) {
		return nullptr;
	}
	return _create_brush_from_arrays(vertices, uvs, smooth, materials);
}

// Called through the mesh's "changed" signal, so editing the resource in place rebuilds the solid
// too.
void CSGMesh::_mesh_changed() {
	_make_dirty();
}

// Follows the "changed" signal of the current mesh only. The early return for the same mesh spares
// a rebuild; otherwise the old mesh is disconnected before the new one is stored, so later edits
// to it no longer dirty this shape.
void CSGMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	if (mesh == p_mesh) {
		return;
	}
	if (mesh.is_valid()) {
		mesh->disconnect("changed", this, "_mesh_changed");
	}
	mesh = p_mesh;
	if (mesh.is_valid()) {
		mesh->connect("changed", this, "_mesh_changed");
	}
	_make_dirty();
}

Ref<Mesh> CSGMesh::get_mesh() const {
	return mesh;
}

void CSGMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &CSGMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &CSGMesh::get_mesh);
	ClassDB::bind_method("_mesh_changed", &CSGMesh::_mesh_changed);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
}

// ---------------------------------------------------------------------------
// Box, sphere, cylinder, torus

namespace {

// The flat arrays a primitive fills face by face, then hands to a brush.
struct CSGFaceArrays {
	PoolVector<Vector3> faces;
	PoolVector<Vector2> uvs;
	PoolVector<bool> smooth;
	PoolVector<Ref<Material>> materials;
	PoolVector<bool> invert;
	// Counts the calls to add, including those past the capacity, so finish can compare it with
	// count.
	int face = 0;
	int count = 0;

	// These stay open from the constructor until finish, so the arrays cannot be resized in
	// between.
	PoolVector<Vector3>::Write fw;
	PoolVector<Vector2>::Write uvw;
	PoolVector<bool>::Write sw;
	PoolVector<Ref<Material>>::Write mw;
	PoolVector<bool>::Write iw;

	// Takes the exact number of triangles to come. Three corners and three UVs are reserved for
	// each, and one smooth flag, material and invert flag.
	explicit CSGFaceArrays(int p_count) :
			count(p_count) {
		FAIL_IF(faces.resize(p_count * 3) != OK);
		FAIL_IF(uvs.resize(p_count * 3) != OK);
		FAIL_IF(smooth.resize(p_count) != OK);
		FAIL_IF(materials.resize(p_count) != OK);
		FAIL_IF(invert.resize(p_count) != OK);
		fw = faces.write();
		uvw = uvs.write();
		sw = smooth.write();
		mw = materials.write();
		iw = invert.write();
	}

	// Appends one triangle; its corners and UVs go to face * 3 and the two places after it, and
	// their order decides which way the triangle faces.
	void add(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_ua, const Vector2 &p_ub, const Vector2 &p_uc, bool p_smooth, const Ref<Material> &p_material, bool p_invert) {
		if (face >= count) {
			face++; // Counted for the mismatch report, never written.
			return;
		}
		fw[face * 3] = p_a;
		fw[face * 3 + 1] = p_b;
		fw[face * 3 + 2] = p_c;
		uvw[face * 3] = p_ua;
		uvw[face * 3 + 1] = p_ub;
		uvw[face * 3 + 2] = p_uc;
		sw[face] = p_smooth;
		mw[face] = p_material;
		iw[face] = p_invert;
		face++;
	}

	// Closes the write accesses, then builds a brush that the caller owns. It is to be called
	// once, after the last face. A count that does not match is reported, yet the brush is still
	// built.
	CSGBrush *finish() {
		if (face != count) {
			REPORT_ERROR("Face mismatch bug! fix code");
		}
		fw = PoolVector<Vector3>::Write();
		uvw = PoolVector<Vector2>::Write();
		sw = PoolVector<bool>::Write();
		mw = PoolVector<Ref<Material>>::Write();
		iw = PoolVector<bool>::Write();
		CSGBrush *brush = memnew(CSGBrush);
		brush->build_from_faces(faces, uvs, smooth, materials, invert);
		return brush;
	}
};

} // namespace

// Makes two triangles for each of the six sides, 12 in all, around the origin. One side is written
// down as a pattern and turned onto the three axes.
CSGBrush *CSGBox::_build_brush() {
	Vector3 e(width / 2, height / 2, depth / 2);
	CSGFaceArrays arrays(12);
	for (int s = 0; s < 6; s++) {
		// a0 is the axis the side looks along, and a1 and a2 follow in cyclic order, which keeps
		// the winding the same on each axis. For s = 1 they are y, z, x: with half sizes (1, 2,
		// 3), the pattern corner (1, 1, -1) becomes (-1, 2, 3).
		int a0 = s % 3, a1 = (s + 1) % 3, a2 = (s + 2) % 3;
		const Vector3 unit_pos[4] = { Vector3(1, 1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1) };
		// Not simply the first list negated: the corners are ordered so that they also run
		// clockwise when this side is seen from outside.
		const Vector3 unit_neg[4] = { Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(-1, -1, 1), Vector3(-1, -1, -1) };
		const Vector3 *unit = s < 3 ? unit_pos : unit_neg;
		Vector3 p[4];
		for (int i = 0; i < 4; i++) {
			p[i][a0] = unit[i].x;
			p[i][a1] = unit[i].y;
			p[i][a2] = unit[i].z;
			p[i] *= e;
		}
		// The two triangles share the diagonal from p[0] to p[2], and together they map the side
		// onto the whole texture.
		arrays.add(p[0], p[1], p[2], Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), false, material, invert_faces);
		arrays.add(p[2], p[3], p[0], Vector2(1, 1), Vector2(1, 0), Vector2(0, 0), false, material, invert_faces);
	}
	return arrays.finish();
}

// Sizes that are no number are refused: their corners would reach the
// merge, which could only drop the whole brush.
void CSGBox::set_width(float p_width) {
	FAIL_IF(!is_finite(p_width));
	width = p_width;
	_make_dirty();
}

void CSGBox::set_height(float p_height) {
	FAIL_IF(!is_finite(p_height));
	height = p_height;
	_make_dirty();
}

void CSGBox::set_depth(float p_depth) {
	FAIL_IF(!is_finite(p_depth));
	depth = p_depth;
	_make_dirty();
}

void CSGBox::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGBox::_bind_methods() {
	ClassDB::bind_method("set_width", &CSGBox::set_width);
	ClassDB::bind_method("get_width", &CSGBox::get_width);
	ClassDB::bind_method("set_height", &CSGBox::set_height);
	ClassDB::bind_method("get_height", &CSGBox::get_height);
	ClassDB::bind_method("set_depth", &CSGBox::set_depth);
	ClassDB::bind_method("get_depth", &CSGBox::get_depth);
	ClassDB::bind_method("set_material", &CSGBox::set_material);
	ClassDB::bind_method("get_material", &CSGBox::get_material);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "width", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_depth", "get_depth");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
}

// Stacks bands of latitude from the bottom pole to the top one and cuts them into segments. A
// middle band has two triangles a segment and the bands at the poles one, which makes 2 * segments
// * (rings - 1): 12 segments and 6 rings give 120 faces. A single ring gives none.
CSGBrush *CSGSphere::_build_brush() {
	// The setters keep it within MAX_FACES.
	CSGFaceArrays arrays(static_cast<int>(_face_count()));
	for (int i = 1; i <= rings; i++) {
		// Latitude runs from -90 to 90 degrees. With 6 rings, the first band covers -90 to -60.
		double lat0 = Math_PI * (-0.5 + double(i - 1) / rings);
		double lat1 = Math_PI * (-0.5 + double(i) / rings);
		float z0 = std::sin(lat0), zr0 = std::cos(lat0);
		float z1 = std::sin(lat1), zr1 = std::cos(lat1);
		float h0 = float(i - 1) / rings, h1 = float(i) / rings;
		for (int j = radial_segments; j >= 1; j--) {
			double lng0 = 2 * Math_PI * double(j - 1) / radial_segments;
			double lng1 = 2 * Math_PI * double(j) / radial_segments;
			float x0 = std::cos(lng0), y0 = std::sin(lng0);
			float x1 = std::cos(lng1), y1 = std::sin(lng1);
			float u0 = float(j - 1) / radial_segments, u1 = float(j) / radial_segments;

			Vector3 v[4] = {
				Vector3(x1 * zr0, z0, y1 * zr0) * radius,
				Vector3(x1 * zr1, z1, y1 * zr1) * radius,
				Vector3(x0 * zr1, z1, y0 * zr1) * radius,
				Vector3(x0 * zr0, z0, y0 * zr0) * radius,
			};
			Vector2 u[4] = { Vector2(u1, h0), Vector2(u1, h1), Vector2(u0, h1), Vector2(u0, h0) };
			// In the last band v[1] and v[2] meet at the top pole, so this triangle would have no
			// area.
			if (i < rings) {
				arrays.add(v[0], v[1], v[2], u[0], u[1], u[2], smooth_faces, material, invert_faces);
			}
			// In the first band v[0] and v[3] meet at the bottom pole, so this one is left out
			// there.
			if (i > 1) {
				arrays.add(v[2], v[3], v[0], u[2], u[3], u[0], smooth_faces, material, invert_faces);
			}
		}
	}
	return arrays.finish();
}

// Being finite is tested apart from the sign, because NaN compares false with 0 and would pass the
// second check.
void CSGSphere::set_radius(float p_radius) {
	FAIL_IF(!is_finite(p_radius));
	FAIL_IF(p_radius <= 0);
	radius = p_radius;
	_make_dirty();
}

// Values below 4 become 4 and large ones are lowered to the limit instead of being refused. If the
// product with the rings still gives too many faces, the segments just set give way and the rings
// stay.
void CSGSphere::set_radial_segments(int p_radial_segments) {
	radial_segments = p_radial_segments > 4 ? MIN(p_radial_segments, int(MAX_RADIAL_SEGMENTS)) : 4;
	if (REPORT_IF(_face_count() > MAX_FACES)) {
		// Solves the face count for the segments: with 101 rings each segment costs 200 faces. One
		// ring has no faces and cannot pass the limit, so the divisor is not zero here.
		radial_segments = int(MAX_FACES / (2 * (rings - 1)));
	}
	_make_dirty();
}

// The counterpart of set_radial_segments: here the rings give way and the segments stay.
void CSGSphere::set_rings(int p_rings) {
	rings = p_rings > 1 ? MIN(p_rings, int(MAX_RINGS)) : 1;
	if (REPORT_IF(_face_count() > MAX_FACES)) {
		// The first ring adds no faces and each further one adds 2 * radial_segments, hence the 1
		// added after the division.
		rings = int(MAX_FACES / (2 * radial_segments)) + 1;
	}
	_make_dirty();
}

void CSGSphere::set_smooth_faces(bool p_smooth_faces) {
	smooth_faces = p_smooth_faces;
	_make_dirty();
}

void CSGSphere::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGSphere::_bind_methods() {
	ClassDB::bind_method("set_radius", &CSGSphere::set_radius);
	ClassDB::bind_method("get_radius", &CSGSphere::get_radius);
	ClassDB::bind_method("set_radial_segments", &CSGSphere::set_radial_segments);
	ClassDB::bind_method("get_radial_segments", &CSGSphere::get_radial_segments);
	ClassDB::bind_method("set_rings", &CSGSphere::set_rings);
	ClassDB::bind_method("get_rings", &CSGSphere::get_rings);
	ClassDB::bind_method("set_smooth_faces", &CSGSphere::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGSphere::get_smooth_faces);
	ClassDB::bind_method("set_material", &CSGSphere::set_material);
	ClassDB::bind_method("get_material", &CSGSphere::get_material);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, "1,100,1"), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, "1,100,1"), "set_rings", "get_rings");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
}

// Each side adds a wall and a slice of each end. A cylinder needs two wall triangles and two
// slices, a cone one of each, so 8 sides make 32 faces or 16.
CSGBrush *CSGCylinder::_build_brush() {
	int64_t face_count = int64_t(sides) * (cone ? 2 : 4);
	CSGFaceArrays arrays(static_cast<int>(face_count));
	float h = height / 2;
	float r = radius;
	for (int i = 0; i < sides; i++) {
		float inc = float(i) / sides;
		float inc_n = float(i + 1) / sides;
		double ang = inc * Math_PI * 2.0;
		double ang_n = inc_n * Math_PI * 2.0;
		float c = std::cos(ang), sn = std::sin(ang);
		float c_n = std::cos(ang_n), s_n = std::sin(ang_n);

		Vector3 base(c * r, -h, sn * r);
		Vector3 base_n(c_n * r, -h, s_n * r);
		Vector3 top(c * r, h, sn * r);
		Vector3 top_n(c_n * r, h, s_n * r);
		// A cone's top edge shrinks to the apex. The second wall triangle would then have two
		// equal corners and is skipped below, as is the top slice.
		if (cone) {
			top = Vector3(0, h, 0);
			top_n = top;
		}

		arrays.add(base, base_n, top_n, Vector2(inc, 0), Vector2(inc_n, 0), Vector2(inc_n, 1), smooth_faces, material, invert_faces);
		if (!cone) {
			arrays.add(top_n, top, base, Vector2(inc_n, 1), Vector2(inc, 1), Vector2(inc, 0), smooth_faces, material, invert_faces);
		}

		// Maps the rim of the end caps onto a circle in the texture, from 0 to 1 and whatever the
		// radius: a cosine of 1 gives 1, and -1 gives 0. The caps are flat, so they ignore
		// smooth_faces.
		Vector2 rim(c * 0.5 + 0.5, sn * 0.5 + 0.5);
		Vector2 rim_n(c_n * 0.5 + 0.5, s_n * 0.5 + 0.5);
		// The bottom slice takes the rim backwards and the top slice forwards, so that both face
		// away from the solid.
		arrays.add(base_n, base, Vector3(0, -h, 0), rim_n, rim, Vector2(0.5, 0.5), false, material, invert_faces);
		if (!cone) {
			arrays.add(top, top_n, Vector3(0, h, 0), rim, rim_n, Vector2(0.5, 0.5), false, material, invert_faces);
		}
	}
	return arrays.finish();
}

void CSGCylinder::set_radius(float p_radius) {
	FAIL_IF(!is_finite(p_radius));
	radius = p_radius;
	_make_dirty();
}

void CSGCylinder::set_height(float p_height) {
	FAIL_IF(!is_finite(p_height));
	height = p_height;
	_make_dirty();
}

// Fewer than 3 sides enclose nothing, so such a value is refused and the old one kept. Too many
// are lowered to the limit.
void CSGCylinder::set_sides(int p_sides) {
	FAIL_IF(p_sides < 3);
	sides = MIN(p_sides, int(MAX_SIDES));
	_make_dirty();
}

void CSGCylinder::set_cone(bool p_cone) {
	cone = p_cone;
	_make_dirty();
}

void CSGCylinder::set_smooth_faces(bool p_smooth_faces) {
	smooth_faces = p_smooth_faces;
	_make_dirty();
}

void CSGCylinder::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGCylinder::_bind_methods() {
	ClassDB::bind_method("set_radius", &CSGCylinder::set_radius);
	ClassDB::bind_method("get_radius", &CSGCylinder::get_radius);
	ClassDB::bind_method("set_height", &CSGCylinder::set_height);
	ClassDB::bind_method("get_height", &CSGCylinder::get_height);
	ClassDB::bind_method("set_sides", &CSGCylinder::set_sides);
	ClassDB::bind_method("get_sides", &CSGCylinder::get_sides);
	ClassDB::bind_method("set_cone", &CSGCylinder::set_cone);
	ClassDB::bind_method("is_cone", &CSGCylinder::is_cone);
	ClassDB::bind_method("set_material", &CSGCylinder::set_material);
	ClassDB::bind_method("get_material", &CSGCylinder::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGCylinder::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGCylinder::get_smooth_faces);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_sides", "get_sides");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cone"), "set_cone", "is_cone");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
}

// Sweeps a circle of ring_sides corners around the Y axis in sides steps, with two triangles for
// each patch. The radii may come in either order; if they are equal, the tube has no thickness and
// there is no brush.
CSGBrush *CSGTorus::_build_brush() {
	if (inner_radius == outer_radius) {
		return nullptr;
	}
	float min_radius = MIN(inner_radius, outer_radius);
	float max_radius = MAX(inner_radius, outer_radius);
	// Radii of 2 and 3 give a tube radius of 0.5 around a circle of radius 2.5.
	float tube = (max_radius - min_radius) * 0.5;
	float center = min_radius + tube;

	CSGFaceArrays arrays(static_cast<int>(_face_count()));
	for (int i = 0; i < sides; i++) {
		float inci = float(i) / sides;
		float inci_n = float(i + 1) / sides;
		double angi = inci * Math_PI * 2.0;
		double angi_n = inci_n * Math_PI * 2.0;
		// The direction from the axis to this step's cross-section; the tube's circle is spanned
		// by it and the Y axis.
		Vector3 normali(std::cos(angi), 0, std::sin(angi));
		Vector3 normali_n(std::cos(angi_n), 0, std::sin(angi_n));

		for (int j = 0; j < ring_sides; j++) {
			float incj = float(j) / ring_sides;
			float incj_n = float(j + 1) / ring_sides;
			double angj = incj * Math_PI * 2.0;
			double angj_n = incj_n * Math_PI * 2.0;
			float cj = std::cos(angj), sj = std::sin(angj);
			float cj_n = std::cos(angj_n), sj_n = std::sin(angj_n);

			// a and c lie on this step's cross-section, d and b on the next one. The two triangles
			// share the edge from a to b.
			Vector3 a = normali * (center + tube * cj) + Vector3(0, tube * sj, 0);
			Vector3 b = normali_n * (center + tube * cj_n) + Vector3(0, tube * sj_n, 0);
			Vector3 c = normali * (center + tube * cj_n) + Vector3(0, tube * sj_n, 0);
			Vector3 d = normali_n * (center + tube * cj) + Vector3(0, tube * sj, 0);

			arrays.add(a, b, c, Vector2(inci, incj), Vector2(inci_n, incj_n), Vector2(inci, incj_n), smooth_faces, material, invert_faces);
			arrays.add(d, b, a, Vector2(inci_n, incj), Vector2(inci_n, incj_n), Vector2(inci, incj), smooth_faces, material, invert_faces);
		}
	}
	return arrays.finish();
}

void CSGTorus::set_inner_radius(float p_inner_radius) {
	FAIL_IF(!is_finite(p_inner_radius));
	inner_radius = p_inner_radius;
	_make_dirty();
}

void CSGTorus::set_outer_radius(float p_outer_radius) {
	FAIL_IF(!is_finite(p_outer_radius));
	outer_radius = p_outer_radius;
	_make_dirty();
}

// If the product with ring_sides passes the face limit, the sides give way here; in set_ring_sides
// it is the ring sides that do. ring_sides is at least 3, so the division is sound.
void CSGTorus::set_sides(int p_sides) {
	FAIL_IF(p_sides < 3);
	sides = MIN(p_sides, int(MAX_SIDES));
	if (REPORT_IF(_face_count() > MAX_FACES)) {
		sides = int(MAX_FACES / (2 * ring_sides));
	}
	_make_dirty();
}

void CSGTorus::set_ring_sides(int p_ring_sides) {
	FAIL_IF(p_ring_sides < 3);
	ring_sides = MIN(p_ring_sides, int(MAX_SIDES));
	if (REPORT_IF(_face_count() > MAX_FACES)) {
		ring_sides = int(MAX_FACES / (2 * sides));
	}
	_make_dirty();
}

void CSGTorus::set_smooth_faces(bool p_smooth_faces) {
	smooth_faces = p_smooth_faces;
	_make_dirty();
}

void CSGTorus::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGTorus::_bind_methods() {
	ClassDB::bind_method("set_inner_radius", &CSGTorus::set_inner_radius);
	ClassDB::bind_method("get_inner_radius", &CSGTorus::get_inner_radius);
	ClassDB::bind_method("set_outer_radius", &CSGTorus::set_outer_radius);
	ClassDB::bind_method("get_outer_radius", &CSGTorus::get_outer_radius);
	ClassDB::bind_method("set_sides", &CSGTorus::set_sides);
	ClassDB::bind_method("get_sides", &CSGTorus::get_sides);
	ClassDB::bind_method("set_ring_sides", &CSGTorus::set_ring_sides);
	ClassDB::bind_method("get_ring_sides", &CSGTorus::get_ring_sides);
	ClassDB::bind_method("set_material", &CSGTorus::set_material);
	ClassDB::bind_method("get_material", &CSGTorus::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGTorus::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGTorus::get_smooth_faces);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inner_radius", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_inner_radius", "get_inner_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "outer_radius", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_outer_radius", "get_outer_radius");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_sides", "get_sides");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "ring_sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_ring_sides", "get_ring_sides");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
}

// ---------------------------------------------------------------------------
// Polygon extrusion

CSGPolygon::CSGPolygon() {
	// The default outline is a unit square, already in the winding _build_brush wants, so it is
	// not reversed there.
	polygon.push_back(Vector2(0, 0));
	polygon.push_back(Vector2(0, 1));
	polygon.push_back(Vector2(1, 1));
	polygon.push_back(Vector2(1, 0));
}

// Checks and triangulates the outline, works out the number of steps and the exact face count for
// the mode, then extrudes, spins or sweeps the outline. Null means there is nothing to build, for
// example with fewer than three points or no path to follow.
CSGBrush *CSGPolygon::_build_brush() {
	// outline_refused remembers that this outline failed before, so later rebuilds do not check it
	// again or repeat the error. set_polygon clears it.
	if (polygon.size() < 3 || outline_refused) {
		return nullptr;
	}
	// Until every check of the outline below has passed.
	outline_refused = true;
	if (polygon.size() > MAX_POLYGON_POINTS && !Geometry::is_polygon_convex(polygon)) {
		REPORT_ERROR("CSGPolygon \"" + String(get_name()) + "\" has " + itos(polygon.size()) + " points, more than the " + itos(MAX_POLYGON_POINTS) + " an outline that is not convex may have: it is left empty.");
		return nullptr;
	}
	// A point that is not finite would reach the triangulation and every
	// face; nothing sound can be built from it.
	FAIL_IF_V(!is_finite(polygon), nullptr);

	Vector<Vector2> final_polygon = polygon;
	// Brings the outline to one winding, so the faces point outwards whichever way it was drawn.
	// The default square has an area of -1 here and stays as it is.
	if (Triangulate::get_area(final_polygon) > 0) {
		final_polygon.invert();
	}

	// Indices into final_polygon, three for each triangle; a square gives 2 triangles and so 6
	// indices.
	Vector<int> triangles;
	// An outline that crosses itself cannot be triangulated.
	FAIL_IF_V(!Triangulate::triangulate(final_polygon, triangles) || triangles.size() < 3, nullptr);
	// Cleared before the path is looked up: a missing path is not the outline's fault, and the
	// next rebuild has to try again.
	outline_refused = false;

	Rect2 bounds;
	{
		Vector2 mn = final_polygon[0], mx = final_polygon[0];
		for (int i = 1; i < final_polygon.size(); i++) {
			mn.x = MIN(mn.x, final_polygon[i].x);
			mn.y = MIN(mn.y, final_polygon[i].y);
			mx.x = MAX(mx.x, final_polygon[i].x);
			mx.y = MAX(mx.y, final_polygon[i].y);
		}
		bounds = Rect2(mn, mx - mn);
	}
	// Stretches the outline's bounds over the whole texture: if x runs from 2 to 6, a point at 3
	// gets 0.25.
	auto cap_uv = [&](const Vector2 &p) {
		return Vector2((p.x - bounds.position.x) / bounds.size.x, (p.y - bounds.position.y) / bounds.size.y);
	};
	// For the cap that is seen from the other side, U runs backwards so the texture is not
	// mirrored there: 0.25 becomes 0.75.
	auto cap_uv_mirrored = [&](const Vector2 &p) {
		return Vector2(1 - (p.x - bounds.position.x) / bounds.size.x, (p.y - bounds.position.y) / bounds.size.y);
	};

	Ref<Curve3D> curve;
	float baked_length = 0;
	int splits = 0;
	if (mode == MODE_PATH) {
		// The node path is looked up at each rebuild, since the node may have been added, removed
		// or replaced since the last one.
		if (!has_node(path_node)) {
			return nullptr;
		}
		Path *found = Object::cast_to<Path>(get_node(path_node));
		if (!found) {
			return nullptr;
		}
		// path holds the node whose signals are followed. A different node takes over the
		// connections, so changes to the old one no longer dirty this shape.
		if (found != path) {
			if (path) {
				path->disconnect("tree_exited", this, "_path_exited");
				path->disconnect("curve_changed", this, "_path_changed");
			}
			path = found;
			// After _path_exited the pointer is null while the connections still exist, so each is
			// checked before connecting.
			if (!path->is_connected("tree_exited", this, "_path_exited")) {
				path->connect("tree_exited", this, "_path_exited");
			}
			if (!path->is_connected("curve_changed", this, "_path_changed")) {
				path->connect("curve_changed", this, "_path_changed");
			}
		}
		curve = path->get_curve();
		if (curve.is_null()) {
			return nullptr;
		}
		baked_length = curve->get_baked_length();
		// A curve of fewer than two points, or whose points coincide.
		FAIL_IF_V(!(baked_length > 0), nullptr);
		// Rounded up so that the last ring reaches the end: a length of 10 at an interval of 3
		// gives 4 steps, with rings at 0, 3, 6, 9 and 12, the last one held at the curve's end.
		double wanted = std::ceil(double(baked_length) / path_interval);
		// The limits are applied as doubles, before the conversion, because a long curve with a
		// tiny interval could exceed what an int holds.
		splits = int(MAX(2.0, MIN(wanted, double(MAX_PATH_SPLITS))));
	}

	const int n = final_polygon.size();
	const int t = triangles.size();
	// The stored count stays; this build takes fewer steps when the outline
	// has so many points that their product would pass the cap, never fewer
	// than the three a solid needs.
	int sides = spin_sides;
	// Each outline edge makes two triangles a step. The product is taken in 64 bits so that it
	// cannot wrap before it is compared.
	if (mode == MODE_SPIN && REPORT_IF(int64_t(n) * 2 * sides > MAX_SPIN_FACES)) {
		sides = MAX(3, int(MAX_SPIN_FACES / (2 * int64_t(n))));
	}
	// A sweep likewise takes fewer, longer steps over the same stretch of
	// curve, never fewer than the two a solid needs.
	double interval = path_interval;
	if (mode == MODE_PATH && REPORT_IF(int64_t(n) * 2 * splits > MAX_PATH_FACES)) {
		const int cut = MAX(2, int(MAX_PATH_FACES / (2 * int64_t(n))));
		// Keeps the covered length the same: 100 steps of 0.5 cut to 50 become steps of 1.
		interval = double(path_interval) * splits / cut;
		splits = cut;
	}
	int64_t face_count = 0;
	switch (mode) {
		case MODE_DEPTH:
			// Two caps of t / 3 triangles each, and two triangles for each outline edge. A square
			// has t = 6 and n = 4, which gives 4 + 8 = 12.
			face_count = t * 2 / 3 + n * 2;
			break;
		case MODE_SPIN:
			// A full turn closes on itself and has no caps. A square spun in 8 steps makes 64
			// faces, or 68 if the turn is less than 360 degrees.
			face_count = (spin_degrees < 360 ? t * 2 / 3 : 0) + int64_t(n) * 2 * sides;
			break;
		case MODE_PATH:
			// A joined sweep ends where it started, so it has no caps either.
			face_count = int64_t(n) * 2 * splits + (path_joined ? 0 : t * 2 / 3);
			break;
	}

	CSGFaceArrays arrays(static_cast<int>(face_count));
	const Vector2 *p = final_polygon.ptr();

	switch (mode) {
		case MODE_DEPTH: {
			// The far cap, at -depth; the outline itself lies in the plane z = 0.
			for (int i = 0; i < t; i += 3) {
				Vector2 q[3] = { p[triangles[i]], p[triangles[i + 1]], p[triangles[i + 2]] };
				arrays.add(Vector3(q[0].x, q[0].y, -depth), Vector3(q[1].x, q[1].y, -depth), Vector3(q[2].x, q[2].y, -depth), cap_uv_mirrored(q[0]), cap_uv_mirrored(q[1]), cap_uv_mirrored(q[2]), false, material, invert_faces);
			}
			for (int i = 0; i < t; i += 3) {
				// The last two corners are swapped against the far cap, so that this cap faces the
				// opposite way.
				Vector2 q[3] = { p[triangles[i]], p[triangles[i + 2]], p[triangles[i + 1]] };
				arrays.add(Vector3(q[0].x, q[0].y, 0), Vector3(q[1].x, q[1].y, 0), Vector3(q[2].x, q[2].y, 0), cap_uv(q[0]), cap_uv(q[1]), cap_uv(q[2]), false, material, invert_faces);
			}
			for (int j = 0; j < n; j++) {
				const Vector2 &a = p[j];
				// The remainder leads from the last point back to the first, which closes the
				// wall.
				const Vector2 &b = p[(j + 1) % n];
				Vector3 A(a.x, a.y, -depth), B(b.x, b.y, -depth), C(b.x, b.y, 0), D(a.x, a.y, 0);
				arrays.add(A, B, C, Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), smooth_faces, material, invert_faces);
				arrays.add(C, D, A, Vector2(1, 1), Vector2(1, 0), Vector2(0, 0), smooth_faces, material, invert_faces);
			}
		} break;

		case MODE_SPIN: {
			// Turns an outline point around the Y axis: at angle 0 it stays at (x, y, 0), and at
			// 90 degrees it reaches (0, y, -x).
			auto turned = [](const Vector2 &q, double a) {
				return Vector3(q.x * std::cos(a), q.y, -q.x * std::sin(a));
			};
			for (int i = 0; i < sides; i++) {
				// Both angles are worked out from the step number and not summed up, so the end of
				// one step equals the start of the next and the walls meet without a gap.
				double a0 = Math::deg2rad(double(spin_degrees) * i / sides);
				double a1 = Math::deg2rad(double(spin_degrees) * (i + 1) / sides);
				for (int j = 0; j < n; j++) {
					const Vector2 &pj = p[j];
					const Vector2 &pn = p[(j + 1) % n];
					arrays.add(turned(pj, a0), turned(pn, a1), turned(pn, a0), Vector2(0, 0), Vector2(1, 1), Vector2(0, 1), smooth_faces, material, invert_faces);
					arrays.add(turned(pn, a1), turned(pj, a0), turned(pj, a1), Vector2(1, 1), Vector2(0, 0), Vector2(1, 0), smooth_faces, material, invert_faces);
				}
				// The start cap lies at angle 0, so its points need no turning. The end cap, made
				// in the last step, is turned by a1 and wound the other way.
				if (i == 0 && spin_degrees < 360) {
					for (int k = 0; k < t; k += 3) {
						Vector2 q[3] = { p[triangles[k]], p[triangles[k + 2]], p[triangles[k + 1]] };
						arrays.add(Vector3(q[0].x, q[0].y, 0), Vector3(q[1].x, q[1].y, 0), Vector3(q[2].x, q[2].y, 0), cap_uv(q[0]), cap_uv(q[1]), cap_uv(q[2]), false, material, invert_faces);
					}
				}
				if (i == sides - 1 && spin_degrees < 360) {
					for (int k = 0; k < t; k += 3) {
						Vector2 q[3] = { p[triangles[k]], p[triangles[k + 1]], p[triangles[k + 2]] };
						arrays.add(turned(q[0], a1), turned(q[1], a1), turned(q[2], a1), cap_uv_mirrored(q[0]), cap_uv_mirrored(q[1]), cap_uv_mirrored(q[2]), false, material, invert_faces);
					}
				}
			}
		} break;

		case MODE_PATH: {
			float u_prev = 0;
			// Without continuous U each step spans the texture once, from 0 to 1. With it, U grows
			// by the distance between rings: for steps of 2 units the spans are 0 to 2, then 2 to
			// 4.
			float u_next = path_continuous_u ? 0 : 1;
			Transform path_to_this;
			// With path_local the curve's points are taken as they are, in this shape's space.
			// Otherwise they go from the path's space through the world into this shape's.
			if (!path_local) {
				path_to_this = get_global_transform().affine_inverse() * path->get_global_transform();
			}

			Vector3 fixed_direction;
			if (path_rotation == PATH_ROTATION_POLYGON) {
				fixed_direction = path->get_global_transform().affine_inverse().xform(get_global_transform().xform(Vector3(0, 0, -1)));
			} else {
				// The heading at the start of the curve, measured over its first 0.1 units. It
				// serves all rings when the rotation does not follow the path, and the first ring
				// when it does.
				Vector3 d = curve->interpolate_baked(0.1) - curve->interpolate_baked(0);
				fixed_direction = d.length() == 0 ? Vector3() : d.normalized();
			}

			// The rings look down the curve with -Z, as the depth mode
			// extrudes along -Z, so the sweep's faces are written the other
			// way round from the listed corner orders: in those orders they
			// would point into the solid, and the inside test casts along them.
			auto sweep_face = [&](const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, const Vector2 &p_ua, const Vector2 &p_ub, const Vector2 &p_uc, bool p_smooth) {
				arrays.add(p_a, p_c, p_b, p_ua, p_uc, p_ub, p_smooth, material, invert_faces);
			};

			// The ring before the current one, which the walls are joined to. The origin is kept
			// in the curve's own space, where the distances for U are measured.
			Transform prev_frame;
			Vector3 prev_origin;
			Vector3 last_direction = fixed_direction;
			for (int i = 0; i <= splits; i++) {
				float offset = i * interval;
				// The last ring returns to offset 0, where the heading is the fixed one again, so
				// it coincides with the first ring and closes the loop.
				if (i == splits && path_joined) {
					offset = 0;
				}

				Vector3 origin = curve->interpolate_baked(offset);
				Vector3 direction = fixed_direction;
				if (path_rotation == PATH_ROTATION_PATH_FOLLOW && offset > 0) {
					// Past the curve's end both samples coincide: such a ring
					// keeps the heading of the ring before it.
					Vector3 d = origin - curve->interpolate_baked(offset - 0.1);
					direction = d.length() == 0 ? last_direction : d.normalized();
				}
				last_direction = direction;

				Transform frame;
				frame.origin = origin;
				// With no heading at all the ring keeps its plain orientation.
				if (direction.length() != 0) {
					// A heading straight up or down has no frame about the up
					// axis; it turns about Z instead of collapsing the ring.
					Vector3 up = direction.cross(Vector3(0, 1, 0)).length() == 0 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
					frame = frame.looking_at(origin + direction, up);
				}
				// The curve's tilt turns the outline in its own plane, around Z, so it is applied
				// before the heading. The change into this shape's space comes last.
				Basis tilt;
				tilt.set_axis_angle(Vector3(0, 0, 1), curve->interpolate_baked_tilt(offset));
				frame.basis = frame.basis * tilt;
				frame = path_to_this * frame;

				// splits + 1 rings enclose splits bands, so the first ring makes no walls.
				if (i > 0) {
					if (path_continuous_u) {
						u_prev = u_next;
						u_next += origin.distance_to(prev_origin);
					}
					for (int j = 0; j < n; j++) {
						Vector3 pj(p[j].x, p[j].y, 0);
						Vector3 pn(p[(j + 1) % n].x, p[(j + 1) % n].y, 0);
						sweep_face(prev_frame.xform(pj), prev_frame.xform(pn), frame.xform(pn), Vector2(u_prev, 1), Vector2(u_prev, 0), Vector2(u_next, 0), smooth_faces);
						sweep_face(frame.xform(pn), frame.xform(pj), prev_frame.xform(pj), Vector2(u_next, 0), Vector2(u_next, 1), Vector2(u_prev, 1), smooth_faces);
					}
				}
				if (i == 0 && !path_joined) {
					for (int k = 0; k < t; k += 3) {
						Vector2 q[3] = { p[triangles[k]], p[triangles[k + 1]], p[triangles[k + 2]] };
						sweep_face(frame.xform(Vector3(q[0].x, q[0].y, 0)), frame.xform(Vector3(q[1].x, q[1].y, 0)), frame.xform(Vector3(q[2].x, q[2].y, 0)), cap_uv(q[0]), cap_uv(q[1]), cap_uv(q[2]), false);
					}
				}
				// The end cap swaps two corners against the start cap, as the two must face
				// opposite ways.
				if (i == splits && !path_joined) {
					for (int k = 0; k < t; k += 3) {
						Vector2 q[3] = { p[triangles[k]], p[triangles[k + 2]], p[triangles[k + 1]] };
						sweep_face(frame.xform(Vector3(q[0].x, q[0].y, 0)), frame.xform(Vector3(q[1].x, q[1].y, 0)), frame.xform(Vector3(q[2].x, q[2].y, 0)), cap_uv_mirrored(q[0]), cap_uv_mirrored(q[1]), cap_uv_mirrored(q[2]), false);
					}
				}
				prev_frame = frame;
				prev_origin = origin;
			}
		} break;
	}

	// V runs down the texture.
	{
		// Has to run before finish, which closes this write access. The bound covers only faces
		// that were really written; a V of 0.25 becomes 0.75.
		PoolVector<Vector2>::Write &uvw = arrays.uvw;
		for (int i = 0; i < MIN(arrays.face, arrays.count) * 3; i++) {
			uvw[i].y = 1 - uvw[i].y;
		}
	}
	return arrays.finish();
}

// Outside the tree the shape no longer follows the path. The next rebuild in path mode looks the
// node up and connects again.
void CSGPolygon::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		if (path) {
			path->disconnect("tree_exited", this, "_path_exited");
			path->disconnect("curve_changed", this, "_path_changed");
			path = nullptr;
		}
	}
}

// Settings of the modes not in use get no usage flags, so they are neither shown nor saved. The
// base class then handles the collision settings.
void CSGPolygon::_validate_property(PropertyInfo &property) const {
	if (property.name.begins_with("spin") && mode != MODE_SPIN) {
		property.usage = 0;
	}
	if (property.name.begins_with("path") && mode != MODE_PATH) {
		property.usage = 0;
	}
	if (property.name == "depth" && mode != MODE_DEPTH) {
		property.usage = 0;
	}
	CSGShape::_validate_property(property);
}

void CSGPolygon::_path_changed() {
	_make_dirty();
}

void CSGPolygon::_path_exited() {
	// Only forgotten: the connections stay, and a rebuild that finds the
	// same path again skips the ones it already has.
	path = nullptr;
}

// The only setter that lets a refused outline be tried again; changing the mode or the depth does
// not.
void CSGPolygon::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	outline_refused = false;
	_make_dirty();
}

void CSGPolygon::set_mode(Mode p_mode) {
	mode = p_mode;
	_make_dirty();
}

// NaN passes each lower bound below (it compares false), so it is refused
// apart; infinity would put the outline's far side out of every range.
void CSGPolygon::set_depth(float p_depth) {
	FAIL_IF(p_depth < 0.001);
	FAIL_IF(!std::isfinite(p_depth));
	depth = p_depth;
	_make_dirty();
}

void CSGPolygon::set_spin_degrees(float p_spin_degrees) {
	FAIL_IF(p_spin_degrees < 0.01 || p_spin_degrees > 360);
	FAIL_IF(!std::isfinite(p_spin_degrees));
	spin_degrees = p_spin_degrees;
	_make_dirty();
}

void CSGPolygon::set_spin_sides(int p_spin_sides) {
	FAIL_IF(p_spin_sides < 3);
	spin_sides = MIN(p_spin_sides, int(MAX_SPIN_SIDES));
	_make_dirty();
}

// Nothing is connected here. The rebuild resolves the path, so it may be set before the node it
// names exists.
void CSGPolygon::set_path_node(const NodePath &p_path) {
	path_node = p_path;
	_make_dirty();
}

void CSGPolygon::set_path_interval(float p_interval) {
	// The lower bound also keeps the interval from being zero, as the rebuild divides the curve's
	// length by it.
	FAIL_IF(p_interval < 0.001);
	FAIL_IF(!std::isfinite(p_interval));
	path_interval = p_interval;
	_make_dirty();
}

void CSGPolygon::set_path_rotation(PathRotation p_rotation) {
	path_rotation = p_rotation;
	_make_dirty();
}

void CSGPolygon::set_path_local(bool p_enable) {
	path_local = p_enable;
	_make_dirty();
}

void CSGPolygon::set_path_continuous_u(bool p_enable) {
	path_continuous_u = p_enable;
	_make_dirty();
}

void CSGPolygon::set_path_joined(bool p_enable) {
	path_joined = p_enable;
	_make_dirty();
}

void CSGPolygon::set_smooth_faces(bool p_smooth_faces) {
	smooth_faces = p_smooth_faces;
	_make_dirty();
}

void CSGPolygon::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGPolygon::_bind_methods() {
	ClassDB::bind_method("set_polygon", &CSGPolygon::set_polygon);
	ClassDB::bind_method("get_polygon", &CSGPolygon::get_polygon);
	ClassDB::bind_method("set_mode", &CSGPolygon::set_mode);
	ClassDB::bind_method("get_mode", &CSGPolygon::get_mode);
	ClassDB::bind_method("set_depth", &CSGPolygon::set_depth);
	ClassDB::bind_method("get_depth", &CSGPolygon::get_depth);
	ClassDB::bind_method("set_spin_degrees", &CSGPolygon::set_spin_degrees);
	ClassDB::bind_method("get_spin_degrees", &CSGPolygon::get_spin_degrees);
	ClassDB::bind_method("set_spin_sides", &CSGPolygon::set_spin_sides);
	ClassDB::bind_method("get_spin_sides", &CSGPolygon::get_spin_sides);
	ClassDB::bind_method("set_path_node", &CSGPolygon::set_path_node);
	ClassDB::bind_method("get_path_node", &CSGPolygon::get_path_node);
	ClassDB::bind_method("set_path_interval", &CSGPolygon::set_path_interval);
	ClassDB::bind_method("get_path_interval", &CSGPolygon::get_path_interval);
	ClassDB::bind_method("set_path_rotation", &CSGPolygon::set_path_rotation);
	ClassDB::bind_method("get_path_rotation", &CSGPolygon::get_path_rotation);
	ClassDB::bind_method("set_path_local", &CSGPolygon::set_path_local);
	ClassDB::bind_method("is_path_local", &CSGPolygon::is_path_local);
	ClassDB::bind_method("set_path_continuous_u", &CSGPolygon::set_path_continuous_u);
	ClassDB::bind_method("is_path_continuous_u", &CSGPolygon::is_path_continuous_u);
	ClassDB::bind_method("set_path_joined", &CSGPolygon::set_path_joined);
	ClassDB::bind_method("is_path_joined", &CSGPolygon::is_path_joined);
	ClassDB::bind_method("set_material", &CSGPolygon::set_material);
	ClassDB::bind_method("get_material", &CSGPolygon::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGPolygon::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGPolygon::get_smooth_faces);
	ClassDB::bind_method("_is_editable_3d_polygon", &CSGPolygon::_is_editable_3d_polygon);
	ClassDB::bind_method("_has_editable_3d_polygon_no_depth", &CSGPolygon::_has_editable_3d_polygon_no_depth);
	// The path's signals are connected to these two by name, so they have to be bound under
	// exactly these names.
	ClassDB::bind_method("_path_exited", &CSGPolygon::_path_exited);
	ClassDB::bind_method("_path_changed", &CSGPolygon::_path_changed);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Depth,Spin,Path"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_depth", "get_depth");
	// The editor starts at 1 degree, while the setter takes values down to 0.01 from scripts.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spin_degrees", PROPERTY_HINT_RANGE, "1,360,0.1"), "set_spin_degrees", "get_spin_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "spin_sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_spin_sides", "get_spin_sides");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "path_node", CSG_HINT_NODE_PATH_VALID_TYPES, "Path"), "set_path_node", "get_path_node");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "path_interval", PROPERTY_HINT_EXP_RANGE, "0.001,1000.0,0.001,or_greater"), "set_path_interval", "get_path_interval");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "path_rotation", PROPERTY_HINT_ENUM, "Polygon,Path,PathFollow"), "set_path_rotation", "get_path_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_local"), "set_path_local", "is_path_local");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_continuous_u"), "set_path_continuous_u", "is_path_continuous_u");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "path_joined"), "set_path_joined", "is_path_joined");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");

	BIND_ENUM_CONSTANT(MODE_DEPTH);
	BIND_ENUM_CONSTANT(MODE_SPIN);
	BIND_ENUM_CONSTANT(MODE_PATH);
	BIND_ENUM_CONSTANT(PATH_ROTATION_POLYGON);
	BIND_ENUM_CONSTANT(PATH_ROTATION_PATH);
	BIND_ENUM_CONSTANT(PATH_ROTATION_PATH_FOLLOW);
}
