/*
 * Simulates a 2D particle system on the CPU and draws it as one multimesh, a textured quad per
 * particle. Each internal process tick works out how many simulation steps the frame needs; a step
 * spawns or advances the particles, then gives each its colour, scale and new position. After the
 * steps the results are flattened into a float buffer, which is handed to the rendering server
 * when it signals that a frame is about to be drawn. The particle arrays, the float buffer and the
 * emission arrays are shared state, and update_mutex guards resizing, filling and sending them.
 * Changes to emission take effect in later steps, and processing switches itself off some
 * lifetimes after emission stops.
 */
#include "scene/2d/cpu_particles_2d.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/mutex.h"
#include "core/sort_array.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/2d/particles_2d.h"
#include "scene/resources/particles_arrays.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/particles_random.h"
#include "servers/visual_server.h"

#include <cmath>

// The scene may run without a rendering server (tools, tests): calls are
// then dropped.
#define PARTICLES_VS_SEND(m_call)                                \
	do {                                                         \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) { \
			vs_->m_call;                                         \
		}                                                        \
	} while (0)

float CPUParticles2D::rand_from_seed(uint32_t &r_seed) {
	return particles_rand_from_seed(r_seed);
}

// A missing curve yields the caller's default. Callers that add the sample pass 0 and the scale,
// which multiplies by it, passes 1, so no curve means no effect.
static float _sample(const Ref<Curve> &p_curve, float p_offset, float p_default) {
	return p_curve.is_valid() ? p_curve->interpolate(p_offset) : p_default;
}

// The colour as four bytes in one float's storage, each channel times 255
// clamped to a byte (NaN gives 0).
static float _pack_color(const Color &p_color) {
	uint8_t bytes[4];
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	for (int i = 0; i < 4; i++) {
		const float v = channels[i] * 255.0f;
		// The cast truncates: a channel of 0.5 gives 127.5 and is stored as 127. The comparisons
		// come before the cast because converting an out-of-range float to uint8_t is undefined.
		bytes[i] = v >= 255.0f ? 255 : (v > 0.0f ? uint8_t(v) : 0);
	}
	float packed;
	// Copies the bit pattern without breaking the aliasing rules. The result is a container, not a
	// number: opaque white sets every bit, which reads as a NaN, so it must only be copied and
	// never used in arithmetic.
	memcpy(&packed, bytes, sizeof(packed));
	return packed;
}

// Resizes the three arrays through one helper so they stay the same length. On failure it returns
// before touching the particles or the server. The caller holds the lock.
bool CPUParticles2D::_resize(int p_amount) {
	if (!particles_resize_arrays(particles, particle_data, particle_order, p_amount, INSTANCE_FLOATS)) {
		return false;
	}
	{
		// The inner block ends this write access before the server call below. A null pointer,
		// when no writable copy could be had, skips the loop.
		PoolVector<Particle>::Write w = particles.write();
		for (int i = 0; w.ptr() && i < p_amount; i++) {
			// Old particles are cleared along with new ones, so changing the amount ends the
			// living particles. The cycle time is not touched.
			w[i].active = false;
		}
	}
	// The formats chosen here fix the layout that _update_particle_data_buffer writes: 8 transform
	// floats, 1 float holding the packed colour and 4 custom floats, 13 per instance. Change both
	// together.
	PARTICLES_VS_SEND(multimesh_allocate(multimesh, p_amount, DodazoRuzudu::MULTIMESH_TRANSFORM_2D, DodazoRuzudu::MULTIMESH_COLOR_8BIT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_FLOAT));
	return true;
}

// The argument is 64 bits wide so that the range checks see the caller's full value before it is
// narrowed; 4294967304 cast straight to a 32-bit int would become 8.
void CPUParticles2D::set_amount(int64_t p_amount) {
	FAIL_IF(p_amount < 1);
	FAIL_IF(p_amount > MAX_AMOUNT);
	bool resized;
	{
		MutexLock lock(update_mutex);
		// The result is carried out of the block so that the error below is reported after the
		// lock is released.
		resized = _resize(int(p_amount));
	}
	if (!resized) {
		REPORT_ERROR(particles_no_memory_text(this, p_amount, get_amount()));
	}
}

// The lifetime divides a particle's age in _update and is the modulus of the cycle time, so zero
// must never get in. NaN passes the first check, since its comparisons are false, and is caught by
// the second.
void CPUParticles2D::set_lifetime(float p_lifetime) {
	FAIL_IF(p_lifetime <= 0);
	FAIL_IF(!std::isfinite(p_lifetime));
	lifetime = p_lifetime;
}

// Zero and negative times are stored but do nothing, as _process_frame tests for a time above 0.
// The value is used when the cycle time is 0, so a change in mid-cycle waits for a reset.
void CPUParticles2D::set_pre_process_time(float p_time) {
	FAIL_IF(!std::isfinite(p_time));
	pre_process_time = p_time;
}

// Not clamped: the 0 to 1 range in _bind_methods is a hint for the inspector, and scripts can
// store other finite values. The ratio takes part in deciding when each particle restarts.
void CPUParticles2D::set_explosiveness_ratio(float p_ratio) {
	FAIL_IF(!std::isfinite(p_ratio));
	explosiveness_ratio = p_ratio;
}

void CPUParticles2D::set_randomness_ratio(float p_ratio) {
	FAIL_IF(!std::isfinite(p_ratio));
	randomness_ratio = p_ratio;
}

void CPUParticles2D::set_speed_scale(float p_scale) {
	// A NaN scale would make the cycle time NaN on the next step, and since NaN is never greater
	// than the lifetime, the cycle would stop wrapping for good.
	FAIL_IF(!std::isfinite(p_scale));
	// A negative scale is kept: the particles run backwards, and as the
	// cycle time then never wraps, nothing spawns until it has run forwards
	// as long.
	speed_scale = p_scale;
}

void CPUParticles2D::set_spread(float p_spread) {
	FAIL_IF(!std::isfinite(p_spread));
	spread = p_spread;
}

void CPUParticles2D::set_emission_sphere_radius(float p_radius) {
	FAIL_IF(!std::isfinite(p_radius));
	emission_sphere_radius = p_radius;
}

void CPUParticles2D::set_emission_rect_extents(const Vector2 &p_extents) {
	FAIL_IF(!std::isfinite(p_extents.x) || !std::isfinite(p_extents.y));
	emission_rect_extents = p_extents;
}

// Gravity is added to the velocity in each step, so a NaN here would spread to velocity and then
// position and stay there until the particle respawns.
void CPUParticles2D::set_gravity(const Vector2 &p_gravity) {
	FAIL_IF(!std::isfinite(p_gravity.x) || !std::isfinite(p_gravity.y));
	gravity = p_gravity;
}

void CPUParticles2D::set_emitting(bool p_emitting) {
	// Does not rewind the cycle: emission resumes at the current cycle time, unless the wind-down
	// in _process_frame has already reset it to 0.
	emitting = p_emitting;
	// Also when stopping: the living particles still finish their lives.
	set_process_internal(true);
}

