/*
 * Builds the tables that say what a shader of each mode may use: its entry functions, the built-in
 * variables they see with type and write access, and its render modes. Construction does all the
 * filling: one filler per mode passes static arrays to two helpers, which write them into that
 * mode's entry in shader_modes. The getters then hand out references into those tables without
 * copying. An instance has to be constructed before get_singleton() is of use, since the pointer
 * is null until then.
 */
#include "servers/visual/shader_types.h"

ShaderTypes *ShaderTypes::singleton = nullptr;

ShaderTypes *ShaderTypes::get_singleton() {
	return singleton;
}

// Looks up with find(), which leaves the map unchanged, unlike the operator[] in the fillers that
// creates missing entries. An unregistered mode yields a shared empty map, so callers can iterate
// or search the result without a null check. The reference for a known mode points into this
// object and must not outlive it.
const Map<StringName, ShaderLanguage::FunctionInfo> &ShaderTypes::get_functions(DodazoRuzudu::ShaderMode p_mode) const {
	// Static because it is returned by reference; an ordinary local would be gone once the
	// function returns.
	static const Map<StringName, ShaderLanguage::FunctionInfo> none;
	const Map<DodazoRuzudu::ShaderMode, Type>::Element *E = shader_modes.find(p_mode);
	return E ? E->get().functions : none;
}

const Vector<StringName> &ShaderTypes::get_modes(DodazoRuzudu::ShaderMode p_mode) const {
	static const Vector<StringName> none;
	const Map<DodazoRuzudu::ShaderMode, Type>::Element *E = shader_modes.find(p_mode);
	return E ? E->get().modes : none;
}

// This set is filled separately from shader_modes, so a name listed here does not by itself give a
// mode any functions.
const Set<String> &ShaderTypes::get_types() const {
	return shader_types;
}

// Rows of one entry function's built-ins: name, type, read-only.
namespace {
struct BuiltInRow {
	const char *name;
	ShaderLanguage::DataType type;
	bool constant;
};
} // namespace

// Creates the function's entry on first use through operator[], then writes each row under its
// name. A name repeated within the rows keeps the last type and access given.
static void _add_function(Map<StringName, ShaderLanguage::FunctionInfo> &r_functions, const char *p_name, bool p_can_discard, const BuiltInRow *p_rows, int p_count) {
	ShaderLanguage::FunctionInfo &info = r_functions[p_name];
	for (int i = 0; i < p_count; i++) {
		info.built_ins[p_rows[i].name] = ShaderLanguage::BuiltInInfo(p_rows[i].type, p_rows[i].constant);
	}
	// True for fragment and light functions, false for vertex ones, because discard drops a
	// fragment and a vertex stage has none to drop.
	info.can_discard = p_can_discard;
}

// Appends in table order without checking for duplicates. Running a filler twice would therefore
// list each mode twice, while the function tables would merely be rewritten with the same values.
static void _add_modes(Vector<StringName> &r_modes, const char *const *p_modes, int p_count) {
	for (int i = 0; i < p_count; i++) {
		r_modes.push_back(p_modes[i]);
	}
}

// Expands to two arguments, the array and its element count, matching the last two parameters of
// both helpers. It needs a real array in scope: with a plain pointer, sizeof would measure the
// pointer. For the three particle modes and 8-byte pointers it gives 24 / 8 = 3.
#define ROWS(m_array) m_array, int(sizeof(m_array) / sizeof(m_array[0]))

// Read-only and writable, for the tables.
static const bool RO = true;
// False means writable because the value ends up in BuiltInRow::constant.
static const bool RW = false;

typedef ShaderLanguage SL;

// Access belongs to the pair of function and name, not to the name alone. UV, for instance, is
// writable in vertex but read-only in fragment and light, so each function needs its own complete
// table.
void ShaderTypes::_fill_canvas_item() {
	static const BuiltInRow vertex[] = {
		{ "VERTEX", SL::TYPE_VEC2, RW },
		{ "UV", SL::TYPE_VEC2, RW },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "POINT_SIZE", SL::TYPE_FLOAT, RW },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "EXTRA_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "INSTANCE_CUSTOM", SL::TYPE_VEC4, RO },
		{ "AT_LIGHT_PASS", SL::TYPE_BOOL, RO },
		{ "TEXTURE_PIXEL_SIZE", SL::TYPE_VEC2, RO },
	};
	static const BuiltInRow fragment[] = {
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "NORMALMAP", SL::TYPE_VEC3, RW },
		{ "NORMALMAP_DEPTH", SL::TYPE_FLOAT, RW },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "TEXTURE_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "NORMAL_TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "SCREEN_UV", SL::TYPE_VEC2, RO },
		{ "SCREEN_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "AT_LIGHT_PASS", SL::TYPE_BOOL, RO },
		{ "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, RO },
	};
	// The light's own values, such as LIGHT_VEC and LIGHT_COLOR, can be changed here, whereas
	// NORMAL and COLOR, writable in fragment, are now read-only.
	static const BuiltInRow light[] = {
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "NORMAL", SL::TYPE_VEC3, RO },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RO },
		{ "TEXTURE", SL::TYPE_SAMPLER2D, RO },
		{ "TEXTURE_PIXEL_SIZE", SL::TYPE_VEC2, RO },
		{ "SCREEN_UV", SL::TYPE_VEC2, RO },
		{ "LIGHT_VEC", SL::TYPE_VEC2, RW },
		{ "LIGHT_HEIGHT", SL::TYPE_FLOAT, RW },
		{ "LIGHT_COLOR", SL::TYPE_VEC4, RW },
		{ "LIGHT_UV", SL::TYPE_VEC2, RO },
		{ "LIGHT", SL::TYPE_VEC4, RW },
		{ "SHADOW_COLOR", SL::TYPE_VEC4, RW },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
	};
	// A flat list of names: nothing here records that blend_mix and blend_add are alternatives.
	static const char *const modes[] = {
		"skip_vertex_transform",
		"blend_mix",
		"blend_add",
		"blend_sub",
		"blend_mul",
		"blend_premul_alpha",
		"blend_disabled",
		"unshaded",
		"light_only",
	};

	// Inserts an empty entry for the mode and fills it in place through the reference, so no
	// finished Type has to be copied into the map.
	Type &type = shader_modes[DodazoRuzudu::SHADER_CANVAS_ITEM];
	_add_function(type.functions, "vertex", false, ROWS(vertex));
	_add_function(type.functions, "fragment", true, ROWS(fragment));
	_add_function(type.functions, "light", true, ROWS(light));
	_add_modes(type.modes, ROWS(modes));
}

