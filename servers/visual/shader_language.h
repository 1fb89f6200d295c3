#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// The front end of the shading language, the GLSL-like language materials and
// canvas items are written in. One object tokenizes a shader text, parses it
// into a syntax tree rooted in a ShaderNode, type-checks every operator and
// call on the way, and keeps the tree until the next parse. The GLES2 compiler
// walks the tree; the shader storage reads the uniforms from it.
//
// Errors are recorded, not thrown: the first error of a parse wins, with the
// line the tokenizer stood on, and every parsing function returns null or an
// error code so that its callers stop. One object serves one parse at a time
// and is not shared between threads.
class ShaderLanguage {
	// The benchmarks read the token stream alone, as the floor of a parse.
	friend struct ShaderTokenizerAccess;

public:
	// How deep expressions and blocks may nest, counted together: every open
	// block, every parenthesis, call or constructor argument list, and every
	// operator between an expression's root and its innermost operand. The
	// parser, the constant folding and every later walk of the tree (GLSL
	// translation, completion) recurse once per level, so this keeps them
	// well inside a thread's stack whatever text they are given; real shaders
	// stay far below it.
	enum {
		MAX_NESTING_DEPTH = 256,
		// Longer names are refused: written for GLSL they could pass its limit.
		MAX_IDENTIFIER_LENGTH = 255,
	};

	enum TokenType {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_TRUE,
		TK_FALSE,
		TK_REAL_CONSTANT,
		TK_INT_CONSTANT,
		TK_TYPE_VOID,
		TK_TYPE_BOOL,
		TK_TYPE_BVEC2,
		TK_TYPE_BVEC3,
		TK_TYPE_BVEC4,
		TK_TYPE_INT,
		TK_TYPE_IVEC2,
		TK_TYPE_IVEC3,
		TK_TYPE_IVEC4,
		TK_TYPE_UINT,
		TK_TYPE_UVEC2,
		TK_TYPE_UVEC3,
		TK_TYPE_UVEC4,
		TK_TYPE_FLOAT,
		TK_TYPE_VEC2,
		TK_TYPE_VEC3,
		TK_TYPE_VEC4,
		TK_TYPE_MAT2,
		TK_TYPE_MAT3,
		TK_TYPE_MAT4,
		TK_TYPE_SAMPLER2D,
		TK_TYPE_ISAMPLER2D,
		TK_TYPE_USAMPLER2D,
		TK_TYPE_SAMPLER2DARRAY,
		TK_TYPE_ISAMPLER2DARRAY,
		TK_TYPE_USAMPLER2DARRAY,
		TK_TYPE_SAMPLER3D,
		TK_TYPE_ISAMPLER3D,
		TK_TYPE_USAMPLER3D,
		TK_TYPE_SAMPLERCUBE,
		TK_INTERPOLATION_FLAT,
		TK_INTERPOLATION_SMOOTH,
		TK_PRECISION_LOW,
		TK_PRECISION_MID,
		TK_PRECISION_HIGH,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT,
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_OP_INCREMENT,
		TK_OP_DECREMENT,
		TK_CF_IF,
		TK_CF_ELSE,
		TK_CF_FOR,
		TK_CF_WHILE,
		TK_CF_DO,
		TK_CF_SWITCH,
		TK_CF_CASE,
		TK_CF_BREAK,
		TK_CF_CONTINUE,
		TK_CF_RETURN,
		TK_CF_DISCARD,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_QUESTION,
		TK_COMMA,
		TK_COLON,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_UNIFORM,
		TK_VARYING,
		TK_IN,
		TK_OUT,
		TK_INOUT,
		TK_RENDER_MODE,
		TK_HINT_WHITE_TEXTURE,
		TK_HINT_BLACK_TEXTURE,
		TK_HINT_NORMAL_TEXTURE,
		TK_HINT_ANISO_TEXTURE,
		TK_HINT_ALBEDO_TEXTURE,
		TK_HINT_BLACK_ALBEDO_TEXTURE,
		TK_HINT_COLOR,
		TK_HINT_RANGE,
		TK_SHADER_TYPE,
		TK_CURSOR,
		TK_ERROR,
		TK_EOF,
		TK_MAX
	};

	// The printable name of each token type, by value.
	static const char *token_names[TK_MAX];

	struct Token {
		TokenType type = TK_EMPTY;
		// The identifier, or the message of an error token.
		StringName text;
		double constant = 0.0;
		uint16_t line = 0;
	};

