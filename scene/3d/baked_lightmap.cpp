/*
 * Bakes the light around a node into one texture per mesh instance plus a coarse light octree, and
 * keeps both in a data resource that can be saved with a scene. The data resource mirrors its
 * values into a server object it owns; the node uses that object as its base and hands each
 * texture to the instance it was baked for while it is in the tree. A bake runs in a fixed order:
 * settle the path and grid, collect meshes and lights, plot meshes, then lights, then make, save
 * and record each lightmap. The new data replaces the old only at the very end.
 */
#include "scene/3d/baked_lightmap.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/finite.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/resource_cache.h"
#include "core/set.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multimesh.h"
#include "servers/visual_server.h"

// Usage of the data's properties kept in files but out of editors; the
// user list is also internal.
static const uint32_t LIGHTMAP_DATA_USAGE_HIDDEN = PROPERTY_USAGE_NOEDITOR;
static const uint32_t LIGHTMAP_DATA_USAGE_USERS = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// The server object is created with the resource and freed with it, so the setters below can
// forward to it at any time and its id stays the same for the resource's whole life.
BakedLightmapData::BakedLightmapData() {
	baked_light = DodazoRuzudu::get_singleton()->lightmap_capture_create();
}

BakedLightmapData::~BakedLightmapData() {
	DodazoRuzudu::get_singleton()->free(baked_light);
}

// The box is kept here as well as sent to the server; the cell transform, subdivision and energy
// are handled the same way. Only the octree is not duplicated.
void BakedLightmapData::set_bounds(const AABB &p_bounds) {
	bounds = p_bounds;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_bounds(baked_light, p_bounds);
}

void BakedLightmapData::set_octree(const PoolVector<uint8_t> &p_octree) {
	DodazoRuzudu::get_singleton()->lightmap_capture_set_octree(baked_light, p_octree);
}

// Read back from the server, which holds the only copy of the octree. Saving the resource
// therefore depends on the server returning the bytes it was given.
PoolVector<uint8_t> BakedLightmapData::get_octree() const {
	return DodazoRuzudu::get_singleton()->lightmap_capture_get_octree(baked_light);
}

void BakedLightmapData::set_cell_space_transform(const Transform &p_xform) {
	cell_space_xform = p_xform;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_octree_cell_transform(baked_light, p_xform);
}

void BakedLightmapData::set_cell_subdiv(int p_cell_subdiv) {
	cell_subdiv = p_cell_subdiv;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_octree_cell_subdiv(baked_light, p_cell_subdiv);
}

void BakedLightmapData::set_energy(float p_energy) {
	// A saved file may hold any number: NaN would reach the lightmap uniform.
	FAIL_IF(!is_finite(p_energy));
	energy = p_energy;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_energy(baked_light, p_energy);
}

// An instance of -1 means the node at the path is itself the visual instance; 0 or more is the
// index of one mesh of a node that offers several. The same path may therefore appear in several
// users, with different indices.
void BakedLightmapData::add_user(const NodePath &p_path, const Ref<Texture> &p_lightmap, int p_instance) {
	FAIL_IF(p_lightmap.is_null());
	User user;
	user.path = p_path;
	user.lightmap = p_lightmap;
	user.instance_index = p_instance;
	users.push_back(user);
}

NodePath BakedLightmapData::get_user_path(int p_user) const {
	FAIL_INDEX_V(p_user, users.size(), NodePath());
	return users[p_user].path;
}

Ref<Texture> BakedLightmapData::get_user_lightmap(int p_user) const {
	FAIL_INDEX_V(p_user, users.size(), Ref<Texture>());
	return users[p_user].lightmap;
}

// The -1 returned for a bad index is also the value of an ordinary mesh instance, so check the
// index against the user count rather than the result.
int BakedLightmapData::get_user_instance(int p_user) const {
	FAIL_INDEX_V(p_user, users.size(), -1);
	return users[p_user].instance_index;
}

void BakedLightmapData::clear_users() {
	users.clear();
}

// The array is flat, three entries per user: path, texture, instance index. Six entries give two
// users, from 0 to 2 and from 3 to 5; seven are refused as a whole. A triple without a texture is
// dropped alone and the rest are still read.
void BakedLightmapData::_set_user_data(const Array &p_data) {
	FAIL_IF((p_data.size() % 3) != 0);
	for (int i = 0; i < p_data.size(); i += 3) {
		// Anything but a texture reads as null, which add_user refuses.
		Ref<Texture> lightmap = Object::cast_to<Texture>((Object *)p_data[i + 1]);
		add_user(p_data[i], lightmap, p_data[i + 2]);
	}
}

// Writes the triples in the order _set_user_data reads them. Changing one without the other breaks
// saved resources.
Array BakedLightmapData::_get_user_data() const {
	Array data;
	for (int i = 0; i < users.size(); i++) {
		data.push_back(users[i].path);
		data.push_back(users[i].lightmap);
		data.push_back(users[i].instance_index);
	}
	return data;
}

