#pragma once

#include "core/self_list.h"
#include "scene/resources/material.h"
#include "scene/resources/texture.h"

class Mutex;

// The process material of GPU particles: how each particle is emitted and
// how it moves, turns, scales and changes colour over its life. It runs no
// simulation itself. Values the program reads as uniforms go to the server
// material at once; the settings that change the program's text form a key,
// and every material with the same key shares one server shader, built at
// the scene tree's next flush point.
//
// Threads: materials may be made, changed and freed on any thread (loading
// runs on workers). The lock of the class's shader cache (recursive) guards the
// waiting list and the shared shader table: setters hold it only to queue,
// destructors to leave, and `flush_changes` for its whole pass on the main
// thread. One material's own fields are changed by one thread at a time.
class ParticlesMaterial : public Material {
	TDCLASS(ParticlesMaterial, Material);

public:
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
		FLAG_ROTATE_Y,
		FLAG_DISABLE_Z,
		FLAG_MAX
	};

	enum EmissionShape : uint32_t {
		EMISSION_SHAPE_POINT,
		EMISSION_SHAPE_SPHERE,
		EMISSION_SHAPE_BOX,
		EMISSION_SHAPE_POINTS,
		EMISSION_SHAPE_DIRECTED_POINTS,
		// Not published: the setter refuses this and above, which would name
		// uniforms the program does not declare and collide in the key.
		EMISSION_SHAPE_MAX
	};

	// The uniform names the setters send under, interned once by
	// init_shaders; a fresh record holds empty names.
	struct ShaderNames {
		StringName spread;
		StringName flatness;
		StringName initial_linear_velocity;
		StringName initial_angle;
		StringName angular_velocity;
		StringName orbit_velocity;
		StringName linear_accel;
		StringName radial_accel;
		StringName tangent_accel;
		StringName damping;
		StringName scale;
		StringName hue_variation;
		StringName anim_speed;
		StringName anim_offset;

		StringName initial_linear_velocity_random;
		StringName initial_angle_random;
		StringName angular_velocity_random;
		StringName orbit_velocity_random;
		StringName linear_accel_random;
		StringName radial_accel_random;
		StringName tangent_accel_random;
		StringName damping_random;
		StringName scale_random;
		StringName hue_variation_random;
		StringName anim_speed_random;
		StringName anim_offset_random;

		StringName angle_texture;
		StringName angular_velocity_texture;
		StringName orbit_velocity_texture;
		StringName linear_accel_texture;
		StringName radial_accel_texture;
		StringName tangent_accel_texture;
		StringName damping_texture;
		StringName scale_texture;
		StringName hue_variation_texture;
		StringName anim_speed_texture;
		StringName anim_offset_texture;

		StringName color;
		StringName color_ramp;

		StringName emission_sphere_radius;
		StringName emission_box_extents;
		StringName emission_texture_point_count;
		StringName emission_texture_points;
		StringName emission_texture_normal;
		StringName emission_texture_color;

		StringName trail_divisor;
		StringName trail_size_modifier;
		StringName trail_color_modifier;

		StringName gravity;
	};

	// Bits 0-11 parameter textures, 16 colour ramp, 17-19 flags, 21-23 the
	// emission shape, 24-25 trail size and colour modifiers, 26 the invalid
	// bit (only the key of a material never updated), 27 the emission colour
	// texture in use with a point shape. Equal keys give equal text.
	typedef uint32_t MaterialKey;
	static const MaterialKey INVALID_KEY = 1u << 26;