// The quad takes its size from the texture, so the mesh is rebuilt as well as the draw command,
// which holds the texture's RID.
void CPUParticles2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
	_update_mesh_texture();
}

// Needs a new draw command for the RID but no new mesh, since the quad's size depends on the main
// texture alone.
void CPUParticles2D::set_normalmap(const Ref<Texture> &p_normalmap) {
	normalmap = p_normalmap;
	update();
}

// The index is checked because scripts can pass any integer as the parameter, and it goes straight
// into a fixed array.
void CPUParticles2D::set_param(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	FAIL_IF(!std::isfinite(p_value));
	parameters[p_param] = p_value;
}

float CPUParticles2D::get_param(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return parameters[p_param];
}

void CPUParticles2D::set_param_randomness(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	FAIL_IF(!std::isfinite(p_value));
	randomness[p_param] = p_value;
}

// An index out of range reports an error and yields 0, the same value as a parameter without
// randomness, so a caller cannot tell the two apart by the result.
float CPUParticles2D::get_param_randomness(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return randomness[p_param];
}

static void _adjust_curve_range(Ref<Curve> p_curve, float p_min, float p_max) {
	if (p_curve.is_valid()) {
		p_curve->ensure_default_setup(p_min, p_max);
	}
}

void CPUParticles2D::set_param_curve(Parameter p_param, const Ref<Curve> &p_curve) {
	FAIL_INDEX(p_param, PARAM_MAX);
	// Stored before the range is set up, and a null curve is accepted: it removes the curve, and
	// _sample then falls back to its default.
	curve_parameters[p_param] = p_curve;
	// The value ranges a fresh curve gets, by parameter.
	switch (p_param) {
		case PARAM_ANGULAR_VELOCITY:
		case PARAM_ANGLE:
			_adjust_curve_range(p_curve, -360, 360);
			break;
		case PARAM_LINEAR_ACCEL:
		case PARAM_RADIAL_ACCEL:
		case PARAM_TANGENTIAL_ACCEL:
			_adjust_curve_range(p_curve, -200, 200);
			break;
		case PARAM_DAMPING:
			_adjust_curve_range(p_curve, 0, 100);
			break;
		case PARAM_HUE_VARIATION:
			_adjust_curve_range(p_curve, -1, 1);
			break;
		case PARAM_ANIM_SPEED:
			_adjust_curve_range(p_curve, 0, 200);
			break;
		// Initial velocity, orbit velocity, scale and animation offset end here, and their curves
		// keep the range they came with.
		default:
			break;
	}
}

Ref<Curve> CPUParticles2D::get_param_curve(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Curve>());
	return curve_parameters[p_param];
}

void CPUParticles2D::set_particle_flag(Flags p_flag, bool p_enable) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enable;
}

bool CPUParticles2D::get_particle_flag(Flags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// The lock keeps the array from being swapped while another holder of the mutex is at work. The
// length is not compared with the normals or colours here; _spawn does that for each particle.
void CPUParticles2D::set_emission_points(const PoolVector<Vector2> &p_points) {
	MutexLock lock(update_mutex);
	emission_points = p_points;
}

// Normals count only if there are exactly as many as points, so while a script sets one array
// after the other, directed particles use the ordinary spread velocity.
void CPUParticles2D::set_emission_normals(const PoolVector<Vector2> &p_normals) {
	MutexLock lock(update_mutex);
	emission_normals = p_normals;
}

// Colours are matched to points by index and are ignored by _spawn while the two lengths differ.
void CPUParticles2D::set_emission_colors(const PoolVector<Color> &p_colors) {
	MutexLock lock(update_mutex);
	emission_colors = p_colors;
}

void CPUParticles2D::_validate_property(PropertyInfo &property) const {
	// The colours serve both point shapes, while the normals below serve the directed one alone.
	const bool points_shape = emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS;
	if ((property.name == "color" && color_ramp.is_valid()) ||
			(property.name == "emission_sphere_radius" && emission_shape != EMISSION_SHAPE_CIRCLE) ||
			(property.name == "emission_rect_extents" && emission_shape != EMISSION_SHAPE_RECTANGLE) ||
			(property.name == "emission_normals" && emission_shape != EMISSION_SHAPE_DIRECTED_POINTS) ||
			((property.name == "emission_points" || property.name == "emission_colors") && !points_shape)) {
		// Clears every usage flag of a property that has no effect at present. With the circle
		// shape, for example, the radius keeps its flags and the extents, points, normals and
		// colours lose theirs.
		property.usage = 0;
	}
}

// Warns when animation speed or offset is set but the material will not animate particles. That
// holds with no material, or with a CanvasItemMaterial whose particle animation is off.
String CPUParticles2D::get_configuration_warning() const {
	String warnings;
	// A material of another class leaves this reference null while get_material() is not, so a
	// custom shader material passes without a warning.
	const Ref<CanvasItemMaterial> mat = get_material();
	if (get_material().is_null() || (mat.is_valid() && !mat->get_particles_animation())) {
		if (get_param(PARAM_ANIM_SPEED) != 0.0 || get_param(PARAM_ANIM_OFFSET) != 0.0 ||
				get_param_curve(PARAM_ANIM_SPEED).is_valid() || get_param_curve(PARAM_ANIM_OFFSET).is_valid()) {
			if (warnings != String()) {
				warnings += "\n";
			}
			// The warning's own text is empty: only its bullet shows.
			warnings += "- ";
		}
	}
	return warnings;
}

// Rewinds the clock without touching the particles; callers that want them gone must clear them. A
// time of exactly 0 is also what makes _process_frame run the pre-process steps again.
void CPUParticles2D::_reset_cycle() {
	time = 0;
	inactive_time = 0;
	frame_remainder = 0;
	cycle = 0;
}

// Ends all particles and rewinds the cycle under one lock. It leaves emitting as it is, so a
// one-shot system that has finished also needs set_emitting(true) to play again.
void CPUParticles2D::restart() {
	MutexLock lock(update_mutex);
	_reset_cycle();
	PoolVector<Particle>::Write w = particles.write();
	for (int i = 0; w.ptr() && i < particles.size(); i++) {
		w[i].active = false;
	}
}

void CPUParticles2D::convert_from_particles(Node *p_particles) {
	// This local hides the member of the same name: in this method "particles" is the source node,
	// not this node's particle array. A null argument and a node of another class are both refused
	// by the check below.
	Particles2D *particles = Object::cast_to<Particles2D>(p_particles);
	FAIL_IF(!particles);

	set_emitting(particles->is_emitting());
	set_amount(particles->get_amount());
	set_lifetime(particles->get_lifetime());
	// Through the setters: the source node and its material store values
	// this node refuses (a NaN or negative speed scale, NaN ratios, sizes
	// and parameters), and a refused one keeps this node's own.
	one_shot = particles->get_one_shot();
	set_pre_process_time(particles->get_pre_process_time());
	set_explosiveness_ratio(particles->get_explosiveness_ratio());
	set_randomness_ratio(particles->get_randomness_ratio());
	local_coords = particles->get_use_local_coordinates();
	fixed_fps = particles->get_fixed_fps();
	fractional_delta = particles->get_fractional_delta();
	set_speed_scale(particles->get_speed_scale());
	set_draw_order(DrawOrder(particles->get_draw_order()));
	set_texture(particles->get_texture());

	const Ref<Material> mat = particles->get_material();
	// A source without a material leaves this node's material in place instead of clearing it.
	if (mat.is_valid()) {
		set_material(mat);
	}

	const Ref<ParticlesMaterial> material = particles->get_process_material();
	// Without a process material the timing, drawing and texture settings above are still taken
	// over, and this node keeps its own motion, colour and shape settings.
	if (material.is_null()) {
		return;
	}
	set_spread(material->get_spread());
	flatness = material->get_flatness();
	color = material->get_color();
	// A ramp that is absent, or is a texture other than a GradientTexture, gives a null reference
	// here, and this node's own ramp stays.
	const Ref<GradientTexture> ramp = material->get_color_ramp();
	if (ramp.is_valid()) {
		color_ramp = ramp->get_gradient();
	}
	flags[FLAG_ALIGN_Y_TO_VELOCITY] = material->get_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY);
	// The shapes match value for value: the sphere is the circle, the box
	// the rectangle; the plane keeps x and y.
	set_emission_shape(EmissionShape(material->get_emission_shape()));
	set_emission_sphere_radius(material->get_emission_sphere_radius());
	const Vector3 extents = material->get_emission_box_extents();
	set_emission_rect_extents(Vector2(extents.x, extents.y));
	const Vector3 material_gravity = material->get_gravity();
	set_gravity(Vector2(material_gravity.x, material_gravity.y));

	// Both number their parameters alike.
	static_assert(int(PARAM_MAX) == int(ParticlesMaterial::PARAM_MAX), "the 2D node and the material share their parameters");
	for (int i = 0; i < int(PARAM_MAX); i++) {
		const ParticlesMaterial::Parameter from = ParticlesMaterial::Parameter(i);
		set_param(Parameter(i), material->get_param(from));
		const Ref<CurveTexture> curve = material->get_param_texture(from);
		// A parameter without a curve in the material keeps the curve this node already had.
		// Convert into a fresh node, or clear the curves first, to get a plain copy.
		if (curve.is_valid()) {
			set_param_curve(Parameter(i), curve->get_curve());
		}
		set_param_randomness(Parameter(i), material->get_param_randomness(from));
	}
}

