#pragma once

#include "core/io/multiplayer_api.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/memory.h"
#include "core/property_info.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_tokenizer.h"

struct ROVozazuDataType;

// Turns one ROVozazu script, as source text or compiled tokens, into a syntax
// tree whose classes have their bases resolved and whose expressions carry
// static types. The parser owns every node it makes; the tree lives until the
// next parse or the parser's end. Errors are recorded, never thrown: the first
// one wins and every step unwinds once one is set.
class ROVozazuParser {
public:
	struct ClassNode;

	struct DataType {
		enum Kind {
			BUILTIN,
			NATIVE,
			SCRIPT,
			ROVOZAZU,
			CLASS,
			UNRESOLVED
		};
		Kind kind = UNRESOLVED;

		bool has_type = false;
		bool is_constant = false;
		bool is_meta_type = false;
		bool infer_type = false;
		bool may_yield = false;

		Variant::Type builtin_type = Variant::NIL;
		StringName native_type;
		Ref<Script> script_type;
		ClassNode *class_type = nullptr;

		String to_string() const;
		bool operator==(const DataType &p_other) const;
		bool operator!=(const DataType &p_other) const { return !(*this == p_other); }
	};

	struct Node {
		enum Type {
			TYPE_CLASS,
			TYPE_FUNCTION,
			TYPE_BUILT_IN_FUNCTION,
			TYPE_BLOCK,
			TYPE_IDENTIFIER,
			TYPE_TYPE,
			TYPE_CONSTANT,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_LOCAL_VAR,
			TYPE_CAST,
			TYPE_ASSERT,
			TYPE_BREAKPOINT,
			TYPE_NEWLINE,
		};

		Node *next = nullptr;
		int line = 0;
		int column = 0;
		Type type = TYPE_CLASS;

		virtual DataType get_datatype() const { return DataType(); }
		virtual void set_datatype(const DataType &p_datatype) {}

		virtual ~Node() {}
	};

	struct FunctionNode;
	struct BlockNode;
	struct ConstantNode;
	struct LocalVarNode;
	struct OperatorNode;

	struct ClassNode : public Node {
		bool tool = false;
		StringName name;
		bool extends_used = false;
		StringName extends_file;
		Vector<StringName> extends_class;
		DataType base_type;
		String icon_path;

		struct Member {
			PropertyInfo export_info;
			StringName identifier;
			DataType data_type;
			StringName setter;
			StringName getter;
			int line = 0;
			Node *expression = nullptr;
			OperatorNode *initial_assignment = nullptr;
			MultiplayerAPI::RPCMode rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
			int usages = 0;
		};

		struct Constant {
			Node *expression = nullptr;
			DataType type;
		};

		struct Signal {
			StringName name;
			Vector<StringName> arguments;
			int emissions = 0;
			int line = 0;
		};

		Vector<ClassNode *> subclasses;
		Vector<Member> variables;
		Map<StringName, Constant> constant_expressions;
		Vector<FunctionNode *> functions;
		Vector<FunctionNode *> static_functions;
		// Name look-ups beside the lists, which keep declaration order: the
		// first function of each name (static or not), each variable's
		// position and each inner class. Clash checks and member and call
		// look-ups cost one probe each; a scan of the lists per declaration
		// made loading quadratic in the count.
		HashMap<StringName, FunctionNode *> function_index;
		HashMap<StringName, int> variable_index;
		HashMap<StringName, ClassNode *> subclass_index;
		Vector<Signal> signals;
		BlockNode *initializer = nullptr;
		BlockNode *ready = nullptr;

		ClassNode *owner = nullptr;
		int end_line = -1;

		ClassNode() { type = TYPE_CLASS; }
	};

	struct FunctionNode : public Node {
		bool is_static = false;
		MultiplayerAPI::RPCMode rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
		bool has_yield = false;
		StringName name;
		DataType return_type;
		Vector<StringName> arguments;
		Vector<DataType> argument_types;
		Vector<Node *> default_values;
		BlockNode *body = nullptr;

		DataType get_datatype() const override { return return_type; }
		void set_datatype(const DataType &p_datatype) override { return_type = p_datatype; }

		FunctionNode() { type = TYPE_FUNCTION; }
	};

	struct BlockNode : public Node {
		ClassNode *parent_class = nullptr;
		BlockNode *parent_block = nullptr;
		List<Node *> statements;
		Map<StringName, LocalVarNode *> variables;
		bool has_return = false;

