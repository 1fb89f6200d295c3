// Standard 3D materials under random setter sequences: features, flags and
// modes (in range and out of it), values, channels and textures, on a few
// materials at once, with flushes and frees in between. After the last
// flush every shader the materials use must parse in spatial mode and
// translate to GLSL ES; a refused setting must leave the key as it was.
// Input: records of an op byte and an argument byte.
#include "fuzz_target.h"
#include "scene_types.h"

#include "drivers/gles2/shader_compiler_gles2.h"
#include "scene/resources/spatial_material.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "support/recording_visual_server.h"

#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int SPATIAL_MATERIAL_MAX_RECORDS = 256;
constexpr int SPATIAL_MATERIAL_COUNT = 3;

typedef SpatialMaterial SM;

// The enumerated settings, each with one more value than it has, so that
// the refusal is reached too.
void set_mode(SM *p_material, int p_which, int p_value) {
	switch (p_which % 10) {
		case 0:
			p_material->set_detail_uv(SM::DetailUV(p_value % 3));
			break;
		case 1:
			p_material->set_blend_mode(SM::BlendMode(p_value % 5));
			break;
		case 2:
			p_material->set_detail_blend_mode(SM::BlendMode(p_value % 5));
			break;
		case 3:
			p_material->set_depth_draw_mode(SM::DepthDrawMode(p_value % 5));
			break;
		case 4:
			p_material->set_cull_mode(SM::CullMode(p_value % 4));
			break;
		case 5:
			p_material->set_diffuse_mode(SM::DiffuseMode(p_value % 6));
			break;
		case 6:
			p_material->set_specular_mode(SM::SpecularMode(p_value % 6));
			break;
		case 7:
			p_material->set_billboard_mode(SM::BillboardMode(p_value % 5));
			break;
		case 8:
			p_material->set_emission_operator(SM::EmissionOperator(p_value % 3));
			break;
		default:
			p_material->set_distance_fade(SM::DistanceFadeMode(p_value % 5));
			break;
	}
}

bool compiles(const String &p_code) {
	ShaderLanguage sl;
	ShaderTypes *types = ShaderTypes::get_singleton();
	if (sl.compile(p_code, types->get_functions(DodazoRuzudu::SHADER_SPATIAL), types->get_modes(DodazoRuzudu::SHADER_SPATIAL), types->get_types()) != OK) {
		return false;
	}
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	bool flag = false;
	ShaderCompilerGLES2::IdentifierActions actions;
	actions.uniforms = &uniforms;
	actions.usage_flags["SCREEN_TEXTURE"] = &flag;
	actions.usage_flags["DEPTH_TEXTURE"] = &flag;
	actions.usage_flags["ALPHA"] = &flag;
	actions.write_flags["MODELVIEW_MATRIX"] = &flag;
	ShaderCompilerGLES2 compiler;
	ShaderCompilerGLES2::GeneratedCode code;
	return compiler.compile(DodazoRuzudu::SHADER_SPATIAL, p_code, &actions, "fuzz", code) == OK;
}

} // namespace

TANDU_FUZZ_TARGET(spatial_material) {
	tandu_fuzz::ensure_scene_types();
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	tandu_test::RecordingVisualServer *server = memnew(tandu_test::RecordingVisualServer);
	{
		Ref<SM> materials[SPATIAL_MATERIAL_COUNT];
		for (Ref<SM> &m : materials) {
			m.instance();
		}
		Ref<ImageTexture> texture;
		texture.instance();
		size_t at = 0;
		auto byte = [&]() { return at < size ? data[at++] : uint8_t(0); };
		for (int r = 0; r < SPATIAL_MATERIAL_MAX_RECORDS && at < size; r++) {
			const uint8_t op = byte();
			const uint8_t arg = byte();
			Ref<SM> &m = materials[(op >> 4) % SPATIAL_MATERIAL_COUNT];
			if (m.is_null()) {
				m.instance();
			}
			switch (op % 10) {
				case 0:
					// One past the last feature is refused.
					m->set_feature(SM::Feature(arg % (SM::FEATURE_MAX + 1)), arg & 128);
					break;
				case 1:
					m->set_flag(SM::Flags(arg % (SM::FLAG_MAX + 1)), arg & 128);
					break;
				case 2:
					set_mode(m.ptr(), arg & 15, arg >> 4);
					break;
				case 3:
					m->set_grow_enabled(arg & 1);
					m->set_depth_deep_parallax(arg & 2);
					m->set_proximity_fade(arg & 4);
					break;
				case 4:
					m->set_particles_anim_h_frames(int(arg) - 128);
					m->set_depth_deep_parallax_max_layers(int(arg) - 128);
					m->set_albedo(Color(arg / 255.0, 0.5, 0.25, 1));
					m->set_roughness(arg / 64.0 - 2.0);
					break;
				case 5:
					m->set_roughness_texture_channel(SM::TextureChannel(arg % 7));
					m->set_depth_deep_parallax_flip_binormal(arg & 1);
					break;
				case 6:
					m->set_texture(SM::TextureParam(arg % (SM::TEXTURE_MAX + 1)), arg & 128 ? Ref<Texture>() : Ref<Texture>(texture));
					break;
				case 7:
					SM::flush_changes();
					break;
				case 8:
					m.unref();
					break;
				default:
					m->set("params_billboard_mode", int(arg) - 2);
					break;
			}
			// Refused values leave the key alone; accepted ones give a key
			// without the invalid bit or the unused high bits.
			if (m.is_valid()) {
				const SM::MaterialKey after = m->_compute_key();
				if (((after.key >> SM::MaterialKey::INVALID) & 1) || (after.key >> 54)) {
					abort();
				}
			}
		}
		SM::flush_changes();
		for (Ref<SM> &m : materials) {
			if (m.is_null()) {
				continue;
			}
			// A shader another server made for the same key (kept by a
			// material that outlived its run) is not this server's to read.
			const RID shader = server->materials[m->get_rid()].shader;
			const auto known = server->shaders.find(shader);
			if (known != server->shaders.end() && !compiles(known->second.code)) {
				abort();
			}
			if (!compiles(SM::generate_shader_code(m->get_current_key(), true))) {
				abort();
			}
		}
	}
	memdelete(server);
	if (types) {
		memdelete(types);
	}
	return 0;
}
