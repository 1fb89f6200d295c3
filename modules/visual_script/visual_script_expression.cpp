/*
 * Turns the text of an expression node into a tree of operations and evaluates that tree each time
 * the node runs. Setting a property only marks the text as changed; instance() then has it
 * tokenized, parsed into flat lists of operands and operators, and reduced by priority to a single
 * root. The parser methods share the read position, the nesting depth and a sticky error flag, and
 * report failure by returning null. Running instances hold no tree of their own: step() reads the
 * node's current root and walks it recursively, stopping at the first failure.
 */
#include "modules/visual_script/visual_script_expression.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"


// The run-time half: evaluates the node's current tree at every step.
class VisualScriptNodeInstanceExpression : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr; // Not owned; gives "self".
	VisualScriptExpression *expression = nullptr; // Not owned; outlives this.

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override;
	~VisualScriptNodeInstanceExpression() override {}
	// Evaluates the subtree at p_node into r_ret; false on success, true on
	// failure with the text written (and a failed call's error kept).
	virtual bool _execute(const Variant **p_inputs, VisualScriptExpression::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &r_error);

private:
	// The value of an input or constant node where it is stored; null for
	// any other kind.
	static const Variant *_leaf_value(const Variant **p_inputs, const VisualScriptExpression::ENode *p_node) {
		// The pointer returned goes into the step's inputs or into the tree itself, so it is for
		// reading within the current step and must not be kept.
		if (p_node->type == VisualScriptExpression::ENode::TYPE_INPUT) {
			return p_inputs[static_cast<const VisualScriptExpression::InputNode *>(p_node)->index];
		}
		if (p_node->type == VisualScriptExpression::ENode::TYPE_CONSTANT) {
			return &static_cast<const VisualScriptExpression::ConstantNode *>(p_node)->value;
		}
		return nullptr;
	}
	// Evaluates the list left to right into r_values, one slot per node, with the same result
	// convention as _execute: true means failure, and the nodes after the failing one are not
	// evaluated.
	bool _execute_list(const Variant **p_inputs, const Vector<VisualScriptExpression::ENode *> &p_list, Vector<Variant> &r_values, String &r_error_str, Variant::CallError &r_error);
};

// Tokenizer.

namespace {

// Translates the catalogue's "not found" value, FUNC_MAX, into -1 for the tokenizer's hook. A
// found name gives its enum value, which the parser casts back to BuiltinFunc when it meets a
// function token.
int find_node_function(const String &p_name) {
	const VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::find_function(p_name);
	return func == VisualScriptBuiltinFunc::FUNC_MAX ? -1 : int(func);
}

ExpressionTokenizer::Dialect node_dialect() {
	ExpressionTokenizer::Dialect dialect;
	dialect.negative_codes_are_blanks = true;
	dialect.find_function = find_node_function;
	return dialect;
}

const ExpressionTokenizer::Dialect NODE_DIALECT = node_dialect();

} // namespace

// Reads one token at str_ofs and moves past it, so the parser looks ahead by saving str_ofs and
// writing it back. A tokenizer failure goes into the node's error state, which is why many callers
// ignore the return value and test error_set instead.
Error VisualScriptExpression::_get_token(Token &r_token) {
	const char *error = nullptr;
	const Error err = ExpressionTokenizer::get_token(NODE_DIALECT, expression, str_ofs, r_token, error);
	if (err != OK) {
		_set_error(error);
	}
	return err;
}

// Parser.

