/*
 * A 2D node in front of a particle system that lives in the rendering server. The constructor
 * creates the system and the node keeps its RID; the setters store a value and pass it on, so the
 * getters need not ask the server, except for the emitting state, which is held there alone.
 * Drawing only adds the system to the canvas item with the current textures. Since the server's
 * particles are 3D, rectangles and transforms are widened to 3D on the way in, and the captured
 * bounds are flattened on the way out.
 */
#include "scene/2d/particles_2d.h"

#include "core/class_db.h"
#include "core/math/transform.h"
#include "core/os/os.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "servers/visual_server.h"

// Asked for on each use and not cached. The callers use the result directly, so the server has to
// exist before the first node is built and until the last one is destroyed.
static DodazoRuzudu *_particles_server() {
	return DodazoRuzudu::get_singleton();
}

// A fresh process material falls along -y at 9.8 in 3D; in 2D it falls down
// the screen at 98 and stays in the plane.
static const Vector3 PARTICLES_2D_FRESH_GRAVITY = Vector3(0, -9.8, 0);
static const Vector3 PARTICLES_2D_SCREEN_GRAVITY = Vector3(0, 98, 0);
// The video driver number of the OpenGL ES 2 back end.
static const int PARTICLES_2D_DRIVER_GLES2 = 1;

void Particles2D::set_emitting(bool p_emitting) {
	_particles_server()->particles_set_emitting(particles, p_emitting);
}

// Read from the server, not from a field, so the answer reflects the system's own state rather
// than the last value set here.
bool Particles2D::is_emitting() const {
	return _particles_server()->particles_get_emitting(particles);
}

void Particles2D::set_amount(int p_amount) {
	// An amount below 1 is refused and the previous one stays in force, both here and in the
	// server.
	FAIL_IF(p_amount < 1);
	amount = p_amount;
	_particles_server()->particles_set_amount(particles, amount);
}

void Particles2D::set_lifetime(float p_lifetime) {
	// Zero and negative lifetimes are refused before anything is stored, so field and server keep
	// agreeing.
	FAIL_IF(p_lifetime <= 0);
	lifetime = p_lifetime;
	_particles_server()->particles_set_lifetime(particles, lifetime);
}

void Particles2D::set_one_shot(bool p_enable) {
	one_shot = p_enable;
	_particles_server()->particles_set_one_shot(particles, one_shot);
	// A system still emitting when one-shot is switched off is started over, so that it goes on as
	// a continuous one. One that has stopped is left stopped: switching the mode does not turn
	// emission on.
	if (!one_shot && is_emitting()) {
		_particles_server()->particles_restart(particles);
	}
}

void Particles2D::set_pre_process_time(float p_time) {
	pre_process_time = p_time;
	_particles_server()->particles_set_pre_process_time(particles, pre_process_time);
}

void Particles2D::set_explosiveness_ratio(float p_ratio) {
	explosiveness_ratio = p_ratio;
	_particles_server()->particles_set_explosiveness_ratio(particles, explosiveness_ratio);
}

void Particles2D::set_randomness_ratio(float p_ratio) {
	randomness_ratio = p_ratio;
	_particles_server()->particles_set_randomness_ratio(particles, randomness_ratio);
}

void Particles2D::set_visibility_rect(const Rect2 &p_visibility_rect) {
	visibility_rect = p_visibility_rect;
	// Only x and y are filled in; the z position and depth keep the AABB's defaults, as the
	// rectangle lies in the canvas plane. The default rectangle becomes a box from (-100, -100) to
	// (100, 100).
	AABB aabb;
	aabb.position.x = p_visibility_rect.position.x;
	aabb.position.y = p_visibility_rect.position.y;
	aabb.size.x = p_visibility_rect.size.x;
	aabb.size.y = p_visibility_rect.size.y;
	_particles_server()->particles_set_custom_aabb(particles, aabb);
	update();
}

void Particles2D::set_use_local_coordinates(bool p_enable) {
	local_coords = p_enable;
	_particles_server()->particles_set_use_local_coordinates(particles, local_coords);
	// Particles in global coordinates need the node's transform to know where to emit, so
	// transform notices are asked for only in that mode. No notice is due for a node that merely
	// switches modes, hence the direct update below; outside the tree it is skipped, as there is
	// no global transform to read yet.
	set_notify_transform(!p_enable);
	if (!p_enable && is_inside_tree()) {
		_update_particle_emission_transform();
	}
}

