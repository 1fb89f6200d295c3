/*
 * Keeps the settings of the 3D lights twice: in members, which the getters read, and in a server
 * light, which the renderer uses. The base constructor creates the server light for its type,
 * hangs it on the render instance and then runs the setters, so that starting values reach both
 * copies; the directional and omni constructors follow with their own. Numeric settings share one
 * array indexed by Param, and each subclass publishes the entries it uses under its own property
 * names. Visibility takes another path: it goes to the render instance, not to the light, and is
 * worked out again when the node enters the tree, when its visibility changes or when the
 * editor-only flag is set.
 */
#include "scene/3d/light.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"

#include <cmath>

// Usage of a property kept in files but out of editors: stored and
// networked, plus the internal bit.
static const uint32_t LIGHT_USAGE_HIDDEN = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// The order matters: the setters further down send their values to the light RID, so the server
// light has to exist before the first of them runs. Subclass constructors run after this body and
// may replace what it set.
Light::Light(DodazoRuzudu::LightType p_type) {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	color = Color(0, 0, 0, 1);
	shadow_color = Color(0, 0, 0, 1);
	type = p_type;
	switch (p_type) {
		case DodazoRuzudu::LIGHT_DIRECTIONAL:
			light = vs->directional_light_create();
			break;
		case DodazoRuzudu::LIGHT_OMNI:
			light = vs->omni_light_create();
			break;
		case DodazoRuzudu::LIGHT_SPOT:
			light = vs->spot_light_create();
			break;
		// A type outside the three leaves the RID empty, the state the destructor tests for before
		// it frees anything.
		default:
			break;
	}
	vs->instance_set_base(get_instance(), light);
	// These go into the members alone. The server light first hears of the reverse cull flag
	// through set_shadow_reverse_cull_face, and of the shadow colour set above through
	// set_shadow_color.
	reverse_cull = false;
	editor_only = false;
	bake_mode = BAKE_INDIRECT;

	// Setters are used from here on instead of plain assignments because they also inform the
	// server. This call replaces the black stored above with white.
	set_color(Color(1, 1, 1, 1));
	set_shadow(false);
	set_negative(false);
	// All 32 bits are set, so the light starts out acting on every layer; the member itself begins
	// at 0 until this call.
	set_cull_mask(0xFFFFFFFF);
	set_param(PARAM_ENERGY, 1);
	set_param(PARAM_INDIRECT_ENERGY, 1);
	set_param(PARAM_SPECULAR, 0.5);
	set_param(PARAM_RANGE, 5);
	set_param(PARAM_ATTENUATION, 1);
	set_param(PARAM_SPOT_ANGLE, 45);
	set_param(PARAM_SPOT_ATTENUATION, 1);
	set_param(PARAM_CONTACT_SHADOW_SIZE, 0);
	set_param(PARAM_SHADOW_MAX_DISTANCE, 0);
	set_param(PARAM_SHADOW_SPLIT_1_OFFSET, 0.1);
	set_param(PARAM_SHADOW_SPLIT_2_OFFSET, 0.2);
	set_param(PARAM_SHADOW_SPLIT_3_OFFSET, 0.5);
	set_param(PARAM_SHADOW_NORMAL_BIAS, 0);
	set_param(PARAM_SHADOW_BIAS, 0.15);
	set_disable_scale(true);
}

// Creates no server light and runs no setter, so the RID stays empty and the parameters keep the
// values of their member initialiser. The type is set only so that get_light_type and get_aabb
// have something definite to go by.
Light::Light() {
	REPORT_ERROR("Light should not be instanced directly; use the DirectionalLight, OmniLight or SpotLight subtypes instead.");
	color = Color(0, 0, 0, 1);
	shadow_color = Color(0, 0, 0, 1);
	type = DodazoRuzudu::LIGHT_DIRECTIONAL;
}

// Takes the light off the render instance before freeing it, so that the instance is not left with
// a base that no longer exists. The RID is empty when the default constructor was used, and then
// there is nothing to free.
Light::~Light() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	vs->instance_set_base(get_instance(), RID());
	if (light.is_valid()) {
		vs->free(light);
	}
}

