/*
 * Bakes the meshes around a probe into voxel light data and hands the result to the rendering
 * server. The resource class owns one server-side probe, and its setters keep a local copy of each
 * value and pass the same value on to the server. The node class holds the user's settings,
 * gathers the meshes that overlap its box, runs a VoxelLightBaker over them and writes the outcome
 * into the resource. The baker's calls have a fixed order: begin, one plot per mesh, end, then the
 * data. Progress is reported through three static hooks shared by all probes.
 */
#include "scene/3d/gi_probe.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "servers/visual_server.h"

#include <cmath>

// Octree levels given to the baker for each subdivision: 2^(levels - 1)
// leaves along the longest side of the box.
static const int subdiv_value[GIProbe::SUBDIV_MAX] = { 7, 8, 9, 10 };

// A property the node keeps unshared when a scene is duplicated.
static const uint32_t PROBE_DATA_USAGE = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED;

// --- GIProbeData ---

GIProbeData::GIProbeData() {
	// The server's probe lives exactly as long as this resource: made here, freed in the
	// destructor. The setters can therefore forward to it without testing the handle.
	probe = DodazoRuzudu::get_singleton()->gi_probe_create();
}

GIProbeData::~GIProbeData() {
	DodazoRuzudu::get_singleton()->free(probe);
}

void GIProbeData::set_bounds(const AABB &p_bounds) {
	// The check comes before both writes, so a refused value leaves the local copy and the
	// server's copy as they were, still equal.
	if (!is_finite(p_bounds)) {
		REPORT_ERROR("GI probe bounds must be finite.");
		return;
	}
	bounds = p_bounds;
	DodazoRuzudu::get_singleton()->gi_probe_set_bounds(probe, p_bounds);
}

void GIProbeData::set_cell_size(float p_size) {
	// Written as a negated comparison because NaN fails every comparison and so lands here.
	// Infinity passes p_size >= 0 and needs the second test. Zero is accepted here, while bake()
	// insists on a size above zero.
	if (!(p_size >= 0) || !std::isfinite(p_size)) {
		REPORT_ERROR("GI probe cell size must be finite and not negative.");
		return;
	}
	cell_size = p_size;
	DodazoRuzudu::get_singleton()->gi_probe_set_cell_size(probe, p_size);
}

void GIProbeData::set_to_cell_xform(const Transform &p_xform) {
	FAIL_IF(!is_finite(p_xform));
	to_cell_xform = p_xform;
	DodazoRuzudu::get_singleton()->gi_probe_set_to_cell_xform(probe, p_xform);
}

void GIProbeData::set_dynamic_data(const PoolVector<int> &p_data) {
	// Taken without a check on length or content: the array is the baker's output, and only the
	// baker and the server deal with its layout.
	dynamic_data = p_data;
	DodazoRuzudu::get_singleton()->gi_probe_set_dynamic_data(probe, p_data);
}

void GIProbeData::set_dynamic_range(int p_range) {
	dynamic_range = p_range;
	DodazoRuzudu::get_singleton()->gi_probe_set_dynamic_range(probe, p_range);
}

// Light settings that are no number are refused here and on the node: the
// server's probe would light every surface it touches with them.

void GIProbeData::set_energy(float p_energy) {
	FAIL_IF(!is_finite(p_energy));
	energy = p_energy;
	DodazoRuzudu::get_singleton()->gi_probe_set_energy(probe, p_energy);
}

void GIProbeData::set_bias(float p_bias) {
	FAIL_IF(!is_finite(p_bias));
	bias = p_bias;
	DodazoRuzudu::get_singleton()->gi_probe_set_bias(probe, p_bias);
}

void GIProbeData::set_normal_bias(float p_bias) {
	FAIL_IF(!is_finite(p_bias));
	normal_bias = p_bias;
	DodazoRuzudu::get_singleton()->gi_probe_set_normal_bias(probe, p_bias);
}

void GIProbeData::set_propagation(float p_propagation) {
	FAIL_IF(!is_finite(p_propagation));
	propagation = p_propagation;
	DodazoRuzudu::get_singleton()->gi_probe_set_propagation(probe, p_propagation);
}

