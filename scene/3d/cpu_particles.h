#pragma once

#include "core/pool_vector.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/curve.h"
#include "scene/resources/gradient.h"
#include "scene/resources/mesh.h"

class Mutex;

// Particles simulated on the processor, one step per frame, and drawn as the
// instances of one mesh through a rendering-server multimesh. Its settings
// mirror the GPU particles' process material, so such a node converts into
// one of these.
//
// Threads: settings, the simulation and the fill of the instance buffer run
// on the main thread; the hand-over of the buffer to the multimesh runs where
// the rendering server emits "frame_pre_draw" (its own thread when it has
// one). `buffer_mutex` (recursive) guards the instance buffer, its ready flag
// and the redraw hook, and is held by every writer that resizes the buffer or
// the records, so the hand-over never reads a half-written or resized buffer
// and the buffer and the multimesh always change size together.
class CPUParticles : public GeometryInstance {
	TDCLASS(CPUParticles, GeometryInstance);
	TD_MOVED_IN_PARENT_HEED(CPUParticles, Object::MOVED_HEED_NONE);

public:
	// Any int: values from a file outside the list are stored as given.
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
		DRAW_ORDER_VIEW_DEPTH,
	};

	enum Parameter : uint32_t {
		PARAM_INITIAL_LINEAR_VELOCITY,
		PARAM_ANGULAR_VELOCITY,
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
		FLAG_ROTATE_Y,
		FLAG_DISABLE_Z,
		FLAG_MAX
	};

	// Any int: values from a file outside the list are stored as given and
	// emit from the origin.
	enum EmissionShape : int {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_SPHERE,
		EMISSION_SHAPE_BOX,
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
	};

	// Floats per instance in the multimesh buffer: three transform rows of
	// four, the packed colour, four custom values.
	static const int INSTANCE_FLOATS = 17;
	// The upper end of the amount's range: a bound a script cannot pass, so
	// the buffer sizes stay far inside 32 bits.
	static const int64_t MAX_AMOUNT = 1000000;
	// The upper end of the fixed rate's range; a higher rate is run at this
	// one, so a frame (at most 0.1 s) holds at most 100 steps.
	static const int MAX_FIXED_FPS = 1000;
	// Pre-processing runs inside one frame: at most this many steps, and at
	// most MAX_PREPROCESS_PARTICLE_STEPS particle steps in all, so a long
	// time at a high rate cannot stall the first frame; the rest is dropped.
	static const int MAX_PREPROCESS_STEPS = 10000;
	static const int64_t MAX_PREPROCESS_PARTICLE_STEPS = 20000000;

	// A record made by growing the array: identity transform, black
	// colours, everything else zero.
	struct Particle {
		Transform transform;
		Color color;
		float custom[4] = { 0, 0, 0, 0 };
		Vector3 velocity;
		bool active = false;
		float angle_rand = 0;
		float scale_rand = 0;
		float hue_rot_rand = 0;
		float anim_offset_rand = 0;
		float time = 0;
		Color base_color;
		uint32_t seed = 0;
	};

	// The per-particle generator: the minimal standard (Park-Miller) step on
	// r_seed, result in [0, 1].
	static float rand_from_seed(uint32_t &r_seed);

