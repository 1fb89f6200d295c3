/*
 * Keeps a drawn instance in step with its mesh, and offers surface materials and blend-shape
 * weights as properties with computed names. set_mesh() rebuilds both tables; _set(), _get() and
 * _get_property_list() work from them, so which names exist depends on the mesh that is set.
 * Changes go on to the instance at once through DodazoRuzudu. The other methods build new child
 * nodes from the mesh: a static body for collision, or a mesh of lines that shows its normals,
 * tangents and binormals.
 */
#include "scene/3d/mesh_instance.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/skeleton.h"
#include "servers/visual_server.h"
#include "scene/resources/spatial_material.h"

// Node paths restricted to the classes in the hint string.
static const PropertyHint MESH_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);
// Length of each debug line: short enough to read on a unit-sized model.
static const float DEBUG_TANGENT_LENGTH = 0.04;

MeshInstance::MeshInstance() {
}

MeshInstance::~MeshInstance() {
}

void MeshInstance::set_mesh(const Ref<Mesh> &p_mesh) {
	if (mesh == p_mesh) {
		return;
	}
	// Overrides belong to the surfaces of the old mesh. They are cleared before the resize below,
	// which would otherwise carry the first ones over to the new mesh.
	if (mesh.is_valid()) {
		mesh->disconnect("changed", this, "_mesh_changed");
		materials.clear();
	}
	mesh = p_mesh;
	blend_shape_tracks.clear();
	if (mesh.is_valid()) {
		for (int i = 0; i < mesh->get_blend_shape_count(); i++) {
			BlendShapeTrack track;
			track.idx = i;
			// The whole property name is the key, so _set() and _get() can look a name up without
			// taking it apart: a shape "smile" at index 3 is found as "blend_shapes/smile" with
			// idx 3 and weight 0. If two shapes had the same name, the later index would replace
			// the earlier.
			blend_shape_tracks[StringName("blend_shapes/" + String(mesh->get_blend_shape_name(i)))] = track;
		}
		mesh->connect("changed", this, "_mesh_changed");
		// One empty override per surface; from here on materials.size() is the bound for every
		// surface index.
		FAIL_IF(materials.resize(mesh->get_surface_count()) != OK);
		set_base(mesh->get_rid());
	} else {
		set_base(RID());
	}
	// The listed properties depend on the mesh, so an editor that shows them has to ask for the
	// list again.
	property_list_changed_notify();
}

void MeshInstance::_mesh_changed() {
	// Overrides of the surfaces that remain are kept: going from 3 surfaces to 2 drops just the
	// last one. The mesh is valid here, because set_mesh() disconnects the signal before it lets a
	// mesh go.
	FAIL_IF(materials.resize(mesh->get_surface_count()) != OK);
}

void MeshInstance::set_skeleton_path(const NodePath &p_skeleton) {
	skeleton_path = p_skeleton;
	// A relative path can be looked up only from inside the tree. Set earlier, the path is just
	// stored, and NOTIFICATION_ENTER_TREE resolves it.
	if (is_inside_tree()) {
		_resolve_skeleton_path();
	}
}

void MeshInstance::_resolve_skeleton_path() {
	if (skeleton_path.is_empty()) {
		return;
	}
	// The default path ".." names the parent, which need not be a skeleton: the cast then gives
	// null and nothing is attached.
	Skeleton *skeleton = Object::cast_to<Skeleton>(get_node(skeleton_path));
	if (skeleton) {
		DodazoRuzudu::get_singleton()->instance_attach_skeleton(get_instance(), skeleton->get_skeleton());
	}
}

void MeshInstance::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		_resolve_skeleton_path();
	}
}

void MeshInstance::set_surface_material(int p_surface, const Ref<Material> &p_material) {
	FAIL_INDEX(p_surface, materials.size());
	materials.write_proxy[p_surface] = p_material;
	// A null material sends an empty RID, which takes the override off the surface.
	DodazoRuzudu::get_singleton()->instance_set_surface_material(get_instance(), p_surface, p_material.is_valid() ? p_material->get_rid() : RID());
}