		Node *if_condition = nullptr;
		List<BlockNode *> nested_blocks;
		int end_line = -1;

		BlockNode() { type = TYPE_BLOCK; }
	};

	struct TypeNode : public Node {
		Variant::Type vtype = Variant::NIL;
		TypeNode() { type = TYPE_TYPE; }
	};

	struct BuiltInFunctionNode : public Node {
		ROVozazuFunctions::Function function = ROVozazuFunctions::FUNC_MAX;
		BuiltInFunctionNode() { type = TYPE_BUILT_IN_FUNCTION; }
	};

	struct IdentifierNode : public Node {
		StringName name;
		BlockNode *declared_block = nullptr;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		IdentifierNode() { type = TYPE_IDENTIFIER; }
	};

	struct LocalVarNode : public Node {
		StringName name;
		Node *assign = nullptr;
		OperatorNode *assign_op = nullptr;
		int assignments = 0;
		int usages = 0;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		LocalVarNode() { type = TYPE_LOCAL_VAR; }
	};

	struct ConstantNode : public Node {
		Variant value;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		ConstantNode() { type = TYPE_CONSTANT; }
	};

	struct ArrayNode : public Node {
		Vector<Node *> elements;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		ArrayNode() {
			type = TYPE_ARRAY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::ARRAY;
		}
	};

	struct DictionaryNode : public Node {
		struct Pair {
			Node *key = nullptr;
			Node *value = nullptr;
		};
		Vector<Pair> elements;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		DictionaryNode() {
			type = TYPE_DICTIONARY;
			datatype.has_type = true;
			datatype.kind = DataType::BUILTIN;
			datatype.builtin_type = Variant::DICTIONARY;
		}
	};

	struct SelfNode : public Node {
		SelfNode() { type = TYPE_SELF; }
	};

	struct OperatorNode : public Node {
		enum Operator {
			OP_CALL,
			OP_PARENT_CALL,
			OP_YIELD,
			OP_IS,
			OP_IS_BUILTIN,
			OP_INDEX,
			OP_INDEX_NAMED,
			OP_NEG,
			OP_POS,
			OP_NOT,
			OP_BIT_INVERT,
			OP_IN,
			OP_EQUAL,
			OP_NOT_EQUAL,
			OP_LESS,
			OP_LESS_EQUAL,
			OP_GREATER,
			OP_GREATER_EQUAL,
			OP_AND,
			OP_OR,
			OP_ADD,
			OP_SUB,
			OP_MUL,
			OP_DIV,
			OP_MOD,
			OP_SHIFT_LEFT,
			OP_SHIFT_RIGHT,
			OP_INIT_ASSIGN,
			OP_ASSIGN,
			OP_ASSIGN_ADD,
			OP_ASSIGN_SUB,
			OP_ASSIGN_MUL,
			OP_ASSIGN_DIV,
			OP_ASSIGN_MOD,
			OP_ASSIGN_SHIFT_LEFT,
			OP_ASSIGN_SHIFT_RIGHT,
			OP_ASSIGN_BIT_AND,
			OP_ASSIGN_BIT_OR,
			OP_ASSIGN_BIT_XOR,
			OP_BIT_AND,
			OP_BIT_OR,
			OP_BIT_XOR,
			OP_TERNARY_IF,
			OP_TERNARY_ELSE,
		};

		Operator op = OP_CALL;
		Vector<Node *> arguments;
		DataType datatype;
		DataType get_datatype() const override { return datatype; }
		void set_datatype(const DataType &p_datatype) override { datatype = p_datatype; }
		OperatorNode() { type = TYPE_OPERATOR; }
	};

	struct PatternNode : public Node {
		enum PatternType {
			PT_CONSTANT,
			PT_BIND,
			PT_DICTIONARY,
			PT_ARRAY,
			PT_IGNORE_REST,
			PT_WILDCARD
		};
		PatternType pattern_type = PT_CONSTANT;
		Node *constant = nullptr;
		StringName bind;
		Map<ConstantNode *, PatternNode *> dictionary;
		Vector<PatternNode *> array;
	};

	struct PatternBranchNode : public Node {
		Vector<PatternNode *> patterns;
		BlockNode *body = nullptr;
	};

	struct MatchNode : public Node {
		Node *val_to_match = nullptr;
		Vector<PatternBranchNode *> branches;

		struct CompiledPatternBranch {
			Node *compiled_pattern = nullptr;
			BlockNode *body = nullptr;
		};
		Vector<CompiledPatternBranch> compiled_pattern_branches;
	};