private:
	bool emitting = true;
	float time = 0;
	float inactive_time = 0;
	float frame_remainder = 0;
	int cycle = 0;
	bool redraw = false;
	bool buffer_ready = false;
	// The instance count of the last buffer handed over (the hand-over's own
	// side of the allocation).
	int handed_instances = 0;
	// One report per node for emission data that made a particle non-finite.
	bool reported_non_finite = false;
	bool reported_preprocess_cut = false;

	RID multimesh;

	PoolVector<Particle> particles;
	PoolVector<float> particle_data;
	PoolVector<int> particle_order;

	struct SortLifetime {
		const Particle *particles;
		bool operator()(int p_a, int p_b) const { return particles[p_a].time < particles[p_b].time; }
	};
	struct SortAxis {
		const Particle *particles;
		Vector3 axis;
		bool operator()(int p_a, int p_b) const { return axis.dot(particles[p_a].transform.origin) < axis.dot(particles[p_b].transform.origin); }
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

	Ref<Mesh> mesh;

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
	Vector3 emission_box_extents = Vector3(1, 1, 1);
	PoolVector<Vector3> emission_points;
	PoolVector<Vector3> emission_normals;
	PoolVector<Color> emission_colors;

	Vector3 gravity = Vector3(0, -9.8, 0);

	Mutex *buffer_mutex = nullptr;

	// False, the arrays as they were or empty, when they could not all
	// take p_amount.
	bool _resize(int p_amount);
	void _reset_cycle();
	void _particles_process(float p_delta);
	void _spawn(Particle &p, const Transform &p_emission_xform);
	void _update(Particle &p, float p_delta, const Transform &p_emission_xform, const Vector3 &p_gravity_direction);
	void _finish(Particle &p, float p_local_delta, const Transform &p_emission_xform);
	void _process_frame();
	void _update_particle_data_buffer();
	void _set_redraw(bool p_redraw);
	void _update_render_thread();

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &r_property) const override;

public:
	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_emitting(bool p_emitting);
	bool is_emitting() const { return emitting; }
	// Refuses fewer than 1 and more than MAX_AMOUNT.
	void set_amount(int64_t p_amount);
	int get_amount() const { return particles.size(); }
	// Refuses a lifetime that is not above 0 or not finite.
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool get_one_shot() const { return one_shot; }
	// Refuses a time that is not finite.
	void set_pre_process_time(float p_time);
	float get_pre_process_time() const { return pre_process_time; }
	// Refuse a ratio that is not finite, as the 2D node does.
	void set_explosiveness_ratio(float p_ratio);
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio);
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_use_local_coordinates(bool p_enable) { local_coords = p_enable; }
	bool get_use_local_coordinates() const { return local_coords; }
	// Refuses a scale that is not finite: the clock would stay NaN.
	void set_speed_scale(float p_scale);
	float get_speed_scale() const { return speed_scale; }
	// Stored as given; run at most at MAX_FIXED_FPS.
	void set_fixed_fps(int p_count) { fixed_fps = p_count; }
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable) { fractional_delta = p_enable; }
	bool get_fractional_delta() const { return fractional_delta; }
	void set_draw_order(DrawOrder p_order) { draw_order = p_order; }
	DrawOrder get_draw_order() const { return draw_order; }

	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }

	void set_spread(float p_spread) { spread = p_spread; }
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
	void set_emission_sphere_radius(float p_radius) { emission_sphere_radius = p_radius; }
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_box_extents(Vector3 p_extents) { emission_box_extents = p_extents; }
	Vector3 get_emission_box_extents() const { return emission_box_extents; }
	void set_emission_points(const PoolVector<Vector3> &p_points);
	PoolVector<Vector3> get_emission_points() const { return emission_points; }
	void set_emission_normals(const PoolVector<Vector3> &p_normals);
	PoolVector<Vector3> get_emission_normals() const { return emission_normals; }
	void set_emission_colors(const PoolVector<Color> &p_colors);
	PoolVector<Color> get_emission_colors() const { return emission_colors; }

	void set_gravity(const Vector3 &p_gravity) { gravity = p_gravity; }
	Vector3 get_gravity() const { return gravity; }

	String get_configuration_warning() const override;

	void restart();

	// Takes the settings of a Particles node and, with a particles material,
	// of its process material.
	void convert_from_particles(Node *p_particles);

	// The records and the instance buffer, for tests and tools; main thread.
	PoolVector<Particle> get_particles() const { return particles; }
	PoolVector<float> get_particle_data() const { return particle_data; }
	RID get_multimesh() const { return multimesh; }
	// One simulation step, one buffer fill and one frame of the driver, as
	// internal processing runs them.
	void step(float p_delta) { _particles_process(p_delta); }
	void fill_buffer() { _update_particle_data_buffer(); }

	CPUParticles();
	~CPUParticles();
};
