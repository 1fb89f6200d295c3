/*
 * Drives one reflection probe of the rendering server from a scene node. The constructor creates
 * the probe and ties it to the node's render instance, and the destructor frees it, so the probe
 * lives as long as the node. A setter stores its value for the getter and passes it on to the
 * server at once. The extents and the origin offset depend on each other, so their two setters
 * clamp them and then share _send_box.
 */
#include "scene/3d/reflection_probe.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "servers/visual_server.h"

// The smallest extent on an axis, and the margin the origin offset keeps
// from the box's faces: a probe needs a box with some room inside.
static const double PROBE_MIN_EXTENT = 0.01;
// Usage of a property kept in files but out of editors.
static const uint32_t PROBE_USAGE_HIDDEN = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;

// The probe must exist before it becomes the base of the instance and before a setter runs, as the
// setters pass its RID without a test. Scale is disabled on the node, which leaves the extents to
// give the box its size.
ReflectionProbe::ReflectionProbe() {
	probe = DodazoRuzudu::get_singleton()->reflection_probe_create();
	DodazoRuzudu::get_singleton()->instance_set_base(get_instance(), probe);
	set_disable_scale(true);
}

ReflectionProbe::~ReflectionProbe() {
	// The node owns the probe's RID, and this is the one place that frees it.
	DodazoRuzudu::get_singleton()->free(probe);
}

// Settings that are no number are refused: they would reach the probe's box
// and the renderer's uniforms as they are.

void ReflectionProbe::set_intensity(float p_intensity) {
	// A refused value changes neither the field nor the server, so the two stay equal. The 0 to 1
	// range of the property is a hint for editors: a call with 2 is stored and sent.
	FAIL_IF(!is_finite(p_intensity));
	intensity = p_intensity;
	DodazoRuzudu::get_singleton()->reflection_probe_set_intensity(probe, p_intensity);
}

void ReflectionProbe::set_interior_ambient(const Color &p_ambient) {
	FAIL_IF(!is_finite(p_ambient));
	interior_ambient = p_ambient;
	DodazoRuzudu::get_singleton()->reflection_probe_set_interior_ambient(probe, p_ambient);
}

void ReflectionProbe::set_interior_ambient_energy(float p_energy) {
	FAIL_IF(!is_finite(p_energy));
	interior_ambient_energy = p_energy;
	DodazoRuzudu::get_singleton()->reflection_probe_set_interior_ambient_energy(probe, p_energy);
}

void ReflectionProbe::set_interior_ambient_probe_contribution(float p_contribution) {
	FAIL_IF(!is_finite(p_contribution));
	interior_ambient_probe_contribution = p_contribution;
	DodazoRuzudu::get_singleton()->reflection_probe_set_interior_ambient_probe_contribution(probe, p_contribution);
}

void ReflectionProbe::set_max_distance(float p_distance) {
	FAIL_IF(!is_finite(p_distance));
	max_distance = p_distance;
	DodazoRuzudu::get_singleton()->reflection_probe_set_max_distance(probe, p_distance);
}

// Sends both halves of the box together, since set_extents can change the offset as well. Callers
// clamp first; nothing is tested here.
void ReflectionProbe::_send_box() {
	DodazoRuzudu::get_singleton()->reflection_probe_set_extents(probe, extents);
	DodazoRuzudu::get_singleton()->reflection_probe_set_origin_offset(probe, origin_offset);
	update_gizmo();
}

// Raises each axis to the minimum extent, then pulls the offset back inside the new box. With an
// offset of 0.5 on x, a new x extent of 0.3 gives a limit of 0.29, and the offset becomes 0.29. A
// negative extent such as -2 becomes 0.01, which leaves the offset practically no room.
void ReflectionProbe::set_extents(const Vector3 &p_extents) {
	FAIL_IF(!is_finite(p_extents));
	extents = p_extents;
	for (int i = 0; i < 3; i++) {
		if (extents[i] < PROBE_MIN_EXTENT) {
			extents[i] = PROBE_MIN_EXTENT;
		}
		// Taken from the extent after it was raised; the raw value could give a clearly negative
		// limit.
		const double limit = extents[i] - PROBE_MIN_EXTENT;
		if (Math::abs(origin_offset[i]) > limit) {
			// The sign is put back because the test compares absolute values: -0.5 against a limit
			// of 0.29 becomes -0.29.
			origin_offset[i] = limit * (origin_offset[i] < 0 ? -1 : 1);
		}
	}
	_send_box();
}

// Clamps against the extents as they are now and never changes them. With extents of 1, an offset
// of 5 becomes 0.99 and one of -5 becomes -0.99. Growing the box later does not bring the asked
// offset back, as only the clamped one is kept.
void ReflectionProbe::set_origin_offset(const Vector3 &p_offset) {
	FAIL_IF(!is_finite(p_offset));
	origin_offset = p_offset;
	for (int i = 0; i < 3; i++) {
		const double limit = extents[i] - PROBE_MIN_EXTENT;
		if (Math::abs(origin_offset[i]) > limit) {
			origin_offset[i] = limit * (origin_offset[i] < 0 ? -1 : 1);
		}
	}
	_send_box();
}

void ReflectionProbe::set_as_interior(bool p_enable) {
	interior = p_enable;
	DodazoRuzudu::get_singleton()->reflection_probe_set_as_interior(probe, p_enable);
}

