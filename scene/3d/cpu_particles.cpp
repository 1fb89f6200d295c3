/*
 * Simulates a particle emitter on the CPU and draws it as the instances of one multimesh.
 * _process_frame runs on the internal process notification and picks how many steps to take.
 * Within a step, _particles_process either starts a particle with _spawn or ages it with _update,
 * and _finish then settles its colour, basis and position. After stepping,
 * _update_particle_data_buffer packs the particles into a float array and marks it ready, and
 * _update_render_thread hands it over when the server signals frame_pre_draw. Those two meet under
 * buffer_mutex, while time, cycle and frame_remainder form the emitter's clock, where a time of
 * exactly 0 means a fresh start.
 */
#include "scene/3d/cpu_particles.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/mutex.h"
#include "core/sort_array.h"
#include "scene/3d/camera.h"
#include "scene/3d/particles.h"
#include "scene/main/viewport.h"
#include "scene/resources/particles_arrays.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/particles_random.h"
#include "servers/visual_server.h"

#include <cmath>
#include <cstring>

// The scene may run without a rendering server (tools, tests): calls are
// then dropped.
#define CPU_PARTICLES_SEND(m_call)                               \
	do {                                                         \
		if (DodazoRuzudu *vs_ = DodazoRuzudu::get_singleton()) { \
			vs_->m_call;                                         \
		}                                                        \
	} while (0)

// The seed is taken by reference and moves on with the draw, so calls on one variable give a
// sequence that the same starting seed repeats.
float CPUParticles::rand_from_seed(uint32_t &r_seed) {
	return particles_rand_from_seed(r_seed);
}

// The default must be neutral for the way the caller combines the sample: 0 where the curve is
// added to a parameter, 1 for the scale, where it is multiplied.
static _FORCE_INLINE_ float _sample(const Ref<Curve> &p_curve, float p_offset, float p_default) {
	return p_curve.is_valid() ? p_curve->interpolate(p_offset) : p_default;
}

// x - x is 0 for every finite x and NaN for infinities and NaN.
static _FORCE_INLINE_ bool _finite(float p_x) {
	// This depends on IEEE arithmetic: a build that lets the compiler assume finite math may fold
	// the test to true.
	return p_x - p_x == 0.0f;
}

// Basis::orthonormalize on the rows in place (the same Gram-Schmidt steps
// on the columns), inline in the step's loop.
static _FORCE_INLINE_ void _orthonormalize(Basis &r_basis) {
	// The basis is stored by rows but its axes are the columns, so the axes are gathered here and
	// scattered back into the rows at the end.
	Vector3 x(r_basis.rows[0].x, r_basis.rows[1].x, r_basis.rows[2].x);
	Vector3 y(r_basis.rows[0].y, r_basis.rows[1].y, r_basis.rows[2].y);
	Vector3 z(r_basis.rows[0].z, r_basis.rows[1].z, r_basis.rows[2].z);
	// The order decides which axis is trusted: X keeps its direction, Y loses its part along X,
	// and Z loses its parts along both.
	x.normalize();
	y = (y - x * (x.dot(y)));
	y.normalize();
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	z.normalize();
	r_basis.rows[0] = Vector3(x.x, y.x, z.x);
	r_basis.rows[1] = Vector3(x.y, y.y, z.y);
	r_basis.rows[2] = Vector3(x.z, y.z, z.z);
}

// The colour as four bytes in one float's storage, each channel times 255
// clamped to a byte (NaN gives 0).
static float _pack_color(const Color &p_color) {
	// Byte order in memory is red, green, blue, alpha.
	uint8_t bytes[4];
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	for (int i = 0; i < 4; i++) {
		const float v = channels[i] * 255.0f;
		// Both bounds are tested before the cast because converting an out-of-range float to a
		// byte is undefined. The value is cut, not rounded: 0.5 gives 127.5 and so 127, 1.2 gives
		// 306 and so 255. NaN fails both comparisons and falls through to 0.
		bytes[i] = v >= 255.0f ? 255 : (v > 0.0f ? uint8_t(v) : 0);
	}
	float packed;
	// Copying the bytes keeps the bit pattern without breaking aliasing rules. The result is a
	// container, not a number, so nothing should calculate with it.
	memcpy(&packed, bytes, sizeof(packed));
	return packed;
}

// Sizes the particles, the float buffer and the draw order together, so that one index range fits
// them. The caller holds buffer_mutex. On success the particles are all inactive, which means a
// change of amount drops the living ones.
bool CPUParticles::_resize(int p_amount) {
	if (!particles_resize_arrays(particles, particle_data, particle_order, p_amount, INSTANCE_FLOATS)) {
		return false;
	}
	{
		PoolVector<Particle>::Write w = particles.write();
		// The pointer is part of the loop condition because write access can come back without
		// memory.
		for (int i = 0; w.ptr() && i < p_amount; i++) {
			w[i].active = false;
		}
	}
	// Nothing stale of the old size is handed over; the hand-over allocates
	// the multimesh again when the size it last gave differs.
	buffer_ready = false;
	return true;
}

// The amount arrives as 64 bits so that the range is checked before it is narrowed: 4294967297
// would otherwise become 1 as an int and pass.
void CPUParticles::set_amount(int64_t p_amount) {
	FAIL_IF(p_amount < 1);
	FAIL_IF(p_amount > MAX_AMOUNT);
	bool resized;
	{
		// The inner scope ends the lock before the error report and the server call below.
		MutexLock lock(buffer_mutex);
		resized = _resize(int(p_amount));
	}
	if (!resized) {
		REPORT_ERROR(particles_no_memory_text(this, p_amount, get_amount()));
		return;
	}
	// Outside the lock: with the server on its own thread this call may wait
	// for room in the queue while the render thread waits for the lock.
	CPU_PARTICLES_SEND(multimesh_allocate(multimesh, int(p_amount), DodazoRuzudu::MULTIMESH_TRANSFORM_3D, DodazoRuzudu::MULTIMESH_COLOR_8BIT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_FLOAT));
}

// Zero must be refused because _update divides a particle's age by the lifetime and
// _particles_process wraps the clock with it. NaN passes the first test, since comparisons with it
// are false, and is stopped by the second.
void CPUParticles::set_lifetime(float p_lifetime) {
	FAIL_IF(p_lifetime <= 0);
	FAIL_IF(!std::isfinite(p_lifetime));
	lifetime = p_lifetime;
}

// A negative time is accepted and acts like 0, as _process_frame pre-processes only for values
// above 0.
void CPUParticles::set_pre_process_time(float p_time) {
	FAIL_IF(!std::isfinite(p_time));
	pre_process_time = p_time;
}

// Only finiteness is checked here; the range from 0 to 1 is an editor hint given in _bind_methods.
// The ratio takes effect in particles_restarts.
void CPUParticles::set_explosiveness_ratio(float p_ratio) {
	FAIL_IF(!std::isfinite(p_ratio));
	explosiveness_ratio = p_ratio;
}

void CPUParticles::set_randomness_ratio(float p_ratio) {
	FAIL_IF(!std::isfinite(p_ratio));
	randomness_ratio = p_ratio;
}

// Multiplies the length of a step, so at 2 a step of 0.01 s ages and moves particles by 0.02 s.
// NaN is refused because it would be added to the emitter's clock and stay there.
void CPUParticles::set_speed_scale(float p_scale) {
	FAIL_IF(!std::isfinite(p_scale));
	speed_scale = p_scale;
}

