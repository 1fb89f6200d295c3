// Expressions: operands and operators into a flat list, folded by
// precedence into operator nodes, then constant folding.
#include "modules/rovozazu/rovozazu_parser.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

#include <cmath>


// Turns the token stream of one expression into a syntax tree and folds the parts of it that are
// already known into constants. _parse_expression reads operands and operators in turn into a flat
// list, and _fold_expression collapses that list by priority until a single node is left.
// _reduce_expression is a separate, later pass, run by _parse_and_reduce_expression, that replaces
// operators on constant nodes by their value. The readers share the tokenizer, the error state,
// the completion fields and the parenthesis counter, which decides whether line breaks are
// skipped. A null result ends the parse at each level, but it does not always mean that an error
// was set, because completion can stop it too.
typedef ROVozazuTokenizer TK;

// Checks the current token without consuming it. On success the caller still has to advance past
// it; on a mismatch the error is set and the caller returns null.
bool ROVozazuParser::_expect(TK::Token p_token, const char *p_error) {
	if (tokenizer->get_token() == p_token) {
		return true;
	}
	_set_error(p_error);
	return false;
}

// Reads call arguments up to and including ')'. The caller has already consumed '(' and put the
// callee into p_args, so the arguments are appended after it. A false result without an error set
// means that completion stopped the parse.
bool ROVozazuParser::_parse_arguments(Node *p_parent, Vector<Node *> &p_args, const ExpressionContext &p_context) {
	if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
		tokenizer->advance();
		return true;
	}
	// A counter rather than a flag, because calls and brackets nest: while it is above zero, the
	// expression readers skip line breaks around operands, so arguments may span lines.
	parenthesis++;
	int argidx = 0;
	while (true) {
		// The cursor stands where an argument would begin. argidx counts from 0, so in `f(a, |)`
		// completion is told index 1.
		if (tokenizer->get_token() == TK::TK_CURSOR) {
			_record_completion_and_advance(COMPLETION_CALL_ARGUMENTS, StringName(), argidx);
			completion_node = p_parent;
		}
		if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING && tokenizer->get_token(1) == TK::TK_CURSOR) {
			// The text typed so far inside the string is what completion needs.
			String typed = tokenizer->get_token_constant();
			_record_completion_and_advance(COMPLETION_CALL_ARGUMENTS, typed, argidx);
			completion_node = p_parent;
			tokenizer->advance();
			return false;
		}
		// An argument is read without assignment, whatever the surrounding expression allows, so
		// `f(a = 1)` is an error.
		Node *arg = _parse_expression(p_parent, p_context.without_assign());
		if (!arg) {
			return false;
		}
		p_args.push_back(arg);

		if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
			tokenizer->advance();
			break;
		} else if (tokenizer->get_token() == TK::TK_COMMA) {
			// Unlike array and dictionary literals, a call takes no trailing comma: `f(a,)` is
			// refused here, before the loop would try to read ')' as an operand.
			if (tokenizer->get_token(1) == TK::TK_PAREN_CLOSE) {
				_set_error("Expression expected");
				return false;
			}
			tokenizer->advance();
			argidx++;
		} else {
			_set_error("Expected ',' or ')'");
			return false;
		}
	}
	parenthesis--;
	return true;
}

// Reads operand, operator, operand and so on until a token that is no binary operator, which is
// left for the caller to judge. The tree that comes back is ordered by priority, but constants in
// it are not folded yet. Null means an error or a parse stopped by completion.
ROVozazuParser::Node *ROVozazuParser::_parse_expression(Node *p_parent, const ExpressionContext &p_context) {
	// Limits how deep expressions may nest, since the readers call each other recursively. A
	// refused entry returns without _leave_nesting; each return after this point has to call it,
	// or the depth would stay too high for the expressions that follow.
	if (!_enter_nesting()) {
		return nullptr;
	}
	// One assignment at most: the operands after it are read without.
	ExpressionContext context = p_context;
	Vector<Expression> expression;
	int expr_line = tokenizer->get_token_line();
	Node *result = nullptr;

	while (true) {
		Node *expr = _parse_expression_operand(p_parent, context, expression);
		// error_set is tested as well as the pointer, because a node can come back although an
		// error was recorded on the way.
		if (error_set || !expr) {
			_leave_nesting();
			return nullptr;
		}

		// Inside round brackets the operator may stand on the next line. Outside them the line
		// break stays the current token, matches no operator below and so ends the expression.
		if (parenthesis > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}

		// The same record is pushed twice, first as the operand and then, changed, as the
		// operator. The operator entry therefore still carries a node pointer, so a reader of the
		// list must test is_op before it uses either field.
		Expression e;
		e.is_op = false;
		e.node = expr;
		expression.push_back(e);

		// op has no value until a case below matches, so it may be read only once valid has been
		// checked.
		OperatorNode::Operator op;
		bool valid = true;
		switch (tokenizer->get_token()) {
// A new binary operator needs an entry here and a priority in _fold_expression, which reports an
// operator it does not know as an error. If it is to fold, it also needs its place in
// _get_variant_operation and _reduce_expression.
#define MAP_OP(m_tk, m_op) \
	case TK::m_tk:         \
		op = OperatorNode::m_op; \
		break;
			MAP_OP(TK_IN, OP_IN)
			MAP_OP(TK_EQ, OP_EQUAL)
			MAP_OP(TK_NOT_EQ, OP_NOT_EQUAL)
			MAP_OP(TK_LESS, OP_LESS)
			MAP_OP(TK_LESS_EQ, OP_LESS_EQUAL)
			MAP_OP(TK_GREATER, OP_GREATER)
			MAP_OP(TK_GREATER_EQ, OP_GREATER_EQUAL)
			MAP_OP(TK_AND, OP_AND)
			MAP_OP(TK_OR, OP_OR)
			MAP_OP(TK_PLUS, OP_ADD)
			MAP_OP(TK_MINUS, OP_SUB)
			MAP_OP(TK_STAR, OP_MUL)
			MAP_OP(TK_SLASH, OP_DIV)
			MAP_OP(TK_PERCENT, OP_MOD)
			MAP_OP(TK_SHIFT_LEFT, OP_SHIFT_LEFT)
			MAP_OP(TK_SHIFT_RIGHT, OP_SHIFT_RIGHT)
			MAP_OP(TK_BIT_AND, OP_BIT_AND)
			MAP_OP(TK_BIT_OR, OP_BIT_OR)
			MAP_OP(TK_BIT_XOR, OP_BIT_XOR)
			MAP_OP(TK_IS, OP_IS)
			MAP_OP(TK_IF, OP_TERNARY_IF)
			MAP_OP(TK_ELSE, OP_TERNARY_ELSE)
			MAP_OP(TK_ASSIGN, OP_ASSIGN)
			MAP_OP(TK_PLUS_ASSIGN, OP_ASSIGN_ADD)
			MAP_OP(TK_MINUS_ASSIGN, OP_ASSIGN_SUB)
			MAP_OP(TK_STAR_ASSIGN, OP_ASSIGN_MUL)
			MAP_OP(TK_SLASH_ASSIGN, OP_ASSIGN_DIV)
			MAP_OP(TK_PERCENT_ASSIGN, OP_ASSIGN_MOD)
			MAP_OP(TK_SHIFT_LEFT_ASSIGN, OP_ASSIGN_SHIFT_LEFT)
			MAP_OP(TK_SHIFT_RIGHT_ASSIGN, OP_ASSIGN_SHIFT_RIGHT)
			MAP_OP(TK_BIT_AND_ASSIGN, OP_ASSIGN_BIT_AND)
			MAP_OP(TK_BIT_OR_ASSIGN, OP_ASSIGN_BIT_OR)
			MAP_OP(TK_BIT_XOR_ASSIGN, OP_ASSIGN_BIT_XOR)
#undef MAP_OP
			default:
				// Not an error: ')', ',', ']' or a line break simply closes this expression, and
				// whoever asked for it checks that the token fits.
				valid = false;
				break;
		}
		if (!valid) {
			break;
		}
		// Relies on the assignment operators being declared next to each other in the enum, from
		// OP_ASSIGN to OP_ASSIGN_BIT_XOR. An operator inserted between them would be treated as an
		// assignment here and in _reduce_expression.
		if (op >= OperatorNode::OP_ASSIGN && op <= OperatorNode::OP_ASSIGN_BIT_XOR) {
			// Only the operand directly before the sign is looked at. `a + b = c` passes this
			// test; since assignment has the loosest priority it folds to `(a + b) = c`, and
			// _reduce_expression then refuses the target.
			if (!context.allow_assign || expr->type == Node::TYPE_CAST) {
				_set_error("Unexpected assign.");
				_leave_nesting();
				return nullptr;
			}
			// Makes `a = b = c` fail at the second sign. The changed context also goes to the
			// operands read from now on, so `a = (b = c)` is refused in the same way.
			context.allow_assign = false;
			// Completion after '=' gets the left-hand operand as its node.
			if (op == OperatorNode::OP_ASSIGN && tokenizer->get_token(1) == TK::TK_CURSOR) {
				_record_completion_and_advance(COMPLETION_ASSIGN);
				completion_node = expr;
			}
		}
		e.is_op = true;
		e.op = op;
		expression.push_back(e);
		tokenizer->advance();
	}

	// The operator nodes made by the fold all take the line on which the expression starts, even
	// if the operator itself stands on a later line inside brackets.
	result = _fold_expression(expression, expr_line);
	_leave_nesting();
	return result;
}

