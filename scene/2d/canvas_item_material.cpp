/*
 * Turns a canvas material's blend mode, light mode and particle animation switch into a small
 * integer key and the shader text that belongs to it. Setters of these three states store the
 * value and queue the material; flush_changes then passes _update_shader to the shared cache,
 * which gets the old key, the new key and a generator for the text. The frame counts and the loop
 * flag take another path: they are left out of the key and go straight to the server as
 * parameters. The parameter names exist between init_shaders and finish_shaders, and outside that
 * span those setters store the value without sending it.
 */
#include "scene/2d/canvas_item_material.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "scene/resources/material_shader_cache.h"
#include "servers/visual_server.h"

namespace {

// Process-wide: the shared shaders by key (the key is a uint32_t), their
// queue and the lock; the names from init_shaders to finish_shaders.
MaterialShaderCache<CanvasItemMaterial, uint32_t> canvas_shaders;
StringName *param_h_frames = nullptr;
StringName *param_v_frames = nullptr;
StringName *param_loop = nullptr;

} // namespace

void CanvasItemMaterial::init_shaders() {
	canvas_shaders.init();
	param_h_frames = memnew(StringName("particles_anim_h_frames"));
	param_v_frames = memnew(StringName("particles_anim_v_frames"));
	param_loop = memnew(StringName("particles_anim_loop"));
}

void CanvasItemMaterial::finish_shaders() {
	canvas_shaders.finish();
	// Absent after a first call, or without init_shaders.
	for (StringName **name : { &param_h_frames, &param_v_frames, &param_loop }) {
		if (*name) {
			memdelete(*name);
			*name = nullptr;
		}
	}
}

void CanvasItemMaterial::flush_changes() {
	canvas_shaders.flush(&CanvasItemMaterial::_update_shader);
}

// Packs the state into separate bits, so different states give different keys: add (1), light only
// (2) and animation on give 1 | 2 << 4 | 1 << 8 = 289. The result stays below 512, so it never
// equals INVALID_KEY. Any new state that changes the shader text needs bits here too, or materials
// with different texts would share a key.
CanvasItemMaterial::MaterialKey CanvasItemMaterial::_compute_key() const {
	return (uint32_t(blend_mode) & 0xF) | ((uint32_t(light_mode) & 0xF) << 4) | (uint32_t(particles_animation) << 8);
}

String CanvasItemMaterial::_shader_code() const {
	String code = "shader_type canvas_item;\nrender_mode ";
	// Each blend mode needs a case: the light mode below is appended with a leading comma and
	// relies on a name standing before it, as in "blend_add,unshaded".
	switch (blend_mode) {
		case BLEND_MODE_MIX:
			code += "blend_mix";
			break;
		case BLEND_MODE_ADD:
			code += "blend_add";
			break;
		case BLEND_MODE_SUB:
			code += "blend_sub";
			break;
		case BLEND_MODE_MUL:
			code += "blend_mul";
			break;
		case BLEND_MODE_PREMULT_ALPHA:
			code += "blend_premul_alpha";
			break;
		case BLEND_MODE_DISABLED:
			code += "blend_disabled";
			break;
	}
	switch (light_mode) {
		case LIGHT_MODE_UNSHADED:
			code += ",unshaded";
			break;
		case LIGHT_MODE_LIGHT_ONLY:
			code += ",light_only";
			break;
		default:
			break;
	}
	code += ";\n";
	if (particles_animation) {
		code += "uniform int particles_anim_h_frames;\n";
		code += "uniform int particles_anim_v_frames;\n";
		code += "uniform bool particles_anim_loop;\n";
		code += "void vertex() {\n";
		code += "\tfloat h_frames = float(particles_anim_h_frames);\n";
		code += "\tfloat v_frames = float(particles_anim_v_frames);\n";
		// Shrinks the quad to the size of one frame, since the texture holds h_frames by v_frames
		// of them.
		code += "\tVERTEX.xy /= vec2(h_frames, v_frames);\n";
		code += "\tfloat particle_total_frames = float(particles_anim_h_frames * particles_anim_v_frames);\n";
		// INSTANCE_CUSTOM.z is the animation phase, with 1.0 for the whole sheet. On a 4 by 2
		// sheet, 0.7 gives floor(5.6) = frame 5; 1.0 gives 8, one past the end, which becomes 7
		// when clamped and 0 when looping.
		code += "\tfloat particle_frame = floor(INSTANCE_CUSTOM.z * float(particle_total_frames));\n";
		code += "\tif (!particles_anim_loop) {\n";
		code += "\t\tparticle_frame = clamp(particle_frame, 0.0, particle_total_frames - 1.0);\n";
		code += "\t} else {\n";
		code += "\t\tparticle_frame = mod(particle_frame, particle_total_frames);\n";
		code += "\t}";
		code += "\tUV /= vec2(h_frames, v_frames);\n";
		// Frames run left to right, then down: frame 5 of a 4 by 2 sheet is column 1, row 1, so
		// the UV moves by (0.25, 0.5).
		code += "\tUV += vec2(mod(particle_frame, h_frames) / h_frames, floor(particle_frame / h_frames) / v_frames);\n";
		code += "}\n";
	}
	return code;
}

void CanvasItemMaterial::_update_shader() {
	// The key is computed at the flush, so several setter calls before it count as one change to
	// the final state.
	canvas_shaders.update(&element, material, current_key, _compute_key(), [this](DodazoRuzudu *) { return _shader_code(); });
}

