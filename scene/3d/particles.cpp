/*
 * Drives a particles object on the rendering server from node properties. The constructor creates
 * the object, makes it the instance's base and pushes the defaults through the setters, so that
 * server and fields start out equal; the destructor frees it. A typical setter refuses bad input
 * first, then stores the value, then sends it, so a refused value changes neither side. Pausing
 * sends a speed of 0 without touching the stored speed. The configuration warning is worked out
 * from the stored meshes and materials alone, without asking the server.
 */
#include "scene/3d/particles.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual_server.h"

#include <cmath>

// The scene may run without a rendering server (tools, tests): calls are
// then dropped.
#define PARTICLES_SEND(m_call)                                   \
	do {                                                         \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) { \
			vs_->m_call;                                         \
		}                                                        \
	} while (0)

// The video driver number of the OpenGL ES 2 back end, which draws no GPU
// particles: nothing to warn about there.
static const int PARTICLES_DRIVER_GLES2 = 1;

// A null material gives false. A shader material counts whatever its shader does, since its code
// is not examined; a standard material counts only in the particle billboard mode.
bool Particles::is_particle_animation_material(const Ref<Material> &p_material) {
	if (p_material.is_null()) {
		return false;
	}
	if (Object::cast_to<ShaderMaterial>(p_material.ptr())) {
		return true;
	}
	const SpatialMaterial *spatial = Object::cast_to<SpatialMaterial>(p_material.ptr());
	return spatial && spatial->get_billboard_mode() == SpatialMaterial::BILLBOARD_PARTICLES;
}

// Keeps no copy in the node, because the server's value is the one is_emitting reports.
void Particles::set_emitting(bool p_emitting) {
	PARTICLES_SEND(particles_set_emitting(particles, p_emitting));
}

bool Particles::is_emitting() const {
	// Fetches the server by hand, since PARTICLES_SEND is a statement and cannot yield a value.
	// With no server the answer is false, even after set_emitting(true).
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	return vs ? vs->particles_get_emitting(particles) : false;
}

void Particles::set_amount(int p_amount) {
	// Checked before the store, so after a refusal get_amount still reports the last amount that
	// was accepted.
	FAIL_IF(p_amount < 1);
	amount = p_amount;
	PARTICLES_SEND(particles_set_amount(particles, amount));
}

// Times and rates that are no number are refused, as the CPU particles
// refuse them; a NaN lifetime passes the test against 0.
void Particles::set_lifetime(float p_lifetime) {
	FAIL_IF(p_lifetime <= 0);
	FAIL_IF(!std::isfinite(p_lifetime));
	lifetime = p_lifetime;
	PARTICLES_SEND(particles_set_lifetime(particles, lifetime));
}

void Particles::set_one_shot(bool p_one_shot) {
	one_shot = p_one_shot;
	PARTICLES_SEND(particles_set_one_shot(particles, one_shot));
	// Going back to continuous emission in the middle of a run starts the system afresh. The flag
	// is sent before the restart, so the new run already sees it. With no server is_emitting is
	// false and nothing is restarted.
	if (!one_shot && is_emitting()) {
		PARTICLES_SEND(particles_restart(particles));
	}
}

void Particles::set_pre_process_time(float p_time) {
	FAIL_IF(!std::isfinite(p_time));
	pre_process_time = p_time;
	PARTICLES_SEND(particles_set_pre_process_time(particles, pre_process_time));
}

void Particles::set_explosiveness_ratio(float p_ratio) {
	explosiveness_ratio = p_ratio;
	PARTICLES_SEND(particles_set_explosiveness_ratio(particles, explosiveness_ratio));
}

void Particles::set_randomness_ratio(float p_ratio) {
	randomness_ratio = p_ratio;
	PARTICLES_SEND(particles_set_randomness_ratio(particles, randomness_ratio));
}

void Particles::set_visibility_aabb(const AABB &p_aabb) {
	visibility_aabb = p_aabb;
	// This box is the only extent the node supplies: get_aabb returns an empty one.
	PARTICLES_SEND(particles_set_custom_aabb(particles, visibility_aabb));
	update_gizmo();
}

void Particles::set_use_local_coordinates(bool p_enable) {
	local_coords = p_enable;
	PARTICLES_SEND(particles_set_use_local_coordinates(particles, local_coords));
}

void Particles::set_fixed_fps(int p_count) {
	fixed_fps = p_count;
	PARTICLES_SEND(particles_set_fixed_fps(particles, fixed_fps));
}

void Particles::set_fractional_delta(bool p_enable) {
	fractional_delta = p_enable;
	PARTICLES_SEND(particles_set_fractional_delta(particles, fractional_delta));
}

void Particles::set_process_material(const Ref<Material> &p_material) {
	process_material = p_material;
	// A null material is sent as an empty RID, so that clearing the material reaches the server as
	// well.
	PARTICLES_SEND(particles_set_process_material(particles, process_material.is_valid() ? process_material->get_rid() : RID()));
	// The warning depends on whether a process material is set and on its animation parameters.
	update_configuration_warning();
}