namespace {

// Reduction priority of each operator (lower binds tighter); -1 for those
// the parser never makes.
int operator_priority(Variant::Operator p_op) {
	// The numbers are indexes into the buckets of _reduce as well as ranks. Bitwise operators come
	// before comparisons, unlike in C: "a & b == c" groups as (a & b) == c.
	switch (p_op) {
		case Variant::OP_BIT_NEGATE: return 0;
		case Variant::OP_NEGATE: return 1;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE: return 2;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT: return 3;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT: return 4;
		case Variant::OP_BIT_AND: return 5;
		case Variant::OP_BIT_XOR: return 6;
		case Variant::OP_BIT_OR: return 7;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL: return 8;
		// The word operators rank below the comparisons, so "not a == b" means not (a == b), and
		// "not a in b" means not (a in b).
		case Variant::OP_IN: return 10;
		case Variant::OP_NOT: return 11;
		case Variant::OP_AND: return 12;
		case Variant::OP_OR: return 13;
		default: return -1;
	}
}

// One more than the highest priority above (13). A new, looser priority must raise it, or _reduce
// would index past its arrays.
constexpr int PRIORITY_COUNT = 14;

// These operators take the operand to their right and leave nodes[1] null in the tree; the
// evaluator relies on that null to tell them from binary ones.
bool operator_is_unary(Variant::Operator p_op) {
	return p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NEGATE || p_op == Variant::OP_NOT;
}

// The operator of a token in operator position, or false.
bool token_operator(ExpressionTokenizer::TokenType p_type, Variant::Operator &r_op) {
	// Here a minus sign is always a subtraction, because the parser asks only after a complete
	// operand. A minus where an operand is expected is handled in _parse_expression and becomes a
	// negation.
	switch (p_type) {
		case ExpressionTokenizer::TK_OP_IN: r_op = Variant::OP_IN; break;
		case ExpressionTokenizer::TK_OP_EQUAL: r_op = Variant::OP_EQUAL; break;
		case ExpressionTokenizer::TK_OP_NOT_EQUAL: r_op = Variant::OP_NOT_EQUAL; break;
		case ExpressionTokenizer::TK_OP_LESS: r_op = Variant::OP_LESS; break;
		case ExpressionTokenizer::TK_OP_LESS_EQUAL: r_op = Variant::OP_LESS_EQUAL; break;
		case ExpressionTokenizer::TK_OP_GREATER: r_op = Variant::OP_GREATER; break;
		case ExpressionTokenizer::TK_OP_GREATER_EQUAL: r_op = Variant::OP_GREATER_EQUAL; break;
		case ExpressionTokenizer::TK_OP_AND: r_op = Variant::OP_AND; break;
		case ExpressionTokenizer::TK_OP_OR: r_op = Variant::OP_OR; break;
		case ExpressionTokenizer::TK_OP_NOT: r_op = Variant::OP_NOT; break;
		case ExpressionTokenizer::TK_OP_ADD: r_op = Variant::OP_ADD; break;
		case ExpressionTokenizer::TK_OP_SUB: r_op = Variant::OP_SUBTRACT; break;
		case ExpressionTokenizer::TK_OP_MUL: r_op = Variant::OP_MULTIPLY; break;
		case ExpressionTokenizer::TK_OP_DIV: r_op = Variant::OP_DIVIDE; break;
		case ExpressionTokenizer::TK_OP_MOD: r_op = Variant::OP_MODULE; break;
		case ExpressionTokenizer::TK_OP_SHIFT_LEFT: r_op = Variant::OP_SHIFT_LEFT; break;
		case ExpressionTokenizer::TK_OP_SHIFT_RIGHT: r_op = Variant::OP_SHIFT_RIGHT; break;
		case ExpressionTokenizer::TK_OP_BIT_AND: r_op = Variant::OP_BIT_AND; break;
		case ExpressionTokenizer::TK_OP_BIT_OR: r_op = Variant::OP_BIT_OR; break;
		case ExpressionTokenizer::TK_OP_BIT_XOR: r_op = Variant::OP_BIT_XOR; break;
		case ExpressionTokenizer::TK_OP_BIT_INVERT: r_op = Variant::OP_BIT_NEGATE; break;
		default: return false;
	}
	return true;
}

// Counts one level of sub-expression nesting for as long as it lives.
struct ParseDepthScope {
	// A reference to the parser's own counter, so each early return of _parse_expression gives its
	// level back without extra code.
	int &depth;
	explicit ParseDepthScope(int &p_depth) :
			depth(p_depth) { depth++; }
	~ParseDepthScope() { depth--; }
};

} // namespace

// Records that p_child hangs under p_parent by raising the parent's height to at least the child's
// plus one: a child of height 5 makes it 6 or more. Heights are not passed further up later, so
// adopt a child only once its own subtree is complete. The limit bounds the recursion of _execute.
// The depth limit of the parser cannot do that alone: "a.b.c.d" or "1 + 1 + 1" grows a tall tree
// without any nested parse.
bool VisualScriptExpression::_adopt(ENode *p_parent, ENode *p_child) {
	if (p_child->height + 1 > p_parent->height) {
		p_parent->height = p_child->height + 1;
	}
	if (p_parent->height > MAX_TREE_HEIGHT) {
		_set_error("Expression is nested too deeply.");
		return false;
	}
	return true;
}

// Reads elements for arrays, constructors, built-in functions and method calls; the opening token
// has already been consumed. The return value only signals success, p_owner, or failure, null. An
// empty list is accepted and leaves r_list empty, so any check of the number of elements belongs
// to the caller.
VisualScriptExpression::ENode *VisualScriptExpression::_parse_operand_list(ENode *p_owner, Vector<ENode *> &r_list, ExpressionTokenizer::TokenType p_close, const char *p_error) {
	// Elements until the closing token; a trailing comma is allowed.
	while (true) {
		const int cofs = str_ofs;
		Token tk;
		_get_token(tk);
		if (tk.type == p_close) {
			break;
		}
		// A token that could not be read is not checked above. The nested parse reads again, finds
		// error_set and returns null, which ends the list.
		str_ofs = cofs; // Put it back.
		ENode *element = _parse_expression();
		if (!element) {
			return nullptr;
		}
		if (!_adopt(p_owner, element)) {
			return nullptr;
		}
		r_list.push_back(element);

		const int cofs2 = str_ofs;
		_get_token(tk);
		if (tk.type == ExpressionTokenizer::TK_COMMA) {
			continue;
		}
		if (tk.type == p_close) {
			str_ofs = cofs2; // The next pass stops at it.
		} else {
			_set_error(p_error); // The parse then fails at its next read.
		}
		if (error_set) {
			return nullptr;
		}
	}
	return p_owner;
}

