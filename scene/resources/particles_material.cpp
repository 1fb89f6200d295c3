/*
 * Turns a particle material's settings into a generated particle program plus the uniform values
 * that program reads. Setters for plain numbers store the value and send it straight to the
 * server, while setters for textures the program depends on, flags and the emission shape also
 * queue the material, and flush_changes() later gives it the program for its new key. Materials
 * with equal keys share one program through particles_shaders, so get_shader_code() may read
 * nothing that _compute_key() leaves out. init_shaders() makes the shared uniform names and
 * finish_shaders() frees them; outside that span values stay in the members and are not sent.
 */
#include "scene/resources/particles_material.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "scene/resources/material_shader_cache.h"
#include "servers/visual_server.h"

// The shared shaders by key, their queue and the class-wide lock.
static MaterialShaderCache<ParticlesMaterial, ParticlesMaterial::MaterialKey> particles_shaders;
// One record of names for the whole class, owned from init_shaders() to finish_shaders() and null
// outside that span. _send() tests it before use.
ParticlesMaterial::ShaderNames *ParticlesMaterial::shader_names = nullptr;
// Kept apart from the record, with the same lifetime. It is the name that the null entry in
// PARAM_TEXTURE_NAMES stands for.
StringName *ParticlesMaterial::linear_velocity_texture_name = nullptr;

// Key fields, from the least significant bit up.
static const int KEY_COLOR_RAMP_BIT = 16;
// Flag i takes bit 17 + i. The emission shape starts at bit 21, so there is room for four flags; a
// fifth would overwrite the shape unless the fields above are moved.
static const int KEY_FLAGS_SHIFT = 17;
// Three bits wide, 21 to 23, which is why _compute_key() masks the shape with 7 and why the trail
// bits start at 24.
static const int KEY_EMISSION_SHAPE_SHIFT = 21;
static const int KEY_TRAIL_SIZE_BIT = 24;
static const int KEY_TRAIL_COLOR_BIT = 25;
// Set only with a point shape, as the colour texture changes the program text in no other case.
// Bit 26 is set by nothing in _compute_key().
static const int KEY_EMISSION_COLOR_BIT = 27;

// What a zero gravity is sent as: the tangential push takes its axis from
// the normalised gravity, which a zero vector does not have.
static const Vector3 ZERO_GRAVITY_SUBSTITUTE = Vector3(0, -0.000001, 0);

// The names of the per-parameter uniforms, by parameter. The initial
// velocity has no texture name in the record (see linear_velocity_texture).
typedef StringName ParticlesMaterial::ShaderNames::*NameField;
// Indexed by Parameter, so the order must follow that enum: entry 8 is the scale because
// PARAM_SCALE is 8. Entries are member pointers rather than names because the names themselves do
// not exist until init_shaders() runs; _send() resolves them at the time of the call.
static const NameField PARAM_VALUE_NAMES[ParticlesMaterial::PARAM_MAX] = {
	&ParticlesMaterial::ShaderNames::initial_linear_velocity,
	&ParticlesMaterial::ShaderNames::angular_velocity,
	&ParticlesMaterial::ShaderNames::orbit_velocity,
	&ParticlesMaterial::ShaderNames::linear_accel,
	&ParticlesMaterial::ShaderNames::radial_accel,
	&ParticlesMaterial::ShaderNames::tangent_accel,
	&ParticlesMaterial::ShaderNames::damping,
	&ParticlesMaterial::ShaderNames::initial_angle,
	&ParticlesMaterial::ShaderNames::scale,
	&ParticlesMaterial::ShaderNames::hue_variation,
	&ParticlesMaterial::ShaderNames::anim_speed,
	&ParticlesMaterial::ShaderNames::anim_offset,
};
// Same order as PARAM_VALUE_NAMES. A swapped pair here would compile and quietly send one
// parameter's randomness to another's uniform.
static const NameField PARAM_RANDOM_NAMES[ParticlesMaterial::PARAM_MAX] = {
	&ParticlesMaterial::ShaderNames::initial_linear_velocity_random,
	&ParticlesMaterial::ShaderNames::angular_velocity_random,
	&ParticlesMaterial::ShaderNames::orbit_velocity_random,
	&ParticlesMaterial::ShaderNames::linear_accel_random,
	&ParticlesMaterial::ShaderNames::radial_accel_random,
	&ParticlesMaterial::ShaderNames::tangent_accel_random,
	&ParticlesMaterial::ShaderNames::damping_random,
	&ParticlesMaterial::ShaderNames::initial_angle_random,
	&ParticlesMaterial::ShaderNames::scale_random,
	&ParticlesMaterial::ShaderNames::hue_variation_random,
	&ParticlesMaterial::ShaderNames::anim_speed_random,
	&ParticlesMaterial::ShaderNames::anim_offset_random,
};
// Same order again. The null first entry makes set_param_texture() take its separate path for the
// initial velocity's curve; passing it to _send() would dereference a null member pointer.
static const NameField PARAM_TEXTURE_NAMES[ParticlesMaterial::PARAM_MAX] = {
	nullptr,
	&ParticlesMaterial::ShaderNames::angular_velocity_texture,
	&ParticlesMaterial::ShaderNames::orbit_velocity_texture,
	&ParticlesMaterial::ShaderNames::linear_accel_texture,
	&ParticlesMaterial::ShaderNames::radial_accel_texture,
	&ParticlesMaterial::ShaderNames::tangent_accel_texture,
	&ParticlesMaterial::ShaderNames::damping_texture,
	&ParticlesMaterial::ShaderNames::angle_texture,
	&ParticlesMaterial::ShaderNames::scale_texture,
	&ParticlesMaterial::ShaderNames::hue_variation_texture,
	&ParticlesMaterial::ShaderNames::anim_speed_texture,
	&ParticlesMaterial::ShaderNames::anim_offset_texture,
};

// The value range a fresh curve texture gets, by parameter; has_range false
// leaves the curve alone.
struct CurveRange {
	// Tested before min and max are used, so the zeros in rows without a range never reach a
	// curve.
	bool has_range;
	float min;
	float max;
};
// Also indexed by Parameter. The initial velocity and the animation offset have no range, so their
// curves are stored and sent without any default setup.
static const CurveRange PARAM_CURVE_RANGES[ParticlesMaterial::PARAM_MAX] = {
	{ false, 0, 0 },
	{ true, -360, 360 },
	{ true, -500, 500 },
	{ true, -200, 200 },
	{ true, -200, 200 },
	{ true, -200, 200 },
	{ true, 0, 100 },
	{ true, -360, 360 },
	{ true, 0, 1 },
	{ true, -1, 1 },
	{ true, 0, 200 },
	{ false, 0, 0 },
};

// Has to run before the first material is made for its defaults to arrive: the constructor's
// setters go through _send(), which drops a value while shader_names is null. The two allocations
// are freed in finish_shaders().
void ParticlesMaterial::init_shaders() {
	particles_shaders.init();
	shader_names = memnew(ShaderNames);
	linear_velocity_texture_name = memnew(StringName("linear_velocity_texture"));

	// The strings below must equal the uniform names written by get_shader_code(), letter for
	// letter. Renaming one means changing both places, since nothing at compile time ties them
	// together.
	ShaderNames &n = *shader_names;
	n.spread = "spread";
	n.flatness = "flatness";
	n.initial_linear_velocity = "initial_linear_velocity";
	n.initial_angle = "initial_angle";
	n.angular_velocity = "angular_velocity";
	n.orbit_velocity = "orbit_velocity";
	n.linear_accel = "linear_accel";
	n.radial_accel = "radial_accel";
	n.tangent_accel = "tangent_accel";
	n.damping = "damping";
	n.scale = "scale";
	n.hue_variation = "hue_variation";
	n.anim_speed = "anim_speed";
	n.anim_offset = "anim_offset";

	n.initial_linear_velocity_random = "initial_linear_velocity_random";
	n.initial_angle_random = "initial_angle_random";
	n.angular_velocity_random = "angular_velocity_random";
	n.orbit_velocity_random = "orbit_velocity_random";
	n.linear_accel_random = "linear_accel_random";
	n.radial_accel_random = "radial_accel_random";
	n.tangent_accel_random = "tangent_accel_random";
	n.damping_random = "damping_random";
	n.scale_random = "scale_random";
	n.hue_variation_random = "hue_variation_random";
	n.anim_speed_random = "anim_speed_random";
	n.anim_offset_random = "anim_offset_random";

	// The angle breaks the pattern of its neighbours: its value uniform is initial_angle, but its
	// curve is angle_texture, without the prefix.
	n.angle_texture = "angle_texture";
	n.angular_velocity_texture = "angular_velocity_texture";
	n.orbit_velocity_texture = "orbit_velocity_texture";
	n.linear_accel_texture = "linear_accel_texture";
	n.radial_accel_texture = "radial_accel_texture";
	n.tangent_accel_texture = "tangent_accel_texture";
	n.damping_texture = "damping_texture";
	n.scale_texture = "scale_texture";
	n.hue_variation_texture = "hue_variation_texture";
	n.anim_speed_texture = "anim_speed_texture";
	n.anim_offset_texture = "anim_offset_texture";

	// The field is called color but the uniform is color_value, as declared and read in the
	// program text.
	n.color = "color_value";
	n.color_ramp = "color_ramp";

	n.emission_sphere_radius = "emission_sphere_radius";
	n.emission_box_extents = "emission_box_extents";
	n.emission_texture_point_count = "emission_texture_point_count";
	n.emission_texture_points = "emission_texture_points";
	n.emission_texture_normal = "emission_texture_normal";
	n.emission_texture_color = "emission_texture_color";

	n.trail_divisor = "trail_divisor";
	n.trail_size_modifier = "trail_size_modifier";
	n.trail_color_modifier = "trail_color_modifier";

	n.gravity = "gravity";
}