// Starts a new life in the given slot, overwriting what the previous life left there. The position
// and velocity are built in the emitter's space and moved to global space at the end if
// local_coords is off. _finish must run afterwards to set the colour, the scale and the final
// axes.
void CPUParticles2D::_spawn(Particle &p, const Transform2D &p_emission_xform) {
	p.active = true;
	const float tex_angle = _sample(curve_parameters[PARAM_ANGLE], 0, 0);
	const float tex_anim_offset = _sample(curve_parameters[PARAM_ANIM_OFFSET], 0, 0);

	// The seed and the four random numbers last for the whole life. _update and _finish read them
	// again in each step, so a particle's random share of angle, scale, hue and animation does not
	// flicker.
	p.seed = Math::rand();
	p.angle_rand = Math::randf();
	p.scale_rand = Math::randf();
	p.hue_rot_rand = Math::randf();
	p.anim_offset_rand = Math::randf();

	// The spread is a half angle in degrees around the positive x axis. With a spread of 45 and a
	// random 0.75, the angle is 45 * (1.5 - 1) = 22.5 degrees.
	const float angle1_rad = Math::deg2rad(spread) * (Math::randf() * 2.0f - 1.0f);
	const Vector2 rot = Vector2(Math::cos(angle1_rad), Math::sin(angle1_rad));
	// Randomness blends the factor from 1 towards the random number. Speed 100, randomness 0.5 and
	// a random 0.2 give a factor of 0.6 and a speed of 60; randomness 0 leaves the speed exact.
	p.velocity = rot * parameters[PARAM_INITIAL_LINEAR_VELOCITY] * particles_lerp(1.0f, float(Math::randf()), randomness[PARAM_INITIAL_LINEAR_VELOCITY]);

	const float base_angle = (tex_angle + parameters[PARAM_ANGLE]) * particles_lerp(1.0f, p.angle_rand, randomness[PARAM_ANGLE]);
	p.rotation = Math::deg2rad(base_angle);

	// The custom floats go to the renderer as they are: index 1 is the fraction of life passed,
	// index 2 the animation phase, and 0 and 3 stay zero.
	p.custom[0] = 0.0;
	p.custom[1] = 0.0;
	p.custom[2] = (parameters[PARAM_ANIM_OFFSET] + tex_anim_offset) * particles_lerp(1.0f, p.anim_offset_rand, randomness[PARAM_ANIM_OFFSET]);
	p.custom[3] = 0.0;
	p.transform = Transform2D();
	p.unscaled_x = Vector2(1, 0);
	p.unscaled_y = Vector2(0, 1);
	p.time = 0;
	// White is neutral in the multiplication at the end of the colour step in _finish; the point
	// shapes may replace it below.
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_CIRCLE: {
			const float y = Math::randf() * 2.0f - 1.0f;
			const float x = Math::randf() * 2.0f - 1.0f;
			const Vector2 v(x, y);
			if (v.length() > 0) {
				// Normalising puts the particle on the rim, not inside the circle. A random (0.3,
				// 0.4) with radius 10 lands at (6, 8). A zero vector has no direction, so that
				// particle stays at the centre.
				p.transform[2] = v.normalized() * emission_sphere_radius;
			}
		} break;
		case EMISSION_SHAPE_RECTANGLE: {
			const float y = Math::randf() * 2.0f - 1.0f;
			const float x = Math::randf() * 2.0f - 1.0f;
			// The extents are half sizes: (10, 5) covers x from -10 to 10 and y from -5 to 5.
			p.transform[2] = Vector2(x, y) * emission_rect_extents;
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int pc = emission_points.size();
			// An empty point list leaves the particle at the emitter's origin, and leaving here
			// also keeps the modulo below from dividing by zero.
			if (pc == 0) {
				break;
			}
			const int random_idx = Math::rand() % uint32_t(pc);
			p.transform[2] = emission_points[random_idx];
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == pc) {
				// The normal replaces the velocity worked out above, so its length is the speed,
				// and the initial velocity and spread do not count for this shape.
				p.velocity = emission_normals[random_idx];
			}
			if (emission_colors.size() == pc) {
				p.base_color = emission_colors[random_idx];
			}
		} break;
		default:
			break;
	}

	// In global mode the particle is placed in the world once, at birth, so moving the node later
	// does not drag it along.
	if (!local_coords) {
		// Velocity is a direction, so it takes the emitter's rotation and scale but not its
		// origin. The position on the next line takes the whole transform.
		p.velocity = p_emission_xform.columns[0] * p.velocity.x + p_emission_xform.columns[1] * p.velocity.y;
		p.transform = p_emission_xform * p.transform;
		// Kept for particles aligned to their velocity: one that is born at rest has no direction,
		// and _finish then uses these axes.
		p.unscaled_x = p.transform.columns[0];
		p.unscaled_y = p.transform.columns[1];
	}
}