// Parses the longest expression starting at str_ofs and leaves the token that ended it unread, so
// the caller can check for its own comma, colon or closing bracket. Brackets, indexes and
// arguments each call this again, and every such call reduces its own list; that is how
// parentheses override priorities without needing a node.
VisualScriptExpression::ENode *VisualScriptExpression::_parse_expression() {
	ParseDepthScope depth_scope(parse_depth);
	if (parse_depth > MAX_DEPTH) {
		_set_error("Expression is nested too deeply.");
		return nullptr;
	}

	// Holds the operands and operators of this nesting level in text order. The loop ends just
	// after an operand, so the list never ends with an operator: "-a + b" gives negate, a, add, b.
	Vector<Expression> expression_list;

	while (true) {
		// An operand, with any prefix operators before it.
		Token tk;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}

		ENode *expr = nullptr;
		switch (tk.type) {
			case ExpressionTokenizer::TK_CURLY_BRACKET_OPEN: {
				DictionaryNode *dn = alloc_node<DictionaryNode>();
				while (true) {
					// Saved on each pass because the closing brace may come at once, as in "{}",
					// or after a trailing comma. Any other token is put back, as it begins the
					// key.
					int cofs = str_ofs;
					_get_token(tk);
					if (tk.type == ExpressionTokenizer::TK_CURLY_BRACKET_CLOSE) {
						break;
					}
					str_ofs = cofs;
					ENode *key = _parse_expression();
					if (!key || !_adopt(dn, key)) {
						return nullptr;
					}
					_get_token(tk);
					if (tk.type != ExpressionTokenizer::TK_COLON) {
						_set_error("Expected ':'");
						return nullptr;
					}
					ENode *value = _parse_expression();
					if (!value || !_adopt(dn, value)) {
						return nullptr;
					}
					// Key and value are added together, after both have parsed, so the list keeps
					// an even length with keys at even positions. The evaluator walks it in steps
					// of two.
					dn->dict.push_back(key);
					dn->dict.push_back(value);

					cofs = str_ofs;
					_get_token(tk);
					if (tk.type == ExpressionTokenizer::TK_COMMA) {
						continue;
					}
					if (tk.type == ExpressionTokenizer::TK_CURLY_BRACKET_CLOSE) {
						str_ofs = cofs;
					} else {
						_set_error("Expected ',' or '}'");
					}
					if (error_set) {
						return nullptr;
					}
				}
				expr = dn;
			} break;
			case ExpressionTokenizer::TK_BRACKET_OPEN: {
				ArrayNode *an = alloc_node<ArrayNode>();
				if (!_parse_operand_list(an, an->array, ExpressionTokenizer::TK_BRACKET_CLOSE, "Expected ',' or ']'")) {
					return nullptr;
				}
				expr = an;
			} break;
			case ExpressionTokenizer::TK_PARENTHESIS_OPEN: {
				expr = _parse_expression();
				if (error_set) {
					return nullptr;
				}
				_get_token(tk);
				if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')'");
					return nullptr;
				}
			} break;
			case ExpressionTokenizer::TK_IDENTIFIER: {
				const String what = tk.value;
				int index = -1;
				// The first match wins, so of two inputs with the same name only the one with the
				// lower index can be reached.
				for (int i = 0; i < inputs.size(); i++) {
					if (what == inputs[i].name) {
						index = i;
						break;
					}
				}
				if (index < 0) {
					_set_error("Invalid input identifier '" + what + "'. For script variables, use self (locals are for inputs).");
					return nullptr;
				}
				InputNode *input = alloc_node<InputNode>();
				// The tree stores the position, not the name. Renaming or resizing the inputs
				// therefore has to mark the expression dirty, as _set does.
				input->index = index;
				expr = input;
			} break;
			case ExpressionTokenizer::TK_SELF: {
				expr = alloc_node<SelfNode>();
			} break;
			case ExpressionTokenizer::TK_CONSTANT: {
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = tk.value;
				expr = constant;
			} break;
			case ExpressionTokenizer::TK_BASIC_TYPE: {
				const Variant::Type bt = Variant::Type(int(tk.value));
				_get_token(tk);
				if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
					_set_error("Expected '('");
					return nullptr;
				}
				ConstructorNode *constructor = alloc_node<ConstructorNode>();
				constructor->data_type = bt;
				if (!_parse_operand_list(constructor, constructor->arguments, ExpressionTokenizer::TK_PARENTHESIS_CLOSE, "Expected ',' or ')'")) {
					return nullptr;
				}
				expr = constructor;
			} break;
			case ExpressionTokenizer::TK_BUILTIN_FUNC: {
				const VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::BuiltinFunc(int(tk.value));
				_get_token(tk);
				if (tk.type != ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
					_set_error("Expected '('");
					return nullptr;
				}
				BuiltinFuncNode *bifunc = alloc_node<BuiltinFuncNode>();
				bifunc->func = func;
				if (!_parse_operand_list(bifunc, bifunc->arguments, ExpressionTokenizer::TK_PARENTHESIS_CLOSE, "Expected ',' or ')'")) {
					return nullptr;
				}
				const int expected = VisualScriptBuiltinFunc::get_func_argument_count(func);
				// The count is checked here once so that evaluation can pass the arguments on
				// unchecked: exec_func expects exactly this many.
				if (bifunc->arguments.size() != expected) {
					// The parse then fails at its next read.
					_set_error("Builtin func '" + VisualScriptBuiltinFunc::get_func_name(func) + "' expects " + itos(expected) + " arguments.");
				}
				expr = bifunc;
			} break;
			case ExpressionTokenizer::TK_OP_SUB:
			case ExpressionTokenizer::TK_OP_NOT: {
				// A prefix operator goes into the list and the loop looks for an operand again, so
				// "not -a" stacks two of them. Postfix parts attach to the operand before the list
				// is reduced, which makes "-a.b" mean -(a.b).
				Expression e;
				e.is_op = true;
				e.op = tk.type == ExpressionTokenizer::TK_OP_SUB ? Variant::OP_NEGATE : Variant::OP_NOT;
				expression_list.push_back(e);
				continue;
			}
			default: {
				_set_error("Expected expression.");
				return nullptr;
			}
		}

		// Postfix indexing, members and method calls.
		while (true) {
			// Each pass wraps what has been built so far as the base of a new node, so
			// "a.b[0].c()" becomes a call of c on an index 0 of the member b of a. The first token
			// that is not '[' or '.' is put back and ends the chain.
			const int cofs = str_ofs;
			_get_token(tk);
			if (error_set) {
				return nullptr;
			}
			if (tk.type == ExpressionTokenizer::TK_BRACKET_OPEN) {
				IndexNode *index = alloc_node<IndexNode>();
				index->base = expr;
				ENode *what = _parse_expression();
				if (!what || !_adopt(index, expr) || !_adopt(index, what)) {
					return nullptr;
				}
				index->index = what;
				_get_token(tk);
				if (tk.type != ExpressionTokenizer::TK_BRACKET_CLOSE) {
					_set_error("Expected ']' at end of index.");
					return nullptr;
				}
				expr = index;
			} else if (tk.type == ExpressionTokenizer::TK_PERIOD) {
				_get_token(tk);
				if (tk.type != ExpressionTokenizer::TK_IDENTIFIER) {
					_set_error("Expected identifier after '.'");
					return nullptr;
				}
				const StringName name = tk.value;
				// One token of lookahead separates a method call from a member read. Without '('
				// the token belongs to whatever follows the name and is put back.
				const int cofs2 = str_ofs;
				_get_token(tk);
				if (tk.type == ExpressionTokenizer::TK_PARENTHESIS_OPEN) {
					CallNode *call = alloc_node<CallNode>();
					call->base = expr;
					call->method = name;
					if (!_adopt(call, expr) || !_parse_operand_list(call, call->arguments, ExpressionTokenizer::TK_PARENTHESIS_CLOSE, "Expected ',' or ')'")) {
						return nullptr;
					}
					expr = call;
				} else {
					str_ofs = cofs2;
					NamedIndexNode *named = alloc_node<NamedIndexNode>();
					named->base = expr;
					named->name = name;
					if (!_adopt(named, expr)) {
						return nullptr;
					}
					expr = named;
				}
			} else {
				str_ofs = cofs;
				break;
			}
		}

		Expression e;
		e.is_op = false;
		e.node = expr;
		expression_list.push_back(e);

		// An operator continues the list; anything else is put back.
		const int cofs = str_ofs;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		Variant::Operator op;
		if (token_operator(tk.type, op)) {
			Expression o;
			o.is_op = true;
			o.op = op;
			expression_list.push_back(o);
		} else {
			str_ofs = cofs;
			break;
		}
	}

	return _reduce(expression_list);
}