// One operand, with the unary operators before it pushed to r_expression and
// its member accesses, calls, subscripts and cast applied. Null after an
// error, or when completion stopped the parse inside a call's arguments.
//
// Each kind of operand has its own reader below, chosen by the token it
// starts with. The literal tests come last because keywords such as `self`
// or `preload` also count as literals (they are usable as member names).
ROVozazuParser::Node *ROVozazuParser::_parse_expression_operand(Node *p_parent, const ExpressionContext &p_context, Vector<Expression> &r_expression) {
	Node *expr = nullptr;
	// Goes round again only after a cursor or a unary operator. For `- -x` two operators are
	// pushed to r_expression before `x` ends the loop.
	while (!expr) {
		// Inside brackets a line break does not end the expression.
		if (parenthesis > 0) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
		}
		const TK::Token token = tokenizer->get_token();
		switch (token) {
			case TK::TK_CURSOR:
				// Nothing of the operand is typed yet, so there is nothing to
				// complete from; what follows the cursor is read as usual.
				tokenizer->advance();
				continue;
			case TK::TK_PLUS:
			case TK::TK_MINUS:
			case TK::TK_NOT:
			case TK::TK_BIT_INVERT:
				if (!_parse_unary_operator(r_expression)) {
					return nullptr;
				}
				continue;
			case TK::TK_PAREN_OPEN:
				// The whole context is handed on, so an assignment inside the brackets is allowed
				// exactly where one outside them would be.
				expr = _parse_bracketed_operand(p_parent, p_context);
				break;
			case TK::TK_DOLLAR:
				expr = _parse_node_path_operand();
				break;
			case TK::TK_CONSTANT:
			case TK::TK_CONST_PI:
			case TK::TK_CONST_TAU:
			case TK::TK_CONST_INF:
			case TK::TK_CONST_NAN:
				expr = _parse_constant_operand();
				break;
			case TK::TK_PRELOAD:
				expr = _parse_preload_operand(p_parent, p_context);
				break;
			case TK::TK_YIELD:
				expr = _parse_yield_operand(p_parent, p_context);
				break;
			case TK::TK_SELF:
				// A static function or a constant has no instance to name.
				if (p_context.is_static) {
					_set_error("'self' not allowed in static function or constant expression");
					return nullptr;
				}
				expr = alloc_node<SelfNode>();
				tokenizer->advance();
				break;
			case TK::TK_BRACKET_OPEN:
				expr = _parse_array_operand(p_context);
				break;
			case TK::TK_BRACE_OPEN:
				expr = _parse_dictionary_operand(p_context);
				break;
			default:
				// The order of these tests matters. A type followed by '.' is a member access, and
				// a name followed by '(' must be tried before the plain name, or `foo(1)` would be
				// read as the name `foo` with '(' left over.
				if (token == TK::TK_BUILT_IN_TYPE && tokenizer->get_token(1) == TK::TK_PERIOD) {
					expr = _parse_built_in_type_member(p_context);
				} else if (tokenizer->is_token_literal(0, false) && tokenizer->get_token(1) == TK::TK_PAREN_OPEN) {
					expr = _parse_call_operand(p_context);
				} else if (tokenizer->is_token_literal(0, true)) {
					expr = _parse_identifier_operand(p_context);
				} else if (token == TK::TK_PERIOD && (tokenizer->is_token_literal(1, false) || tokenizer->get_token(1) == TK::TK_CURSOR)) {
					expr = _parse_parent_call_operand(p_context);
				} else if (token == TK::TK_BUILT_IN_TYPE && r_expression.size() > 1 && r_expression[r_expression.size() - 1].is_op && r_expression[r_expression.size() - 1].op == OperatorNode::OP_IS) {
					// `is` with a built-in type compares the value's variant
					// type, not its class, so it is an operator of its own.
					r_expression.write_proxy[r_expression.size() - 1].op = OperatorNode::OP_IS_BUILTIN;
					TypeNode *tn = alloc_node<TypeNode>();
					tn->vtype = tokenizer->get_token_type();
					tokenizer->advance();
					expr = tn;
				} else {
					_set_error(String("Error parsing expression, misplaced: ") + ROVozazuTokenizer::get_token_name(token));
					return nullptr;
				}
				break;
		}
		// A failed reader has to leave here: the loop condition would take its null for an operand
		// not found yet and read on from the middle of the failed one.
		if (!expr) {
			return nullptr;
		}
	}
	// Suffixes are applied to the operand now, while the unary operators only wait in the list. So
	// `-a.b[0]` negates the element, and `-x as T` negates the cast value.
	return _parse_operand_suffixes(expr, p_context);
}

// `-`, `+`, `not` or `~` before an operand, pushed for the fold to apply.
bool ROVozazuParser::_parse_unary_operator(Vector<Expression> &r_expression) {
	// Consumes one operator and leaves the operand, or a further unary operator, to the caller's
	// loop.
	Expression e;
	e.is_op = true;
	switch (tokenizer->get_token()) {
		case TK::TK_MINUS:
			e.op = OperatorNode::OP_NEG;
			break;
		case TK::TK_PLUS:
			e.op = OperatorNode::OP_POS;
			break;
		case TK::TK_NOT:
			e.op = OperatorNode::OP_NOT;
			break;
		// This is `~`: the caller comes here only with one of the four unary tokens, and the other
		// three are handled above.
		default:
			e.op = OperatorNode::OP_BIT_INVERT;
			break;
	}
	tokenizer->advance();
	// `not` binds looser than the arithmetic operators, so `-not x` has no
	// reading; `not not x` is fine.
	if (e.op != OperatorNode::OP_NOT && tokenizer->get_token() == TK::TK_NOT) {
		_set_error("Misplaced 'not'.");
		return false;
	}
	r_expression.push_back(e);
	return true;
}

// `( expression )`: the inner expression is the operand, no node of its own.
ROVozazuParser::Node *ROVozazuParser::_parse_bracketed_operand(Node *p_parent, const ExpressionContext &p_context) {
	tokenizer->advance();
	// Lets the inner expression run over several lines. That expression also skips the breaks
	// after its last operand, so ')' may stand on a line of its own.
	parenthesis++;
	Node *subexpr = _parse_expression(p_parent, p_context);
	// Lowered before the result is looked at, so the counter is balanced on failure as well.
	parenthesis--;
	if (!subexpr) {
		return nullptr;
	}
	if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' in expression")) {
		return nullptr;
	}
	tokenizer->advance();
	return subexpr;
}

