/*
 * Builds and caches GLSL ES programs, one for each requested pair of conditional bits and custom
 * code id, and uploads material values to them. setup() keeps the family's tables and cuts its two
 * texts into pieces. bind() takes over the requested key and asks get_current_version() for the
 * program, which joins the pieces with the custom code, loads a stored binary or compiles and
 * links, and then looks up the uniform locations. Changing custom code only raises a counter; the
 * rebuild waits for the next lookup. use_material() must follow bind(), because GL writes uniforms
 * to the current program.
 */
#include "drivers/gles2/shader_gles2.h"

#include "drivers/gles2/program_binary_cache_gles2.h"

#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/variant.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"

// The family whose bind() last made a program current; bind() compares it with itself to skip a
// needless glUseProgram.
ShaderGLES2 *ShaderGLES2::active = nullptr;
ProgramBinaryCacheGLES2 *ShaderGLES2::program_binaries = nullptr;

// The texts are cut where a marker starts a line; the newline before it goes.
static const char *_find_marker(const char *p_text, const char *p_marker) {
	return strstr(p_text, p_marker);
}

// Copies the range and ends it with a zero, since glShaderSource gets no lengths and reads up to
// the terminator. A range of 2 characters takes 3 bytes; an empty range gives an empty string.
static CharString _piece(const char *p_begin, const char *p_end) {
	CharString piece;
	FAIL_IF_V(piece.resize(int(p_end - p_begin) + 1) != OK, CharString());
	memcpy(piece.ptrw(), p_begin, p_end - p_begin);
	piece.set(int(p_end - p_begin), 0);
	return piece;
}

static CharString _rest(const char *p_begin) {
	return _piece(p_begin, p_begin + strlen(p_begin));
}

// The tables and texts are kept as pointers, not copied, so they must outlive this object. Needs a
// current GL context for the query at the end.
void ShaderGLES2::setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_pair_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code, int p_vertex_code_start, int p_fragment_code_start) {
	FAIL_IF(version);

	conditional_defines = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_names = p_uniform_names;
	uniform_count = p_uniform_count;
	attribute_pairs = p_attribute_pairs;
	attribute_pair_count = p_attribute_pair_count;
	texunit_pairs = p_texunit_pairs;
	texunit_pair_count = p_texunit_pair_count;
	vertex_code = p_vertex_code;
	fragment_code = p_fragment_code;
	vertex_code_start = p_vertex_code_start;
	fragment_code_start = p_fragment_code_start;
	version_key.key = 0;
	new_version_key.key = 0;
	// Attribute locations are fixed when a program links, so they have to be part of the binary
	// key: pairs (a, 0) and (b, 3) give "a=0;b=3;".
	String attributes;
	for (int i = 0; i < attribute_pair_count; i++) {
		attributes += String(attribute_pairs[i].name) + "=" + itos(attribute_pairs[i].index) + ";";
	}
	attribute_text = attributes.ascii();

	static const char vertex_globals_marker[] = "\nVERTEX_SHADER_GLOBALS";
	static const char vertex_code_marker[] = "\nVERTEX_SHADER_CODE";
	static const char fragment_globals_marker[] = "\nFRAGMENT_SHADER_GLOBALS";
	static const char light_code_marker[] = "\nLIGHT_SHADER_CODE";
	static const char fragment_code_marker[] = "\nFRAGMENT_SHADER_CODE";

	// The cuts below leave later pieces unwritten when a marker is missing, so all are emptied
	// first.
	for (CharString &piece : vertex_pieces) {
		piece = CharString();
	}
	for (CharString &piece : fragment_pieces) {
		piece = CharString();
	}

	// The globals marker must come before the code marker, because the second search starts behind
	// the first. The custom globals go between pieces 0 and 1, the custom vertex code between
	// pieces 1 and 2.
	const char *globals = _find_marker(vertex_code, vertex_globals_marker);
	if (!globals) {
		vertex_pieces[0] = _rest(vertex_code);
	} else {
		vertex_pieces[0] = _piece(vertex_code, globals);
		// sizeof counts the terminating zero, so one less is the marker's length: 23 - 1 = 22
		// characters here, newline included.
		const char *rest = globals + sizeof(vertex_globals_marker) - 1;
		const char *code = _find_marker(rest, vertex_code_marker);
		if (!code) {
			vertex_pieces[1] = _rest(rest);
		} else {
			vertex_pieces[1] = _piece(rest, code);
			vertex_pieces[2] = _rest(code + sizeof(vertex_code_marker) - 1);
		}
	}

	globals = _find_marker(fragment_code, fragment_globals_marker);
	if (!globals) {
		fragment_pieces[0] = _rest(fragment_code);
	} else {
		fragment_pieces[0] = _piece(fragment_code, globals);
		const char *rest = globals + sizeof(fragment_globals_marker) - 1;
		const char *light = _find_marker(rest, light_code_marker);
		// The light marker is optional. Without it piece 1 stays empty and the search for the code
		// marker goes on from the same place, so pieces 2 and 3 are cut as usual.
		if (light) {
			fragment_pieces[1] = _piece(rest, light);
			rest = light + sizeof(light_code_marker) - 1;
		}
		const char *code = _find_marker(rest, fragment_code_marker);
		if (!code) {
			fragment_pieces[2] = _rest(rest);
		} else {
			fragment_pieces[2] = _piece(rest, code);
			fragment_pieces[3] = _rest(code + sizeof(fragment_code_marker) - 1);
		}
	}

	// Built-in samplers count down from the units a fragment shader may use;
	// the combined count can be larger, and a sampler beyond the fragment
	// units reads nothing.
	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &max_image_units);
}

