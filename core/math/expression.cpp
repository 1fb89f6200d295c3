#include "core/math/expression.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

#include <cstdint>
#include <limits>

// The node tree. Nodes form one list through `next` (newest first) that owns
// them; tree links never own.
struct Expression::ENode {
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
	Type type = TYPE_CONSTANT;
	// Levels below this node, itself included; bounded by MAX_DEPTH.
	int depth = 1;
	// The subtree holds only number constants, inputs, + - * /, negation and
	// the one-number math functions: _execute_number may serve it.
	bool numeric = false;

	virtual ~ENode() {}
};

namespace {

struct InputNode : public Expression::ENode {
	int index = 0;
	InputNode() { type = TYPE_INPUT; }
};

struct ConstantNode : public Expression::ENode {
	Variant value;
	ConstantNode() { type = TYPE_CONSTANT; }
};

struct OperatorNode : public Expression::ENode {
	Variant::Operator op = Variant::OP_ADD;
	Expression::ENode *nodes[2] = { nullptr, nullptr };
	OperatorNode() { type = TYPE_OPERATOR; }
};

struct SelfNode : public Expression::ENode {
	SelfNode() { type = TYPE_SELF; }
};

struct IndexNode : public Expression::ENode {
	Expression::ENode *base = nullptr;
	Expression::ENode *index = nullptr;
	IndexNode() { type = TYPE_INDEX; }
};

struct NamedIndexNode : public Expression::ENode {
	Expression::ENode *base = nullptr;
	StringName name;
	NamedIndexNode() { type = TYPE_NAMED_INDEX; }
};

struct ConstructorNode : public Expression::ENode {
	Variant::Type data_type = Variant::NIL;
	Vector<Expression::ENode *> arguments;
	ConstructorNode() { type = TYPE_CONSTRUCTOR; }
};

struct CallNode : public Expression::ENode {
	Expression::ENode *base = nullptr;
	StringName method;
	Vector<Expression::ENode *> arguments;
	CallNode() { type = TYPE_CALL; }
};

struct ArrayNode : public Expression::ENode {
	Vector<Expression::ENode *> array;
	ArrayNode() { type = TYPE_ARRAY; }
};

struct DictionaryNode : public Expression::ENode {
	Vector<Expression::ENode *> dict;
	DictionaryNode() { type = TYPE_DICTIONARY; }
};

struct BuiltinFuncNode : public Expression::ENode {
	Expression::BuiltinFunc func = Expression::MATH_SIN;
	Vector<Expression::ENode *> arguments;
	BuiltinFuncNode() { type = TYPE_BUILTIN_FUNC; }
};

} // namespace

// An entry of the flat list that one expression is collected into.
struct Expression::ExpressionNode {
	bool is_op = false;
	Variant::Operator op = Variant::OP_ADD;
	Expression::ENode *node = nullptr;
};

namespace {

// Keeps the parse depth counted across every return of one call.
struct DepthScope {
	int &depth;
	explicit DepthScope(int &p_depth) :
			depth(p_depth) { depth++; }
	~DepthScope() { depth--; }
};

// The functions and operators the float-only evaluation covers: each gives
// a float from numbers, exactly as the full evaluation does.
bool is_numeric_function(Expression::BuiltinFunc p_func) {
	switch (p_func) {
		case Expression::MATH_SIN:
		case Expression::MATH_COS:
		case Expression::MATH_TAN:
		case Expression::MATH_SQRT:
		case Expression::MATH_FLOOR:
		case Expression::MATH_CEIL:
		case Expression::MATH_EXP:
		case Expression::MATH_LOG:
			return true;
		default:
			return false;
	}
}

bool is_numeric_operator(Variant::Operator p_op) {
	return p_op == Variant::OP_ADD || p_op == Variant::OP_SUBTRACT || p_op == Variant::OP_MULTIPLY || p_op == Variant::OP_DIVIDE;
}

int find_expression_function(const String &p_name) {
	const Expression::BuiltinFunc func = Expression::find_function(p_name);
	return func == Expression::FUNC_MAX ? -1 : int(func);
}

ExpressionTokenizer::Dialect expression_dialect() {
	ExpressionTokenizer::Dialect dialect;
	dialect.numbered_inputs = true;
	dialect.leading_point_numbers = true;
	dialect.zero_ends_text = true;
	dialect.wide_ints = true;
	dialect.find_function = find_expression_function;
	return dialect;
}

const ExpressionTokenizer::Dialect EXPRESSION_DIALECT = expression_dialect();

} // namespace

template <class T>
T *Expression::alloc_node() {
	T *node = memnew(T);
	node->next = nodes;
	nodes = node;
	node_count++;
	return node;
}

