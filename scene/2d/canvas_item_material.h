#pragma once

#include "core/self_list.h"
#include "scene/resources/material.h"

class Mutex;

// The built-in 2D material: a blend mode, a light mode and an optional
// sprite-sheet animation for particles. It generates its shader from its
// state; all materials in the same state share one server shader. Changes
// are queued in a process-wide dirty list and applied by an idle callback of
// the scene tree, once per step.
class CanvasItemMaterial : public Material {
	TDCLASS(CanvasItemMaterial, Material);

public:
	enum BlendMode : uint32_t {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		// Known to the generator, not published.
		BLEND_MODE_DISABLED,
	};

	enum LightMode : uint32_t {
		LIGHT_MODE_NORMAL,
		LIGHT_MODE_UNSHADED,
		LIGHT_MODE_LIGHT_ONLY,
	};

private:
	// Bits 0-3 blend mode, 4-7 light mode, 8 particles animation; bit 9
	// marks a key no state gives.
	typedef uint32_t MaterialKey;
	static const MaterialKey INVALID_KEY = 1 << 9;

	SelfList<CanvasItemMaterial> element;

	BlendMode blend_mode = BLEND_MODE_MIX;
	LightMode light_mode = LIGHT_MODE_NORMAL;
	bool particles_animation = false;
	int particles_anim_h_frames = 1;
	int particles_anim_v_frames = 1;
	bool particles_anim_loop = false;
	MaterialKey current_key = INVALID_KEY;

	MaterialKey _compute_key() const;
	String _shader_code() const;
	void _update_shader();
	void _queue_shader_change();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	static void init_shaders();
	static void finish_shaders();
	static void flush_changes();

	RID get_shader_rid() const;
	Shader::Mode get_shader_mode() const override { return Shader::MODE_CANVAS_ITEM; }

	void set_blend_mode(BlendMode p_blend_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_light_mode(LightMode p_light_mode);
	LightMode get_light_mode() const { return light_mode; }
	void set_particles_animation(bool p_particles_anim);
	bool get_particles_animation() const { return particles_animation; }

	// Uniforms of the shader: sent at once, never recompiling.
	void set_particles_anim_h_frames(int p_frames);
	int get_particles_anim_h_frames() const { return particles_anim_h_frames; }
	void set_particles_anim_v_frames(int p_frames);
	int get_particles_anim_v_frames() const { return particles_anim_v_frames; }
	void set_particles_anim_loop(bool p_loop);
	bool get_particles_anim_loop() const { return particles_anim_loop; }

	CanvasItemMaterial();
	~CanvasItemMaterial();
};