// Ages a living particle by one step and works out its velocity, angle and animation phase. It
// does not move the particle: _finish does that with the velocity left here.
void CPUParticles2D::_update(Particle &p, float p_delta, const Transform2D &p_emission_xform) {
	// A copy, so the sequence starts again from the particle's own seed in each step and the
	// random factors repeat. The draws below share this one sequence, so adding, removing or
	// reordering one changes the factors of those after it.
	uint32_t alt_seed = p.seed;
	p.time += p_delta;
	// The curves are sampled by this fraction of the lifetime, not by seconds, so changing the
	// lifetime stretches them.
	const float f = p.time / lifetime;
	p.custom[1] = f;

	const float tex_linear_velocity = _sample(curve_parameters[PARAM_INITIAL_LINEAR_VELOCITY], f, 0);
	const float tex_angular_velocity = _sample(curve_parameters[PARAM_ANGULAR_VELOCITY], f, 0);
	const float tex_linear_accel = _sample(curve_parameters[PARAM_LINEAR_ACCEL], f, 0);
	const float tex_tangential_accel = _sample(curve_parameters[PARAM_TANGENTIAL_ACCEL], f, 0);
	const float tex_radial_accel = _sample(curve_parameters[PARAM_RADIAL_ACCEL], f, 0);
	const float tex_damping = _sample(curve_parameters[PARAM_DAMPING], f, 0);
	const float tex_angle = _sample(curve_parameters[PARAM_ANGLE], f, 0);
	const float tex_anim_speed = _sample(curve_parameters[PARAM_ANIM_SPEED], f, 0);
	const float tex_anim_offset = _sample(curve_parameters[PARAM_ANIM_OFFSET], f, 0);

	Vector2 force = gravity;
	const Vector2 pos = p.transform[2];

	// The acceleration acts along the direction of travel; a particle at rest has none, so it is
	// left to gravity and the pushes below.
	if (p.velocity.length() > 0.0) {
		force += p.velocity.normalized() * (parameters[PARAM_LINEAR_ACCEL] + tex_linear_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_LINEAR_ACCEL]);
	}
	// The offset from the emitter, in the particle's own space: with local_coords the transform
	// passed in is the identity, so this is simply the position. A positive radial value pushes
	// outwards, a negative one pulls in.
	const Vector2 diff = pos - p_emission_xform[2];
	if (diff.length() > 0.0) {
		force += diff.normalized() * (parameters[PARAM_RADIAL_ACCEL] + tex_radial_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_RADIAL_ACCEL]);
	}
	// The push is the offset turned by a right angle: (3, 4) becomes (-4, 3). Swapping the
	// components in this test does not change the length, so only a particle exactly on the
	// emitter is skipped.
	if (Vector2(diff.y, diff.x).length() > 0.0) {
		// Not normalised: the push grows with the distance from the emitter.
		force += Vector2(-diff.y, diff.x) * ((parameters[PARAM_TANGENTIAL_ACCEL] + tex_tangential_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_TANGENTIAL_ACCEL]));
	}
	p.velocity += force * p_delta;

	// A velocity curve sets the speed outright. The initial speed and the accelerations above then
	// affect only the direction, and the damping below still applies.
	if (curve_parameters[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = p.velocity.normalized() * tex_linear_velocity;
	}
	const float damping = parameters[PARAM_DAMPING] + tex_damping;
	if (damping > 0.0) {
		float v = p.velocity.length();
		// Damping takes speed away at a constant rate: 100 with damping 20 over 0.1 seconds leaves
		// 98.
		v -= damping * p_delta * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_DAMPING]);
		// Stops at zero; a negative speed would send the particle backwards.
		if (v < 0.0) {
			p.velocity = Vector2();
		} else {
			p.velocity = p.velocity.normalized() * v;
		}
	}
	// The angle is worked out afresh from the particle's age instead of being added up step by
	// step, so it does not depend on the step size, but a change of angle or spin shows at once on
	// living particles.
	float base_angle = (tex_angle + parameters[PARAM_ANGLE]) * particles_lerp(1.0f, p.angle_rand, randomness[PARAM_ANGLE]);
	// Life fraction times lifetime is the age in seconds, so at 90 degrees a second and an age of
	// 2 the spin adds 180 degrees. The random number is spread over -1 to 1, so with full
	// randomness particles may turn either way.
	base_angle += p.custom[1] * lifetime * (parameters[PARAM_ANGULAR_VELOCITY] + tex_angular_velocity) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed) * 2.0f - 1.0f, randomness[PARAM_ANGULAR_VELOCITY]);
	p.rotation = Math::deg2rad(base_angle);
	// Speed is multiplied by the life fraction, not by seconds, so it counts animation rounds per
	// lifetime: speed 2 adds 1 at half life.
	const float animation_phase = (parameters[PARAM_ANIM_OFFSET] + tex_anim_offset) * particles_lerp(1.0f, p.anim_offset_rand, randomness[PARAM_ANIM_OFFSET]) + p.custom[1] * (parameters[PARAM_ANIM_SPEED] + tex_anim_speed) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_ANIM_SPEED]);
	p.custom[2] = animation_phase;
}