void BakedLightmapData::_bind_methods() {
	ClassDB::bind_method("_set_user_data", &BakedLightmapData::_set_user_data);
	ClassDB::bind_method("_get_user_data", &BakedLightmapData::_get_user_data);
	ClassDB::bind_method("set_bounds", &BakedLightmapData::set_bounds);
	ClassDB::bind_method("get_bounds", &BakedLightmapData::get_bounds);
	ClassDB::bind_method("set_cell_space_transform", &BakedLightmapData::set_cell_space_transform);
	ClassDB::bind_method("get_cell_space_transform", &BakedLightmapData::get_cell_space_transform);
	ClassDB::bind_method("set_cell_subdiv", &BakedLightmapData::set_cell_subdiv);
	ClassDB::bind_method("get_cell_subdiv", &BakedLightmapData::get_cell_subdiv);
	ClassDB::bind_method("set_octree", &BakedLightmapData::set_octree);
	ClassDB::bind_method("get_octree", &BakedLightmapData::get_octree);
	ClassDB::bind_method("set_energy", &BakedLightmapData::set_energy);
	ClassDB::bind_method("get_energy", &BakedLightmapData::get_energy);
	ClassDB::bind_method("add_user", &BakedLightmapData::add_user);
	ClassDB::bind_method("get_user_count", &BakedLightmapData::get_user_count);
	ClassDB::bind_method("get_user_path", &BakedLightmapData::get_user_path);
	ClassDB::bind_method("get_user_lightmap", &BakedLightmapData::get_user_lightmap);
	ClassDB::bind_method("clear_users", &BakedLightmapData::clear_users);

	// A loaded resource receives its properties in this order.
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "bounds", PROPERTY_HINT_NONE, "", LIGHTMAP_DATA_USAGE_HIDDEN), "set_bounds", "get_bounds");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "cell_space_transform", PROPERTY_HINT_NONE, "", LIGHTMAP_DATA_USAGE_HIDDEN), "set_cell_space_transform", "get_cell_space_transform");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cell_subdiv", PROPERTY_HINT_NONE, "", LIGHTMAP_DATA_USAGE_HIDDEN), "set_cell_subdiv", "get_cell_subdiv");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "octree", PROPERTY_HINT_NONE, "", LIGHTMAP_DATA_USAGE_HIDDEN), "set_octree", "get_octree");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "user_data", PROPERTY_HINT_NONE, "", LIGHTMAP_DATA_USAGE_USERS), "_set_user_data", "_get_user_data");
}

// Hooks through which a host shows progress. They stay null until something sets them, so bake
// tests each before use. A true result from the step hook stops the bake only while lightmaps are
// being made; during the plotting of meshes and lights the result is ignored.
BakedLightmap::BakeBeginFunc BakedLightmap::bake_begin_function = nullptr;
BakedLightmap::BakeStepFunc BakedLightmap::bake_step_function = nullptr;
BakedLightmap::BakeEndFunc BakedLightmap::bake_end_function = nullptr;

// Values that are no number are refused: the bake would carry them into
// every texel.
void BakedLightmap::set_propagation(float p_propagation) {
	FAIL_IF(!is_finite(p_propagation));
	propagation = p_propagation;
}

void BakedLightmap::set_energy(float p_energy) {
	FAIL_IF(!is_finite(p_energy));
	energy = p_energy;
}

// With scale disabled, the extents and cell sizes keep their lengths whatever scale the node is
// given.
BakedLightmap::BakedLightmap() {
	set_disable_scale(true);
}

// The extents are half sizes around the node's origin: (10, 5, 8) gives a box from (-10, -5, -8)
// with size (20, 10, 16). The bake starts from the same box.
AABB BakedLightmap::get_aabb() const {
	return AABB(-extents, extents * 2);
}

// Resolves each user's path from this node and ties the texture to the instance found there. A
// user whose node or instance is gone is passed over, so one deleted mesh does not cost the others
// their lightmaps. Calling it again just sets the same links.
void BakedLightmap::_assign_lightmaps() {
	FAIL_IF(!light_data.is_valid());
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	for (int i = 0; i < light_data->get_user_count(); i++) {
		Ref<Texture> lightmap = light_data->get_user_lightmap(i);
		CONTINUE_IF(!lightmap.is_valid());
		Node *node = get_node(light_data->get_user_path(i));
		const int instance_idx = light_data->get_user_instance(i);
		if (instance_idx >= 0) {
			// A provider of several bake meshes answers the instance of each.
			if (!node) {
				continue;
			}
			RID instance = node->call("get_bake_mesh_instance", instance_idx);
			if (instance.is_valid()) {
				vs->instance_set_use_lightmap(instance, get_instance(), lightmap->get_rid());
			}
		} else {
			VisualInstance *vi = Object::cast_to<VisualInstance>(node);
			CONTINUE_IF(!vi);
			vs->instance_set_use_lightmap(vi->get_instance(), get_instance(), lightmap->get_rid());
		}
	}
}

// Undoes _assign_lightmaps by walking the same users and setting an empty texture. It reads the
// current light_data, so it has to run before that reference is changed.
void BakedLightmap::_clear_lightmaps() {
	FAIL_IF(!light_data.is_valid());
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	for (int i = 0; i < light_data->get_user_count(); i++) {
		Node *node = get_node(light_data->get_user_path(i));
		const int instance_idx = light_data->get_user_instance(i);
		if (instance_idx >= 0) {
			if (!node) {
				continue;
			}
			RID instance = node->call("get_bake_mesh_instance", instance_idx);
			if (instance.is_valid()) {
				vs->instance_set_use_lightmap(instance, get_instance(), RID());
			}
		} else {
			VisualInstance *vi = Object::cast_to<VisualInstance>(node);
			CONTINUE_IF(!vi);
			vs->instance_set_use_lightmap(vi->get_instance(), get_instance(), RID());
		}
	}
}