void Expression::_free_nodes() {
	// A loop, not the chain of destructors: a long list must not recurse.
	while (nodes) {
		ENode *n = nodes;
		nodes = n->next;
		memdelete(n);
	}
	node_count = 0;
	root = nullptr;
}

Error Expression::_get_token(Token &r_token) {
	const char *error = nullptr;
	const Error err = ExpressionTokenizer::get_token(EXPRESSION_DIALECT, expression, str_ofs, r_token, error);
	if (err != OK) {
		_set_error(error);
	}
	return err;
}

namespace {

// The deepest level among p_nodes, plus one for the node above them.
int depth_of(std::initializer_list<Expression::ENode *> p_nodes) {
	int d = 0;
	for (Expression::ENode *n : p_nodes) {
		if (n && n->depth > d) {
			d = n->depth;
		}
	}
	return d + 1;
}

// The same for a node over a list (and p_extra, its base, when it has one).
int depth_of_list(const Vector<Expression::ENode *> &p_nodes, Expression::ENode *p_extra) {
	int d = p_extra ? p_extra->depth : 0;
	for (int i = 0; i < p_nodes.size(); i++) {
		if (p_nodes[i]->depth > d) {
			d = p_nodes[i]->depth;
		}
	}
	return d + 1;
}

// The operator a token stands for after an operand, or OP_MAX when it ends
// the expression. "not" and "~" are listed too: after an operand they can
// only be a mistake, which the reduction then names.
Variant::Operator operator_after_operand(ExpressionTokenizer::TokenType p_type) {
	switch (p_type) {
		case ExpressionTokenizer::TK_OP_IN:
			return Variant::OP_IN;
		case ExpressionTokenizer::TK_OP_EQUAL:
			return Variant::OP_EQUAL;
		case ExpressionTokenizer::TK_OP_NOT_EQUAL:
			return Variant::OP_NOT_EQUAL;
		case ExpressionTokenizer::TK_OP_LESS:
			return Variant::OP_LESS;
		case ExpressionTokenizer::TK_OP_LESS_EQUAL:
			return Variant::OP_LESS_EQUAL;
		case ExpressionTokenizer::TK_OP_GREATER:
			return Variant::OP_GREATER;
		case ExpressionTokenizer::TK_OP_GREATER_EQUAL:
			return Variant::OP_GREATER_EQUAL;
		case ExpressionTokenizer::TK_OP_AND:
			return Variant::OP_AND;
		case ExpressionTokenizer::TK_OP_OR:
			return Variant::OP_OR;
		case ExpressionTokenizer::TK_OP_NOT:
			return Variant::OP_NOT;
		case ExpressionTokenizer::TK_OP_ADD:
			return Variant::OP_ADD;
		case ExpressionTokenizer::TK_OP_SUB:
			return Variant::OP_SUBTRACT;
		case ExpressionTokenizer::TK_OP_MUL:
			return Variant::OP_MULTIPLY;
		case ExpressionTokenizer::TK_OP_DIV:
			return Variant::OP_DIVIDE;
		case ExpressionTokenizer::TK_OP_MOD:
			return Variant::OP_MODULE;
		case ExpressionTokenizer::TK_OP_SHIFT_LEFT:
			return Variant::OP_SHIFT_LEFT;
		case ExpressionTokenizer::TK_OP_SHIFT_RIGHT:
			return Variant::OP_SHIFT_RIGHT;
		case ExpressionTokenizer::TK_OP_BIT_AND:
			return Variant::OP_BIT_AND;
		case ExpressionTokenizer::TK_OP_BIT_OR:
			return Variant::OP_BIT_OR;
		case ExpressionTokenizer::TK_OP_BIT_XOR:
			return Variant::OP_BIT_XOR;
		case ExpressionTokenizer::TK_OP_BIT_INVERT:
			return Variant::OP_BIT_NEGATE;
		default:
			return Variant::OP_MAX;
	}
}

// How tightly p_op binds (0 tightest) and whether it takes one operand;
// false for an operator the list can never hold.
bool operator_priority(Variant::Operator p_op, int &r_priority, bool &r_unary) {
	r_unary = false;
	switch (p_op) {
		case Variant::OP_BIT_NEGATE:
			r_priority = 0;
			r_unary = true;
			return true;
		case Variant::OP_NEGATE:
			r_priority = 1;
			r_unary = true;
			return true;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			r_priority = 2;
			return true;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			r_priority = 3;
			return true;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			r_priority = 4;
			return true;
		case Variant::OP_BIT_AND:
			r_priority = 5;
			return true;
		case Variant::OP_BIT_XOR:
			r_priority = 6;
			return true;
		case Variant::OP_BIT_OR:
			r_priority = 7;
			return true;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
			r_priority = 8;
			return true;
		case Variant::OP_IN:
			r_priority = 10;
			return true;
		case Variant::OP_NOT:
			r_priority = 11;
			r_unary = true;
			return true;
		case Variant::OP_AND:
			r_priority = 12;
			return true;
		case Variant::OP_OR:
			r_priority = 13;
			return true;
		default:
			return false;
	}
}

} // namespace