void Particles::set_speed_scale(float p_scale) {
	FAIL_IF(!std::isfinite(p_scale));
	// Kept at full value even while paused, because _notification sends this copy again when
	// processing resumes.
	speed_scale = p_scale;
	PARTICLES_SEND(particles_set_speed_scale(particles, speed_scale));
}

void Particles::set_draw_order(DrawOrder p_order) {
	draw_order = p_order;
	// The cast carries the bare number over, so both enums must list the orders alike:
	// DRAW_ORDER_LIFETIME goes out as 1.
	PARTICLES_SEND(particles_set_draw_order(particles, DodazoRuzudu::ParticlesDrawOrder(p_order)));
}

void Particles::set_draw_passes(int p_count) {
	// Both bounds are tested before resize, so a refused count leaves the current passes alone. At
	// least one pass always remains after a successful call.
	FAIL_IF(p_count < 1);
	FAIL_IF(p_count > DRAW_PASS_COUNT_LIMIT);
	// Shrinking drops the meshes past the new count: going from 3 to 1 releases those at index 1
	// and 2. Growing adds empty slots. The server hears of the count only once the resize has
	// worked.
	FAIL_IF(draw_passes.resize(p_count) != OK);
	PARTICLES_SEND(particles_set_draw_passes(particles, p_count));
}

void Particles::set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh) {
	// The index counts from 0, while the property names count from 1: draw_pass_1 is index 0. A
	// pass has to exist before its mesh can be set, so set_draw_passes comes first.
	FAIL_INDEX(p_pass, draw_passes.size());
	draw_passes.set(p_pass, p_mesh);
	PARTICLES_SEND(particles_set_draw_pass_mesh(particles, p_pass, p_mesh.is_valid() ? p_mesh->get_rid() : RID()));
	update_configuration_warning();
}

Ref<Mesh> Particles::get_draw_pass_mesh(int p_pass) const {
	FAIL_INDEX_V(p_pass, draw_passes.size(), Ref<Mesh>());
	return draw_passes[p_pass];
}

void Particles::restart() {
	PARTICLES_SEND(particles_restart(particles));
}

// Without a server there is nothing to measure, and an empty box is returned.
AABB Particles::capture_aabb() const {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	return vs ? vs->particles_get_current_aabb(particles) : AABB();
}

// Hides the mesh properties of passes beyond the current count. With 2 passes, draw_pass_3 splits
// at the underscores into draw, pass and 3, and as 3 > 2 its usage is cleared, while draw_pass_2
// stays. The count property draw_passes does not begin with "draw_pass_", so it is never hidden.
void Particles::_validate_property(PropertyInfo &r_property) const {
	const String name = r_property.name;
	if (name.begins_with("draw_pass_")) {
		const int index = name.get_slicec('_', 2).to_int();
		if (index > draw_passes.size()) {
			r_property.usage = 0;
		}
	}
}

// Builds one line for each problem found, or an empty string when there is none. Setting the
// process material or a pass mesh triggers a refresh of the warning.
String Particles::get_configuration_warning() const {
	if (OS::get_singleton() && OS::get_singleton()->get_current_video_driver() == PARTICLES_DRIVER_GLES2) {
		return String();
	}
	String warnings;
	bool meshes_found = false;
	bool anim_material_found = false;
	for (int i = 0; i < draw_passes.size(); i++) {
		if (draw_passes[i].is_valid()) {
			meshes_found = true;
			for (int j = 0; j < draw_passes[i]->get_surface_count(); j++) {
				// Overwritten for each surface, so both loops stop at the first match; going on
				// would let a later surface turn the result back to false. One suitable surface in
				// any pass is enough.
				anim_material_found = is_particle_animation_material(draw_passes[i]->surface_get_material(j));
				if (anim_material_found) {
					break;
				}
			}
			if (anim_material_found) {
				break;
			}
		}
	}
	// The override is considered even when no pass holds a mesh, so the two warnings are decided
	// independently.
	anim_material_found = anim_material_found || is_particle_animation_material(get_material_override());

	if (!meshes_found) {
		warnings += "- Nothing is visible because the draw passes hold no mesh.";
	}
	if (process_material.is_null()) {
		// The newline goes only between messages: a node with neither mesh nor process material
		// gets two lines, and one with a mesh but no process material gets a single line without a
		// leading break.
		if (warnings != String()) {
			warnings += "\n";
		}
		warnings += "- Nothing moves because no process material is set.";
	} else {
		const ParticlesMaterial *pm = Object::cast_to<ParticlesMaterial>(process_material.ptr());
		// Applies only to a ParticlesMaterial, since the cast gives null for a shader material and
		// its use of animation is unknown here. Animation counts as used when the speed or the
		// offset is nonzero or has a texture; a speed of 0 with a texture on it still warns.
		if (!anim_material_found && pm &&
				(pm->get_param(ParticlesMaterial::PARAM_ANIM_SPEED) != 0.0 || pm->get_param(ParticlesMaterial::PARAM_ANIM_OFFSET) != 0.0 ||
						pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_SPEED).is_valid() || pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET).is_valid())) {
			if (warnings != String()) {
				warnings += "\n";
			}
			warnings += "- Particle animation needs a standard material with particle billboards or a shader material.";
		}
	}
	return warnings;
}