// `$a/"b c"/d`: the short form of `get_node("a/b c/d")` on self, built as
// that call so that typing and completion treat both forms alike. A name is
// an identifier, a keyword or a string (for names no identifier can spell).
ROVozazuParser::Node *ROVozazuParser::_parse_node_path_operand() {
	tokenizer->advance();
	String path;
	// The loop alternates between a name and a '/'. A token that does not fit the current turn
	// ends the path and is left for the expression: in `$a + 1` the loop stops at '+'.
	bool need_identifier = true;
	bool done = false;
	int line = tokenizer->get_token_line();
	while (!done) {
		switch (tokenizer->get_token()) {
			case TK::TK_CURSOR:
				// Completion gets the path typed so far. need_identifier keeps its value, so names
				// after the cursor are still joined to the path.
				_record_completion_and_advance(COMPLETION_GET_NODE, path);
				break;
			case TK::TK_CONSTANT: {
				// A string directly after a name does not belong to the path: `$a "b"` gives the
				// path "a" and leaves "b" unread.
				if (!need_identifier) {
					done = true;
					break;
				}
				if (tokenizer->get_token_constant().get_type() != Variant::STRING) {
					_set_error("Expected string constant or identifier after '$' or '/'.");
					return nullptr;
				}
				path += String(tokenizer->get_token_constant());
				tokenizer->advance();
				need_identifier = false;
			} break;
			case TK::TK_SLASH:
				// Tokens ignore spaces, so every '/' after a name continues
				// the path: `$a / b` is the path "a/b".
				if (need_identifier) {
					done = true;
					break;
				}
				path += "/";
				tokenizer->advance();
				need_identifier = true;
				break;
			default:
				if (need_identifier && tokenizer->is_token_literal(0, false)) {
					path += String(tokenizer->get_token_literal(0));
					tokenizer->advance();
					need_identifier = false;
				} else {
					done = true;
				}
				break;
		}
	}
	if (path == "") {
		_set_error("Path expected after $.");
		return nullptr;
	}
	// The argument layout is that of a method call: the base first, then the name as an identifier
	// node, then the real arguments. The line noted at the start is set on each node, since the
	// tokenizer has moved past the path by now.
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_CALL;
	op->line = line;
	op->arguments.push_back(alloc_node<SelfNode>());
	op->arguments[0]->line = line;
	IdentifierNode *funcname = alloc_node<IdentifierNode>();
	funcname->name = "get_node";
	funcname->line = line;
	op->arguments.push_back(funcname);
	ConstantNode *nodepath = alloc_node<ConstantNode>();
	nodepath->value = NodePath(path);
	nodepath->datatype = _type_from_variant(nodepath->value);
	nodepath->line = line;
	op->arguments.push_back(nodepath);
	return op;
}

// A literal value, or one of the named numbers PI, TAU, INF and NAN.
ROVozazuParser::Node *ROVozazuParser::_parse_constant_operand() {
	ConstantNode *constant = alloc_node<ConstantNode>();
	switch (tokenizer->get_token()) {
		case TK::TK_CONST_PI:
			constant->value = 3.141592653589793;
			break;
		case TK::TK_CONST_TAU:
			constant->value = 6.283185307179586;
			break;
		case TK::TK_CONST_INF:
			constant->value = double(INFINITY);
			break;
		case TK::TK_CONST_NAN:
			constant->value = double(NAN);
			break;
		// An ordinary literal. Its value belongs to the current token, so it is taken before the
		// advance below.
		default:
			constant->value = tokenizer->get_token_constant();
			break;
	}
	constant->datatype = _type_from_variant(constant->value);
	tokenizer->advance();
	return constant;
}

// `preload("path")`: the resource is loaded while the script is parsed and
// becomes a constant of it, so the path must be known then: a string, or a
// class constant holding one.
ROVozazuParser::Node *ROVozazuParser::_parse_preload_operand(Node *p_parent, const ExpressionContext &p_context) {
	// The steps run in a fixed order: read the argument, get a string from it, normalise the path,
	// refuse the script itself, load, then check what was loaded. The result is an ordinary
	// constant node that holds the resource.
	tokenizer->advance();
	if (!_expect(TK::TK_PAREN_OPEN, "Expected '(' after 'preload'")) {
		return nullptr;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_record_completion_and_advance(COMPLETION_PRELOAD_PATH);
		completion_node = p_parent;
	}
	String path;
	bool found_constant = false;
	bool valid = false;
	// Has a value only once found_constant is true; the test of the string type below depends on
	// that order.
	ConstantNode *cn;
	Node *subexpr = _parse_and_reduce_expression(p_parent, ExpressionContext::code(p_context.is_static));
	if (subexpr) {
		if (subexpr->type == Node::TYPE_CONSTANT) {
			cn = static_cast<ConstantNode *>(subexpr);
			found_constant = true;
		}
		if (subexpr->type == Node::TYPE_IDENTIFIER) {
			IdentifierNode *in = static_cast<IdentifierNode *>(subexpr);
			// A name is still an identifier node here, so the class constant behind it is looked
			// up by hand. The lookup covers current_class alone, and the constant's own expression
			// must already be a constant node.
			if (current_class->constant_expressions.has(in->name)) {
				Node *cn_exp = current_class->constant_expressions[in->name].expression;
				if (cn_exp->type == Node::TYPE_CONSTANT) {
					cn = static_cast<ConstantNode *>(cn_exp);
					found_constant = true;
				}
			}
		}
		if (found_constant && cn->value.get_type() == Variant::STRING) {
			valid = true;
			path = cn->value;
		}
	}
	if (!valid) {
		_set_error("expected string constant as 'preload' argument.");
		return nullptr;
	}
	// A relative path is relative to the script's folder; joining it to
	// "res://" gives a third slash, which is folded away.
	if (!path.is_abs_path() && base_path != "") {
		path = base_path + "/" + path;
	}
	// The path has to be simplified before it is compared with self_path, because a roundabout
	// spelling with ".." in it would not match although it names the same file.
	path = path.replace("///", "//").simplify_path();
	// The script is not loaded yet while it is parsed; loading it from within
	// would start its own parse again.
	if (path == self_path) {
		_set_error("Can't preload itself (use 'get_script()').");
		return nullptr;
	}
	// A dependency scan only lists the path. Completion and validation run on
	// text still being typed: they ask the loader only for a file that exists,
	// which spares a loader report for each half-typed path.
	Ref<Resource> res;
	// Recorded before any load, so the path is listed even if loading fails below.
	dependencies.push_back(path);
	// In a dependency scan res stays empty and the node made at the end holds an empty resource.
	// In the other modes a path that gave no resource ends in an error, including the completion
	// case where the load was skipped because the file is missing.
	if (!dependencies_only) {
		if (!validating) {
			if (!for_completion || FileAccess::exists(path)) {
				res = ResourceLoader::load(path);
			}
		} else if (!FileAccess::exists(path)) {
			_set_error("Can't preload resource at path: " + path);
			return nullptr;
		} else {
			res = ResourceLoader::load(path);
		}
		if (!res.is_valid()) {
			_set_error("Can't preload resource at path: " + path);
			return nullptr;
		}
	}
	if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' after 'preload' path")) {
		return nullptr;
	}
	// A script that did not compile, or one whose load is still under way
	// (a cycle of preloads), cannot be held as a constant.
	const ROVozazu *script = Object::cast_to<ROVozazu>(res.ptr());
	if (script && !script->is_valid()) {
		_set_error("Could not fully preload the script, possible cyclic reference or compilation error. Use 'load()' instead if a cyclic reference is intended.");
		return nullptr;
	}
	tokenizer->advance();
	ConstantNode *constant = alloc_node<ConstantNode>();
	constant->value = res;
	constant->datatype = _type_from_variant(constant->value);
	return constant;
}

// `yield()` or `yield(object, "signal")`: the function suspends and hands
// its caller a state to resume, by hand or when the signal comes.
ROVozazuParser::Node *ROVozazuParser::_parse_yield_operand(Node *p_parent, const ExpressionContext &p_context) {
	if (!current_function) {
		_set_error("yield() can only be used inside function blocks.");
		return nullptr;
	}
	// The type check then does not hold the declared return type against the
	// function: its first caller gets the suspended state instead.
	current_function->has_yield = true;
	tokenizer->advance();
	if (!_expect(TK::TK_PAREN_OPEN, "Expected '(' after 'yield'")) {
		return nullptr;
	}
	tokenizer->advance();
	// A finished node has either no arguments or exactly two, the object and then the signal, so
	// the argument count tells the two forms apart.
	OperatorNode *yield = alloc_node<OperatorNode>();
	yield->op = OperatorNode::OP_YIELD;
	// The parenthesis counter is not raised yet, so breaks are skipped by hand here; otherwise a
	// ')' on the next line would not be recognised as the empty form.
	while (tokenizer->get_token() == TK::TK_NEWLINE) {
		tokenizer->advance();
	}
	if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
		tokenizer->advance();
		return yield;
	}
	// Inside the brackets the arguments may span lines.
	parenthesis++;
	Node *object = _parse_and_reduce_expression(p_parent, ExpressionContext::code(p_context.is_static));
	if (!object) {
		return nullptr;
	}
	yield->arguments.push_back(object);
	if (!_expect(TK::TK_COMMA, "Expected ',' after first argument of 'yield'")) {
		return nullptr;
	}
	tokenizer->advance();
	// completion_node is the first argument, because the second one names a signal of that object.
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_record_completion_and_advance(COMPLETION_YIELD);
		completion_node = object;
	}
	Node *signal = _parse_and_reduce_expression(p_parent, ExpressionContext::code(p_context.is_static));
	if (!signal) {
		return nullptr;
	}
	yield->arguments.push_back(signal);
	if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' after second argument of 'yield'")) {
		return nullptr;
	}
	parenthesis--;
	tokenizer->advance();
	return yield;
}

