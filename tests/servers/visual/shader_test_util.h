#pragma once

// Helpers of the shading language tests: the mode tables of one ShaderTypes
// per test suite, a parse of a text in a mode, and a compact printed form of
// a syntax tree.

#include "core/os/memory.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

namespace shader_test {

typedef ShaderLanguage SL;

inline std::string u8(const String &p_text) {
	CharString cs = p_text.utf8();
	return std::string(cs.get_data());
}

// A text with the completion cursor where the text has "|".
inline String with_cursor(const std::string &p_text) {
	String text = String::utf8(p_text.c_str());
	String out;
	for (int i = 0; i < text.length(); i++) {
		out += text[i] == '|' ? CharType(0xFFFF) : text[i];
	}
	return out;
}

inline DodazoRuzudu::ShaderMode mode_of(const std::string &p_name) {
	if (p_name == "spatial") {
		return DodazoRuzudu::SHADER_SPATIAL;
	}
	if (p_name == "particles") {
		return DodazoRuzudu::SHADER_PARTICLES;
	}
	return DodazoRuzudu::SHADER_CANVAS_ITEM;
}

// The shader mode tables live for one test suite, so that the singleton is
// gone again before and after (the server registration tests check that).
class ShaderTest : public ::testing::Test {
protected:
	static inline ShaderTypes *types = nullptr;

	static void SetUpTestSuite() { types = memnew(ShaderTypes); }
	static void TearDownTestSuite() {
		memdelete(types);
		types = nullptr;
	}

	ShaderLanguage sl;

	// The parse of a whole shader in a mode: "OK", or "<line>: <error>".
	std::string compile(const std::string &p_mode, const std::string &p_text) {
		DodazoRuzudu::ShaderMode mode = mode_of(p_mode);
		Error err = sl.compile(String::utf8(p_text.c_str()), types->get_functions(mode), types->get_modes(mode), types->get_types());
		if (err == OK) {
			return "OK";
		}
		return std::to_string(sl.get_error_line()) + ": " + u8(sl.get_error_text());
	}

	// The shader's head and one function holding the given body.
	std::string compile_body(const std::string &p_mode, const std::string &p_function, const std::string &p_body, const std::string &p_globals = "") {
		return compile(p_mode, "shader_type " + p_mode + ";\n" + p_globals + "void " + p_function + "() {\n" + p_body + "\n}\n");
	}
};

// A compact text of a tree: calls and operators as "(op a b)", constants as
// "type:v,v", variables by name and type, members as "owner.xy:type",
// statements of a block one per line indented by depth.
class TreePrinter {
	std::string out;

	static std::string constant(const SL::ConstantNode *p_node) {
		std::string s = u8(SL::get_datatype_name(p_node->datatype)) + ":";
		SL::DataType scalar = SL::get_scalar_type(p_node->datatype);
		for (int i = 0; i < p_node->values.size(); i++) {
			if (i > 0) {
				s += ",";
			}
			const SL::ConstantNode::Value &v = p_node->values[i];
			switch (scalar) {
				case SL::TYPE_BOOL:
					s += v.boolean ? "true" : "false";
					break;
				case SL::TYPE_INT:
					s += std::to_string(v.sint);
					break;
				case SL::TYPE_UINT:
					s += std::to_string(v.uint) + "u";
					break;
				default:
					s += u8(rtos(v.real));
			}
		}
		return s;
	}

public:
	static std::string expression(const SL::Node *p_node) {
		switch (p_node->type) {
			case SL::Node::TYPE_CONSTANT:
				return constant(static_cast<const SL::ConstantNode *>(p_node));
			case SL::Node::TYPE_VARIABLE: {
				const SL::VariableNode *var = static_cast<const SL::VariableNode *>(p_node);
				return u8(String(var->name)) + ":" + u8(SL::get_datatype_name(var->datatype_cache));
			}
			case SL::Node::TYPE_MEMBER: {
				const SL::MemberNode *member = static_cast<const SL::MemberNode *>(p_node);
				return expression(member->owner) + "." + u8(String(member->name)) + ":" + u8(SL::get_datatype_name(member->datatype));
			}
			case SL::Node::TYPE_OPERATOR: {
				const SL::OperatorNode *op = static_cast<const SL::OperatorNode *>(p_node);
				std::string s = "(";
				int first = 0;
				if (op->op == SL::OP_CALL || op->op == SL::OP_CONSTRUCT) {
					s += u8(String(static_cast<const SL::VariableNode *>(op->arguments[0])->name));
					first = 1;
				} else {
					s += u8(SL::get_operator_text(op->op));
					if (op->op == SL::OP_POST_INCREMENT || op->op == SL::OP_POST_DECREMENT) {
						s += "post";
					}
				}
				for (int i = first; i < op->arguments.size(); i++) {
					s += " " + expression(op->arguments[i]);
				}
				return s + "):" + u8(SL::get_datatype_name(op->return_cache));
			}
			default:
				return "?";
		}
	}

	void block(const SL::BlockNode *p_block, int p_depth) {
		std::string indent(p_depth * 2, ' ');
		for (const List<SL::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
			const SL::Node *n = E->get();
			switch (n->type) {
				case SL::Node::TYPE_VARIABLE_DECLARATION: {
					const SL::VariableDeclarationNode *decl = static_cast<const SL::VariableDeclarationNode *>(n);
					out += indent + "declare " + u8(SL::get_datatype_name(decl->datatype));
					for (int i = 0; i < decl->declarations.size(); i++) {
						out += " " + u8(String(decl->declarations[i].name));
						if (decl->declarations[i].initializer) {
							out += "=" + expression(decl->declarations[i].initializer);
						}
					}
					out += "\n";
				} break;
				case SL::Node::TYPE_CONTROL_FLOW: {
					const SL::ControlFlowNode *cf = static_cast<const SL::ControlFlowNode *>(n);
					static const char *names[] = { "if", "return", "for", "while", "?", "break", "?", "continue", "discard" };
					out += indent + names[cf->flow_op];
					for (int i = 0; i < cf->expressions.size(); i++) {
						out += " " + expression(cf->expressions[i]);
					}
					out += "\n";
					for (int i = 0; i < cf->blocks.size(); i++) {
						out += indent + "{\n";
						block(cf->blocks[i], p_depth + 1);
						out += indent + "}\n";
					}
				} break;
				case SL::Node::TYPE_BLOCK:
					out += indent + "{\n";
					block(static_cast<const SL::BlockNode *>(n), p_depth + 1);
					out += indent + "}\n";
					break;
				default:
					out += indent + expression(n) + "\n";
			}
		}
	}

	// The functions of a shader with their bodies.
	static std::string shader(const SL::ShaderNode *p_shader) {
		TreePrinter p;
		for (int i = 0; i < p_shader->functions.size(); i++) {
			const SL::FunctionNode *fn = p_shader->functions[i].function;
			p.out += u8(SL::get_datatype_name(fn->return_type)) + " " + u8(String(fn->name)) + "(";
			for (int j = 0; j < fn->arguments.size(); j++) {
				p.out += (j ? ", " : "") + u8(SL::get_datatype_name(fn->arguments[j].type)) + " " + u8(String(fn->arguments[j].name));
			}
			p.out += ")\n";
			p.block(fn->body, 1);
		}
		return p.out;
	}
};

} // namespace shader_test