// An expression is read as a flat list, operand (operator operand)*, with
// unary operators waiting before their operand; the list is then reduced by
// priority. Every reader below returns null once an error is set.
Expression::ENode *Expression::_parse_expression() {
	DepthScope depth_scope(parse_depth);
	if (parse_depth > MAX_DEPTH) {
		_set_error("Expression nests too deeply.");
		return nullptr;
	}

	Vector<ExpressionNode> expression_list;
	while (true) {
		Token tk;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		if (tk.type == ExpressionTokenizer::TK_OP_SUB || tk.type == ExpressionTokenizer::TK_OP_NOT) {
			ExpressionNode e;
			e.is_op = true;
			e.op = tk.type == ExpressionTokenizer::TK_OP_SUB ? Variant::OP_NEGATE : Variant::OP_NOT;
			expression_list.push_back(e);
			continue;
		}

		ENode *expr = _parse_operand(tk);
		if (!expr) {
			return nullptr;
		}
		expr = _parse_postfix(expr);
		if (!expr) {
			return nullptr;
		}
		if (expr->depth > MAX_DEPTH) {
			_set_error("Expression nests too deeply.");
			return nullptr;
		}
		if (node_count > MAX_NODES) {
			_set_error("Expression has too many nodes.");
			return nullptr;
		}
		ExpressionNode operand;
		operand.node = expr;
		expression_list.push_back(operand);

		// An operator goes on; anything else ends the expression, unread.
		const int cofs = str_ofs;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		const Variant::Operator op = operator_after_operand(tk.type);
		if (op == Variant::OP_MAX) {
			str_ofs = cofs;
			break;
		}
		ExpressionNode e;
		e.is_op = true;
		e.op = op;
		expression_list.push_back(e);
	}
	return _reduce_expression_list(expression_list);
}

// One operand, from its first token p_first (already read).
Expression::ENode *Expression::_parse_operand(const Token &p_first) {
	switch (p_first.type) {
		case ExpressionTokenizer::TK_CURLY_BRACKET_OPEN:
			return _parse_dictionary();
		case ExpressionTokenizer::TK_BRACKET_OPEN:
			return _parse_array();
		case ExpressionTokenizer::TK_PARENTHESIS_OPEN: {
			ENode *e = _parse_expression();
			if (error_set) {
				return nullptr;
			}
			Token tk;
			_get_token(tk);
			if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ')'");
				return nullptr;
			}
			return e;
		}
		case ExpressionTokenizer::TK_IDENTIFIER:
			return _parse_identifier(p_first.value);
		case ExpressionTokenizer::TK_INPUT: {
			InputNode *input = alloc_node<InputNode>();
			input->index = p_first.value;
			input->numeric = true;
			return input;
		}
		case ExpressionTokenizer::TK_SELF:
			return alloc_node<SelfNode>();
		case ExpressionTokenizer::TK_CONSTANT: {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = p_first.value;
			constant->numeric = constant->value.is_num();
			return constant;
		}
		case ExpressionTokenizer::TK_BASIC_TYPE:
			return _parse_constructor(Variant::Type(int(p_first.value)));
		case ExpressionTokenizer::TK_BUILTIN_FUNC:
			return _parse_builtin_call(BuiltinFunc(int(p_first.value)));
		default:
			_set_error("Expected expression.");
			return nullptr;
	}
}

// The items of a list up to and including p_close, its opening token
// already read, separated by ","; with p_pairs each item is a key, ":" and a
// value, both kept in r_items. After an item anything but "," or p_close
// sets p_error. Arguments, arrays and dictionaries differ only in these.
bool Expression::_parse_list(Vector<ENode *> &r_items, ExpressionTokenizer::TokenType p_close, bool p_pairs, const char *p_error) {
	while (true) {
		int cofs = str_ofs;
		Token tk;
		_get_token(tk);
		if (tk.type == p_close) {
			return true;
		}
		str_ofs = cofs; // Not the end: read it as an item.
		ENode *subexpr = _parse_expression();
		if (!subexpr) {
			return false;
		}
		r_items.push_back(subexpr);

		if (p_pairs) {
			_get_token(tk);
			if (tk.type != ExpressionTokenizer::TK_COLON) {
				_set_error("Expected ':'");
				return false;
			}
			subexpr = _parse_expression();
			if (!subexpr) {
				return false;
			}
			r_items.push_back(subexpr);
		}

		// The closing token is left for the next round, which ends the list.
		cofs = str_ofs;
		_get_token(tk);
		if (tk.type == p_close) {
			str_ofs = cofs;
		} else if (tk.type != ExpressionTokenizer::TK_COMMA) {
			_set_error(p_error);
			return false;
		}
	}
}

