#pragma once

#include "core/pair.h"
#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

// Turns a user shader of one mode into GLSL ES 1.00 pieces (globals and the
// bodies of vertex, fragment and light) that the program cache splices into
// the mode's built-in program. Built-ins are renamed to the names the
// built-in texts use, the optional features they need come back as define
// lines, and the caller's flags learn which built-ins, render modes and
// discard the shader uses. One compiler serves the back end, on the thread
// that updates shaders.
class ShaderCompilerGLES2 {
public:
	enum {
		// What a stage may hold with every user function call written out in
		// place (the sum over the functions it reaches): about a second of
		// Mesa's GLSL compiler for straight code, far above real shaders.
		MAX_EXPANDED_NODES = 131072,
	};

	struct IdentifierActions {
		Map<StringName, Pair<int *, int>> render_mode_values;
		Map<StringName, bool *> render_mode_flags;
		Map<StringName, bool *> usage_flags;
		Map<StringName, bool *> write_flags;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> *uniforms = nullptr;
	};

	struct GeneratedCode {
		Vector<CharString> custom_defines;
		Vector<StringName> uniforms;
		Vector<StringName> texture_uniforms;
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;

		String vertex_global;
		String vertex;
		String fragment_global;
		String fragment;
		String light;

		bool uses_fragment_time = false;
		bool uses_vertex_time = false;
	};

private:
	ShaderLanguage parser;

	struct DefaultIdentifierActions {
		Map<StringName, String> renames;
		Map<StringName, String> render_mode_defines;
		Map<StringName, String> usage_defines;
	};

	StringName current_func_name;
	StringName vertex_name;
	StringName fragment_name;
	StringName light_name;
	StringName time_name;

	Set<StringName> used_name_defines;
	Set<StringName> used_flags;
	Set<StringName> used_render_mode_defines;
	Set<StringName> internal_functions;
	// Built-ins of the shading language that GLSL ES 1.00 lacks, called in
	// the shader being compiled; each is written as a helper (es2_helper_text).
	Set<StringName> used_es2_helpers;

	DefaultIdentifierActions actions[DodazoRuzudu::SHADER_MAX];

	// GL_MAX_VARYING_VECTORS of the GPU; 0 until the storage reads it.
	int max_varying_vectors = 0;
	String _too_many_varyings(const ShaderLanguage::ShaderNode *p_shader) const;
	// GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS of the GPU; 0 until the storage reads it.
	int max_texture_units = 0;
	String _too_many_samplers(const ShaderLanguage::ShaderNode *p_shader) const;

	void _dump_function_deps(ShaderLanguage::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added);
	String _dump_node_code(ShaderLanguage::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_assigning);

public:
	// The GLSL name of a user identifier.
	static String mkid(const String &p_id);
	// The GLSL text of a constant: floats with 9 significant digits.
	static String get_constant_text(ShaderLanguage::DataType p_type, const Vector<ShaderLanguage::ConstantNode::Value> &p_values);
	static String float_text(double p_value);
	// The helpers that stand in for a missing built-in, one per vector
	// size, named "es2_" and the built-in; empty for a name that needs none.
	static String es2_helper_text(const String &p_name);

	// Shaders whose varyings pass what the GPU carries are refused.
	void set_max_varying_vectors(int p_vectors);
	// Shaders with more sampler uniforms than the GPU has units are refused.
	void set_max_texture_units(int p_units);

	Error compile(DodazoRuzudu::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code);

	ShaderCompilerGLES2();
};