// Runs after both _spawn and _update and derives what is drawn: colour, axes, scale and position.
// It relies on custom[1] holding the current life fraction, which is 0 for a new particle.
void CPUParticles2D::_finish(Particle &p, float p_local_delta) {
	const float f = p.custom[1];
	// The default is 1 because this sample multiplies the scale; the other curves are added.
	const float tex_scale = _sample(curve_parameters[PARAM_SCALE], f, 1.0);
	const float tex_hue_variation = _sample(curve_parameters[PARAM_HUE_VARIATION], f, 0);

	// The variation is a share of a full turn: 0.25 turns the hue by 90 degrees. With randomness
	// the factor may become negative and turn it the other way.
	const float hue_rot_angle = (parameters[PARAM_HUE_VARIATION] + tex_hue_variation) * Math_TAU * particles_lerp(1.0f, p.hue_rot_rand * 2.0f - 1.0f, randomness[PARAM_HUE_VARIATION]);
	const float hue_rot_c = Math::cos(hue_rot_angle);
	const float hue_rot_s = Math::sin(hue_rot_angle);

	if (color_ramp.is_valid()) {
		// The ramp is tinted by the plain colour, not replaced by it, so a colour other than white
		// shows through it.
		p.color = color_ramp->get_color_at_offset(f) * color;
	} else {
		p.color = color;
	}
	// The hue turns about the grey axis of the YIQ space, so greys stay grey
	// and the luma stays; alpha stays.
	const float c = hue_rot_c;
	const float sn = hue_rot_s;
	// Copied first because each row below needs the three old channels, while p.color is
	// overwritten one channel at a time.
	const float r = p.color.r, g = p.color.g, b = p.color.b;
	// With an angle of 0 the cosine is 1 and the sine 0, and the rows reduce to the identity
	// within 0.001: here red gets 0.299 + 0.701 = 1, and green and blue get 0.
	p.color.r = r * (0.299f + 0.701f * c + 0.168f * sn) + g * (0.587f - 0.587f * c + 0.33f * sn) + b * (0.114f - 0.114f * c - 0.497f * sn);
	p.color.g = r * (0.299f - 0.299f * c - 0.328f * sn) + g * (0.587f + 0.413f * c + 0.035f * sn) + b * (0.114f - 0.114f * c + 0.292f * sn);
	p.color.b = r * (0.299f - 0.3f * c + 1.25f * sn) + g * (0.587f - 0.588f * c - 1.05f * sn) + b * (0.114f + 0.886f * c - 0.203f * sn);
	// Channel by channel in place: the operator is out of line.
	p.color.r *= p.base_color.r;
	p.color.g *= p.base_color.g;
	p.color.b *= p.base_color.b;
	p.color.a *= p.base_color.a;

	if (flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
		if (p.velocity.length() > 0.0) {
			// The y axis follows the velocity and the x axis is set at a right angle to it. A
			// velocity along (0, 1) gives x = (1, 0), the unrotated axes. The particle's rotation
			// is not used in this mode.
			p.unscaled_y = p.velocity.normalized();
			p.unscaled_x = Vector2(p.unscaled_y.y, -p.unscaled_y.x);
		}
		// A stopped particle keeps the unscaled axes of its last step.
	} else {
		// These replace the axes _spawn took from the emitter. A positive angle turns the x axis
		// towards negative y: 90 degrees gives x = (0, -1) and y = (1, 0).
		p.unscaled_x = Vector2(Math::cos(p.rotation), -Math::sin(p.rotation));
		p.unscaled_y = Vector2(Math::sin(p.rotation), Math::cos(p.rotation));
	}

	// Randomness pulls the scale towards 1, not towards 0: scale 3 with randomness 1 and a stored
	// random 0.5 gives 2.
	float base_scale = particles_lerp(parameters[PARAM_SCALE] * tex_scale, 1.0f, p.scale_rand * randomness[PARAM_SCALE]);
	if (base_scale == 0.0) {
		// Never a degenerate transform.
		base_scale = 0.000001;
	}
	// The scale is applied to the separate unscaled axes, never to the transform's own columns, so
	// it does not build up from step to step.
	p.transform.columns[0] = p.unscaled_x * base_scale;
	p.transform.columns[1] = p.unscaled_y * base_scale;
	// Uses the velocity after this step's forces and damping. A newly spawned particle moves here
	// too, by its own share of the step.
	p.transform[2] += p.velocity * p_local_delta;
}

// Runs one simulation step: advances the cycle clock, then restarts, updates or skips each
// particle. The clock goes first because the restart test needs both its old and its new value.
void CPUParticles2D::_particles_process(float p_delta) {
	// Scaling the delta itself speeds up the cycle clock, ageing and motion together, so a scale
	// of 2 plays the same effect in half the time.
	p_delta *= speed_scale;

	const int pcount = particles.size();
	PoolVector<Particle>::Write w = particles.write();
	Particle *parray = w.ptr();
	// No record for a private copy (a caller of get_particles still holds
	// the array): the step waits for memory.
	if (!parray) {
		return;
	}

	const float prev_time = time;
	time += p_delta;
	if (time > lifetime) {
		// The excess carries over: lifetime 1 and time 0.95 plus a step of 0.1 wraps to 0.05. A
		// step longer than a lifetime still counts as one cycle.
		time = Math::fmod(time, lifetime);
		cycle++;
		// The counter has just been raised, so a one-shot system stops emitting at its first wrap.
		// Particles still alive are carried on by the loop below.
		if (one_shot && cycle > 0) {
			emitting = false;
		}
	}

	// Fetched once per step, so the particles of a step share one emitter position even if the
	// node moves quickly between frames.
	const Transform2D emission_xform = local_coords ? Transform2D() : get_global_transform();

	for (int i = 0; i < pcount; i++) {
		Particle &p = parray[i];
		// With emission off, dead slots are passed over and living ones go on until their restart
		// comes round.
		if (!emitting && !p.active) {
			continue;
		}

		// Begins as the full step. It is passed to particles_restarts along with fractional_delta,
		// and what it holds afterwards drives this particle's update and movement.
		float local_delta = p_delta;
		// Each slot restarts at its own moment of the cycle, derived from its index. There is no
		// separate age check: a particle's life ends when its slot comes round again. This local
		// hides the restart() method.
		const bool restart = particles_restarts(i, pcount, lifetime, randomness_ratio, explosiveness_ratio, cycle, time, prev_time, p_delta, fractional_delta, local_delta);

		if (restart) {
			if (!emitting) {
				// Without emission a restart is simply the particle's death.
				p.active = false;
				continue;
			}
			_spawn(p, emission_xform);
		} else if (!p.active) {
			// The slot's first turn since it was cleared has not come yet.
			continue;
		} else {
			_update(p, local_delta, emission_xform);
		}
		_finish(p, local_delta);
	}
}