	// The order matters: a vector of n components is its scalar type plus
	// n - 1 within each family, and matrices follow vec4.
	enum DataType {
		TYPE_VOID,
		TYPE_BOOL,
		TYPE_BVEC2,
		TYPE_BVEC3,
		TYPE_BVEC4,
		TYPE_INT,
		TYPE_IVEC2,
		TYPE_IVEC3,
		TYPE_IVEC4,
		TYPE_UINT,
		TYPE_UVEC2,
		TYPE_UVEC3,
		TYPE_UVEC4,
		TYPE_FLOAT,
		TYPE_VEC2,
		TYPE_VEC3,
		TYPE_VEC4,
		TYPE_MAT2,
		TYPE_MAT3,
		TYPE_MAT4,
		TYPE_SAMPLER2D,
		TYPE_ISAMPLER2D,
		TYPE_USAMPLER2D,
		TYPE_SAMPLER2DARRAY,
		TYPE_ISAMPLER2DARRAY,
		TYPE_USAMPLER2DARRAY,
		TYPE_SAMPLER3D,
		TYPE_ISAMPLER3D,
		TYPE_USAMPLER3D,
		TYPE_SAMPLERCUBE,
	};

	enum DataPrecision {
		PRECISION_LOWP,
		PRECISION_MEDIUMP,
		PRECISION_HIGHP,
		// No qualifier written; emitted without a precision word.
		PRECISION_DEFAULT,
	};