void ReflectionProbe::set_enable_box_projection(bool p_enable) {
	box_projection = p_enable;
	DodazoRuzudu::get_singleton()->reflection_probe_set_enable_box_projection(probe, p_enable);
}

void ReflectionProbe::set_enable_shadows(bool p_enable) {
	enable_shadows = p_enable;
	DodazoRuzudu::get_singleton()->reflection_probe_set_enable_shadows(probe, p_enable);
}

void ReflectionProbe::set_cull_mask(uint32_t p_layers) {
	cull_mask = p_layers;
	DodazoRuzudu::get_singleton()->reflection_probe_set_cull_mask(probe, p_layers);
}

void ReflectionProbe::set_update_mode(UpdateMode p_mode) {
	// Any value is stored and sent; the server renders a probe in the two
	// modes it knows only.
	update_mode = p_mode;
	// The number is cast as it is, so the values of UpdateMode must stay equal to those of the
	// server's enum.
	DodazoRuzudu::get_singleton()->reflection_probe_set_update_mode(probe, DodazoRuzudu::ReflectionProbeUpdateMode(p_mode));
}

AABB ReflectionProbe::get_aabb() const {
	// Built from a corner and a size: extents of (1, 2, 3) give the corner (-1, -2, -3) and the
	// size (2, 4, 6). The origin offset does not move this box.
	return AABB(-extents, extents * 2);
}

void ReflectionProbe::_validate_property(PropertyInfo &property) const {
	// These are the names registered in _bind_methods, not those of the fields or setters; a
	// property renamed there must be renamed here too, or it stays visible. While the probe is not
	// an interior one the three are hidden, but their values are still saved.
	if (!interior && (property.name == "interior_ambient_color" || property.name == "interior_ambient_energy" || property.name == "interior_ambient_contrib")) {
		property.usage = PROBE_USAGE_HIDDEN;
	}
}

void ReflectionProbe::_bind_methods() {
	ClassDB::bind_method("set_intensity", &ReflectionProbe::set_intensity);
	ClassDB::bind_method("get_intensity", &ReflectionProbe::get_intensity);
	ClassDB::bind_method("set_interior_ambient", &ReflectionProbe::set_interior_ambient);
	ClassDB::bind_method("get_interior_ambient", &ReflectionProbe::get_interior_ambient);
	ClassDB::bind_method("set_interior_ambient_energy", &ReflectionProbe::set_interior_ambient_energy);
	ClassDB::bind_method("get_interior_ambient_energy", &ReflectionProbe::get_interior_ambient_energy);
	ClassDB::bind_method("set_interior_ambient_probe_contribution", &ReflectionProbe::set_interior_ambient_probe_contribution);
	ClassDB::bind_method("get_interior_ambient_probe_contribution", &ReflectionProbe::get_interior_ambient_probe_contribution);
	ClassDB::bind_method("set_max_distance", &ReflectionProbe::set_max_distance);
	ClassDB::bind_method("get_max_distance", &ReflectionProbe::get_max_distance);
	ClassDB::bind_method("set_extents", &ReflectionProbe::set_extents);
	ClassDB::bind_method("get_extents", &ReflectionProbe::get_extents);
	ClassDB::bind_method("set_origin_offset", &ReflectionProbe::set_origin_offset);
	ClassDB::bind_method("get_origin_offset", &ReflectionProbe::get_origin_offset);
	ClassDB::bind_method("set_as_interior", &ReflectionProbe::set_as_interior);
	ClassDB::bind_method("is_set_as_interior", &ReflectionProbe::is_set_as_interior);
	ClassDB::bind_method("set_enable_box_projection", &ReflectionProbe::set_enable_box_projection);
	ClassDB::bind_method("is_box_projection_enabled", &ReflectionProbe::is_box_projection_enabled);
	ClassDB::bind_method("set_enable_shadows", &ReflectionProbe::set_enable_shadows);
	ClassDB::bind_method("are_shadows_enabled", &ReflectionProbe::are_shadows_enabled);
	ClassDB::bind_method("set_cull_mask", &ReflectionProbe::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &ReflectionProbe::get_cull_mask);
	ClassDB::bind_method("set_update_mode", &ReflectionProbe::set_update_mode);
	ClassDB::bind_method("get_update_mode", &ReflectionProbe::get_update_mode);

	// The hint names stand in the order of the enum values: Once is 0 and Always is 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "update_mode", PROPERTY_HINT_ENUM, "Once,Always"), "set_update_mode", "get_update_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "intensity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_intensity", "get_intensity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "0,16384,0.1,or_greater"), "set_max_distance", "get_max_distance");
	// Extents come before the offset. Were properties applied the other way round, an offset of 5
	// meant for a box of 10 would meet the default extents of 1 and be cut to 0.99.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "origin_offset"), "set_origin_offset", "get_origin_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "box_projection"), "set_enable_box_projection", "is_box_projection_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enable_shadows"), "set_enable_shadows", "are_shadows_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");
	ADD_GROUP("Interior", "interior_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior_enable"), "set_as_interior", "is_set_as_interior");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "interior_ambient_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_interior_ambient", "get_interior_ambient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interior_ambient_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_interior_ambient_energy", "get_interior_ambient_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interior_ambient_contrib", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_interior_ambient_probe_contribution", "get_interior_ambient_probe_contribution");

	BIND_ENUM_CONSTANT(UPDATE_ONCE);
	BIND_ENUM_CONSTANT(UPDATE_ALWAYS);
}