// This is what wakes a node that has wound down: _process_frame switches internal processing off
// once the last particles have had time to die, and it does not run again until this call.
void CPUParticles::set_emitting(bool p_emitting) {
	emitting = p_emitting;
	// Also when stopping: the living particles still finish their lives.
	set_process_internal(true);
}

void CPUParticles::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	// Without a mesh an empty RID is sent, so the multimesh does not go on naming the previous
	// one.
	CPU_PARTICLES_SEND(multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID()));
	// The warning text depends on the mesh and its materials, so it is refreshed with them.
	update_configuration_warning();
}

void CPUParticles::set_param(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	parameters[p_param] = p_value;
}

float CPUParticles::get_param(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return parameters[p_param];
}

// At 0 the random factor is exactly 1 and particles behave alike; at 1 the factor is the random
// draw itself.
void CPUParticles::set_param_randomness(Parameter p_param, float p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	randomness[p_param] = p_value;
}

float CPUParticles::get_param_randomness(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return randomness[p_param];
}

// A null curve removes the current one, after which _sample returns its default. The curve is held
// by reference, so the default range set below lands on the caller's own resource.
void CPUParticles::set_param_curve(Parameter p_param, const Ref<Curve> &p_curve) {
	FAIL_INDEX(p_param, PARAM_MAX);
	curve_parameters[p_param] = p_curve;
	// Has to come before the switch, which dereferences the curve.
	if (p_curve.is_null()) {
		return;
	}
	// The value ranges a fresh curve gets, by parameter.
	switch (p_param) {
		case PARAM_ANGULAR_VELOCITY:
		case PARAM_ANGLE:
			curve_parameters[p_param]->ensure_default_setup(-360, 360);
			break;
		case PARAM_LINEAR_ACCEL:
		case PARAM_RADIAL_ACCEL:
		case PARAM_TANGENTIAL_ACCEL:
			curve_parameters[p_param]->ensure_default_setup(-200, 200);
			break;
		case PARAM_DAMPING:
			curve_parameters[p_param]->ensure_default_setup(0, 100);
			break;
		case PARAM_HUE_VARIATION:
			curve_parameters[p_param]->ensure_default_setup(-1, 1);
			break;
		case PARAM_ANIM_SPEED:
			curve_parameters[p_param]->ensure_default_setup(0, 200);
			break;
		// The initial velocity, the scale and the animation offset get no range here: their curves
		// stay as they came.
		default:
			break;
	}
}

Ref<Curve> CPUParticles::get_param_curve(Parameter p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, Ref<Curve>());
	return curve_parameters[p_param];
}

void CPUParticles::set_particle_flag(Flags p_flag, bool p_enable) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_enable;
}