// Arguments up to and including ")", the "(" already read.
bool Expression::_parse_arguments(Vector<ENode *> &r_args) {
	return _parse_list(r_args, ExpressionTokenizer::TK_PARENTHESIS_CLOSE, false, "Expected ',' or ')'");
}

// { key: value, ... }, the "{" already read; keys and values alternate in
// the node's list.
Expression::ENode *Expression::_parse_dictionary() {
	DictionaryNode *dn = alloc_node<DictionaryNode>();
	if (!_parse_list(dn->dict, ExpressionTokenizer::TK_CURLY_BRACKET_CLOSE, true, "Expected ',' or '}'")) {
		return nullptr;
	}
	dn->depth = depth_of_list(dn->dict, nullptr);
	return dn;
}

// [ value, ... ], the "[" already read.
Expression::ENode *Expression::_parse_array() {
	ArrayNode *an = alloc_node<ArrayNode>();
	if (!_parse_list(an->array, ExpressionTokenizer::TK_BRACKET_CLOSE, false, "Expected ',' or ']'")) {
		return nullptr;
	}
	an->depth = depth_of_list(an->array, nullptr);
	return an;
}

// A name: a call on self when "(" follows, else an input of that name, else
// a named index on self.
Expression::ENode *Expression::_parse_identifier(const String &p_identifier) {
	const int cofs = str_ofs;
	Token tk;
	_get_token(tk);
	if (tk.type == ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
		CallNode *func_call = alloc_node<CallNode>();
		func_call->method = p_identifier;
		SelfNode *self_node = alloc_node<SelfNode>();
		func_call->base = self_node;
		if (!_parse_arguments(func_call->arguments)) {
			return nullptr;
		}
		func_call->depth = depth_of_list(func_call->arguments, self_node);
		return func_call;
	}

	str_ofs = cofs;
	const int input_index = input_names.find(p_identifier);
	if (input_index != -1) {
		InputNode *input = alloc_node<InputNode>();
		input->index = input_index;
		input->numeric = true;
		return input;
	}
	NamedIndexNode *index = alloc_node<NamedIndexNode>();
	SelfNode *self_node = alloc_node<SelfNode>();
	index->base = self_node;
	index->name = p_identifier;
	index->depth = 2;
	return index;
}

// Type(arguments), the type's name already read.
Expression::ENode *Expression::_parse_constructor(Variant::Type p_type) {
	Token tk;
	_get_token(tk);
	if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '('");
		return nullptr;
	}
	ConstructorNode *constructor = alloc_node<ConstructorNode>();
	constructor->data_type = p_type;
	if (!_parse_arguments(constructor->arguments)) {
		return nullptr;
	}
	constructor->depth = depth_of_list(constructor->arguments, nullptr);
	return constructor;
}

// function(arguments), the built-in function's name already read. A wrong
// argument count sets the error but gives the node: the reader after it
// stops at the error.
Expression::ENode *Expression::_parse_builtin_call(BuiltinFunc p_func) {
	Token tk;
	_get_token(tk);
	if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '('");
		return nullptr;
	}
	BuiltinFuncNode *bifunc = alloc_node<BuiltinFuncNode>();
	bifunc->func = p_func;
	if (!_parse_arguments(bifunc->arguments)) {
		return nullptr;
	}
	const int expected_args = get_func_argument_count(bifunc->func);
	if (bifunc->arguments.size() != expected_args) {
		_set_error("Builtin func '" + get_func_name(bifunc->func) + "' expects " + itos(expected_args) + " arguments.");
	}
	bifunc->depth = depth_of_list(bifunc->arguments, nullptr);
	bifunc->numeric = is_numeric_function(bifunc->func);
	for (int i = 0; i < bifunc->arguments.size(); i++) {
		bifunc->numeric = bifunc->numeric && bifunc->arguments[i]->numeric;
	}
	return bifunc;
}