// Both checks come before the first write, so a refused index or value leaves the member and the
// server light as they were. The parameter is passed on by number, which means Param and the
// server's LightParam must list their entries in the same order; an entry added to one alone would
// shift the ones after it.
void Light::set_param(Param p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	// A value that is no number would make the light's box, its shadow
	// cameras or its colour NaN in the renderer.
	FAIL_IF(!std::isfinite(p_value));
	param[p_param] = p_value;
	DodazoRuzudu::get_singleton()->light_set_param(light, DodazoRuzudu::LightParam(p_param), p_value);
	// Range and spot angle are the two parameters that give the light its extent, the same two
	// that get_aabb reads, so only they call for a new gizmo.
	if (p_param == PARAM_SPOT_ANGLE || p_param == PARAM_RANGE) {
		update_gizmo();
	}
}

// Answers from the member array without asking the server. An index out of range gives 0, which a
// caller cannot tell from a stored 0.
float Light::get_param(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return param[p_param];
}

void Light::set_shadow(bool p_enable) {
	shadow = p_enable;
	DodazoRuzudu::get_singleton()->light_set_shadow(light, p_enable);
}

void Light::set_negative(bool p_enable) {
	negative = p_enable;
	DodazoRuzudu::get_singleton()->light_set_negative(light, p_enable);
}

void Light::set_cull_mask(uint32_t p_cull_mask) {
	cull_mask = p_cull_mask;
	DodazoRuzudu::get_singleton()->light_set_cull_mask(light, p_cull_mask);
}

// A colour that is no number would reach the renderer's light uniforms.
void Light::set_color(const Color &p_color) {
	// A refused colour changes nothing: the previous one stays in the member and on the server.
	FAIL_IF(!is_finite(p_color));
	color = p_color;
	DodazoRuzudu::get_singleton()->light_set_color(light, p_color);
}

void Light::set_shadow_color(const Color &p_shadow_color) {
	FAIL_IF(!is_finite(p_shadow_color));
	shadow_color = p_shadow_color;
	DodazoRuzudu::get_singleton()->light_set_shadow_color(light, p_shadow_color);
}

void Light::set_shadow_reverse_cull_face(bool p_enable) {
	reverse_cull = p_enable;
	DodazoRuzudu::get_singleton()->light_set_reverse_cull_face_mode(light, reverse_cull);
}

// Gives the box in the light's own space, computed from the members on each call, so it follows
// set_param without any cached state to refresh.
AABB Light::get_aabb() const {
	switch (type) {
		case DodazoRuzudu::LIGHT_DIRECTIONAL:
			// A directional light has no range to measure, so it gets a fixed box of side 2
			// centred on the node.
			return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		case DodazoRuzudu::LIGHT_OMNI: {
			const float r = param[PARAM_RANGE];
			// The second argument is a size, not a far corner: the starting range of 5 gives a box
			// from -5 to 5 on each axis, with size 10.
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case DodazoRuzudu::LIGHT_SPOT: {
			const float r = param[PARAM_RANGE];
			// The angle is measured from the axis to the edge of the cone, so this is the radius
			// of the cone at full range. With the starting values, 45 degrees and range 5, the
			// tangent is 1 and the radius 5. The box then begins at (-5, -5, -5) with size (10,
			// 10, 5): it reaches from the node along negative Z only.
			const float size = Math::tan(Math::deg2rad(param[PARAM_SPOT_ANGLE])) * r;
			return AABB(Vector3(-size, -size, -r), Vector3(size * 2, size * 2, r));
		}
		default:
			return AABB();
	}
}

// Does nothing outside the tree, where visibility in the tree has no meaning yet. A flag set
// before then is not lost, since entering the tree runs this again.
void Light::_update_visibility() {
	if (!is_inside_tree()) {
		return;
	}
	// The editor-only flag wins over the node's own visibility: a light that has it is hidden even
	// when the node and its parents are shown.
	DodazoRuzudu::get_singleton()->instance_set_visible(get_instance(), !editor_only && is_visible_in_tree());
}

// Covers the changes that come from the tree; set_editor_only covers the remaining input by making
// the same call itself.
void Light::_notification(int p_what) {
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED || p_what == NOTIFICATION_ENTER_TREE) {
		_update_visibility();
	}
}