bool CPUParticles::get_particle_flag(Flags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// Points, normals and colours are parallel arrays: _spawn draws one index from the points and uses
// it for the others. Their sizes are compared there, not here, so the three can be set in any
// order.
void CPUParticles::set_emission_points(const PoolVector<Vector3> &p_points) {
	MutexLock lock(buffer_mutex);
	emission_points = p_points;
}

// Takes effect for the directed shape when there are as many normals as points and Z is not
// disabled; otherwise _spawn leaves the velocity unturned.
void CPUParticles::set_emission_normals(const PoolVector<Vector3> &p_normals) {
	MutexLock lock(buffer_mutex);
	emission_normals = p_normals;
}

// Used when there are as many colours as points. The chosen colour stays with the particle for its
// life and is multiplied in by _finish.
void CPUParticles::set_emission_colors(const PoolVector<Color> &p_colors) {
	MutexLock lock(buffer_mutex);
	emission_colors = p_colors;
}

// Clears the usage of properties that do not matter under the current shape or ramp, which takes
// them out of the editor. The colour hidden by a ramp still counts, because _finish multiplies the
// ramp by it.
void CPUParticles::_validate_property(PropertyInfo &r_property) const {
	const String &name = r_property.name;
	const bool points_shape = emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS;
	if ((name == "color" && color_ramp.is_valid()) ||
			(name == "emission_sphere_radius" && emission_shape != EMISSION_SHAPE_SPHERE) ||
			(name == "emission_box_extents" && emission_shape != EMISSION_SHAPE_BOX) ||
			((name == "emission_points" || name == "emission_colors") && !points_shape) ||
			(name == "emission_normals" && emission_shape != EMISSION_SHAPE_DIRECTED_POINTS)) {
		r_property.usage = 0;
	}
}

// Collects independent warnings, one per line; an empty string means there is nothing to report.
String CPUParticles::get_configuration_warning() const {
	String warnings;
	bool anim_material_found = false;
	if (mesh.is_null()) {
		warnings += "- Nothing is visible because no mesh is assigned.";
	} else {
		// One surface with a suitable material is enough, so the search stops at the first.
		for (int i = 0; i < mesh->get_surface_count() && !anim_material_found; i++) {
			anim_material_found = Particles::is_particle_animation_material(mesh->surface_get_material(i));
		}
	}
	anim_material_found = anim_material_found || Particles::is_particle_animation_material(get_material_override());
	// Animation counts as used when a value is non-zero or a curve is set, since a curve alone can
	// drive it from a value of 0.
	if (!anim_material_found && (parameters[PARAM_ANIM_SPEED] != 0.0 || parameters[PARAM_ANIM_OFFSET] != 0.0 ||
										curve_parameters[PARAM_ANIM_SPEED].is_valid() || curve_parameters[PARAM_ANIM_OFFSET].is_valid())) {
		if (warnings != String()) {
			warnings += "\n";
		}
		warnings += "- Particle animation needs a standard material with particle billboards or a shader material.";
	}
	return warnings;
}

// Leaves time at exactly 0, which _process_frame takes as the sign to run the pre-processing
// again. The particles themselves are not touched.
void CPUParticles::_reset_cycle() {
	time = 0;
	inactive_time = 0;
	frame_remainder = 0;
	cycle = 0;
}

// Clears the clock and retires the particles, but leaves emitting and internal processing as they
// are: a node that has stopped does not start again through this call alone.
void CPUParticles::restart() {
	MutexLock lock(buffer_mutex);
	_reset_cycle();
	PoolVector<Particle>::Write w = particles.write();
	for (int i = 0; w.ptr() && i < particles.size(); i++) {
		w[i].active = false;
	}
}

// The node's parameters by the material's numbering, which has an orbit
// velocity at 2 that this node lacks.
static const ParticlesMaterial::Parameter CPU_PARTICLES_MATERIAL_PARAMS[CPUParticles::PARAM_MAX] = {
	ParticlesMaterial::PARAM_INITIAL_LINEAR_VELOCITY,
	ParticlesMaterial::PARAM_ANGULAR_VELOCITY,
	ParticlesMaterial::PARAM_LINEAR_ACCEL,
	ParticlesMaterial::PARAM_RADIAL_ACCEL,
	ParticlesMaterial::PARAM_TANGENTIAL_ACCEL,
	ParticlesMaterial::PARAM_DAMPING,
	ParticlesMaterial::PARAM_ANGLE,
	ParticlesMaterial::PARAM_SCALE,
	ParticlesMaterial::PARAM_HUE_VARIATION,
	ParticlesMaterial::PARAM_ANIM_SPEED,
	ParticlesMaterial::PARAM_ANIM_OFFSET,
};

// Copies the node's settings first and the material's afterwards, so a node with another kind of
// process material still passes on the first half. The values go through the setters and meet the
// same checks as values from a script.
void CPUParticles::convert_from_particles(Node *p_particles) {
	Particles *particles = Object::cast_to<Particles>(p_particles);
	FAIL_IF(!particles);

	set_emitting(particles->is_emitting());
	set_amount(particles->get_amount());
	set_lifetime(particles->get_lifetime());
	set_one_shot(particles->get_one_shot());
	set_pre_process_time(particles->get_pre_process_time());
	set_explosiveness_ratio(particles->get_explosiveness_ratio());
	set_randomness_ratio(particles->get_randomness_ratio());
	set_use_local_coordinates(particles->get_use_local_coordinates());
	set_fixed_fps(particles->get_fixed_fps());
	set_fractional_delta(particles->get_fractional_delta());
	set_speed_scale(particles->get_speed_scale());
	// The cast carries the number over, so the draw orders of both classes must be numbered alike.
	// The same holds for the emission shape below.
	set_draw_order(DrawOrder(particles->get_draw_order()));
	// One multimesh draws one mesh, so the first draw pass is the one taken over.
	set_mesh(particles->get_draw_pass_mesh(0));

	const Ref<Material> process = particles->get_process_material();
	// Assigning between Ref types casts at run time and gives null when the material is of another
	// class.
	const Ref<ParticlesMaterial> material = process;
	if (material.is_null()) {
		if (process.is_valid()) {
			// A shader decides that motion: nothing of it can be read here.
			REPORT_WARNING("Only the node's settings were converted: the process material is not a ParticlesMaterial.");
		}
		return;
	}

	set_spread(material->get_spread());
	set_flatness(material->get_flatness());
	set_color(material->get_color());
	const Ref<GradientTexture> ramp = material->get_color_ramp();
	// A missing ramp leaves this node's present ramp in place instead of clearing it; missing
	// parameter curves below are treated the same way.
	if (ramp.is_valid()) {
		set_color_ramp(ramp->get_gradient());
	}
	set_particle_flag(FLAG_ALIGN_Y_TO_VELOCITY, material->get_flag(ParticlesMaterial::FLAG_ALIGN_Y_TO_VELOCITY));
	set_particle_flag(FLAG_ROTATE_Y, material->get_flag(ParticlesMaterial::FLAG_ROTATE_Y));
	set_particle_flag(FLAG_DISABLE_Z, material->get_flag(ParticlesMaterial::FLAG_DISABLE_Z));
	set_emission_shape(EmissionShape(material->get_emission_shape()));
	set_emission_sphere_radius(material->get_emission_sphere_radius());
	set_emission_box_extents(material->get_emission_box_extents());
	set_gravity(material->get_gravity());

	// The index follows this node's numbering and the table translates it. Passing i straight
	// through would go wrong from 2 on, where this node has the linear acceleration and the
	// material the orbit velocity.
	for (int i = 0; i < int(PARAM_MAX); i++) {
		const ParticlesMaterial::Parameter from = CPU_PARTICLES_MATERIAL_PARAMS[i];
		set_param(Parameter(i), material->get_param(from));
		const Ref<CurveTexture> curve = material->get_param_texture(from);
		if (curve.is_valid()) {
			set_param_curve(Parameter(i), curve->get_curve());
		}
		set_param_randomness(Parameter(i), material->get_param_randomness(from));
	}
}

// Starts a new life in a slot, overwriting what the previous one left that matters. The caller
// passes an identity transform for local coordinates and runs _finish afterwards, which applies
// the colour, scale and first movement.
void CPUParticles::_spawn(Particle &p, const Transform &p_emission_xform) {
	p.active = true;
	// Curves are sampled at 0, the start of life.
	const float tex_angle = _sample(curve_parameters[PARAM_ANGLE], 0, 0);
	const float tex_anim_offset = _sample(curve_parameters[PARAM_ANIM_OFFSET], 0, 0);

	// The seed and the random factors are drawn once and kept. _update and _finish calculate
	// angle, scale, hue and animation offset anew at each step, and fresh draws there would make
	// them flicker.
	p.seed = Math::rand();
	p.angle_rand = Math::randf();
	p.scale_rand = Math::randf();
	p.hue_rot_rand = Math::randf();
	p.anim_offset_rand = Math::randf();

	Vector3 direction;
	if (flags[FLAG_DISABLE_Z]) {
		// In the plane the direction fans out around +X by up to the spread on either side. With a
		// spread of 45 and a draw of 0.75 the angle is 0.5 * 45 = 22.5 degrees.
		const float angle1_rad = (Math::randf() * 2.0f - 1.0f) * Math::deg2rad(spread);
		direction = Vector3(Math::cos(angle1_rad), Math::sin(angle1_rad), 0.0);
	} else {
		// In space the direction fans out around +Z. The second angle lifts it out of the XZ plane
		// and shrinks with the flatness, so at a flatness of 1 the emission is a flat fan.
		const float angle1_rad = (Math::randf() * 2.0f - 1.0f) * Math::deg2rad(spread);
		const float angle2_rad = (Math::randf() * 2.0f - 1.0f) * (1.0f - flatness) * Math::deg2rad(spread);
		// For a positive cosine this is its square root: at 60 degrees 0.5 / 0.707 = 0.707. The
		// lower bound on the divisor prevents a division by 0 near 90 degrees.
		const float z = Math::cos(angle2_rad) / MAX(float(Math::sqrt(Math::abs(Math::cos(angle2_rad)))), 0.0001f);
		direction = Vector3(Math::sin(angle1_rad) * z, Math::sin(angle2_rad), Math::cos(angle1_rad) * z);
		direction.normalize();
	}
	// With velocity 10, randomness 0.5 and a draw of 0.4 the factor is 0.7 and the speed 7.
	p.velocity = direction * parameters[PARAM_INITIAL_LINEAR_VELOCITY] * particles_lerp(1.0f, float(Math::randf()), randomness[PARAM_INITIAL_LINEAR_VELOCITY]);

	const float base_angle = (parameters[PARAM_ANGLE] + tex_angle) * particles_lerp(1.0f, p.angle_rand, randomness[PARAM_ANGLE]);
	// The custom values go to the renderer in this order: the angle in radians, the fraction of
	// life passed, the animation phase, and a constant 0.
	p.custom[0] = Math::deg2rad(base_angle);
	p.custom[1] = 0.0;
	p.custom[2] = (parameters[PARAM_ANIM_OFFSET] + tex_anim_offset) * particles_lerp(1.0f, p.anim_offset_rand, randomness[PARAM_ANIM_OFFSET]);
	p.custom[3] = 0.0;
	// Resets the basis too, so no rotation or scale of the slot's previous particle carries over
	// into _finish.
	p.transform = Transform();
	p.time = 0;
	p.base_color = Color(1, 1, 1, 1);

	switch (emission_shape) {
		case EMISSION_SHAPE_SPHERE: {
			const float z = Math::randf() * 2.0f - 1.0f;
			const float y = Math::randf() * 2.0f - 1.0f;
			const float x = Math::randf() * 2.0f - 1.0f;
			// A random point of a cube is pushed out to the radius, so particles start on the
			// sphere's surface and not inside it.
			p.transform.origin = Vector3(x, y, z).normalized() * emission_sphere_radius;
		} break;
		case EMISSION_SHAPE_BOX: {
			const float z = Math::randf() * 2.0f - 1.0f;
			const float y = Math::randf() * 2.0f - 1.0f;
			const float x = Math::randf() * 2.0f - 1.0f;
			// The extents are half sizes: an x extent of 2 spreads particles from -2 to 2.
			p.transform.origin = Vector3(x * emission_box_extents.x, y * emission_box_extents.y, z * emission_box_extents.z);
		} break;
		case EMISSION_SHAPE_POINTS:
		case EMISSION_SHAPE_DIRECTED_POINTS: {
			const int pc = emission_points.size();
			// Without points the particle stays at the origin with a white base colour. The test
			// also protects the remainder below from a division by 0.
			if (pc == 0) {
				break;
			}
			const int random_idx = Math::rand() % uint32_t(pc);
			p.transform.origin = emission_points[random_idx];
			if (emission_shape == EMISSION_SHAPE_DIRECTED_POINTS && emission_normals.size() == pc && !flags[FLAG_DISABLE_Z]) {
				// The point's normal becomes the emission's +Z.
				const Vector3 normal = emission_normals[random_idx];
				// The helper axis must not be parallel to the normal, or the cross product
				// vanishes and there is no tangent. Z serves unless the normal nearly lies along
				// it, then Y does.
				const Vector3 v0 = Math::abs(normal.z) < 0.999 ? Vector3(0.0, 0.0, 1.0) : Vector3(0, 1.0, 0.0);
				const Vector3 tangent = v0.cross(normal).normalized();
				const Vector3 bitangent = tangent.cross(normal).normalized();
				const Vector3 v = p.velocity;
				// For the normal (1, 0, 0) the tangent is (0, 1, 0) and the bitangent (0, 0, -1),
				// so a velocity of (0, 0, 5) becomes (5, 0, 0).
				p.velocity = tangent * v.x + bitangent * v.y + normal * v.z;
			}
			if (emission_colors.size() == pc) {
				p.base_color = emission_colors[random_idx];
			}
		} break;
		default:
			break;
	}

	// In global coordinates the emitter's transform is applied once, at birth, so later movement
	// of the node does not drag living particles along. The velocity takes the basis alone because
	// a direction has no position.
	if (!local_coords) {
		p.velocity = p_emission_xform.basis.xform(p.velocity);
		p.transform = p_emission_xform * p.transform;
	}
	// Comes after the emitter's transform, since a tilted emitter can bring Z back into a flat
	// particle.
	if (flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0.0;
		p.transform.origin.z = 0.0;
	}
}

// Ages a living particle and works out its new velocity, angle and animation phase. The position
// is moved later, in _finish, with the velocity found here. The order of the random draws is part
// of the behaviour: inserting one changes the factors of those after it.
void CPUParticles::_update(Particle &p, float p_delta, const Transform &p_emission_xform, const Vector3 &p_gravity_direction) {
	// Working on a copy restarts the same sequence at each step, so a particle keeps its random
	// factors as long as the same pushes apply.
	uint32_t alt_seed = p.seed;
	p.time += p_delta;
	// The fraction of life passed is the position on the curves: an age of 0.5 s in a lifetime of
	// 2 s reads them at 0.25.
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

	// Each push draws its random factor whenever it applies, also when it
	// pushes by 0 (the draws fix every later number of the particle); only
	// the vector work is skipped for a zero push.
	Vector3 force = gravity;
	Vector3 pos = p.transform.origin;
	if (flags[FLAG_DISABLE_Z]) {
		pos.z = 0.0;
	}
	// A particle at rest has no direction to accelerate along, so it gets neither the push nor the
	// draw.
	if (p.velocity.length_squared() > 0.0) {
		const float accel = (parameters[PARAM_LINEAR_ACCEL] + tex_linear_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_LINEAR_ACCEL]);
		if (accel != 0.0f) {
			force += p.velocity.normalized() * accel;
		}
	}
	// Points from the emitter to the particle. In local coordinates the emitter's transform is the
	// identity and this is the particle's position itself.
	const Vector3 diff = pos - p_emission_xform.origin;
	if (diff.length_squared() > 0.0) {
		const float accel = (parameters[PARAM_RADIAL_ACCEL] + tex_radial_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_RADIAL_ACCEL]);
		if (accel != 0.0f) {
			force += diff.normalized() * accel;
		}
	}
	if (flags[FLAG_DISABLE_Z]) {
		// In the plane the offset turned by 90 degrees is the tangent, (3, 0) giving (0, 3), so
		// unlike the branch below this needs no gravity.
		if (diff.x * diff.x + diff.y * diff.y > 0.0) {
			const float k = (parameters[PARAM_TANGENTIAL_ACCEL] + tex_tangential_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_TANGENTIAL_ACCEL]);
			if (k != 0.0f) {
				force += Vector3(-diff.y, diff.x, 0).normalized() * k;
			}
		}
	} else {
		// The axis comes from the gravity: without gravity there is none.
		const Vector3 cross_diff = diff.normalized().cross(p_gravity_direction);
		// The product also vanishes for a particle lying straight along the gravity from the
		// emitter, where no tangent is defined.
		if (cross_diff.length_squared() > 0.0) {
			const float k = (parameters[PARAM_TANGENTIAL_ACCEL] + tex_tangential_accel) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_TANGENTIAL_ACCEL]);
			if (k != 0.0f) {
				force += cross_diff.normalized() * k;
			}
		}
	}
	p.velocity += force * p_delta;

	// A velocity curve replaces the speed and keeps the direction, so with a curve set the gravity
	// and the accelerations only steer.
	if (curve_parameters[PARAM_INITIAL_LINEAR_VELOCITY].is_valid()) {
		p.velocity = p.velocity.normalized() * tex_linear_velocity;
	}
	const float damping = parameters[PARAM_DAMPING] + tex_damping;
	// Takes speed away along the motion: speed 2 with damping 5 over 0.1 s leaves 1.5 at zero
	// randomness. Falling below 0 means a stop, as going on would turn the particle round.
	if (damping > 0.0) {
		float v = p.velocity.length();
		v -= damping * p_delta * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_DAMPING]);
		if (v < 0.0) {
			p.velocity = Vector3();
		} else {
			p.velocity = p.velocity.normalized() * v;
		}
	}
	float base_angle = (parameters[PARAM_ANGLE] + tex_angle) * particles_lerp(1.0f, p.angle_rand, randomness[PARAM_ANGLE]);
	// The turn is derived from the age and not added up over the steps: half of a 2 s life at 90
	// degrees per second adds 90 degrees. The draw is stretched to -1 to 1, so full randomness
	// turns particles both ways.
	base_angle += p.custom[1] * lifetime * (parameters[PARAM_ANGULAR_VELOCITY] + tex_angular_velocity) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed) * 2.0f - 1.0f, randomness[PARAM_ANGULAR_VELOCITY]);
	p.custom[0] = Math::deg2rad(base_angle);
	// The phase starts at the offset and grows by the animation speed over a whole life, whatever
	// the lifetime in seconds.
	p.custom[2] = (parameters[PARAM_ANIM_OFFSET] + tex_anim_offset) * particles_lerp(1.0f, p.anim_offset_rand, randomness[PARAM_ANIM_OFFSET]) + p.custom[1] * (parameters[PARAM_ANIM_SPEED] + tex_anim_speed) * particles_lerp(1.0f, particles_rand_from_seed(alt_seed), randomness[PARAM_ANIM_SPEED]);
}

