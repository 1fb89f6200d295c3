/*
 * Keeps one rendering server instance in step with each visual node. The constructor creates the
 * instance and the destructor frees it; in between, notifications pass on the world's scenario,
 * the transform and the visibility, while setters store a value and forward it. GeometryInstance
 * works on the same instance through get_instance(), adding material, shadow, flag, draw range and
 * culling settings. Since the instance lives as long as the node, settings can be made before the
 * node enters a world.
 */
#include "scene/3d/visual_instance.h"

#include "core/class_db.h"
#include "scene/resources/world.h"
#include "servers/visual_server.h"

// The result is used unchecked, so the server has to exist before the first visual node is made
// and until the last one is destroyed.
static DodazoRuzudu *_vi_server() {
	return DodazoRuzudu::get_singleton();
}

VisualInstance::VisualInstance() {
	instance = _vi_server()->instance_create();
	_vi_server()->instance_attach_object_instance_id(instance, get_instance_id());
	// Asks for NOTIFICATION_TRANSFORM_CHANGED, the only place where this class sends the transform
	// to the server.
	set_notify_transform(true);
}

VisualInstance::~VisualInstance() {
	// Frees the instance alone. The base set on it belongs to whoever made it.
	_vi_server()->free(instance);
}

void VisualInstance::_update_visibility() {
	// A change made outside the tree is not lost: entering a world calls this again, after the
	// scenario is set.
	if (!is_inside_tree()) {
		return;
	}
	_vi_server()->instance_set_visible(instance, is_visible_in_tree());
}

void VisualInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// A node with no viewport above it has no world (Spatial has
			// reported it on entry): its instance stays out of every scenario.
			Ref<World> world = get_world();
			if (world.is_valid()) {
				_vi_server()->instance_set_scenario(instance, world->get_scenario());
			}
			_update_visibility();
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			_vi_server()->instance_set_transform(instance, get_global_transform());
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// An empty RID takes the instance out of the scenario. The instance itself, its base
			// and its layers remain, so coming back needs only a new scenario; a skeleton has to
			// be attached again by the code that uses one.
			_vi_server()->instance_set_scenario(instance, RID());
			_vi_server()->instance_attach_skeleton(instance, RID());
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_visibility();
		} break;
	}
}

AABB VisualInstance::get_transformed_aabb() const {
	return get_global_transform().xform(get_aabb());
}

// Takes no ownership: neither replacing the base nor destroying the node frees the old one.
void VisualInstance::set_base(const RID &p_base) {
	_vi_server()->instance_set_base(instance, p_base);
	base = p_base;
}

void VisualInstance::set_layer_mask(uint32_t p_mask) {
	layers = p_mask;
	_vi_server()->instance_set_layer_mask(instance, p_mask);
}

void VisualInstance::set_layer_mask_bit(int p_layer, bool p_enable) {
	// Checked before the shift, because shifting a 32-bit value by 32 or more, or by a negative
	// count, is undefined.
	FAIL_INDEX(p_layer, 32);
	if (p_enable) {
		// From a mask of 1, enabling layer 2 gives 1 | 4 = 5; disabling layer 0 then gives 5 & ~1
		// = 4. The unsigned 1u keeps layer 31 clear of the sign bit.
		layers |= 1u << p_layer;
	} else {
		layers &= ~(1u << p_layer);
	}
	// The bit was changed only in the member; this sends the whole mask to the server.
	set_layer_mask(layers);
}

bool VisualInstance::get_layer_mask_bit(int p_layer) const {
	FAIL_INDEX_V(p_layer, 32, false);
	// Any nonzero result converts to true: with a mask of 5, layer 2 gives 5 & 4 = 4, so true, and
	// layer 1 gives 0, so false.
	return layers & (1u << p_layer);
}

void VisualInstance::_bind_methods() {
	ClassDB::bind_method("_get_visual_instance_rid", &VisualInstance::_get_visual_instance_rid);
	ClassDB::bind_method("set_base", &VisualInstance::set_base);
	ClassDB::bind_method("get_base", &VisualInstance::get_base);
	ClassDB::bind_method("get_instance", &VisualInstance::get_instance);
	ClassDB::bind_method("set_layer_mask", &VisualInstance::set_layer_mask);
	ClassDB::bind_method("get_layer_mask", &VisualInstance::get_layer_mask);
	ClassDB::bind_method("set_layer_mask_bit", &VisualInstance::set_layer_mask_bit);
	ClassDB::bind_method("get_layer_mask_bit", &VisualInstance::get_layer_mask_bit);
	ClassDB::bind_method("get_transformed_aabb", &VisualInstance::get_transformed_aabb);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_LAYERS_3D_RENDER), "set_layer_mask", "get_layer_mask");
}

GeometryInstance::GeometryInstance() {
}

GeometryInstance::~GeometryInstance() {
}

// A null material is allowed and sends an empty RID, which removes the override. The stored
// reference keeps the material alive while the server uses its RID.
void GeometryInstance::set_material_override(const Ref<Material> &p_material) {
	if (p_material != material_override) {
		material_override = p_material;
	}
	_vi_server()->instance_geometry_set_material_override(get_instance(), p_material.is_valid() ? p_material->get_rid() : RID());
}

Ref<Material> GeometryInstance::get_material_override() const {
	return material_override;
}