// Reduces a flat list by priority: the tightest operator first, ties to the
// leftmost, as a rescan of the list for each operator would, but linear: the
// list is linked, and each priority keeps its operators in list order.
VisualScriptExpression::ENode *VisualScriptExpression::_reduce(Vector<Expression> &p_list) {
	// Example with "1 + 2 * 3", slots 0 to 4: the product in slot 3 is reduced first, taking slots
	// 2 and 4, and slot 3 becomes an operand. The sum in slot 1 then takes slots 0 and 3 and is
	// the last one left. Equal priorities go left to right, so "2 - 3 - 4" is (2 - 3) - 4 = -5.
	const int count = p_list.size();
	Vector<int> prev_of, next_of;
	FAIL_IF_V(prev_of.resize(count) != OK, nullptr);
	FAIL_IF_V(next_of.resize(count) != OK, nullptr);
	Vector<int> by_priority[PRIORITY_COUNT];
	int cursor[PRIORITY_COUNT] = {};
	// Filling the buckets in list order is what makes the leftmost of equal operators come first.
	// The links start out as plain neighbours, with -1 at both ends.
	for (int i = 0; i < count; i++) {
		prev_of.write_proxy[i] = i - 1;
		next_of.write_proxy[i] = i + 1 < count ? i + 1 : -1;
		if (p_list[i].is_op) {
			const int priority = operator_priority(p_list[i].op);
			if (priority < 0) {
				_set_error("Parser bug, invalid operator in expression: " + itos(p_list[i].op));
				return nullptr;
			}
			by_priority[priority].push_back(i);
		}
	}
	// Takes a slot out of the chain by joining its neighbours. It does not touch head, so a caller
	// that removes the first slot has to move head itself.
	auto unlink = [&](int p_idx) {
		const int prev = prev_of[p_idx], next = next_of[p_idx];
		if (prev >= 0) {
			next_of.write_proxy[prev] = next;
		}
		if (next >= 0) {
			prev_of.write_proxy[next] = prev;
		}
	};
	// Builds the node that replaces an operator and its operands; p_second is null for a unary
	// one. A null result means the tree would be too tall, and the error is already set.
	auto make_operator = [&](Variant::Operator p_op, ENode *p_first, ENode *p_second) -> OperatorNode * {
		OperatorNode *node = alloc_node<OperatorNode>();
		node->op = p_op;
		node->nodes[0] = p_first;
		node->nodes[1] = p_second;
		if (!_adopt(node, p_first) || (p_second && !_adopt(node, p_second))) {
			return nullptr;
		}
		return node;
	};

	int head = count > 0 ? 0 : -1;
	int remaining = count;
	// Each turn removes at least one slot, so the loop ends with a single operand, or earlier with
	// an error.
	while (remaining > 1) {
		// The tightest operator still in the list, leftmost first. Slots that
		// became operands are skipped for good.
		int next_op = -1;
		for (int p = 0; p < PRIORITY_COUNT && next_op == -1; p++) {
			while (cursor[p] < by_priority[p].size()) {
				const int idx = by_priority[p][cursor[p]];
				// A slot can stop being an operator before its own turn, since a chain of prefix
				// operators is reduced at once. The cursors only move forward, so no slot is
				// skipped twice.
				if (p_list[idx].is_op) {
					next_op = idx;
					break;
				}
				cursor[p]++;
			}
		}
		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			FAIL_IF_V(next_op == -1, nullptr);
		}

		const Variant::Operator op = p_list[next_op].op;
		if (operator_is_unary(op)) {
			// Other prefix operators may stand between the chosen one and its operand. In "- not
			// a" the negation is chosen first by priority, but "not a" has to be built before it
			// can be negated.
			int operand = next_of[next_op];
			while (operand >= 0 && p_list[operand].is_op) {
				operand = next_of[operand];
			}
			if (operand < 0) {
				_set_error("Unexpected end of expression...");
				return nullptr;
			}
			// Every prefix operator from just before the operand back to the
			// chosen one, innermost first.
			for (int k = prev_of[operand]; k != prev_of[next_op]; k = prev_of[k]) {
				const int after = next_of[k];
				OperatorNode *node = make_operator(p_list[k].op, p_list[after].node, nullptr);
				if (!node) {
					return nullptr;
				}
				// The result takes over the operator's slot and the operand's slot is unlinked.
				// That slot has the operator before it, so head cannot change in this branch.
				p_list.write_proxy[k].is_op = false;
				p_list.write_proxy[k].node = node;
				unlink(after);
				remaining--;
			}
		} else {
			const int prev = prev_of[next_op], next = next_of[next_op];
			if (prev < 0 || next < 0 || p_list[prev].is_op) {
				_set_error("Parser bug...");
				FAIL_NOW_V(nullptr);
			}
			// Happens when a looser prefix operator follows a tighter binary one: "a * not b" is
			// refused because the product is reduced before the "not". "a * -b" and "a and not b"
			// work, as there the prefix operator binds tighter and is already an operand.
			if (p_list[next].is_op) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			OperatorNode *node = make_operator(op, p_list[prev].node, p_list[next].node);
			if (!node) {
				return nullptr;
			}
			p_list.write_proxy[next_op].is_op = false;
			p_list.write_proxy[next_op].node = node;
			// The left operand was the first slot and is about to be unlinked, so the new node
			// becomes the start of the list.
			if (prev == head) {
				head = next_op;
			}
			unlink(prev);
			unlink(next);
			remaining -= 2;
		}
	}
	return head >= 0 ? p_list[head].node : nullptr;
}