// `Vector2.ZERO`, `Color.html("f00")`, `Object.NOTIFICATION_PREDELETE`: a
// built-in type's constant, or one of its functions.
ROVozazuParser::Node *ROVozazuParser::_parse_built_in_type_member(const ExpressionContext &p_context) {
	// The type is kept before the tokens are consumed. advance(2) takes both the type and the '.',
	// which the caller has already seen.
	Variant::Type bi_type = tokenizer->get_token_type();
	tokenizer->advance(2);
	StringName identifier;
	if (_get_completable_identifier(COMPLETION_BUILT_IN_TYPE_CONSTANT, identifier)) {
		completion_built_in_constant = bi_type;
	}
	if (identifier == StringName()) {
		_set_error("Built-in type constant or static function expected after '.'");
		return nullptr;
	}
	// Constants are tried first, then methods, and last the constants of the Object class. A name
	// found by none of the three is an error.
	if (Variant::has_constant(bi_type, identifier)) {
		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->value = Variant::get_constant_value(bi_type, identifier);
		cn->datatype = _type_from_variant(cn->value);
		return cn;
	}
	// Built-in types have no static functions: a const method that returns
	// the type serves as one, called on the type's default value
	// (`Type().name(...)`).
	if (tokenizer->get_token() == TK::TK_PAREN_OPEN && Variant::is_method_const(bi_type, identifier) && Variant::get_method_return_type(bi_type, identifier) == bi_type) {
		// _parse_arguments expects '(' to be consumed already.
		tokenizer->advance();
		// `Color.html("f00")` becomes an outer call with three arguments: an inner call that holds
		// only the type Color, the name `html` and "f00". _reduce_expression can turn the inner
		// call into a constant default Color; the outer one stays a call, because its name is not
		// a constant.
		OperatorNode *construct = alloc_node<OperatorNode>();
		construct->op = OperatorNode::OP_CALL;
		TypeNode *tn = alloc_node<TypeNode>();
		tn->vtype = bi_type;
		construct->arguments.push_back(tn);
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_CALL;
		op->arguments.push_back(construct);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		if (!_parse_arguments(op, op->arguments, p_context)) {
			return nullptr;
		}
		return op;
	}
	// Object's constants are the engine class's, kept in the class registry
	// rather than with the variant types.
	if (bi_type == Variant::OBJECT) {
		// The flag is needed because 0 can be the value of a real constant, so the number alone
		// cannot show whether the name was found.
		bool valid = false;
		int object_constant = ClassDB::get_integer_constant("Object", identifier, &valid);
		if (valid) {
			ConstantNode *cn = alloc_node<ConstantNode>();
			cn->value = object_constant;
			cn->datatype = _type_from_variant(cn->value);
			return cn;
		}
	}
	_set_error("Static constant  '" + String(identifier) + "' not present in built-in type " + Variant::get_type_name(bi_type) + ".");
	return nullptr;
}

// `name(...)`: a constructor of a built-in type, a built-in function, or a
// method called on self.
ROVozazuParser::Node *ROVozazuParser::_parse_call_operand(const ExpressionContext &p_context) {
	// How arguments is filled depends on the callee. For a type or a built-in function the callee
	// is at index 0 and the call's arguments start at 1. For a method, index 0 is the base, index
	// 1 the name, and the arguments start at 2. _reduce_expression relies on this.
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_CALL;
	Node *literal = nullptr;
	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE) {
		Variant::Type vt = tokenizer->get_token_type();
		// A constructor call with constant arguments folds into a constant,
		// and arrays and dictionaries are shared by reference: outside a
		// constant, `Array()` and `Dictionary()` are the empty literals, so
		// that each run makes a new one.
		if (!p_context.is_constant && vt == Variant::ARRAY && tokenizer->get_token(2) == TK::TK_PAREN_CLOSE) {
			literal = alloc_node<ArrayNode>();
			// Steps over the type, '(' and ')', so no argument list is left to read.
			tokenizer->advance(3);
		} else if (!p_context.is_constant && vt == Variant::DICTIONARY && tokenizer->get_token(2) == TK::TK_PAREN_CLOSE) {
			literal = alloc_node<DictionaryNode>();
			tokenizer->advance(3);
		} else {
			TypeNode *tn = alloc_node<TypeNode>();
			tn->vtype = vt;
			op->arguments.push_back(tn);
			// Steps over the type and '('.
			tokenizer->advance(2);
		}
	} else if (tokenizer->get_token() == TK::TK_BUILT_IN_FUNC) {
		BuiltInFunctionNode *bn = alloc_node<BuiltInFunctionNode>();
		bn->function = tokenizer->get_token_built_in_func();
		op->arguments.push_back(bn);
		tokenizer->advance(2);
	} else {
		SelfNode *self = alloc_node<SelfNode>();
		op->arguments.push_back(self);
		StringName identifier;
		_get_completable_identifier(COMPLETION_FUNCTION, identifier);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = identifier;
		op->arguments.push_back(id);
		// Steps over '(', the name having been consumed by the identifier helper.
		tokenizer->advance();
	}
	// Checked only after the callee has been stored, so that completion finds it in op. The cursor
	// is consumed here, and _parse_arguments then starts at the first real argument.
	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_record_completion_and_advance(COMPLETION_CALL_ARGUMENTS);
		completion_node = op;
	}
	if (literal) {
		return literal;
	}
	if (!_parse_arguments(op, op->arguments, p_context)) {
		return nullptr;
	}
	return op;
}

// A name. In a constant expression a name that is known now (a class
// constant, a global constant or singleton, a named script class) becomes
// its value, so that the expression folds; any other name is left for the
// type check and the compiler to resolve.
ROVozazuParser::Node *ROVozazuParser::_parse_identifier_operand(const ExpressionContext &p_context) {
	// Taken before the name is consumed, as the next token may stand on another line.
	int line = tokenizer->get_token_line();
	StringName identifier;
	_get_completable_identifier(COMPLETION_IDENTIFIER, identifier);

	// A local variable: the innermost block that declares it is noted, since
	// an inner block's variable hides an outer one of the same name.
	for (BlockNode *b = current_block; b; b = b->parent_block) {
		if (b->variables.has(identifier)) {
			IdentifierNode *id = alloc_node<IdentifierNode>();
			id->name = identifier;
			id->declared_block = b;
			id->line = line;
			return id;
		}
	}
	// A local variable has already returned above, even in a constant expression. It hides a
	// constant of the same name and stays an identifier, which does not fold.
	if (p_context.is_constant) {
		ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
		if (current_class->constant_expressions.has(identifier)) {
			// This is the constant's own expression node, not a copy, so the tree shares it with
			// the declaration and with other uses. Changing such a node in place would change all
			// of them.
			return current_class->constant_expressions[identifier].expression;
		} else if (language && language->get_global_map().has(identifier)) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			// The map gives the position of the name in the global array, not the value itself.
			constant->value = language->get_global_array()[language->get_global_map()[identifier]];
			constant->datatype = _type_from_variant(constant->value);
			constant->line = line;
			return constant;
		} else if (language && language->get_named_globals_map().has(identifier)) {
			ConstantNode *constant = alloc_node<ConstantNode>();
			constant->value = language->get_named_globals_map()[identifier];
			return constant;
		} else if (!dependencies_only && ScriptServer::is_global_class(identifier)) {
			// A dependency scan loads nothing.
			Ref<Resource> scr = ResourceLoader::load(ScriptServer::get_global_class_path(identifier));
			Ref<Script> script = scr;
			// If the script could not be loaded, the name falls through to the plain identifier
			// below and no error is set here.
			if (script.is_valid()) {
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = script;
				return constant;
			}
		}
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	id->line = line;
	return id;
}

// `.name(...)`: the method as the parent class defines it, called on self.
ROVozazuParser::Node *ROVozazuParser::_parse_parent_call_operand(const ExpressionContext &p_context) {
	tokenizer->advance();
	OperatorNode *op = alloc_node<OperatorNode>();
	// The argument layout differs from OP_CALL: there is no base, so the name is at index 0 and
	// the arguments start at 1.
	op->op = OperatorNode::OP_PARENT_CALL;
	StringName identifier;
	// The helper has to stand first in this test, because it is what consumes the name; with the
	// operands swapped, && would skip it whenever no completion is running.
	bool is_completion = _get_completable_identifier(COMPLETION_PARENT_FUNCTION, identifier) && for_completion;
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = identifier;
	op->arguments.push_back(id);
	if (tokenizer->get_token() != TK::TK_PAREN_OPEN) {
		// While a name is completed its '(' may not be typed yet.
		if (!is_completion) {
			_set_error("Expected '(' for parent function call.");
			return nullptr;
		}
	} else {
		tokenizer->advance();
		if (!_parse_arguments(op, op->arguments, p_context)) {
			return nullptr;
		}
	}
	return op;
}