void Light::set_editor_only(bool p_editor_only) {
	editor_only = p_editor_only;
	_update_visibility();
}

// On low-end renderers the contact shadow setting is taken out of the inspector but is still
// stored, so a scene saved there keeps the value it was given elsewhere. The name compared must
// stay the same as the one registered in _bind_methods.
void Light::_validate_property(PropertyInfo &property) const {
	if (DodazoRuzudu::get_singleton()->is_low_end() && property.name == "shadow_contact") {
		property.usage = LIGHT_USAGE_HIDDEN;
	}
}

void Light::_bind_methods() {
	ClassDB::bind_method("set_editor_only", &Light::set_editor_only);
	ClassDB::bind_method("is_editor_only", &Light::is_editor_only);
	ClassDB::bind_method("set_param", &Light::set_param);
	ClassDB::bind_method("get_param", &Light::get_param);
	ClassDB::bind_method("set_shadow", &Light::set_shadow);
	ClassDB::bind_method("has_shadow", &Light::has_shadow);
	ClassDB::bind_method("set_negative", &Light::set_negative);
	ClassDB::bind_method("is_negative", &Light::is_negative);
	ClassDB::bind_method("set_cull_mask", &Light::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &Light::get_cull_mask);
	ClassDB::bind_method("set_color", &Light::set_color);
	ClassDB::bind_method("get_color", &Light::get_color);
	ClassDB::bind_method("set_shadow_reverse_cull_face", &Light::set_shadow_reverse_cull_face);
	ClassDB::bind_method("get_shadow_reverse_cull_face", &Light::get_shadow_reverse_cull_face);
	ClassDB::bind_method("set_shadow_color", &Light::set_shadow_color);
	ClassDB::bind_method("get_shadow_color", &Light::get_shadow_color);
	ClassDB::bind_method("set_bake_mode", &Light::set_bake_mode);
	ClassDB::bind_method("get_bake_mode", &Light::get_bake_mode);

	ADD_GROUP("Light", "light_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "light_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_color", "get_color");
	// The last argument is the index handed to set_param and get_param ahead of the value, which
	// lets one pair of methods serve many properties. The range in the hint only guides editors:
	// set_param itself accepts any finite number.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_ENERGY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_indirect_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_INDIRECT_ENERGY);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "light_negative"), "set_negative", "is_negative");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "light_specular", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param", "get_param", PARAM_SPECULAR);
	// The hint names are matched to BakeMode by position, 0 for Disable, 1 for Indirect and 2 for
	// All, so a change of order in the enum needs the same change here.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_bake_mode", PROPERTY_HINT_ENUM, "Disable,Indirect,All"), "set_bake_mode", "get_bake_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_enabled"), "set_shadow", "has_shadow");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "shadow_bias", PROPERTY_HINT_RANGE, "-16,16,0.01"), "set_param", "get_param", PARAM_SHADOW_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "shadow_contact", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_CONTACT_SHADOW_SIZE);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shadow_reverse_cull_face"), "set_shadow_reverse_cull_face", "get_shadow_reverse_cull_face");
	ADD_GROUP("Editor", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editor_only"), "set_editor_only", "is_editor_only");
	// Closes the Editor group, which has no prefix to limit it, so that properties registered
	// later do not fall under it.
	ADD_GROUP("", "");

	BIND_ENUM_CONSTANT(PARAM_ENERGY);
	BIND_ENUM_CONSTANT(PARAM_INDIRECT_ENERGY);
	BIND_ENUM_CONSTANT(PARAM_SPECULAR);
	BIND_ENUM_CONSTANT(PARAM_RANGE);
	BIND_ENUM_CONSTANT(PARAM_ATTENUATION);
	BIND_ENUM_CONSTANT(PARAM_SPOT_ANGLE);
	BIND_ENUM_CONSTANT(PARAM_SPOT_ATTENUATION);
	BIND_ENUM_CONSTANT(PARAM_CONTACT_SHADOW_SIZE);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_MAX_DISTANCE);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_SPLIT_1_OFFSET);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_SPLIT_2_OFFSET);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_SPLIT_3_OFFSET);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_NORMAL_BIAS);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_BIAS);
	BIND_ENUM_CONSTANT(PARAM_SHADOW_BIAS_SPLIT_SCALE);
	// This is the number of parameters, 15, and not a parameter: set_param and get_param refuse it
	// as an index.
	BIND_ENUM_CONSTANT(PARAM_MAX);
	BIND_ENUM_CONSTANT(BAKE_DISABLED);
	BIND_ENUM_CONSTANT(BAKE_INDIRECT);
	BIND_ENUM_CONSTANT(BAKE_ALL);
}