// p_index is a position in the family's uniform name table and must be from 0 to uniform_count -
// 1.
GLint ShaderGLES2::get_uniform_location(int p_index) const {
	FAIL_IF_V(!version, -1);
	return version->uniform_locations[p_index];
}

GLint ShaderGLES2::get_uniform_location(const String &p_name) const {
	FAIL_IF_V(!version, -1);
	// Asks GL on each call and takes the name as it stands in the GLSL text; a user identifier has
	// to go through mkid() first.
	return glGetUniformLocation(version->id.get(), p_name.ascii().get_data());
}

GLint ShaderGLES2::get_custom_uniform_location(const StringName &p_name) const {
	if (!version) {
		return -1;
	}
	const Map<StringName, GLint>::Element *e = version->custom_uniform_locations.find(p_name);
	return e ? e->get() : -1;
}

bool ShaderGLES2::bind() {
	// All three tests are needed: another family may have bound its program since, version is null
	// after unbind(), clear_caches() or finish(), and the requested key may have changed.
	if (active == this && version && new_version_key == version_key) {
		return false;
	}

	version_key = new_version_key;
	version = get_current_version();
	FAIL_IF_V(!version, false);

	// A version that failed to build stays in the map with ok false and is returned by later
	// lookups, so broken code is not compiled again at every bind.
	if (!version->ok) {
		glUseProgram(0);
		return false;
	}

	glUseProgram(version->id.get());
	active = this;
	return true;
}

void ShaderGLES2::unbind() {
	version = nullptr;
	glUseProgram(0);
	active = nullptr;
}

// Drops only the GL objects. The record, its locations array and its map entry stay, so the same
// Version can be built again.
void ShaderGLES2::_delete_version_objects(Version &p_version) {
	p_version.vertex_shader.reset();
	p_version.fragment_shader.reset();
	p_version.id.reset();
}

// The caller still has to remove the map entry, which holds the freed pointer until then.
void ShaderGLES2::_free_version(Version *p_version) {
	if (p_version->uniform_locations) {
		memdelete_arr(p_version->uniform_locations);
	}
	memdelete(p_version);
}

void ShaderGLES2::_display_error_with_code(const String &p_error, const Vector<const char *> &p_code) {
	// The strings are joined before they are split into lines, because a custom text continues the
	// last line of the piece before it.
	String total;
	for (int i = 0; i < p_code.size(); i++) {
		total += String(p_code[i]);
	}
	Vector<String> lines = total.split("\n");
	for (int i = 0; i < lines.size(); i++) {
		print_line(itos(i + 1) + ": " + lines[i]);
	}
	REPORT_ERROR(p_error);
}

