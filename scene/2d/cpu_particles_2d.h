#pragma once

#include "core/pool_vector.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/texture.h"

class Mutex;

// Particles simulated on the processor and drawn as one multimesh of a
// textured quad, one instance per particle.
//
// Threads: settings, the simulation and the fill of the instance buffer run
// on the main thread; the push of the buffer to the multimesh runs where the
// rendering server emits "frame_pre_draw" (its own thread when it has one).
// `update_mutex` guards the buffer and the particle records: the fill, the
// push, the redraw switch and every setter that resizes or resets them hold
// it, so the push never reads a half-written or resized buffer.
class CPUParticles2D : public Node2D {
	TDCLASS(CPUParticles2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(CPUParticles2D, Object::MOVED_HEED_NONE);

public:
	// Any int: values from a file outside the list are stored as given.
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
	};

	enum Parameter : uint32_t {
		PARAM_INITIAL_LINEAR_VELOCITY,
		PARAM_ANGULAR_VELOCITY,
		PARAM_ORBIT_VELOCITY,
		PARAM_LINEAR_ACCEL,
		PARAM_RADIAL_ACCEL,
		PARAM_TANGENTIAL_ACCEL,
		PARAM_DAMPING,
		PARAM_ANGLE,
		PARAM_SCALE,
		PARAM_HUE_VARIATION,
		PARAM_ANIM_SPEED,
		PARAM_ANIM_OFFSET,
		PARAM_MAX
	};

	enum Flags : uint32_t {
		FLAG_ALIGN_Y_TO_VELOCITY,
		FLAG_MAX
	};

	// Any int: values from a file outside the list are stored as given.
	enum EmissionShape : int {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_CIRCLE,
		EMISSION_SHAPE_RECTANGLE,
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
	};

	// Floats per instance in the multimesh buffer: two transform rows of
	// four, the packed colour, four custom values.
	static const int INSTANCE_FLOATS = 13;
	// The upper end of the amount's range: a bound a script cannot pass, so
	// the buffer sizes stay far inside 32 bits.
	static const int64_t MAX_AMOUNT = 1000000;
	// Pre-processing runs inside one frame: at most this many steps, so a
	// long time at a high fixed rate cannot stall the first frame for long.
	static const int MAX_PREPROCESS_STEPS = 10000;
	// Fixed-rate steps taken in one frame at most.
	static const int MAX_FRAME_STEPS = 10000;
	// Particle steps (steps times the amount) that pre-processing, and the
	// fixed-rate steps of one frame, take at most: a million particles would
	// otherwise turn either step bound into minutes.
	static const int64_t MAX_FRAME_PARTICLE_STEPS = 20000000;

	struct Particle {
		Transform2D transform;
		Color color;
		float custom[4];
		float rotation;
		Vector2 velocity;
		bool active;
		float angle_rand;
		float scale_rand;
		float hue_rot_rand;
		float anim_offset_rand;
		float time;
		Color base_color;
		uint32_t seed;
		// The axes before the scale, kept for an aligned particle that stops:
		// it keeps these instead of scaling scaled axes again.
		Vector2 unscaled_x = Vector2(1, 0);
		Vector2 unscaled_y = Vector2(0, 1);
	};

	// The per-particle generator: the minimal standard (Park-Miller) step by
	// Schrage's method on p_seed, result in [0, 1].
	static float rand_from_seed(uint32_t &r_seed);

private:
	bool emitting = true;
	float time = 0;
	float inactive_time = 0;
	float frame_remainder = 0;
	int cycle = 0;
	bool redraw = false;
	bool reported_preprocess_cut = false;

	RID mesh;
	RID multimesh;

	PoolVector<Particle> particles;
	PoolVector<float> particle_data;
	PoolVector<int> particle_order;

	struct SortLifetime {
		const Particle *particles;
		bool operator()(int p_a, int p_b) const { return particles[p_a].time < particles[p_b].time; }
	};

	bool one_shot = false;
	float lifetime = 1.0;
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float speed_scale = 1.0;
	bool local_coords = true;
	int fixed_fps = 0;
	bool fractional_delta = true;

	DrawOrder draw_order = DRAW_ORDER_INDEX;

	Ref<Texture> texture;
	Ref<Texture> normalmap;

	float spread = 45.0;
	float flatness = 0;

	float parameters[PARAM_MAX];
	float randomness[PARAM_MAX];
	Ref<Curve> curve_parameters[PARAM_MAX];
	Color color = Color(1, 1, 1, 1);
	Ref<Gradient> color_ramp;

	bool flags[FLAG_MAX] = { false };