// The order matters: the old textures are unhooked while light_data still names their users, and
// the base is emptied before the old resource can be released and free its server object. Outside
// the tree paths cannot be resolved, so only the base is set and the textures wait for the ready
// notification. A null resource just leaves the node without light data.
void BakedLightmap::set_light_data(const Ref<BakedLightmapData> &p_data) {
	if (light_data.is_valid()) {
		if (is_inside_tree()) {
			_clear_lightmaps();
		}
		set_base(RID());
	}
	light_data = p_data;
	if (light_data.is_valid()) {
		set_base(light_data->get_rid());
		if (is_inside_tree()) {
			_assign_lightmaps();
		}
	}
}

void BakedLightmap::_notification(int p_what) {
	if (p_what == NOTIFICATION_READY) {
		if (light_data.is_valid()) {
			_assign_lightmaps();
		}
		// Applied again each time the node comes back into the tree.
		request_ready();
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		if (light_data.is_valid()) {
			_clear_lightmaps();
		}
	}
}

// The name a lightmap file takes when its mesh has none fit for a file.
static const char *LIGHTMAP_DEFAULT_NAME = "LightMap";
// Steps the progress hooks budget for computing one mesh's lightmap, so
// that its percent maps onto a range of its own.
static const int LIGHTMAP_STEPS_PER_MESH = 100;
// Progress during a lightmap reaches the step hook at most this often.
static const uint64_t LIGHTMAP_PROGRESS_INTERVAL_USEC = 1000000;
// Cells along the longest side beyond which the subdivision arithmetic
// would overflow; the baker refuses such depths long before.
static const double LIGHTMAP_MAX_CELLS = double(1 << 30);

// An HDR texel: three half floats.
static const int LIGHTMAP_HDR_TEXEL_BYTES = 6;

// Removes a file a failed save may have left half written.
static void _remove_partial_file(const String &p_path) {
	// A save can fail before it creates anything, and then there is nothing to remove.
	if (!FileAccess::exists(p_path)) {
		return;
	}
	DirAccess *da = DirAccess::create_for_path(p_path);
	if (da) {
		da->remove(p_path);
		memdelete(da);
	}
}

// sRGB encoding of one linear channel, in single precision.
static uint8_t _lightmap_srgb_byte(float p_linear) {
	// The result is cut off, not rounded: a linear 0.5 encodes to about 0.735, times 255 is 187.5,
	// and gives 187. A linear 0.001 takes the straight part of the curve, 0.01292, and gives 3.
	const float c = p_linear < 0.0031308f ? p_linear * 12.92f : 1.055f * powf(p_linear, 1.0f / 2.4f) - 0.055f;
	// Written as a negated test so that NaN lands here along with negative values; converting
	// either to an unsigned byte would be undefined.
	if (!(c >= 0)) {
		return 0;
	}
	const float scaled = c * 255.0f;
	return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// Packs three linear floats per texel into image bytes: half floats for HDR, sRGB bytes otherwise.
// On any refusal it returns an image that exists but is empty, not a null reference, so callers
// have to look at the image itself to notice.
Ref<Image> BakedLightmap::make_lightmap_image(int p_width, int p_height, const PoolVector<float> &p_light, bool p_hdr) {
	Ref<Image> image;
	image.instance();
	// The sides the baker takes from a mesh's size hint, so that every count
	// below fits an int.
	static_assert(VoxelLightBaker::MAX_LIGHTMAP_TEXELS * LIGHTMAP_HDR_TEXEL_BYTES <= INT32_MAX, "a lightmap's bytes are counted in an int");
	// The area is multiplied in 64 bits, and only after the sides are known to be in range. Past
	// this test the plain int products below cannot overflow.
	if (p_width <= 0 || p_height <= 0 || p_width > VoxelLightBaker::MAX_LIGHTMAP_SIDE || p_height > VoxelLightBaker::MAX_LIGHTMAP_SIDE || int64_t(p_width) * p_height > VoxelLightBaker::MAX_LIGHTMAP_TEXELS) {
		REPORT_ERROR("A lightmap image of " + itos(p_width) + "x" + itos(p_height) + " texels is refused; it takes sides of 1 to " + itos(VoxelLightBaker::MAX_LIGHTMAP_SIDE) + " and at most " + itos(VoxelLightBaker::MAX_LIGHTMAP_TEXELS) + " texels.");
		return image;
	}
	const int texels = p_width * p_height;
	// The light must hold exactly three floats per texel, since the loop below reads that many
	// without further checks.
	FAIL_IF_V(p_light.size() != texels * 3, image);
	PoolVector<uint8_t> bytes;
	FAIL_IF_V(bytes.resize(texels * (p_hdr ? LIGHTMAP_HDR_TEXEL_BYTES : 3)) != OK, image);
	{
		// The read and write accesses live in their own block so that both are released before the
		// bytes are handed to the image.
		PoolVector<float>::Read r = p_light.read();
		PoolVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < texels * 3; i++) {
			if (p_hdr) {
				// Each half float is stored low byte first: 1.0 is 0x3C00 and becomes the bytes
				// 0x00, 0x3C. Float i goes to bytes 2i and 2i + 1.
				const uint16_t half = Math::make_half_float(r[i]);
				w[i * 2 + 0] = half & 0xFF;
				w[i * 2 + 1] = half >> 8;
			} else {
				w[i] = _lightmap_srgb_byte(r[i]);
			}
		}
	}
	image->create(p_width, p_height, false, p_hdr ? Image::FORMAT_RGBH : Image::FORMAT_RGB8, bytes);
	return image;
}