// Compiles one stage into p_version; on failure shows the log with the
// numbered source and deletes what the version holds.
bool ShaderGLES2::_compile_stage(Version &p_version, GLenum p_stage, const Vector<const char *> &p_strings) {
	const bool vertex = p_stage == GL_VERTEX_SHADER;
	const GLuint shader = (vertex ? p_version.vertex_shader : p_version.fragment_shader).make(p_stage);
	glShaderSource(shader, p_strings.size(), p_strings.ptr(), nullptr);
	glCompileShader(shader);

	GLint status = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
	if (status != GL_FALSE) {
		return true;
	}

	GLint length = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
	if (length < 0) {
		_delete_version_objects(p_version);
		REPORT_ERROR(vertex ? "No OpenGL vertex shader compiler log. What the frick?" : "No OpenGL fragment shader compiler log. What the frick?");
		return false;
	}
	// A reported length of 0 still gets a 4096 byte buffer, in case the driver has a log after
	// all.
	if (length == 0) {
		length = 4096;
	}
	// GL writes at most length bytes with the terminator and puts the count without it back into
	// length, so log[length] is always inside the buffer.
	char *log = memnew_arr(char, length + 1);
	glGetShaderInfoLog(shader, length, &length, log);
	log[length] = 0;
	String error = get_shader_name() + (vertex ? ": Vertex shader compilation failed:\n" : ": Fragment shader compilation failed:\n") + String(log);
	_display_error_with_code(error, p_strings);
	memdelete_arr(log);
	// Must come after the log is read, as the log goes with the shader object.
	_delete_version_objects(p_version);
	return false;
}

// The reports of a version whose custom code has gone, as they have always
// named their checks.
static const char *const CACHED_CODE_GONE_TEXT = _ERR_CONDITION_V_TEXT(!cc, _v);
static const char *const NEW_CODE_GONE_TEXT = _ERR_CONDITION_V_TEXT(!cc, NULL);

// Compiles both stages into p_version's program and links it; false, with
// the driver's log reported, when either fails.
bool ShaderGLES2::_link_program(Version &p_version, const Vector<const char *> &p_vertex, const Vector<const char *> &p_fragment) {
	if (!_compile_stage(p_version, GL_VERTEX_SHADER, p_vertex)) {
		return false;
	}
	if (!_compile_stage(p_version, GL_FRAGMENT_SHADER, p_fragment)) {
		return false;
	}
	// The program object was already made by get_current_version(); here it is only read.
	const GLuint program = p_version.id.get();
	glAttachShader(program, p_version.fragment_shader.get());
	glAttachShader(program, p_version.vertex_shader.get());
	// Bound locations take effect at the next link, so this has to happen before glLinkProgram.
	for (int i = 0; i < attribute_pair_count; i++) {
		glBindAttribLocation(program, attribute_pairs[i].index, attribute_pairs[i].name);
	}
	glLinkProgram(program);

	GLint status = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &status);
	if (status == GL_FALSE) {
		GLint length = 0;
		glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
		if (length < 0) {
			_delete_version_objects(p_version);
			REPORT_ERROR("No OpenGL program link log. What the frick?");
			return false;
		}
		if (length == 0) {
			length = 4096;
		}
		char *log = memnew_arr(char, length + 1);
		glGetProgramInfoLog(program, length, &length, log);
		log[length] = 0;
		_display_error_with_code(get_shader_name() + ": Program linking failed:\n" + String(log), p_fragment);
		memdelete_arr(log);
		_delete_version_objects(p_version);
		return false;
	}
	return true;
}