	EmissionShape emission_shape = EMISSION_SHAPE_POINT;
	float emission_sphere_radius = 1.0;
	Vector2 emission_rect_extents = Vector2(1, 1);
	PoolVector<Vector2> emission_points;
	PoolVector<Vector2> emission_normals;
	PoolVector<Color> emission_colors;

	Vector2 gravity = Vector2(0, 98.8);

	Mutex *update_mutex = nullptr;

	// False, the arrays as they were or empty, when they could not all
	// take p_amount.
	bool _resize(int p_amount);
	void _reset_cycle();
	void _particles_process(float p_delta);
	void _spawn(Particle &p, const Transform2D &p_emission_xform);
	void _update(Particle &p, float p_delta, const Transform2D &p_emission_xform);
	void _finish(Particle &p, float p_local_delta);
	void _process_frame();
	// The steps one loop of a frame may take: p_steps, fewer when the
	// particle-step budget runs out first, and at least one.
	int _max_steps(int p_steps) const;
	void _update_particle_data_buffer();
	void _set_redraw(bool p_redraw);
	void _update_render_thread();
	void _update_mesh_texture();

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &property) const override;

public:
	void set_emitting(bool p_emitting);
	bool is_emitting() const { return emitting; }
	// Refuses fewer than 1 and more than MAX_AMOUNT.
	void set_amount(int64_t p_amount);
	int get_amount() const { return particles.size(); }
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool get_one_shot() const { return one_shot; }
	// Refuses a time that is not finite.
	void set_pre_process_time(float p_time);
	float get_pre_process_time() const { return pre_process_time; }
	// The setters of plain numbers refuse values that are not finite: one NaN
	// would stay in the cycle time or reach every particle's transform.
	void set_explosiveness_ratio(float p_ratio);
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio);
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_use_local_coordinates(bool p_enable) { local_coords = p_enable; }
	bool get_use_local_coordinates() const { return local_coords; }
	void set_speed_scale(float p_scale);
	float get_speed_scale() const { return speed_scale; }
	void set_fixed_fps(int p_count) { fixed_fps = p_count; }
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable) { fractional_delta = p_enable; }
	bool get_fractional_delta() const { return fractional_delta; }
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normalmap(const Ref<Texture> &p_normalmap);
	Ref<Texture> get_normalmap() const { return normalmap; }

	void set_spread(float p_spread);
	float get_spread() const { return spread; }
	void set_flatness(float p_flatness) { flatness = p_flatness; }
	float get_flatness() const { return flatness; }

	void set_param(Parameter p_param, float p_value);
	float get_param(Parameter p_param) const;
	void set_param_randomness(Parameter p_param, float p_value);
	float get_param_randomness(Parameter p_param) const;
	void set_param_curve(Parameter p_param, const Ref<Curve> &p_curve);
	Ref<Curve> get_param_curve(Parameter p_param) const;

	void set_color(const Color &p_color) { color = p_color; }
	Color get_color() const { return color; }
	void set_color_ramp(const Ref<Gradient> &p_ramp) { color_ramp = p_ramp; }
	Ref<Gradient> get_color_ramp() const { return color_ramp; }

	void set_particle_flag(Flags p_flag, bool p_enable);
	bool get_particle_flag(Flags p_flag) const;

	void set_emission_shape(EmissionShape p_shape) { emission_shape = p_shape; }
	EmissionShape get_emission_shape() const { return emission_shape; }
	void set_emission_sphere_radius(float p_radius);
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_rect_extents(const Vector2 &p_extents);
	Vector2 get_emission_rect_extents() const { return emission_rect_extents; }
	void set_emission_points(const PoolVector<Vector2> &p_points);
	PoolVector<Vector2> get_emission_points() const { return emission_points; }
	void set_emission_normals(const PoolVector<Vector2> &p_normals);
	PoolVector<Vector2> get_emission_normals() const { return emission_normals; }
	void set_emission_colors(const PoolVector<Color> &p_colors);
	PoolVector<Color> get_emission_colors() const { return emission_colors; }

	void set_gravity(const Vector2 &p_gravity);
	Vector2 get_gravity() const { return gravity; }

	String get_configuration_warning() const override;

	void restart();

	// Takes the settings of a Particles2D node (and, with a particles
	// material, of its process material).
	void convert_from_particles(Node *p_particles);

	// The records and the instance buffer, for tests and tools; main thread.
	PoolVector<Particle> get_particles() const { return particles; }
	PoolVector<float> get_particle_data() const { return particle_data; }
	RID get_multimesh() const { return multimesh; }
	// One simulation step and one buffer fill, as the frame driver runs them.
	void step(float p_delta) { _particles_process(p_delta); }
	void fill_buffer() { _update_particle_data_buffer(); }

	CPUParticles2D();
	~CPUParticles2D();
};