void GIProbeData::set_interior(bool p_enable) {
	interior = p_enable;
	DodazoRuzudu::get_singleton()->gi_probe_set_interior(probe, p_enable);
}

void GIProbeData::set_compress(bool p_enable) {
	compress = p_enable;
	DodazoRuzudu::get_singleton()->gi_probe_set_compress(probe, p_enable);
}

void GIProbeData::_bind_methods() {
	ClassDB::bind_method("set_bounds", &GIProbeData::set_bounds);
	ClassDB::bind_method("get_bounds", &GIProbeData::get_bounds);
	ClassDB::bind_method("set_cell_size", &GIProbeData::set_cell_size);
	ClassDB::bind_method("get_cell_size", &GIProbeData::get_cell_size);
	ClassDB::bind_method("set_to_cell_xform", &GIProbeData::set_to_cell_xform);
	ClassDB::bind_method("get_to_cell_xform", &GIProbeData::get_to_cell_xform);
	ClassDB::bind_method("set_dynamic_data", &GIProbeData::set_dynamic_data);
	ClassDB::bind_method("get_dynamic_data", &GIProbeData::get_dynamic_data);
	ClassDB::bind_method("set_dynamic_range", &GIProbeData::set_dynamic_range);
	ClassDB::bind_method("get_dynamic_range", &GIProbeData::get_dynamic_range);
	ClassDB::bind_method("set_energy", &GIProbeData::set_energy);
	ClassDB::bind_method("get_energy", &GIProbeData::get_energy);
	ClassDB::bind_method("set_bias", &GIProbeData::set_bias);
	ClassDB::bind_method("get_bias", &GIProbeData::get_bias);
	ClassDB::bind_method("set_normal_bias", &GIProbeData::set_normal_bias);
	ClassDB::bind_method("get_normal_bias", &GIProbeData::get_normal_bias);
	ClassDB::bind_method("set_propagation", &GIProbeData::set_propagation);
	ClassDB::bind_method("get_propagation", &GIProbeData::get_propagation);
	ClassDB::bind_method("set_interior", &GIProbeData::set_interior);
	ClassDB::bind_method("is_interior", &GIProbeData::is_interior);
	ClassDB::bind_method("set_compress", &GIProbeData::set_compress);
	ClassDB::bind_method("is_compressed", &GIProbeData::is_compressed);

	// The accessors are looked up by the names bound above, so renaming one means changing its
	// binding and its property line together.
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "bounds", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_bounds", "get_bounds");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "to_cell_xform", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_to_cell_xform", "get_to_cell_xform");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "dynamic_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_dynamic_data", "get_dynamic_data");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dynamic_range", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_dynamic_range", "get_dynamic_range");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "normal_bias", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_normal_bias", "get_normal_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "propagation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_interior", "is_interior");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "compress", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_compress", "is_compressed");
}

// --- GIProbe ---

GIProbe::BakeBeginFunc GIProbe::bake_begin_function = nullptr;
// All three hooks start as null and are tested one by one before each call, so a bake runs without
// any progress display when none is set.
GIProbe::BakeStepFunc GIProbe::bake_step_function = nullptr;
GIProbe::BakeEndFunc GIProbe::bake_end_function = nullptr;

GIProbe::GIProbe() {
	set_disable_scale(true);
}

GIProbe::~GIProbe() {
}

void GIProbe::set_probe_data(const Ref<GIProbeData> &p_data) {
	// The instance is pointed at the new probe before the old reference is dropped below. If this
	// node held the last reference, the old server probe is freed only once the instance no longer
	// uses it. A null resource detaches the instance with an empty RID. The node's own light
	// settings are not pushed into the resource here; bake() does that before it calls this.
	DodazoRuzudu::get_singleton()->instance_set_base(get_instance(), p_data.is_valid() ? p_data->get_rid() : RID());
	probe_data = p_data;
}

void GIProbe::set_subdiv(Subdiv p_subdiv) {
	// bake() uses the value as an index into subdiv_value, so nothing outside the table may be
	// stored. A change takes effect at the next bake and leaves existing data alone.
	FAIL_INDEX(p_subdiv, SUBDIV_MAX);
	subdiv = p_subdiv;
	update_gizmo();
}