// Returns the version for version_key: the cached one if it is still current, else one built in a
// new or reused record. Null means that the build failed in this call.
ShaderGLES2::Version *ShaderGLES2::get_current_version() {
	Version **found = version_map.getptr(version_key.key);
	Version *cached = found ? *found : nullptr;
	if (cached) {
		// Without custom code the text depends on the conditional bits alone, so a cached version
		// cannot go stale.
		if (version_key.code_id == 0) {
			return cached;
		}
		CustomCode *cc = custom_code_map.getptr(version_key.code_id);
		if (!cc) {
			REPORT_ERROR(CACHED_CODE_GONE_TEXT);
			return cached;
		}
		// Counters are compared instead of texts. A new custom shader starts at 1 and its first
		// code makes it 2; a version built then stores 2, and the next code change to 3 makes it
		// stale.
		if (cc->version == cached->code_version) {
			return cached;
		}
	}

	if (!cached) {
		cached = memnew(Version);
		// Entered before anything is compiled, so that a failure is remembered too.
		version_map.set({ version_key.key, cached });
		if (uniform_count > 0) {
			cached->uniform_locations = memnew_arr(GLint, uniform_count);
		}
	} else if (cached->ok) {
		// The locations array is kept, since uniform_count does not change between builds; its
		// values are overwritten below.
		_delete_version_objects(*cached);
	}
	Version &v = *cached;
	// Stays false until the last step, so that each early return below leaves a version that
	// bind() will not use.
	v.ok = false;
	v.custom_uniform_locations.clear();

	Vector<const char *> strings;
	// GLSL wants the version directive before anything else, so it has to be the first string.
	strings.push_back("#version 100\n");
	for (int i = 0; i < conditional_count; i++) {
		// Bit i switches on define i: conditionals 5 (binary 101) adds entries 0 and 2. The 32 bit
		// mask limits a family to 32 conditionals.
		if (version_key.conditionals & (1u << i)) {
			strings.push_back(conditional_defines[i]);
		}
	}

	CustomCode *cc = nullptr;
	if (version_key.code_id != 0) {
		cc = custom_code_map.getptr(version_key.code_id);
		if (!cc) {
			REPORT_ERROR(NEW_CODE_GONE_TEXT);
			return nullptr;
		}
		// Stored before compiling, so that code which fails is not tried again until it changes.
		v.code_version = cc->version;
	}

	const GLuint program = v.id.make();
	FAIL_IF_V(program == 0, nullptr);

	// Added before the list is copied for the vertex stage, so both stages see the same defines.
	if (cc) {
		for (int i = 0; i < cc->custom_defines.size(); i++) {
			strings.push_back(cc->custom_defines[i].get_data());
		}
	}

	// The string lists hold bare pointers into these copies, so they must live until the key is
	// made and the program is linked.
	CharString code_globals;
	CharString code_string;
	CharString code_string2;
	CharString code_globals2;
	CharString code_light;

	Vector<const char *> vertex_strings = strings;
	vertex_strings.push_back(vertex_pieces[0].get_data());
	if (cc) {
		code_globals = cc->vertex_globals.ascii();
		vertex_strings.push_back(code_globals.get_data());
	}
	vertex_strings.push_back(vertex_pieces[1].get_data());
	if (cc) {
		code_string = cc->vertex.ascii();
		vertex_strings.push_back(code_string.get_data());
	}
	vertex_strings.push_back(vertex_pieces[2].get_data());

	// The fragment text has the custom globals first, then light, then the fragment code, in the
	// order in which setup() cut the pieces.
	strings.push_back(fragment_pieces[0].get_data());
	if (cc) {
		code_globals2 = cc->fragment_globals.ascii();
		strings.push_back(code_globals2.get_data());
	}
	strings.push_back(fragment_pieces[1].get_data());
	if (cc) {
		code_light = cc->light.ascii();
		strings.push_back(code_light.get_data());
	}
	strings.push_back(fragment_pieces[2].get_data());
	if (cc) {
		code_string2 = cc->fragment.ascii();
		strings.push_back(code_string2.get_data());
	}
	strings.push_back(fragment_pieces[3].get_data());

	// A binary kept from an earlier run links without the compiler.
	ProgramBinaryCacheGLES2::Key binary_key;
	const bool use_binaries = program_binaries && program_binaries->is_enabled();
	if (use_binaries) {
		// The key takes the complete strings of both stages, so it can only be made once both
		// lists are finished.
		binary_key = program_binaries->make_key(get_shader_name().utf8().get_data(), vertex_strings, strings, attribute_text.get_data());
	}
	// A failed load falls back to compiling into the same program object, and the result is then
	// saved under that key.
	if (!use_binaries || !program_binaries->load(binary_key, program)) {
		if (!_link_program(v, vertex_strings, strings)) {
			FAIL_NOW_V(nullptr);
		}
		if (use_binaries) {
			program_binaries->save(binary_key, program);
		}
	}

	// glUniform1i acts on the current program. Sampler units are set once here because a program
	// keeps its uniform values between uses.
	glUseProgram(program);
	for (int i = 0; i < uniform_count; i++) {
		v.uniform_locations[i] = glGetUniformLocation(program, uniform_names[i]);
	}
	for (int i = 0; i < texunit_pair_count; i++) {
		GLint location = glGetUniformLocation(program, texunit_pairs[i].name);
		if (location >= 0) {
			// With 8 image units an index of -1 means unit 7 and -2 means unit 6; an index of 0 or
			// more is used as it is.
			glUniform1i(location, texunit_pairs[i].index < 0 ? max_image_units + texunit_pairs[i].index : texunit_pairs[i].index);
		}
	}

	if (cc) {
		for (int i = 0; i < cc->uniforms.size(); i++) {
			const StringName &name = cc->uniforms[i];
			// The map is keyed by the user's name while GL is asked for the mkid() name, so
			// lookups elsewhere need no renaming.
			v.custom_uniform_locations[name] = glGetUniformLocation(program, mkid(name).ascii().get_data());
		}
		for (int i = 0; i < cc->texture_uniforms.size(); i++) {
			const StringName &name = cc->texture_uniforms[i];
			GLint location = glGetUniformLocation(program, mkid(name).ascii().get_data());
			v.custom_uniform_locations[name] = location;
			// Custom textures take units from 0 upwards in list order, so the texture at position
			// i has to be bound to unit i. GL ignores location -1, which a sampler dropped by the
			// compiler has.
			glUniform1i(location, i);
		}
	}

	glUseProgram(0);
	v.ok = true;
	if (cc) {
		// free_custom_shader() finds the versions of this code through these conditional bits.
		cc->versions.insert(version_key.conditionals);
	}
	return &v;
}