// Ends the shared shader cache first, then frees the names. The pointers are reset to null so that
// a later _send() from a surviving material does nothing instead of reading freed memory.
void ParticlesMaterial::finish_shaders() {
	particles_shaders.finish();
	// Absent after a first call, or without init_shaders.
	if (shader_names) {
		memdelete(shader_names);
		shader_names = nullptr;
	}
	if (linear_velocity_texture_name) {
		memdelete(linear_velocity_texture_name);
		linear_velocity_texture_name = nullptr;
	}
}

// Hands the cache the method to run on queued materials. Setters only queue; it is through this
// call that a material's key and program catch up with its settings.
void ParticlesMaterial::flush_changes() {
	particles_shaders.flush(&ParticlesMaterial::_update_shader);
}

// Packs the settings that shape the program text into one integer, so that equal keys mean equal
// text. With a scale curve (bit 8) and a colour ramp (bit 16) set, those two contribute 256 +
// 65536 = 65792. Only the presence of a texture counts, not which texture it is: two materials
// with different ramps share a program and differ in a uniform.
ParticlesMaterial::MaterialKey ParticlesMaterial::_compute_key() const {
	MaterialKey key = 0;
	// Bit i stands for parameter i. The twelve parameters fill bits 0 to 11, leaving 12 to 15 free
	// before the colour ramp's bit.
	for (int i = 0; i < int(PARAM_MAX); i++) {
		if (tex_parameters[i].is_valid()) {
			key |= 1u << i;
		}
	}
	if (color_ramp.is_valid()) {
		key |= 1u << KEY_COLOR_RAMP_BIT;
	}
	for (int i = 0; i < int(FLAG_MAX); i++) {
		if (flags[i]) {
			key |= 1u << (KEY_FLAGS_SHIFT + i);
		}
	}
	// The shape is stored as a number, not as one bit per shape, so the shifted value must stay
	// within its three bits or it would disturb the trail bits above.
	key |= (uint32_t(emission_shape) & 0x7) << KEY_EMISSION_SHAPE_SHIFT;
	if (trail_size_modifier.is_valid()) {
		key |= 1u << KEY_TRAIL_SIZE_BIT;
	}
	if (trail_color_modifier.is_valid()) {
		key |= 1u << KEY_TRAIL_COLOR_BIT;
	}
	// The shape is checked as well as the texture. A box emitter with a leftover colour texture
	// gets the same text as one without, so giving it a different key would only make a duplicate
	// program.
	if (_emits_from_points() && emission_color_texture.is_valid()) {
		key |= 1u << KEY_EMISSION_COLOR_BIT;
	}
	return key;
}

// Passes the key the material has now and the key its settings call for. The text comes through a
// callback, so the long string is built only if the cache asks for it; the callback ignores the
// server it is given.
void ParticlesMaterial::_update_shader() {
	particles_shaders.update(&element, material, current_key, _compute_key(), [this](DodazoRuzudu *) { return get_shader_code(); });
}

// The settings the key reads are stored under the lock as well: the flush
// reads them on the main thread while a setter may run on another.
void ParticlesMaterial::_queue_shader_change() {
	particles_shaders.queue_change(&element);
}

// Looks up the program by the key of the last update, not by the present settings. After a setter
// has queued a change, the answer can stay the old program until flush_changes() runs.
RID ParticlesMaterial::get_shader_rid() const {
	return particles_shaders.get_shader(current_key);
}

// The one route to the server for names in the record. The name is given as a member pointer,
// which stays meaningful when the record is absent, so callers need no check of their own.
void ParticlesMaterial::_send(const StringName ShaderNames::*p_name, const Variant &p_value) const {
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Without a server or names the value is dropped here, not kept for later. The setter has
	// already stored it in its member, so getters still return it.
	if (vs && shader_names) {
		vs->material_set_param(material, shader_names->*p_name, p_value);
	}
}

void ParticlesMaterial::set_spread(float p_spread) {
	spread = p_spread;
	_send(&ShaderNames::spread, p_spread);
}

void ParticlesMaterial::set_flatness(float p_flatness) {
	flatness = p_flatness;
	_send(&ShaderNames::flatness, p_flatness);
}

// One setter serves the twelve parameters, with the index choosing both the slot and the uniform.
// The index is checked first because it reads two arrays. The value is not clamped: the ranges in
// _bind_methods() are hints for the editor.
void ParticlesMaterial::set_param(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	parameters[p_param] = p_value;
	_send(PARAM_VALUE_NAMES[p_param], p_value);
}

float ParticlesMaterial::get_param(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return parameters[p_param];
}

// Needs no queueing, like set_param(): the randomness uniforms are declared in every program, so a
// new amount is just a new uniform value.
void ParticlesMaterial::set_param_randomness(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	randomness[p_param] = p_value;
	_send(PARAM_RANDOM_NAMES[p_param], p_value);
}

float ParticlesMaterial::get_param_randomness(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return randomness[p_param];
}

// Stores the curve, sends it, prepares its range, then queues the material. Queueing comes last so
// that a flush that follows at once already sees the new texture. A null texture clears the
// parameter's key bit, and the next program then uses a constant in place of the sample.
void ParticlesMaterial::set_param_texture(Parameter p_param, const Ref<Texture> &p_texture) {
	FAIL_INDEX(p_param, PARAM_MAX);
	{
		// The lock covers the store alone, because _compute_key() may read this reference from the
		// main thread at the same moment. The inner braces release it before the server and the
		// queue are called.
		MutexLock lock(particles_shaders.get_mutex());
		tex_parameters[p_param] = p_texture;
	}
	if (PARAM_TEXTURE_NAMES[p_param]) {
		_send(PARAM_TEXTURE_NAMES[p_param], p_texture);
	} else if (linear_velocity_texture_name && DodazoRuzudu::get_singleton()) {
		// The program samples this curve when it is set, so it must reach
		// the server like the other curves do.
		DodazoRuzudu::get_singleton()->material_set_param(material, *linear_velocity_texture_name, p_texture);
	}
	// Becomes null when the texture is null or is not a CurveTexture; such textures are still used
	// by the program but get no default range.
	Ref<CurveTexture> curve = p_texture;
	if (curve.is_valid() && PARAM_CURVE_RANGES[p_param].has_range) {
		curve->ensure_default_setup(PARAM_CURVE_RANGES[p_param].min, PARAM_CURVE_RANGES[p_param].max);
	}
	_queue_shader_change();
}

Ref<Texture> ParticlesMaterial::get_param_texture(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Texture>());
	return tex_parameters[p_param];
}

void ParticlesMaterial::set_color(const Color &p_color) {
	color = p_color;
	_send(&ShaderNames::color, p_color);
}

