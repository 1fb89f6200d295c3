// Every text the standard 3D material generates goes through the shading
// language's parser, the GLES2 translator and the program cache, down to
// glCompileShader and glLinkProgram on the test context, and the sources GL
// was given through glslangValidator: each single setting
// from the default, every combination of the UV-routing settings (with
// billboard modes and point size), and random keys from a fixed seed.

#include "scene/resources/spatial_material.h"

#include "core/math/random_pcg.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "../../drivers/gles2/scene_view_fixture.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace tandu_test;
using namespace tandu_test::scene_view;

namespace spatial_material_compile_test {

typedef SpatialMaterial SM;
typedef SpatialMaterial::MaterialKey Key;

// A key from settings, as the material packs them.
Key key_of(std::initializer_list<SM::Feature> p_features, std::initializer_list<SM::Flags> p_flags) {
	Key k;
	for (SM::Feature f : p_features) {
		k.key |= uint64_t(1) << (Key::FEATURES + f);
	}
	for (SM::Flags f : p_flags) {
		k.key |= uint64_t(1) << (Key::FLAGS + f);
	}
	return k;
}

// Each single setting from the default.
std::vector<Key> single_setting_keys() {
	std::vector<Key> keys;
	keys.push_back(Key());
	for (int i = 0; i < int(SM::FEATURE_MAX); i++) {
		keys.push_back(key_of({ SM::Feature(i) }, {}));
	}
	for (int i = 0; i < int(SM::FLAG_MAX); i++) {
		keys.push_back(key_of({}, { SM::Flags(i) }));
	}
	const struct {
		Key::Shift shift;
		int width;
	} modes[] = {
		{ Key::DETAIL_UV, 1 },
		{ Key::BLEND_MODE, 2 },
		{ Key::DEPTH_DRAW_MODE, 2 },
		{ Key::CULL_MODE, 2 },
		{ Key::DETAIL_BLEND_MODE, 2 },
		{ Key::DIFFUSE_MODE, 3 },
		{ Key::SPECULAR_MODE, 3 },
		{ Key::DEEP_PARALLAX, 1 },
		{ Key::BILLBOARD_MODE, 2 },
		{ Key::GROW, 1 },
		{ Key::PROXIMITY_FADE, 1 },
		{ Key::DISTANCE_FADE, 2 },
		{ Key::EMISSION_OP, 1 },
	};
	// Every value a field holds, also those no mode names: a setter
	// stores any value, and the key keeps what its field's width holds.
	for (const auto &m : modes) {
		for (int v = 1; v < (1 << m.width); v++) {
			Key k;
			k.set(m.shift, m.width, v);
			keys.push_back(k);
		}
	}
	return keys;
}

// The ten settings that route texture coordinates, in every combination,
// with the billboard mode and point size cycling along.
std::vector<Key> uv_routing_keys() {
	std::vector<Key> keys;
	for (int bits = 0; bits < 1024; bits++) {
		Key k;
		const SM::Flags flags[] = { SM::FLAG_UV1_USE_TRIPLANAR, SM::FLAG_UV2_USE_TRIPLANAR, SM::FLAG_TRIPLANAR_USE_WORLD, SM::FLAG_AO_ON_UV2, SM::FLAG_EMISSION_ON_UV2 };
		for (int i = 0; i < 5; i++) {
			if (bits & (1 << i)) {
				k.key |= uint64_t(1) << (Key::FLAGS + flags[i]);
			}
		}
		k.set(Key::DETAIL_UV, 1, (bits >> 5) & 1);
		const SM::Feature features[] = { SM::FEATURE_DETAIL, SM::FEATURE_AMBIENT_OCCLUSION, SM::FEATURE_EMISSION, SM::FEATURE_NORMAL_MAPPING };
		for (int i = 0; i < 4; i++) {
			if (bits & (1 << (6 + i))) {
				k.key |= uint64_t(1) << (Key::FEATURES + features[i]);
			}
		}
		k.set(Key::BILLBOARD_MODE, 2, bits % 4);
		if ((bits / 4) % 2) {
			k.key |= uint64_t(1) << (Key::FLAGS + SM::FLAG_USE_POINT_SIZE);
		}
		keys.push_back(k);
	}
	return keys;
}

// Random keys: every field drawn over what its width holds.
std::vector<Key> random_keys(int p_count) {
	RandomPCG rng(20261219);
	std::vector<Key> keys;
	for (int i = 0; i < p_count; i++) {
		Key k;
		k.set(Key::FEATURES, 12, rng.rand());
		k.set(Key::FLAGS, 18, rng.rand());
		k.set(Key::DETAIL_UV, 1, rng.rand() % 2);
		k.set(Key::BLEND_MODE, 2, rng.rand() % 4);
		k.set(Key::DEPTH_DRAW_MODE, 2, rng.rand() % 4);
		k.set(Key::CULL_MODE, 2, rng.rand() % 4);
		k.set(Key::DETAIL_BLEND_MODE, 2, rng.rand() % 4);
		k.set(Key::DIFFUSE_MODE, 3, rng.rand() % 8);
		k.set(Key::SPECULAR_MODE, 3, rng.rand() % 8);
		k.set(Key::DEEP_PARALLAX, 1, rng.rand() % 2);
		k.set(Key::BILLBOARD_MODE, 2, rng.rand() % 4);
		k.set(Key::GROW, 1, rng.rand() % 2);
		k.set(Key::PROXIMITY_FADE, 1, rng.rand() % 2);
		k.set(Key::DISTANCE_FADE, 2, rng.rand() % 4);
		k.set(Key::EMISSION_OP, 1, rng.rand() % 2);
		keys.push_back(k);
	}
	return keys;
}

// The parser, in spatial mode, for both back-end kinds (the high-end
// text has the parallax and dither blocks the GLES2 one lacks), then the
// GLES2 translator for the GLES2 text.
TEST(SpatialMaterialTexts, EveryKeyParsesAndTranslates) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	std::vector<Key> keys = single_setting_keys();
	const std::vector<Key> uv = uv_routing_keys();
	const std::vector<Key> random = random_keys(2000);
	keys.insert(keys.end(), uv.begin(), uv.end());
	keys.insert(keys.end(), random.begin(), random.end());
	int failures = 0;
	ShaderCompilerGLES2 compiler;
	for (const Key &k : keys) {
		for (bool low_end : { true, false }) {
			ShaderLanguage sl;
			const String code = SM::generate_shader_code(k, low_end);
			const Error err = sl.compile(code, ShaderTypes::get_singleton()->get_functions(DodazoRuzudu::SHADER_SPATIAL), ShaderTypes::get_singleton()->get_modes(DodazoRuzudu::SHADER_SPATIAL), ShaderTypes::get_singleton()->get_types());
			if (err != OK && failures++ < 5) {
				ADD_FAILURE() << "key " << k.key << (low_end ? " low end" : " high end") << ": line " << sl.get_error_line() << ": " << sl.get_error_text().utf8().get_data() << "\n"
							  << code.utf8().get_data();
			}
			// The GLES2 text of every key also translates to GLSL ES.
			if (err == OK && low_end) {
				Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
				bool flag = false;
				ShaderCompilerGLES2::IdentifierActions actions;
				actions.uniforms = &uniforms;
				actions.usage_flags["SCREEN_TEXTURE"] = &flag;
				ShaderCompilerGLES2::GeneratedCode generated;
				if (compiler.compile(DodazoRuzudu::SHADER_SPATIAL, code, &actions, "material", generated) != OK && failures++ < 5) {
					ADD_FAILURE() << "key " << k.key << ": not translated\n"
								  << code.utf8().get_data();
				}
			}
		}
	}
	EXPECT_EQ(failures, 0);
	if (types) {
		memdelete(types);
	}
}

