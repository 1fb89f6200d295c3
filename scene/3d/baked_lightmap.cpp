#include "scene/3d/baked_lightmap.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

// Usage of the data's properties kept in files but out of editors; the
// user list is also internal.
static const uint32_t LIGHTMAP_DATA_USAGE_HIDDEN = PROPERTY_USAGE_NOEDITOR;
static const uint32_t LIGHTMAP_DATA_USAGE_USERS = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

BakedLightmapData::BakedLightmapData() {
	baked_light = DodazoRuzudu::get_singleton()->lightmap_capture_create();
}

BakedLightmapData::~BakedLightmapData() {
	DodazoRuzudu::get_singleton()->free(baked_light);
}

void BakedLightmapData::set_bounds(const AABB &p_bounds) {
	bounds = p_bounds;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_bounds(baked_light, p_bounds);
}

void BakedLightmapData::set_octree(const PoolVector<uint8_t> &p_octree) {
	DodazoRuzudu::get_singleton()->lightmap_capture_set_octree(baked_light, p_octree);
}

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
	energy = p_energy;
	DodazoRuzudu::get_singleton()->lightmap_capture_set_energy(baked_light, p_energy);
}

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

int BakedLightmapData::get_user_instance(int p_user) const {
	FAIL_INDEX_V(p_user, users.size(), -1);
	return users[p_user].instance_index;
}

void BakedLightmapData::clear_users() {
	users.clear();
}

void BakedLightmapData::_set_user_data(const Array &p_data) {
	FAIL_IF((p_data.size() % 3) != 0);
	for (int i = 0; i < p_data.size(); i += 3) {
		// Anything but a texture reads as null, which add_user refuses.
		Ref<Texture> lightmap = Object::cast_to<Texture>((Object *)p_data[i + 1]);
		add_user(p_data[i], lightmap, p_data[i + 2]);
	}
}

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

BakedLightmap::BakeBeginFunc BakedLightmap::bake_begin_function = nullptr;
BakedLightmap::BakeStepFunc BakedLightmap::bake_step_function = nullptr;
BakedLightmap::BakeEndFunc BakedLightmap::bake_end_function = nullptr;

BakedLightmap::BakedLightmap() {
	set_disable_scale(true);
}

AABB BakedLightmap::get_aabb() const {
	return AABB(-extents, extents * 2);
}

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

	ADD_GROUP("Bake", "bake_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bake_cell_size", PROPERTY_HINT_RANGE, "0.01,64,0.01"), "set_bake_cell_size", "get_bake_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_quality", PROPERTY_HINT_ENUM, "Low,Medium,High"), "set_bake_quality", "get_bake_quality");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "bake_mode", PROPERTY_HINT_ENUM, "ConeTrace,RayTrace"), "set_bake_mode", "get_bake_mode");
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