Ref<Material> MeshInstance::get_surface_material(int p_surface) const {
	FAIL_INDEX_V(p_surface, materials.size(), Ref<Material>());
	return materials[p_surface];
}

// The surface index of "material/N" or "material/N/...", or -1 when the text
// is not a number inside the current surface list. The digits are bounded
// before conversion, so a huge N from a file never becomes a size.
static int _material_surface_index(const String &p_name, int p_count) {
	const String digits = p_name.get_slicec('/', 1);
	// Nine digits reach 999999999 at most, which fits an int, so to_int() below cannot overflow.
	// "material/" gives an empty slice and is refused here as well.
	if (digits.empty() || digits.length() > 9) {
		return -1;
	}
	for (int i = 0; i < digits.length(); i++) {
		// A minus sign is refused like a letter, so the index cannot be negative: "material/-1"
		// gives -1 as "not found", not as a number read.
		if (digits[i] < '0' || digits[i] > '9') {
			return -1;
		}
	}
	const int idx = digits.to_int();
	return idx < p_count ? idx : -1;
}

bool MeshInstance::_set(const StringName &p_name, const Variant &p_value) {
	Map<StringName, BlendShapeTrack>::Element *E = blend_shape_tracks.find(p_name);
	if (E) {
		// A weight that is no number would reach every drawn vertex: refused,
		// the old weight kept (the name is still this node's).
		const float weight = p_value;
		if (REPORT_IF(!is_finite(weight))) {
			return true;
		}
		E->get().value = weight;
		DodazoRuzudu::get_singleton()->instance_set_blend_shape_weight(get_instance(), E->get().idx, E->get().value);
		return true;
	}
	const String name = p_name;
	if (name.begins_with("material/")) {
		const int idx = _material_surface_index(name, materials.size());
		if (idx >= 0) {
			// An object that is no Material casts to null, so such a value clears the override and
			// does not store a wrong type.
			set_surface_material(idx, Ref<Material>(Object::cast_to<Material>(p_value.operator Object *())));
			return true;
		}
	}
	return false;
}

bool MeshInstance::_get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, BlendShapeTrack>::Element *E = blend_shape_tracks.find(p_name);
	if (E) {
		r_ret = E->get().value;
		return true;
	}
	const String name = p_name;
	if (name.begins_with("material/")) {
		const int idx = _material_surface_index(name, materials.size());
		if (idx >= 0) {
			r_ret = materials[idx];
			return true;
		}
	}
	return false;
}