// Whether every surface of a mesh gives its arrays back: a rendering back
// end may keep none, and the baker needs them whole.
static bool _mesh_arrays_readable(const Ref<Mesh> &p_mesh) {
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		// A surface that gives back a full set has one entry per array type. An empty surface also
		// makes the mesh unreadable, but without a report, as there was nothing to lose.
		if (p_mesh->surface_get_arrays(i).size() != Mesh::ARRAY_MAX) {
			if (p_mesh->surface_get_array_len(i) > 0) {
				REPORT_ERROR("Surface " + itos(i) + " of the mesh gives back no arrays, so the mesh is left out of the bake.");
			}
			return false;
		}
	}
	return true;
}

// Walks the tree depth first from p_at_node and appends to both lists, which are never cleared
// here. A node can add meshes, either as a mesh instance or through get_bake_meshes, and can add
// itself as a light. The order of the walk fixes the order of the meshes, and through it the
// numbers given to lightmap files with equal names.
void BakedLightmap::_find_meshes_and_lights(Node *p_at_node, List<PlotMesh> &r_meshes, List<PlotLight> &r_lights) {
	// A script's get_bake_meshes may free the node: the free waits for this
	// scope, and the walk leaves the node and what is below it.
	const CallOutScope call_out(p_at_node);
	// Everything collected is expressed in this node's space, where the bake box is aligned to the
	// axes and runs from -extents to extents.
	const Transform to_local = get_global_transform().affine_inverse();
	MeshInstance *mi = Object::cast_to<MeshInstance>(p_at_node);
	if (mi && mi->get_flag(GeometryInstance::FLAG_USE_BAKED_LIGHT) && mi->is_visible_in_tree()) {
		Ref<Mesh> mesh = mi->get_mesh();
		if (mesh.is_valid()) {
			// The lightmap is laid over the second UV set, so one surface without it rules out the
			// whole mesh. The size hint is needed as well, because the baker takes the texture's
			// size from it.
			bool all_have_uv2 = true;
			for (int i = 0; i < mesh->get_surface_count(); i++) {
				if (!(mesh->surface_get_format(i) & Mesh::ARRAY_FORMAT_TEX_UV2)) {
					all_have_uv2 = false;
					break;
				}
			}
			if (all_have_uv2 && mesh->get_lightmap_size_hint() != Vector2() && _mesh_arrays_readable(mesh)) {
				const Transform xf = to_local * mi->get_global_transform();
				const AABB aabb = xf.xform(mesh->get_aabb());
				// Touching a face of the box is not overlapping it.
				bool inside = true;
				for (int i = 0; i < 3; i++) {
					// The two ranges must overlap on all three axes. With an extent of 10, a mesh
					// from 9 to 12 counts as inside, while one from 10 to 12 does not.
					inside = inside && aabb.position[i] < extents[i] && aabb.position[i] + aabb.size[i] > -extents[i];
				}
				if (inside) {
					PlotMesh pm;
					pm.local_xform = xf;
					pm.mesh = mesh;
					pm.path = get_path_to(mi);
					// Marks a user that is its own visual instance, which _assign_lightmaps and
					// _clear_lightmaps tell apart by the sign.
					pm.instance_idx = -1;
					for (int i = 0; i < mesh->get_surface_count(); i++) {
						// One entry per surface, in surface order, so that the baker can match
						// materials to surfaces by index.
						pm.instance_materials.push_back(mi->get_surface_material(i));
					}
					pm.override_material = mi->get_material_override();
					r_meshes.push_back(pm);
				}
			}
		}
	}

	Spatial *s = Object::cast_to<Spatial>(p_at_node);
	if (!mi && s) {
		// Nodes that draw several meshes of their own list them as pairs.
		Array meshes = p_at_node->call("get_bake_meshes");
		if (call_out.freed()) {
			return;
		}
		// An empty answer or one of odd length adds nothing. Entries are a mesh followed by its
		// transform relative to the node. Readable arrays are the only condition tested here;
		// which meshes to offer is left to the node.
		if (meshes.size() && (meshes.size() & 1) == 0) {
			const Transform xf = to_local * s->get_global_transform();
			for (int i = 0; i < meshes.size(); i += 2) {
				Ref<Mesh> mesh = meshes[i];
				if (!mesh.is_valid() || !_mesh_arrays_readable(mesh)) {
					continue;
				}
				PlotMesh pm;
				pm.local_xform = xf * Transform(meshes[i + 1]);
				pm.mesh = mesh;
				pm.path = get_path_to(s);
				// The index counts pairs, including those skipped above, because it is later
				// passed to get_bake_mesh_instance. If the second of three pairs has no mesh, the
				// list gets the indices 0 and 2, not 0 and 1.
				pm.instance_idx = i / 2;
				r_meshes.push_back(pm);
			}
		}
	}

	Light *light = Object::cast_to<Light>(p_at_node);
	if (light && light->get_bake_mode() != Light::BAKE_DISABLED) {
		PlotLight pl;
		pl.light = light;
		pl.local_xform = to_local * light->get_global_transform();
		r_lights.push_back(pl);
	}

	// A child's get_bake_meshes may free a sibling (passed over: it has
	// left) or this node (the walk ends).
	const Vector<Node *> children = p_at_node->get_children_now();
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		Node *child = children[i];
		// Children without an owner are left out together with everything below them; these are
		// typically nodes added at run time that do not belong to a saved scene. The starting node
		// itself is not tested for an owner.
		if (child->get_parent() == p_at_node && child->get_owner()) {
			_find_meshes_and_lights(child, r_meshes, r_lights);
		}
	}
}

