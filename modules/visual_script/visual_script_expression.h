#pragma once

#include "core/math/expression_tokenizer.h"
#include "core/string_name.h"
#include "core/vector.h"
#include "modules/visual_script/visual_script_node.h"

class VisualScriptNodeInstanceExpression;

// A node whose behaviour is a one-line expression over its own named inputs
// (for example a * 2 + sin(b)), with one output "result". The text is
// compiled when the node is instanced, by the tokenizer it shares with
// Expression and a parser of its own, into a tree that every node instance
// evaluates at each step; the tree is shared by the instances and lives
// until the next compile.
//
// The text is outside data (stored scripts): its length, the nesting of its
// sub-expressions and the height of its tree are bounded, so parsing,
// evaluating and freeing stay well inside a thread's stack and linear in the
// length of the text.
class VisualScriptExpression : public VisualScriptNode {
	TDCLASS(VisualScriptExpression, VisualScriptNode);

	friend class VisualScriptNodeInstanceExpression;
	friend struct VisualScriptExpressionTestAccess;
	friend struct ExpressionTokenTestAccess;

public:
	// Longer texts are refused: 64 KiB of characters is far beyond a typed
	// one-line expression and keeps a parse of any stored text short.
	static constexpr int MAX_EXPRESSION_LENGTH = 65536;
	// Sub-expressions (parentheses, brackets, braces, arguments, indices)
	// nested deeper are refused: the parser recurses once per level.
	static constexpr int MAX_DEPTH = 256;
	// Trees taller than this are refused: evaluation recurses once per level
	// (a chain of 1,024 operators is about 200 KiB of stack).
	static constexpr int MAX_TREE_HEIGHT = 1024;
	// More inputs than this from a stored script are refused; the editor
	// offers 0 to 64.
	static constexpr int MAX_INPUTS = 1024;

	struct Input {
		Variant::Type type = Variant::NIL;
		String name;
	};

	// Texts are read by the tokenizer shared with Expression, in this node's
	// dialect: no numbered inputs, no numbers that begin with a point, ints
	// of 32 bits, and a character 0 read past.
	typedef ExpressionTokenizer::Token Token;

	// The tree. Every node is linked into the expression node's chain when it
	// is made; the chain owns them all (child links never own), so a failed
	// parse leaves nothing to free but the chain, which is freed by a loop.
	struct ENode {
		enum Type {
			TYPE_INPUT,
			TYPE_CONSTANT,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_INDEX,
			TYPE_NAMED_INDEX,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_CONSTRUCTOR,
			TYPE_BUILTIN_FUNC,
			TYPE_CALL
		};

		ENode *next = nullptr;
		Type type;
		// Nodes on the longest path down from this one, itself included.
		int height = 1;

		explicit ENode(Type p_type) :
				type(p_type) {}
		virtual ~ENode() {}
	};

	struct InputNode : public ENode {
		int index = 0;
		InputNode() :
				ENode(TYPE_INPUT) {}
	};

	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() :
				ENode(TYPE_CONSTANT) {}
	};

	struct SelfNode : public ENode {
		SelfNode() :
				ENode(TYPE_SELF) {}
	};

	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		ENode *nodes[2] = { nullptr, nullptr }; // The second is null for a unary operator.
		OperatorNode() :
				ENode(TYPE_OPERATOR) {}
	};

	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() :
				ENode(TYPE_INDEX) {}
	};

	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() :
				ENode(TYPE_NAMED_INDEX) {}
	};

	struct ArrayNode : public ENode {
		Vector<ENode *> array;
		ArrayNode() :
				ENode(TYPE_ARRAY) {}
	};

	struct DictionaryNode : public ENode {
		Vector<ENode *> dict; // Keys and values, alternating.
		DictionaryNode() :
				ENode(TYPE_DICTIONARY) {}
	};

	struct ConstructorNode : public ENode {
		Variant::Type data_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() :
				ENode(TYPE_CONSTRUCTOR) {}
	};

	struct BuiltinFuncNode : public ENode {
		int func = 0;
		Vector<ENode *> arguments;
		BuiltinFuncNode() :
				ENode(TYPE_BUILTIN_FUNC) {}
	};

	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() :
				ENode(TYPE_CALL) {}
	};

	// One element of a sub-expression's flat list: an operator or an operand.
	struct Expression {
		bool is_op = false;
		Variant::Operator op = Variant::OP_ADD;
		ENode *node = nullptr;
	};

private:
	Vector<Input> inputs;
	Variant::Type output_type = Variant::NIL;
	String expression;
	bool sequenced = false;

	// Compile state.
	int str_ofs = 0;
	bool expression_dirty = true;
	bool error_set = true;
	String error_str;
	ENode *root = nullptr;
	ENode *nodes = nullptr;
	int parse_depth = 0;

	template <class T>
	T *alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}
	void _free_nodes();
	// Records p_child under p_parent for the height bound; false (with the
	// error recorded) when the tree grows too tall.
	bool _adopt(ENode *p_parent, ENode *p_child);

	// The first error of a parse is the one kept.
	void _set_error(const String &p_err) {
		if (error_set) {
			return;
		}
		error_str = p_err;
		error_set = true;
	}
	// The next token of the text; an error is recorded through _set_error.
	Error _get_token(Token &r_token);

	ENode *_parse_expression();
	ENode *_parse_operand_list(ENode *p_owner, Vector<ENode *> &r_list, ExpressionTokenizer::TokenType p_close, const char *p_error);
	ENode *_reduce(Vector<Expression> &p_list);
	// Frees the last tree, parses the text and keeps the outcome; true when
	// the parse failed.
	bool _compile_expression();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	int get_output_sequence_port_count() const override { return sequenced ? 1 : 0; }
	bool has_input_sequence_port() const override { return sequenced; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return inputs.size(); }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Expression"; }
	String get_text() const override { return expression; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	VisualScriptExpression() {}
	~VisualScriptExpression();
};

// Adds the expression node to the node catalogue as "operators/expression".
void register_visual_script_expression_node();