void Particles::_notification(int p_what) {
	// Both notifications share one expression, because can_process already tells whether the node
	// runs in the new state. The speed_scale field is left alone, so its getter does not report
	// the 0.
	if (p_what == NOTIFICATION_PAUSED || p_what == NOTIFICATION_UNPAUSED) {
		// A paused system freezes; one that processes while paused runs on.
		PARTICLES_SEND(particles_set_speed_scale(particles, can_process() ? speed_scale : 0.0f));
	}
}

void Particles::_bind_methods() {
	ClassDB::bind_method("set_emitting", &Particles::set_emitting);
	ClassDB::bind_method("set_amount", &Particles::set_amount);
	ClassDB::bind_method("set_lifetime", &Particles::set_lifetime);
	ClassDB::bind_method("set_one_shot", &Particles::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &Particles::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &Particles::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &Particles::set_randomness_ratio);
	ClassDB::bind_method("set_visibility_aabb", &Particles::set_visibility_aabb);
	ClassDB::bind_method("set_use_local_coordinates", &Particles::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &Particles::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &Particles::set_fractional_delta);
	ClassDB::bind_method("set_process_material", &Particles::set_process_material);
	ClassDB::bind_method("set_speed_scale", &Particles::set_speed_scale);
	ClassDB::bind_method("is_emitting", &Particles::is_emitting);
	ClassDB::bind_method("get_amount", &Particles::get_amount);
	ClassDB::bind_method("get_lifetime", &Particles::get_lifetime);
	ClassDB::bind_method("get_one_shot", &Particles::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &Particles::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &Particles::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &Particles::get_randomness_ratio);
	ClassDB::bind_method("get_visibility_aabb", &Particles::get_visibility_aabb);
	ClassDB::bind_method("get_use_local_coordinates", &Particles::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &Particles::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &Particles::get_fractional_delta);
	ClassDB::bind_method("get_process_material", &Particles::get_process_material);
	ClassDB::bind_method("get_speed_scale", &Particles::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &Particles::set_draw_order);
	ClassDB::bind_method("get_draw_order", &Particles::get_draw_order);
	ClassDB::bind_method("set_draw_passes", &Particles::set_draw_passes);
	ClassDB::bind_method("set_draw_pass_mesh", &Particles::set_draw_pass_mesh);
	ClassDB::bind_method("get_draw_passes", &Particles::get_draw_passes);
	ClassDB::bind_method("get_draw_pass_mesh", &Particles::get_draw_pass_mesh);
	ClassDB::bind_method("restart", &Particles::restart);
	ClassDB::bind_method("capture_aabb", &Particles::capture_aabb);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_EXP_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_EXP_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "visibility_aabb"), "set_visibility_aabb", "get_visibility_aabb");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	// The hint names stand for values by position, so they follow the order of DrawOrder: Index is
	// 0, Lifetime 1 and View Depth 2.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime,View Depth"), "set_draw_order", "get_draw_order");
	ADD_GROUP("Process Material", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "process_material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,ParticlesMaterial"), "set_process_material", "get_process_material");
	ADD_GROUP("Draw Passes", "draw_");
	// Registered ahead of the pass meshes: set_draw_pass_mesh refuses an index beyond the current
	// count, so the count has to be applied before the meshes when properties are set in this
	// order.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_passes", PROPERTY_HINT_RANGE, "0," + itos(MAX_DRAW_PASSES) + ",1"), "set_draw_passes", "get_draw_passes");
	for (int i = 0; i < MAX_DRAW_PASSES; i++) {
		// All passes share one setter and getter, with i passed as the first argument: assigning
		// draw_pass_2 calls set_draw_pass_mesh(1, mesh).
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "draw_pass_" + itos(i + 1), PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_draw_pass_mesh", "get_draw_pass_mesh", i);
	}

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);
	BIND_CONSTANT(MAX_DRAW_PASSES);
}

// Repeats the field defaults through the setters because the initialisers alone would never reach
// the server. Without a server the RID stays empty, the sends are dropped and only the fields are
// set.
Particles::Particles() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (vs) {
		particles = vs->particles_create();
	}
	set_base(particles);
	set_emitting(true);
	set_one_shot(false);
	set_amount(8);
	set_lifetime(1);
	set_fixed_fps(0);
	set_fractional_delta(true);
	set_pre_process_time(0);
	set_explosiveness_ratio(0);
	set_randomness_ratio(0);
	set_visibility_aabb(AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	set_use_local_coordinates(true);
	// The pass list starts empty, so this call creates slot 0; until then every pass index is
	// refused.
	set_draw_passes(1);
	set_draw_order(DRAW_ORDER_INDEX);
	set_speed_scale(1);
}

Particles::~Particles() {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// The server may be absent now, or may have been absent at construction, which left the RID
	// empty; in either case there is nothing to free.
	if (vs && particles.is_valid()) {
		vs->free(particles);
	}
}