// Runs last in a step for both new and ageing particles. It reads the values that _spawn or
// _update left in custom, and builds the colour and basis again from them before moving the
// particle.
void CPUParticles::_finish(Particle &p, float p_local_delta, const Transform &p_emission_xform) {
	const float f = p.custom[1];
	// The scale curve is a multiplier, hence the default of 1.
	const float tex_scale = _sample(curve_parameters[PARAM_SCALE], f, 1.0);
	const float tex_hue_variation = _sample(curve_parameters[PARAM_HUE_VARIATION], f, 0);

	// A hue variation of 1 is a full turn, so 0.25 is a quarter turn. Full randomness spreads the
	// particles over both directions.
	const float hue_rot_angle = (parameters[PARAM_HUE_VARIATION] + tex_hue_variation) * Math_TAU * particles_lerp(1.0f, p.hue_rot_rand * 2.0f - 1.0f, randomness[PARAM_HUE_VARIATION]);
	const float c = Math::cos(hue_rot_angle);
	const float s = Math::sin(hue_rot_angle);

	Color base = color;
	if (color_ramp.is_valid()) {
		base = color_ramp->get_color_at_offset(f) * color;
	}
	// These constants are kept as they always were, although at h = 0 they
	// are not exactly the identity (-0.300 and -0.588 against 0.299 and
	// 0.587): the colours of existing effects depend on them.
	const float r = base.r, g = base.g, b = base.b;
	// The rows read the copies r, g and b, because writing one channel must not alter the input of
	// the next. With no rotation c is 1 and s is 0, and red becomes r - 0.001 * b.
	p.color.r = r * (0.299f + 0.701f * c + 0.168f * s) + g * (0.299f - 0.299f * c - 0.328f * s) + b * (0.299f - 0.300f * c + 1.250f * s);
	p.color.g = r * (0.587f - 0.587f * c + 0.330f * s) + g * (0.587f + 0.413f * c + 0.035f * s) + b * (0.587f - 0.588f * c - 1.050f * s);
	p.color.b = r * (0.114f - 0.114f * c - 0.497f * s) + g * (0.114f - 0.114f * c + 0.292f * s) + b * (0.114f + 0.886f * c - 0.203f * s);
	p.color.a = base.a;
	// The emission point's colour is multiplied in after the hue rotation and is therefore not
	// rotated itself.
	p.color.r *= p.base_color.r;
	p.color.g *= p.base_color.g;
	p.color.b *= p.base_color.b;
	p.color.a *= p.base_color.a;

	Basis &basis = p.transform.basis;
	const float theta = p.custom[0];
	if (flags[FLAG_DISABLE_Z]) {
		if (flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			// A stopped particle keeps the direction of its Y axis, without
			// last step's scale (which would compound step after step).
			const Vector3 y = p.velocity.length_squared() > 0.0 ? p.velocity.normalized() : basis.get_axis(1).normalized();
			basis.set_axis(1, y);
			// Uses the Z axis still stored from before, which may carry last step's scale;
			// normalizing removes it. Z is then set back to the plain axis.
			basis.set_axis(0, y.cross(basis.get_axis(2)).normalized());
			basis.set_axis(2, Vector3(0, 0, 1));
		} else {
			// A positive angle turns clockwise seen from +Z: at 90 degrees the Y axis points along
			// +X.
			basis.set_axis(0, Vector3(Math::cos(theta), -Math::sin(theta), 0.0));
			basis.set_axis(1, Vector3(Math::sin(theta), Math::cos(theta), 0.0));
			basis.set_axis(2, Vector3(0.0, 0.0, 1.0));
		}
	} else {
		if (flags[FLAG_ALIGN_Y_TO_VELOCITY]) {
			const Vector3 y = p.velocity.length_squared() > 0.0 ? p.velocity.normalized() : basis.get_axis(1).normalized();
			const bool same_as_x = y == basis.get_axis(0);
			basis.set_axis(1, y);
			// When the new Y equals the stored X their cross product is zero and cannot give Z. In
			// that case X is built first from the old Z, and Z follows from the new pair.
			if (same_as_x) {
				basis.set_axis(0, y.cross(basis.get_axis(2)).normalized());
				basis.set_axis(2, basis.get_axis(0).cross(y).normalized());
			} else {
				// Crossing twice makes the three axes perpendicular: Z from the old X and the new
				// Y, then X again from Y and Z.
				basis.set_axis(2, basis.get_axis(0).cross(y).normalized());
				basis.set_axis(0, y.cross(basis.get_axis(2)).normalized());
			}
		} else {
			// Takes last step's scale out of the basis before this step's scale is applied below;
			// otherwise the scales would multiply up from step to step.
			_orthonormalize(basis);
		}
		if (flags[FLAG_ROTATE_Y]) {
			basis = basis * Basis(Vector3(0, 1, 0), theta);
		}
	}

	// Randomness pulls the scale towards 1 instead of towards 0. With scale 3, no curve,
	// randomness 1 and a kept draw of 0.5 the result is 2.
	float base_scale = particles_lerp(parameters[PARAM_SCALE] * tex_scale, 1.0f, p.scale_rand * randomness[PARAM_SCALE]);
	if (base_scale == 0.0) {
		// Never a singular basis.
		base_scale = 0.000001;
	}
	basis.scale(Vector3(base_scale, base_scale, base_scale));

	// The velocity has already been updated for this step. A new particle moves here too, by the
	// share of the step its caller passes.
	p.transform.origin += p.velocity * p_local_delta;
	if (flags[FLAG_DISABLE_Z]) {
		p.velocity.z = 0.0;
		p.transform.origin.z = 0.0;
	}

	// NaN or infinite emission data (points, curves, radii) must not reach
	// the multimesh: such a particle starts again at the emitter's origin.
	bool finite = true;
	for (int i = 0; i < 3; i++) {
		finite = finite && _finite(basis.rows[i].x) && _finite(basis.rows[i].y) && _finite(basis.rows[i].z);
	}
	// The fourth custom value is left out because _spawn sets it to 0 and no later step writes it.
	finite = finite && _finite(p.transform.origin.x) && _finite(p.transform.origin.y) && _finite(p.transform.origin.z) &&
			_finite(p.velocity.x) && _finite(p.velocity.y) && _finite(p.velocity.z) &&
			_finite(p.custom[0]) && _finite(p.custom[1]) && _finite(p.custom[2]);
	if (unlikely(!finite)) {
		const Vector3 &origin = p_emission_xform.origin;
		// The emitter's own position may be the cause, and copying it would put the bad value
		// straight back; zero is used then.
		const bool origin_finite = _finite(origin.x) && _finite(origin.y) && _finite(origin.z);
		p.transform = Transform(Basis(), local_coords || !origin_finite ? Vector3() : origin);
		// Only place and motion start over. The particle stays active and keeps its age, seed and
		// random factors.
		p.velocity = Vector3();
		for (int i = 0; i < 3; i++) {
			if (!_finite(p.custom[i])) {
				p.custom[i] = 0;
			}
		}
		// Reported once per node, since bad emission data would otherwise repeat the warning at
		// each step.
		if (!reported_non_finite) {
			reported_non_finite = true;
			REPORT_WARNING("A particle's motion became NaN or infinite (check the emission points, curves and parameters); it restarts at the emitter's origin.");
		}
	}
}