// Runs after the base constructor and replaces some of its values: normal bias goes from 0 to 0.8,
// bias from 0.15 to 0.1 and maximum distance from 0 to 200. The split scale is not among the
// base's setter calls, so this is where it is first sent to the server.
DirectionalLight::DirectionalLight() :
		Light(DodazoRuzudu::LIGHT_DIRECTIONAL) {
	set_param(PARAM_SHADOW_NORMAL_BIAS, 0.8);
	set_param(PARAM_SHADOW_BIAS, 0.1);
	set_param(PARAM_SHADOW_MAX_DISTANCE, 200);
	set_param(PARAM_SHADOW_BIAS_SPLIT_SCALE, 0.25);
	set_shadow_mode(SHADOW_PARALLEL_4_SPLITS);
	set_shadow_depth_range(SHADOW_DEPTH_RANGE_STABLE);
	// Sets the member alone; the server light is told about blending only when set_blend_splits is
	// called.
	blend_splits = false;
}

// The mode crosses to the server by number, so this enum, the server's and the names in the
// property hint must all keep one order. The same holds for the depth range below.
void DirectionalLight::set_shadow_mode(ShadowMode p_mode) {
	shadow_mode = p_mode;
	DodazoRuzudu::get_singleton()->light_directional_set_shadow_mode(light, DodazoRuzudu::LightDirectionalShadowMode(p_mode));
}

void DirectionalLight::set_shadow_depth_range(ShadowDepthRange p_range) {
	shadow_depth_range = p_range;
	DodazoRuzudu::get_singleton()->light_directional_set_shadow_depth_range_mode(light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode(p_range));
}

void DirectionalLight::set_blend_splits(bool p_enable) {
	blend_splits = p_enable;
	DodazoRuzudu::get_singleton()->light_directional_set_blend_splits(light, p_enable);
}