// Follows the chain that links the nodes by next, not the tree, so nodes left without a parent by
// a failed parse can be released too. Clearing root keeps step() from walking freed nodes.
void VisualScriptExpression::_free_nodes() {
	// A loop, not a destructor that frees the next node: a long chain would
	// otherwise recurse once per node.
	while (nodes) {
		ENode *next = nodes->next;
		memdelete(nodes);
		nodes = next;
	}
	root = nullptr;
}

// Returns true on failure, like _execute. A successful parse is reused until a property changes;
// after a failure the dirty flag stays set, so the next call parses the same text again.
bool VisualScriptExpression::_compile_expression() {
	if (!expression_dirty) {
		return error_set;
	}
	// The old tree and the old error must go first: error_set is sticky, and a leftover one would
	// make the new parse fail at its first token.
	_free_nodes();
	error_str = String();
	error_set = false;
	str_ofs = 0;
	parse_depth = 0;

	if (expression.length() > MAX_EXPRESSION_LENGTH) {
		_set_error("Expression is longer than " + itos(MAX_EXPRESSION_LENGTH) + " characters.");
	} else {
		root = _parse_expression();
	}
	if (error_set) {
		// Drops the partial tree but keeps error_str, which step() hands to the caller.
		_free_nodes();
		return true;
	}
	expression_dirty = false;
	return false;
}