// `[a, b, c]`, a trailing comma allowed; line breaks inside do not count.
ROVozazuParser::Node *ROVozazuParser::_parse_array_operand(const ExpressionContext &p_context) {
	tokenizer->advance();
	ArrayNode *arr = alloc_node<ArrayNode>();
	// True right after an element. The flag refuses `[1 2]`, `[,]` and `[1,,2]`, while `[1,]` is
	// accepted because ']' is valid in either state.
	bool expecting_comma = false;
	while (true) {
		if (tokenizer->get_token() == TK::TK_EOF) {
			_set_error("Unterminated array");
			return nullptr;
		} else if (tokenizer->get_token() == TK::TK_BRACKET_CLOSE) {
			tokenizer->advance();
			break;
		} else if (tokenizer->get_token() == TK::TK_NEWLINE) {
			tokenizer->advance();
		} else if (tokenizer->get_token() == TK::TK_COMMA) {
			if (!expecting_comma) {
				_set_error("expression or ']' expected");
				return nullptr;
			}
			expecting_comma = false;
			tokenizer->advance();
		} else {
			if (expecting_comma) {
				_set_error("',' or ']' expected");
				return nullptr;
			}
			// The elements inherit the context, so inside a constant expression known names are
			// replaced by their values here too.
			Node *n = _parse_expression(arr, p_context);
			if (!n) {
				return nullptr;
			}
			arr->elements.push_back(n);
			expecting_comma = true;
		}
	}
	return arr;
}

// `{key: value, name = value}`: a key is an expression followed by ':', or a
// bare name followed by '=' (the name's text is the key). Line breaks inside
// do not count; a trailing comma is allowed.
ROVozazuParser::Node *ROVozazuParser::_parse_dictionary_operand(const ExpressionContext &p_context) {
	tokenizer->advance();
	// The order of these values has to match expected_error below, which is indexed by them.
	enum DictExpect {
		DICT_EXPECT_KEY,
		DICT_EXPECT_COLON,
		DICT_EXPECT_VALUE,
		DICT_EXPECT_COMMA
	};
	// The error of a token that does not come where each part is expected.
	static const char *const expected_error[] = { "key or '}' expected", "':' expected", "value expected", "',' or '}' expected" };
	Node *key = nullptr;
	// Constant keys seen so far: a repeated one would silently drop a value.
	Set<Variant> keys;
	// One pair takes the states key, colon, value and comma in turn. For `{"b": 2}` the string is
	// read as a key, ':' moves on to the value, 2 completes the pair, and '}' is accepted because
	// a comma or the end is expected.
	DictExpect expecting = DICT_EXPECT_KEY;
	DictionaryNode *dict = alloc_node<DictionaryNode>();
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_EOF) {
			_set_error("Unterminated dictionary");
			return nullptr;
		} else if (t == TK::TK_BRACE_CLOSE) {
			// The literal may close where a key or a comma is expected, which covers both `{}` and
			// a trailing comma, but not halfway through a pair.
			if (expecting == DICT_EXPECT_COLON || expecting == DICT_EXPECT_VALUE) {
				_set_error(expected_error[expecting]);
				return nullptr;
			}
			tokenizer->advance();
			break;
		} else if (t == TK::TK_NEWLINE) {
			tokenizer->advance();
		} else if (t == TK::TK_COMMA) {
			if (expecting != DICT_EXPECT_COMMA) {
				_set_error(expected_error[expecting]);
				return nullptr;
			}
			expecting = DICT_EXPECT_KEY;
			tokenizer->advance();
		} else if (t == TK::TK_COLON) {
			if (expecting != DICT_EXPECT_COLON) {
				_set_error(expected_error[expecting]);
				return nullptr;
			}
			expecting = DICT_EXPECT_VALUE;
			tokenizer->advance();
		} else {
			if (expecting == DICT_EXPECT_COMMA || expecting == DICT_EXPECT_COLON) {
				_set_error(expected_error[expecting]);
				return nullptr;
			}
			if (expecting == DICT_EXPECT_KEY) {
				// Tested before the key is read as an expression, which would take the '=' for an
				// assignment. The name becomes a string constant, so `{a = 1}` and `{"a": 1}` have
				// the same key.
				if (tokenizer->is_token_literal() && tokenizer->get_token(1) == TK::TK_ASSIGN) {
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = String(tokenizer->get_token_literal());
					cn->datatype = _type_from_variant(cn->value);
					key = cn;
					tokenizer->advance(2);
					expecting = DICT_EXPECT_VALUE;
				} else {
					key = _parse_expression(dict, p_context);
					if (!key) {
						return nullptr;
					}
					expecting = DICT_EXPECT_COLON;
				}
			}
			// Not an else branch: after `name =` the state has just changed to value, and the
			// value is read in the same pass. After `key` the state is colon, so this part waits
			// for the ':'.
			if (expecting == DICT_EXPECT_VALUE) {
				Node *value = _parse_expression(dict, p_context);
				if (!value) {
					return nullptr;
				}
				expecting = DICT_EXPECT_COMMA;
				// Nothing has been reduced yet, so only keys that are constant nodes as read are
				// compared. `{a = 1, "a": 2}` is refused, while a key such as `1 + 1` is still an
				// operator node and is not looked at.
				if (key->type == Node::TYPE_CONSTANT) {
					Variant const &keyName = static_cast<const ConstantNode *>(key)->value;
					if (keys.has(keyName)) {
						_set_error("Duplicate key found in Dictionary literal");
						return nullptr;
					}
					keys.insert(keyName);
				}
				DictionaryNode::Pair pair;
				pair.key = key;
				pair.value = value;
				dict->elements.push_back(pair);
				key = nullptr;
			}
		}
	}
	return dict;
}

// What follows an operand: member accesses, method calls and subscripts in
// any number, then at most one cast.
ROVozazuParser::Node *ROVozazuParser::_parse_operand_suffixes(Node *p_operand, const ExpressionContext &p_context) {
	Node *expr = p_operand;
	// Each round wraps the result so far as the base of the next suffix: `a.b[0]` becomes an index
	// of a named member of `a`.
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_PERIOD) {
			expr = _parse_member_suffix(expr, p_context);
			if (!expr) {
				return nullptr;
			}
		} else if (t == TK::TK_BRACKET_OPEN) {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OperatorNode::OP_INDEX;
			tokenizer->advance();
			Node *subexpr = _parse_expression(op, p_context);
			if (!subexpr) {
				return nullptr;
			}
			if (!_expect(TK::TK_BRACKET_CLOSE, "Expected ']'")) {
				return nullptr;
			}
			// The base goes in first and the subscript second; _reduce_expression reads them in
			// that order.
			op->arguments.push_back(expr);
			op->arguments.push_back(subexpr);
			tokenizer->advance();
			expr = op;
		} else {
			break;
		}
	}

	// Stands after the loop, so a cast ends the operand. To reach a member of the cast value it
	// has to be bracketed, as in `(x as A).b`.
	if (tokenizer->get_token() == TK::TK_AS) {
		// A bracketed cast is a cast too: `(x as A) as B` is refused like
		// `x as A as B`.
		if (expr->type == Node::TYPE_CAST) {
			_set_error("Unexpected 'as'.");
			return nullptr;
		}
		CastNode *cn = alloc_node<CastNode>();
		// _parse_type is entered with `as` still the current token.
		if (!_parse_type(cn->cast_type)) {
			_set_error("Expected type after 'as'.");
			return nullptr;
		}
		cn->source_node = expr;
		expr = cn;
	}
	return expr;
}

