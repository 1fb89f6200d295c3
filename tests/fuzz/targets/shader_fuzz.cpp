// The shading language over arbitrary text (bytes taken as UTF-8 when they
// are, else one character each): the type read from the text's head, a parse
// in each of the three modes, then completion in the text's own mode with the
// cursor at a place the input chooses. What parses in a mode is also
// translated to GLSL ES for that mode.
#include "fuzz_target.h"

#include "core/os/memory.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(shader) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}

	String type = ShaderLanguage::get_shader_type(text);

	ShaderTypes *types = memnew(ShaderTypes);
	const DodazoRuzudu::ShaderMode modes[] = { DodazoRuzudu::SHADER_SPATIAL, DodazoRuzudu::SHADER_CANVAS_ITEM, DodazoRuzudu::SHADER_PARTICLES };

	ShaderLanguage sl;
	ShaderCompilerGLES2 *compiler = memnew(ShaderCompilerGLES2);
	for (DodazoRuzudu::ShaderMode mode : modes) {
		Error err = sl.compile(text, types->get_functions(mode), types->get_modes(mode), types->get_types());
		// A parse succeeds with a tree and no error, or fails with an error text.
		if ((err == OK) != sl.get_error_text().empty() || (err == OK && !sl.get_shader())) {
			abort();
		}
		if (err == OK) {
			Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
			bool flag = false;
			int value = 0;
			ShaderCompilerGLES2::IdentifierActions actions;
			actions.uniforms = &uniforms;
			actions.usage_flags["TIME"] = &flag;
			actions.usage_flags["DISCARD"] = &flag;
			actions.write_flags["VERTEX"] = &flag;
			actions.render_mode_values["blend_add"] = Pair<int *, int>(&value, 1);
			ShaderCompilerGLES2::GeneratedCode code;
			// The same text parsed again must translate, or be refused for
			// using what GLSL ES 1.00 lacks (never in particles mode).
			Error translated = compiler->compile(mode, text, &actions, "fuzz", code);
			if (translated != OK && (translated != ERR_UNAVAILABLE || mode == DodazoRuzudu::SHADER_PARTICLES)) {
				abort();
			}
		}
	}
	memdelete(compiler);

	DodazoRuzudu::ShaderMode mode = DodazoRuzudu::SHADER_CANVAS_ITEM;
	if (type == "spatial") {
		mode = DodazoRuzudu::SHADER_SPATIAL;
	} else if (type == "particles") {
		mode = DodazoRuzudu::SHADER_PARTICLES;
	}
	int at = size ? int(data[size - 1]) * 257 % (text.length() + 1) : 0;
	String with_cursor = text.substr(0, at) + String::chr(CharType(0xFFFF)) + text.substr(at, text.length() - at);
	List<String> options;
	String call_hint;
	sl.complete(with_cursor, types->get_functions(mode), types->get_modes(mode), types->get_types(), &options, call_hint);

	memdelete(types);
	return 0;
}