namespace {

// What the progress callback of one mesh's lightmap reports with.
struct LightmapProgress {
	String text;
	// The number of steps already done when this mesh's lightmap began; the percentage is added to
	// it.
	int pass = 0;
	// Time of the last report in microseconds.
	uint64_t last_step = 0;
};

// Called by the baker while it makes a lightmap; returning true asks it to stop. Calls that come
// too soon return false without asking the host, so an abort takes effect only with the next
// report.
bool _lightmap_progress(void *p_userdata, float p_secs_left, float p_fraction) {
	LightmapProgress *progress = static_cast<LightmapProgress *>(p_userdata);
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	if (now - progress->last_step <= LIGHTMAP_PROGRESS_INTERVAL_USEC) {
		return false;
	}
	// The time left is split into minutes and seconds: 125 seconds reads 2:05.
	const int minutes = int(p_secs_left * (1.0f / 60.0f));
	const int seconds = int(fmodf(p_secs_left, 60.0f));
	const int percent = int(p_fraction * 100);
	const String text = progress->text + " " + vformat(RTR("%d%%"), percent) + " " + vformat(RTR("(Time Left: %d:%02d s)"), minutes, seconds);
	// The hook is called without a null test because bake passes this callback only when the hook
	// is set. With 5 steps done before this mesh, 42 percent is reported as step 47.
	const bool abort = BakedLightmap::bake_step_function(progress->pass + percent, text);
	progress->last_step = now;
	return abort;
}

// The lowest power of two not below p_value (0 stays 0).
int _lightmap_next_power_of_2(int p_value) {
	unsigned int v = unsigned(p_value);
	if (v == 0) {
		return 0;
	}
	// Taking one off first lets exact powers stay as they are. The shifts then fill every bit
	// below the highest: 80 becomes 79, fills to 127 and gives 128, while 64 becomes 63 and gives
	// 64 again.
	--v;
	v |= v >> 1;
	v |= v >> 2;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	return int(v + 1);
}

} // namespace