	struct ControlFlowNode : public Node {
		enum CFType {
			CF_IF,
			CF_FOR,
			CF_WHILE,
			CF_BREAK,
			CF_CONTINUE,
			CF_RETURN,
			CF_MATCH
		};

		CFType cf_type = CF_IF;
		Vector<Node *> arguments;
		BlockNode *body = nullptr;
		BlockNode *body_else = nullptr;
		MatchNode *match = nullptr;

		ControlFlowNode() { type = TYPE_CONTROL_FLOW; }
	};

	struct CastNode : public Node {
		Node *source_node = nullptr;
		DataType cast_type;
		DataType return_type;
		DataType get_datatype() const override { return return_type; }
		void set_datatype(const DataType &p_datatype) override { return_type = p_datatype; }
		CastNode() { type = TYPE_CAST; }
	};

	struct AssertNode : public Node {
		Node *condition = nullptr;
		AssertNode() { type = TYPE_ASSERT; }
	};

	struct NewLineNode : public Node {
		NewLineNode() { type = TYPE_NEWLINE; }
	};

	struct BreakpointNode : public Node {
		BreakpointNode() { type = TYPE_BREAKPOINT; }
	};

	struct Expression {
		bool is_op = false;
		union {
			OperatorNode::Operator op;
			Node *node;
		};
	};

	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_BUILT_IN_TYPE_CONSTANT,
		COMPLETION_GET_NODE,
		COMPLETION_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_PARENT_FUNCTION,
		COMPLETION_METHOD,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_PRELOAD_PATH,
		COMPLETION_INDEX,
		COMPLETION_FUNCTION_DECLARATION,
		COMPLETION_YIELD,
		COMPLETION_ASSIGN,
		COMPLETION_TYPE_HINT,
		COMPLETION_TYPE_HINT_INDEX,
	};

	// How deep expressions, blocks, classes and patterns may nest. Parsing and
	// every pass over the tree recurse once per level; 512 keeps them well
	// inside the stack of any engine thread, sanitizer builds included, while
	// no hand-written script comes near it.
	static const int MAX_NESTING_DEPTH = 512;