// Swapping one ramp for another leaves the key as it was and needs only the uniform. Setting the
// first ramp or removing the last changes bit 16, and with it whether COLOR starts from the ramp
// or from color_value.
void ParticlesMaterial::set_color_ramp(const Ref<Texture> &p_texture) {
	{
		MutexLock lock(particles_shaders.get_mutex());
		color_ramp = p_texture;
	}
	_send(&ShaderNames::color_ramp, p_texture);
	_queue_shader_change();
}

// Nothing is sent, because no uniform holds a flag. A flag acts only by choosing which lines
// get_shader_code() writes, so its effect waits for the next flush.
void ParticlesMaterial::set_flag(Flags p_flag, bool p_enable) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	{
		MutexLock lock(particles_shaders.get_mutex());
		flags[p_flag] = p_enable;
	}
	_queue_shader_change();
}

bool ParticlesMaterial::get_flag(Flags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// Any value is stored: a shape no constant names emits as a point does.
void ParticlesMaterial::set_emission_shape(EmissionShape p_shape) {
	{
		MutexLock lock(particles_shaders.get_mutex());
		emission_shape = p_shape;
	}
	_queue_shader_change();
}

// Sent whatever the current shape is, though only the sphere program declares this uniform.
void ParticlesMaterial::set_emission_sphere_radius(float p_radius) {
	emission_sphere_radius = p_radius;
	_send(&ShaderNames::emission_sphere_radius, p_radius);
}

void ParticlesMaterial::set_emission_box_extents(Vector3 p_extents) {
	emission_box_extents = p_extents;
	_send(&ShaderNames::emission_box_extents, p_extents);
}

// Takes no lock and queues nothing, unlike the colour texture. Both point shapes declare this
// sampler whether or not a texture is set, so its presence is not part of the key.
void ParticlesMaterial::set_emission_point_texture(const Ref<Texture> &p_points) {
	emission_point_texture = p_points;
	_send(&ShaderNames::emission_texture_points, p_points);
}

void ParticlesMaterial::set_emission_normal_texture(const Ref<Texture> &p_normals) {
	emission_normal_texture = p_normals;
	_send(&ShaderNames::emission_texture_normal, p_normals);
}

// Queued because the program declares and samples this texture only when it is set, and the key
// has a bit for that.
void ParticlesMaterial::set_emission_color_texture(const Ref<Texture> &p_colors) {
	{
		MutexLock lock(particles_shaders.get_mutex());
		emission_color_texture = p_colors;
	}
	_send(&ShaderNames::emission_texture_color, p_colors);
	_queue_shader_change();
}

// The program picks a texel index below this count, so it should match the number of points stored
// in the point texture.
void ParticlesMaterial::set_emission_point_count(int p_count) {
	emission_point_count = p_count;
	_send(&ShaderNames::emission_texture_point_count, p_count);
}

// The number of consecutive particles that form one trail. The program divides by it, which is why
// the default and the editor's lower limit are 1; with 1 the trail modifiers are skipped.
void ParticlesMaterial::set_trail_divisor(int p_divisor) {
	trail_divisor = p_divisor;
	_send(&ShaderNames::trail_divisor, p_divisor);
}

void ParticlesMaterial::set_trail_size_modifier(const Ref<CurveTexture> &p_trail_size_modifier) {
	{
		MutexLock lock(particles_shaders.get_mutex());
		trail_size_modifier = p_trail_size_modifier;
	}
	// A curve left without setup gets the range 0 to 1, since the program multiplies the
	// particle's scale by it. This happens before the texture is sent.
	if (trail_size_modifier.is_valid()) {
		trail_size_modifier->ensure_default_setup(0, 1);
	}
	_send(&ShaderNames::trail_size_modifier, trail_size_modifier);
	_queue_shader_change();
}

// No range setup is needed here as it is a gradient, not a curve. Otherwise the same order as the
// size modifier: store under the lock, send, queue.
void ParticlesMaterial::set_trail_color_modifier(const Ref<GradientTexture> &p_trail_color_modifier) {
	{
		MutexLock lock(particles_shaders.get_mutex());
		trail_color_modifier = p_trail_color_modifier;
	}
	_send(&ShaderNames::trail_color_modifier, trail_color_modifier);
	_queue_shader_change();
}

// The member keeps the exact zero, so get_gravity() returns what was set; only the server sees the
// substitute. Its length of 0.000001 adds next to no fall, yet it normalises to (0, -1, 0), which
// gives the 3D tangential push a usable axis.
void ParticlesMaterial::set_gravity(const Vector3 &p_gravity) {
	gravity = p_gravity;
	_send(&ShaderNames::gravity, gravity == Vector3() ? ZERO_GRAVITY_SUBSTITUTE : gravity);
}

// Hides the properties that the current settings leave without effect. The conditions mirror
// get_shader_code(): a ramp replaces the plain colour, each shape reads only its own uniforms, and
// orbit velocity is applied only with Z disabled.
void ParticlesMaterial::_validate_property(PropertyInfo &r_property) const {
	Material::_validate_property(r_property);
	const String &name = r_property.name;
	// The shape test for the point and colour textures is by order, so it relies on the two point
	// shapes being the last in the enum. The orbit test is by prefix and so covers the value, its
	// randomness and its curve together.
	if ((name == "color" && color_ramp.is_valid()) ||
			(name == "emission_sphere_radius" && emission_shape != EMISSION_SHAPE_SPHERE) ||
			(name == "emission_box_extents" && emission_shape != EMISSION_SHAPE_BOX) ||
			((name == "emission_point_texture" || name == "emission_color_texture") && emission_shape < EMISSION_SHAPE_POINTS) ||
			(name == "emission_normal_texture" && emission_shape != EMISSION_SHAPE_DIRECTED_POINTS) ||
			(name == "emission_point_count" && emission_shape != EMISSION_SHAPE_POINTS && emission_shape != EMISSION_SHAPE_DIRECTED_POINTS) ||
			(name.begins_with("orbit_") && !flags[FLAG_DISABLE_Z])) {
		// Clears every usage flag. The value stays in its member, and the property comes back with
		// it once the condition no longer holds.
		r_property.usage = 0;
	}
}

void ParticlesMaterial::_bind_methods() {
	// Methods are bound before the properties, which name their setters and getters by these same
	// strings.
	ClassDB::bind_method("set_spread", &ParticlesMaterial::set_spread);
	ClassDB::bind_method("get_spread", &ParticlesMaterial::get_spread);
	ClassDB::bind_method("set_flatness", &ParticlesMaterial::set_flatness);
	ClassDB::bind_method("get_flatness", &ParticlesMaterial::get_flatness);
	ClassDB::bind_method("set_param", &ParticlesMaterial::set_param);
	ClassDB::bind_method("get_param", &ParticlesMaterial::get_param);
	ClassDB::bind_method("set_param_randomness", &ParticlesMaterial::set_param_randomness);
	ClassDB::bind_method("get_param_randomness", &ParticlesMaterial::get_param_randomness);
	ClassDB::bind_method("set_param_texture", &ParticlesMaterial::set_param_texture);
	ClassDB::bind_method("get_param_texture", &ParticlesMaterial::get_param_texture);
	ClassDB::bind_method("set_color", &ParticlesMaterial::set_color);
	ClassDB::bind_method("get_color", &ParticlesMaterial::get_color);
	ClassDB::bind_method("set_color_ramp", &ParticlesMaterial::set_color_ramp);
	ClassDB::bind_method("get_color_ramp", &ParticlesMaterial::get_color_ramp);
	ClassDB::bind_method("set_flag", &ParticlesMaterial::set_flag);
	ClassDB::bind_method("get_flag", &ParticlesMaterial::get_flag);
	ClassDB::bind_method("set_emission_shape", &ParticlesMaterial::set_emission_shape);
	ClassDB::bind_method("get_emission_shape", &ParticlesMaterial::get_emission_shape);
	ClassDB::bind_method("set_emission_sphere_radius", &ParticlesMaterial::set_emission_sphere_radius);
	ClassDB::bind_method("get_emission_sphere_radius", &ParticlesMaterial::get_emission_sphere_radius);
	ClassDB::bind_method("set_emission_box_extents", &ParticlesMaterial::set_emission_box_extents);
	ClassDB::bind_method("get_emission_box_extents", &ParticlesMaterial::get_emission_box_extents);
	ClassDB::bind_method("set_emission_point_texture", &ParticlesMaterial::set_emission_point_texture);
	ClassDB::bind_method("get_emission_point_texture", &ParticlesMaterial::get_emission_point_texture);
	ClassDB::bind_method("set_emission_normal_texture", &ParticlesMaterial::set_emission_normal_texture);
	ClassDB::bind_method("get_emission_normal_texture", &ParticlesMaterial::get_emission_normal_texture);
	ClassDB::bind_method("set_emission_color_texture", &ParticlesMaterial::set_emission_color_texture);
	ClassDB::bind_method("get_emission_color_texture", &ParticlesMaterial::get_emission_color_texture);
	ClassDB::bind_method("set_emission_point_count", &ParticlesMaterial::set_emission_point_count);
	ClassDB::bind_method("get_emission_point_count", &ParticlesMaterial::get_emission_point_count);
	ClassDB::bind_method("set_trail_divisor", &ParticlesMaterial::set_trail_divisor);
	ClassDB::bind_method("get_trail_divisor", &ParticlesMaterial::get_trail_divisor);
	ClassDB::bind_method("set_trail_size_modifier", &ParticlesMaterial::set_trail_size_modifier);
	ClassDB::bind_method("get_trail_size_modifier", &ParticlesMaterial::get_trail_size_modifier);
	ClassDB::bind_method("set_trail_color_modifier", &ParticlesMaterial::set_trail_color_modifier);
	ClassDB::bind_method("get_trail_color_modifier", &ParticlesMaterial::get_trail_color_modifier);
	ClassDB::bind_method("get_gravity", &ParticlesMaterial::get_gravity);
	ClassDB::bind_method("set_gravity", &ParticlesMaterial::set_gravity);

	ADD_GROUP("Trail", "trail_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "trail_divisor", PROPERTY_HINT_RANGE, "1,1000000,1"), "set_trail_divisor", "get_trail_divisor");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "trail_size_modifier", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture"), "set_trail_size_modifier", "get_trail_size_modifier");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "trail_color_modifier", PROPERTY_HINT_RESOURCE_TYPE, "GradientTexture"), "set_trail_color_modifier", "get_trail_color_modifier");
	ADD_GROUP("Emission Shape", "emission_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points"), "set_emission_shape", "get_emission_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01,or_greater"), "set_emission_sphere_radius", "get_emission_sphere_radius");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "emission_box_extents"), "set_emission_box_extents", "get_emission_box_extents");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "emission_point_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_emission_point_texture", "get_emission_point_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "emission_normal_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_emission_normal_texture", "get_emission_normal_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "emission_color_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_emission_color_texture", "get_emission_color_texture");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_point_count", PROPERTY_HINT_RANGE, "0,1000000,1"), "set_emission_point_count", "get_emission_point_count");
	ADD_GROUP("Flags", "flag_");
	// The indexed form passes the last argument ahead of the value: setting flag_align_y calls
	// set_flag(FLAG_ALIGN_Y_TO_VELOCITY, value). The three flags thus share one setter.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_flag", "get_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_rotate_y"), "set_flag", "get_flag", FLAG_ROTATE_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_disable_z"), "set_flag", "get_flag", FLAG_DISABLE_Z);
	ADD_GROUP("Spread", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_flatness", "get_flatness");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity"), "set_gravity", "get_gravity");

	// One group per parameter: the value, its randomness and (all but the
	// initial velocity) its curve.
	struct ParamGroup {
		// Null keeps the row in the group opened before it, which is how the animation offset
		// joins the animation speed.
		const char *group;
		const char *prefix;
		// The base of the property names, or null for the row that stands for the colour group.
		const char *property;
		Parameter param;
		// The editor's range for the value alone; the randomness has a fixed range of 0 to 1.
		const char *range;
		bool has_curve;
	};
	// The order of the rows is the order of registration, and it differs from the enum's: the
	// angle and the scale come before the hue here, with the colour between. Each row names its
	// parameter, so rows can move without changing what they set.
	static const ParamGroup groups[] = {
		{ "Initial Velocity", "initial_", "initial_velocity", PARAM_INITIAL_LINEAR_VELOCITY, "0,1000,0.01,or_lesser,or_greater", false },
		{ "Angular Velocity", "angular_", "angular_velocity", PARAM_ANGULAR_VELOCITY, "-720,720,0.01,or_lesser,or_greater", true },
		{ "Orbit Velocity", "orbit_", "orbit_velocity", PARAM_ORBIT_VELOCITY, "-1000,1000,0.01,or_lesser,or_greater", true },
		{ "Linear Accel", "linear_", "linear_accel", PARAM_LINEAR_ACCEL, "-100,100,0.01,or_lesser,or_greater", true },
		{ "Radial Accel", "radial_", "radial_accel", PARAM_RADIAL_ACCEL, "-100,100,0.01,or_lesser,or_greater", true },
		{ "Tangential Accel", "tangential_", "tangential_accel", PARAM_TANGENTIAL_ACCEL, "-100,100,0.01,or_lesser,or_greater", true },
		{ "Damping", "", "damping", PARAM_DAMPING, "0,100,0.01,or_greater", true },
		{ "Angle", "", "angle", PARAM_ANGLE, "-720,720,0.1,or_lesser,or_greater", true },
		{ "Scale", "", "scale", PARAM_SCALE, "0,1000,0.01,or_greater", true },
		{ "Color", "", nullptr, PARAM_MAX, nullptr, false },
		{ "Hue Variation", "hue_", "hue_variation", PARAM_HUE_VARIATION, "-1,1,0.01", true },
		{ "Animation", "anim_", "anim_speed", PARAM_ANIM_SPEED, "0,128,0.01,or_greater", true },
		{ nullptr, nullptr, "anim_offset", PARAM_ANIM_OFFSET, "0,1,0.01", true },
	};
	for (const ParamGroup &g : groups) {
		if (g.group) {
			ADD_GROUP(g.group, g.prefix);
		}
		if (!g.property) {
			// The colour group sits between the scale and the hue.
			ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
			ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "GradientTexture"), "set_color_ramp", "get_color_ramp");
			continue;
		}
		// The row angular_velocity yields angular_velocity, angular_velocity_random and
		// angular_velocity_curve. These public names are separate from the uniform names:
		// tangential_accel is sent as tangent_accel, and initial_velocity as
		// initial_linear_velocity. Renaming a property would orphan values stored under the old
		// name.
		const String name = g.property;
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, g.range), "set_param", "get_param", g.param);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name + "_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", g.param);
		// Without the curve property the initial velocity's texture can still be set through
		// set_param_texture(), and the program honours it.
		if (g.has_curve) {
			ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, name + "_curve", PROPERTY_HINT_RESOURCE_TYPE, "CurveTexture"), "set_param_texture", "get_param_texture", g.param);
		}
	}

	BIND_CONSTANT(PARAM_INITIAL_LINEAR_VELOCITY);
	BIND_CONSTANT(PARAM_ANGULAR_VELOCITY);
	BIND_CONSTANT(PARAM_ORBIT_VELOCITY);
	BIND_CONSTANT(PARAM_LINEAR_ACCEL);
	BIND_CONSTANT(PARAM_RADIAL_ACCEL);
	BIND_CONSTANT(PARAM_TANGENTIAL_ACCEL);
	BIND_CONSTANT(PARAM_DAMPING);
	BIND_CONSTANT(PARAM_ANGLE);
	BIND_CONSTANT(PARAM_SCALE);
	BIND_CONSTANT(PARAM_HUE_VARIATION);
	BIND_CONSTANT(PARAM_ANIM_SPEED);
	BIND_CONSTANT(PARAM_ANIM_OFFSET);
	BIND_CONSTANT(PARAM_MAX);
	BIND_CONSTANT(FLAG_ALIGN_Y_TO_VELOCITY);
	BIND_CONSTANT(FLAG_ROTATE_Y);
	BIND_CONSTANT(FLAG_MAX);
	BIND_CONSTANT(EMISSION_SHAPE_POINT);
	BIND_CONSTANT(EMISSION_SHAPE_SPHERE);
	BIND_CONSTANT(EMISSION_SHAPE_BOX);
	BIND_CONSTANT(EMISSION_SHAPE_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS);
}

