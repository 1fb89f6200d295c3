#pragma once

#include "core/vector.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

// Particles simulated and drawn by the rendering server: the node owns one
// server particles object as its instance's base and forwards every setting
// at once, keeping a copy for its getters (only the emitting state is read
// back). The OpenGL ES 2 back end simulates nothing, so there the node keeps
// and reports its settings and shows nothing; CPUParticles converts from it.
class Particles : public GeometryInstance {
	TDCLASS(Particles, GeometryInstance);

public:
	// Any int: values from a file outside the list are passed on as given.
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
		DRAW_ORDER_VIEW_DEPTH,
	};

	enum {
		// The passes offered as properties; a larger count set from a script
		// still reaches the server.
		MAX_DRAW_PASSES = 4
	};
	// The most passes a count may ask for: each holds a mesh reference, and
	// a count from a script or a scene file near the int range asked for
	// gigabytes of them.
	static constexpr int DRAW_PASS_COUNT_LIMIT = 1024;

private:
	RID particles;

	bool one_shot = false;
	int amount = 8;
	float lifetime = 1.0;
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float speed_scale = 1.0;
	AABB visibility_aabb = AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8));
	bool local_coords = true;
	int fixed_fps = 0;
	bool fractional_delta = true;

	Ref<Material> process_material;

	DrawOrder draw_order = DRAW_ORDER_INDEX;

	Vector<Ref<Mesh>> draw_passes;

protected:
	static void _bind_methods();
	void _notification(int p_what);
	void _validate_property(PropertyInfo &r_property) const override;

public:
	// Whether a material can show particle animation frames: any shader
	// material, or a standard material with particle billboards.
	static bool is_particle_animation_material(const Ref<Material> &p_material);

	AABB get_aabb() const override { return AABB(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	void set_emitting(bool p_emitting);
	bool is_emitting() const;
	void set_amount(int p_amount);
	int get_amount() const { return amount; }
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_one_shot);
	bool get_one_shot() const { return one_shot; }
	void set_pre_process_time(float p_time);
	float get_pre_process_time() const { return pre_process_time; }
	void set_explosiveness_ratio(float p_ratio);
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio);
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_visibility_aabb(const AABB &p_aabb);
	AABB get_visibility_aabb() const { return visibility_aabb; }
	void set_use_local_coordinates(bool p_enable);
	bool get_use_local_coordinates() const { return local_coords; }
	void set_fixed_fps(int p_count);
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable);
	bool get_fractional_delta() const { return fractional_delta; }
	void set_process_material(const Ref<Material> &p_material);
	Ref<Material> get_process_material() const { return process_material; }
	// Sent also while the node is paused; the pause notifications send 0.
	void set_speed_scale(float p_scale);
	float get_speed_scale() const { return speed_scale; }
	void set_draw_order(DrawOrder p_order);
	DrawOrder get_draw_order() const { return draw_order; }

	void set_draw_passes(int p_count);
	int get_draw_passes() const { return draw_passes.size(); }
	void set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_draw_pass_mesh(int p_pass) const;

	String get_configuration_warning() const override;

	void restart();
	// The box the particles occupy now, as the server computes it.
	AABB capture_aabb() const;

	Particles();
	~Particles();
};