void GeometryInstance::set_flag(Flags p_flag, bool p_value) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	// The server hears only of changes, and the starting values in flags are never sent, so they
	// have to agree with the server's own defaults.
	if (flags[p_flag] == p_value) {
		return;
	}
	flags[p_flag] = p_value;
	// Converted by number, so Flags must keep the same values as the server's InstanceFlags.
	_vi_server()->instance_geometry_set_flag(get_instance(), DodazoRuzudu::InstanceFlags(p_flag), p_value);
}

bool GeometryInstance::get_flag(Flags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void GeometryInstance::set_cast_shadows_setting(ShadowCastingSetting p_setting) {
	shadow_casting_setting = p_setting;
	// Also converted by number: the two ShadowCastingSetting enums have to stay in the same order.
	_vi_server()->instance_geometry_set_cast_shadows_setting(get_instance(), DodazoRuzudu::ShadowCastingSetting(p_setting));
}

// The server takes the four values in one call, both distances first and then both hysteresis
// values, so each setter resends them all. Moving a range of 0 to 20 to 30 to 50, minimum first,
// sends 30 to 20 on the way; the setters pass such a passing state on as it is.
void GeometryInstance::_send_draw_range() {
	_vi_server()->instance_geometry_set_draw_range(get_instance(), lod_min_distance, lod_max_distance, lod_min_hysteresis, lod_max_hysteresis);
}

void GeometryInstance::set_lod_min_distance(float p_dist) {
	lod_min_distance = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_max_distance(float p_dist) {
	lod_max_distance = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_min_hysteresis(float p_dist) {
	lod_min_hysteresis = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_lod_max_hysteresis(float p_dist) {
	lod_max_hysteresis = p_dist;
	_send_draw_range();
}

void GeometryInstance::set_extra_cull_margin(float p_margin) {
	// Zero is accepted. A negative margin leaves both the stored value and the server's unchanged.
	FAIL_IF(p_margin < 0);
	extra_cull_margin = p_margin;
	_vi_server()->instance_set_extra_visibility_margin(get_instance(), p_margin);
}

void GeometryInstance::_bind_methods() {
	ClassDB::bind_method("set_material_override", &GeometryInstance::set_material_override);
	ClassDB::bind_method("get_material_override", &GeometryInstance::get_material_override);
	ClassDB::bind_method("set_flag", &GeometryInstance::set_flag);
	ClassDB::bind_method("get_flag", &GeometryInstance::get_flag);
	ClassDB::bind_method("set_cast_shadows_setting", &GeometryInstance::set_cast_shadows_setting);
	ClassDB::bind_method("get_cast_shadows_setting", &GeometryInstance::get_cast_shadows_setting);
	ClassDB::bind_method("set_lod_max_hysteresis", &GeometryInstance::set_lod_max_hysteresis);
	ClassDB::bind_method("get_lod_max_hysteresis", &GeometryInstance::get_lod_max_hysteresis);
	ClassDB::bind_method("set_lod_max_distance", &GeometryInstance::set_lod_max_distance);
	ClassDB::bind_method("get_lod_max_distance", &GeometryInstance::get_lod_max_distance);
	ClassDB::bind_method("set_lod_min_hysteresis", &GeometryInstance::set_lod_min_hysteresis);
	ClassDB::bind_method("get_lod_min_hysteresis", &GeometryInstance::get_lod_min_hysteresis);
	ClassDB::bind_method("set_lod_min_distance", &GeometryInstance::set_lod_min_distance);
	ClassDB::bind_method("get_lod_min_distance", &GeometryInstance::get_lod_min_distance);
	ClassDB::bind_method("set_extra_cull_margin", &GeometryInstance::set_extra_cull_margin);
	ClassDB::bind_method("get_extra_cull_margin", &GeometryInstance::get_extra_cull_margin);
	ClassDB::bind_method("get_aabb", &GeometryInstance::get_aabb);

	ADD_GROUP("Geometry", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material_override", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,SpatialMaterial"), "set_material_override", "get_material_override");
	// The names stand for the values 0 to 3 by position, so their order must follow the enum's.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cast_shadow", PROPERTY_HINT_ENUM, "Off,On,Double-Sided,Shadows Only"), "set_cast_shadows_setting", "get_cast_shadows_setting");
	// The range guides the editor only. A script calling the setter can go above 16384, while the
	// lower limit is enforced there as well.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "extra_cull_margin", PROPERTY_HINT_RANGE, "0,16384,0.01"), "set_extra_cull_margin", "get_extra_cull_margin");
	// The flag is passed as the first argument to set_flag and get_flag, so a further flag needs
	// only another line like this one.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "use_in_baked_light"), "set_flag", "get_flag", FLAG_USE_BAKED_LIGHT);
	// The group gathers the properties that begin with this prefix, so a new one belongs here only
	// if its name starts with lod_.
	ADD_GROUP("LOD", "lod_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_min_distance", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_min_distance", "get_lod_min_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_min_hysteresis", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_min_hysteresis", "get_lod_min_hysteresis");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_max_distance", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_max_distance", "get_lod_max_distance");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lod_max_hysteresis", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_lod_max_hysteresis", "get_lod_max_hysteresis");

	BIND_ENUM_CONSTANT(SHADOW_CASTING_SETTING_OFF);
	BIND_ENUM_CONSTANT(SHADOW_CASTING_SETTING_ON);
	BIND_ENUM_CONSTANT(SHADOW_CASTING_SETTING_DOUBLE_SIDED);
	BIND_ENUM_CONSTANT(SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	BIND_ENUM_CONSTANT(FLAG_USE_BAKED_LIGHT);
	BIND_ENUM_CONSTANT(FLAG_MAX);
}
