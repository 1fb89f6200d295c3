#include "drivers/gles2/shader_compiler_gles2.h"

#include "core/print_string.h"
#include "core/project_settings.h"
#include "drivers/gles2/shader_gles2.h"
#include "servers/visual/shader_types.h"

#include <cstdio>

typedef ShaderLanguage SL;

// GLSL ES 1.00 has neither the hyperbolic functions nor round, which the
// shading language offers (Mesa: "no function with name 'sinh'"). Calls are
// renamed to helpers of exact formulas; tanh goes through exp(-2|x|), which
// stays finite where the quotient of two exponentials would overflow.
String ShaderCompilerGLES2::es2_helper_text(const String &p_name) {
	const char *body = nullptr;
	if (p_name == "sinh") {
		body = "return 0.5 * (exp(x) - exp(-x));";
	} else if (p_name == "cosh") {
		body = "return 0.5 * (exp(x) + exp(-x));";
	} else if (p_name == "tanh") {
		body = "T e = exp(-2.0 * abs(x)); return sign(x) * (T(1.0) - e) / (T(1.0) + e);";
	} else if (p_name == "round") {
		body = "return floor(x + T(0.5));";
	}
	if (!body) {
		return String();
	}
	static const char *types[4] = { "float", "vec2", "vec3", "vec4" };
	String text;
	for (int i = 0; i < 4; i++) {
		text += String(types[i]) + " es2_" + p_name + "(" + types[i] + " x) { " + String(body).replace("T(", String(types[i]) + "(").replace("T e", String(types[i]) + " e") + " }\n";
	}
	return text;
}

String ShaderCompilerGLES2::mkid(const String &p_id) {
	return ShaderGLES2::mkid(p_id);
}

static String _mktab(int p_level) {
	String tab;
	for (int i = 0; i < p_level; i++) {
		tab += "\t";
	}
	return tab;
}

static String _prestr(SL::DataPrecision p_precision) {
	switch (p_precision) {
		case SL::PRECISION_LOWP:
			return "lowp ";
		case SL::PRECISION_MEDIUMP:
			return "mediump ";
		case SL::PRECISION_HIGHP:
			return "highp ";
		default:
			return "";
	}
}

// GLSL ES 1.00 gives bool types no precision and refuses a qualifier on them
// ("precision qualifiers apply only to floating point, integer and opaque
// types"), so one written for a bool is left out.
static String _prestr(SL::DataPrecision p_precision, SL::DataType p_type) {
	return SL::get_scalar_type(p_type) == SL::TYPE_BOOL ? String() : _prestr(p_precision);
}

// GLSL ES 1.00 has no unsigned types: they are written as their int forms.
static SL::DataType _glsl_type(SL::DataType p_type) {
	if (p_type >= SL::TYPE_UINT && p_type <= SL::TYPE_UVEC4) {
		return SL::DataType(p_type - SL::TYPE_UINT + SL::TYPE_INT);
	}
	return p_type;
}

static String _typestr(SL::DataType p_type) {
	return SL::get_datatype_name(_glsl_type(p_type));
}

static String _qualstr(SL::ArgumentQualifier p_qualifier) {
	switch (p_qualifier) {
		case SL::ARGUMENT_QUALIFIER_IN:
			return "in ";
		case SL::ARGUMENT_QUALIFIER_OUT:
			return "out ";
		case SL::ARGUMENT_QUALIFIER_INOUT:
			return "inout ";
	}
	return "";
}

static bool _is_integer_type(SL::DataType p_type) {
	return (p_type >= SL::TYPE_INT && p_type <= SL::TYPE_UVEC4);
}

// The float type of the same width, for the integer remainder written
// through mod().
static String _float_type_for(SL::DataType p_type) {
	const int cardinality = SL::get_cardinality(p_type);
	return cardinality == 1 ? String("float") : "vec" + itos(cardinality);
}

String ShaderCompilerGLES2::float_text(double p_value) {
	// GLSL has no literal for infinity: the largest float stands for it, so
	// what compares or clamps against it still does.
	if (Math::is_inf(p_value)) {
		return p_value > 0 ? "3.40282347e+38" : "-3.40282347e+38";
	}
	// Nine significant digits carry every float exactly.
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%.9g", p_value);
	String text = buffer;
	if (text.find(".") == -1 && text.find("e") == -1) {
		text += ".0";
	}
	return text;
}

String ShaderCompilerGLES2::get_constant_text(SL::DataType p_type, const Vector<SL::ConstantNode::Value> &p_values) {
	switch (p_type) {
		case SL::TYPE_BOOL:
			return p_values[0].boolean ? "true" : "false";
		case SL::TYPE_BVEC2:
		case SL::TYPE_BVEC3:
		case SL::TYPE_BVEC4: {
			String text = "bvec" + itos(p_type - SL::TYPE_BOOL + 1) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += p_values[i].boolean ? "true" : "false";
			}
			return text + ")";
		}
		case SL::TYPE_INT:
			return itos(p_values[0].sint);
		case SL::TYPE_UINT:
			return itos(p_values[0].uint);
		case SL::TYPE_IVEC2:
		case SL::TYPE_IVEC3:
		case SL::TYPE_IVEC4:
		case SL::TYPE_UVEC2:
		case SL::TYPE_UVEC3:
		case SL::TYPE_UVEC4: {
			const bool unsigned_type = p_type >= SL::TYPE_UVEC2;
			String text = "ivec" + itos(SL::get_cardinality(p_type)) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += unsigned_type ? itos(p_values[i].uint) : itos(p_values[i].sint);
			}
			return text + ")";
		}
		case SL::TYPE_FLOAT:
			return float_text(p_values[0].real);
		case SL::TYPE_VEC2:
		case SL::TYPE_VEC3:
		case SL::TYPE_VEC4:
		case SL::TYPE_MAT2:
		case SL::TYPE_MAT3:
		case SL::TYPE_MAT4: {
			String text = (p_type >= SL::TYPE_MAT2 ? "mat" + itos(p_type - SL::TYPE_MAT2 + 2) : "vec" + itos(p_type - SL::TYPE_FLOAT + 1)) + "(";
			for (int i = 0; i < p_values.size(); i++) {
				if (i > 0) {
					text += ",";
				}
				text += float_text(p_values[i].real);
			}
			return text + ")";
		}
		default:
			FAIL_NOW_V(String());
	}
}

