/*
 * Implements a surface material whose settings reach the rendering server by two routes. Plain
 * values, such as colours, amounts and textures, are stored and sent at once as named shader
 * parameters. Modes, flags and features change the shader itself: their setters store under the
 * class-wide lock and queue the material, and a later flush_changes has _update_shader pack them
 * into a key by which materials share generated shaders. init_shaders must run before named values
 * can be sent, and finish_shaders ends that. The rest shows or hides editor properties by the
 * current settings and registers methods, properties and constants.
 */
#include "scene/resources/spatial_material.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "scene/resources/material_shader_cache.h"
#include "servers/visual_server.h"

#include <cstring>

// The shared shaders by key, their queue and the class-wide lock.
static MaterialShaderCache<SpatialMaterial, SpatialMaterial::MaterialKey> spatial_shaders;
// Null before init_shaders and again after finish_shaders; the senders and get_texture_by_name
// test it before using a name.
SpatialMaterial::ShaderNames *SpatialMaterial::shader_names = nullptr;
// Array of MATERIALS_FOR_2D references, made on the first call of get_material_rid_for_2d and
// indexed there by its five switches.
Ref<SpatialMaterial> *SpatialMaterial::materials_for_2d = nullptr;

// Counts of the enumerations whose setters check their argument.
static const int DETAIL_UV_COUNT = 2;
static const int BLEND_MODE_COUNT = 4;
static const int DEPTH_DRAW_MODE_COUNT = 4;
static const int CULL_MODE_COUNT = 3;
static const int DIFFUSE_MODE_COUNT = 5;
static const int SPECULAR_MODE_COUNT = 5;
static const int BILLBOARD_MODE_COUNT = 4;
static const int EMISSION_OPERATOR_COUNT = 2;
static const int DISTANCE_FADE_MODE_COUNT = 4;

// Shared state.

void SpatialMaterial::init_shaders() {
	// The cache is set up before the names, and finish_shaders takes both down again.
	spatial_shaders.init();
	// Filled through a local pointer and published at the end, so shader_names is either null or
	// complete. The texts have to equal the uniform names in the generated shader, since the
	// server is given a parameter by name.
	ShaderNames *n = memnew(ShaderNames);
	n->albedo = "albedo";
	n->specular = "specular";
	n->metallic = "metallic";
	n->roughness = "roughness";
	n->emission = "emission";
	n->emission_energy = "emission_energy";
	n->normal_scale = "normal_scale";
	n->rim = "rim";
	n->rim_tint = "rim_tint";
	n->clearcoat = "clearcoat";
	n->clearcoat_gloss = "clearcoat_gloss";
	// The one scalar name whose text differs from its member: the uniform is called
	// anisotropy_ratio.
	n->anisotropy = "anisotropy_ratio";
	n->depth_scale = "depth_scale";
	n->subsurface_scattering_strength = "subsurface_scattering_strength";
	n->transmission = "transmission";
	n->refraction = "refraction";
	n->point_size = "point_size";
	n->uv1_scale = "uv1_scale";
	n->uv1_offset = "uv1_offset";
	n->uv2_scale = "uv2_scale";
	n->uv2_offset = "uv2_offset";
	n->particles_anim_h_frames = "particles_anim_h_frames";
	n->particles_anim_v_frames = "particles_anim_v_frames";
	n->particles_anim_loop = "particles_anim_loop";
	n->depth_min_layers = "depth_min_layers";
	n->depth_max_layers = "depth_max_layers";
	n->depth_flip = "depth_flip";
	n->uv1_blend_sharpness = "uv1_blend_sharpness";
	n->uv2_blend_sharpness = "uv2_blend_sharpness";
	n->grow = "grow";
	n->proximity_fade_distance = "proximity_fade_distance";
	n->distance_fade_min = "distance_fade_min";
	n->distance_fade_max = "distance_fade_max";
	n->ao_light_affect = "ao_light_affect";
	n->metallic_texture_channel = "metallic_texture_channel";
	n->roughness_texture_channel = "roughness_texture_channel";
	n->ao_texture_channel = "ao_texture_channel";
	n->clearcoat_texture_channel = "clearcoat_texture_channel";
	n->rim_texture_channel = "rim_texture_channel";
	n->depth_texture_channel = "depth_texture_channel";
	n->refraction_texture_channel = "refraction_texture_channel";
	n->alpha_scissor_threshold = "alpha_scissor_threshold";
	// Entry i has to be the uniform of the TextureParam with value i, because set_texture picks
	// the name and the slot with the same index. A new slot needs its text at the matching place;
	// a missing one at the end would leave a null pointer here.
	static const char *const texture_names[TEXTURE_MAX] = {
		"texture_albedo",
		"texture_metallic",
		"texture_roughness",
		"texture_emission",
		"texture_normal",
		"texture_rim",
		"texture_clearcoat",
		"texture_flowmap",
		"texture_ambient_occlusion",
		"texture_depth",
		"texture_subsurface_scattering",
		"texture_transmission",
		"texture_refraction",
		"texture_detail_mask",
		"texture_detail_albedo",
		"texture_detail_normal",
	};
	for (int i = 0; i < int(TEXTURE_MAX); i++) {
		n->texture_names[i] = texture_names[i];
	}
	// From here on _send and set_texture pass values to the server. Values set earlier were stored
	// in their materials but are not sent again by this function.
	shader_names = n;
}

// Takes down the shared state in the reverse order of use. Pointers are set to null after
// deletion, so a repeated call skips those parts.
void SpatialMaterial::finish_shaders() {
	// The cached 2D materials go first, while the lock still exists.
	if (materials_for_2d) {
		// Dropping these references can destroy the materials, and ~SpatialMaterial calls into
		// spatial_shaders, so this has to come before spatial_shaders.finish.
		memdelete_arr(materials_for_2d);
		materials_for_2d = nullptr;
	}
	spatial_shaders.finish();
	// May be absent: a second call, or one without init_shaders.
	if (shader_names) {
		memdelete(shader_names);
		// Null sends _send, set_texture and get_texture_by_name down their paths without names, so
		// materials that outlive this call can still be set.
		shader_names = nullptr;
	}
}

void SpatialMaterial::flush_changes() {
	// Hands the cache the member function to run on queued materials. Shader settings changed
	// since the last flush take effect through this call, so several changes to one material
	// between two flushes can end in one key computation.
	spatial_shaders.flush(&SpatialMaterial::_update_shader);
}

// Keys and shaders.

// Bit i set when p_bools[i] is true: eight switches at a time (each a byte
// of 0 or 1) gathered into one byte by a multiplication, the rest one by one.
template <int N>
static uint64_t _pack_bools(const bool (&p_bools)[N]) {
	uint64_t bits = 0;
	int at = 0;
	// Runs while a full group of eight is left, so the eight-byte copy below cannot read past the
	// array. With N = 18 it takes entries 0 to 7 and 8 to 15 and leaves 16 and 17 to the last
	// loop; with N = 12 it runs once and leaves four.
	for (; at + 8 <= N; at += 8) {
		uint64_t x;
		// Copied with memcpy because a bool array need not be aligned for a uint64_t and may not
		// be read through a pointer to one. The multiplier below counts on little-endian order,
		// where p_bools[at] becomes the lowest byte of x.
		memcpy(&x, p_bools + at, 8);
		// The multiplier has one bit set in each of its bytes, placed so that byte i of x arrives
		// at bit 56 + i of the product. The partial products fall on different bits, so no carry
		// disturbs the top byte. With switches 0 and 3 on, x is 0x01000001 and the top byte is 1 +
		// 8 = 9. The shift by at then moves the group to its own place in bits.
		bits |= ((x * 0x0102040810204080ULL) >> 56) << at;
	}
	for (; at < N; at++) {
		// Widened before the shift: a bool would be promoted to int, which has too few bits for
		// the higher positions of a 64-bit result.
		bits |= uint64_t(p_bools[at]) << at;
	}
	return bits;
}

// Packs the settings that decide the shader into one integer, each group at the bit offset its
// MaterialKey constant gives. Equal settings give equal keys, which is what lets materials share a
// shader. A setting left out here could change without the key showing it, so a new one needs a
// field here as well as a setter that queues the material.
SpatialMaterial::MaterialKey SpatialMaterial::_compute_key() const {
	// Branch-free: every material of a flush runs this. The setters keep
	// each mode within its field's width.
	uint64_t bits = _pack_bools(features) << MaterialKey::FEATURES;
	// Bit i of the packed value is flags[i], so a flag's enumerator value is its distance from
	// MaterialKey::FLAGS. The features above are laid out the same way from MaterialKey::FEATURES.
	bits |= _pack_bools(flags) << MaterialKey::FLAGS;
	bits |= uint64_t(detail_uv & 1) << MaterialKey::DETAIL_UV;
	// The mask stops a value that is too large from spilling into a neighbouring field: a blend
	// mode of 5 enters the key as 5 & 3 = 1. The cast comes before the shift because an offset may
	// lie beyond the bits of an int.
	bits |= uint64_t(blend_mode & 3) << MaterialKey::BLEND_MODE;
	bits |= uint64_t(depth_draw_mode & 3) << MaterialKey::DEPTH_DRAW_MODE;
	bits |= uint64_t(cull_mode & 3) << MaterialKey::CULL_MODE;
	bits |= uint64_t(detail_blend_mode & 3) << MaterialKey::DETAIL_BLEND_MODE;
	// Five modes need three bits. With the two-bit mask used for the blend modes, the fifth mode,
	// 4, would become 4 & 3 = 0 and share a key with the first.
	bits |= uint64_t(diffuse_mode & 7) << MaterialKey::DIFFUSE_MODE;
	bits |= uint64_t(specular_mode & 7) << MaterialKey::SPECULAR_MODE;
	// A bool converts to 0 or 1, so it fits its single bit without a mask.
	bits |= uint64_t(deep_parallax) << MaterialKey::DEEP_PARALLAX;
	bits |= uint64_t(billboard_mode & 3) << MaterialKey::BILLBOARD_MODE;
	bits |= uint64_t(grow_enabled) << MaterialKey::GROW;
	bits |= uint64_t(proximity_fade_enabled) << MaterialKey::PROXIMITY_FADE;
	bits |= uint64_t(distance_fade & 3) << MaterialKey::DISTANCE_FADE;
	bits |= uint64_t(emission_op & 1) << MaterialKey::EMISSION_OP;
	MaterialKey k;
	k.key = bits;
	return k;
}