	enum DataInterpolation {
		INTERPOLATION_FLAT,
		INTERPOLATION_SMOOTH,
	};

	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_AND,
		OP_OR,
		OP_NOT,
		OP_NEGATE,
		OP_ADD,
		OP_SUB,
		OP_MUL,
		OP_DIV,
		OP_MOD,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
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
		OP_BIT_INVERT,
		// The prefix forms.
		OP_INCREMENT,
		OP_DECREMENT,
		// The whole ternary once built; its ":" partner lives only in the
		// parser's flat list.
		OP_SELECT_IF,
		OP_SELECT_ELSE,
		OP_POST_INCREMENT,
		OP_POST_DECREMENT,
		OP_CALL,
		OP_CONSTRUCT,
		OP_INDEX,
		OP_MAX
	};

	// Values 4 and 6 stay free: "do" and "switch" are tokens without statements.
	enum FlowOperation {
		FLOW_OP_IF = 0,
		FLOW_OP_RETURN = 1,
		FLOW_OP_FOR = 2,
		FLOW_OP_WHILE = 3,
		FLOW_OP_BREAK = 5,
		FLOW_OP_CONTINUE = 7,
		FLOW_OP_DISCARD = 8,
	};

	enum ArgumentQualifier {
		ARGUMENT_QUALIFIER_IN,
		ARGUMENT_QUALIFIER_OUT,
		ARGUMENT_QUALIFIER_INOUT,
	};

	// What an identifier resolved to.
	enum IdentifierType {
		IDENTIFIER_FUNCTION,
		IDENTIFIER_UNIFORM,
		IDENTIFIER_VARYING,
		IDENTIFIER_FUNCTION_ARGUMENT,
		IDENTIFIER_LOCAL_VAR,
		IDENTIFIER_BUILTIN_VAR,
	};

	// What the completion cursor asks for.
	enum CompletionType {
		COMPLETION_NONE,
		COMPLETION_RENDER_MODE,
		COMPLETION_MAIN_FUNCTION,
		COMPLETION_IDENTIFIER,
		COMPLETION_FUNCTION_CALL,
		COMPLETION_CALL_ARGUMENTS,
		COMPLETION_INDEX,
	};

	// ---- Syntax tree ----
	//
	// Every node is made by alloc_node and linked into the object's allocation
	// list; clear() destroys them through that list. A node's destructor frees
	// only its own members and never follows node pointers, so a node shared
	// by two parents (a folded constant) or left over by a failed parse is
	// destroyed exactly once.

	struct Node {
		Node *next = nullptr;

		enum Type {
			TYPE_SHADER,
			TYPE_FUNCTION,
			TYPE_BLOCK,
			TYPE_VARIABLE,
			TYPE_VARIABLE_DECLARATION,
			TYPE_CONSTANT,
			TYPE_OPERATOR,
			TYPE_CONTROL_FLOW,
			TYPE_MEMBER
		};

		Type type;

		virtual DataType get_datatype() const { return TYPE_VOID; }

		Node(Type t) :
				type(t) {}
		virtual ~Node() {}
	};

	struct OperatorNode : public Node {
		DataType return_cache = TYPE_VOID;
		DataPrecision return_precision_cache = PRECISION_DEFAULT;
		Operator op = OP_EQUAL;
		// For calls and constructors arguments[0] is a VariableNode naming
		// the callee; the operands follow.
		Vector<Node *> arguments;
		DataType get_datatype() const override { return return_cache; }

		OperatorNode() :
				Node(TYPE_OPERATOR) {}
	};

	struct VariableNode : public Node {
		DataType datatype_cache = TYPE_VOID;
		StringName name;
		DataType get_datatype() const override { return datatype_cache; }

		VariableNode() :
				Node(TYPE_VARIABLE) {}
	};

	struct VariableDeclarationNode : public Node {
		DataPrecision precision = PRECISION_DEFAULT;
		DataType datatype = TYPE_VOID;

		struct Declaration {
			StringName name;
			Node *initializer = nullptr;
		};

		Vector<Declaration> declarations;
		DataType get_datatype() const override { return datatype; }

		VariableDeclarationNode() :
				Node(TYPE_VARIABLE_DECLARATION) {}
	};

	struct ConstantNode : public Node {
		DataType datatype = TYPE_VOID;

		// Starts as all zero bits: a value set through `boolean` is read
		// whole as an int where a bool vector meets an int (uniform
		// defaults), and must not carry stray bytes.
		union Value {
			bool boolean;
			float real;
			int32_t sint;
			uint32_t uint = 0;
		};

		// One value per scalar component; matrices column after column.
		Vector<Value> values;
		DataType get_datatype() const override { return datatype; }

		ConstantNode() :
				Node(TYPE_CONSTANT) {}
	};

	struct FunctionNode;

	struct BlockNode : public Node {
		// Set only on a function's outermost block.
		FunctionNode *parent_function = nullptr;
		BlockNode *parent_block = nullptr;

		struct Variable {
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			int line = 0;
		};

		Map<StringName, Variable> variables;
		List<Node *> statements;
		// Set only on the initialisation block of a "for".
		bool single_statement = false;

		BlockNode() :
				Node(TYPE_BLOCK) {}
	};

	struct ControlFlowNode : public Node {
		FlowOperation flow_op = FLOW_OP_IF;
		Vector<Node *> expressions;
		Vector<BlockNode *> blocks;

		ControlFlowNode() :
				Node(TYPE_CONTROL_FLOW) {}
	};

	struct MemberNode : public Node {
		DataType basetype = TYPE_VOID;
		DataType datatype = TYPE_VOID;
		StringName name;
		Node *owner = nullptr;
		DataType get_datatype() const override { return datatype; }

		MemberNode() :
				Node(TYPE_MEMBER) {}
	};

	struct FunctionNode : public Node {
		struct Argument {
			ArgumentQualifier qualifier = ARGUMENT_QUALIFIER_IN;
			StringName name;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
		};

		StringName name;
		DataType return_type = TYPE_VOID;
		DataPrecision return_precision = PRECISION_DEFAULT;
		Vector<Argument> arguments;
		BlockNode *body = nullptr;
		bool can_discard = false;

		FunctionNode() :
				Node(TYPE_FUNCTION) {}
	};

	struct ShaderNode : public Node {
		struct Function {
			StringName name;
			FunctionNode *function = nullptr;
			// The user functions it calls.
			Set<StringName> uses_function;
			// False for the entry functions of the shader mode.
			bool callable = false;
		};

		struct Varying {
			DataType type = TYPE_VOID;
			DataInterpolation interpolation = INTERPOLATION_FLAT;
			DataPrecision precision = PRECISION_DEFAULT;
		};

		struct Uniform {
			enum Hint {
				HINT_NONE,
				HINT_COLOR,
				HINT_RANGE,
				HINT_ALBEDO,
				HINT_BLACK_ALBEDO,
				HINT_NORMAL,
				HINT_BLACK,
				HINT_WHITE,
				HINT_ANISO,
				HINT_MAX
			};

			// Position among the non-sampler uniforms, -1 for a sampler.
			int order = 0;
			// Position among the sampler uniforms, -1 for the others.
			int texture_order = 0;
			DataType type = TYPE_VOID;
			DataPrecision precision = PRECISION_DEFAULT;
			// Empty when no default was written.
			Vector<ConstantNode::Value> default_value;
			Hint hint = HINT_NONE;
			// Minimum, maximum, step.
			float hint_range[3] = { 0.0f, 1.0f, 0.001f };
		};

		Map<StringName, Varying> varyings;
		Map<StringName, Uniform> uniforms;
		Vector<StringName> render_modes;
		Vector<Function> functions;
		// The position in `functions` of the first record of each name, so a
		// call or a definition finds its function without reading the list:
		// a generated shader with thousands of functions must not parse in
		// quadratic time. Only a repeated entry function has a second record,
		// and the first one is what every look-up means.
		HashMap<StringName, int> function_index;

		// The first record named so, or null.
		const Function *find_function(const StringName &p_name) const {
			const int *index = function_index.getptr(p_name);
			return index ? &functions[*index] : nullptr;
		}

		ShaderNode() :
				Node(TYPE_SHADER) {}
	};

	// One operand or operator of the flat list an expression is read into.
	struct Expression {
		bool is_op = false;
		Operator op = OP_EQUAL;
		Node *node = nullptr;
	};

	// ---- Built-in descriptions passed in by callers ----

	struct BuiltInInfo {
		DataType type = TYPE_VOID;
		// Read-only.
		bool constant = false;

		BuiltInInfo() {}
		BuiltInInfo(DataType p_type, bool p_constant = false) :
				type(p_type), constant(p_constant) {}
	};

	struct FunctionInfo {
		// The built-in variables visible inside the entry function.
		Map<StringName, BuiltInInfo> built_ins;
		bool can_discard = false;
	};

	// ---- Built-in functions ----

	// The arguments in order, the slots after them TYPE_VOID.
	struct BuiltinFuncDef {
		enum { MAX_ARGS = 5 };
		const char *name;
		DataType rettype;
		DataType args[MAX_ARGS];
	};

	// The functions that write one of their arguments.
	struct BuiltinFuncOutArgs {
		const char *name;
		int argument;
	};

	// Rows in resolution order, ended by a row with a null name.
	static const BuiltinFuncDef builtin_func_defs[];
	static const BuiltinFuncOutArgs builtin_func_out_args[];

	// ---- Classification (no side effects) ----

	static String get_operator_text(Operator p_op);
	static String get_token_text(Token p_token);

	static bool is_token_datatype(TokenType p_type);
	static bool is_token_variable_datatype(TokenType p_type);
	static DataType get_token_datatype(TokenType p_type);
	static bool is_token_interpolation(TokenType p_type);
	static DataInterpolation get_token_interpolation(TokenType p_type);
	static bool is_token_precision(TokenType p_type);
	static DataPrecision get_token_precision(TokenType p_type);
	static String get_datatype_name(DataType p_type);
	static bool is_token_nonvoid_datatype(TokenType p_type);
	static bool is_token_operator(TokenType p_type);

	static bool convert_constant(ConstantNode *p_constant, DataType p_to_type, ConstantNode::Value *p_value = nullptr);
	static DataType get_scalar_type(DataType p_type);
	static int get_cardinality(DataType p_type);
	static bool is_scalar_type(DataType p_type);
	static bool is_sampler_type(DataType p_type);
	static Variant constant_value_to_variant(const Vector<ConstantNode::Value> &p_value, DataType p_type, ShaderNode::Uniform::Hint p_hint = ShaderNode::Uniform::HINT_NONE);

	// Every keyword and built-in function name, sorted, each once.
	static void get_keyword_list(List<String> *r_keywords);
	// Every built-in function name, sorted, each once.
	static void get_builtin_funcs(List<String> *r_keywords);

	// The shader mode word after "shader_type" at the head of a text, read
	// without parsing it; "" when there is none.
	static String get_shader_type(const String &p_code);

	// ---- Parsing ----

	void clear();

	Error compile(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types);
	Error complete(const String &p_code, const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types, List<String> *r_options, String &r_call_hint);

	String get_error_text();
	int get_error_line();

	// The tree of the last compile; the parser owns it until the next clear.
	ShaderNode *get_shader();

	// One line per token: "<line>: <token text>"; stops before an error or
	// the end.
	String token_debug(const String &p_code);

	ShaderLanguage();
	~ShaderLanguage();

	struct KeyWord {
		TokenType token;
		const char *text;
	};

	// Rows of token and text, ended by a row with a null text.
	static const KeyWord keyword_list[];