String ShaderGLES2::mkid(const String &p_id) {
	// The prefix goes on before the replacement, so that an underscore it brings together with a
	// leading one is caught: "_x" becomes "m__x" and then "m_dus_x", and "a__b" becomes
	// "m_a_dus_b".
	String id = "m_" + p_id;
	return id.replace("__", "_dus_");
}

// Ids count up from 1, because 0 in a key means no custom code.
uint32_t ShaderGLES2::create_custom_shader() {
	custom_code_map.set({ next_custom_code, CustomCode() });
	custom_code_map.getptr(next_custom_code)->version = 1;
	return next_custom_code++;
}

void ShaderGLES2::set_custom_shader_code(uint32_t p_code_id, const String &p_vertex, const String &p_vertex_globals, const String &p_fragment, const String &p_light, const String &p_fragment_globals, const Vector<StringName> &p_uniforms, const Vector<StringName> &p_texture_uniforms, const Vector<CharString> &p_custom_defines) {
	CustomCode *cc = custom_code_map.getptr(p_code_id);
	FAIL_IF(!cc);

	cc->vertex = p_vertex;
	cc->vertex_globals = p_vertex_globals;
	cc->fragment = p_fragment;
	cc->fragment_globals = p_fragment_globals;
	cc->light = p_light;
	cc->texture_uniforms = p_texture_uniforms;
	cc->uniforms = p_uniforms;
	cc->custom_defines = p_custom_defines;
	// Nothing is compiled here. The raised counter makes the versions built from the old code
	// stale, and get_current_version() rebuilds each one when it is next looked up.
	cc->version++;
}