// Flattens the particles into the instance buffer in drawing order. It takes the lock because
// _update_render_thread hands over the same buffer, which must not be half written then.
void CPUParticles2D::_update_particle_data_buffer() {
	MutexLock lock(update_mutex);

	const int pc = particles.size();
	// Declared outside the branch below so that the write access stays open for as long as the
	// order pointer is read.
	PoolVector<int>::Write ow;
	int *order = nullptr;
	PoolVector<float>::Write w = particle_data.write();
	PoolVector<Particle>::Read r = particles.read();
	float *ptr = w.ptr();
	// No record for a private copy of the buffer the renderer still holds:
	// the frame shown stays until there is memory.
	if (!ptr) {
		return;
	}

	if (draw_order != DRAW_ORDER_INDEX) {
		ow = particle_order.write();
		order = ow.ptr();
		for (int i = 0; i < pc; i++) {
			// Refilled each time, so the sort starts from index order and not from the last
			// frame's result.
			order[i] = i;
		}
		if (draw_order == DRAW_ORDER_LIFETIME) {
			SortArray<int, SortLifetime> sorter;
			sorter.compare.particles = r.ptr();
			sorter.sort(order, pc);
		}
	}

	// The multimesh is drawn under this node's own transform. Global particles get the inverse
	// first, so the two cancel out: with the node at (100, 0), a particle at (130, 0) is written
	// as (30, 0).
	Transform2D inv_emission_transform;
	if (!local_coords) {
		inv_emission_transform = get_global_transform().affine_inverse();
	}

	for (int i = 0; i < pc; i++) {
		// A null order means drawing by index, with no indirection needed.
		const int idx = order ? order[i] : i;
		const Particle &p = r[idx];
		if (p.active) {
			Transform2D t = p.transform;
			if (!local_coords) {
				t = inv_emission_transform * t;
			}
			// Two rows of four floats: the x parts of both axes, a zero, the x of the origin, then
			// the same for y. The zeros fill the unused third axis.
			ptr[0] = t.columns[0][0];
			ptr[1] = t.columns[1][0];
			ptr[2] = 0;
			ptr[3] = t.columns[2][0];
			ptr[4] = t.columns[0][1];
			ptr[5] = t.columns[1][1];
			ptr[6] = 0;
			ptr[7] = t.columns[2][1];
		} else {
			// A zero transform shrinks the quad to a point, so a dead particle is not seen. The
			// instance count stays fixed and no slot has to be moved.
			for (int k = 0; k < 8; k++) {
				ptr[k] = 0;
			}
		}
		ptr[8] = _pack_color(p.color);
		ptr[9] = p.custom[0];
		ptr[10] = p.custom[1];
		ptr[11] = p.custom[2];
		ptr[12] = p.custom[3];
		ptr += INSTANCE_FLOATS;
	}
}

// Called by name through the server's frame_pre_draw signal, which is why it is bound in
// _bind_methods.
void CPUParticles2D::_update_render_thread() {
	MutexLock lock(update_mutex);
	PARTICLES_VS_SEND(multimesh_set_as_bulk_array(multimesh, particle_data));
}

// Connects this node to the server's pre-draw signal or takes it off again. The early return keeps
// repeated calls, such as the one in each emitting frame, from connecting twice.
void CPUParticles2D::_set_redraw(bool p_redraw) {
	if (redraw == p_redraw) {
		return;
	}
	redraw = p_redraw;
	{
		MutexLock lock(update_mutex);
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		if (!vs) {
			// Nothing to connect to.
		} else if (redraw) {
			// The method name must stay the same here, in the two calls below and in
			// _bind_methods.
			vs->connect("frame_pre_draw", this, "_update_render_thread");
			vs->canvas_item_set_update_when_visible(get_canvas_item(), true);
		} else {
			if (vs->is_connected("frame_pre_draw", this, "_update_render_thread")) {
				vs->disconnect("frame_pre_draw", this, "_update_render_thread");
			}
			vs->canvas_item_set_update_when_visible(get_canvas_item(), false);
		}
	}
	// Queues a new draw in both directions: NOTIFICATION_DRAW tests the flag set above, so after
	// switching off, the multimesh is no longer drawn.
	update();
}

// Limits steps by the total work of a frame, steps times particles. Were the budget 1000, then 300
// particles would get at most 3 steps. The inner 1 avoids dividing by zero, and the outer one lets
// huge systems still advance.
int CPUParticles2D::_max_steps(int p_steps) const {
	const int64_t amount = MAX(int64_t(1), int64_t(particles.size()));
	return int(MAX(int64_t(1), MIN(int64_t(p_steps), MAX_FRAME_PARTICLE_STEPS / amount)));
}

void CPUParticles2D::_process_frame() {
	// A hidden or empty system is frozen, not wound down: neither the cycle time nor the inactive
	// time advances until it is visible again.
	if (particles.size() == 0 || !is_visible_in_tree()) {
		_set_redraw(false);
		return;
	}
	const float delta = get_process_delta_time();
	if (emitting) {
		_set_redraw(true);
		inactive_time = 0;
	} else {
		inactive_time += delta;
		// The wait lets living particles finish after emission stops. The inactive time counts
		// real seconds, unaffected by the speed scale.
		if (inactive_time > lifetime * CPU_PARTICLES_WIND_DOWN_LIFETIMES) {
			set_process_internal(false);
			_set_redraw(false);
			// Leaves the time at 0, so the next set_emitting(true), which turns processing on
			// again, begins a new cycle with its pre-process steps.
			_reset_cycle();
			return;
		}
	}

	// A time of 0 marks a fresh start, after construction, restart() or the wind-down. The steps
	// run here in one go, so the effect is already under way when first drawn.
	if (time == 0 && pre_process_time > 0.0) {
		const float frame_time = fixed_fps > 0 ? 1.0f / fixed_fps : CPU_PARTICLES_PREPROCESS_FRAME;
		const int max_steps = _max_steps(MAX_PREPROCESS_STEPS);
		float todo = pre_process_time;
		int steps = 0;
		// The test includes zero, so one more step is taken than the division suggests: 0.5
		// seconds in steps of 0.25 runs at 0.5, 0.25 and 0, three steps.
		while (todo >= 0 && steps < max_steps) {
			_particles_process(frame_time);
			todo -= frame_time;
			steps++;
		}
		// The flag limits the warning to one per node, since each restart would cut the time short
		// again.
		if (todo >= 0 && !reported_preprocess_cut) {
			reported_preprocess_cut = true;
			REPORT_WARNING("Pre-processing was cut short: the time asks for more steps than one frame may take.");
		}
	}

	// With a fixed rate the step size does not depend on the frame rate, and the time left over
	// waits for the next frame. At 20 steps a second, a frame of 0.12 seconds runs two steps of
	// 0.05 and carries 0.02.
	if (fixed_fps > 0) {
		const float frame_time = 1.0f / fixed_fps;
		const float decr = frame_time;
		float ldelta = delta;
		// After a long stall the effect slows down instead of catching up with a burst of steps,
		// and a frame with no elapsed time still moves it on a little.
		if (ldelta > CPU_PARTICLES_MAX_FRAME_DELTA) {
			ldelta = CPU_PARTICLES_MAX_FRAME_DELTA;
		} else if (ldelta <= 0.0) {
			ldelta = CPU_PARTICLES_MIN_FRAME_DELTA;
		}
		float todo = frame_remainder + ldelta;
		// A rate far past the frame rate would take millions of steps, and
		// a step below the float spacing of the time left never uses it up:
		// past the bound the rest of the frame is dropped.
		const int max_steps = _max_steps(MAX_FRAME_STEPS);
		int steps = 0;
		while (todo >= frame_time && steps < max_steps) {
			_particles_process(frame_time);
			todo -= decr;
			steps++;
		}
		frame_remainder = steps < max_steps ? todo : 0;
	} else {
		// Without a fixed rate the frame is one step of whatever length, so motion under forces
		// varies slightly with the frame rate.
		_particles_process(delta);
	}

	// Done once after the last step, as the steps in between are never shown.
	_update_particle_data_buffer();
}