// Run by flush_changes for a queued material. It computes the wanted key from the present settings
// and hands it to the cache together with current_key, the key in use until now. The text is
// generated from the key and the server's low-end state alone, without this material, so it holds
// for any other material with the same key. The lambda captures key by reference and so must not
// be kept beyond this call.
void SpatialMaterial::_update_shader() {
	const MaterialKey key = _compute_key();
	spatial_shaders.update(&element, material, current_key, key, [&key](DodazoRuzudu *p_server) { return generate_shader_code(key, p_server->is_low_end()); });
}

// Queues the material without changing a field, as the constructor does to get its first shader.
// It is meant for callers that do not hold the class-wide lock; under the lock,
// queue_change_locked is the call to use.
void SpatialMaterial::_queue_shader_change() {
	spatial_shaders.queue_change(&element);
}

// Common path of the setters whose value is part of the key. The write and the queueing happen
// under one hold of the lock, so no other holder of it can find the new value while the material
// is still unqueued. With p_only_if_changed an equal value returns early, without taking the lock;
// without it the material is queued even when the value stays the same. T is deduced from both
// arguments, so field and value must have the same type.
template <class T>
void SpatialMaterial::_set_shader_setting(T &r_field, T p_value, bool p_only_if_changed) {
	// The read comes before the lock, which spares the lock for a setting that does not change.
	if (p_only_if_changed && r_field == p_value) {
		// Only this material's own thread writes the field.
		return;
	}
	MutexLock lock(spatial_shaders.get_mutex());
	r_field = p_value;
	// Queued here rather than through _queue_shader_change: the lock is
	// held already, and this is the path every shader setting takes.
	spatial_shaders.queue_change_locked(&element);
}

// Looks the shader up by current_key and not by a key computed from the present settings, so after
// a shader setting changes the answer stays that of the former shader until a flush has updated
// the material.
RID SpatialMaterial::get_shader_rid() const {
	return spatial_shaders.get_shader(current_key);
}

// Sending values.

void SpatialMaterial::_send(const StringName SpatialMaterial::ShaderNames::*p_name, const Variant &p_value) {
	// Without the names (before init_shaders, after finish_shaders) or a
	// server, values are only stored.
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (shader_names && vs) {
		// p_name is a pointer to a member of ShaderNames and not a name itself, so a setter can
		// pass it while shader_names is null. It is applied to the object here, after the check.
		vs->material_set_param(material, shader_names->*p_name, p_value);
	}
}

// Turns a channel into four weights for a texel's red, green, blue and alpha. The index is not
// checked here, so callers must pass 0 to 4; the channel setters do that check first. The
// reference stays valid because the table is static.
const Plane &SpatialMaterial::_get_texture_mask(TextureChannel p_channel) {
	// A weight of 1 picks a single channel, and the last row averages red, green and blue and
	// ignores alpha: a texel of (0.3, 0.6, 0.9) weighs in at about 0.6. The rows follow the order
	// of the channel enumerators.
	static const Plane masks[TEXTURE_CHANNEL_GRAYSCALE + 1] = {
		Plane(1, 0, 0, 0),
		Plane(0, 1, 0, 0),
		Plane(0, 0, 1, 0),
		Plane(0, 0, 0, 1),
		Plane(0.3333333, 0.3333333, 0.3333333, 0),
	};
	return masks[p_channel];
}

// The shader receives the channel as weights and not as a number, so changing it needs no other
// shader and no queueing.
void SpatialMaterial::_send_texture_channel(const StringName SpatialMaterial::ShaderNames::*p_name, TextureChannel p_channel) {
	_send(p_name, _get_texture_mask(p_channel));
}

// Both flips travel in one uniform as signs, so a change of either sends the pair. Tangent flipped
// and binormal not gives (-1, 1).
void SpatialMaterial::_send_depth_flip() {
	_send(&ShaderNames::depth_flip, Vector2(depth_parallax_flip_tangent ? -1 : 1, depth_parallax_flip_binormal ? -1 : 1));
}

// Makes a setter that stores the value and sends it at once. It neither takes the lock nor queues
// the material, which is right only for fields that _compute_key does not read. There is no
// comparison, so an equal value is sent again. Field and uniform are separate arguments because
// their names can differ.
#define UNIFORM_SETTER(m_setter, m_type, m_field, m_name) \
	void SpatialMaterial::m_setter(m_type p_value) {      \
		m_field = p_value;                                \
		_send(&ShaderNames::m_name, p_value);             \
	}

// The last argument is a ShaderNames member and not the uniform's text: anisotropy here is sent as
// anisotropy_ratio, and uv1_triplanar_sharpness goes out under uv1_blend_sharpness. A new line
// needs its member filled in init_shaders, or the value would be sent under an empty name.
UNIFORM_SETTER(set_albedo, const Color &, albedo, albedo)
UNIFORM_SETTER(set_specular, float, specular, specular)
UNIFORM_SETTER(set_metallic, float, metallic, metallic)
UNIFORM_SETTER(set_roughness, float, roughness, roughness)
UNIFORM_SETTER(set_emission, const Color &, emission, emission)
UNIFORM_SETTER(set_emission_energy, float, emission_energy, emission_energy)
UNIFORM_SETTER(set_normal_scale, float, normal_scale, normal_scale)
UNIFORM_SETTER(set_rim, float, rim, rim)
UNIFORM_SETTER(set_rim_tint, float, rim_tint, rim_tint)
UNIFORM_SETTER(set_clearcoat, float, clearcoat, clearcoat)
UNIFORM_SETTER(set_clearcoat_gloss, float, clearcoat_gloss, clearcoat_gloss)
UNIFORM_SETTER(set_anisotropy, float, anisotropy, anisotropy)
UNIFORM_SETTER(set_depth_scale, float, depth_scale, depth_scale)
UNIFORM_SETTER(set_subsurface_scattering_strength, float, subsurface_scattering_strength, subsurface_scattering_strength)
UNIFORM_SETTER(set_transmission, const Color &, transmission, transmission)
UNIFORM_SETTER(set_refraction, float, refraction, refraction)
UNIFORM_SETTER(set_point_size, float, point_size, point_size)
UNIFORM_SETTER(set_uv1_scale, const Vector3 &, uv1_scale, uv1_scale)
UNIFORM_SETTER(set_uv1_offset, const Vector3 &, uv1_offset, uv1_offset)
UNIFORM_SETTER(set_uv1_triplanar_blend_sharpness, float, uv1_triplanar_sharpness, uv1_blend_sharpness)
UNIFORM_SETTER(set_uv2_scale, const Vector3 &, uv2_scale, uv2_scale)
UNIFORM_SETTER(set_uv2_offset, const Vector3 &, uv2_offset, uv2_offset)
UNIFORM_SETTER(set_uv2_triplanar_blend_sharpness, float, uv2_triplanar_sharpness, uv2_blend_sharpness)
UNIFORM_SETTER(set_particles_anim_loop, bool, particles_anim_loop, particles_anim_loop)
UNIFORM_SETTER(set_grow, float, grow, grow)
UNIFORM_SETTER(set_ao_light_affect, float, ao_light_affect, ao_light_affect)
UNIFORM_SETTER(set_alpha_scissor_threshold, float, alpha_scissor_threshold, alpha_scissor_threshold)
UNIFORM_SETTER(set_proximity_fade_distance, float, proximity_fade_distance, proximity_fade_distance)
UNIFORM_SETTER(set_distance_fade_min_distance, float, distance_fade_min_distance, distance_fade_min)
UNIFORM_SETTER(set_distance_fade_max_distance, float, distance_fade_max_distance, distance_fade_max)

#undef UNIFORM_SETTER

// Counts the shader divides by: stored and sent as given, 0 too (the
// ranges are the editor's).
#define DIVISOR_SETTER(m_setter, m_field, m_name)           \
	void SpatialMaterial::m_setter(int p_value) {           \
		m_field = p_value;                                  \
		_send(&ShaderNames::m_name, p_value);               \
	}

DIVISOR_SETTER(set_particles_anim_h_frames, particles_anim_h_frames, particles_anim_h_frames)
DIVISOR_SETTER(set_particles_anim_v_frames, particles_anim_v_frames, particles_anim_v_frames)
DIVISOR_SETTER(set_depth_deep_parallax_min_layers, deep_parallax_min_layers, depth_min_layers)
DIVISOR_SETTER(set_depth_deep_parallax_max_layers, deep_parallax_max_layers, depth_max_layers)

#undef DIVISOR_SETTER