void ShaderGLES2::free_custom_shader(uint32_t p_code_id) {
	FAIL_IF(!custom_code_map.has(p_code_id));
	// Unbinding first clears the version pointer, which would otherwise point at a record freed
	// below.
	if (version_key.code_id == p_code_id) {
		version_key.code_id = 0;
		unbind();
	}

	CustomCode &cc = custom_code_map[p_code_id];
	for (Set<uint32_t>::Element *e = cc.versions.front(); e; e = e->next()) {
		VersionKey key;
		key.conditionals = e->get();
		key.code_id = p_code_id;
		CONTINUE_IF(!version_map.has(key.key));
		_free_version(version_map[key.key]);
		version_map.erase(key.key);
	}
	// Has to be last, since cc refers to the entry that is erased here.
	custom_code_map.erase(p_code_id);
}

// Also forgets the custom code and restarts the ids at 1, so ids handed out earlier must not be
// used any more. The records are freed during the walk and the map is emptied after it, which
// keeps the iteration valid.
void ShaderGLES2::clear_caches() {
	for (const uint64_t *key = version_map.next(nullptr); key; key = version_map.next(key)) {
		_free_version(version_map[*key]);
	}
	version_map.clear();
	custom_code_map.clear();
	version = nullptr;
	next_custom_code = 1;
}

// Unlike clear_caches() this keeps the custom code and its ids, so versions can be built again
// when they are next bound.
void ShaderGLES2::finish() {
	for (const uint64_t *key = version_map.next(nullptr); key; key = version_map.next(key)) {
		_free_version(version_map[*key]);
	}
	version_map.clear();
	version = nullptr;
}

ShaderGLES2::ShaderGLES2() {
	version_key.key = 0;
	new_version_key.key = 0;
}

ShaderGLES2::~ShaderGLES2() {
	finish();
	// Keeps get_active() from returning a destroyed object.
	if (active == this) {
		active = nullptr;
	}
}