// Runs one simulation step: moves the emitter's clock on, then lets each slot restart, age or stay
// idle. The speed scale is applied first, so it affects the clock and the particles alike.
void CPUParticles::_particles_process(float p_delta) {
	p_delta *= speed_scale;

	const int pcount = particles.size();
	if (pcount == 0) {
		return;
	}
	PoolVector<Particle>::Write w = particles.write();
	Particle *parray = w.ptr();
	// No record for a private copy (a caller of get_particles still holds
	// the array): the step waits for memory.
	if (!parray) {
		return;
	}

	// The old time is kept because particles_restarts is given both ends of the step, as well as
	// the cycle count.
	const float prev_time = time;
	time += p_delta;
	if (time > lifetime) {
		// With a lifetime of 1, a time of 1.03 wraps to 0.03 and a new cycle begins. A step longer
		// than several lifetimes still counts as one cycle.
		time = Math::fmod(time, lifetime);
		cycle++;
		if (one_shot && cycle > 0) {
			// Sets the flag directly, as processing must simply go on: the living particles finish
			// and _process_frame then begins its wind-down.
			emitting = false;
		}
	}

	// An identity transform lets the same code serve both modes: in local coordinates the
	// particles live in the node's space.
	const Transform emission_xform = local_coords ? Transform() : get_global_transform();
	const Vector3 gravity_direction = gravity.normalized();

	for (int i = 0; i < pcount; i++) {
		Particle &p = parray[i];
		// Once emission has ended, an empty slot has nothing left to do.
		if (!emitting && !p.active) {
			continue;
		}

		// Starts as the whole step and goes into particles_restarts together with
		// fractional_delta; the particle then ages and moves by the value held afterwards.
		float local_delta = p_delta;
		const bool restart = particles_restarts(i, pcount, lifetime, randomness_ratio, explosiveness_ratio, cycle, time, prev_time, p_delta, fractional_delta, local_delta);

		if (restart) {
			// This is how particles die out after emission stops: a slot whose turn to restart
			// comes is retired instead of reused.
			if (!emitting) {
				p.active = false;
				continue;
			}
			_spawn(p, emission_xform);
		} else if (!p.active) {
			// While emitting, a slot that has not had its first turn yet waits here.
			continue;
		} else {
			_update(p, local_delta, emission_xform, gravity_direction);
		}
		_finish(p, local_delta, emission_xform);
	}
}

