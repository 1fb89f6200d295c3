#pragma once

#include "core/hash_map.h"
#include "core/map.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "drivers/gles2/gl_owners.h"

#include <GLES2/gl2.h>

class ProgramBinaryCacheGLES2;

// One family of GLSL ES 1.00 programs: a vertex and a fragment text with
// their tables of conditionals, built-in uniforms, attribute locations and
// texture units. Every combination of enabled conditionals, with at most one
// piece of custom code spliced in at the texts' marker lines, is compiled and
// linked the first time it is bound and kept until the code changes or the
// caches are cleared. A subclass per family hands its tables to setup() from
// init(). Everything runs on the thread that owns the GL context.
//
// A marker line is replaced by the custom text, which continues the line
// before it: the family texts keep an empty line before each marker.
class ShaderGLES2 {
public:
	struct AttributePair {
		const char *name;
		int index;
	};

	// A negative unit counts down from the top of the usable units.
	struct TexUnitPair {
		const char *name;
		int index;
	};

	// The low 32 bits are the conditional bits, the high 32 bits the custom
	// code id (0 for none).
	union VersionKey {
		struct {
			uint32_t conditionals;
			uint32_t code_id;
		};
		uint64_t key;
		bool operator==(const VersionKey &p_key) const { return key == p_key.key; }
	};

	// Made by get_current_version() and kept in version_map, which deletes
	// it (_free_version) with its programs and locations.
	struct Version {
		GLProgram id;
		GLShader vertex_shader;
		GLShader fragment_shader;
		GLint *uniform_locations = nullptr;
		Map<StringName, GLint> custom_uniform_locations;
		uint32_t code_version = 0;
		bool ok = false;
	};

	struct CustomCode {
		String vertex;
		String vertex_globals;
		String fragment;
		String fragment_globals;
		String light;
		uint32_t version = 1;
		Vector<StringName> texture_uniforms;
		Vector<StringName> uniforms;
		Vector<CharString> custom_defines;
		Set<uint32_t> versions;
	};

private:
	int uniform_count = 0;
	int texunit_pair_count = 0;
	int conditional_count = 0;
	int vertex_code_start = 0;
	int fragment_code_start = 0;
	int attribute_pair_count = 0;

	Version *version = nullptr;
	HashMap<uint64_t, Version *> version_map;
	HashMap<uint32_t, CustomCode> custom_code_map;
	uint32_t next_custom_code = 1;

	VersionKey version_key;
	VersionKey new_version_key;

	const char **conditional_defines = nullptr;
	const char **uniform_names = nullptr;
	const AttributePair *attribute_pairs = nullptr;
	const TexUnitPair *texunit_pairs = nullptr;
	const char *vertex_code = nullptr;
	const char *fragment_code = nullptr;

	CharString fragment_pieces[4];
	CharString vertex_pieces[3];

	int max_image_units = 0;

	static ShaderGLES2 *active;
	static ProgramBinaryCacheGLES2 *program_binaries;
	// "name=location;" for every attribute, part of a program binary's key.
	CharString attribute_text;

	Version *get_current_version();
	void _delete_version_objects(Version &p_version);
	static void _free_version(Version *p_version);
	void _display_error_with_code(const String &p_error, const Vector<const char *> &p_code);
	bool _compile_stage(Version &p_version, GLenum p_stage, const Vector<const char *> &p_strings);
	bool _link_program(Version &p_version, const Vector<const char *> &p_vertex, const Vector<const char *> &p_fragment);

protected:
	void setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_pair_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code, int p_vertex_code_start, int p_fragment_code_start);

	ShaderGLES2();

public:
	virtual String get_shader_name() const = 0;
	virtual void init() = 0;

	void _set_conditional(int p_which, bool p_value) {
		FAIL_INDEX(p_which, conditional_count);
		if (p_value) {
			new_version_key.conditionals |= (1u << p_which);
		} else {
			new_version_key.conditionals &= ~(1u << p_which);
		}
	}

	bool _get_conditional(int p_which) const {
		FAIL_INDEX_V(p_which, conditional_count, false);
		return (new_version_key.conditionals & (1u << p_which)) != 0;
	}

	GLint _get_uniform(int p_which) const {
		FAIL_INDEX_V(p_which, uniform_count, -1);
		FAIL_IF_V(!version, -1);
		return version->uniform_locations[p_which];
	}

	GLint get_uniform_location(int p_index) const;
	GLint get_uniform_location(const String &p_name) const;

	// The location of a material uniform or texture in the bound version, -1
	// when the program has none of that name.
	GLint get_custom_uniform_location(const StringName &p_name) const;

	void set_custom_shader(uint32_t p_code_id) { new_version_key.code_id = p_code_id; }
	uint32_t get_custom_shader() const { return new_version_key.code_id; }

	// True when a program was made current by this call; false when the one
	// asked for was current already or could not be built.
	bool bind();
	void unbind();
	static ShaderGLES2 *get_active() { return active; }
	// Where every family keeps and finds linked programs (none: each
	// version is compiled); the back end sets it for its lifetime.
	static void set_program_binaries(ProgramBinaryCacheGLES2 *p_cache) { program_binaries = p_cache; }
	bool is_version_bound() const { return version != nullptr && version->ok; }

	uint32_t create_custom_shader();
	void set_custom_shader_code(uint32_t p_code_id, const String &p_vertex, const String &p_vertex_globals, const String &p_fragment, const String &p_light, const String &p_fragment_globals, const Vector<StringName> &p_uniforms, const Vector<StringName> &p_texture_uniforms, const Vector<CharString> &p_custom_defines);
	void free_custom_shader(uint32_t p_code_id);

	// Uploads a material's uniform values to the bound version. The pointer is
	// the storage's material record.
	void use_material(void *p_material);

	// The GLSL name of a user identifier: "m_" before it, then every "__"
	// written "_dus_" (GLSL reserves double underscores).
	static String mkid(const String &p_id);

	int get_max_image_units() const { return max_image_units; }
	int get_cached_version_count() const { return version_map.size(); }

	void clear_caches();
	void finish();

	virtual ~ShaderGLES2();
};