private:
	// Class-wide, from init_shaders to finish_shaders (the shared shaders
	// and their queue live in the .cpp's cache).
	static ShaderNames *shader_names;
	// The initial velocity's curve: the program samples it under this name
	// although no stored property and no name of the record carry it.
	static StringName *linear_velocity_texture_name;

	SelfList<ParticlesMaterial> element;
	MaterialKey current_key = INVALID_KEY;

	float spread = 45;
	float flatness = 0;
	float parameters[PARAM_MAX];
	float randomness[PARAM_MAX];
	Ref<Texture> tex_parameters[PARAM_MAX];
	Color color = Color(1, 1, 1, 1);
	Ref<Texture> color_ramp;
	bool flags[FLAG_MAX];

	EmissionShape emission_shape = EMISSION_SHAPE_POINT;
	float emission_sphere_radius = 1;
	Vector3 emission_box_extents = Vector3(1, 1, 1);
	Ref<Texture> emission_point_texture;
	Ref<Texture> emission_normal_texture;
	Ref<Texture> emission_color_texture;
	int emission_point_count = 1;

	int trail_divisor = 1;
	Ref<CurveTexture> trail_size_modifier;
	Ref<GradientTexture> trail_color_modifier;

	Vector3 gravity = Vector3(0, -9.8, 0);

	MaterialKey _compute_key() const;
	// Whether particles start at the emission points: only the two point
	// shapes declare the point uniforms, so a shape past the list does not.
	bool _emits_from_points() const { return emission_shape == EMISSION_SHAPE_POINTS || emission_shape == EMISSION_SHAPE_DIRECTED_POINTS; }
	void _update_shader();
	void _queue_shader_change();
	void _send(const StringName ShaderNames::*p_name, const Variant &p_value) const;

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &r_property) const override;

public:
	static void init_shaders();
	// Unlinks every waiting material, frees every shared shader and clears
	// the class-wide objects; materials destroyed later find them null.
	static void finish_shaders();
	// Brings every waiting material up to date; main thread, at the scene
	// tree's flush points.
	static void flush_changes();
	// The record of uniform names, null outside init_shaders..finish_shaders.
	static const ShaderNames *get_shader_names() { return shader_names; }

	RID get_shader_rid() const;
	Shader::Mode get_shader_mode() const override { return Shader::MODE_PARTICLES; }
	// The program text for the current settings, as a shader for this
	// material's key is given.
	String get_shader_code() const;

	void set_spread(float p_spread);
	float get_spread() const { return spread; }
	void set_flatness(float p_flatness);
	float get_flatness() const { return flatness; }

	void set_param(Parameter p_param, float p_value);
	float get_param(Parameter p_param) const;
	void set_param_randomness(Parameter p_param, float p_value);
	float get_param_randomness(Parameter p_param) const;
	void set_param_texture(Parameter p_param, const Ref<Texture> &p_texture);
	Ref<Texture> get_param_texture(Parameter p_param) const;

	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_color_ramp(const Ref<Texture> &p_texture);
	Ref<Texture> get_color_ramp() const { return color_ramp; }

	void set_flag(Flags p_flag, bool p_enable);
	bool get_flag(Flags p_flag) const;

	// Refuses a value that names no shape.
	void set_emission_shape(EmissionShape p_shape);
	EmissionShape get_emission_shape() const { return emission_shape; }
	void set_emission_sphere_radius(float p_radius);
	float get_emission_sphere_radius() const { return emission_sphere_radius; }
	void set_emission_box_extents(Vector3 p_extents);
	Vector3 get_emission_box_extents() const { return emission_box_extents; }
	void set_emission_point_texture(const Ref<Texture> &p_points);
	Ref<Texture> get_emission_point_texture() const { return emission_point_texture; }
	void set_emission_normal_texture(const Ref<Texture> &p_normals);
	Ref<Texture> get_emission_normal_texture() const { return emission_normal_texture; }
	void set_emission_color_texture(const Ref<Texture> &p_colors);
	Ref<Texture> get_emission_color_texture() const { return emission_color_texture; }
	// Stored as given; the program divides by it, so at least 1 is sent.
	void set_emission_point_count(int p_count);
	int get_emission_point_count() const { return emission_point_count; }

	// Stored as given; the program divides by it, so at least 1 is sent.
	void set_trail_divisor(int p_divisor);
	int get_trail_divisor() const { return trail_divisor; }
	void set_trail_size_modifier(const Ref<CurveTexture> &p_trail_size_modifier);
	Ref<CurveTexture> get_trail_size_modifier() const { return trail_size_modifier; }
	void set_trail_color_modifier(const Ref<GradientTexture> &p_trail_color_modifier);
	Ref<GradientTexture> get_trail_color_modifier() const { return trail_color_modifier; }

	void set_gravity(const Vector3 &p_gravity);
	Vector3 get_gravity() const { return gravity; }

	ParticlesMaterial();
	~ParticlesMaterial();
};