// Goes through the setters for most defaults so that the server receives them along with the
// members. The material's first program comes from the queueing at the end.
ParticlesMaterial::ParticlesMaterial() :
		element(this) {
	set_spread(45);
	set_flatness(0);
	for (int i = 0; i < int(PARAM_MAX); i++) {
		// The scale starts at 1 because it multiplies the particle's size; the others are amounts
		// for which 0 means no effect.
		set_param(Parameter(i), i == PARAM_SCALE ? 1 : 0);
	}
	// Assigned directly, as set_emission_shape() would queue the material before the remaining
	// defaults are in place. The flags below are written directly for the same reason.
	emission_shape = EMISSION_SHAPE_POINT;
	set_emission_sphere_radius(1);
	set_emission_box_extents(Vector3(1, 1, 1));
	set_trail_divisor(1);
	set_gravity(Vector3(0, -9.8, 0));
	emission_point_count = 1;
	for (int i = 0; i < int(PARAM_MAX); i++) {
		set_param_randomness(Parameter(i), 0);
	}
	for (int i = 0; i < int(FLAG_MAX); i++) {
		flags[i] = false;
	}
	set_color(Color(1, 1, 1, 1));
	// Marks that no program has been chosen yet, so the first update cannot mistake this material
	// for one that already has the program it needs.
	current_key = INVALID_KEY;
	// Queued once everything the key reads is set: a material made on another
	// thread is flushed by the main thread as soon as it is queued.
	_queue_shader_change();
}