void CanvasItemMaterial::_queue_shader_change() {
	canvas_shaders.queue_change(&element);
}

// Looks up by the key last applied, not by the present fields: after a setter it still answers for
// the former state until the flush.
RID CanvasItemMaterial::get_shader_rid() const {
	return canvas_shaders.get_shader(current_key);
}

void CanvasItemMaterial::set_blend_mode(BlendMode p_blend_mode) {
	blend_mode = p_blend_mode;
	_queue_shader_change();
}

void CanvasItemMaterial::set_light_mode(LightMode p_light_mode) {
	light_mode = p_light_mode;
	_queue_shader_change();
}

void CanvasItemMaterial::set_particles_animation(bool p_particles_anim) {
	particles_animation = p_particles_anim;
	_queue_shader_change();
}

// The name comes as a pointer so that a missing one can be tested before it is read.
static void _send_param(RID p_material, const StringName *p_name, const Variant &p_value) {
	if (p_name && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->material_set_param(p_material, *p_name, p_value);
	}
}

// The counts are stored and sent as given, 0 too: the ranges are the
// editor's.
void CanvasItemMaterial::set_particles_anim_h_frames(int p_frames) {
	particles_anim_h_frames = p_frames;
	_send_param(material, param_h_frames, p_frames);
}

void CanvasItemMaterial::set_particles_anim_v_frames(int p_frames) {
	particles_anim_v_frames = p_frames;
	_send_param(material, param_v_frames, p_frames);
}

void CanvasItemMaterial::set_particles_anim_loop(bool p_loop) {
	particles_anim_loop = p_loop;
	_send_param(material, param_loop, p_loop);
}

void CanvasItemMaterial::_validate_property(PropertyInfo &r_property) const {
	// The trailing underscore keeps "particles_animation" itself out of the match, so the switch
	// stays available while its dependent properties lose their usage flags.
	if (r_property.name.begins_with("particles_anim_") && !particles_animation) {
		r_property.usage = 0;
	}
}

void CanvasItemMaterial::_bind_methods() {
	ClassDB::bind_method("set_blend_mode", &CanvasItemMaterial::set_blend_mode);
	ClassDB::bind_method("get_blend_mode", &CanvasItemMaterial::get_blend_mode);
	ClassDB::bind_method("set_light_mode", &CanvasItemMaterial::set_light_mode);
	ClassDB::bind_method("get_light_mode", &CanvasItemMaterial::get_light_mode);
	ClassDB::bind_method("set_particles_animation", &CanvasItemMaterial::set_particles_animation);
	ClassDB::bind_method("get_particles_animation", &CanvasItemMaterial::get_particles_animation);
	ClassDB::bind_method("set_particles_anim_h_frames", &CanvasItemMaterial::set_particles_anim_h_frames);
	ClassDB::bind_method("get_particles_anim_h_frames", &CanvasItemMaterial::get_particles_anim_h_frames);
	ClassDB::bind_method("set_particles_anim_v_frames", &CanvasItemMaterial::set_particles_anim_v_frames);
	ClassDB::bind_method("get_particles_anim_v_frames", &CanvasItemMaterial::get_particles_anim_v_frames);
	ClassDB::bind_method("set_particles_anim_loop", &CanvasItemMaterial::set_particles_anim_loop);
	ClassDB::bind_method("get_particles_anim_loop", &CanvasItemMaterial::get_particles_anim_loop);

	// The position of an entry in the hint is its enum value, so the order must follow BlendMode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul,Premult Alpha"), "set_blend_mode", "get_blend_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mode", PROPERTY_HINT_ENUM, "Normal,Unshaded,Light Only"), "set_light_mode", "get_light_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "particles_animation"), "set_particles_animation", "get_particles_animation");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "particles_anim_h_frames", PROPERTY_HINT_RANGE, "1,128,1"), "set_particles_anim_h_frames", "get_particles_anim_h_frames");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "particles_anim_v_frames", PROPERTY_HINT_RANGE, "1,128,1"), "set_particles_anim_v_frames", "get_particles_anim_v_frames");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "particles_anim_loop"), "set_particles_anim_loop", "get_particles_anim_loop");

	BIND_CONSTANT(BLEND_MODE_MIX);
	BIND_CONSTANT(BLEND_MODE_ADD);
	BIND_CONSTANT(BLEND_MODE_SUB);
	BIND_CONSTANT(BLEND_MODE_MUL);
	BIND_CONSTANT(BLEND_MODE_PREMULT_ALPHA);
	BIND_CONSTANT(LIGHT_MODE_NORMAL);
	BIND_CONSTANT(LIGHT_MODE_UNSHADED);
	BIND_CONSTANT(LIGHT_MODE_LIGHT_ONLY);
}

CanvasItemMaterial::CanvasItemMaterial() :
		element(this) {
	// The fields already hold these values; the calls are there to send them to the server as
	// well.
	set_particles_anim_h_frames(1);
	set_particles_anim_v_frames(1);
	set_particles_anim_loop(false);
	// No state gives this key, so the first flush sees a change even for a material left at its
	// defaults.
	current_key = INVALID_KEY;
	_queue_shader_change();
}

CanvasItemMaterial::~CanvasItemMaterial() {
	// Runs while the queue link, the material and the key still exist, as members and base are
	// destroyed after this body.
	canvas_shaders.leave(&element, material, current_key);
}