// Uploads a value of the uniform's type from a material parameter; false
// when the value has no form of that type, so the caller uploads the
// default instead of leaving what another material set in the program.
static bool _upload_variant(GLint p_location, ShaderLanguage::DataType p_type, const Variant &p_value) {
	typedef ShaderLanguage SL;
	switch (p_type) {
		case SL::TYPE_BOOL:
			glUniform1i(p_location, bool(p_value) ? 1 : 0);
			break;
		case SL::TYPE_BVEC2:
		case SL::TYPE_BVEC3:
		case SL::TYPE_BVEC4: {
			// Boolean vectors come as a bit mask with x in bit 0: 5 sets x and z.
			const int bits = p_value;
			const int x = bits & 1, y = (bits >> 1) & 1, z = (bits >> 2) & 1, w = (bits >> 3) & 1;
			if (p_type == SL::TYPE_BVEC2) {
				glUniform2i(p_location, x, y);
			} else if (p_type == SL::TYPE_BVEC3) {
				glUniform3i(p_location, x, y, z);
			} else {
				glUniform4i(p_location, x, y, z, w);
			}
		} break;
		case SL::TYPE_INT:
		case SL::TYPE_UINT:
			// GLSL ES 1.00 has no unsigned integers, so they are uploaded as signed ones.
			glUniform1i(p_location, int(p_value));
			break;
		case SL::TYPE_IVEC2:
		case SL::TYPE_UVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_UVEC3:
		case SL::TYPE_IVEC4:
		case SL::TYPE_UVEC4: {
			const int count = SL::get_cardinality(p_type);
			GLint v[4] = {};
			const Variant::Type given = p_value.get_type();
			// The default of such a uniform reads back as a vector of its size.
			if (given == Variant::VECTOR2 && count == 2) {
				const Vector2 w = p_value;
				v[0] = int(w.x);
				v[1] = int(w.y);
			} else if (given == Variant::VECTOR3 && count == 3) {
				const Vector3 w = p_value;
				v[0] = int(w.x);
				v[1] = int(w.y);
				v[2] = int(w.z);
			} else if (given == Variant::PLANE && count == 4) {
				const Plane w = p_value;
				v[0] = int(w.normal.x);
				v[1] = int(w.normal.y);
				v[2] = int(w.normal.z);
				v[3] = int(w.d);
			} else {
				// A value that is no array becomes an empty one and fails the size test, as does
				// an array of the wrong length; the caller then uploads the default.
				const Array values = p_value.is_array() ? Array(p_value) : Array();
				if (values.size() != count) {
					return false;
				}
				for (int i = 0; i < count; i++) {
					v[i] = int(values[i]);
				}
			}
			if (count == 2) {
				glUniform2i(p_location, v[0], v[1]);
			} else if (count == 3) {
				glUniform3i(p_location, v[0], v[1], v[2]);
			} else {
				glUniform4i(p_location, v[0], v[1], v[2], v[3]);
			}
		} break;
		case SL::TYPE_FLOAT:
			glUniform1f(p_location, float(p_value));
			break;
		case SL::TYPE_VEC2: {
			const Vector2 v = p_value;
			glUniform2f(p_location, v.x, v.y);
		} break;
		case SL::TYPE_VEC3: {
			const Vector3 v = p_value;
			glUniform3f(p_location, v.x, v.y, v.z);
		} break;
		case SL::TYPE_VEC4: {
			// Colors and quaternions are told apart by their type; any other value is converted to
			// a plane, whose d becomes w.
			if (p_value.get_type() == Variant::COLOR) {
				const Color c = p_value;
				glUniform4f(p_location, c.r, c.g, c.b, c.a);
			} else if (p_value.get_type() == Variant::QUAT) {
				const Quat q = p_value;
				glUniform4f(p_location, q.x, q.y, q.z, q.w);
			} else {
				const Plane p = p_value;
				glUniform4f(p_location, p.normal.x, p.normal.y, p.normal.z, p.d);
			}
		} break;
		case SL::TYPE_MAT2: {
			const Transform2D t = p_value;
			// OpenGL ES 2.0 accepts only GL_FALSE for transpose, so each matrix here is laid out
			// column by column.
			const GLfloat matrix[4] = { t.columns[0].x, t.columns[0].y, t.columns[1].x, t.columns[1].y };
			glUniformMatrix2fv(p_location, 1, GL_FALSE, matrix);
		} break;
		case SL::TYPE_MAT3: {
			const Basis b = p_value;
			// Basis stores rows, so the indices are swapped to write the columns: the first three
			// values are the first entries of the three rows.
			const GLfloat matrix[9] = {
				b.rows[0][0], b.rows[1][0], b.rows[2][0],
				b.rows[0][1], b.rows[1][1], b.rows[2][1],
				b.rows[0][2], b.rows[1][2], b.rows[2][2]
			};
			glUniformMatrix3fv(p_location, 1, GL_FALSE, matrix);
		} break;
		case SL::TYPE_MAT4: {
			GLfloat matrix[16];
			if (p_value.get_type() == Variant::TRANSFORM) {
				// A 3D transform is its own 4 x 4 matrix.
				const Transform t = p_value;
				const Basis &b = t.basis;
				const GLfloat m[16] = {
					b.rows[0][0], b.rows[1][0], b.rows[2][0], 0,
					b.rows[0][1], b.rows[1][1], b.rows[2][1], 0,
					b.rows[0][2], b.rows[1][2], b.rows[2][2], 0,
					t.origin.x, t.origin.y, t.origin.z, 1
				};
				memcpy(matrix, m, sizeof(m));
			} else {
				const Transform2D t = p_value;
				// The 2D axes fill the first two columns, z passes through unchanged, and the
				// origin goes into the fourth column as a translation.
				const GLfloat m[16] = {
					t.columns[0].x, t.columns[0].y, 0, 0,
					t.columns[1].x, t.columns[1].y, 0, 0,
					0, 0, 1, 0,
					t.columns[2].x, t.columns[2].y, 0, 1
				};
				memcpy(matrix, m, sizeof(m));
			}
			glUniformMatrix4fv(p_location, 1, GL_FALSE, matrix);
		} break;
		default:
			REPORT_ERROR("ShaderNode type missing, bug?");
			break;
	}
	return true;
}