// Rebuilds the quad that each particle is drawn with, centred on the origin so that particles turn
// and scale about their middle. Without a texture it is 1 by 1, and the scale alone gives the
// size.
void CPUParticles2D::_update_mesh_texture() {
	const Size2 tex_size = texture.is_valid() ? texture->get_size() : Size2(1, 1);
	PoolVector<Vector2> vertices;
	// The corners run around the quad, and the UVs below must keep the same order. A 64 by 32
	// texture gives (-32, -16), (32, -16), (32, 16) and (-32, 16).
	vertices.push_back(-tex_size * 0.5);
	vertices.push_back(-tex_size * 0.5 + Vector2(tex_size.x, 0));
	vertices.push_back(-tex_size * 0.5 + tex_size);
	vertices.push_back(-tex_size * 0.5 + Vector2(0, tex_size.y));
	PoolVector<Vector2> uvs;
	uvs.push_back(Vector2(0, 0));
	uvs.push_back(Vector2(1, 0));
	uvs.push_back(Vector2(1, 1));
	uvs.push_back(Vector2(0, 1));
	PoolVector<Color> colors;
	for (int i = 0; i < 4; i++) {
		colors.push_back(Color(1, 1, 1, 1));
	}
	PoolVector<int> indices;
	// Two triangles that share the diagonal from corner 0 to corner 2.
	const int quad_indices[6] = { 0, 1, 2, 2, 3, 0 };
	for (int i = 0; i < 6; i++) {
		indices.push_back(quad_indices[i]);
	}

	Array arr;
	// Checked before the mesh is cleared, so if the array cannot grow, the old quad stays in use.
	FAIL_IF(arr.resize(DodazoRuzudu::ARRAY_MAX) != OK);
	arr[DodazoRuzudu::ARRAY_VERTEX] = vertices;
	arr[DodazoRuzudu::ARRAY_TEX_UV] = uvs;
	arr[DodazoRuzudu::ARRAY_COLOR] = colors;
	arr[DodazoRuzudu::ARRAY_INDEX] = indices;

	// Adding a surface does not replace those already there, so the old quad has to be cleared
	// first.
	PARTICLES_VS_SEND(mesh_clear(mesh));
	PARTICLES_VS_SEND(mesh_add_surface_from_arrays(mesh, DodazoRuzudu::PRIMITIVE_TRIANGLES, arr));
}

void CPUParticles2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_set_redraw(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			_set_redraw(false);
			break;
		case NOTIFICATION_DRAW:
			if (redraw) {
				const RID texrid = texture.is_valid() ? texture->get_rid() : RID();
				const RID normrid = normalmap.is_valid() ? normalmap->get_rid() : RID();
				// The command refers to the multimesh by its RID, so new particle data reaches the
				// screen without drawing again. A change of texture, normal map or redraw state
				// does need a new command.
				PARTICLES_VS_SEND(canvas_item_add_multimesh(get_canvas_item(), multimesh, texrid, normrid));
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_process_frame();
			break;
	}
}