// `.name(...)` or `.name` after p_base: a method call or a named member.
ROVozazuParser::Node *ROVozazuParser::_parse_member_suffix(Node *p_base, const ExpressionContext &p_context) {
	// '.' is still the current token here, so the member is the token at 1, and a '(' at 2 tells a
	// method call from a plain member.
	if (tokenizer->get_token(1) != TK::TK_CURSOR && !tokenizer->is_token_literal(1, false)) {
		_set_error("Expected identifier as member");
		return nullptr;
	}
	if (tokenizer->get_token(2) == TK::TK_PAREN_OPEN) {
		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_CALL;
		tokenizer->advance();
		IdentifierNode *id = alloc_node<IdentifierNode>();
		// A method may share a built-in function's name (`v.abs()`): after
		// '.' the token is only the method's name.
		if (tokenizer->get_token() == TK::TK_BUILT_IN_FUNC) {
			id->name = ROVozazuFunctions::get_func_name(tokenizer->get_token_built_in_func());
			tokenizer->advance();
		} else {
			StringName identifier;
			if (_get_completable_identifier(COMPLETION_METHOD, identifier)) {
				completion_node = op;
			}
			id->name = identifier;
		}
		op->arguments.push_back(p_base);
		op->arguments.push_back(id);
		// Steps over '('; the name has been consumed in both branches above.
		tokenizer->advance();
		if (tokenizer->get_token() == TK::TK_CURSOR) {
			_record_completion_and_advance(COMPLETION_CALL_ARGUMENTS);
			completion_node = op;
		}
		if (!_parse_arguments(op, op->arguments, p_context)) {
			return nullptr;
		}
		return op;
	}
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_INDEX_NAMED;
	tokenizer->advance();
	StringName name;
	if (_get_completable_identifier(COMPLETION_INDEX, name)) {
		// A member not typed yet still needs a name for the tree to be
		// typed; this one no script can spell.
		if (name == "") {
			name = "@temp";
		}
		completion_node = op;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = name;
	op->arguments.push_back(p_base);
	op->arguments.push_back(id);
	return op;
}

// Collapses the flat list in place into one node. Each pass finds the operator that binds
// tightest, replaces it and its operands by a single operand entry, and starts again. For `1 + 2 *
// 3` the first pass leaves `1 + N` with N for the product, and the second pass makes the sum.
ROVozazuParser::Node *ROVozazuParser::_fold_expression(Vector<Expression> &expression, int p_line) {
	while (expression.size() > 1) {
		int next_op = -1;
		// Above each priority in the table, so the first operator found is taken as the first
		// candidate.
		int min_priority = 0xFFFFF;
		bool is_unary = false;
		bool is_ternary = false;

		for (int i = 0; i < expression.size(); i++) {
			if (!expression[i].is_op) {
				continue;
			}
			// A lower number binds tighter. `a + b < c and d` is folded as '+' (3), '<' (8), `and`
			// (12).
			int priority;
			bool unary = false;
			bool ternary = false;
			bool error = false;
			bool right_to_left = false;
			switch (expression[i].op) {
				case OperatorNode::OP_IS:
				case OperatorNode::OP_IS_BUILTIN:
					priority = -1;
					break;
				case OperatorNode::OP_BIT_INVERT:
					priority = 0;
					unary = true;
					break;
				case OperatorNode::OP_NEG:
				case OperatorNode::OP_POS:
					priority = 1;
					unary = true;
					break;
				case OperatorNode::OP_MUL:
				case OperatorNode::OP_DIV:
				case OperatorNode::OP_MOD:
					priority = 2;
					break;
				case OperatorNode::OP_ADD:
				case OperatorNode::OP_SUB:
					priority = 3;
					break;
				case OperatorNode::OP_SHIFT_LEFT:
				case OperatorNode::OP_SHIFT_RIGHT:
					priority = 4;
					break;
				case OperatorNode::OP_BIT_AND:
					priority = 5;
					break;
				case OperatorNode::OP_BIT_XOR:
					priority = 6;
					break;
				case OperatorNode::OP_BIT_OR:
					priority = 7;
					break;
				case OperatorNode::OP_LESS:
				case OperatorNode::OP_LESS_EQUAL:
				case OperatorNode::OP_GREATER:
				case OperatorNode::OP_GREATER_EQUAL:
				case OperatorNode::OP_EQUAL:
				case OperatorNode::OP_NOT_EQUAL:
					priority = 8;
					break;
				case OperatorNode::OP_IN:
					priority = 10;
					break;
				case OperatorNode::OP_NOT:
					// Tighter than `and`, so `a and not b` folds the `not` first, but looser than
					// arithmetic: in `1 + not x` the '+' is chosen first, finds an operator on its
					// right and is reported.
					priority = 11;
					unary = true;
					break;
				case OperatorNode::OP_AND:
					priority = 12;
					break;
				case OperatorNode::OP_OR:
					priority = 13;
					break;
				case OperatorNode::OP_TERNARY_IF:
					priority = 14;
					ternary = true;
					// On a tie the later `if` wins. In `a if b else c if d else e` the second one
					// is folded first, which gives `a if b else (c if d else e)`.
					right_to_left = true;
					break;
				case OperatorNode::OP_TERNARY_ELSE:
					priority = 14;
					// An `else` is normally consumed together with its `if`, which comes earlier
					// in the list with the same priority. It can be chosen itself only when no
					// `if` precedes it, as in `a else b`, and that is an error.
					error = true;
					break;
				case OperatorNode::OP_ASSIGN:
				case OperatorNode::OP_ASSIGN_ADD:
				case OperatorNode::OP_ASSIGN_SUB:
				case OperatorNode::OP_ASSIGN_MUL:
				case OperatorNode::OP_ASSIGN_DIV:
				case OperatorNode::OP_ASSIGN_MOD:
				case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
				case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
				case OperatorNode::OP_ASSIGN_BIT_AND:
				case OperatorNode::OP_ASSIGN_BIT_OR:
				case OperatorNode::OP_ASSIGN_BIT_XOR:
					priority = 15;
					break;
				default:
					_set_error("ROVozazuParser bug, invalid operator in expression: " + itos(expression[i].op));
					return nullptr;
			}
			// The strict comparison keeps the leftmost of equal operators, so `10 - 4 - 3` folds
			// as `(10 - 4) - 3` and gives 3. Only a right_to_left operator replaces an equal one
			// found earlier.
			if (priority < min_priority || (right_to_left && priority == min_priority)) {
				if (error) {
					_set_error("Unexpected operator");
					return nullptr;
				}
				min_priority = priority;
				next_op = i;
				is_unary = unary;
				is_ternary = ternary;
			}
		}

		// More than one entry but no operator would mean two operands side by side, which
		// _parse_expression does not produce.
		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			FAIL_IF_V(next_op == -1, nullptr);
		}

		if (is_unary) {
			int expr_pos = next_op;
			// Finds the operand behind a run of unary operators. The end of the list is checked
			// after each step, before the next entry is read.
			while (expression[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == expression.size()) {
					_set_error("Unexpected end of expression...");
					return nullptr;
				}
			}
			// Folds the run from the operand outwards. For `~-x`, next_op is 0 and expr_pos is 2:
			// first `-x` replaces entry 1, then `~` is applied to it and replaces entry 0. Each
			// step removes the operand it has used, so i + 1 is the operand again in the next one.
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = expression[i].op;
				op->arguments.push_back(expression[i + 1].node);
				op->line = p_line;
				expression.write_proxy[i].is_op = false;
				expression.write_proxy[i].node = op;
				expression.remove(i + 1);
			}
		} else if (is_ternary) {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				FAIL_NOW_V(nullptr);
			}
			// The length is tested first, which keeps the access at next_op + 2 inside the list.
			// The expected shape around next_op is value, `if`, condition, `else`, value.
			if (next_op >= (expression.size() - 2) || expression[next_op + 2].op != OperatorNode::OP_TERNARY_ELSE || !expression[next_op + 2].is_op) {
				_set_error("Expected else after ternary if.");
				return nullptr;
			}
			if (next_op >= (expression.size() - 3)) {
				_set_error("Expected value after ternary else.");
				return nullptr;
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;
			op->line = p_line;
			if (expression[next_op - 1].is_op) {
				_set_error("Parser bug...");
				FAIL_NOW_V(nullptr);
			}
			if (expression[next_op + 1].is_op) {
				_set_error("Unexpected two consecutive operators after ternary if.");
				return nullptr;
			}
			if (expression[next_op + 3].is_op) {
				_set_error("Unexpected two consecutive operators after ternary else.");
				return nullptr;
			}
			// Stored as condition, value if true, value if false, which is not the order in the
			// source. _reduce_expression depends on the condition being at index 0.
			op->arguments.push_back(expression[next_op + 1].node);
			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 3].node);
			// The entry before the operator is already an operand, so only its node has to change;
			// is_op stays false.
			expression.write_proxy[next_op - 1].node = op;
			// Each removal moves the rest of the list down, so the same index drops `if`, the
			// condition, `else` and the last value in turn.
			expression.remove(next_op);
			expression.remove(next_op);
			expression.remove(next_op);
			expression.remove(next_op);
		} else {
			if (next_op < 1 || next_op >= (expression.size() - 1)) {
				_set_error("Parser bug...");
				FAIL_NOW_V(nullptr);
			}
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression[next_op].op;
			op->line = p_line;
			if (expression[next_op - 1].is_op) {
				_set_error("Parser bug...");
				FAIL_NOW_V(nullptr);
			}
			// The unary operators that bind tighter have been folded by now, so an operator on the
			// right is a looser one such as `not`.
			if (expression[next_op + 1].is_op) {
				_set_error("Unexpected two consecutive operators.");
				return nullptr;
			}
			op->arguments.push_back(expression[next_op - 1].node);
			op->arguments.push_back(expression[next_op + 1].node);
			expression.write_proxy[next_op - 1].node = op;
			// Drops the operator and then the right operand, which has moved into its place.
			expression.remove(next_op);
			expression.remove(next_op);
		}
	}
	return expression[0].node;
}