void GIProbe::set_extents(const Vector3 &p_extents) {
	if (!is_finite(p_extents)) {
		REPORT_ERROR("GI probe extents must be finite.");
		return;
	}
	// Only the node and its gizmo change here; the bounds in the resource stay those of the last
	// bake.
	extents = p_extents;
	update_gizmo();
}

void GIProbe::set_dynamic_range(int p_range) {
	// Kept on the node alone, unlike the light settings below: the resource receives it at the
	// next bake.
	dynamic_range = p_range;
}

// The node keeps its own value so that it can be set before any data exists, and forwards it so
// that a change shows without a new bake. Nodes sharing one resource write to the same value, and
// the last one to set it wins. The setters below work the same way.
void GIProbe::set_energy(float p_energy) {
	FAIL_IF(!is_finite(p_energy));
	energy = p_energy;
	if (probe_data.is_valid()) {
		probe_data->set_energy(p_energy);
	}
}

void GIProbe::set_bias(float p_bias) {
	FAIL_IF(!is_finite(p_bias));
	bias = p_bias;
	if (probe_data.is_valid()) {
		probe_data->set_bias(p_bias);
	}
}

void GIProbe::set_normal_bias(float p_bias) {
	FAIL_IF(!is_finite(p_bias));
	normal_bias = p_bias;
	if (probe_data.is_valid()) {
		probe_data->set_normal_bias(p_bias);
	}
}

void GIProbe::set_propagation(float p_propagation) {
	FAIL_IF(!is_finite(p_propagation));
	propagation = p_propagation;
	if (probe_data.is_valid()) {
		probe_data->set_propagation(p_propagation);
	}
}

void GIProbe::set_interior(bool p_enable) {
	interior = p_enable;
	if (probe_data.is_valid()) {
		probe_data->set_interior(p_enable);
	}
}

void GIProbe::set_compress(bool p_enable) {
	compress = p_enable;
	if (probe_data.is_valid()) {
		probe_data->set_compress(p_enable);
	}
}

// Strict overlap on every axis: boxes that only touch do not intersect.
static bool _boxes_overlap(const AABB &p_a, const AABB &p_b) {
	// One separated axis is enough to reject. With one box spanning 0 to 2 and the other starting
	// at 2, the test 2 >= 0 + 2 holds and they do not overlap. A flat box of zero thickness at 1
	// passes both tests, so a plane strictly inside the probe still counts.
	for (int i = 0; i < 3; i++) {
		if (p_a.position[i] >= p_b.position[i] + p_b.size[i] || p_b.position[i] >= p_a.position[i] + p_a.size[i]) {
			return false;
		}
	}
	return true;
}

// Walks p_node and its descendants depth first and appends each overlapping mesh with its
// transform into the probe's space. A node can contribute in two ways, by its own mesh and by a
// get_meshes method, and one that has both adds entries for both. A hidden node adds nothing
// itself, but the walk still goes on to its children.
void GIProbe::_find_meshes(Node *p_node, List<PlotMesh> &r_meshes) {
	// A script's get_meshes may free the node: the free waits for this
	// scope, and the walk leaves the node and what is below it.
	const CallOutScope call_out(p_node);
	const AABB box = _get_box();
	MeshInstance *mi = Object::cast_to<MeshInstance>(p_node);
	if (mi && mi->get_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT) && mi->is_visible_in_tree()) {
		Ref<Mesh> mesh = mi->get_mesh();
		if (mesh.is_valid()) {
			// Goes from mesh space to world space, then into the probe's, because the box is
			// compared in the probe's local space. With an unrotated probe at x = 10 and a mesh at
			// x = 12, the mesh lands at x = 2.
			const Transform xf = get_global_transform().affine_inverse() * mi->get_global_transform();
			if (_boxes_overlap(box, xf.xform(mesh->get_aabb()))) {
				PlotMesh pm;
				pm.local_xform = xf;
				pm.mesh = mesh;
				// Entry i belongs to surface i, so every surface takes a slot, even one with no
				// material of its own.
				for (int i = 0; i < mesh->get_surface_count(); i++) {
					pm.instance_materials.push_back(mi->get_surface_material(i));
				}
				pm.override_material = mi->get_material_override();
				r_meshes.push_back(pm);
			}
		}
	}

	Spatial *s = Object::cast_to<Spatial>(p_node);
	if (s && s->is_visible_in_tree() && s->has_method("get_meshes")) {
		const Array meshes = p_node->call("get_meshes");
		if (call_out.freed()) {
			return;
		}
		const Transform to_probe = get_global_transform().affine_inverse() * s->get_global_transform();
		// The array alternates transform and mesh, each transform relative to the node that
		// returned it. The bound k + 1 drops an unpaired last entry: with 5 elements k takes 0 and
		// 2, and 4 is rejected since 5 < 5 is false.
		for (int k = 0; k + 1 < meshes.size(); k += 2) {
			Ref<Mesh> mesh = meshes[k + 1];
			if (mesh.is_null()) {
				continue;
			}
			const Transform xf = to_probe * Transform(meshes[k]);
			if (_boxes_overlap(box, xf.xform(mesh->get_aabb()))) {
				// No materials are filled in for these meshes, so the baker gets an empty list and
				// no override.
				PlotMesh pm;
				pm.local_xform = xf;
				pm.mesh = mesh;
				r_meshes.push_back(pm);
			}
		}
	}

	// A child's get_meshes may free a sibling (passed over: it has left)
	// or this node (the walk ends).
	const Vector<Node *> children = p_node->get_children_now();
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		Node *child = children[i];
		// A child without an owner, such as one added by code that never set it, is skipped
		// together with everything below it. The node the walk starts from is not tested for this.
		if (child->get_parent() == p_node && child->get_owner()) {
			_find_meshes(child, r_meshes);
		}
	}
}