// Indices, named indices and method calls after p_expr, as many as follow.
Expression::ENode *Expression::_parse_postfix(ENode *p_expr) {
	ENode *expr = p_expr;
	while (true) {
		const int cofs = str_ofs;
		Token tk;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		if (tk.type == ExpressionTokenizer::TK_BRACKET_OPEN) {
			expr = _parse_index(expr);
		} else if (tk.type == ExpressionTokenizer::TK_PERIOD) {
			expr = _parse_member(expr);
		} else {
			str_ofs = cofs;
			return expr;
		}
		if (!expr) {
			return nullptr;
		}
		if (expr->depth > MAX_DEPTH) {
			_set_error("Expression nests too deeply.");
			return nullptr;
		}
	}
}

// p_base[index], the "[" already read.
Expression::ENode *Expression::_parse_index(ENode *p_base) {
	IndexNode *index = alloc_node<IndexNode>();
	index->base = p_base;
	ENode *what = _parse_expression();
	if (!what) {
		return nullptr;
	}
	index->index = what;
	Token tk;
	_get_token(tk);
	if (tk.type != ExpressionTokenizer::TK_BRACKET_CLOSE) {
		_set_error("Expected ']' at end of index.");
		return nullptr;
	}
	index->depth = depth_of({ p_base, what });
	return index;
}

// p_base.name or p_base.method(arguments), the "." already read.
Expression::ENode *Expression::_parse_member(ENode *p_base) {
	Token tk;
	_get_token(tk);
	if (tk.type != ExpressionTokenizer::TK_IDENTIFIER) {
		_set_error("Expected identifier after '.'");
		return nullptr;
	}
	const StringName identifier = tk.value;

	const int cofs = str_ofs;
	_get_token(tk);
	if (tk.type == ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
		CallNode *func_call = alloc_node<CallNode>();
		func_call->method = identifier;
		func_call->base = p_base;
		if (!_parse_arguments(func_call->arguments)) {
			return nullptr;
		}
		func_call->depth = depth_of_list(func_call->arguments, p_base);
		return func_call;
	}
	str_ofs = cofs;
	NamedIndexNode *index = alloc_node<NamedIndexNode>();
	index->base = p_base;
	index->name = identifier;
	index->depth = depth_of({ p_base });
	return index;
}

// The list made one node: the tightest operator first, the leftmost of
// equals (so left to right), until one entry is left.
Expression::ENode *Expression::_reduce_expression_list(Vector<ExpressionNode> &r_list) {
	while (r_list.size() > 1) {
		int next_op = -1;
		int min_priority = 0xFFFFF;
		bool is_unary = false;

		for (int i = 0; i < r_list.size(); i++) {
			if (!r_list[i].is_op) {
				continue;
			}
			int priority;
			bool unary;
			if (!operator_priority(r_list[i].op, priority, unary)) {
				_set_error("Parser bug, invalid operator in expression: " + itos(r_list[i].op));
				return nullptr;
			}
			// < keeps the leftmost of equals; <= would take the rightmost.
			if (priority < min_priority) {
				next_op = i;
				min_priority = priority;
				is_unary = unary;
			}
		}

		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			FAIL_IF_V(next_op == -1, nullptr);
		}
		ENode *made = is_unary ? _reduce_unary(r_list, next_op) : _reduce_binary(r_list, next_op);
		if (!made) {
			return nullptr;
		}
	}
	return r_list[0].node;
}

// The unary operators from p_next_op up to their operand, innermost first,
// each replacing itself and what follows it by its node; the last made.
Expression::ENode *Expression::_reduce_unary(Vector<ExpressionNode> &r_list, int p_next_op) {
	int expr_pos = p_next_op;
	while (r_list[expr_pos].is_op) {
		expr_pos++;
		if (expr_pos == r_list.size()) {
			// Operators with no operand after them: "-" at the end.
			_set_error("Unexpected end of expression...");
			return nullptr;
		}
	}

	OperatorNode *op = nullptr;
	for (int i = expr_pos - 1; i >= p_next_op; i--) {
		op = alloc_node<OperatorNode>();
		op->op = r_list[i].op;
		op->nodes[0] = r_list[i + 1].node;
		op->nodes[1] = nullptr;
		op->numeric = op->op == Variant::OP_NEGATE && op->nodes[0]->numeric;
		op->depth = depth_of({ op->nodes[0] });
		if (op->depth > MAX_DEPTH) {
			_set_error("Expression nests too deeply.");
			return nullptr;
		}
		r_list.write_proxy[i].is_op = false;
		r_list.write_proxy[i].node = op;
		r_list.remove(i + 1);
	}
	return op;
}