VisualScriptExpression::~VisualScriptExpression() {
	_free_nodes();
}

// Properties.

bool VisualScriptExpression::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "expression") {
		expression = p_value;
		expression_dirty = true;
		ports_changed_notify();
		return true;
	}
	if (name == "out_type") {
		const int type = p_value;
		// Returning true says the property is known even though the value is refused and the old
		// type stays. An unknown name returns false instead.
		FAIL_INDEX_V(type, Variant::VARIANT_MAX, true);
		// The type only describes the output port. Evaluation does not convert its result to it.
		output_type = Variant::Type(type);
		expression_dirty = true;
		ports_changed_notify();
		return true;
	}
	if (name == "sequenced") {
		sequenced = p_value;
		ports_changed_notify();
		return true;
	}
	// This exact test has to come before the "input_" prefix test below, which would also match
	// "input_count".
	if (name == "input_count") {
		const int from = inputs.size();
		const int count = p_value;
		// A stored count beyond the bound is refused like a negative one.
		if (count <= MAX_INPUTS) {
			if (inputs.resize(count) == OK) {
				for (int i = from; i < count; i++) {
					// New inputs are named by position from 'a' (97): growing from one input to
					// three adds "b" and "c". They take the type of the last input that existed
					// before, or the output type if there was none. When the count shrinks the
					// loop does not run, and the remaining inputs keep their names and types.
					inputs.write_proxy[i].name = String::chr(97 + i);
					inputs.write_proxy[i].type = from == 0 ? output_type : inputs[from - 1].type;
				}
			}
		} else {
			REPORT_ERROR("Too many inputs: " + itos(count) + " (at most " + itos(MAX_INPUTS) + ").");
		}
		expression_dirty = true;
		ports_changed_notify();
		return true;
	}
	if (name.begins_with("input_")) {
		// For "input_3/type" the part after '_' is "3/type", and its part before '/' is "3". The
		// input must already exist, so input_count has to be set before the properties of single
		// inputs.
		const int idx = name.get_slicec('_', 1).get_slicec('/', 0).to_int();
		FAIL_INDEX_V(idx, inputs.size(), false);
		const String what = name.get_slicec('/', 1);
		if (what == "type") {
			const int type = p_value;
			FAIL_INDEX_V(type, Variant::VARIANT_MAX, true);
			inputs.write_proxy[idx].type = Variant::Type(type);
		} else if (what == "name") {
			inputs.write_proxy[idx].name = p_value;
		} else {
			return false;
		}
		expression_dirty = true;
		ports_changed_notify();
		return true;
	}
	return false;
}

// Answers the same names as _set, with the same parsing of the "input_" ones; a property added to
// one needs its counterpart in the other and an entry in the list below.
bool VisualScriptExpression::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "expression") {
		r_ret = expression;
		return true;
	}
	if (name == "out_type") {
		r_ret = output_type;
		return true;
	}
	if (name == "sequenced") {
		r_ret = sequenced;
		return true;
	}
	if (name == "input_count") {
		r_ret = inputs.size();
		return true;
	}
	if (name.begins_with("input_")) {
		const int idx = name.get_slicec('_', 1).get_slicec('/', 0).to_int();
		FAIL_INDEX_V(idx, inputs.size(), false);
		const String what = name.get_slicec('/', 1);
		if (what == "type") {
			r_ret = inputs[idx].type;
			return true;
		}
		if (what == "name") {
			r_ret = inputs[idx].name;
			return true;
		}
	}
	return false;
}

void VisualScriptExpression::_get_property_list(List<PropertyInfo> *p_list) const {
	const String types = visual_script_type_list_hint();
	// Saved with the node but kept out of the property editor.
	p_list->push_back(PropertyInfo(Variant::STRING, "expression", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	p_list->push_back(PropertyInfo(Variant::INT, "out_type", PROPERTY_HINT_ENUM, types));
	// Listed before the per-input entries, because restoring them in this order creates the inputs
	// first. The range is only a hint for editing; _set enforces the limit.
	p_list->push_back(PropertyInfo(Variant::INT, "input_count", PROPERTY_HINT_RANGE, "0,64,1"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "sequenced"));
	for (int i = 0; i < inputs.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "input_" + itos(i) + "/type", PROPERTY_HINT_ENUM, types));
		p_list->push_back(PropertyInfo(Variant::STRING, "input_" + itos(i) + "/name"));
	}
}

PropertyInfo VisualScriptExpression::get_input_value_port_info(int p_idx) const {
	FAIL_INDEX_V(p_idx, inputs.size(), PropertyInfo());
	return PropertyInfo(inputs[p_idx].type, inputs[p_idx].name);
}

PropertyInfo VisualScriptExpression::get_output_value_port_info(int p_idx) const {
	// The index is ignored: the same description is given for any port.
	return PropertyInfo(output_type, "result");
}