// Writes one record per particle: three rows of four floats for the transform, one for the packed
// colour and four custom values. Records follow the draw order, so a particle's place in the
// buffer can change from frame to frame.
void CPUParticles::_update_particle_data_buffer() {
	MutexLock lock(buffer_mutex);

	const int pc = particles.size();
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

	// Global particles are brought back into the node's space before they are written. In local
	// coordinates the inverse is needed just for turning the camera's axis.
	const bool need_inverse = !local_coords || draw_order == DRAW_ORDER_VIEW_DEPTH;
	const Transform inv = need_inverse && is_inside_tree() ? get_global_transform().affine_inverse() : Transform();

	if (draw_order != DRAW_ORDER_INDEX) {
		ow = particle_order.write();
		order = ow.ptr();
		// Starting from index order gives the sorters valid content, and it remains the result
		// when no camera is found for the depth order.
		for (int i = 0; i < pc; i++) {
			order[i] = i;
		}
		if (draw_order == DRAW_ORDER_LIFETIME) {
			SortArray<int, SortLifetime> sorter;
			sorter.compare.particles = r.ptr();
			sorter.sort(order, pc);
		} else if (draw_order == DRAW_ORDER_VIEW_DEPTH) {
			Camera *camera = is_inside_tree() && get_viewport() ? get_viewport()->get_camera() : nullptr;
			if (camera) {
				Vector3 axis = camera->get_global_transform().basis.get_axis(2);
				// The axis and the positions must be in the same space to be compared. Local
				// particles are stored in the node's space, so the axis is taken there; global
				// ones already match the camera.
				if (local_coords) {
					axis = inv.basis.xform(axis).normalized();
				}
				SortArray<int, SortAxis> sorter;
				sorter.compare.particles = r.ptr();
				sorter.compare.axis = axis;
				sorter.sort(order, pc);
			}
		}
	}

	for (int i = 0; i < pc; i++) {
		const int idx = order ? order[i] : i;
		const Particle &p = r[idx];
		if (p.active) {
			Transform t = p.transform;
			if (!local_coords) {
				t = inv * t;
			}
			bool finite = true;
			for (int row = 0; row < 3; row++) {
				// A row holds three basis values followed by that row's origin component, so the Y
				// position lands at index 7.
				ptr[row * 4 + 0] = t.basis.rows[row].x;
				ptr[row * 4 + 1] = t.basis.rows[row].y;
				ptr[row * 4 + 2] = t.basis.rows[row].z;
				ptr[row * 4 + 3] = t.origin[row];
				finite = finite && _finite(ptr[row * 4 + 0]) && _finite(ptr[row * 4 + 1]) && _finite(ptr[row * 4 + 2]) && _finite(ptr[row * 4 + 3]);
			}
			if (unlikely(!finite)) {
				// A node placed at a non-finite transform: nothing drawable.
				memset(ptr, 0, sizeof(float) * 12);
			}
		} else {
			// A zero transform collapses the instance to a point. Dead particles keep their record
			// this way, and the instance count stays equal to the amount.
			memset(ptr, 0, sizeof(float) * 12);
		}
		ptr[12] = _pack_color(p.color);
		ptr[13] = p.custom[0];
		ptr[14] = p.custom[1];
		ptr[15] = p.custom[2];
		ptr[16] = p.custom[3];
		ptr += INSTANCE_FLOATS;
	}
	// Set after the last record and under the lock, so the hand-over sees a complete frame or
	// none.
	buffer_ready = true;
}

// Called through the server's frame_pre_draw signal while _set_redraw has it connected. It does
// nothing until a new buffer has been filled.
void CPUParticles::_update_render_thread() {
	MutexLock lock(buffer_mutex);
	if (!buffer_ready) {
		return;
	}
	// With the server on its own thread, the allocation queued by set_amount
	// may not have run yet when this frame starts; allocating here, on the
	// thread that applies the buffer, makes the two always fit.
	const int instances = particle_data.size() / INSTANCE_FLOATS;
	if (instances != handed_instances) {
		CPU_PARTICLES_SEND(multimesh_allocate(multimesh, instances, DodazoRuzudu::MULTIMESH_TRANSFORM_3D, DodazoRuzudu::MULTIMESH_COLOR_8BIT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_FLOAT));
		// Remembers the size last allocated from here, so later frames of the same size skip the
		// allocation.
		handed_instances = instances;
	}
	CPU_PARTICLES_SEND(multimesh_set_as_bulk_array(multimesh, particle_data));
	// Keeps a drawn frame without a new step from sending the same data again.
	buffer_ready = false;
}

// Switches the per-frame hand-over and the server's redraw flag together. The early return keeps
// the signal from being connected twice, as several callers ask for the same state again and
// again.
void CPUParticles::_set_redraw(bool p_redraw) {
	if (redraw == p_redraw) {
		return;
	}
	redraw = p_redraw;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (!vs) {
		return;
	}
	{
		MutexLock lock(buffer_mutex);
		if (redraw) {
			vs->connect("frame_pre_draw", this, "_update_render_thread");
		} else if (vs->is_connected("frame_pre_draw", this, "_update_render_thread")) {
			vs->disconnect("frame_pre_draw", this, "_update_render_thread");
		}
	}
	// A queued call, made outside the lock like the allocation.
	vs->instance_geometry_set_flag(get_instance(), DodazoRuzudu::INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE, redraw);
}

