#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/material.h"
#include "scene/resources/texture.h"

// Particles simulated by the rendering server: the node creates one server
// particle system, forwards every setting to it, tells it where the emitter
// is and draws it on its canvas item. The OpenGL ES 2 back end simulates
// nothing, so the node shows nothing there; CPUParticles2D converts from it.
class Particles2D : public Node2D {
	TDCLASS(Particles2D, Node2D);

public:
	// Any int: values from a file outside the list are stored as given.
	enum DrawOrder : int {
		DRAW_ORDER_INDEX,
		DRAW_ORDER_LIFETIME,
	};

private:
	RID particles;

	bool one_shot = false;
	int amount = 8;
	float lifetime = 1.0;
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float speed_scale = 1.0;
	Rect2 visibility_rect = Rect2(Vector2(-100, -100), Vector2(200, 200));
	bool local_coords = true;
	int fixed_fps = 0;
	bool fractional_delta = true;

	Ref<Material> process_material;

	DrawOrder draw_order = DRAW_ORDER_INDEX;

	Ref<Texture> texture;
	Ref<Texture> normal_map;

	void _update_particle_emission_transform();

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	void set_emitting(bool p_emitting);
	bool is_emitting() const;
	void set_amount(int p_amount);
	int get_amount() const { return amount; }
	void set_lifetime(float p_lifetime);
	float get_lifetime() const { return lifetime; }
	void set_one_shot(bool p_enable);
	bool get_one_shot() const { return one_shot; }
	void set_pre_process_time(float p_time);
	float get_pre_process_time() const { return pre_process_time; }
	void set_explosiveness_ratio(float p_ratio);
	float get_explosiveness_ratio() const { return explosiveness_ratio; }
	void set_randomness_ratio(float p_ratio);
	float get_randomness_ratio() const { return randomness_ratio; }
	void set_visibility_rect(const Rect2 &p_visibility_rect);
	Rect2 get_visibility_rect() const { return visibility_rect; }
	void set_use_local_coordinates(bool p_enable);
	bool get_use_local_coordinates() const { return local_coords; }
	void set_speed_scale(float p_scale);
	float get_speed_scale() const { return speed_scale; }
	void set_fixed_fps(int p_count);
	int get_fixed_fps() const { return fixed_fps; }
	void set_fractional_delta(bool p_enable);
	bool get_fractional_delta() const { return fractional_delta; }
	void set_process_material(const Ref<Material> &p_material);
	Ref<Material> get_process_material() const { return process_material; }
	void set_draw_order(DrawOrder p_order);
	DrawOrder get_draw_order() const { return draw_order; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }

	String get_configuration_warning() const override;

	Rect2 capture_rect() const;
	void restart();

	Particles2D();
	~Particles2D();
};