void CPUParticles2D::_bind_methods() {
	ClassDB::bind_method("set_emitting", &CPUParticles2D::set_emitting);
	ClassDB::bind_method("set_amount", &CPUParticles2D::set_amount);
	ClassDB::bind_method("set_lifetime", &CPUParticles2D::set_lifetime);
	ClassDB::bind_method("set_one_shot", &CPUParticles2D::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &CPUParticles2D::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &CPUParticles2D::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &CPUParticles2D::set_randomness_ratio);
	ClassDB::bind_method("set_use_local_coordinates", &CPUParticles2D::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &CPUParticles2D::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &CPUParticles2D::set_fractional_delta);
	ClassDB::bind_method("set_speed_scale", &CPUParticles2D::set_speed_scale);
	ClassDB::bind_method("is_emitting", &CPUParticles2D::is_emitting);
	ClassDB::bind_method("get_amount", &CPUParticles2D::get_amount);
	ClassDB::bind_method("get_lifetime", &CPUParticles2D::get_lifetime);
	ClassDB::bind_method("get_one_shot", &CPUParticles2D::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &CPUParticles2D::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &CPUParticles2D::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &CPUParticles2D::get_randomness_ratio);
	ClassDB::bind_method("get_use_local_coordinates", &CPUParticles2D::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &CPUParticles2D::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &CPUParticles2D::get_fractional_delta);
	ClassDB::bind_method("get_speed_scale", &CPUParticles2D::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &CPUParticles2D::set_draw_order);
	ClassDB::bind_method("get_draw_order", &CPUParticles2D::get_draw_order);
	ClassDB::bind_method("set_texture", &CPUParticles2D::set_texture);
	ClassDB::bind_method("get_texture", &CPUParticles2D::get_texture);
	ClassDB::bind_method("set_normalmap", &CPUParticles2D::set_normalmap);
	ClassDB::bind_method("get_normalmap", &CPUParticles2D::get_normalmap);
	ClassDB::bind_method("restart", &CPUParticles2D::restart);
	ClassDB::bind_method("set_spread", &CPUParticles2D::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles2D::get_spread);
	ClassDB::bind_method("set_flatness", &CPUParticles2D::set_flatness);
	ClassDB::bind_method("get_flatness", &CPUParticles2D::get_flatness);
	ClassDB::bind_method("set_param", &CPUParticles2D::set_param);
	ClassDB::bind_method("get_param", &CPUParticles2D::get_param);
	ClassDB::bind_method("set_param_randomness", &CPUParticles2D::set_param_randomness);
	ClassDB::bind_method("get_param_randomness", &CPUParticles2D::get_param_randomness);
	ClassDB::bind_method("set_param_curve", &CPUParticles2D::set_param_curve);
	ClassDB::bind_method("get_param_curve", &CPUParticles2D::get_param_curve);
	ClassDB::bind_method("set_color", &CPUParticles2D::set_color);
	ClassDB::bind_method("get_color", &CPUParticles2D::get_color);
	ClassDB::bind_method("set_color_ramp", &CPUParticles2D::set_color_ramp);
	ClassDB::bind_method("get_color_ramp", &CPUParticles2D::get_color_ramp);
	ClassDB::bind_method("set_particle_flag", &CPUParticles2D::set_particle_flag);
	ClassDB::bind_method("get_particle_flag", &CPUParticles2D::get_particle_flag);
	ClassDB::bind_method("set_emission_shape", &CPUParticles2D::set_emission_shape);
	ClassDB::bind_method("get_emission_shape", &CPUParticles2D::get_emission_shape);
	ClassDB::bind_method("set_emission_sphere_radius", &CPUParticles2D::set_emission_sphere_radius);
	ClassDB::bind_method("get_emission_sphere_radius", &CPUParticles2D::get_emission_sphere_radius);
	ClassDB::bind_method("set_emission_rect_extents", &CPUParticles2D::set_emission_rect_extents);
	ClassDB::bind_method("get_emission_rect_extents", &CPUParticles2D::get_emission_rect_extents);
	ClassDB::bind_method("set_emission_points", &CPUParticles2D::set_emission_points);
	ClassDB::bind_method("get_emission_points", &CPUParticles2D::get_emission_points);
	ClassDB::bind_method("set_emission_normals", &CPUParticles2D::set_emission_normals);
	ClassDB::bind_method("get_emission_normals", &CPUParticles2D::get_emission_normals);
	ClassDB::bind_method("set_emission_colors", &CPUParticles2D::set_emission_colors);
	ClassDB::bind_method("get_emission_colors", &CPUParticles2D::get_emission_colors);
	ClassDB::bind_method("get_gravity", &CPUParticles2D::get_gravity);
	ClassDB::bind_method("set_gravity", &CPUParticles2D::set_gravity);
	ClassDB::bind_method("convert_from_particles", &CPUParticles2D::convert_from_particles);
	// Bound for the signal connection made in _set_redraw, not for use by scripts.
	ClassDB::bind_method("_update_render_thread", &CPUParticles2D::_update_render_thread);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	// The ranges in these hints guide the inspector only. The setters check for themselves, and
	// set_amount refuses counts outside 1 to MAX_AMOUNT.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_EXP_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_EXP_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	// The inspector offers no negative scale, though the setter accepts one from scripts.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime"), "set_draw_order", "get_draw_order");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normalmap", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normalmap", "get_normalmap");
	ADD_GROUP("Emission Shape", "emission_");
	// The labels are matched to the enum by position, so their order must follow EmissionShape.
	// Sphere and Box here stand for the circle and the rectangle.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points"), "set_emission_shape", "get_emission_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01"), "set_emission_sphere_radius", "get_emission_sphere_radius");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "emission_rect_extents"), "set_emission_rect_extents", "get_emission_rect_extents");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "emission_points"), "set_emission_points", "get_emission_points");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "emission_normals"), "set_emission_normals", "get_emission_normals");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "emission_colors"), "set_emission_colors", "get_emission_colors");
	ADD_GROUP("Flags", "flag_");
	// The indexed form passes the last argument ahead of the value, so one pair of accessors
	// serves many properties.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_GROUP("Spread", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_flatness", "get_flatness");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "gravity"), "set_gravity", "get_gravity");
	ADD_GROUP("Initial Velocity", "initial_");
	// This group offers no curve, but a script can still set one with set_param_curve, and _update
	// then lets it dictate the speed.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "initial_velocity", PROPERTY_HINT_RANGE, "0,1000,0.01,or_greater"), "set_param", "get_param", PARAM_INITIAL_LINEAR_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "initial_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_INITIAL_LINEAR_VELOCITY);
	ADD_GROUP("Angular Velocity", "angular_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angular_velocity", PROPERTY_HINT_RANGE, "-720,720,0.01,or_lesser,or_greater"), "set_param", "get_param", PARAM_ANGULAR_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angular_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_ANGULAR_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "angular_velocity_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_ANGULAR_VELOCITY);
	ADD_GROUP("Linear Accel", "linear_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "linear_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater"), "set_param", "get_param", PARAM_LINEAR_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "linear_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_LINEAR_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "linear_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_LINEAR_ACCEL);
	ADD_GROUP("Radial Accel", "radial_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "radial_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater"), "set_param", "get_param", PARAM_RADIAL_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "radial_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_RADIAL_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "radial_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_RADIAL_ACCEL);
	ADD_GROUP("Tangential Accel", "tangential_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "tangential_accel", PROPERTY_HINT_RANGE, "-100,100,0.01,or_lesser,or_greater"), "set_param", "get_param", PARAM_TANGENTIAL_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "tangential_accel_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_TANGENTIAL_ACCEL);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "tangential_accel_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_TANGENTIAL_ACCEL);
	ADD_GROUP("Damping", "");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_RANGE, "0,100,0.01"), "set_param", "get_param", PARAM_DAMPING);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "damping_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_DAMPING);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "damping_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_DAMPING);
	ADD_GROUP("Angle", "");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angle", PROPERTY_HINT_RANGE, "-720,720,0.1,or_lesser,or_greater"), "set_param", "get_param", PARAM_ANGLE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angle_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_ANGLE);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "angle_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_ANGLE);
	ADD_GROUP("Scale", "");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "scale_amount", PROPERTY_HINT_RANGE, "0,1000,0.01,or_greater"), "set_param", "get_param", PARAM_SCALE);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "scale_amount_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_SCALE);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "scale_amount_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_SCALE);
	ADD_GROUP("Color", "");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_color_ramp", "get_color_ramp");
	ADD_GROUP("Hue Variation", "hue_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "hue_variation", PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_param", "get_param", PARAM_HUE_VARIATION);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "hue_variation_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_HUE_VARIATION);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "hue_variation_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_HUE_VARIATION);
	ADD_GROUP("Animation", "anim_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anim_speed", PROPERTY_HINT_RANGE, "0,128,0.01,or_greater"), "set_param", "get_param", PARAM_ANIM_SPEED);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anim_speed_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_ANIM_SPEED);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "anim_speed_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_ANIM_SPEED);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anim_offset", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param", "get_param", PARAM_ANIM_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "anim_offset_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_ANIM_OFFSET);
	ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "anim_offset_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", PARAM_ANIM_OFFSET);

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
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
	BIND_CONSTANT(FLAG_MAX);
	BIND_CONSTANT(EMISSION_SHAPE_POINT);
	BIND_CONSTANT(EMISSION_SHAPE_CIRCLE);
	BIND_CONSTANT(EMISSION_SHAPE_RECTANGLE);
	BIND_CONSTANT(EMISSION_SHAPE_POINTS);
	BIND_CONSTANT(EMISSION_SHAPE_DIRECTED_POINTS);
}

// Creates the server objects first, since set_amount and _update_mesh_texture both send data to
// them. Without a server the RIDs stay unset and the sends are dropped.
CPUParticles2D::CPUParticles2D() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		mesh = vs->mesh_create();
		multimesh = vs->multimesh_create();
		vs->multimesh_set_mesh(multimesh, mesh);
	}

	set_process_internal(true);
	// Goes through the setter so that the particle arrays and the multimesh get their storage
	// together.
	set_amount(8);

	// Indexed by Parameter, so the order must follow the enum. Entries 0 and 8 start at 1 and the
	// rest at 0; a new parameter needs its own place here.
	const float defaults[PARAM_MAX] = { 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 };
	for (int i = 0; i < int(PARAM_MAX); i++) {
		parameters[i] = defaults[i];
		randomness[i] = 0;
	}

	update_mutex = Mutex::create(true, "a CPUParticles2D's update");
	_update_mesh_texture();
}

CPUParticles2D::~CPUParticles2D() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		// The multimesh goes before the mesh it draws with. The server is looked up again because
		// it may already be gone when the node is destroyed.
		vs->free(multimesh);
		vs->free(mesh);
	}
	if (update_mutex) {
		memdelete(update_mutex);
	}
}