void DirectionalLight::_bind_methods() {
	ClassDB::bind_method("set_shadow_mode", &DirectionalLight::set_shadow_mode);
	ClassDB::bind_method("get_shadow_mode", &DirectionalLight::get_shadow_mode);
	ClassDB::bind_method("set_shadow_depth_range", &DirectionalLight::set_shadow_depth_range);
	ClassDB::bind_method("get_shadow_depth_range", &DirectionalLight::get_shadow_depth_range);
	ClassDB::bind_method("set_blend_splits", &DirectionalLight::set_blend_splits);
	ClassDB::bind_method("is_blend_splits_enabled", &DirectionalLight::is_blend_splits_enabled);

	ADD_GROUP("Directional Shadow", "directional_shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "directional_shadow_mode", PROPERTY_HINT_ENUM, "Orthogonal,PSSM 2 Splits,PSSM 4 Splits"), "set_shadow_mode", "get_shadow_mode");
	// The split offsets are stored in the base and get their starting values of 0.1, 0.2 and 0.5
	// there, for every light type, but only this class shows them as properties.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_1", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_1_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_2", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_2_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_split_3", PROPERTY_HINT_RANGE, "0,1,0.001"), "set_param", "get_param", PARAM_SHADOW_SPLIT_3_OFFSET);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "directional_shadow_blend_splits"), "set_blend_splits", "is_blend_splits_enabled");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_normal_bias", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_param", "get_param", PARAM_SHADOW_NORMAL_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_bias_split_scale", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param", "get_param", PARAM_SHADOW_BIAS_SPLIT_SCALE);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "directional_shadow_depth_range", PROPERTY_HINT_ENUM, "Stable,Optimized"), "set_shadow_depth_range", "get_shadow_depth_range");
	// The or_greater flag lets an editor go beyond 8192, which suits set_param, as it has no upper
	// limit.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "directional_shadow_max_distance", PROPERTY_HINT_EXP_RANGE, "0,8192,0.1,or_greater"), "set_param", "get_param", PARAM_SHADOW_MAX_DISTANCE);

	BIND_ENUM_CONSTANT(SHADOW_ORTHOGONAL);
	BIND_ENUM_CONSTANT(SHADOW_PARALLEL_2_SPLITS);
	BIND_ENUM_CONSTANT(SHADOW_PARALLEL_4_SPLITS);
	BIND_ENUM_CONSTANT(SHADOW_DEPTH_RANGE_STABLE);
	BIND_ENUM_CONSTANT(SHADOW_DEPTH_RANGE_OPTIMIZED);
}

// The members already start with these two values; the calls are there to send them to the server
// light. Range and attenuation keep what the base constructor gave them.
OmniLight::OmniLight() :
		Light(DodazoRuzudu::LIGHT_OMNI) {
	set_shadow_mode(SHADOW_CUBE);
	set_shadow_detail(SHADOW_DETAIL_HORIZONTAL);
}

// This enum is separate from the directional light's of the same name: 1 means a cube here and two
// splits there, so the numbers cannot be carried over between the two classes.
void OmniLight::set_shadow_mode(ShadowMode p_mode) {
	shadow_mode = p_mode;
	DodazoRuzudu::get_singleton()->light_omni_set_shadow_mode(light, DodazoRuzudu::LightOmniShadowMode(p_mode));
}

void OmniLight::set_shadow_detail(ShadowDetail p_detail) {
	shadow_detail = p_detail;
	DodazoRuzudu::get_singleton()->light_omni_set_shadow_detail(light, DodazoRuzudu::LightOmniShadowDetail(p_detail));
}

void OmniLight::_bind_methods() {
	ClassDB::bind_method("set_shadow_mode", &OmniLight::set_shadow_mode);
	ClassDB::bind_method("get_shadow_mode", &OmniLight::get_shadow_mode);
	ClassDB::bind_method("set_shadow_detail", &OmniLight::set_shadow_detail);
	ClassDB::bind_method("get_shadow_detail", &OmniLight::get_shadow_detail);

	ADD_GROUP("Omni", "omni_");
	// Writes the same array entry as spot_range does on a spot light, so changing it also alters
	// the bounding box and refreshes the gizmo.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "omni_range", PROPERTY_HINT_EXP_RANGE, "0,4096,0.1,or_greater"), "set_param", "get_param", PARAM_RANGE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "omni_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_ATTENUATION);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "omni_shadow_mode", PROPERTY_HINT_ENUM, "Dual Paraboloid,Cube"), "set_shadow_mode", "get_shadow_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "omni_shadow_detail", PROPERTY_HINT_ENUM, "Vertical,Horizontal"), "set_shadow_detail", "get_shadow_detail");

	BIND_ENUM_CONSTANT(SHADOW_DUAL_PARABOLOID);
	BIND_ENUM_CONSTANT(SHADOW_CUBE);
	BIND_ENUM_CONSTANT(SHADOW_DETAIL_VERTICAL);
	BIND_ENUM_CONSTANT(SHADOW_DETAIL_HORIZONTAL);
}

// A spot light adds no state of its own: its properties are only names for entries of the base's
// parameter array, and their starting values come from the base constructor.
void SpotLight::_bind_methods() {
	ADD_GROUP("Spot", "spot_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_range", PROPERTY_HINT_EXP_RANGE, "0,4096,0.1,or_greater"), "set_param", "get_param", PARAM_RANGE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_ATTENUATION);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_angle", PROPERTY_HINT_RANGE, "0,180,0.1"), "set_param", "get_param", PARAM_SPOT_ANGLE);
	// The two attenuation names are easy to mix up: this one sets PARAM_SPOT_ATTENUATION, while
	// spot_attenuation above sets PARAM_ATTENUATION, the entry that omni lights use as well.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "spot_angle_attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_param", "get_param", PARAM_SPOT_ATTENUATION);
}