// Names the variant operator that computes an operator node. The result is meaningful only for the
// operators listed; _reduce_expression calls it only for operators that have a case here.
Variant::Operator ROVozazuParser::_get_variant_operation(const OperatorNode::Operator &p_op) const {
	switch (p_op) {
		case OperatorNode::OP_NEG:
			return Variant::OP_NEGATE;
		case OperatorNode::OP_POS:
			return Variant::OP_POSITIVE;
		case OperatorNode::OP_NOT:
			return Variant::OP_NOT;
		case OperatorNode::OP_BIT_INVERT:
			return Variant::OP_BIT_NEGATE;
		case OperatorNode::OP_IN:
			return Variant::OP_IN;
		case OperatorNode::OP_EQUAL:
			return Variant::OP_EQUAL;
		case OperatorNode::OP_NOT_EQUAL:
			return Variant::OP_NOT_EQUAL;
		case OperatorNode::OP_LESS:
			return Variant::OP_LESS;
		case OperatorNode::OP_LESS_EQUAL:
			return Variant::OP_LESS_EQUAL;
		case OperatorNode::OP_GREATER:
			return Variant::OP_GREATER;
		case OperatorNode::OP_GREATER_EQUAL:
			return Variant::OP_GREATER_EQUAL;
		case OperatorNode::OP_AND:
			return Variant::OP_AND;
		case OperatorNode::OP_OR:
			return Variant::OP_OR;
		// A compound assignment maps to the calculation it contains: `a += b` needs the same
		// addition as `a + b`.
		case OperatorNode::OP_ASSIGN_ADD:
		case OperatorNode::OP_ADD:
			return Variant::OP_ADD;
		case OperatorNode::OP_ASSIGN_SUB:
		case OperatorNode::OP_SUB:
			return Variant::OP_SUBTRACT;
		case OperatorNode::OP_ASSIGN_MUL:
		case OperatorNode::OP_MUL:
			return Variant::OP_MULTIPLY;
		case OperatorNode::OP_ASSIGN_DIV:
		case OperatorNode::OP_DIV:
			return Variant::OP_DIVIDE;
		case OperatorNode::OP_ASSIGN_MOD:
		case OperatorNode::OP_MOD:
			return Variant::OP_MODULE;
		case OperatorNode::OP_ASSIGN_BIT_AND:
		case OperatorNode::OP_BIT_AND:
			return Variant::OP_BIT_AND;
		case OperatorNode::OP_ASSIGN_BIT_OR:
		case OperatorNode::OP_BIT_OR:
			return Variant::OP_BIT_OR;
		case OperatorNode::OP_ASSIGN_BIT_XOR:
		case OperatorNode::OP_BIT_XOR:
			return Variant::OP_BIT_XOR;
		case OperatorNode::OP_ASSIGN_SHIFT_LEFT:
		case OperatorNode::OP_SHIFT_LEFT:
			return Variant::OP_SHIFT_LEFT;
		case OperatorNode::OP_ASSIGN_SHIFT_RIGHT:
		case OperatorNode::OP_SHIFT_RIGHT:
			return Variant::OP_SHIFT_RIGHT;
		// No variant operator matches, as for a plain assignment, a call or a subscript.
		default:
			return Variant::OP_MAX;
	}
}

// The usual way to get an expression that is ready to use. A null result covers all failures, so
// the caller need not look at error_set itself.
ROVozazuParser::Node *ROVozazuParser::_parse_and_reduce_expression(Node *p_parent, const ExpressionContext &p_context) {
	Node *expr = _parse_expression(p_parent, p_context);
	if (!expr || error_set) {
		return nullptr;
	}
	expr = _reduce_expression(expr, p_context.is_constant);
	// The pointer alone would not do: on an error the reduction returns the node it was given, not
	// null.
	if (!expr || error_set) {
		return nullptr;
	}
	return expr;
}

// The line of an error found while folding is the operator's.
#define FOLD_ERROR(m_text)                 \
	do {                                   \
		_set_error(m_text);                \
		error_line = op->line;             \
		_leave_nesting();                  \
		return p_node;                     \
	} while (0)