// The binary operator at p_next_op and its two operands made one node.
Expression::ENode *Expression::_reduce_binary(Vector<ExpressionNode> &r_list, int p_next_op) {
	const int next_op = p_next_op;
	if (next_op < 1 || next_op >= (r_list.size() - 1)) {
		_set_error("Parser bug...");
		FAIL_NOW_V(nullptr);
	}

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = r_list[next_op].op;

	if (r_list[next_op - 1].is_op) {
		_set_error("Parser bug...");
		FAIL_NOW_V(nullptr);
	}

	if (r_list[next_op + 1].is_op) {
		// Not a parser fault, but never valid: unaries bind tighter than
		// any binary operator, so one left after a binary one has no
		// operand of its own.
		_set_error("Unexpected two consecutive operators.");
		return nullptr;
	}

	op->nodes[0] = r_list[next_op - 1].node;
	op->nodes[1] = r_list[next_op + 1].node;
	op->numeric = is_numeric_operator(op->op) && op->nodes[0]->numeric && op->nodes[1]->numeric;
	op->depth = depth_of({ op->nodes[0], op->nodes[1] });
	if (op->depth > MAX_DEPTH) {
		_set_error("Expression nests too deeply.");
		return nullptr;
	}

	// The operand, the operator and the operand become the one node.
	r_list.write_proxy[next_op - 1].node = op;
	r_list.remove(next_op);
	r_list.remove(next_op);
	return op;
}

namespace {

// Arguments of one call, evaluated into a small buffer in the frame (the
// common case) or a heap array for long argument lists. Only as many values
// as there are arguments are constructed.
struct ArgumentBuffer {
	// Enough for every built-in function and most calls and constructors.
	static constexpr int LOCAL = 8;
	alignas(Variant) uint8_t local[LOCAL * sizeof(Variant)];
	const Variant *local_ptrs[LOCAL];
	Vector<Variant> heap;
	Vector<const Variant *> heap_ptrs;
	Variant *values = nullptr;
	const Variant **ptrs = local_ptrs;
	int count = 0;
	// The heap arrays could not be had (after a report): nothing to evaluate into.
	bool failed = false;

	explicit ArgumentBuffer(int p_count) :
			count(p_count) {
		if (p_count > LOCAL) {
			if (heap.resize(p_count) != OK || heap_ptrs.resize(p_count) != OK) {
				count = 0;
				failed = true;
				return;
			}
			values = heap.ptrw();
			ptrs = heap_ptrs.ptrw();
		} else {
			values = reinterpret_cast<Variant *>(local);
			for (int i = 0; i < p_count; i++) {
				new (&values[i]) Variant;
			}
		}
		for (int i = 0; i < p_count; i++) {
			ptrs[i] = &values[i];
		}
	}
	~ArgumentBuffer() {
		if (count <= LOCAL) {
			for (int i = 0; i < count; i++) {
				values[i].~Variant();
			}
		}
	}
	ArgumentBuffer(const ArgumentBuffer &) = delete;
	ArgumentBuffer &operator=(const ArgumentBuffer &) = delete;
};

// Float-only evaluation of a numeric subtree (ENode::numeric): false when a
// value met is not a number, or when two ints meet (their arithmetic is not
// the float one), and the full evaluation then runs instead. Nothing here has
// side effects, so a refusal leaves nothing to undo. Most game expressions
// are arithmetic on floats, and this path spares them the value machinery.
bool execute_number(const Array &p_inputs, const Expression::ENode *p_node, double &r_value, bool &r_is_int) {
	auto from_value = [&](const Variant &p_value) {
		if (p_value.get_type() == Variant::REAL) {
			r_value = p_value;
			r_is_int = false;
			return true;
		}
		if (p_value.get_type() == Variant::INT) {
			r_value = double(int64_t(p_value));
			r_is_int = true;
			return true;
		}
		return false;
	};

	switch (p_node->type) {
		case Expression::ENode::TYPE_INPUT: {
			int index = static_cast<const InputNode *>(p_node)->index;
			if (index < 0 || index >= p_inputs.size()) {
				return false;
			}
			return from_value(p_inputs[index]);
		}
		case Expression::ENode::TYPE_CONSTANT: {
			return from_value(static_cast<const ConstantNode *>(p_node)->value);
		}
		case Expression::ENode::TYPE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);
			double a;
			bool a_int;
			if (!execute_number(p_inputs, op->nodes[0], a, a_int)) {
				return false;
			}
			if (!op->nodes[1]) {
				// Negation.
				if (a_int) {
					return false;
				}
				r_value = -a;
				r_is_int = false;
				return true;
			}
			double b;
			bool b_int;
			if (!execute_number(p_inputs, op->nodes[1], b, b_int) || (a_int && b_int)) {
				return false;
			}
			switch (op->op) {
				case Variant::OP_ADD:
					r_value = a + b;
					break;
				case Variant::OP_SUBTRACT:
					r_value = a - b;
					break;
				case Variant::OP_MULTIPLY:
					r_value = a * b;
					break;
				case Variant::OP_DIVIDE:
					r_value = a / b;
					break;
				default:
					return false;
			}
			r_is_int = false;
			return true;
		}
		case Expression::ENode::TYPE_BUILTIN_FUNC: {
			const BuiltinFuncNode *f = static_cast<const BuiltinFuncNode *>(p_node);
			double x;
			bool x_int;
			if (f->arguments.size() != 1 || !execute_number(p_inputs, f->arguments[0], x, x_int)) {
				return false;
			}
			switch (f->func) {
				case Expression::MATH_SIN:
					r_value = Math::sin(x);
					break;
				case Expression::MATH_COS:
					r_value = Math::cos(x);
					break;
				case Expression::MATH_TAN:
					r_value = Math::tan(x);
					break;
				case Expression::MATH_SQRT:
					r_value = Math::sqrt(x);
					break;
				case Expression::MATH_FLOOR:
					r_value = Math::floor(x);
					break;
				case Expression::MATH_CEIL:
					r_value = Math::ceil(x);
					break;
				case Expression::MATH_EXP:
					r_value = Math::exp(x);
					break;
				case Expression::MATH_LOG:
					r_value = Math::log(x);
					break;
				default:
					return false;
			}
			r_is_int = false;
			return true;
		}
		default:
			return false;
	}
}

} // namespace