// Uploads the parser's default constants, or zero when there are none.
static void _upload_default(GLint p_location, ShaderLanguage::DataType p_type, const Vector<ShaderLanguage::ConstantNode::Value> &p_values) {
	typedef ShaderLanguage SL;
	// This test and the matrix tests below rely on the order of the type enum, with the matrix
	// types next to each other.
	if (p_type > SL::TYPE_SAMPLERCUBE || p_type == SL::TYPE_VOID) {
		REPORT_ERROR("ShaderNode type missing, bug?");
		return;
	}
	// Matrices are counted by their side squared: for TYPE_MAT3 that is (1 + 2) * (1 + 2) = 9.
	const int count = p_type >= SL::TYPE_MAT2 && p_type <= SL::TYPE_MAT4 ? (p_type - SL::TYPE_MAT2 + 2) * (p_type - SL::TYPE_MAT2 + 2) : SL::get_cardinality(p_type);
	// All or nothing: with fewer constants than the type needs, none is used and zeros are
	// uploaded.
	const bool has = p_values.size() >= count;
	const SL::DataType scalar = SL::get_scalar_type(p_type);

	if (p_type >= SL::TYPE_MAT2 && p_type <= SL::TYPE_MAT4) {
		GLfloat matrix[16] = {};
		for (int i = 0; has && i < count; i++) {
			matrix[i] = p_values[i].real;
		}
		if (p_type == SL::TYPE_MAT2) {
			glUniformMatrix2fv(p_location, 1, GL_FALSE, matrix);
		} else if (p_type == SL::TYPE_MAT3) {
			glUniformMatrix3fv(p_location, 1, GL_FALSE, matrix);
		} else {
			glUniformMatrix4fv(p_location, 1, GL_FALSE, matrix);
		}
		return;
	}
	if (scalar == SL::TYPE_FLOAT) {
		GLfloat v[4] = {};
		for (int i = 0; has && i < count; i++) {
			v[i] = p_values[i].real;
		}
		switch (count) {
			case 1:
				glUniform1f(p_location, v[0]);
				break;
			case 2:
				glUniform2f(p_location, v[0], v[1]);
				break;
			case 3:
				glUniform3f(p_location, v[0], v[1], v[2]);
				break;
			default:
				glUniform4f(p_location, v[0], v[1], v[2], v[3]);
				break;
		}
		return;
	}
	GLint v[4] = {};
	for (int i = 0; has && i < count; i++) {
		// Booleans go up as the integers 0 and 1, which glUniform accepts for bool uniforms.
		v[i] = scalar == SL::TYPE_BOOL ? (p_values[i].boolean ? 1 : 0) : p_values[i].sint;
	}
	switch (count) {
		case 1:
			glUniform1i(p_location, v[0]);
			break;
		case 2:
			glUniform2i(p_location, v[0], v[1]);
			break;
		case 3:
			glUniform3i(p_location, v[0], v[1], v[2]);
			break;
		default:
			glUniform4i(p_location, v[0], v[1], v[2], v[3]);
			break;
	}
}

void ShaderGLES2::use_material(void *p_material) {
	RasterizerStorageGLES2::Material *material = (RasterizerStorageGLES2::Material *)p_material;
	if (!material || !material->shader) {
		return;
	}
	// Looks the version up by version_key, the key of the last bind(), and not by conditionals
	// requested since. A version that failed to build is skipped.
	Version **found = version_map.getptr(version_key.key);
	Version *v = found ? *found : nullptr;
	if (!v || !v->ok) {
		return;
	}

	for (Map<StringName, ShaderLanguage::ShaderNode::Uniform>::Element *e = material->shader->uniforms.front(); e; e = e->next()) {
		// Textures have an order of 0 or more; their units were set when the program was built, so
		// only plain values are uploaded here.
		if (e->get().texture_order >= 0) {
			continue;
		}
		const Map<StringName, GLint>::Element *location = v->custom_uniform_locations.find(e->key());
		// A location of -1 means that the linked program does not use the uniform, so there is
		// nothing to set.
		if (!location || location->get() < 0) {
			continue;
		}
		const Map<StringName, Variant>::Element *value = material->params.find(e->key());
		// Each remaining uniform gets a value on every call, its default if need be, because the
		// program still holds what the previous material uploaded.
		if (!value || !_upload_variant(location->get(), e->get().type, value->get())) {
			_upload_default(location->get(), e->get().type, e->get().default_value);
		}
	}
}