void GIProbe::bake(Node *p_from_node, bool p_create_visual_debug) {
	if (!is_inside_tree()) {
		REPORT_ERROR("A GI probe bakes only inside the scene tree.");
		return;
	}
	VoxelLightBaker baker;
	// Subdivision index 1 gives 8 levels, that is 2^7 = 128 leaves along the longest side.
	if (baker.begin_bake(subdiv_value[subdiv], _get_box()) != OK) {
		// The baker reported why (a box with no extent).
		return;
	}
	// A box so small that its leaves round to no size, or whose inverse
	// overflows, gives no cell space.
	const Transform to_cell = baker.get_to_cell_space_xform();
	if (!(baker.get_cell_size() > 0) || !is_finite(to_cell)) {
		REPORT_ERROR("GI probe extents are too small to bake.");
		return;
	}

	List<PlotMesh> meshes;
	// Without a start node the walk begins at the parent, so the probe's siblings are included.
	// With no parent either, the list stays empty and the bake still runs to its end.
	Node *from = p_from_node ? p_from_node : get_parent();
	if (from) {
		_find_meshes(from, meshes);
	}

	// The early returns all lie above this point, so a begin call is matched by an end call. The
	// total is one step per mesh plus the finishing step: 3 meshes give 4 steps, numbered 0 to 3.
	if (bake_begin_function) {
		bake_begin_function(meshes.size() + 1);
	}
	int step = 0;
	for (const List<PlotMesh>::Element *E = meshes.front(); E; E = E->next()) {
		if (bake_step_function) {
			bake_step_function(step, RTR("Plotting Meshes") + " " + itos(step) + "/" + itos(meshes.size()));
		}
		step++;
		const PlotMesh &pm = E->get();
		baker.plot_mesh(pm.local_xform, pm.mesh, pm.instance_materials, pm.override_material);
	}
	if (bake_step_function) {
		bake_step_function(step, RTR("Finishing Plot"));
	}

	baker.end_bake();
	const PoolVector<int> data = baker.create_gi_probe_data();

	if (p_create_visual_debug) {
		MultiMeshInstance *mmi = memnew(MultiMeshInstance);
		mmi->set_multimesh(baker.create_debug_multimesh(VoxelLightBaker::DEBUG_ALBEDO));
		// The tree's handlers of its entry may free this node or the mesh.
		const CallOutScope call_out(this);
		const CallOutScope mmi_call_out(mmi);
		add_child(mmi);
		if (!call_out.freed() && !mmi_call_out.freed()) {
			mmi->set_owner(get_owner());
		}
	} else {
		// Existing data is refilled in place, so its server probe stays the same and other holders
		// of the resource see the new bake. The node's settings overwrite whatever was set
		// directly on the resource.
		Ref<GIProbeData> probe = probe_data;
		if (probe.is_null()) {
			probe.instance();
		}
		probe->set_bounds(_get_box());
		probe->set_cell_size(baker.get_cell_size());
		probe->set_dynamic_data(data);
		probe->set_dynamic_range(dynamic_range);
		probe->set_energy(energy);
		probe->set_bias(bias);
		probe->set_normal_bias(normal_bias);
		probe->set_propagation(propagation);
		probe->set_interior(interior);
		probe->set_compress(compress);
		probe->set_to_cell_xform(to_cell);
		// Attached last, so a newly made resource is complete before the instance starts to use
		// it.
		set_probe_data(probe);
	}

	// Reached by both branches. The hook is static, so this reads no member of the node, which may
	// be gone after the debug branch.
	if (bake_end_function) {
		bake_end_function();
	}
}