void SpatialMaterial::set_line_width(float p_line_width) {
	line_width = p_line_width;
	// Line width has a server call of its own and is no shader parameter, so it depends on the
	// server alone and is sent even while shader_names is null.
	if (DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->material_set_line_width(material, line_width);
	}
}

void SpatialMaterial::set_depth_deep_parallax_flip_tangent(bool p_flip) {
	// Stored before sending, because _send_depth_flip takes both signs from the fields and not
	// from an argument.
	depth_parallax_flip_tangent = p_flip;
	_send_depth_flip();
}

void SpatialMaterial::set_depth_deep_parallax_flip_binormal(bool p_flip) {
	depth_parallax_flip_binormal = p_flip;
	_send_depth_flip();
}

void SpatialMaterial::set_metallic_texture_channel(TextureChannel p_channel) {
	// Five is the number of rows in the table of _get_texture_mask, which trusts its index. A
	// channel outside 0 to 4 leaves both the field and the server's value as they were.
	FAIL_INDEX(p_channel, 5);
	metallic_texture_channel = p_channel;
	_send_texture_channel(&ShaderNames::metallic_texture_channel, p_channel);
}

void SpatialMaterial::set_roughness_texture_channel(TextureChannel p_channel) {
	FAIL_INDEX(p_channel, 5);
	roughness_texture_channel = p_channel;
	_send_texture_channel(&ShaderNames::roughness_texture_channel, p_channel);
}

void SpatialMaterial::set_ao_texture_channel(TextureChannel p_channel) {
	FAIL_INDEX(p_channel, 5);
	ao_texture_channel = p_channel;
	_send_texture_channel(&ShaderNames::ao_texture_channel, p_channel);
}

void SpatialMaterial::set_refraction_texture_channel(TextureChannel p_channel) {
	// The same bound as for the other channels; the check has to precede the store so that the
	// getter cannot return a channel without a mask.
	FAIL_INDEX(p_channel, 5);
	refraction_texture_channel = p_channel;
	_send_texture_channel(&ShaderNames::refraction_texture_channel, p_channel);
}

// Shader settings. A mode outside its list is stored as given: the key
// keeps what its field's width holds, and the generated text writes no
// word for a value no mode names.

void SpatialMaterial::set_detail_uv(DetailUV p_detail_uv) {
	// With true as the last argument, setting the layer the material already uses costs one
	// comparison and does not queue it.
	_set_shader_setting(detail_uv, p_detail_uv, true);
}

void SpatialMaterial::set_blend_mode(BlendMode p_mode) {
	_set_shader_setting(blend_mode, p_mode, true);
}

void SpatialMaterial::set_detail_blend_mode(BlendMode p_mode) {
	// With false, the material is queued even for the blend mode it already has; if nothing else
	// changed, the flush then computes the same key as before.
	_set_shader_setting(detail_blend_mode, p_mode, false);
}

void SpatialMaterial::set_depth_draw_mode(DepthDrawMode p_mode) {
	_set_shader_setting(depth_draw_mode, p_mode, true);
}

void SpatialMaterial::set_cull_mode(CullMode p_mode) {
	_set_shader_setting(cull_mode, p_mode, true);
}

void SpatialMaterial::set_diffuse_mode(DiffuseMode p_mode) {
	// The value goes into a three-bit field of the key, so 5 to 7 stay distinct there from the
	// five named modes.
	_set_shader_setting(diffuse_mode, p_mode, true);
}

void SpatialMaterial::set_specular_mode(SpecularMode p_mode) {
	_set_shader_setting(specular_mode, p_mode, true);
}

void SpatialMaterial::set_billboard_mode(BillboardMode p_mode) {
	// Queues the material on every call, equal value or not. The mode also decides whether the
	// particle animation properties are shown in the editor.
	_set_shader_setting(billboard_mode, p_mode, false);
}

void SpatialMaterial::set_emission_operator(EmissionOperator p_op) {
	_set_shader_setting(emission_op, p_op, true);
}

void SpatialMaterial::set_distance_fade(DistanceFadeMode p_mode) {
	// The mode is part of the key, while the two distances are plain values. They can be set in
	// advance and are kept while the fade is disabled.
	_set_shader_setting(distance_fade, p_mode, false);
}

void SpatialMaterial::set_grow_enabled(bool p_enable) {
	// This switch changes the shader; the amount is sent separately by set_grow. Turning the
	// switch off therefore keeps the amount for the next time it is turned on.
	_set_shader_setting(grow_enabled, p_enable, false);
}

void SpatialMaterial::set_depth_deep_parallax(bool p_enable) {
	// Selects the shader variant. The layer counts are uniforms with setters of their own and do
	// not queue the material.
	_set_shader_setting(deep_parallax, p_enable, false);
}

void SpatialMaterial::set_proximity_fade(bool p_enable) {
	_set_shader_setting(proximity_fade_enabled, p_enable, false);
}

void SpatialMaterial::set_flag(Flags p_flag, bool p_enabled) {
	// The flag indexes the array directly, so the check must come first: FLAG_MAX or more would
	// write beyond it. A rejected flag changes nothing and queues nothing.
	FAIL_INDEX(p_flag, FLAG_MAX);
	_set_shader_setting(flags[p_flag], p_enabled, true);
}

