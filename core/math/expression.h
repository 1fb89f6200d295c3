#pragma once

#include "core/math/expression_tokenizer.h"
#include "core/reference.h"

// Expressions in a small language of their own (operators, constants,
// indexing, calls, 64 built-in functions and numbered or named inputs),
// parsed once into a node tree and evaluated any number of times against an
// array of inputs and an optional base object. Scripts create it by name.
//
// Text is outside data: nesting depth and node count are bounded, so a
// parse, an evaluation and freeing the tree stay well inside a thread's
// stack whatever the text.
class Expression : public Reference {
	TDCLASS(Expression, Reference);

	friend struct ExpressionTokenTestAccess;

public:
	enum BuiltinFunc {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_SMOOTHSTEP,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		COLORN,
		FUNC_MAX
	};

	// Parentheses, brackets, calls and operator chains deeper than this are
	// refused at parse time: parsing and evaluation recurse once per level.
	static constexpr int MAX_DEPTH = 256;
	// More nodes than this in one expression are refused at parse time: the
	// reduction by operator priority is quadratic in one expression's operands.
	static constexpr int MAX_NODES = 4096;

	static int get_func_argument_count(BuiltinFunc p_func);
	static String get_func_name(BuiltinFunc p_func);
	static BuiltinFunc find_function(const String &p_string);
	static void exec_func(BuiltinFunc p_func, const Variant **p_inputs, Variant *r_return, Variant::CallError &r_error, String &r_error_str);

	struct ENode;

private:
	static const char *func_name[FUNC_MAX];

	String expression;
	int str_ofs = 0;

	typedef ExpressionTokenizer::Token Token;

	void _set_error(const String &p_err) {
		if (error_set) {
			return;
		}
		error_str = p_err;
		error_set = true;
	}

	// The next token of the text, by the shared tokenizer in this language's
	// dialect; an error is recorded through _set_error.
	Error _get_token(Token &r_token);

	String error_str;
	bool error_set = true;

	// Nodes of the last parse, newest first; freed as one list, by a loop.
	ENode *nodes = nullptr;
	ENode *root = nullptr;
	int node_count = 0;
	int parse_depth = 0;

	Vector<String> input_names;

	bool execution_error = false;
	// True while execute walks the tree. A method of the base object can
	// reach back to this Expression: a parse from there would free the
	// nodes under the walk, an execute from there could recurse without
	// end, so both are refused until the walk is over.
	bool executing = false;
	// The base object of the running execute: a call made by the walk
	// (free(), say) may delete it, and self must then not reach it.
	ObjectID base_id = 0;

	template <class T>
	T *alloc_node();
	void _free_nodes();

	struct ExpressionNode;

	ENode *_parse_expression();
	ENode *_parse_operand(const Token &p_first);
	bool _parse_list(Vector<ENode *> &r_items, ExpressionTokenizer::TokenType p_close, bool p_pairs, const char *p_error);
	bool _parse_arguments(Vector<ENode *> &r_args);
	ENode *_parse_dictionary();
	ENode *_parse_array();
	ENode *_parse_identifier(const String &p_identifier);
	ENode *_parse_constructor(Variant::Type p_type);
	ENode *_parse_builtin_call(BuiltinFunc p_func);
	ENode *_parse_postfix(ENode *p_expr);
	ENode *_parse_index(ENode *p_base);
	ENode *_parse_member(ENode *p_base);
	ENode *_reduce_expression_list(Vector<ExpressionNode> &r_list);
	ENode *_reduce_unary(Vector<ExpressionNode> &r_list, int p_next_op);
	ENode *_reduce_binary(Vector<ExpressionNode> &r_list, int p_next_op);
	bool _execute(const Array &p_inputs, Object *p_instance, Expression::ENode *p_node, Variant &r_ret, String &r_error_str);

protected:
	static void _bind_methods();

public:
	// OK, or ERR_INVALID_PARAMETER with the reason in get_error_text().
	Error parse(const String &p_expression, const Vector<String> &p_input_names = Vector<String>());
	Variant execute(Array p_inputs, Object *p_base = nullptr, bool p_show_error = true);
	bool has_execute_failed() const;
	String get_error_text() const;

	Expression() {}
	~Expression();
};