// A swizzle that mixes the xyzw, rgba and stpq sets is refused by GLSL;
// written in xyzw it means the same.
static String _swizzle_text(const String &p_name) {
	int sets = 0;
	for (int i = 0; i < p_name.length(); i++) {
		switch (p_name[i]) {
			case 'x':
			case 'y':
			case 'z':
			case 'w':
				sets |= 1;
				break;
			case 'r':
			case 'g':
			case 'b':
			case 'a':
				sets |= 2;
				break;
			case 's':
			case 't':
			case 'p':
			case 'q':
				sets |= 4;
				break;
			default:
				return p_name;
		}
	}
	if (sets == 1 || sets == 2 || sets == 4) {
		return p_name;
	}
	String text;
	for (int i = 0; i < p_name.length(); i++) {
		switch (p_name[i]) {
			case 'x':
			case 'r':
			case 's':
				text += "x";
				break;
			case 'y':
			case 'g':
			case 't':
				text += "y";
				break;
			case 'z':
			case 'b':
			case 'p':
				text += "z";
				break;
			default:
				text += "w";
				break;
		}
	}
	return text;
}

void ShaderCompilerGLES2::_dump_function_deps(SL::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added) {
	const SL::ShaderNode::Function *for_func = p_node->find_function(p_for_func);
	FAIL_IF(!for_func);

	// Callees before callers, depth first. The walk keeps its own stack: a
	// generated shader can chain tens of thousands of functions, each calling
	// the one above it, and a call per link would run out of the thread's
	// stack. The parser rules out recursion, so no function is on the stack
	// twice and the walk ends.
	struct Pending {
		const SL::ShaderNode::Function *function;
		const Set<StringName>::Element *next_use;
	};
	Vector<Pending> stack;
	stack.push_back({ for_func, for_func->uses_function.front() });
	while (stack.size()) {
		Pending &top = stack.write_proxy[stack.size() - 1];
		const Set<StringName>::Element *use = top.next_use;
		if (use) {
			top.next_use = use->next();
			if (r_added.has(use->get())) {
				continue;
			}
			const SL::ShaderNode::Function *callee = p_node->find_function(use->get());
			FAIL_IF(!callee);
			stack.push_back({ callee, callee->uses_function.front() });
			continue;
		}

		const SL::FunctionNode *fnode = top.function->function;
		stack.resize_shrink(stack.size() - 1);
		if (stack.empty()) {
			break; // The function asked for is written by the caller.
		}

		String header = _typestr(fnode->return_type) + " " + mkid(fnode->name) + "(";
		for (int i = 0; i < fnode->arguments.size(); i++) {
			if (i > 0) {
				header += ", ";
			}
			header += _qualstr(fnode->arguments[i].qualifier) + _prestr(fnode->arguments[i].precision, fnode->arguments[i].type) + _typestr(fnode->arguments[i].type) + " " + mkid(fnode->arguments[i].name);
		}
		header += ")\n";

		r_to_add += "\n";
		r_to_add += header;
		const Map<StringName, String>::Element *code = p_func_code.find(fnode->name);
		if (code) {
			r_to_add += code->get();
		}
		r_added.insert(fnode->name);
	}
}