private:
	ROVozazuTokenizer *tokenizer = nullptr;

	Node *parse_tree = nullptr;
	Node *node_list = nullptr;

	bool validating = false;
	bool for_completion = false;
	int parenthesis = 0;
	bool error_set = false;
	String error;
	int error_line = 0;
	int error_column = 0;
	bool check_types = true;
	bool dependencies_only = false;
	List<String> dependencies;
	int pending_newline = -1;
	List<int> indent_levels;

	String base_path;
	String self_path;

	ClassNode *current_class = nullptr;
	FunctionNode *current_function = nullptr;
	BlockNode *current_block = nullptr;

	CompletionType completion_type = COMPLETION_NONE;
	StringName completion_cursor;
	Variant::Type completion_built_in_constant = Variant::NIL;
	Node *completion_node = nullptr;
	ClassNode *completion_class = nullptr;
	FunctionNode *completion_function = nullptr;
	BlockNode *completion_block = nullptr;
	int completion_line = 0;
	int completion_argument = 0;
	bool completion_found = false;
	bool completion_ident_is_call = false;

	PropertyInfo pending_export;
	MultiplayerAPI::RPCMode pending_rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;

	// Recursion depth of the parse or pass running now (MAX_NESTING_DEPTH).
	int depth = 0;
	bool _enter_nesting();
	void _leave_nesting() { depth--; }

	// Every node comes from here: linked into the parser's list, which owns
	// it, and stamped with the current token's position.
	// Nodes live in blocks that the parser frees all at once; one allocation
	// per node would cost more than the rest of the parse.
	enum {
		NODE_BLOCK_SIZE = 64 * 1024
	};
	Vector<uint8_t *> node_blocks;
	size_t node_block_used = NODE_BLOCK_SIZE;
	void *_node_memory(size_t p_size);

	template <class T>
	T *alloc_node() {
		T *t = memnew_placement(_node_memory(sizeof(T)), T);
		t->next = node_list;
		node_list = t;
		if (!parse_tree) {
			parse_tree = t;
		}
		t->line = tokenizer->get_token_line();
		t->column = tokenizer->get_token_column();
		return t;
	}

	void _set_error(const String &p_error, int p_line = -1, int p_column = -1);
	void _set_end_statement_error(const String &p_name);

	bool _recover_from_completion();
	bool _get_completable_identifier(CompletionType p_type, StringName &r_identifier);
	// Records a completion of p_type at the current token (the cursor, or a
	// string the cursor is in) and steps past it: p_typed is what was typed
	// of the name, p_argument the argument of the call the cursor is in.
	void _record_completion_and_advance(CompletionType p_type, const StringName &p_typed = StringName(), int p_argument = 0);

	// What the expression being read may hold. The readers of its parts pass
	// it down as it is; a part that may hold less (a call's argument holds no
	// assignment) is read with a narrowed copy.
	struct ExpressionContext {
		// No instance to name: a static function's body, or a class constant.
		bool is_static = false;
		// An assignment may follow the first operand: only in a statement's
		// own expression, since an assignment gives no value.
		bool allow_assign = false;
		// A name known now (a class constant, a global constant, a named
		// script class) is read as its value, so that the expression folds
		// into one constant: constants, enum values and exported defaults.
		bool is_constant = false;

		// An expression inside a function body (or a default argument).
		static ExpressionContext code(bool p_static) { return ExpressionContext{ p_static, false, false }; }
		// A statement's own expression, which may assign.
		static ExpressionContext statement(bool p_static) { return ExpressionContext{ p_static, true, false }; }
		// A class constant or enum value.
		static ExpressionContext constant() { return ExpressionContext{ true, false, true }; }
		// A member variable's default, constant when it is exported.
		static ExpressionContext member_default(bool p_exported) { return ExpressionContext{ false, false, p_exported }; }
		ExpressionContext without_assign() const { return ExpressionContext{ is_static, false, is_constant }; }
	};

	// The current token must be p_token; if it is not, p_error is set and
	// the answer is false. The token is not consumed: callers step past it.
	bool _expect(ROVozazuTokenizer::Token p_token, const char *p_error);

	bool _parse_arguments(Node *p_parent, Vector<Node *> &p_args, const ExpressionContext &p_context);
	Node *_parse_expression(Node *p_parent, const ExpressionContext &p_context);
	// The operand readers, one per kind of operand (rovozazu_parser_expression.cpp).
	Node *_parse_expression_operand(Node *p_parent, const ExpressionContext &p_context, Vector<Expression> &r_expression);
	bool _parse_unary_operator(Vector<Expression> &r_expression);
	Node *_parse_bracketed_operand(Node *p_parent, const ExpressionContext &p_context);
	Node *_parse_node_path_operand();
	Node *_parse_constant_operand();
	Node *_parse_preload_operand(Node *p_parent, const ExpressionContext &p_context);
	Node *_parse_yield_operand(Node *p_parent, const ExpressionContext &p_context);
	Node *_parse_built_in_type_member(const ExpressionContext &p_context);
	Node *_parse_call_operand(const ExpressionContext &p_context);
	Node *_parse_identifier_operand(const ExpressionContext &p_context);
	Node *_parse_parent_call_operand(const ExpressionContext &p_context);
	Node *_parse_array_operand(const ExpressionContext &p_context);
	Node *_parse_dictionary_operand(const ExpressionContext &p_context);
	Node *_parse_operand_suffixes(Node *p_operand, const ExpressionContext &p_context);
	Node *_parse_member_suffix(Node *p_base, const ExpressionContext &p_context);
	Node *_reduce_expression(Node *p_node, bool p_to_const = false);
	// Reads an expression and folds what is constant in it (all of it, for a
	// constant context, or the read fails).
	Node *_parse_and_reduce_expression(Node *p_parent, const ExpressionContext &p_context);
	Node *_fold_expression(Vector<Expression> &r_expression, int p_line);

	Variant::Operator _get_variant_operation(const OperatorNode::Operator &p_op) const;

	PatternNode *_parse_pattern(bool p_static);
	bool _parse_pattern_rest(PatternNode *p_pattern, int p_close, const char *p_misplaced);
	int _parse_pattern_separator(int p_close);
	void _parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static);
	void _transform_match_statment(MatchNode *p_match_statement);
	void _generate_pattern(PatternNode *p_pattern, Node *p_node_to_match, Node *&p_resulting_node, Map<StringName, Node *> &p_bindings);

	void _parse_block(BlockNode *p_block, bool p_static);
	void _parse_statement(BlockNode *p_block, bool p_static, int p_block_level, bool &r_finish);
	// The readers _parse_statement chooses from, one per kind of statement;
	// r_finish as for _parse_statement.
	void _parse_local_var(BlockNode *p_block, bool p_static);
	void _parse_if(BlockNode *p_block, bool p_static, int p_block_level, bool &r_finish);
	void _parse_while(BlockNode *p_block, bool p_static, bool &r_finish);
	void _parse_for(BlockNode *p_block, bool p_static, bool &r_finish);
	void _parse_return(BlockNode *p_block, bool p_static);
	void _parse_match(BlockNode *p_block, bool p_static);
	BlockNode *_new_nested_block(BlockNode *p_block);
	bool _enter_body(BlockNode *p_block, BlockNode *p_body, const char *p_keyword, bool &r_finish);
	bool _parse_body(BlockNode *p_block, BlockNode *p_body, bool p_static);
	void _parse_extends(ClassNode *p_class);
	void _parse_class(ClassNode *p_class);
	void _parse_class_body(ClassNode *p_class);
	bool _parse_export_hint(ClassNode *p_class);
	bool _parse_function(ClassNode *p_class);
	bool _parse_member(ClassNode *p_class);
	bool _parse_constant(ClassNode *p_class);
	bool _parse_enum(ClassNode *p_class);
	bool _end_statement();
	bool _enter_indent_block(BlockNode *p_block = nullptr);
	bool _parse_newline();

	bool _parse_type(DataType &r_type, bool p_can_be_void = false);
	DataType _resolve_type(const DataType &p_source, int p_line);
	DataType _type_from_variant(const Variant &p_value) const;
	DataType _type_from_property(const PropertyInfo &p_property, bool p_nil_is_variant = true) const;
	DataType _type_from_tutype(const ROVozazuDataType &p_tutype) const;
	DataType _get_operation_type(const Variant::Operator p_op, const DataType &p_a, const DataType &p_b, bool &r_valid) const;
	bool _is_type_compatible(const DataType &p_container, const DataType &p_expression, bool p_allow_implicit_conversion = false) const;
	Node *_get_default_value_for_type(const DataType &p_type, int p_line = -1);
	OperatorNode *_make_convert(Node *p_value, Variant::Type p_type, int p_line);

	DataType _reduce_node_type(Node *p_node);
	DataType _reduce_node_type_inner(Node *p_node);
	DataType _reduce_function_call_type(const OperatorNode *p_call);
	DataType _reduce_identifier_type(const DataType *p_base_type, const StringName &p_identifier, int p_line, bool p_is_indexing);
	bool _get_function_signature(DataType &r_base_type, const StringName &p_function, DataType &r_return_type, List<DataType> &r_arg_types, int &r_default_arg_count, bool &r_static, bool &r_vararg) const;
	bool _get_member_type(const DataType &p_base_type, const StringName &p_member, DataType &r_member_type) const;
	// An engine class's integer constant, or (with p_properties) property.
	bool _get_engine_member_type(const StringName &p_class, const StringName &p_member, bool p_properties, DataType &r_member_type) const;

	void _determine_inheritance(ClassNode *p_class);
	void _check_class_level_types(ClassNode *p_class);
	void _check_class_blocks_types(ClassNode *p_class);
	void _check_function_types(FunctionNode *p_function);
	void _check_block_types(BlockNode *p_block);
	void _resolve_cast_types(Node *p_node);

	Error _parse(const String &p_base_path);