// Runs the whole bake and returns when it is done. Without p_from_node the walk starts at the
// parent. Once the begin hook has been called, every way out calls the end hook too; keep that
// when adding a return. A failure leaves the node's current light data in place, though images
// already written for earlier meshes stay on disk.
BakedLightmap::BakeError BakedLightmap::bake(Node *p_from_node, bool p_create_visual_debug) {
	// Under these sizes the subdivision arithmetic divides by zero or
	// loops on a negative size; NaN is refused too.
	FAIL_IF_V(!(bake_cell_size > 0), BAKE_ERROR_CANT_CREATE_IMAGE);
	FAIL_IF_V(!(capture_cell_size > 0), BAKE_ERROR_CANT_CREATE_IMAGE);

	String save_path;
	if (image_path.begins_with("res://")) {
		// Simplified like a relative path: ".." never leaves the project.
		save_path = image_path.simplify_path();
	} else {
		if (get_filename() != "") {
			save_path = get_filename().get_base_dir();
		} else if (get_owner() && get_owner()->get_filename() != "") {
			save_path = get_owner()->get_filename().get_base_dir();
		}
		if (save_path == "") {
			return BAKE_ERROR_NO_SAVE_PATH;
		}
		if (image_path != "") {
			// "." names the scene's own directory: the files then keep the
			// paths a scene refers to them by ("res://Floor.tex", not
			// "res://./Floor.tex"), so loaded textures are found again; and
			// a path read from a scene file cannot climb out of the project.
			save_path = save_path.plus_file(image_path).simplify_path();
		}
	}
	{
		// Opened only to find out whether the directory exists; a missing one is an error and is
		// not created.
		DirAccess *dir = DirAccess::open(save_path);
		if (!dir) {
			REPORT_ERROR("Invalid Save Path: " + save_path);
			return BAKE_ERROR_NO_SAVE_PATH;
		}
		memdelete(dir);
	}

	Ref<BakedLightmapData> new_light_data;
	new_light_data.instance();
	VoxelLightBaker baker;

	AABB bounds = AABB(-extents, extents * 2);
	// The longest side decides the grid. Extents of (10, 5, 8) with a cell size of 0.25 give 20 /
	// 0.25 = 80 cells, rounded up to 128.
	const double cells = bounds.get_longest_axis_size() / bake_cell_size;
	// Converting a too large double to int would be undefined, so the count is capped first. NaN
	// fails the comparison and takes the cap as well. The cap is itself a power of two, so
	// rounding up cannot exceed an int.
	const int subdiv = _lightmap_next_power_of_2(cells < LIGHTMAP_MAX_CELLS ? int(cells) : int(LIGHTMAP_MAX_CELLS));
	// The longest side grows to a whole power of two of cells, here 128 * 0.25 = 32, and the box
	// keeps its starting corner: x now runs from -10 to 22. The other sides are unchanged.
	bounds.size[bounds.get_longest_axis_index()] = subdiv * bake_cell_size;
	int bake_subdiv = 1;
	if (subdiv > 0) {
		bake_subdiv = 1;
		// Counts the bits of subdiv, so 128 stops the loop at 8 and the line after it makes the
		// depth 9. With less than one cell subdiv is 0 and the depth stays 1.
		while ((subdiv >> bake_subdiv) > 0) {
			bake_subdiv++;
		}
		bake_subdiv += 1;
	}
	int capture_subdiv = bake_subdiv;
	float css = bake_cell_size;
	// Each level dropped doubles the cell size, until cells are at least as large as the capture
	// asks for. From 0.25 to 0.5 takes one step, so a depth of 9 becomes 8. The depth never goes
	// below 2 by this loop, and a capture cell finer than the bake cell has no effect.
	while (css < capture_cell_size && capture_subdiv > 2) {
		capture_subdiv--;
		css *= 2.0f;
	}
	// The baker refuses, with its own report, depths it cannot hold and
	// boxes that are not finite.
	if (baker.begin_bake(bake_subdiv, bounds) != OK) {
		return BAKE_ERROR_CANT_CREATE_IMAGE;
	}

	List<PlotMesh> mesh_list;
	List<PlotLight> light_list;
	// With neither a starting node nor a parent both lists stay empty, and the bake ends with
	// BAKE_ERROR_NO_MESHES.
	Node *from = p_from_node ? p_from_node : get_parent();
	if (from) {
		_find_meshes_and_lights(from, mesh_list, light_list);
	}
	if (mesh_list.size() == 0) {
		return BAKE_ERROR_NO_MESHES;
	}

	if (bake_begin_function) {
		// Three meshes and two lights announce 3 + 2 + 1 + 300 = 306 steps. Plotting uses steps 0
		// to 4, the lightmaps start at 5, 105 and 205, and the last can reach 305.
		bake_begin_function(mesh_list.size() + light_list.size() + 1 + mesh_list.size() * LIGHTMAP_STEPS_PER_MESH);
	}

	int step = 0;
	int pmc = 0;
	for (List<PlotMesh>::Element *E = mesh_list.front(); E; E = E->next()) {
		if (bake_step_function) {
			bake_step_function(step++, RTR("Plotting Meshes: ") + " (" + itos(pmc + 1) + "/" + itos(mesh_list.size()) + ")");
		}
		pmc++;
		baker.plot_mesh(E->get().local_xform, E->get().mesh, E->get().instance_materials, E->get().override_material);
	}

	// All meshes have to be plotted before this call and all lights after it. The enums are
	// converted by value, so the node's quality and mode constants must keep the same numbering as
	// the baker's.
	baker.begin_bake_light(VoxelLightBaker::BakeQuality(bake_quality), VoxelLightBaker::BakeMode(bake_mode), propagation, energy);

	pmc = 0;
	for (List<PlotLight>::Element *E = light_list.front(); E; E = E->next()) {
		if (bake_step_function) {
			bake_step_function(step++, RTR("Plotting Lights:") + " (" + itos(pmc + 1) + "/" + itos(light_list.size()) + ")");
		}
		pmc++;
		const Light *light = E->get().light;
		const Transform &xf = E->get().local_xform;
		// Only BAKE_ALL also stores the light's direct part. Disabled lights never reach this
		// list, so the other modes contribute indirect light alone.
		const bool direct = light->get_bake_mode() == Light::BAKE_ALL;
		switch (light->get_light_type()) {
			case DodazoRuzudu::LIGHT_DIRECTIONAL: {
				// The baker normalises the direction (a scaled light's is not unit).
				baker.plot_light_directional(-xf.basis.get_axis(2), light->get_color(), light->get_param(Light::PARAM_ENERGY), light->get_param(Light::PARAM_INDIRECT_ENERGY), direct);
			} break;
			case DodazoRuzudu::LIGHT_OMNI: {
				baker.plot_light_omni(xf.origin, light->get_color(), light->get_param(Light::PARAM_ENERGY), light->get_param(Light::PARAM_INDIRECT_ENERGY), light->get_param(Light::PARAM_RANGE), light->get_param(Light::PARAM_ATTENUATION), direct);
			} break;
			case DodazoRuzudu::LIGHT_SPOT: {
				baker.plot_light_spot(xf.origin, xf.basis.get_axis(2), light->get_color(), light->get_param(Light::PARAM_ENERGY), light->get_param(Light::PARAM_INDIRECT_ENERGY), light->get_param(Light::PARAM_RANGE), light->get_param(Light::PARAM_ATTENUATION), light->get_param(Light::PARAM_SPOT_ANGLE), light->get_param(Light::PARAM_SPOT_ATTENUATION), direct);
			} break;
		}
	}

	// Closes the plotting; the lightmaps and the capture octree below are both drawn from the
	// finished result.
	baker.end_bake();

	Set<String> used_mesh_names;
	pmc = 0;
	for (List<PlotMesh>::Element *E = mesh_list.front(); E; E = E->next()) {
		String mesh_name = E->get().mesh->get_name();
		// The name becomes part of a file path, so an empty name or one with a colon or slash is
		// replaced.
		if (mesh_name == "" || mesh_name.find(":") != -1 || mesh_name.find("/") != -1) {
			mesh_name = LIGHTMAP_DEFAULT_NAME;
		}
		if (used_mesh_names.has(mesh_name)) {
			// Numbering starts at 2 and skips names already taken: three meshes called Floor give
			// Floor, Floor2 and Floor3. Two instances of one mesh also get separate files, as each
			// is lit by its own place. While the scene keeps its order, baking again writes to the
			// same names.
			int idx = 2;
			while (used_mesh_names.has(mesh_name + itos(idx))) {
				idx++;
			}
			mesh_name = mesh_name + itos(idx);
		}
		used_mesh_names.insert(mesh_name);
		pmc++;

		VoxelLightBaker::LightMapData lm;
		Error err;
		if (bake_step_function) {
			LightmapProgress progress;
			progress.text = RTR("Lighting Meshes: ") + " (" + itos(pmc) + "/" + itos(mesh_list.size()) + ")";
			// The step count before this mesh, not after, as the callback adds up to 100 to it.
			progress.pass = step;
			// Zero makes the first report go out without waiting for the interval, once the
			// program has run for more than a second.
			progress.last_step = 0;
			err = baker.make_lightmap(E->get().local_xform, E->get().mesh, lm, _lightmap_progress, &progress);
		} else {
			err = baker.make_lightmap(E->get().local_xform, E->get().mesh, lm);
		}
		if (err != OK) {
			// A mesh that cannot be lit fails the bake, with or without a
			// host watching: a bake that says OK has every mesh.
			if (bake_end_function) {
				bake_end_function();
			}
			// An abort by the host is told apart from a mesh that could not be lit.
			return err == VoxelLightBaker::LIGHTMAP_ABORTED ? BAKE_ERROR_USER_ABORTED : BAKE_ERROR_CANT_CREATE_IMAGE;
		}
		step += LIGHTMAP_STEPS_PER_MESH;

		Ref<Image> image = make_lightmap_image(lm.width, lm.height, lm.light, hdr);
		// Without HDR the texels were encoded as sRGB, so the texture must be turned back to
		// linear when sampled. HDR texels are linear already.
		const uint32_t tex_flags = hdr ? Texture::FLAGS_DEFAULT : Texture::FLAGS_DEFAULT | Texture::FLAG_CONVERT_TO_LINEAR;
		String image_path_base = save_path.plus_file(mesh_name);
		Ref<Texture> tex;

		// The import function is set only where the program can import resources. There the
		// lightmap is a PNG that goes through the importer; elsewhere it is saved directly as a
		// texture resource.
		if (ResourceLoader::import) {
			image_path_base += ".png";
			print_line("image path saving png: " + image_path_base);
			err = image->save_png(image_path_base);
			if (err != OK) {
				_remove_partial_file(image_path_base);
				if (bake_end_function) {
					bake_end_function();
				}
				FAIL_IF_V(err != OK, BAKE_ERROR_CANT_CREATE_IMAGE);
			}
			// Import settings are written only if there are none, so changes a user made to them
			// survive the next bake.
			if (!FileAccess::exists(image_path_base + ".import")) {
				Ref<ConfigFile> config;
				config.instance();
				config->set_value("remap", "importer", "texture");
				config->set_value("remap", "type", "StreamTexture");
				config->set_value("params", "compress/mode", 2);
				// Keeps the importer from turning on repeat and mipmaps by itself once it sees the
				// texture used in 3D, which would undo the settings below.
				config->set_value("params", "detect_3d", false);
				config->set_value("params", "flags/repeat", false);
				config->set_value("params", "flags/filter", true);
				config->set_value("params", "flags/mipmaps", false);
				config->set_value("params", "flags/srgb", true);
				config->save(image_path_base + ".import");
			}
			// The import has to come before the load, which reads the imported result and not the
			// PNG.
			ResourceLoader::import(image_path_base);
			tex = ResourceLoader::load(image_path_base);
		} else {
			image_path_base += ".tex";
			Ref<ImageTexture> itex;
			bool set_path = true;
			if (ResourceCache::has(image_path_base)) {
				// Loaded scenes then see the new image in the same texture.
				itex = Ref<ImageTexture>(Object::cast_to<ImageTexture>(ResourceCache::get(image_path_base)));
				set_path = false;
			}
			if (itex.is_null()) {
				itex.instance();
			}
			// Fills a cached texture in place, so its users keep their reference and see the new
			// texels.
			itex->create_from_image(image, tex_flags);
			err = ResourceSaver::save(image_path_base, itex, ResourceSaver::FLAG_CHANGE_PATH);
			if (set_path) {
				// Giving the texture its path also enters it into the resource cache, where the
				// next bake looks for it.
				itex->set_path(image_path_base);
			}
			if (err != OK) {
				_remove_partial_file(image_path_base);
				if (bake_end_function) {
					bake_end_function();
				}
				FAIL_IF_V(err != OK, BAKE_ERROR_CANT_CREATE_IMAGE);
			}
			tex = itex;
		}

		// The path is relative to this node, as _assign_lightmaps resolves it. Users are recorded
		// only after their image was saved.
		new_light_data->add_user(E->get().path, tex, E->get().instance_idx);
	}

	new_light_data->set_cell_subdiv(capture_subdiv);
	// The capture covers the box as the user set it, not the one widened to a power of two. The
	// widened box enters only through the cell transform below.
	new_light_data->set_bounds(AABB(-extents, extents * 2));
	new_light_data->set_octree(baker.create_capture_octree(capture_subdiv));
	{
		// Builds the transform from this node's space to octree cells. to_bounds takes a unit cube
		// to the widened box, so its inverse takes the box to 0..1, and to_grid scales that to
		// cells. The longest side is used on all three axes, which keeps the cells cubic.
		const float bake_bound_size = bounds.get_longest_axis_size();
		Transform to_bounds;
		to_bounds.basis.scale(Vector3(bake_bound_size, bake_bound_size, bake_bound_size));
		to_bounds.origin = -extents;
		Transform to_grid;
		// A capture depth of 8 gives 128 cells per side. For a box 32 long that starts at x = -10,
		// the point x = -2 lies at 8 / 32 * 128 = cell 32.
		const float cell_count = float(1 << (capture_subdiv - 1));
		to_grid.basis.scale(Vector3(cell_count, cell_count, cell_count));
		new_light_data->set_cell_space_transform(to_grid * to_bounds.affine_inverse());
	}

	if (bake_end_function) {
		bake_end_function();
	}

	if (p_create_visual_debug) {
		MultiMeshInstance *mmi = memnew(MultiMeshInstance);
		mmi->set_multimesh(baker.create_debug_multimesh(VoxelLightBaker::DEBUG_LIGHT));
		// The tree's handlers of its entry may free this node or the mesh.
		const CallOutScope call_out(this);
		const CallOutScope mmi_call_out(mmi);
		// The owner is set after add_child because an owner must already be above the node in the
		// tree. With it the debug mesh is saved along with the scene.
		add_child(mmi);
		if (!call_out.freed() && !mmi_call_out.freed()) {
			mmi->set_owner(get_owner());
		}
	}

	// Unhooks the old textures and, if the node is in the tree, assigns the new ones at once.
	set_light_data(new_light_data);
	return BAKE_ERROR_OK;
}