bool SpatialMaterial::get_flag(Flags p_flag) const {
	// An index outside the list reads as a flag that is off.
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void SpatialMaterial::set_feature(Feature p_feature, bool p_enabled) {
	// Guards the array as in set_flag. Features are kept in an array of their own, so the same
	// number means different switches in set_flag and set_feature.
	FAIL_INDEX(p_feature, FEATURE_MAX);
	_set_shader_setting(features[p_feature], p_enabled, true);
}

bool SpatialMaterial::get_feature(Feature p_feature) const {
	FAIL_INDEX_V(p_feature, FEATURE_MAX, false);
	return features[p_feature];
}

// Textures.

void SpatialMaterial::set_texture(TextureParam p_param, const Ref<Texture> &p_texture) {
	// The index selects both the slot in textures and the uniform name, so one check covers both
	// uses below.
	FAIL_INDEX(p_param, TEXTURE_MAX);
	// The comparison saves only the assignment. The texture is sent to the server below in either
	// case, so setting the same texture again passes on the RID it has now.
	if (textures[p_param] != p_texture) {
		textures[p_param] = p_texture;
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (shader_names && vs) {
		// A null texture is sent as an empty RID, so clearing a slot also replaces the texture the
		// server held. No shader change is queued, since the key holds nothing about textures.
		vs->material_set_param(material, shader_names->texture_names[p_param], p_texture.is_valid() ? p_texture->get_rid() : RID());
	}
}

Ref<Texture> SpatialMaterial::get_texture(TextureParam p_param) const {
	FAIL_INDEX_V(p_param, TEXTURE_MAX, Ref<Texture>());
	return textures[p_param];
}

Ref<Texture> SpatialMaterial::get_texture_by_name(const StringName &p_name) const {
	// Without the names there is nothing to compare with, so the lookup gives a null reference
	// even when the slots hold textures.
	if (!shader_names) {
		return Ref<Texture>();
	}
	// Searches by uniform name, such as texture_albedo, and not by property name. A known name
	// with an empty slot and an unknown name both return null, so a caller cannot tell them apart
	// by the result.
	for (int i = 0; i < int(TEXTURE_MAX); i++) {
		if (shader_names->texture_names[i] == p_name) {
			return textures[i];
		}
	}
	return Ref<Texture>();
}

// Other operations.

void SpatialMaterial::set_on_top_of_alpha() {
	// With the depth test off, surfaces in front no longer hide this one, and what is seen depends
	// on the drawing order; transparency and the highest priority set its place there. The feature
	// and the flag are part of the key and queue the material, while the priority goes through its
	// own setter.
	set_feature(FEATURE_TRANSPARENT, true);
	set_render_priority(RENDER_PRIORITY_MAX);
	set_flag(FLAG_DISABLE_DEPTH_TEST, true);
}

// Returns one shared material for each combination of the five switches, made when first asked
// for. As the material is shared, changing it through its RID would affect all who asked for the
// same combination.
RID SpatialMaterial::get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass) {
	// One bit for each switch, in an order that differs from the parameters: double-sided is last,
	// worth 16. Shaded, transparent and double-sided give 1 + 2 + 16 = 19. The results run from 0
	// to 31, so the table needs at least 32 places. The shifts bind tighter than the bitwise or,
	// hence no brackets.
	const int index = int(p_shaded) | int(p_transparent) << 1 | int(p_cut_alpha) << 2 | int(p_opaque_prepass) << 3 | int(p_double_sided) << 4;
	// Also true after finish_shaders has dropped the table, so a later call would build a new one.
	if (!materials_for_2d) {
		materials_for_2d = memnew_arr(Ref<SpatialMaterial>, MATERIALS_FOR_2D);
	}
	// A stored material is returned as it stands. Its switches need no second look, because the
	// index already expresses them.
	if (materials_for_2d[index].is_valid()) {
		return materials_for_2d[index]->get_rid();
	}
	Ref<SpatialMaterial> material;
	material.instance();
	// The flag has the opposite sense of the parameter: a shaded material is one with
	// FLAG_UNSHADED off.
	material->set_flag(FLAG_UNSHADED, !p_shaded);
	material->set_feature(FEATURE_TRANSPARENT, p_transparent);
	material->set_cull_mode(p_double_sided ? CULL_DISABLED : CULL_BACK);
	// The depth mode follows from the prepass switch alone, so transparency does not influence it
	// here.
	material->set_depth_draw_mode(p_opaque_prepass ? DEPTH_DRAW_ALPHA_OPAQUE_PREPASS : DEPTH_DRAW_OPAQUE_ONLY);
	// These two flags are the same for all combinations, which is why they have no bit in the
	// index.
	material->set_flag(FLAG_SRGB_VERTEX_COLOR, true);
	material->set_flag(FLAG_ALBEDO_FROM_VERTEX_COLOR, true);
	material->set_flag(FLAG_USE_ALPHA_SCISSOR, p_cut_alpha);
	// The table's reference keeps the material alive once the local one goes out of scope. Without
	// it the material would be destroyed on return, and the RID handed out would belong to an
	// object that no longer exists.
	materials_for_2d[index] = material;
	return material->get_rid();
}

// Visibility of the properties.

void SpatialMaterial::_validate_property(PropertyInfo &r_property) const {
	// The base class goes first, so the rules below have the last word on the usage.
	Material::_validate_property(r_property);
	const String &name = r_property.name;

	// Pairs the beginning of a property name with the feature its group depends on. These are the
	// names given in _bind_methods, so a property renamed there without its prefix here would stay
	// visible while its feature is off.
	static const struct {
		const char *prefix;
		Feature feature;
	} feature_prefixes[] = {
		{ "normal", FEATURE_NORMAL_MAPPING },
		{ "emission", FEATURE_EMISSION },
		{ "rim", FEATURE_RIM },
		{ "clearcoat", FEATURE_CLEARCOAT },
		{ "anisotropy", FEATURE_ANISOTROPY },
		{ "ao", FEATURE_AMBIENT_OCCLUSION },
		{ "depth", FEATURE_DEPTH_MAPPING },
		{ "subsurf_scatter", FEATURE_SUBSURACE_SCATTERING },
		{ "transmission", FEATURE_TRANSMISSION },
		{ "refraction", FEATURE_REFRACTION },
		{ "detail", FEATURE_DETAIL },
	};
	for (const auto &fp : feature_prefixes) {
		const String prefix = fp.prefix;
		// The switch itself is spared, or a feature that is off could not be turned on in the
		// editor. With FEATURE_RIM off, rim and rim_tint are hidden and rim_enabled stays.
		if (name.begins_with(prefix) && name != prefix + "_enabled" && !features[fp.feature]) {
			// A usage of 0 removes the bits for both showing and storing the property. The
			// material's own field is left as it is.
			r_property.usage = 0;
		}
	}

	// These groups get an extra mark for high-end graphics, whether or not their feature is on.
	static const char *const high_end[] = { "refraction", "subsurf_scatter", "anisotropy", "clearcoat", "depth" };
	for (const char *prefix : high_end) {
		if (name.begins_with(prefix)) {
			// The bit is added to whatever the first pass left, so a property hidden there ends
			// with this bit alone. The later rules assign 0 and so clear it again.
			r_property.usage |= PROPERTY_USAGE_HIGH_END_GFX;
		}
	}

	// Frame counts and looping are shown for the particle billboard alone; the three properties
	// share this prefix.
	if (name.begins_with("particles_anim_") && billboard_mode != BILLBOARD_PARTICLES) {
		r_property.usage = 0;
	}
	// Compared by full name, so that the switch params_grow, which begins the same way, remains
	// visible.
	if (name == "params_grow_amount" && !grow_enabled) {
		r_property.usage = 0;
	}
	if (name == "proximity_fade_distance" && !proximity_fade_enabled) {
		r_property.usage = 0;
	}
	// The mode property is not named here and stays visible, since it is the way back from the
	// disabled state.
	if ((name == "distance_fade_max_distance" || name == "distance_fade_min_distance") && distance_fade == DISTANCE_FADE_DISABLED) {
		r_property.usage = 0;
	}
	if (name == "params_alpha_scissor_threshold" && !flags[FLAG_USE_ALPHA_SCISSOR]) {
		r_property.usage = 0;
	}
	// A second condition on top of the depth feature: with FEATURE_DEPTH_MAPPING on and deep
	// parallax off, depth_scale is shown and the layer counts are not.
	if ((name == "depth_min_layers" || name == "depth_max_layers") && !deep_parallax) {
		r_property.usage = 0;
	}

	// Comes last and overrides the earlier rules. Unlike the feature pass it hides the switches
	// too: for an unshaded material rim_enabled disappears along with rim. The features keep their
	// state and return when the flag is turned off.
	if (flags[FLAG_UNSHADED]) {
		static const char *const lit_only[] = { "anisotropy", "ao", "clearcoat", "emission", "metallic", "normal", "rim", "roughness", "subsurf_scatter", "transmission" };
		for (const char *prefix : lit_only) {
			if (name.begins_with(prefix)) {
				r_property.usage = 0;
			}
		}
	}
}

// Registration.

// A property and a group of the material from plain texts. They are made out
// of line so that the binding function holds no texts or names of its own:
// written inline, its hundred properties' temporaries took GCC's variable
// tracking over half a minute, the longest compile of the engine.
static _NO_INLINE_ void _spatial_material_property(Variant::Type p_type, const char *p_name, PropertyHint p_hint, const char *p_hint_string, const char *p_setter, const char *p_getter, int p_index = -1) {
	// p_index of -1 marks a property with a setter and getter of its own. An index of 0 or more is
	// passed as their first argument, so flags_unshaded ends up in set_flag(FLAG_UNSHADED, value).
	ClassDB::add_property(StaticCString::create(SpatialMaterial::get_class_static()), PropertyInfo(p_type, p_name, p_hint, p_hint_string), p_setter, p_getter, p_index);
}

static _NO_INLINE_ void _spatial_material_group(const char *p_name, const char *p_prefix) {
	// A group takes in the properties registered after it, so each call has to stand before the
	// properties it heads.
	ClassDB::add_property_group(SpatialMaterial::get_class_static(), p_name, p_prefix);
}

// Registers methods first, then properties, then constants. The order of the first two matters: a
// property refers to its setter and getter by text, and those texts must be names bound above it.
// Neither the compiler nor the C++ types check that they match.
void SpatialMaterial::_bind_methods() {
	ClassDB::bind_method("set_albedo", &SpatialMaterial::set_albedo);
	ClassDB::bind_method("get_albedo", &SpatialMaterial::get_albedo);
	ClassDB::bind_method("set_specular", &SpatialMaterial::set_specular);
	ClassDB::bind_method("get_specular", &SpatialMaterial::get_specular);
	ClassDB::bind_method("set_metallic", &SpatialMaterial::set_metallic);
	ClassDB::bind_method("get_metallic", &SpatialMaterial::get_metallic);
	ClassDB::bind_method("set_roughness", &SpatialMaterial::set_roughness);
	ClassDB::bind_method("get_roughness", &SpatialMaterial::get_roughness);
	ClassDB::bind_method("set_emission", &SpatialMaterial::set_emission);
	ClassDB::bind_method("get_emission", &SpatialMaterial::get_emission);
	ClassDB::bind_method("set_emission_energy", &SpatialMaterial::set_emission_energy);
	ClassDB::bind_method("get_emission_energy", &SpatialMaterial::get_emission_energy);
	ClassDB::bind_method("set_normal_scale", &SpatialMaterial::set_normal_scale);
	ClassDB::bind_method("get_normal_scale", &SpatialMaterial::get_normal_scale);
	ClassDB::bind_method("set_rim", &SpatialMaterial::set_rim);
	ClassDB::bind_method("get_rim", &SpatialMaterial::get_rim);
	ClassDB::bind_method("set_rim_tint", &SpatialMaterial::set_rim_tint);
	ClassDB::bind_method("get_rim_tint", &SpatialMaterial::get_rim_tint);
	ClassDB::bind_method("set_clearcoat", &SpatialMaterial::set_clearcoat);
	ClassDB::bind_method("get_clearcoat", &SpatialMaterial::get_clearcoat);
	ClassDB::bind_method("set_clearcoat_gloss", &SpatialMaterial::set_clearcoat_gloss);
	ClassDB::bind_method("get_clearcoat_gloss", &SpatialMaterial::get_clearcoat_gloss);
	ClassDB::bind_method("set_anisotropy", &SpatialMaterial::set_anisotropy);
	ClassDB::bind_method("get_anisotropy", &SpatialMaterial::get_anisotropy);
	ClassDB::bind_method("set_depth_scale", &SpatialMaterial::set_depth_scale);
	ClassDB::bind_method("get_depth_scale", &SpatialMaterial::get_depth_scale);
	ClassDB::bind_method("set_subsurface_scattering_strength", &SpatialMaterial::set_subsurface_scattering_strength);
	ClassDB::bind_method("get_subsurface_scattering_strength", &SpatialMaterial::get_subsurface_scattering_strength);
	ClassDB::bind_method("set_transmission", &SpatialMaterial::set_transmission);
	ClassDB::bind_method("get_transmission", &SpatialMaterial::get_transmission);
	ClassDB::bind_method("set_refraction", &SpatialMaterial::set_refraction);
	ClassDB::bind_method("get_refraction", &SpatialMaterial::get_refraction);
	ClassDB::bind_method("set_line_width", &SpatialMaterial::set_line_width);
	ClassDB::bind_method("get_line_width", &SpatialMaterial::get_line_width);
	ClassDB::bind_method("set_point_size", &SpatialMaterial::set_point_size);
	ClassDB::bind_method("get_point_size", &SpatialMaterial::get_point_size);
	ClassDB::bind_method("set_detail_uv", &SpatialMaterial::set_detail_uv);
	ClassDB::bind_method("get_detail_uv", &SpatialMaterial::get_detail_uv);
	ClassDB::bind_method("set_blend_mode", &SpatialMaterial::set_blend_mode);
	ClassDB::bind_method("get_blend_mode", &SpatialMaterial::get_blend_mode);
	ClassDB::bind_method("set_depth_draw_mode", &SpatialMaterial::set_depth_draw_mode);
	ClassDB::bind_method("get_depth_draw_mode", &SpatialMaterial::get_depth_draw_mode);
	ClassDB::bind_method("set_cull_mode", &SpatialMaterial::set_cull_mode);
	ClassDB::bind_method("get_cull_mode", &SpatialMaterial::get_cull_mode);
	ClassDB::bind_method("set_diffuse_mode", &SpatialMaterial::set_diffuse_mode);
	ClassDB::bind_method("get_diffuse_mode", &SpatialMaterial::get_diffuse_mode);
	ClassDB::bind_method("set_specular_mode", &SpatialMaterial::set_specular_mode);
	ClassDB::bind_method("get_specular_mode", &SpatialMaterial::get_specular_mode);
	// One pair of methods serves all flags, and the flag is the first argument. The properties
	// below use this to reach single flags through an index; features and textures work alike.
	ClassDB::bind_method("set_flag", &SpatialMaterial::set_flag);
	ClassDB::bind_method("get_flag", &SpatialMaterial::get_flag);
	ClassDB::bind_method("set_feature", &SpatialMaterial::set_feature);
	ClassDB::bind_method("get_feature", &SpatialMaterial::get_feature);
	ClassDB::bind_method("set_texture", &SpatialMaterial::set_texture);
	ClassDB::bind_method("get_texture", &SpatialMaterial::get_texture);
	ClassDB::bind_method("set_detail_blend_mode", &SpatialMaterial::set_detail_blend_mode);
	ClassDB::bind_method("get_detail_blend_mode", &SpatialMaterial::get_detail_blend_mode);
	ClassDB::bind_method("set_uv1_scale", &SpatialMaterial::set_uv1_scale);
	ClassDB::bind_method("get_uv1_scale", &SpatialMaterial::get_uv1_scale);
	ClassDB::bind_method("set_uv1_offset", &SpatialMaterial::set_uv1_offset);
	ClassDB::bind_method("get_uv1_offset", &SpatialMaterial::get_uv1_offset);
	ClassDB::bind_method("set_uv1_triplanar_blend_sharpness", &SpatialMaterial::set_uv1_triplanar_blend_sharpness);
	ClassDB::bind_method("get_uv1_triplanar_blend_sharpness", &SpatialMaterial::get_uv1_triplanar_blend_sharpness);
	ClassDB::bind_method("set_uv2_scale", &SpatialMaterial::set_uv2_scale);
	ClassDB::bind_method("get_uv2_scale", &SpatialMaterial::get_uv2_scale);
	ClassDB::bind_method("set_uv2_offset", &SpatialMaterial::set_uv2_offset);
	ClassDB::bind_method("get_uv2_offset", &SpatialMaterial::get_uv2_offset);
	ClassDB::bind_method("set_uv2_triplanar_blend_sharpness", &SpatialMaterial::set_uv2_triplanar_blend_sharpness);
	ClassDB::bind_method("get_uv2_triplanar_blend_sharpness", &SpatialMaterial::get_uv2_triplanar_blend_sharpness);
	ClassDB::bind_method("set_billboard_mode", &SpatialMaterial::set_billboard_mode);
	ClassDB::bind_method("get_billboard_mode", &SpatialMaterial::get_billboard_mode);
	ClassDB::bind_method("set_particles_anim_h_frames", &SpatialMaterial::set_particles_anim_h_frames);
	ClassDB::bind_method("get_particles_anim_h_frames", &SpatialMaterial::get_particles_anim_h_frames);
	ClassDB::bind_method("set_particles_anim_v_frames", &SpatialMaterial::set_particles_anim_v_frames);
	ClassDB::bind_method("get_particles_anim_v_frames", &SpatialMaterial::get_particles_anim_v_frames);
	ClassDB::bind_method("set_particles_anim_loop", &SpatialMaterial::set_particles_anim_loop);
	ClassDB::bind_method("get_particles_anim_loop", &SpatialMaterial::get_particles_anim_loop);
	ClassDB::bind_method("set_depth_deep_parallax", &SpatialMaterial::set_depth_deep_parallax);
	// Some switches have getters that begin with is_ instead of get_, and the property has to use
	// exactly that name.
	ClassDB::bind_method("is_depth_deep_parallax_enabled", &SpatialMaterial::is_depth_deep_parallax_enabled);
	ClassDB::bind_method("set_depth_deep_parallax_min_layers", &SpatialMaterial::set_depth_deep_parallax_min_layers);
	ClassDB::bind_method("get_depth_deep_parallax_min_layers", &SpatialMaterial::get_depth_deep_parallax_min_layers);
	ClassDB::bind_method("set_depth_deep_parallax_max_layers", &SpatialMaterial::set_depth_deep_parallax_max_layers);
	ClassDB::bind_method("get_depth_deep_parallax_max_layers", &SpatialMaterial::get_depth_deep_parallax_max_layers);
	ClassDB::bind_method("set_depth_deep_parallax_flip_tangent", &SpatialMaterial::set_depth_deep_parallax_flip_tangent);
	ClassDB::bind_method("get_depth_deep_parallax_flip_tangent", &SpatialMaterial::get_depth_deep_parallax_flip_tangent);
	ClassDB::bind_method("set_depth_deep_parallax_flip_binormal", &SpatialMaterial::set_depth_deep_parallax_flip_binormal);
	ClassDB::bind_method("get_depth_deep_parallax_flip_binormal", &SpatialMaterial::get_depth_deep_parallax_flip_binormal);
	ClassDB::bind_method("set_grow", &SpatialMaterial::set_grow);
	ClassDB::bind_method("get_grow", &SpatialMaterial::get_grow);
	ClassDB::bind_method("set_emission_operator", &SpatialMaterial::set_emission_operator);
	ClassDB::bind_method("get_emission_operator", &SpatialMaterial::get_emission_operator);
	ClassDB::bind_method("set_ao_light_affect", &SpatialMaterial::set_ao_light_affect);
	ClassDB::bind_method("get_ao_light_affect", &SpatialMaterial::get_ao_light_affect);
	ClassDB::bind_method("set_alpha_scissor_threshold", &SpatialMaterial::set_alpha_scissor_threshold);
	ClassDB::bind_method("get_alpha_scissor_threshold", &SpatialMaterial::get_alpha_scissor_threshold);
	ClassDB::bind_method("set_grow_enabled", &SpatialMaterial::set_grow_enabled);
	ClassDB::bind_method("is_grow_enabled", &SpatialMaterial::is_grow_enabled);
	ClassDB::bind_method("set_metallic_texture_channel", &SpatialMaterial::set_metallic_texture_channel);
	ClassDB::bind_method("get_metallic_texture_channel", &SpatialMaterial::get_metallic_texture_channel);
	ClassDB::bind_method("set_roughness_texture_channel", &SpatialMaterial::set_roughness_texture_channel);
	ClassDB::bind_method("get_roughness_texture_channel", &SpatialMaterial::get_roughness_texture_channel);
	ClassDB::bind_method("set_ao_texture_channel", &SpatialMaterial::set_ao_texture_channel);
	ClassDB::bind_method("get_ao_texture_channel", &SpatialMaterial::get_ao_texture_channel);
	ClassDB::bind_method("set_refraction_texture_channel", &SpatialMaterial::set_refraction_texture_channel);
	ClassDB::bind_method("get_refraction_texture_channel", &SpatialMaterial::get_refraction_texture_channel);
	ClassDB::bind_method("set_proximity_fade", &SpatialMaterial::set_proximity_fade);
	ClassDB::bind_method("is_proximity_fade_enabled", &SpatialMaterial::is_proximity_fade_enabled);
	ClassDB::bind_method("set_proximity_fade_distance", &SpatialMaterial::set_proximity_fade_distance);
	ClassDB::bind_method("get_proximity_fade_distance", &SpatialMaterial::get_proximity_fade_distance);
	ClassDB::bind_method("set_distance_fade", &SpatialMaterial::set_distance_fade);
	ClassDB::bind_method("get_distance_fade", &SpatialMaterial::get_distance_fade);
	ClassDB::bind_method("set_distance_fade_max_distance", &SpatialMaterial::set_distance_fade_max_distance);
	ClassDB::bind_method("get_distance_fade_max_distance", &SpatialMaterial::get_distance_fade_max_distance);
	ClassDB::bind_method("set_distance_fade_min_distance", &SpatialMaterial::set_distance_fade_min_distance);
	ClassDB::bind_method("get_distance_fade_min_distance", &SpatialMaterial::get_distance_fade_min_distance);

	_spatial_material_group("Flags", "flags_");
	// Listed with the flags in the editor, but transparency is a feature, so it goes through
	// set_feature and not set_flag. Mixing up the two would compile and switch something else, as
	// both take an integer index.
	_spatial_material_property(Variant::BOOL, "flags_transparent", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_TRANSPARENT);
	_spatial_material_property(Variant::BOOL, "flags_unshaded", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_UNSHADED);
	_spatial_material_property(Variant::BOOL, "flags_vertex_lighting", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_USE_VERTEX_LIGHTING);
	_spatial_material_property(Variant::BOOL, "flags_no_depth_test", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_DISABLE_DEPTH_TEST);
	_spatial_material_property(Variant::BOOL, "flags_use_point_size", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_USE_POINT_SIZE);
	_spatial_material_property(Variant::BOOL, "flags_world_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_TRIPLANAR_USE_WORLD);
	_spatial_material_property(Variant::BOOL, "flags_fixed_size", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_FIXED_SIZE);
	_spatial_material_property(Variant::BOOL, "flags_albedo_tex_force_srgb", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_ALBEDO_TEXTURE_FORCE_SRGB);
	_spatial_material_property(Variant::BOOL, "flags_do_not_receive_shadows", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_DONT_RECEIVE_SHADOWS);
	_spatial_material_property(Variant::BOOL, "flags_disable_ambient_light", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_DISABLE_AMBIENT_LIGHT);
	_spatial_material_property(Variant::BOOL, "flags_ensure_correct_normals", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_ENSURE_CORRECT_NORMALS);
	// The prefix lacks the closing underscore the other groups have; it still matches, since both
	// names below begin with it.
	_spatial_material_group("Vertex Color", "vertex_color");
	_spatial_material_property(Variant::BOOL, "vertex_color_use_as_albedo", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_ALBEDO_FROM_VERTEX_COLOR);
	_spatial_material_property(Variant::BOOL, "vertex_color_is_srgb", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_SRGB_VERTEX_COLOR);

	_spatial_material_group("Parameters", "params_");
	// The words are matched with the enumerators by position, so Burley stands for 0 and Toon for
	// 4. A new mode has to be added at the same place in the enumeration and in the text.
	_spatial_material_property(Variant::INT, "params_diffuse_mode", PROPERTY_HINT_ENUM, "Burley,Lambert,Lambert Wrap,Oren Nayar,Toon", "set_diffuse_mode", "get_diffuse_mode");
	_spatial_material_property(Variant::INT, "params_specular_mode", PROPERTY_HINT_ENUM, "SchlickGGX,Blinn,Phong,Toon,Disabled", "set_specular_mode", "get_specular_mode");
	_spatial_material_property(Variant::INT, "params_blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul", "set_blend_mode", "get_blend_mode");
	_spatial_material_property(Variant::INT, "params_cull_mode", PROPERTY_HINT_ENUM, "Back,Front,Disabled", "set_cull_mode", "get_cull_mode");
	// The editor's word for DEPTH_DRAW_DISABLED is Never, and DEPTH_DRAW_ALPHA_OPAQUE_PREPASS
	// appears as Opaque Pre-Pass. The position ties them together, not the wording.
	_spatial_material_property(Variant::INT, "params_depth_draw_mode", PROPERTY_HINT_ENUM, "Opaque Only,Always,Never,Opaque Pre-Pass", "set_depth_draw_mode", "get_depth_draw_mode");
	// The hint gives minimum, maximum and step for the editor. A call of the setter from code can
	// store a value outside it.
	_spatial_material_property(Variant::REAL, "params_line_width", PROPERTY_HINT_RANGE, "0.1,128,0.1", "set_line_width", "get_line_width");
	_spatial_material_property(Variant::REAL, "params_point_size", PROPERTY_HINT_RANGE, "0.1,128,0.1", "set_point_size", "get_point_size");
	_spatial_material_property(Variant::INT, "params_billboard_mode", PROPERTY_HINT_ENUM, "Disabled,Enabled,Y-Billboard,Particle Billboard", "set_billboard_mode", "get_billboard_mode");
	_spatial_material_property(Variant::BOOL, "params_billboard_keep_scale", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_BILLBOARD_KEEP_SCALE);
	// The name of the switch is also the beginning of params_grow_amount, which _validate_property
	// hides while the switch is off.
	_spatial_material_property(Variant::BOOL, "params_grow", PROPERTY_HINT_NONE, "", "set_grow_enabled", "is_grow_enabled");
	_spatial_material_property(Variant::REAL, "params_grow_amount", PROPERTY_HINT_RANGE, "-16,10,0.01", "set_grow", "get_grow");
	_spatial_material_property(Variant::BOOL, "params_use_alpha_scissor", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_USE_ALPHA_SCISSOR);
	_spatial_material_property(Variant::REAL, "params_alpha_scissor_threshold", PROPERTY_HINT_RANGE, "0,1,0.01", "set_alpha_scissor_threshold", "get_alpha_scissor_threshold");
	_spatial_material_group("Particles Anim", "particles_anim_");
	// The lower bound of 1 matters because the shader divides by the frame count.
	_spatial_material_property(Variant::INT, "particles_anim_h_frames", PROPERTY_HINT_RANGE, "1,128,1", "set_particles_anim_h_frames", "get_particles_anim_h_frames");
	_spatial_material_property(Variant::INT, "particles_anim_v_frames", PROPERTY_HINT_RANGE, "1,128,1", "set_particles_anim_v_frames", "get_particles_anim_v_frames");
	_spatial_material_property(Variant::BOOL, "particles_anim_loop", PROPERTY_HINT_NONE, "", "set_particles_anim_loop", "get_particles_anim_loop");

	_spatial_material_group("Albedo", "albedo_");
	_spatial_material_property(Variant::COLOR, "albedo_color", PROPERTY_HINT_NONE, "", "set_albedo", "get_albedo");
	// The sixteen texture slots share set_texture and get_texture, and the index at the end
	// selects the slot.
	_spatial_material_property(Variant::OBJECT, "albedo_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_ALBEDO);

	_spatial_material_group("Metallic", "metallic_");
	_spatial_material_property(Variant::REAL, "metallic", PROPERTY_HINT_RANGE, "0,1,0.01", "set_metallic", "get_metallic");
	// Bound to set_specular although it is shown among the metallic properties. The name makes the
	// metallic prefix in _validate_property cover it, so it is hidden for unshaded materials.
	_spatial_material_property(Variant::REAL, "metallic_specular", PROPERTY_HINT_RANGE, "0,1,0.01", "set_specular", "get_specular");
	_spatial_material_property(Variant::OBJECT, "metallic_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_METALLIC);
	// The five words stand in the order of the mask rows, so Gray is 4, the averaging row.
	_spatial_material_property(Variant::INT, "metallic_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_metallic_texture_channel", "get_metallic_texture_channel");

	_spatial_material_group("Roughness", "roughness_");
	_spatial_material_property(Variant::REAL, "roughness", PROPERTY_HINT_RANGE, "0,1,0.01", "set_roughness", "get_roughness");
	_spatial_material_property(Variant::OBJECT, "roughness_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_ROUGHNESS);
	_spatial_material_property(Variant::INT, "roughness_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_roughness_texture_channel", "get_roughness_texture_channel");

	_spatial_material_group("Emission", "emission_");
	// The name must be the feature's prefix followed by _enabled, as _validate_property spares
	// exactly that spelling when the feature is off. The same holds for the other feature switches
	// below.
	_spatial_material_property(Variant::BOOL, "emission_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_EMISSION);
	_spatial_material_property(Variant::COLOR, "emission", PROPERTY_HINT_COLOR_NO_ALPHA, "", "set_emission", "get_emission");
	_spatial_material_property(Variant::REAL, "emission_energy", PROPERTY_HINT_RANGE, "0,16,0.01", "set_emission_energy", "get_emission_energy");
	_spatial_material_property(Variant::INT, "emission_operator", PROPERTY_HINT_ENUM, "Add,Multiply", "set_emission_operator", "get_emission_operator");
	// A flag, but named with the emission prefix, so it is hidden together with the rest of the
	// group when the emission feature is off.
	_spatial_material_property(Variant::BOOL, "emission_on_uv2", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_EMISSION_ON_UV2);
	_spatial_material_property(Variant::OBJECT, "emission_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_EMISSION);

	_spatial_material_group("NormalMap", "normal_");
	_spatial_material_property(Variant::BOOL, "normal_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_NORMAL_MAPPING);
	_spatial_material_property(Variant::REAL, "normal_scale", PROPERTY_HINT_RANGE, "-16,16,0.01", "set_normal_scale", "get_normal_scale");
	_spatial_material_property(Variant::OBJECT, "normal_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_NORMAL);

	_spatial_material_group("Rim", "rim_");
	_spatial_material_property(Variant::BOOL, "rim_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_RIM);
	// The whole name equals the prefix of the feature table, which counts as beginning with it, so
	// this property is hidden like the others of its group.
	_spatial_material_property(Variant::REAL, "rim", PROPERTY_HINT_RANGE, "0,1,0.01", "set_rim", "get_rim");
	_spatial_material_property(Variant::REAL, "rim_tint", PROPERTY_HINT_RANGE, "0,1,0.01", "set_rim_tint", "get_rim_tint");
	_spatial_material_property(Variant::OBJECT, "rim_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_RIM);

	_spatial_material_group("Clearcoat", "clearcoat_");
	_spatial_material_property(Variant::BOOL, "clearcoat_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_CLEARCOAT);
	_spatial_material_property(Variant::REAL, "clearcoat", PROPERTY_HINT_RANGE, "0,1,0.01", "set_clearcoat", "get_clearcoat");
	_spatial_material_property(Variant::REAL, "clearcoat_gloss", PROPERTY_HINT_RANGE, "0,1,0.01", "set_clearcoat_gloss", "get_clearcoat_gloss");
	_spatial_material_property(Variant::OBJECT, "clearcoat_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_CLEARCOAT);

	_spatial_material_group("Anisotropy", "anisotropy_");
	_spatial_material_property(Variant::BOOL, "anisotropy_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_ANISOTROPY);
	_spatial_material_property(Variant::REAL, "anisotropy", PROPERTY_HINT_RANGE, "-1,1,0.01", "set_anisotropy", "get_anisotropy");
	_spatial_material_property(Variant::OBJECT, "anisotropy_flowmap", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_FLOWMAP);

	_spatial_material_group("Ambient Occlusion", "ao_");
	_spatial_material_property(Variant::BOOL, "ao_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_AMBIENT_OCCLUSION);
	_spatial_material_property(Variant::REAL, "ao_light_affect", PROPERTY_HINT_RANGE, "0,1,0.01", "set_ao_light_affect", "get_ao_light_affect");
	_spatial_material_property(Variant::OBJECT, "ao_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_AMBIENT_OCCLUSION);
	_spatial_material_property(Variant::BOOL, "ao_on_uv2", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_AO_ON_UV2);
	_spatial_material_property(Variant::INT, "ao_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_ao_texture_channel", "get_ao_texture_channel");

	_spatial_material_group("Depth", "depth_");
	_spatial_material_property(Variant::BOOL, "depth_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_DEPTH_MAPPING);
	_spatial_material_property(Variant::REAL, "depth_scale", PROPERTY_HINT_RANGE, "-16,16,0.01", "set_depth_scale", "get_depth_scale");
	_spatial_material_property(Variant::BOOL, "depth_deep_parallax", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax", "is_depth_deep_parallax_enabled");
	// Needs both the depth feature and deep parallax to be shown. The upper end of 32 is also the
	// default of the maximum.
	_spatial_material_property(Variant::INT, "depth_min_layers", PROPERTY_HINT_RANGE, "1,32,1", "set_depth_deep_parallax_min_layers", "get_depth_deep_parallax_min_layers");
	_spatial_material_property(Variant::INT, "depth_max_layers", PROPERTY_HINT_RANGE, "1,32,1", "set_depth_deep_parallax_max_layers", "get_depth_deep_parallax_max_layers");
	_spatial_material_property(Variant::BOOL, "depth_flip_tangent", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax_flip_tangent", "get_depth_deep_parallax_flip_tangent");
	_spatial_material_property(Variant::BOOL, "depth_flip_binormal", PROPERTY_HINT_NONE, "", "set_depth_deep_parallax_flip_binormal", "get_depth_deep_parallax_flip_binormal");
	_spatial_material_property(Variant::OBJECT, "depth_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_DEPTH);

	_spatial_material_group("Subsurf Scatter", "subsurf_scatter_");
	// Property names here say subsurf_scatter while the methods say subsurface_scattering.
	// _validate_property compares the property names, so the short form is the one its tables use.
	_spatial_material_property(Variant::BOOL, "subsurf_scatter_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_SUBSURACE_SCATTERING);
	_spatial_material_property(Variant::REAL, "subsurf_scatter_strength", PROPERTY_HINT_RANGE, "0,1,0.01", "set_subsurface_scattering_strength", "get_subsurface_scattering_strength");
	_spatial_material_property(Variant::OBJECT, "subsurf_scatter_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_SUBSURFACE_SCATTERING);

	_spatial_material_group("Transmission", "transmission_");
	_spatial_material_property(Variant::BOOL, "transmission_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_TRANSMISSION);
	_spatial_material_property(Variant::COLOR, "transmission", PROPERTY_HINT_COLOR_NO_ALPHA, "", "set_transmission", "get_transmission");
	_spatial_material_property(Variant::OBJECT, "transmission_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_TRANSMISSION);

	_spatial_material_group("Refraction", "refraction_");
	_spatial_material_property(Variant::BOOL, "refraction_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_REFRACTION);
	// The amount is called refraction_scale as a property but is read and set as refraction in
	// code.
	_spatial_material_property(Variant::REAL, "refraction_scale", PROPERTY_HINT_RANGE, "-1,1,0.01", "set_refraction", "get_refraction");
	_spatial_material_property(Variant::OBJECT, "refraction_texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_REFRACTION);
	_spatial_material_property(Variant::INT, "refraction_texture_channel", PROPERTY_HINT_ENUM, "Red,Green,Blue,Alpha,Gray", "set_refraction_texture_channel", "get_refraction_texture_channel");

	_spatial_material_group("Detail", "detail_");
	_spatial_material_property(Variant::BOOL, "detail_enabled", PROPERTY_HINT_NONE, "", "set_feature", "get_feature", FEATURE_DETAIL);
	_spatial_material_property(Variant::OBJECT, "detail_mask", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_DETAIL_MASK);
	// The same four words as for params_blend_mode, because both settings are of type BlendMode.
	_spatial_material_property(Variant::INT, "detail_blend_mode", PROPERTY_HINT_ENUM, "Mix,Add,Sub,Mul", "set_detail_blend_mode", "get_detail_blend_mode");
	_spatial_material_property(Variant::INT, "detail_uv_layer", PROPERTY_HINT_ENUM, "UV1,UV2", "set_detail_uv", "get_detail_uv");
	_spatial_material_property(Variant::OBJECT, "detail_albedo", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_DETAIL_ALBEDO);
	_spatial_material_property(Variant::OBJECT, "detail_normal", PROPERTY_HINT_RESOURCE_TYPE, "Texture", "set_texture", "get_texture", TEXTURE_DETAIL_NORMAL);

	_spatial_material_group("UV1", "uv1_");
	_spatial_material_property(Variant::VECTOR3, "uv1_scale", PROPERTY_HINT_NONE, "", "set_uv1_scale", "get_uv1_scale");
	_spatial_material_property(Variant::VECTOR3, "uv1_offset", PROPERTY_HINT_NONE, "", "set_uv1_offset", "get_uv1_offset");
	_spatial_material_property(Variant::BOOL, "uv1_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_UV1_USE_TRIPLANAR);
	// Stays visible with uv1_triplanar off, since _validate_property has no rule for the UV
	// groups.
	_spatial_material_property(Variant::REAL, "uv1_triplanar_sharpness", PROPERTY_HINT_EXP_EASING, "", "set_uv1_triplanar_blend_sharpness", "get_uv1_triplanar_blend_sharpness");

	_spatial_material_group("UV2", "uv2_");
	_spatial_material_property(Variant::VECTOR3, "uv2_scale", PROPERTY_HINT_NONE, "", "set_uv2_scale", "get_uv2_scale");
	_spatial_material_property(Variant::VECTOR3, "uv2_offset", PROPERTY_HINT_NONE, "", "set_uv2_offset", "get_uv2_offset");
	_spatial_material_property(Variant::BOOL, "uv2_triplanar", PROPERTY_HINT_NONE, "", "set_flag", "get_flag", FLAG_UV2_USE_TRIPLANAR);
	_spatial_material_property(Variant::REAL, "uv2_triplanar_sharpness", PROPERTY_HINT_EXP_EASING, "", "set_uv2_triplanar_blend_sharpness", "get_uv2_triplanar_blend_sharpness");

	_spatial_material_group("Proximity Fade", "proximity_fade_");
	// Ends in _enable and not _enabled. That does no harm here, because this group is not in the
	// feature table and its distance is hidden by full name.
	_spatial_material_property(Variant::BOOL, "proximity_fade_enable", PROPERTY_HINT_NONE, "", "set_proximity_fade", "is_proximity_fade_enabled");
	_spatial_material_property(Variant::REAL, "proximity_fade_distance", PROPERTY_HINT_RANGE, "0,4096,0.1", "set_proximity_fade_distance", "get_proximity_fade_distance");
	_spatial_material_group("Distance Fade", "distance_fade_");
	// Four words for a two-bit field of the key: a fifth mode would need a wider field and mask in
	// _compute_key.
	_spatial_material_property(Variant::INT, "distance_fade_mode", PROPERTY_HINT_ENUM, "Disabled,PixelAlpha,PixelDither,ObjectDither", "set_distance_fade", "get_distance_fade");
	_spatial_material_property(Variant::REAL, "distance_fade_min_distance", PROPERTY_HINT_RANGE, "0,4096,0.1", "set_distance_fade_min_distance", "get_distance_fade_min_distance");
	_spatial_material_property(Variant::REAL, "distance_fade_max_distance", PROPERTY_HINT_RANGE, "0,4096,0.1", "set_distance_fade_max_distance", "get_distance_fade_max_distance");

	// Makes the enumerators available by name to users of the bound methods, which take them as
	// plain integers.
	BIND_CONSTANT(TEXTURE_ALBEDO);
	BIND_CONSTANT(TEXTURE_METALLIC);
	BIND_CONSTANT(TEXTURE_ROUGHNESS);
	BIND_CONSTANT(TEXTURE_EMISSION);
	BIND_CONSTANT(TEXTURE_NORMAL);
	BIND_CONSTANT(TEXTURE_RIM);
	BIND_CONSTANT(TEXTURE_CLEARCOAT);
	BIND_CONSTANT(TEXTURE_FLOWMAP);
	BIND_CONSTANT(TEXTURE_AMBIENT_OCCLUSION);
	BIND_CONSTANT(TEXTURE_DEPTH);
	BIND_CONSTANT(TEXTURE_SUBSURFACE_SCATTERING);
	BIND_CONSTANT(TEXTURE_TRANSMISSION);
	BIND_CONSTANT(TEXTURE_REFRACTION);
	BIND_CONSTANT(TEXTURE_DETAIL_MASK);
	BIND_CONSTANT(TEXTURE_DETAIL_ALBEDO);
	BIND_CONSTANT(TEXTURE_DETAIL_NORMAL);
	// The number of slots and not a slot: set_texture and get_texture reject it. FEATURE_MAX and
	// FLAG_MAX below are likewise counts.
	BIND_CONSTANT(TEXTURE_MAX);

	BIND_CONSTANT(DETAIL_UV_1);
	BIND_CONSTANT(DETAIL_UV_2);

	BIND_CONSTANT(FEATURE_TRANSPARENT);
	BIND_CONSTANT(FEATURE_EMISSION);
	BIND_CONSTANT(FEATURE_NORMAL_MAPPING);
	BIND_CONSTANT(FEATURE_RIM);
	BIND_CONSTANT(FEATURE_CLEARCOAT);
	BIND_CONSTANT(FEATURE_ANISOTROPY);
	BIND_CONSTANT(FEATURE_AMBIENT_OCCLUSION);
	BIND_CONSTANT(FEATURE_DEPTH_MAPPING);
	BIND_CONSTANT(FEATURE_SUBSURACE_SCATTERING);
	BIND_CONSTANT(FEATURE_TRANSMISSION);
	BIND_CONSTANT(FEATURE_REFRACTION);
	BIND_CONSTANT(FEATURE_DETAIL);
	BIND_CONSTANT(FEATURE_MAX);

	// Valid for both set_blend_mode and set_detail_blend_mode.
	BIND_CONSTANT(BLEND_MODE_MIX);
	BIND_CONSTANT(BLEND_MODE_ADD);
	BIND_CONSTANT(BLEND_MODE_SUB);
	BIND_CONSTANT(BLEND_MODE_MUL);

	BIND_CONSTANT(DEPTH_DRAW_OPAQUE_ONLY);
	BIND_CONSTANT(DEPTH_DRAW_ALWAYS);
	BIND_CONSTANT(DEPTH_DRAW_DISABLED);
	BIND_CONSTANT(DEPTH_DRAW_ALPHA_OPAQUE_PREPASS);

	BIND_CONSTANT(CULL_BACK);
	BIND_CONSTANT(CULL_FRONT);
	BIND_CONSTANT(CULL_DISABLED);

	BIND_CONSTANT(FLAG_UNSHADED);
	BIND_CONSTANT(FLAG_USE_VERTEX_LIGHTING);
	BIND_CONSTANT(FLAG_DISABLE_DEPTH_TEST);
	BIND_CONSTANT(FLAG_ALBEDO_FROM_VERTEX_COLOR);
	BIND_CONSTANT(FLAG_SRGB_VERTEX_COLOR);
	BIND_CONSTANT(FLAG_USE_POINT_SIZE);
	BIND_CONSTANT(FLAG_FIXED_SIZE);
	BIND_CONSTANT(FLAG_BILLBOARD_KEEP_SCALE);
	BIND_CONSTANT(FLAG_UV1_USE_TRIPLANAR);
	BIND_CONSTANT(FLAG_UV2_USE_TRIPLANAR);
	BIND_CONSTANT(FLAG_AO_ON_UV2);
	BIND_CONSTANT(FLAG_EMISSION_ON_UV2);
	BIND_CONSTANT(FLAG_USE_ALPHA_SCISSOR);
	BIND_CONSTANT(FLAG_TRIPLANAR_USE_WORLD);
	BIND_CONSTANT(FLAG_ALBEDO_TEXTURE_FORCE_SRGB);
	BIND_CONSTANT(FLAG_DONT_RECEIVE_SHADOWS);
	BIND_CONSTANT(FLAG_DISABLE_AMBIENT_LIGHT);
	BIND_CONSTANT(FLAG_ENSURE_CORRECT_NORMALS);
	BIND_CONSTANT(FLAG_MAX);

	BIND_CONSTANT(DIFFUSE_BURLEY);
	BIND_CONSTANT(DIFFUSE_LAMBERT);
	BIND_CONSTANT(DIFFUSE_LAMBERT_WRAP);
	BIND_CONSTANT(DIFFUSE_OREN_NAYAR);
	BIND_CONSTANT(DIFFUSE_TOON);

	BIND_CONSTANT(SPECULAR_SCHLICK_GGX);
	BIND_CONSTANT(SPECULAR_BLINN);
	BIND_CONSTANT(SPECULAR_PHONG);
	BIND_CONSTANT(SPECULAR_TOON);
	BIND_CONSTANT(SPECULAR_DISABLED);

	BIND_CONSTANT(BILLBOARD_DISABLED);
	BIND_CONSTANT(BILLBOARD_ENABLED);
	// Listed in the editor as Y-Billboard.
	BIND_CONSTANT(BILLBOARD_FIXED_Y);
	BIND_CONSTANT(BILLBOARD_PARTICLES);

	BIND_CONSTANT(TEXTURE_CHANNEL_RED);
	BIND_CONSTANT(TEXTURE_CHANNEL_GREEN);
	BIND_CONSTANT(TEXTURE_CHANNEL_BLUE);
	BIND_CONSTANT(TEXTURE_CHANNEL_ALPHA);
	// Must stay the last channel, since the mask table is sized by this value plus one.
	BIND_CONSTANT(TEXTURE_CHANNEL_GRAYSCALE);

	BIND_CONSTANT(EMISSION_OP_ADD);
	BIND_CONSTANT(EMISSION_OP_MULTIPLY);

	BIND_CONSTANT(DISTANCE_FADE_DISABLED);
	BIND_CONSTANT(DISTANCE_FADE_PIXEL_ALPHA);
	BIND_CONSTANT(DISTANCE_FADE_PIXEL_DITHER);
	BIND_CONSTANT(DISTANCE_FADE_OBJECT_DITHER);
}

// Lifetime.

SpatialMaterial::SpatialMaterial() :
		element(this) {
	// The shader settings hold their defaults already (member initializers)
	// and the key is marked invalid before anything queues the material:
	// once queued, a flush on the main thread may read them at any moment,
	// so nothing below writes them again.
	current_key.set(MaterialKey::INVALID, 1, 1);
	// The plain defaults go through the setters so that the server receives them as well;
	// initializing the fields alone would leave its material without these parameters. If the
	// names or the server are missing, the values are just stored.
	set_albedo(Color(1, 1, 1, 1));
	set_specular(0.5);
	set_roughness(1.0);
	set_metallic(0.0);
	set_emission(Color(0, 0, 0, 1));
	set_emission_energy(1.0);
	set_normal_scale(1);
	set_rim(1.0);
	set_rim_tint(0.5);
	set_clearcoat(1);
	set_clearcoat_gloss(0.5);
	set_anisotropy(0);
	set_depth_scale(0.05);
	set_subsurface_scattering_strength(0);
	set_transmission(Color(0, 0, 0, 1));
	set_refraction(0.05);
	// Sent by its own server call, so it arrives even when the uniform names do not exist yet.
	set_line_width(1);
	set_point_size(1);
	set_uv1_offset(Vector3(0, 0, 0));
	set_uv1_scale(Vector3(1, 1, 1));
	set_uv1_triplanar_blend_sharpness(1);
	set_uv2_offset(Vector3(0, 0, 0));
	set_uv2_scale(Vector3(1, 1, 1));
	set_uv2_triplanar_blend_sharpness(1);
	// This setter does not compare, so the material is already queued from here on. The write
	// happens under the lock, and current_key has been marked invalid before it.
	set_billboard_mode(BILLBOARD_DISABLED);
	// One frame each way, so the shader's divisions by these counts are divisions by 1.
	set_particles_anim_h_frames(1);
	set_particles_anim_v_frames(1);
	set_particles_anim_loop(false);
	set_alpha_scissor_threshold(0.98);

	set_proximity_fade_distance(1);
	set_distance_fade_min_distance(0);
	// With the minimum of 0 above, the default fade spans distances from 0 to 10 once a fade mode
	// is chosen.
	set_distance_fade_max_distance(10);

	set_ao_light_affect(0.0);

	// Sends the weights (1, 0, 0, 0), so a texture in this slot is read from its red channel by
	// default.
	set_metallic_texture_channel(TEXTURE_CHANNEL_RED);
	set_roughness_texture_channel(TEXTURE_CHANNEL_RED);
	set_ao_texture_channel(TEXTURE_CHANNEL_RED);
	set_refraction_texture_channel(TEXTURE_CHANNEL_RED);

	set_grow(0.0);

	// Both fields are set directly before the setter below sends them. _send_depth_flip reads the
	// two together, so the binormal flip needs its value by then; the single setter call sends (1,
	// 1) for both.
	depth_parallax_flip_tangent = false;
	depth_parallax_flip_binormal = false;
	set_depth_deep_parallax_min_layers(8);
	set_depth_deep_parallax_max_layers(32);
	set_depth_deep_parallax_flip_tangent(false);

	// Asks for the first shader. Until a flush has run _update_shader, current_key is still the
	// invalid mark and the material has no shader of its own settings.
	_queue_shader_change();
}

// Hands over the queue element so that no later flush calls _update_shader on a destroyed object.
// The server material and current_key go along to tell the cache what this material was using; if
// no flush ever updated it, the key is still the invalid mark set by the constructor.
SpatialMaterial::~SpatialMaterial() {
	spatial_shaders.leave(&element, material, current_key);
}