// Decides how much simulation a frame gets: none when hidden or wound down, pre-processing on a
// fresh start, then fixed steps or one free step. The buffer is written once at the end, however
// many steps ran.
void CPUParticles::_process_frame() {
	// A hidden node is frozen, not advanced: its clock and particles go on from the same state
	// when it shows again.
	if (particles.size() == 0 || !is_visible_in_tree()) {
		_set_redraw(false);
		return;
	}
	const float delta = get_process_delta_time();
	if (emitting) {
		_set_redraw(true);
		inactive_time = 0;
	} else {
		// Counts plain frame time since emission stopped, without the speed scale.
		inactive_time += delta;
		if (inactive_time > lifetime * CPU_PARTICLES_WIND_DOWN_LIFETIMES) {
			set_process_internal(false);
			_set_redraw(false);
			// Brings the clock back to 0, so the next start counts as fresh and pre-processes
			// again.
			_reset_cycle();
			return;
		}
	}

	const int fps = MIN(fixed_fps, MAX_FIXED_FPS);
	bool processed = false;
	// The clock stands at exactly 0 only before the first step or after a reset, so a running
	// emitter does not enter here.
	if (time == 0 && pre_process_time > 0.0) {
		const float frame_time = fps > 0 ? 1.0f / fps : CPU_PARTICLES_PREPROCESS_FRAME;
		// Bounded in steps and in particle steps: the rest is dropped.
		const int64_t max_steps = MAX(int64_t(1), MIN(int64_t(MAX_PREPROCESS_STEPS), MAX_PREPROCESS_PARTICLE_STEPS / particles.size()));
		float todo = pre_process_time;
		int64_t steps = 0;
		// Takes at least one step and goes on while the remainder is 0 or more: a time of 1 with
		// steps of 0.25 runs five steps, the fifth because the remainder is then exactly 0.
		do {
			_particles_process(frame_time);
			todo -= frame_time;
			steps++;
		} while (todo >= 0 && steps < max_steps);
		processed = true;
		// A remainder that is not negative means the step limit ended the loop, not the requested
		// time.
		if (todo >= 0 && !reported_preprocess_cut) {
			reported_preprocess_cut = true;
			REPORT_WARNING("Pre-processing was cut short: the time asks for more steps than one frame may take.");
		}
	}

	if (fps > 0) {
		const float frame_time = 1.0f / fps;
		float ldelta = delta;
		// The cap keeps a long stall from asking for a flood of fixed steps, which would make the
		// next frame slow as well.
		if (ldelta > CPU_PARTICLES_MAX_FRAME_DELTA) {
			ldelta = CPU_PARTICLES_MAX_FRAME_DELTA;
		} else if (ldelta <= 0.0) {
			ldelta = CPU_PARTICLES_MIN_FRAME_DELTA;
		}
		// Time that does not fill a step is carried over. At 30 steps per second a remainder of
		// 0.02 plus a frame of 0.03 gives one step and leaves about 0.017.
		float todo = frame_remainder + ldelta;
		while (todo >= frame_time) {
			_particles_process(frame_time);
			todo -= frame_time;
			processed = true;
		}
		frame_remainder = todo;
		// Pre-processing also sets this flag, so its result is written even when no fixed step was
		// due.
		if (!processed) {
			// Nothing changed: the buffer already holds this state.
			return;
		}
	} else {
		// Without a fixed rate the frame's whole delta is one step, and motion depends on the
		// frame rate.
		_particles_process(delta);
	}

	_update_particle_data_buffer();
}

// Being in the tree decides whether the node takes part in drawing; the simulation itself hangs on
// the internal process notification, which set_emitting turns on.
void CPUParticles::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_set_redraw(true);
			break;
		case NOTIFICATION_EXIT_TREE:
			_set_redraw(false);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			_process_frame();
			break;
	}
}