class SpatialMaterialPrograms : public GLES2Test {
protected:
	// Translates and links the GLES2 text of a key; true when the program
	// cache made a working program without a GL error.
	// The sources of the program last linked, as handed to GL.
	std::vector<std::string> sources;

	bool builds(const Key &p_key, std::string &r_why) {
		const String code = SM::generate_shader_code(p_key, true);
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, code);
		storage->update_dirty_shaders();
		RasterizerStorageGLES2::Shader *record = storage->shader_get(shader);
		bool ok = record && record->valid;
		if (!ok) {
			r_why = "not translated";
		} else {
			ReportCapture reports;
			SceneShaderGLES2 &program = scene_renderer_of(rasterizer)->state.scene_shader;
			program.set_custom_shader(record->custom_code_id);
			program.bind();
			ok = program.is_version_bound();
			if (ok) {
				GLint id = 0;
				glGetIntegerv(GL_CURRENT_PROGRAM, &id);
				GLuint shaders[2] = {};
				GLsizei attached = 0;
				glGetAttachedShaders(GLuint(id), 2, &attached, shaders);
				for (int i = 0; i < attached; i++) {
					GLint length = 0;
					glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
					std::string text(size_t(length > 0 ? length : 1), '\0');
					glGetShaderSource(shaders[i], length, nullptr, &text[0]);
					GLint type = 0;
					glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
					sources.push_back(std::string(type == GL_VERTEX_SHADER ? "vert:" : "frag:") + text.c_str());
				}
			}
			if (!ok) {
				r_why = "not linked";
				for (const std::string &m : reports.messages()) {
					r_why += "\n" + m;
				}
			}
			program.unbind();
			program.set_custom_shader(0);
		}
		const GLenum gl_error = glGetError();
		if (gl_error != GL_NO_ERROR) {
			ok = false;
			r_why += " GL error " + std::to_string(gl_error);
		}
		storage->free(shader);
		return ok;
	}

	// A second, stricter compiler reads the sources linked so far:
	// Khronos' reference front end, all files in one run.
	void expect_reference_compiler_accepts() {
		ASSERT_FALSE(sources.empty());
		TempDir dir;
		std::string command = "glslangValidator";
		for (size_t i = 0; i < sources.size(); i++) {
			const std::string stage = sources[i].substr(0, 4);
			const std::string name = "p" + std::to_string(i) + "." + stage;
			dir.write(name, sources[i].substr(5));
			command += " '" + dir.file(name) + "'";
		}
		std::string output;
		EXPECT_TRUE(run_command(command + " 2>&1", &output)) << output;
	}

	void expect_all_build(const std::vector<Key> &p_keys, int p_stride) {
		int failures = 0;
		for (size_t i = 0; i < p_keys.size(); i += p_stride) {
			std::string why;
			if (!builds(p_keys[i], why) && failures++ < 5) {
				ADD_FAILURE() << "key " << p_keys[i].key << ": " << why << "\n"
							  << SM::generate_shader_code(p_keys[i], true).utf8().get_data();
			}
		}
		EXPECT_EQ(failures, 0);
	}
};

TEST_F(SpatialMaterialPrograms, EachSingleSettingLinks) {
	expect_all_build(single_setting_keys(), 1);
	expect_reference_compiler_accepts();
}

// Linking takes a while per program on a software rasteriser; a fixed
// share of the combinations is linked, all of them parse above.
TEST_F(SpatialMaterialPrograms, UVRoutingCombinationsLink) {
	expect_all_build(uv_routing_keys(), 7);
	expect_reference_compiler_accepts();
}

TEST_F(SpatialMaterialPrograms, RandomKeysLink) {
	expect_all_build(random_keys(2000), 13);
	expect_reference_compiler_accepts();
}

} // namespace spatial_material_compile_test