VisualScriptNodeInstance *VisualScriptExpression::instance(VisualScriptInstance *p_instance) {
	// A failed parse is not reported here: every step reports it.
	_compile_expression();
	VisualScriptNodeInstanceExpression *instance = memnew(VisualScriptNodeInstanceExpression);
	// Neither pointer is owned. All instances of this node share its one tree through the
	// expression pointer.
	instance->instance = p_instance;
	instance->expression = this;
	return instance;
}

// Evaluation.

int VisualScriptNodeInstanceExpression::step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) {
	// A failed parse leaves root null and its message in error_str, so the parse error comes back
	// at each step rather than once.
	if (!expression->root || expression->error_set) {
		r_error_str = expression->error_str;
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return 0;
	}
	// A failed call inside the tree has already put a more precise error into r_error, and that
	// one is kept. Other failures, such as a bad index, only write the text, so a general error is
	// set for them. This relies on r_error being CALL_OK when the step begins.
	if (_execute(p_inputs, expression->root, *p_outputs[0], r_error_str, r_error) && r_error.error == Variant::CallError::CALL_OK) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	}
	return 0;
}

bool VisualScriptNodeInstanceExpression::_execute_list(const Variant **p_inputs, const Vector<VisualScriptExpression::ENode *> &p_list, Vector<Variant> &r_values, String &r_error_str, Variant::CallError &r_error) {
	if (r_values.resize(p_list.size()) != OK) {
		r_error_str = "There is no memory for the values.";
		return true;
	}
	for (int i = 0; i < p_list.size(); i++) {
		if (_execute(p_inputs, p_list[i], r_values.write_proxy[i], r_error_str, r_error)) {
			return true;
		}
	}
	return false;
}