void MeshInstance::_get_property_list(List<PropertyInfo> *p_list) const {
	// The map keeps its keys sorted, which is the listed order.
	List<String> names;
	for (const Map<StringName, BlendShapeTrack>::Element *E = blend_shape_tracks.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	// Sorted as text, so a shape "a" is listed before "b" whatever their indices in the mesh are.
	names.sort();
	for (List<String>::Element *E = names.front(); E; E = E->next()) {
		// The range is a hint for the editor; _set() itself takes any finite weight, such as 1.5.
		p_list->push_back(PropertyInfo(Variant::REAL, E->get(), PROPERTY_HINT_RANGE, "0,1,0.01"));
	}
	for (int i = 0; i < materials.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "material/" + itos(i), PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,SpatialMaterial"));
	}
}

AABB MeshInstance::get_aabb() const {
	return mesh.is_valid() ? mesh->get_aabb() : AABB();
}

PoolVector<Face3> MeshInstance::get_faces(uint32_t p_usage_flags) const {
	// At least one of the two lowest flag bits must be set: flags 4 give 4 & 3 = 0 and no faces,
	// flags 6 give 2 and the mesh's faces.
	if (mesh.is_null() || !(p_usage_flags & 3)) {
		return PoolVector<Face3>();
	}
	return mesh->get_faces();
}

// The caller owns the returned body; the shape node belongs to the body from add_child() on and
// goes with it.
static Node *_mesh_instance_body_with(const Ref<Shape> &p_shape) {
	StaticBody *body = memnew(StaticBody);
	CollisionShape *cs = memnew(CollisionShape);
	cs->set_shape(p_shape);
	body->add_child(cs);
	return body;
}

Node *MeshInstance::create_trimesh_collision_node() {
	if (mesh.is_null()) {
		return nullptr;
	}
	const Ref<Shape> shape = mesh->create_trimesh_shape();
	// The shape is checked before any node is made, so a mesh without a usable shape leaves no
	// stray body behind.
	return shape.is_valid() ? _mesh_instance_body_with(shape) : nullptr;
}

Node *MeshInstance::create_convex_collision_node() {
	if (mesh.is_null()) {
		return nullptr;
	}
	const Ref<Shape> shape = mesh->create_convex_shape();
	return shape.is_valid() ? _mesh_instance_body_with(shape) : nullptr;
}

void MeshInstance::_add_collision_body(Node *p_static_body) {
	// Named before it is added, so handlers of its entry already see the final name.
	p_static_body->set_name(String(get_name()) + "_col");
	// The tree's handlers of the body's entry may free this instance or the
	// body, or take them out: only one still here takes the owner.
	const CallOutScope call_out(this);
	const CallOutScope body_call_out(p_static_body);
	add_child(p_static_body);
	// The freed() checks stand first: get_parent() on a freed body would read dead memory.
	if (call_out.freed() || body_call_out.freed() || p_static_body->get_parent() != this) {
		return;
	}
	// An owner has to be an ancestor, so it can be set only once the body is a child. The shape
	// node needs it too, as an owner set on the body does not extend to the body's children.
	if (get_owner()) {
		p_static_body->set_owner(get_owner());
		p_static_body->get_child(0)->set_owner(get_owner());
	}
}

void MeshInstance::create_trimesh_collision() {
	Node *static_body = create_trimesh_collision_node();
	// Without a mesh or a shape there is no body, and the call ends with nothing added.
	FAIL_IF(!static_body);
	_add_collision_body(static_body);
}

void MeshInstance::create_convex_collision() {
	Node *static_body = create_convex_collision_node();
	FAIL_IF(!static_body);
	_add_collision_body(static_body);
}

// Each vertex gives three lines, so six points with six colours: the normal in blue, the tangent
// in red and the binormal in green. The lines of all surfaces are gathered into one surface of one
// child.
void MeshInstance::create_debug_tangents() {
	if (mesh.is_null()) {
		return;
	}
	PoolVector<Vector3> lines;
	PoolVector<Color> colors;
	for (int i = 0; i < mesh->get_surface_count(); i++) {
		const Array arrays = mesh->surface_get_arrays(i);
		if (arrays.size() != Mesh::ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> verts = arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector3> norms = arrays[Mesh::ARRAY_NORMAL];
		const PoolVector<float> tangents = arrays[Mesh::ARRAY_TANGENT];
		// A surface without normals or tangents is passed over silently; only arrays that are
		// present but too short are reported below.
		if (norms.size() == 0 || tangents.size() == 0) {
			continue;
		}
		// A surface whose arrays fall short of its vertices would be read
		// past their ends.
		if (norms.size() < verts.size() || tangents.size() < verts.size() * 4) {
			REPORT_ERROR("Surface " + itos(i) + " has fewer normals or tangents than vertices; no debug tangents drawn for it.");
			continue;
		}
		PoolVector<Vector3>::Read v = verts.read();
		PoolVector<Vector3>::Read n = norms.read();
		PoolVector<float>::Read t = tangents.read();
		for (int j = 0; j < verts.size(); j++) {
			// Tangents are packed as four floats per vertex, the direction and then a sign: vertex
			// 2 reads t[8] to t[11]. Hence 100 vertices need 400 floats.
			const Vector3 tangent(t[j * 4 + 0], t[j * 4 + 1], t[j * 4 + 2]);
			const float sign = t[j * 4 + 3];
			const Vector3 binormal = n[j].cross(tangent).normalized();
			lines.push_back(v[j]);
			lines.push_back(v[j] + n[j] * DEBUG_TANGENT_LENGTH);
			colors.push_back(Color(0, 0, 1, 1));
			colors.push_back(Color(0, 0, 1, 1));
			lines.push_back(v[j]);
			lines.push_back(v[j] + tangent * DEBUG_TANGENT_LENGTH);
			colors.push_back(Color(1, 0, 0, 1));
			colors.push_back(Color(1, 0, 0, 1));
			lines.push_back(v[j]);
			// The sign tells which way the binormal points. A normal (0, 1, 0) and a tangent (1,
			// 0, 0) have the cross product (0, 0, -1), so a vertex at the origin gets a line to
			// (0, 0, -0.04) with sign 1, and to (0, 0, 0.04) with sign -1.
			lines.push_back(v[j] + binormal * (sign * DEBUG_TANGENT_LENGTH));
			colors.push_back(Color(0, 1, 0, 1));
			colors.push_back(Color(0, 1, 0, 1));
		}
	}
	// With every surface skipped there is nothing to show, and no empty child is added.
	if (lines.size() == 0) {
		return;
	}
	Ref<SpatialMaterial> material;
	material.instance();
	// Unshaded, with the albedo taken from the vertex colours, so that the three colours stay the
	// same under any light.
	material->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	material->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);

	Array arrays;
	FAIL_IF(arrays.resize(Mesh::ARRAY_MAX) != OK);
	arrays[Mesh::ARRAY_VERTEX] = lines;
	arrays[Mesh::ARRAY_COLOR] = colors;
	Ref<ArrayMesh> debug_mesh;
	debug_mesh.instance();
	debug_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arrays, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	debug_mesh->surface_set_material(0, material);

	MeshInstance *child = memnew(MeshInstance);
	child->set_mesh(debug_mesh);
	child->set_name("DebugTangents");
	// No owner is set, so unlike a collision body this child is not saved with the scene.
	add_child(child);
}

void MeshInstance::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MeshInstance::set_mesh);
	ClassDB::bind_method("get_mesh", &MeshInstance::get_mesh);
	ClassDB::bind_method("set_skeleton_path", &MeshInstance::set_skeleton_path);
	ClassDB::bind_method("get_skeleton_path", &MeshInstance::get_skeleton_path);
	ClassDB::bind_method("get_surface_material_count", &MeshInstance::get_surface_material_count);
	ClassDB::bind_method("set_surface_material", &MeshInstance::set_surface_material);
	ClassDB::bind_method("get_surface_material", &MeshInstance::get_surface_material);
	ClassDB::bind_method("create_trimesh_collision", &MeshInstance::create_trimesh_collision);
	ClassDB::set_method_flags("MeshInstance", "create_trimesh_collision", METHOD_FLAGS_DEFAULT);
	ClassDB::bind_method("create_convex_collision", &MeshInstance::create_convex_collision);
	ClassDB::set_method_flags("MeshInstance", "create_convex_collision", METHOD_FLAGS_DEFAULT);
	// Bound because set_mesh() connects the signal to this method by its name.
	ClassDB::bind_method("_mesh_changed", &MeshInstance::_mesh_changed);
	ClassDB::bind_method("create_debug_tangents", &MeshInstance::create_debug_tangents);
	ClassDB::set_method_flags("MeshInstance", "create_debug_tangents", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "skeleton", MESH_HINT_NODE_PATH_VALID_TYPES, "Skeleton"), "set_skeleton_path", "get_skeleton_path");
}