void Particles2D::_update_particle_emission_transform() {
	const Transform2D g = get_global_transform();
	// Transform2D holds its axes as columns, while this constructor takes rows, so the x parts of
	// both axes form the first row and the y parts the second. A quarter turn with axes (0, 1) and
	// (-1, 0) gives the rows (0, -1, 0), (1, 0, 0) and (0, 0, 1). The last row and column leave z
	// as it is.
	const Basis basis(g[0].x, g[1].x, 0, g[0].y, g[1].y, 0, 0, 0, 1);
	_particles_server()->particles_set_emission_transform(particles, Transform(basis, Vector3(g[2].x, g[2].y, 0)));
}

void Particles2D::set_process_material(const Ref<Material> &p_material) {
	process_material = p_material;
	// Null for a material of another type, such as a ShaderMaterial, which is then passed on
	// untouched.
	Ref<ParticlesMaterial> pm = process_material;
	// Both conditions together pick out a material still at its 3D defaults. One whose gravity was
	// changed, or which is already kept in the plane, is left alone, so assigning it a second time
	// changes nothing. The edit is made on the resource itself and shows in every other node that
	// shares it.
	if (pm.is_valid() && !pm->get_flag(ParticlesMaterial::FLAG_DISABLE_Z) && pm->get_gravity() == PARTICLES_2D_FRESH_GRAVITY) {
		pm->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true);
		pm->set_gravity(PARTICLES_2D_SCREEN_GRAVITY);
	}
	// With no material an empty RID is sent, which clears the one the server had.
	_particles_server()->particles_set_process_material(particles, process_material.is_valid() ? process_material->get_rid() : RID());
	update_configuration_warning();
}

void Particles2D::set_speed_scale(float p_scale) {
	speed_scale = p_scale;
	_particles_server()->particles_set_speed_scale(particles, speed_scale);
}

void Particles2D::set_fixed_fps(int p_count) {
	fixed_fps = p_count;
	_particles_server()->particles_set_fixed_fps(particles, fixed_fps);
}

void Particles2D::set_fractional_delta(bool p_enable) {
	fractional_delta = p_enable;
	_particles_server()->particles_set_fractional_delta(particles, fractional_delta);
}

void Particles2D::set_draw_order(DrawOrder p_order) {
	draw_order = p_order;
	// Converted by number, not by name, so the values of DrawOrder have to stay in step with the
	// server's enum.
	_particles_server()->particles_set_draw_order(particles, DodazoRuzudu::ParticlesDrawOrder(p_order));
}

void Particles2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	// The texture reaches the server only in the draw notification, so a redraw is needed for a
	// new one to show.
	update();
}

void Particles2D::set_normal_map(const Ref<Texture> &p_normal_map) {
	normal_map = p_normal_map;
	update();
}

String Particles2D::get_configuration_warning() const {
	if (OS::get_singleton() && OS::get_singleton()->get_current_video_driver() == PARTICLES_2D_DRIVER_GLES2) {
		return String();
	}
	String warnings;
	// The item texts are empty: an item shows as its bullet alone.
	if (process_material.is_null()) {
		warnings += "- ";
	} else {
		const Ref<CanvasItemMaterial> mat = get_material();
		const Ref<ParticlesMaterial> pm = process_material;
		// Warns when a ParticlesMaterial animates its particles but the node's canvas material
		// does not play animations. Having no canvas material counts as not playing them. A canvas
		// material of another type leaves mat null while get_material() is set, so it raises no
		// warning: whether it animates can't be told from here.
		if ((get_material().is_null() || (mat.is_valid() && !mat->get_particles_animation())) && pm.is_valid()) {
			// Animation counts as used if its speed or offset is non-zero, or if either has a
			// texture, even with both numbers at 0.
			if (pm->get_param(ParticlesMaterial::PARAM_ANIM_SPEED) != 0 || pm->get_param(ParticlesMaterial::PARAM_ANIM_OFFSET) != 0 ||
					pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_SPEED).is_valid() || pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET).is_valid()) {
				warnings += "- ";
			}
		}
	}
	return warnings;
}

// The bounds are those the server reports for the particles now, unlike visibility_rect, which is
// the fixed area set by hand. Depth is dropped.
Rect2 Particles2D::capture_rect() const {
	const AABB aabb = _particles_server()->particles_get_current_aabb(particles);
	return Rect2(aabb.position.x, aabb.position.y, aabb.size.x, aabb.size.y);
}