private:

	bool error_set = false;
	String error_str;
	int error_line = 0;

	String code;
	// The text's characters and length, cached for the tokenizer.
	const CharType *code_ptr = nullptr;
	int code_len = 0;
	int char_idx = 0;
	int tk_line = 1;

	StringName current_function;

	// How many levels of blocks and expressions are open, and the depth of
	// the tree of the expression parsed last (MAX_NESTING_DEPTH).
	int nesting_depth = 0;
	int expression_depth = 0;

	// Holds one nesting level for a scope; ok is false, with the error
	// recorded, when the level would pass the limit.
	struct NestingGuard {
		ShaderLanguage *language;
		bool ok;
		NestingGuard(ShaderLanguage *p_language) :
				language(p_language), ok(p_language->_enter_nesting()) {}
		~NestingGuard() {
			if (ok) {
				language->_leave_nesting();
			}
		}
	};

	struct TkPos {
		int char_idx;
		int tk_line;
	};

	TkPos _get_tkpos() { return TkPos{ char_idx, tk_line }; }
	void _set_tkpos(TkPos p_pos) {
		char_idx = p_pos.char_idx;
		tk_line = p_pos.tk_line;
	}

	void _set_error(const String &p_str);

	// Opens one nesting level; false, with the error recorded, past the limit.
	bool _enter_nesting();
	void _leave_nesting() { nesting_depth--; }
	// False, with the error recorded, when p_levels passes the limit.
	bool _check_nesting(int p_levels);

	CharType _getchar(int p_idx) const { return p_idx < code_len ? code_ptr[p_idx] : 0; }
	static bool _is_text_char(CharType p_c);
	static bool _is_number(CharType p_c);
	static bool _is_hex(CharType p_c);

	Token _make_token(TokenType p_type, const StringName &p_text = StringName());
	Token _get_token();
	Token _read_number();

	static int _get_first_ident_pos(const String &p_code);

	Node *nodes = nullptr;
	ShaderNode *shader = nullptr;

	template <class T>
	T *alloc_node() {
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}

	CompletionType completion_type = COMPLETION_NONE;
	int completion_line = 0;
	BlockNode *completion_block = nullptr;
	DataType completion_base = TYPE_VOID;
	StringName completion_function;
	int completion_argument = 0;

	bool _find_identifier(const BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, const StringName &p_identifier, DataType *r_data_type = nullptr, IdentifierType *r_type = nullptr);
	bool _is_operator_assign(Operator p_op) const;
	bool _validate_assign(Node *p_node, const Map<StringName, BuiltInInfo> &p_builtin_types, String *r_message = nullptr);
	bool _validate_out_arguments(OperatorNode *p_call, const Map<StringName, BuiltInInfo> &p_builtin_types);
	bool _validate_operator(OperatorNode *p_op, DataType *r_ret_type = nullptr);
	bool _validate_function_call(BlockNode *p_block, OperatorNode *p_func, DataType *r_ret_type);
	bool _parse_function_arguments(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, OperatorNode *p_func, int *r_complete_arg, int *r_depth);
	bool _get_completable_identifier(BlockNode *p_block, CompletionType p_type, StringName &r_identifier);
	// The same, starting from a token already read.
	bool _get_completable_identifier_from(const Token &p_first, BlockNode *p_block, CompletionType p_type, StringName &r_identifier);

	Node *_parse_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_parse_operand(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Vector<Expression> &r_expression, int p_base, int &r_ops, int &r_depth);
	Node *_parse_postfix(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, Node *p_expr, int &r_depth);
	Node *_build_expression_tree(Vector<Expression> &p_expression, const Map<StringName, BuiltInInfo> &p_builtin_types);
	Node *_make_constant(DataType p_type, ConstantNode::Value p_value);
	Node *_reduce_expression(BlockNode *p_block, Node *p_node);
	Node *_parse_and_reduce_expression(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types);
	ControlFlowNode *_parse_condition_head(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, FlowOperation p_flow_op);
	Error _parse_block(BlockNode *p_block, const Map<StringName, BuiltInInfo> &p_builtin_types, bool p_just_one = false, bool p_can_break = false, bool p_can_continue = false);
	Error _parse_shader(const Map<StringName, FunctionInfo> &p_functions, const Vector<StringName> &p_render_modes, const Set<String> &p_shader_types);
	Error _parse_uniform_or_varying(bool p_uniform, int &r_texture_uniforms, int &r_uniforms);
	Error _parse_hint(DataType p_type, ShaderNode::Uniform &r_uniform);
	Error _parse_function(Token p_first, const Map<StringName, FunctionInfo> &p_functions);
	void _begin_parse(const String &p_code);
};