String ShaderCompilerGLES2::_dump_node_code(SL::Node *p_node, int p_level, GeneratedCode &r_gen_code, IdentifierActions &p_actions, const DefaultIdentifierActions &p_default_actions, bool p_assigning) {
	String code;

	switch (p_node->type) {
		case SL::Node::TYPE_SHADER: {
			SL::ShaderNode *snode = (SL::ShaderNode *)p_node;

			for (int i = 0; i < snode->render_modes.size(); i++) {
				const StringName &mode = snode->render_modes[i];
				if (p_default_actions.render_mode_defines.has(mode) && !used_render_mode_defines.has(mode)) {
					r_gen_code.custom_defines.push_back(p_default_actions.render_mode_defines[mode].utf8());
					used_render_mode_defines.insert(mode);
				}
				if (p_actions.render_mode_flags.has(mode)) {
					*p_actions.render_mode_flags[mode] = true;
				}
				if (p_actions.render_mode_values.has(mode)) {
					Pair<int *, int> &value = p_actions.render_mode_values[mode];
					*value.first = value.second;
				}
			}

			int max_texture_uniforms = 0;
			int max_uniforms = 0;
			for (Map<StringName, SL::ShaderNode::Uniform>::Element *e = snode->uniforms.front(); e; e = e->next()) {
				if (SL::is_sampler_type(e->get().type)) {
					max_texture_uniforms++;
				} else {
					max_uniforms++;
				}
			}
			FAIL_IF_V(r_gen_code.texture_uniforms.resize(max_texture_uniforms) != OK, String());
			FAIL_IF_V(r_gen_code.texture_hints.resize(max_texture_uniforms) != OK, String());
			FAIL_IF_V(r_gen_code.uniforms.resize(max_uniforms) != OK, String());

			// A uniform is declared in both stages, whose default precisions
			// differ (high in the vertex stage, medium in the fragment one);
			// the two declarations must agree or the program does not link.
			// One written without a precision takes the highest the fragment
			// stage has.
			String vertex_global = "#ifdef GL_FRAGMENT_PRECISION_HIGH\n#define MATERIAL_UNIFORM_PRECISION highp\n#else\n#define MATERIAL_UNIFORM_PRECISION mediump\n#endif\n";
			String fragment_global = vertex_global;

			for (Map<StringName, SL::ShaderNode::Uniform>::Element *e = snode->uniforms.front(); e; e = e->next()) {
				const SL::ShaderNode::Uniform &uniform = e->get();
				String precision = _prestr(uniform.precision, uniform.type);
				if (precision.empty() && uniform.type != SL::TYPE_BOOL && uniform.type != SL::TYPE_BVEC2 && uniform.type != SL::TYPE_BVEC3 && uniform.type != SL::TYPE_BVEC4 && !SL::is_sampler_type(uniform.type)) {
					precision = "MATERIAL_UNIFORM_PRECISION ";
				}
				String line = "uniform " + precision + _typestr(uniform.type) + " " + mkid(e->key()) + ";\n";
				vertex_global += line;
				fragment_global += line;

				if (SL::is_sampler_type(uniform.type)) {
					if (uniform.texture_order >= 0 && uniform.texture_order < max_texture_uniforms) {
						r_gen_code.texture_uniforms.set(uniform.texture_order, e->key());
						r_gen_code.texture_hints.set(uniform.texture_order, uniform.hint);
					}
				} else if (uniform.order >= 0 && uniform.order < max_uniforms) {
					r_gen_code.uniforms.set(uniform.order, e->key());
				}

				if (p_actions.uniforms) {
					(*p_actions.uniforms)[e->key()] = uniform;
				}
			}

			for (Map<StringName, SL::ShaderNode::Varying>::Element *e = snode->varyings.front(); e; e = e->next()) {
				String line = "varying " + _prestr(e->get().precision) + _typestr(e->get().type) + " " + mkid(e->key()) + ";\n";
				vertex_global += line;
				fragment_global += line;
			}

			Map<StringName, String> function_code;
			for (int i = 0; i < snode->functions.size(); i++) {
				SL::FunctionNode *fnode = snode->functions[i].function;
				current_func_name = fnode->name;
				function_code[fnode->name] = _dump_node_code(fnode->body, 1, r_gen_code, p_actions, p_default_actions, p_assigning);
			}

			// Before the user's functions, which may call them.
			for (Set<StringName>::Element *e = used_es2_helpers.front(); e; e = e->next()) {
				const String helper = es2_helper_text(e->get());
				vertex_global += helper;
				fragment_global += helper;
			}

			Set<StringName> added_vertex;
			Set<StringName> added_fragment;
			for (int i = 0; i < snode->functions.size(); i++) {
				SL::FunctionNode *fnode = snode->functions[i].function;
				current_func_name = fnode->name;
				if (fnode->name == vertex_name) {
					_dump_function_deps(snode, fnode->name, function_code, vertex_global, added_vertex);
					r_gen_code.vertex = function_code[vertex_name];
				} else if (fnode->name == fragment_name) {
					_dump_function_deps(snode, fnode->name, function_code, fragment_global, added_fragment);
					r_gen_code.fragment = function_code[fragment_name];
				} else if (fnode->name == light_name) {
					_dump_function_deps(snode, fnode->name, function_code, fragment_global, added_fragment);
					r_gen_code.light = function_code[light_name];
				}
			}

			r_gen_code.vertex_global = vertex_global;
			r_gen_code.fragment_global = fragment_global;
		} break;

		case SL::Node::TYPE_FUNCTION: {
		} break;

		case SL::Node::TYPE_BLOCK: {
			SL::BlockNode *bnode = (SL::BlockNode *)p_node;
			if (!bnode->single_statement) {
				code += _mktab(p_level - 1) + "{\n";
			}
			for (List<SL::Node *>::Element *e = bnode->statements.front(); e; e = e->next()) {
				String statement = _dump_node_code(e->get(), p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
				if (e->get()->type == SL::Node::TYPE_CONTROL_FLOW || bnode->single_statement) {
					code += statement;
				} else {
					code += _mktab(p_level) + statement + ";\n";
				}
			}
			if (!bnode->single_statement) {
				code += _mktab(p_level - 1) + "}\n";
			}
		} break;

		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			SL::VariableDeclarationNode *vdnode = (SL::VariableDeclarationNode *)p_node;
			code += _prestr(vdnode->precision, vdnode->datatype) + _typestr(vdnode->datatype);
			for (int i = 0; i < vdnode->declarations.size(); i++) {
				if (i > 0) {
					code += ",";
				}
				code += " " + mkid(vdnode->declarations[i].name);
				if (vdnode->declarations[i].initializer) {
					code += " = " + _dump_node_code(vdnode->declarations[i].initializer, p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
				}
			}
		} break;

		case SL::Node::TYPE_VARIABLE: {
			SL::VariableNode *vnode = (SL::VariableNode *)p_node;

			if (p_assigning && p_actions.write_flags.has(vnode->name)) {
				*p_actions.write_flags[vnode->name] = true;
			}

			if (p_default_actions.usage_defines.has(vnode->name) && !used_name_defines.has(vnode->name)) {
				String define = p_default_actions.usage_defines[vnode->name];
				if (define.begins_with("@")) {
					define = p_default_actions.usage_defines[StringName(define.substr(1, define.length()))];
				}
				r_gen_code.custom_defines.push_back(define.utf8());
				used_name_defines.insert(vnode->name);
			}

			if (p_actions.usage_flags.has(vnode->name) && !used_flags.has(vnode->name)) {
				*p_actions.usage_flags[vnode->name] = true;
				used_flags.insert(vnode->name);
			}

			if (p_default_actions.renames.has(vnode->name)) {
				code = p_default_actions.renames[vnode->name];
			} else {
				code = mkid(vnode->name);
			}

			if (vnode->name == time_name) {
				if (current_func_name == vertex_name) {
					r_gen_code.uses_vertex_time = true;
				}
				if (current_func_name == fragment_name || current_func_name == light_name) {
					r_gen_code.uses_fragment_time = true;
				}
			}
		} break;

		case SL::Node::TYPE_CONSTANT: {
			SL::ConstantNode *cnode = (SL::ConstantNode *)p_node;
			return get_constant_text(cnode->datatype, cnode->values);
		}

		case SL::Node::TYPE_OPERATOR: {
			SL::OperatorNode *onode = (SL::OperatorNode *)p_node;

			switch (onode->op) {
				case SL::OP_ASSIGN:
				case SL::OP_ASSIGN_ADD:
				case SL::OP_ASSIGN_SUB:
				case SL::OP_ASSIGN_MUL:
				case SL::OP_ASSIGN_DIV:
				case SL::OP_ASSIGN_SHIFT_LEFT:
				case SL::OP_ASSIGN_SHIFT_RIGHT:
				case SL::OP_ASSIGN_BIT_AND:
				case SL::OP_ASSIGN_BIT_OR:
				case SL::OP_ASSIGN_BIT_XOR: {
					// Operands in order: their define lines and flags follow the text.
					const String a = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, true);
					const String b = _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code = a + " " + SL::get_operator_text(onode->op) + " " + b;
				} break;

				case SL::OP_ASSIGN_MOD: {
					const String a = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, true);
					const String b = _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					const SL::DataType type = onode->arguments[0]->get_datatype();
					if (_is_integer_type(type)) {
						const String ftype = _float_type_for(type);
						code = a + " = " + _typestr(type) + "(mod(" + ftype + "(" + a + "), " + ftype + "(" + b + ")))";
					} else {
						code = a + " = mod(" + a + ", " + b + ")";
					}
				} break;

				case SL::OP_BIT_INVERT:
				case SL::OP_NEGATE:
				case SL::OP_NOT:
				case SL::OP_DECREMENT:
				case SL::OP_INCREMENT: {
					const String a = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					// A minus before a negative operand would read as a decrement.
					if (onode->op == SL::OP_NEGATE && a.begins_with("-")) {
						code = "-(" + a + ")";
					} else {
						code = SL::get_operator_text(onode->op) + a;
					}
				} break;

				case SL::OP_POST_DECREMENT:
				case SL::OP_POST_INCREMENT:
					code = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning) + SL::get_operator_text(onode->op);
					break;

				case SL::OP_CALL:
				case SL::OP_CONSTRUCT: {
					FAIL_IF_V(onode->arguments[0]->type != SL::Node::TYPE_VARIABLE, String());
					SL::VariableNode *vnode = (SL::VariableNode *)onode->arguments[0];

					if (onode->op == SL::OP_CONSTRUCT) {
						code += _typestr(onode->return_cache);
					} else {
						const String name = vnode->name;
						if (name == "texture" || name == "textureLod") {
							const SL::DataType sampler = onode->arguments.size() > 1 ? onode->arguments[1]->get_datatype() : SL::TYPE_VOID;
							const bool lod = name == "textureLod";
							if (sampler == SL::TYPE_SAMPLER2D) {
								code += lod ? "texture2DLod" : "texture2D";
							} else if (sampler == SL::TYPE_SAMPLERCUBE) {
								code += lod ? "textureCubeLod" : "textureCube";
							}
						} else if (name == "mix") {
							const SL::DataType weight = onode->arguments.size() > 3 ? onode->arguments[3]->get_datatype() : SL::TYPE_VOID;
							switch (weight) {
								case SL::TYPE_BVEC2:
									code += "select2";
									break;
								case SL::TYPE_BVEC3:
									code += "select3";
									break;
								case SL::TYPE_BVEC4:
									code += "select4";
									break;
								case SL::TYPE_FLOAT:
								case SL::TYPE_VEC2:
								case SL::TYPE_VEC3:
								case SL::TYPE_VEC4:
									code += "mix";
									break;
								default:
									print_line("uhhhh invalid mix with type: " + itos(weight));
									break;
							}
						} else if (name == "sinh" || name == "cosh" || name == "tanh" || name == "round") {
							used_es2_helpers.insert(vnode->name);
							code += "es2_" + name;
						} else if (p_default_actions.renames.has(vnode->name)) {
							code += p_default_actions.renames[vnode->name];
						} else if (internal_functions.has(vnode->name)) {
							code += name;
						} else {
							code += mkid(name);
						}
					}

					code += "(";
					for (int i = 1; i < onode->arguments.size(); i++) {
						if (i > 1) {
							code += ", ";
						}
						code += _dump_node_code(onode->arguments[i], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					}
					code += ")";
				} break;

				case SL::OP_INDEX:
					code += _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += "[";
					code += _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += "]";
					break;

				case SL::OP_SELECT_IF:
					code += _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += " ? ";
					code += _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += " : ";
					code += _dump_node_code(onode->arguments[2], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					break;

				case SL::OP_MOD: {
					const String a = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					const String b = _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					const SL::DataType type = onode->get_datatype();
					if (_is_integer_type(type)) {
						// GLSL ES 1.00 has no integer remainder.
						const String ftype = _float_type_for(type);
						code = _typestr(type) + "(mod(" + ftype + "(" + a + "), " + ftype + "(" + b + ")))";
					} else {
						code = "mod(" + a + ", " + b + ")";
					}
				} break;

				default: {
					const String a = _dump_node_code(onode->arguments[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					const String b = _dump_node_code(onode->arguments[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code = "(" + a + " " + SL::get_operator_text(onode->op) + " " + b + ")";
				} break;
			}
		} break;

		case SL::Node::TYPE_CONTROL_FLOW: {
			SL::ControlFlowNode *cfnode = (SL::ControlFlowNode *)p_node;
			switch (cfnode->flow_op) {
				case SL::FLOW_OP_IF: {
					const String condition = _dump_node_code(cfnode->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += _mktab(p_level) + "if (" + condition + ")\n";
				}
					code += _dump_node_code(cfnode->blocks[0], p_level + 1, r_gen_code, p_actions, p_default_actions, p_assigning);
					if (cfnode->blocks.size() == 2) {
						code += _mktab(p_level) + "else\n";
						code += _dump_node_code(cfnode->blocks[1], p_level + 1, r_gen_code, p_actions, p_default_actions, p_assigning);
					}
					break;
				case SL::FLOW_OP_RETURN:
					code += _mktab(p_level) + "return";
					if (cfnode->expressions.size()) {
						code += " " + _dump_node_code(cfnode->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					}
					code += ";\n";
					break;
				case SL::FLOW_OP_FOR: {
					String left = _dump_node_code(cfnode->blocks[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					String middle = _dump_node_code(cfnode->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					String right = _dump_node_code(cfnode->expressions[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += _mktab(p_level) + "for (" + left + "; " + middle + "; " + right + ")\n";
					code += _dump_node_code(cfnode->blocks[1], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
				} break;
				case SL::FLOW_OP_WHILE: {
					const String condition = _dump_node_code(cfnode->expressions[0], p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
					code += _mktab(p_level) + "while (" + condition + ")\n";
				}
					code += _dump_node_code(cfnode->blocks[0], p_level + 1, r_gen_code, p_actions, p_default_actions, p_assigning);
					break;
				case SL::FLOW_OP_BREAK:
					code = "break;";
					break;
				case SL::FLOW_OP_CONTINUE:
					code = "continue;";
					break;
				case SL::FLOW_OP_DISCARD:
					if (p_actions.usage_flags.has("DISCARD") && !used_flags.has("DISCARD")) {
						*p_actions.usage_flags["DISCARD"] = true;
						used_flags.insert("DISCARD");
					}
					code = "discard;";
					break;
			}
		} break;

		case SL::Node::TYPE_MEMBER: {
			SL::MemberNode *mnode = (SL::MemberNode *)p_node;
			code = _dump_node_code(mnode->owner, p_level, r_gen_code, p_actions, p_default_actions, p_assigning);
			code += "." + _swizzle_text(mnode->name);
		} break;
	}

	return code;
}

// GLSL ES 1.00 lacks these functions of the shading language, and bit
// operators and the integer, array and 3D samplers; a shader that uses one
// is refused here with its name rather than by the GLSL compiler with a
// message about generated code.
static const char *_es2_missing_functions[] = {
	"asinh", "acosh", "atanh", "trunc", "roundEven", "modf", "isnan", "isinf",
	"floatBitsToInt", "floatBitsToUint", "intBitsToFloat", "uintBitsToFloat",
	"outerProduct", "transpose", "determinant", "inverse", "textureSize",
	"textureProj", "textureProjLod", "textureGrad", "texelFetch", "dFdx", "dFdy",
	"fwidth", nullptr
};

static bool _is_es2_sampler(SL::DataType p_type) {
	return !SL::is_sampler_type(p_type) || p_type == SL::TYPE_SAMPLER2D || p_type == SL::TYPE_SAMPLERCUBE;
}

static bool _is_bit_operator(SL::Operator p_op) {
	switch (p_op) {
		case SL::OP_BIT_AND:
		case SL::OP_BIT_OR:
		case SL::OP_BIT_XOR:
		case SL::OP_BIT_INVERT:
		case SL::OP_SHIFT_LEFT:
		case SL::OP_SHIFT_RIGHT:
		case SL::OP_ASSIGN_BIT_AND:
		case SL::OP_ASSIGN_BIT_OR:
		case SL::OP_ASSIGN_BIT_XOR:
		case SL::OP_ASSIGN_SHIFT_LEFT:
		case SL::OP_ASSIGN_SHIFT_RIGHT:
			return true;
		default:
			return false;
	}
}

// The first use in the node's tree that GLSL ES 1.00 can't express, as a
// message; empty when there is none. p_depth_builtin: DEPTH names the
// built-in here (the spatial fragment function); p_vertex: the code runs in
// the vertex stage, where GLSL ES 1.00 samples textures without a bias.
static String _es2_unsupported_use(const SL::Node *p_node, bool p_depth_builtin, bool p_vertex) {
	switch (p_node->type) {
		case SL::Node::TYPE_BLOCK: {
			const SL::BlockNode *block = static_cast<const SL::BlockNode *>(p_node);
			for (const List<SL::Node *>::Element *E = block->statements.front(); E; E = E->next()) {
				const String use = _es2_unsupported_use(E->get(), p_depth_builtin, p_vertex);
				if (!use.empty()) {
					return use;
				}
			}
		} break;
		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			const SL::VariableDeclarationNode *decl = static_cast<const SL::VariableDeclarationNode *>(p_node);
			for (int i = 0; i < decl->declarations.size(); i++) {
				if (decl->declarations[i].initializer) {
					const String use = _es2_unsupported_use(decl->declarations[i].initializer, p_depth_builtin, p_vertex);
					if (!use.empty()) {
						return use;
					}
				}
			}
		} break;
		case SL::Node::TYPE_CONTROL_FLOW: {
			const SL::ControlFlowNode *cf = static_cast<const SL::ControlFlowNode *>(p_node);
			for (int i = 0; i < cf->expressions.size(); i++) {
				const String use = _es2_unsupported_use(cf->expressions[i], p_depth_builtin, p_vertex);
				if (!use.empty()) {
					return use;
				}
			}
			for (int i = 0; i < cf->blocks.size(); i++) {
				const String use = _es2_unsupported_use(cf->blocks[i], p_depth_builtin, p_vertex);
				if (!use.empty()) {
					return use;
				}
			}
		} break;
		case SL::Node::TYPE_MEMBER:
			return _es2_unsupported_use(static_cast<const SL::MemberNode *>(p_node)->owner, p_depth_builtin, p_vertex);
		case SL::Node::TYPE_VARIABLE:
			if (p_depth_builtin && static_cast<const SL::VariableNode *>(p_node)->name == StringName("DEPTH")) {
				return "Built-in 'DEPTH' is not supported by the GLES2 renderer";
			}
			break;
		case SL::Node::TYPE_OPERATOR: {
			const SL::OperatorNode *op = static_cast<const SL::OperatorNode *>(p_node);
			if (_is_bit_operator(op->op)) {
				return "Operator '" + SL::get_operator_text(op->op) + "' is not supported by the GLES2 renderer";
			}
			int first = 0;
			if (op->op == SL::OP_CALL && op->arguments.size() && op->arguments[0]->type == SL::Node::TYPE_VARIABLE) {
				const String name = static_cast<const SL::VariableNode *>(op->arguments[0])->name;
				for (int i = 0; _es2_missing_functions[i]; i++) {
					if (name == _es2_missing_functions[i]) {
						return "Function '" + name + "' is not supported by the GLES2 renderer";
					}
				}
				if (name == "mix" && op->arguments.size() == 4 && op->arguments[3]->get_datatype() == SL::TYPE_BOOL) {
					return "Function 'mix' with a bool weight is not supported by the GLES2 renderer";
				}
				if (p_vertex && name == "texture" && op->arguments.size() == 4) {
					return "Function 'texture' with a bias is not supported in the vertex stage by the GLES2 renderer";
				}
				first = 1;
			}
			for (int i = first; i < op->arguments.size(); i++) {
				const String use = _es2_unsupported_use(op->arguments[i], p_depth_builtin, p_vertex);
				if (!use.empty()) {
					return use;
				}
			}
		} break;
		default:
			break;
	}
	return String();
}

// The functions an entry function reaches, itself included. The walk keeps
// its own stack: a chain of calls may be tens of thousands of links long.
static void _stage_functions(const SL::ShaderNode *p_shader, const StringName &p_name, Set<StringName> &r_names) {
	Vector<StringName> pending;
	pending.push_back(p_name);
	while (pending.size()) {
		const StringName name = pending[pending.size() - 1];
		pending.resize_shrink(pending.size() - 1);
		const SL::ShaderNode::Function *fn = p_shader->find_function(name);
		if (!fn || r_names.has(name)) {
			continue;
		}
		r_names.insert(name);
		for (const Set<StringName>::Element *E = fn->uses_function.front(); E; E = E->next()) {
			pending.push_back(E->get());
		}
	}
}

static uint64_t _saturated_add(uint64_t p_a, uint64_t p_b) {
	const uint64_t cap = uint64_t(ShaderCompilerGLES2::MAX_EXPANDED_NODES) + 1;
	return p_a >= cap || p_b >= cap - p_a ? cap : p_a + p_b;
}

// The nodes of a tree with every call of a user function replaced by the
// callee's body, as the GLSL compiler inlines it; p_sizes holds that count
// for each function already measured, by its index. Saturates just past the
// limit, so a doubling chain cannot overflow it.
static uint64_t _expanded_size(const SL::Node *p_node, const SL::ShaderNode *p_shader, const Vector<uint64_t> &p_sizes) {
	uint64_t size = 1;
	switch (p_node->type) {
		case SL::Node::TYPE_BLOCK: {
			const SL::BlockNode *block = static_cast<const SL::BlockNode *>(p_node);
			for (const List<SL::Node *>::Element *E = block->statements.front(); E; E = E->next()) {
				size = _saturated_add(size, _expanded_size(E->get(), p_shader, p_sizes));
			}
		} break;
		case SL::Node::TYPE_VARIABLE_DECLARATION: {
			const SL::VariableDeclarationNode *decl = static_cast<const SL::VariableDeclarationNode *>(p_node);
			for (int i = 0; i < decl->declarations.size(); i++) {
				size = _saturated_add(size, decl->declarations[i].initializer ? _expanded_size(decl->declarations[i].initializer, p_shader, p_sizes) : 1);
			}
		} break;
		case SL::Node::TYPE_CONTROL_FLOW: {
			const SL::ControlFlowNode *cf = static_cast<const SL::ControlFlowNode *>(p_node);
			for (int i = 0; i < cf->expressions.size(); i++) {
				size = _saturated_add(size, _expanded_size(cf->expressions[i], p_shader, p_sizes));
			}
			for (int i = 0; i < cf->blocks.size(); i++) {
				size = _saturated_add(size, _expanded_size(cf->blocks[i], p_shader, p_sizes));
			}
		} break;
		case SL::Node::TYPE_MEMBER:
			size = _saturated_add(size, _expanded_size(static_cast<const SL::MemberNode *>(p_node)->owner, p_shader, p_sizes));
			break;
		case SL::Node::TYPE_OPERATOR: {
			const SL::OperatorNode *op = static_cast<const SL::OperatorNode *>(p_node);
			for (int i = 0; i < op->arguments.size(); i++) {
				size = _saturated_add(size, _expanded_size(op->arguments[i], p_shader, p_sizes));
			}
			if (op->op == SL::OP_CALL && op->arguments.size() && op->arguments[0]->type == SL::Node::TYPE_VARIABLE) {
				const int *callee = p_shader->function_index.getptr(static_cast<const SL::VariableNode *>(op->arguments[0])->name);
				if (callee && *callee < p_sizes.size()) {
					size = _saturated_add(size, p_sizes[*callee]);
				}
			}
		} break;
		default:
			break;
	}
	return size;
}

// The GLSL compiler writes every call out in place, in each function that
// makes it, so its work grows with the sum of the expanded sizes of the
// functions a stage reaches: a chain of calls makes that quadratic and a
// function that calls the one above it twice, exponential. Past the limit
// the driver takes minutes or runs out of memory (Mesa crashed on a chain
// of 50,000 one-line functions), so such a stage is refused here.
static String _oversized_stage(const SL::ShaderNode *p_shader) {
	Vector<uint64_t> sizes;
	FAIL_IF_V(sizes.resize(p_shader->functions.size()) != OK, String());
	for (int i = 0; i < p_shader->functions.size(); i++) {
		// Callees stand before their callers: a call names a function
		// defined above it.
		sizes.write_proxy[i] = _expanded_size(p_shader->functions[i].function->body, p_shader, sizes);
	}
	static const char *stages[2][3] = { { "vertex", nullptr, nullptr }, { "fragment", "light", nullptr } };
	for (int s = 0; s < 2; s++) {
		Set<StringName> reached;
		for (int e = 0; stages[s][e]; e++) {
			_stage_functions(p_shader, stages[s][e], reached);
		}
		uint64_t total = 0;
		for (const Set<StringName>::Element *E = reached.front(); E; E = E->next()) {
			const int *index = p_shader->function_index.getptr(E->get());
			if (index) {
				total = _saturated_add(total, sizes[*index]);
			}
		}
		if (total > uint64_t(ShaderCompilerGLES2::MAX_EXPANDED_NODES)) {
			return String("The ") + (s == 0 ? "vertex" : "fragment") + " stage of the shader is too large for the GLES2 renderer: with its function calls written out in place it holds more than " + itos(ShaderCompilerGLES2::MAX_EXPANDED_NODES) + " nodes";
		}
	}
	return String();
}

static String _es2_unsupported_use(const SL::ShaderNode *p_shader, DodazoRuzudu::ShaderMode p_mode) {
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		if (!_is_es2_sampler(E->get().type)) {
			return "Type '" + SL::get_datatype_name(E->get().type) + "' of uniform '" + String(E->key()) + "' is not supported by the GLES2 renderer";
		}
	}
	Set<StringName> vertex_stage;
	_stage_functions(p_shader, "vertex", vertex_stage);
	for (int i = 0; i < p_shader->functions.size(); i++) {
		const SL::FunctionNode *fn = p_shader->functions[i].function;
		for (int j = 0; j < fn->arguments.size(); j++) {
			if (!_is_es2_sampler(fn->arguments[j].type)) {
				return "Type '" + SL::get_datatype_name(fn->arguments[j].type) + "' of argument '" + String(fn->arguments[j].name) + "' is not supported by the GLES2 renderer";
			}
		}
		const bool depth_builtin = p_mode == DodazoRuzudu::SHADER_SPATIAL && fn->name == StringName("fragment");
		const String use = _es2_unsupported_use(fn->body, depth_builtin, vertex_stage.has(fn->name));
		if (!use.empty()) {
			return use + " (in function '" + String(fn->name) + "')";
		}
	}
	return String();
}

static void _block_names(const SL::BlockNode *p_block, Vector<StringName> &r_names) {
	for (const Map<StringName, SL::BlockNode::Variable>::Element *E = p_block->variables.front(); E; E = E->next()) {
		r_names.push_back(E->key());
	}
	for (const List<SL::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		if (E->get()->type == SL::Node::TYPE_BLOCK) {
			_block_names(static_cast<const SL::BlockNode *>(E->get()), r_names);
		} else if (E->get()->type == SL::Node::TYPE_CONTROL_FLOW) {
			const SL::ControlFlowNode *cf = static_cast<const SL::ControlFlowNode *>(E->get());
			for (int i = 0; i < cf->blocks.size(); i++) {
				_block_names(cf->blocks[i], r_names);
			}
		}
	}
}

// The GLSL names of user identifiers are not one to one: a__b and a_dus_b
// are both written m_a_dus_b, so one would redeclare or, in an inner
// scope, silently hide the other. Two such names are refused, wherever
// they stand.
static String _colliding_names(const SL::ShaderNode *p_shader) {
	Vector<StringName> names;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	for (const Map<StringName, SL::ShaderNode::Varying>::Element *E = p_shader->varyings.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	for (int i = 0; i < p_shader->functions.size(); i++) {
		const SL::FunctionNode *fn = p_shader->functions[i].function;
		names.push_back(fn->name);
		for (int j = 0; j < fn->arguments.size(); j++) {
			names.push_back(fn->arguments[j].name);
		}
		_block_names(fn->body, names);
	}
	HashMap<String, StringName> written;
	for (int i = 0; i < names.size(); i++) {
		const String glsl = ShaderCompilerGLES2::mkid(names[i]);
		const StringName *other = written.getptr(glsl);
		if (!other) {
			written[glsl] = names[i];
		} else if (*other != names[i]) {
			// In text order, whatever order the maps keep.
			const String a = *other;
			const String b = names[i];
			return "The names '" + (a < b ? a : b) + "' and '" + (a < b ? b : a) + "' are both written '" + glsl + "' in GLSL: rename one of them";
		}
	}
	return String();
}

// Varyings the GPU could not pass even packed four to a vector are refused
// before the driver sees them: Mesa reports a few hundred past its limit and
// crashes on a thousand.
String ShaderCompilerGLES2::_too_many_varyings(const ShaderLanguage::ShaderNode *p_shader) const {
	if (max_varying_vectors <= 0) {
		return String();
	}
	int64_t components = 0;
	for (const Map<StringName, SL::ShaderNode::Varying>::Element *E = p_shader->varyings.front(); E; E = E->next()) {
		components += SL::get_cardinality(E->get().type);
	}
	const int64_t most = int64_t(max_varying_vectors) * 4;
	if (components <= most) {
		return String();
	}
	return "The varyings of the shader hold " + itos(components) + " components, more than the " + itos(most) + " (" + itos(max_varying_vectors) + " vectors of 4) this GPU passes from the vertex to the fragment stage";
}

void ShaderCompilerGLES2::set_max_varying_vectors(int p_vectors) {
	max_varying_vectors = p_vectors;
}

// Each sampler uniform takes the texture unit of its order, used or not: one
// past the GPU's units can be neither assigned nor bound (GL errors at each
// build and draw).
String ShaderCompilerGLES2::_too_many_samplers(const ShaderLanguage::ShaderNode *p_shader) const {
	if (max_texture_units <= 0) {
		return String();
	}
	int samplers = 0;
	for (const Map<StringName, SL::ShaderNode::Uniform>::Element *E = p_shader->uniforms.front(); E; E = E->next()) {
		samplers += SL::is_sampler_type(E->get().type) ? 1 : 0;
	}
	if (samplers <= max_texture_units) {
		return String();
	}
	return "The shader has " + itos(samplers) + " sampler uniforms, more than the " + itos(max_texture_units) + " texture units of this GPU";
}

void ShaderCompilerGLES2::set_max_texture_units(int p_units) {
	max_texture_units = p_units;
}

Error ShaderCompilerGLES2::compile(DodazoRuzudu::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code) {
	FAIL_INDEX_V(p_mode, DodazoRuzudu::SHADER_MAX, ERR_INVALID_PARAMETER);
	ShaderTypes *types = ShaderTypes::get_singleton();
	FAIL_IF_V(!types, ERR_UNCONFIGURED);

	Error err = parser.compile(p_code, types->get_functions(p_mode), types->get_modes(p_mode), types->get_types());
	if (err != OK) {
		Vector<String> lines = p_code.split("\n");
		for (int i = 0; i < lines.size(); i++) {
			print_line(itos(i + 1) + " " + lines[i]);
		}
		_err_print_error("", p_path.utf8().get_data(), parser.get_error_line(), parser.get_error_text(), ERR_HANDLER_SHADER);
		return err;
	}

	// Particles programs are never built here, so they are not held to it.
	String unsupported;
	if (p_mode != DodazoRuzudu::SHADER_PARTICLES) {
		unsupported = _colliding_names(parser.get_shader());
		if (unsupported.empty()) {
			unsupported = _too_many_varyings(parser.get_shader());
		}
		if (unsupported.empty()) {
			unsupported = _too_many_samplers(parser.get_shader());
		}
		if (unsupported.empty()) {
			unsupported = _oversized_stage(parser.get_shader());
		}
		if (unsupported.empty()) {
			unsupported = _es2_unsupported_use(parser.get_shader(), p_mode);
		}
	}
	if (!unsupported.empty()) {
		_err_print_error("", p_path.utf8().get_data(), 0, unsupported, ERR_HANDLER_SHADER);
		return ERR_UNAVAILABLE;
	}

	r_gen_code.custom_defines.clear();
	r_gen_code.uniforms.clear();
	r_gen_code.texture_uniforms.clear();
	r_gen_code.texture_hints.clear();
	r_gen_code.vertex = String();
	r_gen_code.vertex_global = String();
	r_gen_code.fragment = String();
	r_gen_code.fragment_global = String();
	r_gen_code.light = String();
	r_gen_code.uses_fragment_time = false;
	r_gen_code.uses_vertex_time = false;

	used_name_defines.clear();
	used_render_mode_defines.clear();
	used_flags.clear();
	used_es2_helpers.clear();

	_dump_node_code(parser.get_shader(), 1, r_gen_code, *p_actions, actions[p_mode], false);
	return OK;
}

static bool _compiler_setting(const char *p_name) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && bool(settings->get(p_name));
}

ShaderCompilerGLES2::ShaderCompilerGLES2() {
	DefaultIdentifierActions &canvas = actions[DodazoRuzudu::SHADER_CANVAS_ITEM];
	static const char *canvas_renames[][2] = {
		{ "VERTEX", "outvec.xy" },
		{ "UV", "uv" },
		{ "POINT_SIZE", "gl_PointSize" },
		{ "WORLD_MATRIX", "modelview_matrix" },
		{ "PROJECTION_MATRIX", "projection_matrix" },
		{ "EXTRA_MATRIX", "extra_matrix" },
		{ "TIME", "time" },
		{ "AT_LIGHT_PASS", "at_light_pass" },
		{ "INSTANCE_CUSTOM", "instance_custom" },
		{ "COLOR", "color" },
		{ "NORMAL", "normal" },
		{ "NORMALMAP", "normal_map" },
		{ "NORMALMAP_DEPTH", "normal_depth" },
		{ "TEXTURE", "color_texture" },
		{ "TEXTURE_PIXEL_SIZE", "color_texpixel_size" },
		{ "NORMAL_TEXTURE", "normal_texture" },
		{ "SCREEN_UV", "screen_uv" },
		{ "SCREEN_TEXTURE", "screen_texture" },
		{ "SCREEN_PIXEL_SIZE", "screen_pixel_size" },
		{ "FRAGCOORD", "gl_FragCoord" },
		{ "POINT_COORD", "gl_PointCoord" },
		{ "LIGHT_VEC", "light_vec" },
		{ "LIGHT_HEIGHT", "light_height" },
		{ "LIGHT_COLOR", "light_color" },
		{ "LIGHT_UV", "light_uv" },
		{ "LIGHT", "light" },
		{ "SHADOW_COLOR", "shadow_color" },
	};
	for (auto &rename : canvas_renames) {
		canvas.renames[rename[0]] = rename[1];
	}
	static const char *canvas_usage[][2] = {
		{ "COLOR", "#define COLOR_USED\n" },
		{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
		{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
		{ "SCREEN_PIXEL_SIZE", "@SCREEN_UV" },
		{ "NORMAL", "#define NORMAL_USED\n" },
		{ "NORMALMAP", "#define NORMALMAP_USED\n" },
		{ "LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
	};
	for (auto &usage : canvas_usage) {
		canvas.usage_defines[usage[0]] = usage[1];
	}
	canvas.render_mode_defines["skip_vertex_transform"] = "#define SKIP_TRANSFORM_USED\n";

	DefaultIdentifierActions &spatial = actions[DodazoRuzudu::SHADER_SPATIAL];
	static const char *spatial_renames[][2] = {
		{ "WORLD_MATRIX", "world_transform" },
		{ "INV_CAMERA_MATRIX", "camera_inverse_matrix" },
		{ "CAMERA_MATRIX", "camera_matrix" },
		{ "PROJECTION_MATRIX", "projection_matrix" },
		{ "INV_PROJECTION_MATRIX", "projection_inverse_matrix" },
		{ "MODELVIEW_MATRIX", "modelview" },
		{ "VERTEX", "vertex.xyz" },
		{ "NORMAL", "normal" },
		{ "TANGENT", "tangent" },
		{ "BINORMAL", "binormal" },
		{ "POSITION", "position" },
		{ "UV", "uv_interp" },
		{ "UV2", "uv2_interp" },
		{ "COLOR", "color_interp" },
		{ "POINT_SIZE", "gl_PointSize" },
		{ "INSTANCE_ID", "0" },
		{ "TIME", "time" },
		{ "VIEWPORT_SIZE", "viewport_size" },
		{ "FRAGCOORD", "gl_FragCoord" },
		{ "FRONT_FACING", "gl_FrontFacing" },
		{ "NORMALMAP", "normalmap" },
		{ "NORMALMAP_DEPTH", "normaldepth" },
		{ "ALBEDO", "albedo" },
		{ "ALPHA", "alpha" },
		{ "METALLIC", "metallic" },
		{ "SPECULAR", "specular" },
		{ "ROUGHNESS", "roughness" },
		{ "RIM", "rim" },
		{ "RIM_TINT", "rim_tint" },
		{ "CLEARCOAT", "clearcoat" },
		{ "CLEARCOAT_GLOSS", "clearcoat_gloss" },
		{ "ANISOTROPY", "anisotropy" },
		{ "ANISOTROPY_FLOW", "anisotropy_flow" },
		{ "SSS_STRENGTH", "sss_strength" },
		{ "TRANSMISSION", "transmission" },
		{ "AO", "ao" },
		{ "AO_LIGHT_AFFECT", "ao_light_affect" },
		{ "EMISSION", "emission" },
		{ "POINT_COORD", "gl_PointCoord" },
		{ "INSTANCE_CUSTOM", "instance_custom" },
		{ "SCREEN_UV", "screen_uv" },
		{ "SCREEN_TEXTURE", "screen_texture" },
		{ "DEPTH_TEXTURE", "depth_texture" },
		{ "ALPHA_SCISSOR", "alpha_scissor" },
		{ "OUTPUT_IS_SRGB", "SHADER_IS_SRGB" },
		{ "VIEW", "view" },
		{ "LIGHT_COLOR", "light_color" },
		{ "LIGHT", "light" },
		{ "ATTENUATION", "attenuation" },
		{ "DIFFUSE_LIGHT", "diffuse_light" },
		{ "SPECULAR_LIGHT", "specular_light" },
	};
	for (auto &rename : spatial_renames) {
		spatial.renames[rename[0]] = rename[1];
	}
	static const char *spatial_usage[][2] = {
		{ "TANGENT", "#define ENABLE_TANGENT_INTERP\n" },
		{ "BINORMAL", "@TANGENT" },
		{ "RIM", "#define LIGHT_USE_RIM\n" },
		{ "RIM_TINT", "@RIM" },
		{ "CLEARCOAT", "#define LIGHT_USE_CLEARCOAT\n" },
		{ "CLEARCOAT_GLOSS", "@CLEARCOAT" },
		{ "ANISOTROPY", "#define LIGHT_USE_ANISOTROPY\n" },
		{ "ANISOTROPY_FLOW", "@ANISOTROPY" },
		{ "AO", "#define ENABLE_AO\n" },
		{ "AO_LIGHT_AFFECT", "#define ENABLE_AO\n" },
		{ "UV", "#define ENABLE_UV_INTERP\n" },
		{ "UV2", "#define ENABLE_UV2_INTERP\n" },
		{ "NORMALMAP", "#define ENABLE_NORMALMAP\n" },
		{ "NORMALMAP_DEPTH", "@NORMALMAP" },
		{ "COLOR", "#define ENABLE_COLOR_INTERP\n" },
		{ "INSTANCE_CUSTOM", "#define ENABLE_INSTANCE_CUSTOM\n" },
		{ "ALPHA_SCISSOR", "#define ALPHA_SCISSOR_USED\n" },
		{ "POSITION", "#define OVERRIDE_POSITION\n" },
		{ "SSS_STRENGTH", "#define ENABLE_SSS\n" },
		{ "TRANSMISSION", "#define TRANSMISSION_USED\n" },
		{ "SCREEN_TEXTURE", "#define SCREEN_TEXTURE_USED\n" },
		{ "DEPTH_TEXTURE", "#define DEPTH_TEXTURE_USED\n" },
		{ "SCREEN_UV", "#define SCREEN_UV_USED\n" },
		{ "DIFFUSE_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
		{ "SPECULAR_LIGHT", "#define USE_LIGHT_SHADER_CODE\n" },
	};
	for (auto &usage : spatial_usage) {
		spatial.usage_defines[usage[0]] = usage[1];
	}

	const bool force_lambert = _compiler_setting("rendering/quality/shading/force_lambert_over_burley");
	const bool force_blinn = _compiler_setting("rendering/quality/shading/force_blinn_over_ggx");

	spatial.render_mode_defines["skip_vertex_transform"] = "#define SKIP_TRANSFORM_USED\n";
	spatial.render_mode_defines["world_vertex_coords"] = "#define VERTEX_WORLD_COORDS_USED\n";
	if (!force_lambert) {
		spatial.render_mode_defines["diffuse_burley"] = "#define DIFFUSE_BURLEY\n";
	}
	spatial.render_mode_defines["diffuse_oren_nayar"] = "#define DIFFUSE_OREN_NAYAR\n";
	spatial.render_mode_defines["diffuse_lambert_wrap"] = "#define DIFFUSE_LAMBERT_WRAP\n";
	spatial.render_mode_defines["diffuse_toon"] = "#define DIFFUSE_TOON\n";
	spatial.render_mode_defines["specular_schlick_ggx"] = force_blinn ? "#define SPECULAR_BLINN\n" : "#define SPECULAR_SCHLICK_GGX\n";
	spatial.render_mode_defines["specular_blinn"] = "#define SPECULAR_BLINN\n";
	spatial.render_mode_defines["specular_phong"] = "#define SPECULAR_PHONG\n";
	spatial.render_mode_defines["specular_toon"] = "#define SPECULAR_TOON\n";
	spatial.render_mode_defines["specular_disabled"] = "#define SPECULAR_DISABLED\n";
	spatial.render_mode_defines["shadows_disabled"] = "#define SHADOWS_DISABLED\n";
	spatial.render_mode_defines["ambient_light_disabled"] = "#define AMBIENT_LIGHT_DISABLED\n";

	vertex_name = "vertex";
	fragment_name = "fragment";
	light_name = "light";
	time_name = "TIME";

	List<String> functions;
	ShaderLanguage::get_builtin_funcs(&functions);
	for (List<String>::Element *e = functions.front(); e; e = e->next()) {
		internal_functions.insert(e->get());
	}
}