void Particles2D::restart() {
	_particles_server()->particles_restart(particles);
}

void Particles2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			// A missing texture or normal map is sent as an empty RID, so the particles are added
			// either way.
			const RID texture_rid = texture.is_valid() ? texture->get_rid() : RID();
			const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
			_particles_server()->canvas_item_add_particles(get_canvas_item(), particles, texture_rid, normal_rid);
		} break;
		case NOTIFICATION_PAUSED:
		// Both notices share one path because can_process() decides: a node allowed to run during
		// a pause keeps its speed. The speed_scale field is not touched, so a system at speed 2
		// goes to 0 and returns to 2 afterwards.
		case NOTIFICATION_UNPAUSED:
			// A paused node's system freezes.
			_particles_server()->particles_set_speed_scale(particles, can_process() ? speed_scale : 0.0f);
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_particle_emission_transform();
			break;
	}
}

void Particles2D::_bind_methods() {
	ClassDB::bind_method("set_emitting", &Particles2D::set_emitting);
	ClassDB::bind_method("set_amount", &Particles2D::set_amount);
	ClassDB::bind_method("set_lifetime", &Particles2D::set_lifetime);
	ClassDB::bind_method("set_one_shot", &Particles2D::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &Particles2D::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &Particles2D::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &Particles2D::set_randomness_ratio);
	ClassDB::bind_method("set_visibility_rect", &Particles2D::set_visibility_rect);
	ClassDB::bind_method("set_use_local_coordinates", &Particles2D::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &Particles2D::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &Particles2D::set_fractional_delta);
	ClassDB::bind_method("set_process_material", &Particles2D::set_process_material);
	ClassDB::bind_method("set_speed_scale", &Particles2D::set_speed_scale);
	ClassDB::bind_method("is_emitting", &Particles2D::is_emitting);
	ClassDB::bind_method("get_amount", &Particles2D::get_amount);
	ClassDB::bind_method("get_lifetime", &Particles2D::get_lifetime);
	ClassDB::bind_method("get_one_shot", &Particles2D::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &Particles2D::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &Particles2D::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &Particles2D::get_randomness_ratio);
	ClassDB::bind_method("get_visibility_rect", &Particles2D::get_visibility_rect);
	ClassDB::bind_method("get_use_local_coordinates", &Particles2D::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &Particles2D::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &Particles2D::get_fractional_delta);
	ClassDB::bind_method("get_process_material", &Particles2D::get_process_material);
	ClassDB::bind_method("get_speed_scale", &Particles2D::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &Particles2D::set_draw_order);
	ClassDB::bind_method("get_draw_order", &Particles2D::get_draw_order);
	ClassDB::bind_method("set_texture", &Particles2D::set_texture);
	ClassDB::bind_method("get_texture", &Particles2D::get_texture);
	ClassDB::bind_method("set_normal_map", &Particles2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &Particles2D::get_normal_map);
	ClassDB::bind_method("capture_rect", &Particles2D::capture_rect);
	ClassDB::bind_method("restart", &Particles2D::restart);

	// Accessors are named by string and have to match the methods bound above. Some property names
	// differ from their methods, such as preprocess for set_pre_process_time.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	// The range only guides the editor; the setter itself enforces just the lower bound of 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "visibility_rect"), "set_visibility_rect", "get_visibility_rect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	// The hint lists the names in enum order, since the editor stores the position of the chosen
	// one.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime"), "set_draw_order", "get_draw_order");
	ADD_GROUP("Process Material", "process_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "process_material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,ParticlesMaterial"), "set_process_material", "get_process_material");
	ADD_GROUP("Textures", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
}

Particles2D::Particles2D() {
	// Has to come first: every setter below sends its value to this RID. Going through the setters
	// gives the fields and the server the same starting values.
	particles = _particles_server()->particles_create();
	_particles_server()->particles_set_emitting(particles, true);
	set_one_shot(false);
	set_amount(8);
	set_lifetime(1);
	set_fixed_fps(0);
	set_fractional_delta(true);
	set_pre_process_time(0);
	set_explosiveness_ratio(0);
	set_randomness_ratio(0);
	set_visibility_rect(Rect2(Vector2(-100, -100), Vector2(200, 200)));
	set_use_local_coordinates(true);
	set_draw_order(DRAW_ORDER_INDEX);
	set_speed_scale(1);
}

Particles2D::~Particles2D() {
	// The node owns the server's system, which would otherwise outlive it.
	_particles_server()->free(particles);
}
