#pragma once

#include "servers/visual/shader_language.h"
#include "servers/visual_server.h"

// The vocabulary that differs between the three shader modes: each mode's
// entry functions with the built-in variables they see (read-only or not)
// and whether they may discard, the render modes it accepts, and the names
// that may follow "shader_type". The parser and completion take these tables
// as arguments; the GLES2 compiler fetches them for the mode it compiles.
//
// One instance, made by the server registration and deleted by its
// unregistration; built once and read-only afterwards, so any thread may read
// it without a lock.
class ShaderTypes {
	struct Type {
		Map<StringName, ShaderLanguage::FunctionInfo> functions;
		Vector<StringName> modes;
	};

	Map<DodazoRuzudu::ShaderMode, Type> shader_modes;
	Set<String> shader_types;

	static ShaderTypes *singleton;

	void _fill_spatial();
	void _fill_canvas_item();
	void _fill_particles();

public:
	static ShaderTypes *get_singleton();

	// An unknown mode answers empty tables.
	const Map<StringName, ShaderLanguage::FunctionInfo> &get_functions(DodazoRuzudu::ShaderMode p_mode) const;
	const Vector<StringName> &get_modes(DodazoRuzudu::ShaderMode p_mode) const;
	const Set<String> &get_types() const;

	ShaderTypes();
	~ShaderTypes();
};