// Recurses once per level of the tree, within the limit that _adopt enforces. On failure r_ret may
// already have been overwritten, so its value means nothing then.
bool VisualScriptNodeInstanceExpression::_execute(const Variant **p_inputs, VisualScriptExpression::ENode *p_node, Variant &r_ret, String &r_error_str, Variant::CallError &r_error) {
	typedef VisualScriptExpression VSE;
	switch (p_node->type) {
		case VSE::ENode::TYPE_INPUT: {
			r_ret = *p_inputs[static_cast<const VSE::InputNode *>(p_node)->index];
		} break;
		case VSE::ENode::TYPE_CONSTANT: {
			r_ret = static_cast<const VSE::ConstantNode *>(p_node)->value;
		} break;
		case VSE::ENode::TYPE_SELF: {
			if (instance) {
				r_ret = instance->get_self_value();
			} else {
				// The cast selects the object constructor of Variant, so "self" without an
				// instance is a null object.
				r_ret = static_cast<Object *>(nullptr);
			}
		} break;
		case VSE::ENode::TYPE_OPERATOR: {
			const VSE::OperatorNode *op = static_cast<const VSE::OperatorNode *>(p_node);
			// Inputs and constants are read in place rather than copied.
			Variant a, b;
			// The locals a and b are filled only for operands that have to be computed; otherwise
			// pa and pb point straight at the stored value.
			const Variant *pa = _leaf_value(p_inputs, op->nodes[0]);
			if (!pa) {
				if (_execute(p_inputs, op->nodes[0], a, r_error_str, r_error)) {
					return true;
				}
				pa = &a;
			}
			const Variant *pb = &b;
			// For a unary operator pb keeps pointing at the empty b. For a binary one both sides
			// are evaluated before the operator is applied, "and" and "or" included: in "a and
			// b.c" the member is read even when a is false.
			if (op->nodes[1]) {
				pb = _leaf_value(p_inputs, op->nodes[1]);
				if (!pb) {
					if (_execute(p_inputs, op->nodes[1], b, r_error_str, r_error)) {
						return true;
					}
					pb = &b;
				}
			}
			bool valid = true;
			Variant::evaluate(op->op, *pa, *pb, r_ret, valid);
			if (!valid) {
				r_error_str = "Invalid operands to operator " + Variant::get_operator_name(op->op) + ": " + Variant::get_type_name(pa->get_type()) + " and " + Variant::get_type_name(pb->get_type()) + ".";
				// Adds the cause only for integers, as in "5 / 0" or "5 % 0" with integer
				// operands. The types are checked first so that converting the right operand to an
				// integer is meaningful.
				if ((op->op == Variant::OP_DIVIDE || op->op == Variant::OP_MODULE) && pa->get_type() == Variant::INT && pb->get_type() == Variant::INT && int64_t(*pb) == 0) {
					r_error_str += " It is a division by zero.";
				}
				return true;
			}
		} break;
		case VSE::ENode::TYPE_INDEX: {
			const VSE::IndexNode *index = static_cast<const VSE::IndexNode *>(p_node);
			Variant base, idx;
			if (_execute(p_inputs, index->base, base, r_error_str, r_error) || _execute(p_inputs, index->index, idx, r_error_str, r_error)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = "Invalid index of type " + Variant::get_type_name(idx.get_type()) + " for base of type " + Variant::get_type_name(base.get_type()) + ".";
				return true;
			}
		} break;
		case VSE::ENode::TYPE_NAMED_INDEX: {
			const VSE::NamedIndexNode *index = static_cast<const VSE::NamedIndexNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, index->base, base, r_error_str, r_error)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get_named(index->name, &valid);
			if (!valid) {
				r_error_str = "Invalid index '" + String(index->name) + "' for base of type " + Variant::get_type_name(base.get_type()) + ".";
				return true;
			}
		} break;
		case VSE::ENode::TYPE_ARRAY: {
			const VSE::ArrayNode *array = static_cast<const VSE::ArrayNode *>(p_node);
			// A new array is built at each evaluation, so a script that changes the result does
			// not change the expression.
			Array arr;
			if (arr.resize(array->array.size()) != OK) {
				r_error_str = "There is no memory for the array's elements.";
				return true;
			}
			for (int i = 0; i < array->array.size(); i++) {
				Variant value;
				if (_execute(p_inputs, array->array[i], value, r_error_str, r_error)) {
					return true;
				}
				arr[i] = value;
			}
			r_ret = arr;
		} break;
		case VSE::ENode::TYPE_DICTIONARY: {
			const VSE::DictionaryNode *dictionary = static_cast<const VSE::DictionaryNode *>(p_node);
			Dictionary d;
			for (int i = 0; i + 1 < dictionary->dict.size(); i += 2) {
				Variant key, value;
				if (_execute(p_inputs, dictionary->dict[i], key, r_error_str, r_error) || _execute(p_inputs, dictionary->dict[i + 1], value, r_error_str, r_error)) {
					return true;
				}
				// Pairs are stored in text order, so a repeated key keeps its last value: {1: 2,
				// 1: 3} gives {1: 3}.
				d[key] = value;
			}
			r_ret = d;
		} break;
		case VSE::ENode::TYPE_CONSTRUCTOR: {
			const VSE::ConstructorNode *constructor = static_cast<const VSE::ConstructorNode *>(p_node);
			Vector<Variant> values;
			if (_execute_list(p_inputs, constructor->arguments, values, r_error_str, r_error)) {
				return true;
			}
			Vector<const Variant *> args;
			if (args.resize(values.size()) != OK) {
				r_error_str = "There is no memory for the arguments.";
				return true;
			}
			for (int i = 0; i < values.size(); i++) {
				// The pointers go into the storage of values, which must not be resized or
				// reassigned until the construction is done.
				args.write_proxy[i] = &values[i];
			}
			r_ret = Variant::construct(constructor->data_type, args.ptrw(), args.size(), r_error, true);
			if (r_error.error != Variant::CallError::CALL_OK) {
				r_error_str = "Invalid arguments to construct '" + Variant::get_type_name(constructor->data_type) + "'.";
				return true;
			}
		} break;
		case VSE::ENode::TYPE_BUILTIN_FUNC: {
			const VSE::BuiltinFuncNode *bifunc = static_cast<const VSE::BuiltinFuncNode *>(p_node);
			// The parser gave every call its function's fixed argument count,
			// at most five.
			Variant values[5];
			const Variant *args[5];
			// Keeps the loop within the two fixed arrays. A new function with more than five
			// arguments needs larger arrays and a larger bound here.
			const int argc = MIN(bifunc->arguments.size(), 5);
			for (int i = 0; i < argc; i++) {
				if (_execute(p_inputs, bifunc->arguments[i], values[i], r_error_str, r_error)) {
					return true;
				}
				args[i] = &values[i];
			}
			// exec_func does not reset r_error, so the check below works only because evaluation
			// stops at the first failure and the error is still CALL_OK here. A function without a
			// result leaves r_ret as it was: an empty value when nested, or the output's previous
			// value at the root.
			VisualScriptBuiltinFunc::exec_func(VisualScriptBuiltinFunc::BuiltinFunc(bifunc->func), args, &r_ret, r_error, r_error_str);
			if (r_error.error != Variant::CallError::CALL_OK) {
				r_error_str = "Builtin Call Failed. " + r_error_str;
				return true;
			}
		} break;
		case VSE::ENode::TYPE_CALL: {
			const VSE::CallNode *call = static_cast<const VSE::CallNode *>(p_node);
			Variant base;
			if (_execute(p_inputs, call->base, base, r_error_str, r_error)) {
				return true;
			}
			Vector<Variant> values;
			if (_execute_list(p_inputs, call->arguments, values, r_error_str, r_error)) {
				return true;
			}
			Vector<const Variant *> args;
			if (args.resize(values.size()) != OK) {
				r_error_str = "There is no memory for the arguments.";
				return true;
			}
			for (int i = 0; i < values.size(); i++) {
				args.write_proxy[i] = &values[i];
			}
			r_ret = base.call(call->method, args.ptrw(), args.size(), r_error);
			if (r_error.error != Variant::CallError::CALL_OK) {
				// The text names only the method; the reason stays in r_error, which step() passes
				// on unchanged.
				r_error_str = "On call to '" + String(call->method) + "':";
				return true;
			}
		} break;
	}
	return false;
}

void register_visual_script_expression_node() {
	// Uses the language singleton directly, so it has to be created before this is called.
	VisualScriptLanguage::singleton->add_register_func("operators/expression", create_node_generic<VisualScriptExpression>);
}