// Registers the methods and properties under the names that scripts and saved scenes use, so
// renaming one breaks them. The property lines refer to setters and getters by string, which must
// match the names bound here.
void CPUParticles::_bind_methods() {
	ClassDB::bind_method("set_emitting", &CPUParticles::set_emitting);
	ClassDB::bind_method("set_amount", &CPUParticles::set_amount);
	ClassDB::bind_method("set_lifetime", &CPUParticles::set_lifetime);
	ClassDB::bind_method("set_one_shot", &CPUParticles::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &CPUParticles::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &CPUParticles::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &CPUParticles::set_randomness_ratio);
	ClassDB::bind_method("set_use_local_coordinates", &CPUParticles::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &CPUParticles::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &CPUParticles::set_fractional_delta);
	ClassDB::bind_method("set_speed_scale", &CPUParticles::set_speed_scale);
	ClassDB::bind_method("is_emitting", &CPUParticles::is_emitting);
	ClassDB::bind_method("get_amount", &CPUParticles::get_amount);
	ClassDB::bind_method("get_lifetime", &CPUParticles::get_lifetime);
	ClassDB::bind_method("get_one_shot", &CPUParticles::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &CPUParticles::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &CPUParticles::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &CPUParticles::get_randomness_ratio);
	ClassDB::bind_method("get_use_local_coordinates", &CPUParticles::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &CPUParticles::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &CPUParticles::get_fractional_delta);
	ClassDB::bind_method("get_speed_scale", &CPUParticles::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &CPUParticles::set_draw_order);
	ClassDB::bind_method("get_draw_order", &CPUParticles::get_draw_order);
	ClassDB::bind_method("set_mesh", &CPUParticles::set_mesh);
	ClassDB::bind_method("get_mesh", &CPUParticles::get_mesh);
	ClassDB::bind_method("restart", &CPUParticles::restart);
	ClassDB::bind_method("set_spread", &CPUParticles::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles::get_spread);
	ClassDB::bind_method("set_flatness", &CPUParticles::set_flatness);
	ClassDB::bind_method("get_flatness", &CPUParticles::get_flatness);
	ClassDB::bind_method("set_param", &CPUParticles::set_param);
	ClassDB::bind_method("get_param", &CPUParticles::get_param);
	ClassDB::bind_method("set_param_randomness", &CPUParticles::set_param_randomness);
	ClassDB::bind_method("get_param_randomness", &CPUParticles::get_param_randomness);
	ClassDB::bind_method("set_param_curve", &CPUParticles::set_param_curve);
	ClassDB::bind_method("get_param_curve", &CPUParticles::get_param_curve);
	ClassDB::bind_method("set_color", &CPUParticles::set_color);
	ClassDB::bind_method("get_color", &CPUParticles::get_color);
	ClassDB::bind_method("set_color_ramp", &CPUParticles::set_color_ramp);
	ClassDB::bind_method("get_color_ramp", &CPUParticles::get_color_ramp);
	ClassDB::bind_method("set_particle_flag", &CPUParticles::set_particle_flag);
	ClassDB::bind_method("get_particle_flag", &CPUParticles::get_particle_flag);
	ClassDB::bind_method("set_emission_shape", &CPUParticles::set_emission_shape);
	ClassDB::bind_method("get_emission_shape", &CPUParticles::get_emission_shape);
	ClassDB::bind_method("set_emission_sphere_radius", &CPUParticles::set_emission_sphere_radius);
	ClassDB::bind_method("get_emission_sphere_radius", &CPUParticles::get_emission_sphere_radius);
	ClassDB::bind_method("set_emission_box_extents", &CPUParticles::set_emission_box_extents);
	ClassDB::bind_method("get_emission_box_extents", &CPUParticles::get_emission_box_extents);
	ClassDB::bind_method("set_emission_points", &CPUParticles::set_emission_points);
	ClassDB::bind_method("get_emission_points", &CPUParticles::get_emission_points);
	ClassDB::bind_method("set_emission_normals", &CPUParticles::set_emission_normals);
	ClassDB::bind_method("get_emission_normals", &CPUParticles::get_emission_normals);
	ClassDB::bind_method("set_emission_colors", &CPUParticles::set_emission_colors);
	ClassDB::bind_method("get_emission_colors", &CPUParticles::get_emission_colors);
	ClassDB::bind_method("get_gravity", &CPUParticles::get_gravity);
	ClassDB::bind_method("set_gravity", &CPUParticles::set_gravity);
	ClassDB::bind_method("convert_from_particles", &CPUParticles::convert_from_particles);
	// Bound although it is internal: the signal connection in _set_redraw finds the method by this
	// name.
	ClassDB::bind_method("_update_render_thread", &CPUParticles::_update_render_thread);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	// The range guides the editor; the limit that holds for scripts is the check in set_amount.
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
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	// The hint names the values by position, so it must follow the order of the enum, as must the
	// emission shape's hint below.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime,View Depth"), "set_draw_order", "get_draw_order");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_GROUP("Emission Shape", "emission_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "emission_shape", PROPERTY_HINT_ENUM, "Point,Sphere,Box,Points,Directed Points"), "set_emission_shape", "get_emission_shape");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "emission_sphere_radius", PROPERTY_HINT_RANGE, "0.01,128,0.01"), "set_emission_sphere_radius", "get_emission_sphere_radius");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "emission_box_extents"), "set_emission_box_extents", "get_emission_box_extents");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "emission_points"), "set_emission_points", "get_emission_points");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "emission_normals"), "set_emission_normals", "get_emission_normals");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "emission_colors"), "set_emission_colors", "get_emission_colors");
	ADD_GROUP("Flags", "flag_");
	// The last argument is passed to the setter and getter as their index, which lets one pair of
	// methods serve several properties.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_rotate_y"), "set_particle_flag", "get_particle_flag", FLAG_ROTATE_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_disable_z"), "set_particle_flag", "get_particle_flag", FLAG_DISABLE_Z);
	ADD_GROUP("Spread", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_flatness", "get_flatness");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity"), "set_gravity", "get_gravity");
	ADD_GROUP("Initial Velocity", "initial_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "initial_velocity", PROPERTY_HINT_RANGE, "0,1000,0.01,or_greater"), "set_param", "get_param", PARAM_INITIAL_LINEAR_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "initial_velocity_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", PARAM_INITIAL_LINEAR_VELOCITY);

	// The parameter groups after the initial velocity: value, randomness and
	// curve each.
	struct ParamGroup {
		// Null means that the row opens no group and its properties stay in the one before, as the
		// animation offset does.
		const char *group;
		const char *prefix;
		// Null marks the row that stands for the colour properties, whose types differ from the
		// rest.
		const char *property;
		// The index handed to the parameter accessors; the colour row carries PARAM_MAX, which is
		// not used.
		Parameter param;
		// Applies to the value alone; the randomness has a fixed range from 0 to 1.
		const char *range;
	};
	// The rows are registered from top to bottom, so their order is the order of the properties.
	static const ParamGroup groups[] = {
		{ "Angular Velocity", "angular_", "angular_velocity", PARAM_ANGULAR_VELOCITY, "-720,720,0.01,or_lesser,or_greater" },
		{ "Linear Accel", "linear_", "linear_accel", PARAM_LINEAR_ACCEL, "-100,100,0.01,or_lesser,or_greater" },
		{ "Radial Accel", "radial_", "radial_accel", PARAM_RADIAL_ACCEL, "-100,100,0.01,or_lesser,or_greater" },
		{ "Tangential Accel", "tangential_", "tangential_accel", PARAM_TANGENTIAL_ACCEL, "-100,100,0.01,or_lesser,or_greater" },
		{ "Damping", "", "damping", PARAM_DAMPING, "0,100,0.01" },
		{ "Angle", "", "angle", PARAM_ANGLE, "-720,720,0.1,or_lesser,or_greater" },
		{ "Scale", "", "scale_amount", PARAM_SCALE, "0,1000,0.01,or_greater" },
		{ "Color", "", nullptr, PARAM_MAX, nullptr },
		{ "Hue Variation", "hue_", "hue_variation", PARAM_HUE_VARIATION, "-1,1,0.01" },
		{ "Animation", "anim_", "anim_speed", PARAM_ANIM_SPEED, "0,128,0.01,or_greater" },
		{ nullptr, nullptr, "anim_offset", PARAM_ANIM_OFFSET, "0,1,0.01" },
	};
	for (const ParamGroup &g : groups) {
		if (g.group) {
			ADD_GROUP(g.group, g.prefix);
		}
		if (!g.property) {
			// The colour group sits between the scale and the hue.
			ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
			ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "color_ramp", PROPERTY_HINT_RESOURCE_TYPE, "Gradient"), "set_color_ramp", "get_color_ramp");
			continue;
		}
		// A row yields three properties: damping, for example, gives damping, damping_random and
		// damping_curve.
		const String name = g.property;
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, g.range), "set_param", "get_param", g.param);
		ADD_PROPERTYI(PropertyInfo(Variant::REAL, name + "_random", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_param_randomness", "get_param_randomness", g.param);
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, name + "_curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve"), "set_param_curve", "get_param_curve", g.param);
	}

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);
	BIND_CONSTANT(PARAM_INITIAL_LINEAR_VELOCITY);
	BIND_CONSTANT(PARAM_ANGULAR_VELOCITY);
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

// The multimesh is created first because the base and the amount set below refer to it. Without a
// server its RID stays empty and the node still keeps its settings and simulates.
CPUParticles::CPUParticles() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		multimesh = vs->multimesh_create();
	}
	set_base(multimesh);

	set_emitting(true);
	set_one_shot(false);
	set_amount(8);

	// Listed in the order of the Parameter enum: the initial velocity at index 0 and the scale at
	// index 7 start at 1, the others at 0.
	const float defaults[PARAM_MAX] = { 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0 };
	for (int i = 0; i < int(PARAM_MAX); i++) {
		parameters[i] = defaults[i];
		randomness[i] = 0;
	}

	buffer_mutex = Mutex::create(true, "a CPUParticles' buffer");
}

// The signal is disconnected before anything is released, so the server cannot call into a node
// that is going away. The server may already be gone at shutdown, hence the test.
CPUParticles::~CPUParticles() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		if (vs->is_connected("frame_pre_draw", this, "_update_render_thread")) {
			vs->disconnect("frame_pre_draw", this, "_update_render_thread");
		}
		if (multimesh.is_valid()) {
			vs->free(multimesh);
		}
	}
	// Deleted last, because the hand-over locks it for as long as the signal is connected.
	if (buffer_mutex) {
		memdelete(buffer_mutex);
	}
}