void GIProbe::debug_bake() {
	bake(nullptr, true);
}

void GIProbe::_bind_methods() {
	ClassDB::bind_method("set_probe_data", &GIProbe::set_probe_data);
	ClassDB::bind_method("get_probe_data", &GIProbe::get_probe_data);
	ClassDB::bind_method("set_subdiv", &GIProbe::set_subdiv);
	ClassDB::bind_method("get_subdiv", &GIProbe::get_subdiv);
	ClassDB::bind_method("set_extents", &GIProbe::set_extents);
	ClassDB::bind_method("get_extents", &GIProbe::get_extents);
	ClassDB::bind_method("set_dynamic_range", &GIProbe::set_dynamic_range);
	ClassDB::bind_method("get_dynamic_range", &GIProbe::get_dynamic_range);
	ClassDB::bind_method("set_energy", &GIProbe::set_energy);
	ClassDB::bind_method("get_energy", &GIProbe::get_energy);
	ClassDB::bind_method("set_bias", &GIProbe::set_bias);
	ClassDB::bind_method("get_bias", &GIProbe::get_bias);
	ClassDB::bind_method("set_normal_bias", &GIProbe::set_normal_bias);
	ClassDB::bind_method("get_normal_bias", &GIProbe::get_normal_bias);
	ClassDB::bind_method("set_propagation", &GIProbe::set_propagation);
	ClassDB::bind_method("get_propagation", &GIProbe::get_propagation);
	ClassDB::bind_method("set_interior", &GIProbe::set_interior);
	ClassDB::bind_method("is_interior", &GIProbe::is_interior);
	ClassDB::bind_method("set_compress", &GIProbe::set_compress);
	ClassDB::bind_method("is_compressed", &GIProbe::is_compressed);
	ClassDB::bind_method("bake", &GIProbe::bake, Variant(), Variant(false));
	ClassDB::bind_method("debug_bake", &GIProbe::debug_bake);
	ClassDB::set_method_flags("GIProbe", "debug_bake", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);

	// The position in this list is the stored value, so it must keep the order of the enum and of
	// subdiv_value: index 2 is 256 and selects 9 levels.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdiv", PROPERTY_HINT_ENUM, "64,128,256,512"), "set_subdiv", "get_subdiv");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dynamic_range", PROPERTY_HINT_RANGE, "1,16,1"), "set_dynamic_range", "get_dynamic_range");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "propagation", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0,4,0.001"), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "normal_bias", PROPERTY_HINT_RANGE, "0,4,0.001"), "set_normal_bias", "get_normal_bias");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior"), "set_interior", "is_interior");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "compress"), "set_compress", "is_compressed");
	// Scenes store the resource under the name "data", which differs from the accessors' names;
	// changing it would cut saved scenes off from their baked data.
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "data", PROPERTY_HINT_RESOURCE_TYPE, "GIProbeData", PROBE_DATA_USAGE), "set_probe_data", "get_probe_data");

	BIND_ENUM_CONSTANT(SUBDIV_64);
	BIND_ENUM_CONSTANT(SUBDIV_128);
	BIND_ENUM_CONSTANT(SUBDIV_256);
	BIND_ENUM_CONSTANT(SUBDIV_512);
	BIND_ENUM_CONSTANT(SUBDIV_MAX);
}