// Bakes from the parent and adds the debug mesh. The result is dropped, so a caller that needs the
// error should use bake.
void BakedLightmap::debug_bake() {
	bake(get_parent(), true);
}

void BakedLightmap::_bind_methods() {
	ClassDB::bind_method("set_light_data", &BakedLightmap::set_light_data);
	ClassDB::bind_method("get_light_data", &BakedLightmap::get_light_data);
	ClassDB::bind_method("set_bake_cell_size", &BakedLightmap::set_bake_cell_size);
	ClassDB::bind_method("get_bake_cell_size", &BakedLightmap::get_bake_cell_size);
	ClassDB::bind_method("set_capture_cell_size", &BakedLightmap::set_capture_cell_size);
	ClassDB::bind_method("get_capture_cell_size", &BakedLightmap::get_capture_cell_size);
	ClassDB::bind_method("set_bake_quality", &BakedLightmap::set_bake_quality);
	ClassDB::bind_method("get_bake_quality", &BakedLightmap::get_bake_quality);
	ClassDB::bind_method("set_bake_mode", &BakedLightmap::set_bake_mode);
	ClassDB::bind_method("get_bake_mode", &BakedLightmap::get_bake_mode);
	ClassDB::bind_method("set_extents", &BakedLightmap::set_extents);
	ClassDB::bind_method("get_extents", &BakedLightmap::get_extents);
	ClassDB::bind_method("set_propagation", &BakedLightmap::set_propagation);
	ClassDB::bind_method("get_propagation", &BakedLightmap::get_propagation);
	ClassDB::bind_method("set_energy", &BakedLightmap::set_energy);
	ClassDB::bind_method("get_energy", &BakedLightmap::get_energy);
	ClassDB::bind_method("set_hdr", &BakedLightmap::set_hdr);
	ClassDB::bind_method("is_hdr", &BakedLightmap::is_hdr);
	ClassDB::bind_method("set_image_path", &BakedLightmap::set_image_path);
	ClassDB::bind_method("get_image_path", &BakedLightmap::get_image_path);
	// The defaults let a script call bake without arguments: a null node means the parent, and no
	// debug mesh is made.
	ClassDB::bind_method("bake", &BakedLightmap::bake, Variant(), false);
	ClassDB::bind_method("debug_bake", &BakedLightmap::debug_bake);
	ClassDB::set_method_flags(get_class_static(), "debug_bake", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);

	ADD_GROUP("Bake", "bake_");
	// The range only guides the editor and does not bind values set from code, so bake tests the
	// cell sizes again.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_cell_size", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_bake_cell_size", "get_bake_cell_size");
	// The names in the hint stand for 0, 1 and 2 in that order and have to follow the enum's
	// values; the same goes for the mode below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_bake_quality", "get_bake_quality");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_mode", PROPERTY_HINT_ENUM, "ConeTrace,RayTrace"), "set_bake_mode", "get_bake_mode");
	// The prefix places the property in its group, while the accessors go without it. Scenes store
	// the property name, so renaming it would lose saved values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_propagation", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_energy", PROPERTY_HINT_RANGE, "0,32,0.01"), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "bake_hdr"), "set_hdr", "is_hdr");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "bake_extents"), "set_extents", "get_extents");
	ADD_GROUP("Capture", "capture_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "capture_cell_size", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_capture_cell_size", "get_capture_cell_size");
	ADD_GROUP("Data", "");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "image_path", PROPERTY_HINT_DIR), "set_image_path", "get_image_path");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "light_data", PROPERTY_HINT_RESOURCE_TYPE, "BakedLightmapData"), "set_light_data", "get_light_data");

	BIND_ENUM_CONSTANT(BAKE_QUALITY_LOW);
	BIND_ENUM_CONSTANT(BAKE_QUALITY_MEDIUM);
	BIND_ENUM_CONSTANT(BAKE_QUALITY_HIGH);
	BIND_ENUM_CONSTANT(BAKE_MODE_CONE_TRACE);
	BIND_ENUM_CONSTANT(BAKE_MODE_RAY_TRACE);
	BIND_ENUM_CONSTANT(BAKE_ERROR_OK);
	BIND_ENUM_CONSTANT(BAKE_ERROR_NO_SAVE_PATH);
	BIND_ENUM_CONSTANT(BAKE_ERROR_NO_MESHES);
	BIND_ENUM_CONSTANT(BAKE_ERROR_CANT_CREATE_IMAGE);
	BIND_ENUM_CONSTANT(BAKE_ERROR_USER_ABORTED);
}