bool Expression::_execute(const Array &p_inputs, Object *p_instance, Expression::ENode *p_node, Variant &r_ret, String &r_error_str) {
	switch (p_node->type) {
		case ENode::TYPE_INPUT: {
			const InputNode *in = static_cast<const InputNode *>(p_node);
			if (in->index < 0 || in->index >= p_inputs.size()) {
				r_error_str = vformat(RTR("Invalid input %d (not passed) in expression"), in->index);
				return true;
			}
			r_ret = p_inputs[in->index];
		} break;
		case ENode::TYPE_CONSTANT: {
			const ConstantNode *c = static_cast<const ConstantNode *>(p_node);
			r_ret = c->value;
		} break;
		case ENode::TYPE_SELF: {
			if (!p_instance) {
				r_error_str = RTR("self can't be used because instance is null (not passed)");
				return true;
			}
			if (ObjectDB::get_instance(base_id) != p_instance) {
				r_error_str = RTR("self can't be used because the instance was freed");
				return true;
			}
			r_ret = p_instance;
		} break;
		case ENode::TYPE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);
			Variant a;
			bool ret = _execute(p_inputs, p_instance, op->nodes[0], a, r_error_str);
			if (ret) {
				return true;
			}
			Variant b;
			if (op->nodes[1]) {
				ret = _execute(p_inputs, p_instance, op->nodes[1], b, r_error_str);
				if (ret) {
					return true;
				}
			}
			bool valid = true;
			Variant::evaluate(op->op, a, b, r_ret, valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(op->op), Variant::get_type_name(a.get_type()), Variant::get_type_name(b.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_INDEX: {
			const IndexNode *index = static_cast<const IndexNode *>(p_node);
			Variant base;
			bool ret = _execute(p_inputs, p_instance, index->base, base, r_error_str);
			if (ret) {
				return true;
			}
			Variant idx;
			ret = _execute(p_inputs, p_instance, index->index, idx, r_error_str);
			if (ret) {
				return true;
			}
			bool valid;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid index of type %s for base type %s"), Variant::get_type_name(idx.get_type()), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_NAMED_INDEX: {
			const NamedIndexNode *index = static_cast<const NamedIndexNode *>(p_node);
			Variant base;
			bool ret = _execute(p_inputs, p_instance, index->base, base, r_error_str);
			if (ret) {
				return true;
			}
			bool valid;
			r_ret = base.get_named(index->name, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid named index '%s' for base type %s"), String(index->name), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_ARRAY: {
			const ArrayNode *array = static_cast<const ArrayNode *>(p_node);
			Array arr;
			if (arr.resize(array->array.size()) != OK) {
				r_error_str = RTR("There is no memory for the array's elements.");
				return true;
			}
			for (int i = 0; i < array->array.size(); i++) {
				Variant value;
				bool ret = _execute(p_inputs, p_instance, array->array[i], value, r_error_str);
				if (ret) {
					return true;
				}
				arr[i] = value;
			}
			r_ret = arr;
		} break;
		case ENode::TYPE_DICTIONARY: {
			const DictionaryNode *dictionary = static_cast<const DictionaryNode *>(p_node);
			Dictionary d;
			for (int i = 0; i < dictionary->dict.size(); i += 2) {
				Variant key;
				bool ret = _execute(p_inputs, p_instance, dictionary->dict[i + 0], key, r_error_str);
				if (ret) {
					return true;
				}
				Variant value;
				ret = _execute(p_inputs, p_instance, dictionary->dict[i + 1], value, r_error_str);
				if (ret) {
					return true;
				}
				d[key] = value;
			}
			r_ret = d;
		} break;
		case ENode::TYPE_CONSTRUCTOR: {
			const ConstructorNode *constructor = static_cast<const ConstructorNode *>(p_node);
			int argc = constructor->arguments.size();
			ArgumentBuffer args(argc);
			if (args.failed) {
				r_error_str = RTR("There is no memory for the call's arguments.");
				return true;
			}
			for (int i = 0; i < argc; i++) {
				if (_execute(p_inputs, p_instance, constructor->arguments[i], args.values[i], r_error_str)) {
					return true;
				}
			}
			Variant::CallError ce;
			r_ret = Variant::construct(constructor->data_type, args.ptrs, argc, ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(RTR("Invalid arguments to construct '%s'"), Variant::get_type_name(constructor->data_type));
				return true;
			}
		} break;
		case ENode::TYPE_BUILTIN_FUNC: {
			const BuiltinFuncNode *bifunc = static_cast<const BuiltinFuncNode *>(p_node);
			int argc = bifunc->arguments.size();
			ArgumentBuffer args(argc);
			if (args.failed) {
				r_error_str = RTR("There is no memory for the call's arguments.");
				return true;
			}
			for (int i = 0; i < argc; i++) {
				if (_execute(p_inputs, p_instance, bifunc->arguments[i], args.values[i], r_error_str)) {
					return true;
				}
			}
			Variant::CallError ce;
			exec_func(bifunc->func, args.ptrs, &r_ret, ce, r_error_str);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = "Builtin Call Failed. " + r_error_str;
				return true;
			}
		} break;
		case ENode::TYPE_CALL: {
			const CallNode *call = static_cast<const CallNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, p_instance, call->base, base, r_error_str)) {
				return true;
			}
			int argc = call->arguments.size();
			ArgumentBuffer args(argc);
			if (args.failed) {
				r_error_str = RTR("There is no memory for the call's arguments.");
				return true;
			}
			for (int i = 0; i < argc; i++) {
				if (_execute(p_inputs, p_instance, call->arguments[i], args.values[i], r_error_str)) {
					return true;
				}
			}
			Variant::CallError ce;
			r_ret = base.call(call->method, args.ptrs, argc, ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(RTR("On call to '%s':"), String(call->method));
				return true;
			}
		} break;
	}
	return false;
}

Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	FAIL_IF_V(executing, ERR_BUSY);
	_free_nodes();
	error_str = String();
	error_set = false;
	str_ofs = 0;
	parse_depth = 0;
	input_names = p_input_names;

	expression = p_expression;
	root = _parse_expression();

	if (error_set) {
		root = nullptr;
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Variant Expression::execute(Array p_inputs, Object *p_base, bool p_show_error) {
	if (error_set) {
		// No tree: never parsed, or the last parse failed.
		FAIL_NOW_V(Variant());
	}
	FAIL_IF_V(executing, Variant());

	executing = true;
	struct ExecutingScope {
		bool &flag;
		~ExecutingScope() { flag = false; }
	} executing_scope{ executing };
	execution_error = false;
	base_id = p_base ? p_base->get_instance_id() : 0;
	if (root->numeric) {
		double value;
		bool is_int;
		if (execute_number(p_inputs, root, value, is_int) && !is_int) {
			return value;
		}
	}
	Variant output;
	String error_txt;
	bool err = _execute(p_inputs, p_base, root, output, error_txt);
	if (err) {
		execution_error = true;
		error_str = error_txt;
		if (p_show_error) {
			FAIL_NOW_V(Variant());
		}
	}
	return output;
}

bool Expression::has_execute_failed() const {
	return execution_error;
}

String Expression::get_error_text() const {
	return error_str;
}

void Expression::_bind_methods() {
	ClassDB::bind_method("parse", &Expression::parse, Vector<String>());
	ClassDB::bind_method("execute", &Expression::execute, Array(), (Object *)nullptr, true);
	ClassDB::bind_method("has_execute_failed", &Expression::has_execute_failed);
	ClassDB::bind_method("get_error_text", &Expression::get_error_text);
}

Expression::~Expression() {
	_free_nodes();
}