// Types also differ between modes: VERTEX is a vec3 here but a vec2 for canvas items, and LIGHT is
// a vec3 rather than a vec4. Rows can't be shared between modes by name.
void ShaderTypes::_fill_spatial() {
	static const BuiltInRow vertex[] = {
		{ "VERTEX", SL::TYPE_VEC3, RW },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "TANGENT", SL::TYPE_VEC3, RW },
		{ "BINORMAL", SL::TYPE_VEC3, RW },
		{ "POSITION", SL::TYPE_VEC4, RW },
		{ "UV", SL::TYPE_VEC2, RW },
		{ "UV2", SL::TYPE_VEC2, RW },
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "POINT_SIZE", SL::TYPE_FLOAT, RW },
		{ "INSTANCE_ID", SL::TYPE_INT, RO },
		{ "INSTANCE_CUSTOM", SL::TYPE_VEC4, RO },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RW },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RW },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RW },
		{ "MODELVIEW_MATRIX", SL::TYPE_MAT4, RW },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RW },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
		{ "OUTPUT_IS_SRGB", SL::TYPE_BOOL, RO },
	};
	// Surface results go to separate outputs such as ALBEDO and ALPHA, so COLOR is read-only here,
	// unlike in the canvas item fragment table. The matrices that vertex may write are read-only
	// from this point on, and MODELVIEW_MATRIX is absent.
	static const BuiltInRow fragment[] = {
		{ "VERTEX", SL::TYPE_VEC3, RO },
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "FRONT_FACING", SL::TYPE_BOOL, RO },
		{ "NORMAL", SL::TYPE_VEC3, RW },
		{ "TANGENT", SL::TYPE_VEC3, RW },
		{ "BINORMAL", SL::TYPE_VEC3, RW },
		{ "VIEW", SL::TYPE_VEC3, RO },
		{ "NORMALMAP", SL::TYPE_VEC3, RW },
		{ "NORMALMAP_DEPTH", SL::TYPE_FLOAT, RW },
		{ "UV", SL::TYPE_VEC2, RO },
		{ "UV2", SL::TYPE_VEC2, RO },
		{ "COLOR", SL::TYPE_VEC4, RO },
		{ "ALBEDO", SL::TYPE_VEC3, RW },
		{ "ALPHA", SL::TYPE_FLOAT, RW },
		{ "METALLIC", SL::TYPE_FLOAT, RW },
		{ "SPECULAR", SL::TYPE_FLOAT, RW },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RW },
		{ "RIM", SL::TYPE_FLOAT, RW },
		{ "RIM_TINT", SL::TYPE_FLOAT, RW },
		{ "CLEARCOAT", SL::TYPE_FLOAT, RW },
		{ "CLEARCOAT_GLOSS", SL::TYPE_FLOAT, RW },
		{ "ANISOTROPY", SL::TYPE_FLOAT, RW },
		{ "ANISOTROPY_FLOW", SL::TYPE_VEC2, RW },
		{ "SSS_STRENGTH", SL::TYPE_FLOAT, RW },
		{ "TRANSMISSION", SL::TYPE_VEC3, RW },
		{ "AO", SL::TYPE_FLOAT, RW },
		{ "AO_LIGHT_AFFECT", SL::TYPE_FLOAT, RW },
		{ "EMISSION", SL::TYPE_VEC3, RW },
		{ "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, RW },
		{ "DEPTH_TEXTURE", SL::TYPE_SAMPLER2D, RW },
		{ "DEPTH", SL::TYPE_FLOAT, RW },
		{ "SCREEN_UV", SL::TYPE_VEC2, RW },
		{ "POINT_COORD", SL::TYPE_VEC2, RO },
		{ "ALPHA_SCISSOR", SL::TYPE_FLOAT, RW },
		{ "OUTPUT_IS_SRGB", SL::TYPE_BOOL, RO },
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
	};
	// Only DIFFUSE_LIGHT and SPECULAR_LIGHT are writable; the material values set in fragment,
	// such as ALBEDO and ROUGHNESS, arrive as inputs.
	static const BuiltInRow light[] = {
		{ "WORLD_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "CAMERA_MATRIX", SL::TYPE_MAT4, RO },
		{ "PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "INV_PROJECTION_MATRIX", SL::TYPE_MAT4, RO },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "VIEWPORT_SIZE", SL::TYPE_VEC2, RO },
		{ "FRAGCOORD", SL::TYPE_VEC4, RO },
		{ "NORMAL", SL::TYPE_VEC3, RO },
		{ "VIEW", SL::TYPE_VEC3, RO },
		{ "LIGHT", SL::TYPE_VEC3, RO },
		{ "LIGHT_COLOR", SL::TYPE_VEC3, RO },
		{ "ATTENUATION", SL::TYPE_VEC3, RO },
		{ "ALBEDO", SL::TYPE_VEC3, RO },
		{ "TRANSMISSION", SL::TYPE_VEC3, RO },
		{ "ROUGHNESS", SL::TYPE_FLOAT, RO },
		{ "DIFFUSE_LIGHT", SL::TYPE_VEC3, RW },
		{ "SPECULAR_LIGHT", SL::TYPE_VEC3, RW },
		{ "OUTPUT_IS_SRGB", SL::TYPE_BOOL, RO },
	};
	static const char *const modes[] = {
		"blend_mix",
		"blend_add",
		"blend_sub",
		"blend_mul",
		"depth_draw_opaque",
		"depth_draw_always",
		"depth_draw_never",
		"depth_draw_alpha_prepass",
		"depth_test_disable",
		"cull_back",
		"cull_front",
		"cull_disabled",
		"unshaded",
		"diffuse_lambert",
		"diffuse_lambert_wrap",
		"diffuse_oren_nayar",
		"diffuse_burley",
		"diffuse_toon",
		"specular_schlick_ggx",
		"specular_blinn",
		"specular_phong",
		"specular_toon",
		"specular_disabled",
		"skip_vertex_transform",
		"world_vertex_coords",
		"ensure_correct_normals",
		"shadows_disabled",
		"ambient_light_disabled",
		"vertex_lighting",
	};

	Type &type = shader_modes[DodazoRuzudu::SHADER_SPATIAL];
	_add_function(type.functions, "vertex", false, ROWS(vertex));
	_add_function(type.functions, "fragment", true, ROWS(fragment));
	_add_function(type.functions, "light", true, ROWS(light));
	_add_modes(type.modes, ROWS(modes));
}

// Registers a vertex function alone, so looking up "fragment" or "light" in this mode's functions
// finds nothing. The particle's state, such as VELOCITY, TRANSFORM and CUSTOM, is writable, while
// timing and identity values are read-only.
void ShaderTypes::_fill_particles() {
	static const BuiltInRow vertex[] = {
		{ "COLOR", SL::TYPE_VEC4, RW },
		{ "VELOCITY", SL::TYPE_VEC3, RW },
		{ "MASS", SL::TYPE_FLOAT, RW },
		{ "ACTIVE", SL::TYPE_BOOL, RW },
		{ "RESTART", SL::TYPE_BOOL, RO },
		{ "CUSTOM", SL::TYPE_VEC4, RW },
		{ "TRANSFORM", SL::TYPE_MAT4, RW },
		{ "TIME", SL::TYPE_FLOAT, RO },
		{ "LIFETIME", SL::TYPE_FLOAT, RO },
		{ "DELTA", SL::TYPE_FLOAT, RO },
		{ "NUMBER", SL::TYPE_UINT, RO },
		{ "INDEX", SL::TYPE_INT, RO },
		{ "EMISSION_TRANSFORM", SL::TYPE_MAT4, RO },
		{ "RANDOM_SEED", SL::TYPE_UINT, RO },
	};
	static const char *const modes[] = {
		"disable_force",
		"disable_velocity",
		"keep_data",
	};

	Type &type = shader_modes[DodazoRuzudu::SHADER_PARTICLES];
	_add_function(type.functions, "vertex", false, ROWS(vertex));
	_add_modes(type.modes, ROWS(modes));
}

// The fillers can run in any order, as each touches only its own mode's entry. The singleton is
// set before they run, so it briefly refers to an object whose tables are still empty.
ShaderTypes::ShaderTypes() {
	singleton = this;

	_fill_spatial();
	_fill_canvas_item();
	_fill_particles();

	// These names must be kept in step with the fillers by hand: a new mode needs both a filler
	// call above and a name here.
	shader_types.insert("spatial");
	shader_types.insert("canvas_item");
	shader_types.insert("particles");
}

// Clears the pointer only if it still refers to this object. If A is built and then B, destroying
// A leaves B registered.
ShaderTypes::~ShaderTypes() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
