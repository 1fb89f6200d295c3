// Code completion: the same parse as a compile over a text holding the
// cursor mark, then the names or the call hint that the place of the cursor
// asks for.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"

// Wraps the argument under the cursor in call hints.
static const CharType HINT_MARK = 0xFFFF;

// Parses the text, then answers from the completion state the parser left behind: its kind, block,
// line, function and argument. Names go to r_options, and a call hint goes to r_call_hint.
Error ShaderLanguage::complete(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types, List<String> *r_options, String &r_call_hint) {
	_begin_parse(p_code);

	// What was found up to a failure still completes.
	Error err = _parse_shader(p_functions, p_render_modes, p_shader_types);
	// Text being edited is often incomplete, so a failed parse is reported but does not end the
	// completion.
	if (err != OK) {
		REPORT_ERROR("Failed to parse shader");
	}

	switch (completion_type) {
		case COMPLETION_NONE: {
			return OK;
		}
		case COMPLETION_RENDER_MODE: {
			for (int i = 0; i < p_render_modes.size(); i++) {
				r_options->push_back(p_render_modes[i]);
			}
			return OK;
		}
		case COMPLETION_MAIN_FUNCTION: {
			for (const Map<StringName, FunctionInfo>::Element *E = p_functions.front(); E; E = E->next()) {
				r_options->push_back(E->key());
			}
			return OK;
		}
		case COMPLETION_IDENTIFIER:
		case COMPLETION_FUNCTION_CALL: {
			const bool comp_ident = completion_type == COMPLETION_IDENTIFIER;
			// The set merges duplicates, so a built-in with many overloads is offered once, as in
			// "sin(", and a name found in several scopes appears once.
			Set<String> matches;
			StringName skip_function;

			for (const BlockNode *block = completion_block; block; block = block->parent_block) {
				if (comp_ident) {
					for (const Map<StringName, BlockNode::Variable>::Element *E = block->variables.front(); E; E = E->next()) {
						// Only what is declared above the cursor.
						if (E->get().line < completion_line) {
							matches.insert(E->key());
						}
					}
				}
				if (block->parent_function) {
					if (comp_ident) {
						for (int i = 0; i < block->parent_function->arguments.size(); i++) {
							matches.insert(block->parent_function->arguments[i].name);
						}
					}
					// Remembers the function around the cursor. It is left out of the offered
					// functions below, since a function may not call itself, and its name also
					// selects the built-in variables.
					skip_function = block->parent_function->name;
				}
			}

			if (comp_ident && skip_function != StringName()) {
				// Only functions named in p_functions bring built-in variables. Inside a helper
				// function the lookup finds nothing and none are offered.
				const Map<StringName, FunctionInfo>::Element *entry = p_functions.find(skip_function);
				if (entry) {
					for (const Map<StringName, BuiltInInfo>::Element *E = entry->get().built_ins.front(); E; E = E->next()) {
						matches.insert(E->key());
					}
				}
			}

			if (comp_ident) {
				for (const Map<StringName, ShaderNode::Varying>::Element *E = shader->varyings.front(); E; E = E->next()) {
					matches.insert(E->key());
				}
				for (const Map<StringName, ShaderNode::Uniform>::Element *E = shader->uniforms.front(); E; E = E->next()) {
					matches.insert(E->key());
				}
			}

			for (int i = 0; i < shader->functions.size(); i++) {
				if (!shader->functions[i].callable || shader->functions[i].name == skip_function) {
					continue;
				}
				matches.insert(String(shader->functions[i].name) + "(");
			}

			for (int i = 0; builtin_func_defs[i].name; i++) {
				matches.insert(String(builtin_func_defs[i].name) + "(");
			}

			for (Set<String>::Element *E = matches.front(); E; E = E->next()) {
				r_options->push_back(E->get());
			}
			return OK;
		}
		case COMPLETION_CALL_ARGUMENTS: {
			// A user function is looked for first, and a match returns at once without listing
			// built-in overloads.
			for (int i = 0; i < shader->functions.size(); i++) {
				if (!shader->functions[i].callable || shader->functions[i].name != completion_function) {
					continue;
				}

				const FunctionNode *fn = shader->functions[i].function;
				String calltip = get_datatype_name(fn->return_type) + " " + String(fn->name) + "(";
				for (int j = 0; j < fn->arguments.size(); j++) {
					calltip += j > 0 ? ", " : " ";
					// For float f(float a, int b) with the cursor on the second argument, the hint
					// reads "float f( float a, int b )" with a mark on both sides of "int b".
					if (j == completion_argument) {
						calltip += HINT_MARK;
					}
					calltip += get_datatype_name(fn->arguments[j].type) + " " + String(fn->arguments[j].name);
					if (j == completion_argument) {
						calltip += HINT_MARK;
					}
				}
				if (fn->arguments.size()) {
					calltip += " ";
				}
				calltip += ")";

				r_call_hint = calltip;
				return OK;
			}

			// One line per overload of a built-in, in table order.
			String calltip;
			const String function = completion_function;
			for (int i = 0; builtin_func_defs[i].name; i++) {
				const BuiltinFuncDef &def = builtin_func_defs[i];
				if (function != def.name) {
					continue;
				}
				if (calltip.length()) {
					calltip += "\n";
				}
				calltip += get_datatype_name(def.rettype) + " " + def.name + "(";

				bool found_arg = false;
				for (int j = 0; j < 4; j++) {
					// A void slot ends the row. An overload with fewer arguments than the cursor
					// has reached is still listed, only without marks.
					if (def.args[j] == TYPE_VOID) {
						break;
					}
					calltip += j > 0 ? ", " : " ";
					if (j == completion_argument) {
						calltip += HINT_MARK;
					}
					calltip += get_datatype_name(def.args[j]);
					if (j == completion_argument) {
						calltip += HINT_MARK;
					}
					found_arg = true;
				}
				if (found_arg) {
					calltip += " ";
				}
				calltip += ")";
			}
			// A name that matches nothing leaves the hint empty.
			r_call_hint = calltip;
			return OK;
		}
		case COMPLETION_INDEX: {
			static const char colv[4] = { 'r', 'g', 'b', 'a' };
			static const char coordv[4] = { 'x', 'y', 'z', 'w' };

			// The limit is the number of components, or of columns for a matrix. Any other base
			// type keeps it at zero and gets no options.
			int limit = 0;
			switch (completion_base) {
				case TYPE_BVEC2:
				case TYPE_IVEC2:
				case TYPE_UVEC2:
				case TYPE_VEC2:
				case TYPE_MAT2:
					limit = 2;
					break;
				case TYPE_BVEC3:
				case TYPE_IVEC3:
				case TYPE_UVEC3:
				case TYPE_VEC3:
				case TYPE_MAT3:
					limit = 3;
					break;
				case TYPE_BVEC4:
				case TYPE_IVEC4:
				case TYPE_UVEC4:
				case TYPE_VEC4:
				case TYPE_MAT4:
					limit = 4;
					break;
				default: {
				}
			}

			// Both letter sets are offered in pairs: a vec2 gives r, x, g, y. The arrays hold four
			// letters, so the limit may not exceed four.
			for (int i = 0; i < limit; i++) {
				r_options->push_back(String::chr(colv[i]));
				r_options->push_back(String::chr(coordv[i]));
			}
			return ERR_PARSE_ERROR;
		}
	}

	return ERR_PARSE_ERROR;
}