public:
	bool has_error() const { return error_set; }
	String get_error() const { return error; }
	int get_error_line() const { return error_line; }
	int get_error_column() const { return error_column; }

	Error parse(const String &p_code, const String &p_base_path = "", bool p_just_validate = false, const String &p_self_path = "", bool p_for_completion = false, Set<int> *r_safe_lines = nullptr, bool p_dependencies_only = false);
	Error parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path = "", const String &p_self_path = "");

	bool is_tool_script() const;
	const Node *get_parse_tree() const { return parse_tree; }

	CompletionType get_completion_type() const { return completion_type; }
	StringName get_completion_cursor() const { return completion_cursor; }
	int get_completion_line() const { return completion_line; }
	Variant::Type get_completion_built_in_constant() const { return completion_built_in_constant; }
	Node *get_completion_node() const { return completion_node; }
	ClassNode *get_completion_class() const { return completion_class; }
	BlockNode *get_completion_block() const { return completion_block; }
	FunctionNode *get_completion_function() const { return completion_function; }
	int get_completion_argument_index() const { return completion_argument; }
	bool get_completion_identifier_is_function() const { return completion_ident_is_call; }

	const List<String> &get_dependencies() const { return dependencies; }

	void clear();
	ROVozazuParser();
	~ROVozazuParser();
};