// Works from the leaves up and returns either a new constant node or p_node itself with its
// children replaced, so a caller has to store the result in place of the node it passed. Errors
// show only in error_set. p_to_const allows array and dictionary literals to become constants as
// well.
ROVozazuParser::Node *ROVozazuParser::_reduce_expression(Node *p_node, bool p_to_const) {
	if (!_enter_nesting()) {
		return p_node;
	}
	switch (p_node->type) {
		case Node::TYPE_ARRAY: {
			ArrayNode *an = static_cast<ArrayNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < an->elements.size(); i++) {
				an->elements.write_proxy[i] = _reduce_expression(an->elements[i], p_to_const);
				if (an->elements[i]->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
			}
			// Without p_to_const the elements are folded but the literal stays a node, because an
			// array held in a constant would be the same shared object on each run. The same
			// applies to dictionaries below.
			if (all_constants && p_to_const) {
				ConstantNode *cn = alloc_node<ConstantNode>();
				Array arr;
				FAIL_IF_V(arr.resize(an->elements.size()) != OK, p_node);
				for (int i = 0; i < an->elements.size(); i++) {
					arr[i] = static_cast<ConstantNode *>(an->elements[i])->value;
				}
				cn->value = arr;
				cn->datatype = _type_from_variant(cn->value);
				_leave_nesting();
				return cn;
			}
		} break;
		case Node::TYPE_DICTIONARY: {
			DictionaryNode *dn = static_cast<DictionaryNode *>(p_node);
			bool all_constants = true;
			for (int i = 0; i < dn->elements.size(); i++) {
				dn->elements.write_proxy[i].key = _reduce_expression(dn->elements[i].key, p_to_const);
				if (dn->elements[i].key->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
				dn->elements.write_proxy[i].value = _reduce_expression(dn->elements[i].value, p_to_const);
				if (dn->elements[i].value->type != Node::TYPE_CONSTANT) {
					all_constants = false;
				}
			}
			if (all_constants && p_to_const) {
				ConstantNode *cn = alloc_node<ConstantNode>();
				Dictionary dict;
				for (int i = 0; i < dn->elements.size(); i++) {
					dict[static_cast<ConstantNode *>(dn->elements[i].key)->value] = static_cast<ConstantNode *>(dn->elements[i].value)->value;
				}
				cn->value = dict;
				cn->datatype = _type_from_variant(cn->value);
				_leave_nesting();
				return cn;
			}
		} break;
		case Node::TYPE_OPERATOR: {
			OperatorNode *op = static_cast<OperatorNode *>(p_node);
			bool all_constants = true;
			// The index of the last argument that did not become constant, or -1 if there is none.
			// For a call, 0 means that the callee is the only one.
			int last_not_constant = -1;
			// The arguments are reduced before the operator: in `2 + 3 * 4` the product becomes 12
			// first, so the addition below sees two constants and gives 14.
			for (int i = 0; i < op->arguments.size(); i++) {
				op->arguments.write_proxy[i] = _reduce_expression(op->arguments[i], p_to_const);
				if (op->arguments[i]->type != Node::TYPE_CONSTANT) {
					all_constants = false;
					last_not_constant = i;
				}
			}
			// An argument failed. The break leads to the common exit, so the nesting level is
			// still given back and the error already set is kept.
			if (error_set) {
				break;
			}

			// These stay for run time. `yield()` has no arguments, so all_constants is true for
			// it, and without this exit it would reach the default case of the operator switch
			// below.
			if (op->op == OperatorNode::OP_IS || op->op == OperatorNode::OP_PARENT_CALL || op->op == OperatorNode::OP_YIELD) {
				break;
			}
			if (op->op == OperatorNode::OP_CALL) {
				// A constructor or built-in function folds when all its arguments are constant:
				// `abs(-1)` holds the function at index 0 and a constant at 1, so
				// last_not_constant is 0. A function that is not deterministic has to stay a call,
				// since each run may give another result. A method call never gets here, as its
				// name at index 1 is not a constant.
				if ((op->arguments[0]->type == Node::TYPE_TYPE || (op->arguments[0]->type == Node::TYPE_BUILT_IN_FUNCTION && ROVozazuFunctions::is_deterministic(static_cast<BuiltInFunctionNode *>(op->arguments[0])->function))) && last_not_constant == 0) {
					Vector<const Variant *> vptr;
					FAIL_IF_V(vptr.resize(op->arguments.size() - 1) != OK, p_node);
					for (int i = 1; i < op->arguments.size(); i++) {
						// Only pointers are collected; the values stay in the argument nodes.
						// Index 0 is the callee, hence the shift by one.
						vptr.write_proxy[i - 1] = &static_cast<ConstantNode *>(op->arguments[i])->value;
					}
					const Variant **vptrptr = vptr.size() ? const_cast<const Variant **>(vptr.ptr()) : nullptr;
					Variant::CallError ce;
					Variant v;
					String errwhere;
					if (op->arguments[0]->type == Node::TYPE_TYPE) {
						TypeNode *tn = static_cast<TypeNode *>(op->arguments[0]);
						v = Variant::construct(tn->vtype, vptrptr, vptr.size(), ce);
						errwhere = "'" + Variant::get_type_name(tn->vtype) + "' constructor";
					} else {
						ROVozazuFunctions::Function func = static_cast<BuiltInFunctionNode *>(op->arguments[0])->function;
						ROVozazuFunctions::call(func, vptrptr, vptr.size(), v, ce);
						errwhere = String("'") + ROVozazuFunctions::get_func_name(func) + "' intrinsic function";
					}
					if (ce.error != Variant::CallError::CALL_OK) {
						switch (ce.error) {
							case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
								// ce.argument counts from 0 and the message from 1, so a wrong
								// first argument is reported as #1. No break is needed after these
								// cases, because the macro returns.
								FOLD_ERROR("Invalid argument (#" + itos(ce.argument + 1) + ") for " + errwhere + ".");
							case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
								FOLD_ERROR("Too many arguments for " + errwhere + ".");
							case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
								FOLD_ERROR("Too few arguments for " + errwhere + ".");
							default:
								FOLD_ERROR("Invalid arguments for " + errwhere + ".");
						}
					}
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = v;
					cn->datatype = _type_from_variant(v);
					_leave_nesting();
					return cn;
				}
				break;
			}
			if (op->op == OperatorNode::OP_INDEX) {
				if (all_constants) {
					ConstantNode *ca = static_cast<ConstantNode *>(op->arguments[0]);
					ConstantNode *cb = static_cast<ConstantNode *>(op->arguments[1]);
					bool valid;
					// valid tells a missing index from an element whose value is null.
					Variant v = ca->value.get(cb->value, &valid);
					if (!valid) {
						FOLD_ERROR("invalid index in constant expression");
					}
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = v;
					cn->datatype = _type_from_variant(v);
					_leave_nesting();
					return cn;
				}
				break;
			}
			if (op->op == OperatorNode::OP_INDEX_NAMED) {
				// all_constants cannot be used here, because the member name is an identifier
				// node. With `Vector2(3, 4).x` the constructor has already been folded to a
				// constant, and the member then folds to 3.
				if (op->arguments[0]->type == Node::TYPE_CONSTANT && op->arguments[1]->type == Node::TYPE_IDENTIFIER) {
					ConstantNode *ca = static_cast<ConstantNode *>(op->arguments[0]);
					IdentifierNode *ib = static_cast<IdentifierNode *>(op->arguments[1]);
					bool valid;
					Variant v = ca->value.get_named(ib->name, &valid);
					if (!valid) {
						FOLD_ERROR("invalid index '" + String(ib->name) + "' in constant expression");
					}
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = v;
					cn->datatype = _type_from_variant(v);
					_leave_nesting();
					return cn;
				}
				break;
			}
			// Assignments are not folded, only their target is checked. It has been reduced
			// already, so a member of a constant value has itself become a constant and is refused
			// by the first test.
			if (op->op >= OperatorNode::OP_ASSIGN && op->op <= OperatorNode::OP_ASSIGN_BIT_XOR) {
				if (op->arguments[0]->type == Node::TYPE_CONSTANT) {
					FOLD_ERROR("Can't assign to constant");
				}
				if (op->arguments[0]->type == Node::TYPE_OPERATOR) {
					OperatorNode *on = static_cast<OperatorNode *>(op->arguments[0]);
					// Among operators, only a subscript or a named member can be written to; the
					// result of a call or a sum cannot.
					if (on->op != OperatorNode::OP_INDEX && on->op != OperatorNode::OP_INDEX_NAMED) {
						FOLD_ERROR("Can't assign to an expression");
					}
				}
				break;
			}

			if (!all_constants) {
				break;
			}
			switch (op->op) {
				case OperatorNode::OP_NEG:
				case OperatorNode::OP_POS:
				case OperatorNode::OP_NOT:
				case OperatorNode::OP_BIT_INVERT: {
					Variant res;
					bool valid;
					// A unary operator has no second operand, so an empty variant takes its place.
					Variant::evaluate(_get_variant_operation(op->op), static_cast<ConstantNode *>(op->arguments[0])->value, Variant(), res, valid);
					if (!valid) {
						FOLD_ERROR("Invalid operand for unary operator");
					}
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = res;
					cn->datatype = _type_from_variant(res);
					_leave_nesting();
					return cn;
				}
				case OperatorNode::OP_TERNARY_IF: {
					// The chosen argument is already a constant node and is returned as it is.
					// Since all three parts must be constant to get here, a constant condition
					// with a variable branch is not shortened.
					Node *chosen = static_cast<ConstantNode *>(op->arguments[0])->value.booleanize() ? op->arguments[1] : op->arguments[2];
					_leave_nesting();
					return chosen;
				}
				case OperatorNode::OP_IN:
				case OperatorNode::OP_EQUAL:
				case OperatorNode::OP_NOT_EQUAL:
				case OperatorNode::OP_LESS:
				case OperatorNode::OP_LESS_EQUAL:
				case OperatorNode::OP_GREATER:
				case OperatorNode::OP_GREATER_EQUAL:
				case OperatorNode::OP_AND:
				case OperatorNode::OP_OR:
				case OperatorNode::OP_ADD:
				case OperatorNode::OP_SUB:
				case OperatorNode::OP_MUL:
				case OperatorNode::OP_DIV:
				case OperatorNode::OP_MOD:
				case OperatorNode::OP_SHIFT_LEFT:
				case OperatorNode::OP_SHIFT_RIGHT:
				case OperatorNode::OP_BIT_AND:
				case OperatorNode::OP_BIT_OR:
				case OperatorNode::OP_BIT_XOR: {
					Variant res;
					bool valid;
					Variant::evaluate(_get_variant_operation(op->op), static_cast<ConstantNode *>(op->arguments[0])->value, static_cast<ConstantNode *>(op->arguments[1])->value, res, valid);
					if (!valid) {
						const Variant &a = static_cast<ConstantNode *>(op->arguments[0])->value;
						const Variant &b = static_cast<ConstantNode *>(op->arguments[1])->value;
						// Only picks a clearer message: the operation has already been refused. It
						// applies to two integers, as in `1 / 0`.
						if ((op->op == OperatorNode::OP_DIV || op->op == OperatorNode::OP_MOD) && a.get_type() == Variant::INT && b.get_type() == Variant::INT && int64_t(b) == 0) {
							FOLD_ERROR("Invalid operands for operator: division by zero");
						}
						FOLD_ERROR("Invalid operands for operator");
					}
					ConstantNode *cn = alloc_node<ConstantNode>();
					cn->value = res;
					cn->datatype = _type_from_variant(res);
					_leave_nesting();
					return cn;
				}
				// Left as nodes on purpose; being listed here keeps them out of the default case.
				case OperatorNode::OP_IS_BUILTIN:
				case OperatorNode::OP_INIT_ASSIGN:
					break;
				// Prints a message for the developer but sets no script error, and the node goes
				// back unfolded.
				default:
					_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: op");
					break;
			}
		} break;
		// Other nodes come back unchanged and are not searched, so the source of a cast, for
		// example, is not folded here.
		default:
			break;
	}
	// Reached by the paths that leave the switch with break; those that return a constant give the
	// level back themselves.
	_leave_nesting();
	return p_node;
}