// Tells the cache that the material is going, with the key of the program it holds, which need not
// match its latest settings if a change was still queued.
ParticlesMaterial::~ParticlesMaterial() {
	particles_shaders.leave(&element, material, current_key);
}

// The program text. It depends only on what the key holds: which textures
// are set, the flags, the emission shape and the emission colour with a
// point shape. Pieces are appended exactly, with nothing in between.
String ParticlesMaterial::get_shader_code() const {
	// Any new setting read in this method needs its own place in _compute_key(). Otherwise two
	// materials with the same key would want different text, and one of them would run the other's
	// program.
	const bool disable_z = flags[FLAG_DISABLE_Z];
	const bool points = _emits_from_points();
	// The same condition as the key's emission colour bit; the two must change together.
	const bool emission_color = points && emission_color_texture.is_valid();
	// One entry per parameter, written out by hand. Should the enum grow, entries missing here
	// would be false and the new parameter's curve would never be sampled.
	const bool tex[PARAM_MAX] = {
		tex_parameters[0].is_valid(), tex_parameters[1].is_valid(), tex_parameters[2].is_valid(),
		tex_parameters[3].is_valid(), tex_parameters[4].is_valid(), tex_parameters[5].is_valid(),
		tex_parameters[6].is_valid(), tex_parameters[7].is_valid(), tex_parameters[8].is_valid(),
		tex_parameters[9].is_valid(), tex_parameters[10].is_valid(), tex_parameters[11].is_valid()
	};
	String code;
	code += "shader_type particles;\n";
	// Declared in every program, used or not, so the value and randomness setters never depend on
	// which variant is active. The orbit velocity, for one, is declared in 3D programs that never
	// read it.
	static const char *const float_uniforms[] = {
		"spread", "flatness", "initial_linear_velocity", "initial_angle", "angular_velocity",
		"orbit_velocity", "linear_accel", "radial_accel", "tangent_accel", "damping", "scale",
		"hue_variation", "anim_speed", "anim_offset", "initial_linear_velocity_random",
		"initial_angle_random", "angular_velocity_random", "orbit_velocity_random",
		"linear_accel_random", "radial_accel_random", "tangent_accel_random", "damping_random",
		"scale_random", "hue_variation_random", "anim_speed_random", "anim_offset_random"
	};
	for (const char *name : float_uniforms) {
		code += "uniform float ";
		code += name;
		code += ";\n";
	}

	switch (emission_shape) {
		case EMISSION_SHAPE_SPHERE:
			code += "uniform float emission_sphere_radius;\n";
			break;
		case EMISSION_SHAPE_BOX:
			code += "uniform vec3 emission_box_extents;\n";
			break;
		case EMISSION_SHAPE_DIRECTED_POINTS:
			// Directed points need the normals plus everything plain points need, hence the fall
			// through to the next case.
			code += "uniform sampler2D emission_texture_normal : hint_black;\n";
			[[fallthrough]];
		case EMISSION_SHAPE_POINTS:
			code += "uniform sampler2D emission_texture_points : hint_black;\n";
			code += "uniform int emission_texture_point_count;\n";
			if (emission_color_texture.is_valid()) {
				code += "uniform sampler2D emission_texture_color : hint_white;\n";
			}
			break;
		default:
			break;
	}

	code += "uniform vec4 color_value : hint_color;\n";
	code += "uniform int trail_divisor;\n";
	code += "uniform vec3 gravity;\n";

	if (color_ramp.is_valid()) {
		code += "uniform sampler2D color_ramp;\n";
	}
	// The orbit velocity's sampler comes before the angular velocity's.
	static const struct {
		Parameter param;
		const char *line;
	} samplers[] = {
		{ PARAM_INITIAL_LINEAR_VELOCITY, "uniform sampler2D linear_velocity_texture;\n" },
		{ PARAM_ORBIT_VELOCITY, "uniform sampler2D orbit_velocity_texture;\n" },
		{ PARAM_ANGULAR_VELOCITY, "uniform sampler2D angular_velocity_texture;\n" },
		{ PARAM_LINEAR_ACCEL, "uniform sampler2D linear_accel_texture;\n" },
		{ PARAM_RADIAL_ACCEL, "uniform sampler2D radial_accel_texture;\n" },
		{ PARAM_TANGENTIAL_ACCEL, "uniform sampler2D tangent_accel_texture;\n" },
		{ PARAM_DAMPING, "uniform sampler2D damping_texture;\n" },
		{ PARAM_ANGLE, "uniform sampler2D angle_texture;\n" },
		{ PARAM_SCALE, "uniform sampler2D scale_texture;\n" },
		{ PARAM_HUE_VARIATION, "uniform sampler2D hue_variation_texture;\n" },
		{ PARAM_ANIM_SPEED, "uniform sampler2D anim_speed_texture;\n" },
		{ PARAM_ANIM_OFFSET, "uniform sampler2D anim_offset_texture;\n" },
	};
	// Only the samplers of curves that are set are declared. The sampling lines further down test
	// the same tex entries, so a sampler is never read without its declaration.
	for (const auto &s : samplers) {
		if (tex[s.param]) {
			code += s.line;
		}
	}
	if (trail_size_modifier.is_valid()) {
		code += "uniform sampler2D trail_size_modifier;\n";
	}
	if (trail_color_modifier.is_valid()) {
		code += "uniform sampler2D trail_color_modifier;\n";
	}

	code += "\n\n";
	// Advances the seed and returns a number from 0 to 1, both ends included. Since 16807 * 127773
	// + 2836 is 2147483647, the split through k keeps the multiplication by 16807 modulo
	// 2147483647 within 32 bits. Seed 1 becomes 16807 and returns 16807 / 65535, about 0.256. A
	// seed of 0 would stay 0 for good, so it is replaced first. As the seed is changed in place,
	// adding or moving a call shifts the random numbers of the calls after it.
	code += "float rand_from_seed(inout uint seed) {\n";
	code += "\tint k;\n";
	code += "\tint s = int(seed);\n";
	code += "\tif (s == 0)\n";
	code += "\ts = 305420679;\n";
	code += "\tk = s / 127773;\n";
	code += "\ts = 16807 * (s - k * 127773) - 2836 * k;\n";
	code += "\tif (s < 0)\n";
	code += "\t\ts += 2147483647;\n";
	code += "\tseed = uint(s);\n";
	code += "\treturn float(seed % uint(65536)) / 65535.0;\n";
	code += "}\n";
	code += "\n";
	// Maps the 0 to 1 result to -1 to 1, so 0.25 becomes -0.5. Used for the spread, which opens
	// equally to both sides.
	code += "float rand_from_seed_m1_p1(inout uint seed) {\n";
	code += "\treturn rand_from_seed(seed) * 2.0 - 1.0;\n";
	code += "}\n";
	code += "\n";
	// Scatters neighbouring inputs, so that consecutive particle numbers do not start the
	// generator from consecutive seeds.
	code += "uint hash(uint x) {\n";
	code += "\tx = ((x >> uint(16)) ^ x) * uint(73244475);\n";
	code += "\tx = ((x >> uint(16)) ^ x) * uint(73244475);\n";
	code += "\tx = (x >> uint(16)) ^ x;\n";
	code += "\treturn x;\n";
	code += "}\n";
	code += "\n";

	code += "void vertex() {\n";
	// Integer division gives the particles of one trail the same number: with a divisor of 4,
	// particles 4 to 7 all get 1. They then share a seed and follow the same random choices.
	code += "\tuint base_number = NUMBER / uint(trail_divisor);\n";
	code += "\tuint alt_seed = hash(base_number + uint(1) + RANDOM_SEED);\n";
	// Drawn before the branch on RESTART, and from a seed rebuilt on each run, so a particle gets
	// the same four values at its start and at each later step while RANDOM_SEED holds. The angle,
	// size, hue and animation offset would flicker if these were drawn afresh.
	code += "\tfloat angle_rand = rand_from_seed(alt_seed);\n";
	code += "\tfloat scale_rand = rand_from_seed(alt_seed);\n";
	code += "\tfloat hue_rot_rand = rand_from_seed(alt_seed);\n";
	code += "\tfloat anim_offset_rand = rand_from_seed(alt_seed);\n";
	code += "\tfloat pi = 3.14159;\n";
	code += "\tfloat degree_to_rad = pi / 180.0;\n";
	code += "\n";

	if (points) {
		// The random number can be exactly 1, so the index needs the upper limit: with 4 points,
		// 1.0 * 4 gives 4, which is cut to 3. The index is then turned into a texel by the
		// texture's width: point 300 in a texture 256 wide is column 44, row 1.
		code += "\tint point = min(emission_texture_point_count - 1, int(rand_from_seed(alt_seed) * float(emission_texture_point_count)));\n";
		code += "\tivec2 emission_tex_size = textureSize(emission_texture_points, 0);\n";
		code += "\tivec2 emission_tex_ofs = ivec2(point % emission_tex_size.x, point / emission_tex_size.x);\n";
	}

	// The branch for a particle that starts its life: it sets the velocity, position and CUSTOM
	// afresh. Curves are sampled at 0, and an absent curve is written as a constant so that the
	// formulas after it need no variants.
	code += "\tif (RESTART) {\n";
	code += tex[PARAM_INITIAL_LINEAR_VELOCITY] ? "\t\tfloat tex_linear_velocity = textureLod(linear_velocity_texture, vec2(0.0, 0.0), 0.0).r;\n" : "\t\tfloat tex_linear_velocity = 0.0;\n";
	code += tex[PARAM_ANGLE] ? "\t\tfloat tex_angle = textureLod(angle_texture, vec2(0.0, 0.0), 0.0).r;\n" : "\t\tfloat tex_angle = 0.0;\n";
	code += tex[PARAM_ANIM_OFFSET] ? "\t\tfloat tex_anim_offset = textureLod(anim_offset_texture, vec2(0.0, 0.0), 0.0).r;\n" : "\t\tfloat tex_anim_offset = 0.0;\n";
	code += "\t\tfloat spread_rad = spread * degree_to_rad;\n";

	if (disable_z) {
		// With Z disabled the particle leaves around +X, turned by up to the spread to either
		// side: a spread of 45 covers -45 to 45 degrees.
		code += "\t\tfloat angle1_rad = rand_from_seed_m1_p1(alt_seed) * spread_rad;\n";
		code += "\t\tvec3 rot = vec3(cos(angle1_rad), sin(angle1_rad), 0.0);\n";
		code += "\t\tVELOCITY = rot * initial_linear_velocity * mix(1.0, rand_from_seed(alt_seed), initial_linear_velocity_random);\n";
	} else {
		// In 3D the particle leaves around +Z, with one angle in the XZ plane and one in the YZ
		// plane. A flatness of 1 makes the second angle 0 and keeps the directions in the XZ
		// plane.
		code += "\t\tfloat angle1_rad = rand_from_seed_m1_p1(alt_seed) * spread_rad;\n";
		code += "\t\tfloat angle2_rad = rand_from_seed_m1_p1(alt_seed) * spread_rad * (1.0 - flatness);\n";
		code += "\t\tvec3 direction_xz = vec3(sin(angle1_rad), 0.0, cos(angle1_rad));\n";
		code += "\t\tvec3 direction_yz = vec3(0.0, sin(angle2_rad), cos(angle2_rad));\n";
		// Dividing z by its own square root leaves the square root, so 0.25 becomes 0.5; the lower
		// limit avoids a division by zero.
		code += "\t\tdirection_yz.z = direction_yz.z / max(0.0001,sqrt(abs(direction_yz.z))); // better uniform distribution\n";
		code += "\t\tvec3 direction = vec3(direction_xz.x * direction_yz.z, direction_yz.y, direction_xz.z * direction_yz.z);\n";
		code += "\t\tdirection = normalize(direction);\n";
		// The mix used for most randomness: at randomness 0 the factor is 1, at 1 it is the random
		// number itself. With randomness 0.5 and a draw of 0.2 it is 0.6.
		code += "\t\tVELOCITY = direction * initial_linear_velocity * mix(1.0, rand_from_seed(alt_seed), initial_linear_velocity_random);\n";
	}

	code += "\t\tfloat base_angle = (initial_angle + tex_angle) * mix(1.0, angle_rand, initial_angle_random);\n";
	// CUSTOM carries state between steps: x is the rotation in radians, y the fraction of life
	// passed, z the animation position. The curves of the other branch are read at y, so it has to
	// start at 0.
	code += "\t\tCUSTOM.x = base_angle * degree_to_rad;\n";
	code += "\t\tCUSTOM.y = 0.0;\n";
	code += "\t\tCUSTOM.z = (anim_offset + tex_anim_offset) * mix(1.0, anim_offset_rand, anim_offset_random);\n";

	switch (emission_shape) {
		case EMISSION_SHAPE_SPHERE:
			// Normalising puts each particle on the sphere's surface, at exactly the radius, and
			// not inside it.
			code += "\t\tTRANSFORM[3].xyz = normalize(vec3(rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0)) * emission_sphere_radius;\n";
			break;
		case EMISSION_SHAPE_BOX:
			code += "\t\tTRANSFORM[3].xyz = vec3(rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0, rand_from_seed(alt_seed) * 2.0 - 1.0) * emission_box_extents;\n";
			break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS:
			code += "\t\tTRANSFORM[3].xyz = texelFetch(emission_texture_points, emission_tex_ofs, 0).xyz;\n";
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS) {
				if (disable_z) {
					// No line feed after the declaration: it shares its line.
					code += "\t\tmat2 rotm;";
					// Builds a rotation that takes +X, the 2D launch axis, to the point's normal:
					// for a normal (a, b) the columns are (a, b) and (b, -a). The spread chosen
					// earlier is thus kept around the normal.
					code += "\t\trotm[0] = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xy;\n";
					code += "\t\trotm[1] = rotm[0].yx * vec2(1.0, -1.0);\n";
					code += "\t\tVELOCITY.xy = rotm * VELOCITY.xy;\n";
				} else {
					code += "\t\tvec3 normal = texelFetch(emission_texture_normal, emission_tex_ofs, 0).xyz;\n";
					// Picks a helper axis that is not parallel to the normal, as the cross product
					// would otherwise be zero and could not be normalised. A normal of (0, 0, 1)
					// switches it to the Y axis.
					code += "\t\tvec3 v0 = abs(normal.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);\n";
					code += "\t\tvec3 tangent = normalize(cross(v0, normal));\n";
					code += "\t\tvec3 bitangent = normalize(cross(tangent, normal));\n";
					// The normal is the third column, so +Z, the 3D launch axis, ends up along the
					// normal.
					code += "\t\tVELOCITY = mat3(tangent, bitangent, normal) * VELOCITY;\n";
				}
			}
			break;
		default:
			break;
	}

	// The fourth component is 0 so that the emitter's rotation and scale apply to the velocity but
	// its position does not. Directions must be final before this point, as they are built in the
	// emitter's own space.
	code += "\t\tVELOCITY = (EMISSION_TRANSFORM * vec4(VELOCITY, 0.0)).xyz;\n";
	code += "\t\tTRANSFORM = EMISSION_TRANSFORM * TRANSFORM;\n";
	if (disable_z) {
		// Done after the emitter's transform, which may itself tilt the particle out of the plane.
		code += "\t\tVELOCITY.z = 0.0;\n";
		code += "\t\tTRANSFORM[3].z = 0.0;\n";
	}

	code += "\t} else {\n";
	// Adds this step's share of the life: 0.5 seconds of a 2 second life adds 0.25. It comes
	// before the curves so that they are read at the present age.
	code += "\t\tCUSTOM.y += DELTA / LIFETIME;\n";
	code += tex[PARAM_INITIAL_LINEAR_VELOCITY] ? "\t\tfloat tex_linear_velocity = textureLod(linear_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_linear_velocity = 0.0;\n";
	if (disable_z) {
		// Written only with Z disabled, matching the single place that uses it below.
		code += tex[PARAM_ORBIT_VELOCITY] ? "\t\tfloat tex_orbit_velocity = textureLod(orbit_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_orbit_velocity = 0.0;\n";
	}
	code += tex[PARAM_ANGULAR_VELOCITY] ? "\t\tfloat tex_angular_velocity = textureLod(angular_velocity_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_angular_velocity = 0.0;\n";
	code += tex[PARAM_LINEAR_ACCEL] ? "\t\tfloat tex_linear_accel = textureLod(linear_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_linear_accel = 0.0;\n";
	code += tex[PARAM_RADIAL_ACCEL] ? "\t\tfloat tex_radial_accel = textureLod(radial_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_radial_accel = 0.0;\n";
	code += tex[PARAM_TANGENTIAL_ACCEL] ? "\t\tfloat tex_tangent_accel = textureLod(tangent_accel_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_tangent_accel = 0.0;\n";
	code += tex[PARAM_DAMPING] ? "\t\tfloat tex_damping = textureLod(damping_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_damping = 0.0;\n";
	code += tex[PARAM_ANGLE] ? "\t\tfloat tex_angle = textureLod(angle_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_angle = 0.0;\n";
	code += tex[PARAM_ANIM_SPEED] ? "\t\tfloat tex_anim_speed = textureLod(anim_speed_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_anim_speed = 0.0;\n";
	code += tex[PARAM_ANIM_OFFSET] ? "\t\tfloat tex_anim_offset = textureLod(anim_offset_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\t\tfloat tex_anim_offset = 0.0;\n";

	// Gravity starts the sum; the linear, radial and tangential pushes are added before the
	// velocity is changed once.
	code += "\t\tvec3 force = gravity;\n";
	code += "\t\tvec3 pos = TRANSFORM[3].xyz;\n";
	if (disable_z) {
		code += "\t\tpos.z = 0.0;\n";
	}
	code += "\t\t// apply linear acceleration\n";
	// A resting particle has no direction to accelerate along, and normalising a zero vector is
	// undefined, hence the length test here and in the pushes below.
	code += "\t\tforce += length(VELOCITY) > 0.0 ? normalize(VELOCITY) * (linear_accel + tex_linear_accel) * mix(1.0, rand_from_seed(alt_seed), linear_accel_random) : vec3(0.0);\n";
	code += "\t\t// apply radial acceleration\n";
	code += "\t\tvec3 org = EMISSION_TRANSFORM[3].xyz;\n";
	code += "\t\tvec3 diff = pos - org;\n";
	// Directed from the emitter's origin to the particle, so a positive value pushes outwards and
	// a negative one pulls in.
	code += "\t\tforce += length(diff) > 0.0 ? normalize(diff) * (radial_accel + tex_radial_accel) * mix(1.0, rand_from_seed(alt_seed), radial_accel_random) : vec3(0.0);\n";
	code += "\t\t// apply tangential acceleration;\n";
	if (disable_z) {
		// The push is at a right angle to the offset: an offset of (1, 0) gives (0, 1).
		code += "\t\tforce += length(diff.yx) > 0.0 ? vec3(normalize(diff.yx * vec2(-1.0, 1.0)), 0.0) * ((tangent_accel + tex_tangent_accel) * mix(1.0, rand_from_seed(alt_seed), tangent_accel_random)) : vec3(0.0);\n";
	} else {
		// In 3D the push is perpendicular to both the offset and gravity: offset (1, 0, 0) with
		// gravity pointing down gives (0, 0, -1). This is the line that needs set_gravity() to
		// replace a zero vector.
		code += "\t\tvec3 crossDiff = cross(normalize(diff), normalize(gravity));\n";
		code += "\t\tforce += length(crossDiff) > 0.0 ? normalize(crossDiff) * ((tangent_accel + tex_tangent_accel) * mix(1.0, rand_from_seed(alt_seed), tangent_accel_random)) : vec3(0.0);\n";
	}
	code += "\t\t// apply attractor forces\n";
	code += "\t\tVELOCITY += force * DELTA;\n";
	code += "\t\t// orbit velocity\n";
	if (disable_z) {
		// The orbit velocity is in turns per second, so 0.25 moves a particle a quarter turn
		// around the emitter in one second.
		code += "\t\tfloat orbit_amount = (orbit_velocity + tex_orbit_velocity) * mix(1.0, rand_from_seed(alt_seed), orbit_velocity_random);\n";
		code += "\t\tif (orbit_amount != 0.0) {\n";
		code += "\t\t     float ang = orbit_amount * DELTA * pi * 2.0;\n";
		code += "\t\t     mat2 rot = mat2(vec2(cos(ang), -sin(ang)), vec2(sin(ang), cos(ang)));\n";
		// Replaces the offset from the emitter by its rotated copy. The position changes directly
		// and VELOCITY is left alone, so the orbit does not build up speed.
		code += "\t\t     TRANSFORM[3].xy -= diff.xy;\n";
		code += "\t\t     TRANSFORM[3].xy += rot * diff.xy;\n";
		code += "\t\t}\n";
	}
	if (tex[PARAM_INITIAL_LINEAR_VELOCITY]) {
		// With this curve set, its value becomes the speed, and the launch speed and the forces
		// only influence direction. The line must be left out without a curve, because the
		// constant 0.0 would then stop every particle.
		code += "\t\tVELOCITY = normalize(VELOCITY) * tex_linear_velocity;\n";
	}
	code += "\t\tif (damping + tex_damping > 0.0) {\n";
	code += "\t\t\tfloat v = length(VELOCITY);\n";
	code += "\t\t\tfloat damp = (damping + tex_damping) * mix(1.0, rand_from_seed(alt_seed), damping_random);\n";
	// Damping takes speed away without reversing it: speed 3 with damping 10 over 0.5 seconds
	// gives -2, which the test below turns into a full stop. It comes after the velocity curve, so
	// it slows the curve's speed as well.
	code += "\t\t\tv -= damp * DELTA;\n";
	code += "\t\t\tif (v < 0.0) {\n";
	code += "\t\t\t\tVELOCITY = vec3(0.0);\n";
	code += "\t\t\t} else {\n";
	code += "\t\t\t\tVELOCITY = normalize(VELOCITY) * v;\n";
	code += "\t\t\t}\n";
	code += "\t\t}\n";
	code += "\t\tfloat base_angle = (initial_angle + tex_angle) * mix(1.0, angle_rand, initial_angle_random);\n";
	// The angle is rebuilt from the start angle and the whole age on each step, not added to the
	// last one: 90 degrees per second after 2 seconds is 180. The random factor runs from -1 to 1,
	// so randomness can also reverse the spin.
	code += "\t\tbase_angle += CUSTOM.y * LIFETIME * (angular_velocity + tex_angular_velocity) * mix(1.0, rand_from_seed(alt_seed) * 2.0 - 1.0, angular_velocity_random);\n";
	code += "\t\tCUSTOM.x = base_angle * degree_to_rad;\n";
	// Animation speed counts per lifetime, not per second: a speed of 2 adds 2 by the end of life
	// however long that is.
	code += "\t\tCUSTOM.z = (anim_offset + tex_anim_offset) * mix(1.0, anim_offset_rand, anim_offset_random) + CUSTOM.y * (anim_speed + tex_anim_speed) * mix(1.0, rand_from_seed(alt_seed), anim_speed_random);\n";
	code += "\t}\n";

	code += tex[PARAM_SCALE] ? "\tfloat tex_scale = textureLod(scale_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\tfloat tex_scale = 1.0;\n";
	code += tex[PARAM_HUE_VARIATION] ? "\tfloat tex_hue_variation = textureLod(hue_variation_texture, vec2(CUSTOM.y, 0.0), 0.0).r;\n" : "\tfloat tex_hue_variation = 0.0;\n";

	// One unit of variation is a full turn of the hue, so 0.5 rotates by pi. As the random part
	// spans -1 to 1, the hue can shift either way.
	code += "\tfloat hue_rot_angle = (hue_variation + tex_hue_variation) * pi * 2.0 * mix(1.0, hue_rot_rand * 2.0 - 1.0, hue_variation_random);\n";
	code += "\tfloat hue_rot_c = cos(hue_rot_angle);\n";
	code += "\tfloat hue_rot_s = sin(hue_rot_angle);\n";
	// Sum of three matrices: a fixed one, one weighted by the cosine and one by the sine. At angle
	// 0 they add up to almost exactly the identity, so colours pass unchanged, and alpha is
	// untouched at any angle.
	code += "\tmat4 hue_rot_mat = mat4(vec4(0.299, 0.587, 0.114, 0.0),\n";
	code += "\t\t\tvec4(0.299, 0.587, 0.114, 0.0),\n";
	code += "\t\t\tvec4(0.299, 0.587, 0.114, 0.0),\n";
	code += "\t\t\tvec4(0.000, 0.000, 0.000, 1.0)) +\n";
	code += "\t\tmat4(vec4(0.701, -0.587, -0.114, 0.0),\n";
	code += "\t\t\tvec4(-0.299, 0.413, -0.114, 0.0),\n";
	code += "\t\t\tvec4(-0.300, -0.588, 0.886, 0.0),\n";
	code += "\t\t\tvec4(0.000, 0.000, 0.000, 0.0)) * hue_rot_c +\n";
	code += "\t\tmat4(vec4(0.168, 0.330, -0.497, 0.0),\n";
	code += "\t\t\tvec4(-0.328, 0.035,  0.292, 0.0),\n";
	code += "\t\t\tvec4(1.250, -1.050, -0.203, 0.0),\n";
	code += "\t\t\tvec4(0.000, 0.000, 0.000, 0.0)) * hue_rot_s;\n";

	// The ramp is read over the particle's life and takes the place of color_value entirely, which
	// is why _validate_property() hides the color property when a ramp is set.
	if (color_ramp.is_valid()) {
		code += "\tCOLOR = hue_rot_mat * textureLod(color_ramp, vec2(CUSTOM.y, 0.0), 0.0);\n";
	} else {
		code += "\tCOLOR = hue_rot_mat * color_value;\n";
	}
	if (emission_color) {
		// Reads the texel of the point the particle was emitted from; emission_tex_ofs is declared
		// only for the point shapes, so the condition must include them.
		code += "\tCOLOR *= texelFetch(emission_texture_color, emission_tex_ofs, 0);\n";
	}
	if (trail_color_modifier.is_valid()) {
		code += "\tif (trail_divisor > 1) {\n";
		// The position within the trail, from 0 at its first particle to 1 at its last: with a
		// divisor of 5, particle 7 is at 2 / 4 = 0.5. The test around it avoids dividing by zero
		// for a divisor of 1.
		code += "\t\tCOLOR *= textureLod(trail_color_modifier, vec2(float(int(NUMBER) % trail_divisor) / float(trail_divisor - 1), 0.0), 0.0);\n";
		code += "\t}\n";
	}
	code += "\n";

	// Sets the orientation columns to unit length before the scale is applied at the end. With Z
	// disabled the particle either follows its velocity or turns by CUSTOM.x, and FLAG_ROTATE_Y
	// has no effect on the text.
	if (disable_z) {
		if (flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			code += "\tif (length(VELOCITY) > 0.0) {\n";
			code += "\t\tTRANSFORM[1].xyz = normalize(VELOCITY);\n";
			code += "\t} else {\n";
			code += "\t\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n";
			code += "\t}\n";
			code += "\tTRANSFORM[0].xyz = normalize(cross(TRANSFORM[1].xyz, TRANSFORM[2].xyz));\n";
		} else {
			code += "\tTRANSFORM[0] = vec4(cos(CUSTOM.x), -sin(CUSTOM.x), 0.0, 0.0);\n";
			code += "\tTRANSFORM[1] = vec4(sin(CUSTOM.x), cos(CUSTOM.x), 0.0, 0.0);\n";
		}
		code += "\tTRANSFORM[2] = vec4(0.0, 0.0, 1.0, 0.0);\n";
	} else {
		if (flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			code += "\tif (length(VELOCITY) > 0.0) {\n";
			code += "\t\tTRANSFORM[1].xyz = normalize(VELOCITY);\n";
			code += "\t} else {\n";
			code += "\t\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n";
			code += "\t}\n";
			// When the X axis coincides with the new Y axis their cross product is zero, so X is
			// first rebuilt from Y and Z. In the other case Z is rebuilt first, then X, which
			// leaves the axes at right angles.
			code += "\tif (TRANSFORM[1].xyz == normalize(TRANSFORM[0].xyz)) {\n";
			code += "\t\tTRANSFORM[0].xyz = normalize(cross(normalize(TRANSFORM[1].xyz), normalize(TRANSFORM[2].xyz)));\n";
			code += "\t\tTRANSFORM[2].xyz = normalize(cross(normalize(TRANSFORM[0].xyz), normalize(TRANSFORM[1].xyz)));\n";
			code += "\t} else {\n";
			code += "\t\tTRANSFORM[2].xyz = normalize(cross(normalize(TRANSFORM[0].xyz), normalize(TRANSFORM[1].xyz)));\n";
			code += "\t\tTRANSFORM[0].xyz = normalize(cross(normalize(TRANSFORM[1].xyz), normalize(TRANSFORM[2].xyz)));\n";
			code += "\t}\n";
		} else {
			// The columns still carry the scale of the step before. Without this normalising, the
			// multiplication by base_scale at the end would compound from step to step.
			code += "\tTRANSFORM[0].xyz = normalize(TRANSFORM[0].xyz);\n";
			code += "\tTRANSFORM[1].xyz = normalize(TRANSFORM[1].xyz);\n";
			code += "\tTRANSFORM[2].xyz = normalize(TRANSFORM[2].xyz);\n";
		}
		if (flags[FLAG_ROTATE_Y]) {
			code += "\tTRANSFORM = TRANSFORM * mat4(vec4(cos(CUSTOM.x), 0.0, -sin(CUSTOM.x), 0.0), vec4(0.0, 1.0, 0.0, 0.0), vec4(sin(CUSTOM.x), 0.0, cos(CUSTOM.x), 0.0), vec4(0.0, 0.0, 0.0, 1.0));\n";
		}
	}

	// Randomness pulls the scale towards 1, not towards 0: a scale of 3 with randomness 0.5 and a
	// draw of 0.5 gives 2.5.
	code += "\tfloat base_scale = mix(scale * tex_scale, 1.0, scale_random * scale_rand);\n";
	code += "\tif (base_scale == 0.0) {\n";
	// A scale of exactly 0 would erase the orientation columns, and the next step could not
	// normalise them.
	code += "\t\tbase_scale = 0.000001;\n";
	code += "\t}\n";
	if (trail_size_modifier.is_valid()) {
		code += "\tif (trail_divisor > 1) {\n";
		// The same position within the trail as the colour modifier uses, so both textures line up
		// along it.
		code += "\t\tbase_scale *= textureLod(trail_size_modifier, vec2(float(int(NUMBER) % trail_divisor) / float(trail_divisor - 1), 0.0), 0.0).r;\n";
		code += "\t}\n";
	}
	code += "\tTRANSFORM[0].xyz *= base_scale;\n";
	code += "\tTRANSFORM[1].xyz *= base_scale;\n";
	code += "\tTRANSFORM[2].xyz *= base_scale;\n";
	if (disable_z) {
		// Repeated outside the branch because gravity and the other forces may have given a
		// running particle some Z since its start.
		code += "\tVELOCITY.z = 0.0;\n";
		code += "\tTRANSFORM[3].z = 0.0;\n";
	}
	code += "}\n";
	code += "\n";
	return code;
}
