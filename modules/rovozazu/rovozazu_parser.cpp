/*
 * Turns a token stream into a tree of class, function, statement and pattern nodes by recursive
 * descent, then hands the tree to inheritance and type checks. parse() and parse_bytecode() reset
 * the state, pick a tokenizer and run _parse(), which descends from class bodies to functions,
 * blocks and statements. The methods share one tokenizer position, a stack of indentation levels,
 * a record of the first error, and pending export and RPC settings that the next declaration takes
 * up. Failures travel up as false or null returns beside error_set. Nodes live in memory blocks
 * that stay valid until clear().
 */
#include "modules/rovozazu/rovozazu_parser.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/resource.h"
#include "modules/rovozazu/rovozazu_native_class.h"


// Bounds the recursion shared by blocks, classes and patterns, so deeply nested input ends in a
// parse error instead of exhausting the stack. The count rises only on success: a caller that gets
// true owes one _leave_nesting(), a caller that gets false owes none. At MAX_NESTING_DEPTH - 1 one
// more level is still granted; at MAX_NESTING_DEPTH it is refused.
bool ROVozazuParser::_enter_nesting() {
	if (depth >= MAX_NESTING_DEPTH) {
		_set_error("Code is nested too deeply (more than " + itos(MAX_NESTING_DEPTH) + " levels).");
		return false;
	}
	depth++;
	return true;
}

// Keeps the first error and drops later ones. Callers rely on this: they may set a general message
// after a helper has failed, and the helper's more exact message stays. A negative line or column
// means the tokenizer's current position, so the tokenizer is consulted just in that case.
void ROVozazuParser::_set_error(const String &p_error, int p_line, int p_column) {
	if (error_set) {
		return;
	}
	error = p_error;
	error_line = p_line < 0 ? tokenizer->get_token_line() : p_line;
	error_column = p_column < 0 ? tokenizer->get_token_column() : p_column;
	error_set = true;
}

// --- Completion ---

void ROVozazuParser::_record_completion_and_advance(CompletionType p_type, const StringName &p_typed, int p_argument) {
	// Takes a snapshot of where the cursor stands: the text typed before it and the class,
	// function and block being parsed. The line has to be read before the advance, which moves
	// past the cursor token. A later cursor record overwrites this one.
	completion_cursor = p_typed;
	completion_argument = p_argument;
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_block = current_block;
	completion_line = tokenizer->get_token_line();
	completion_found = true;
	tokenizer->advance();
}

// Reads a name that the cursor may touch or split. With the cursor inside foo after "fo",
// completion_cursor gets "fo" while r_identifier ends up as the whole "foo". The result tells
// whether a cursor was met, not whether a name was read: for a plain name it is false with
// r_identifier filled, and with no name at all r_identifier is empty.
bool ROVozazuParser::_get_completable_identifier(CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();
	if (tokenizer->is_token_literal()) {
		r_identifier = tokenizer->get_token_literal();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != ROVozazuTokenizer::TK_CURSOR) {
		return false;
	}
	_record_completion_and_advance(p_type, r_identifier);
	completion_ident_is_call = false;
	if (tokenizer->is_token_literal()) {
		r_identifier = String(r_identifier) + String(tokenizer->get_token_literal());
		tokenizer->advance();
	}
	// The parenthesis is looked at but not consumed, since the caller still has to parse it.
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_PAREN_OPEN) {
		completion_ident_is_call = true;
	}
	return true;
}

// Called when an expression came back null. If the cursor caused that, the rest of the line is
// skipped and the error dropped, so parsing can go on at the next line; the recorded completion
// fields stay. If no cursor was met it returns false and leaves the error as it is.
bool ROVozazuParser::_recover_from_completion() {
	if (!completion_found) {
		return false;
	}
	while (tokenizer->get_token() != ROVozazuTokenizer::TK_NEWLINE && tokenizer->get_token() != ROVozazuTokenizer::TK_EOF && tokenizer->get_token() != ROVozazuTokenizer::TK_ERROR) {
		tokenizer->advance();
	}
	// Cleared so that a later null expression, on a line without the cursor, is treated as a real
	// error and not skipped as well.
	completion_found = false;
	error_set = false;
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_ERROR) {
		// A tokenizer error cannot be skipped. The flag alone is enough here, because _parse()
		// takes the message from the tokenizer when it finds the error token at the end.
		error_set = true;
	}
	return true;
}

// --- Statements and indentation ---

bool ROVozazuParser::_end_statement() {
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_SEMICOLON) {
		tokenizer->advance();
		return true;
	}
	return tokenizer->get_token() == ROVozazuTokenizer::TK_NEWLINE || tokenizer->get_token() == ROVozazuTokenizer::TK_EOF;
}

// Reads the ':' after a header and pushes the indentation level of the body that follows. Apart
// from a missing ':' it fails without setting an error, so callers add their own message. Blank
// lines before the body become NewLineNodes when a block is given. On success the current token is
// the first one of the body.
bool ROVozazuParser::_enter_indent_block(BlockNode *p_block) {
	if (tokenizer->get_token() != ROVozazuTokenizer::TK_COLON) {
		// Reported at the previous token, the last one of the header, because the current token
		// may already be the line break.
		_set_error("':' expected at end of line.", tokenizer->get_token_line(-1), tokenizer->get_token_column(-1));
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_EOF) {
		return false;
	}
	if (tokenizer->get_token() != ROVozazuTokenizer::TK_NEWLINE) {
		// The body follows on the header's own line.
		indent_levels.push_back(indent_levels.back()->get());
		return true;
	}
	// The current token is a line break on each turn. Two breaks in a row mean a blank line, which
	// says nothing about indentation and is stepped over; the first line with content decides.
	while (true) {
		if (tokenizer->get_token(1) == ROVozazuTokenizer::TK_EOF) {
			return false;
		}
		if (tokenizer->get_token(1) == ROVozazuTokenizer::TK_NEWLINE) {
			if (p_block) {
				NewLineNode *nl = alloc_node<NewLineNode>();
				p_block->statements.push_back(nl);
			}
			tokenizer->advance();
			if (tokenizer->get_token() != ROVozazuTokenizer::TK_NEWLINE) {
				return false;
			}
			continue;
		}
		int indent = tokenizer->get_token_line_indent();
		// The body must be strictly deeper than its header: with 0 on top of the stack, an indent
		// of 4 opens a block and an indent of 0 does not. The indent is read while the line break
		// is still current, before the advance.
		if (indent <= indent_levels.back()->get()) {
			return false;
		}
		indent_levels.push_back(indent);
		tokenizer->advance();
		return true;
	}
}

// Handles a line break inside a block or class. True means the same level goes on. False means
// either an error or a dedent, and callers tell the two apart by error_set. After a dedent the
// levels are already popped and the current token is the first one of the new line.
bool ROVozazuParser::_parse_newline() {
	// Blank lines and the end of the code leave the level stack alone, so an empty line inside a
	// body does not close it whatever its indentation.
	if (tokenizer->get_token(1) == ROVozazuTokenizer::TK_EOF || tokenizer->get_token(1) == ROVozazuTokenizer::TK_NEWLINE) {
		tokenizer->advance();
		return true;
	}
	int indent = tokenizer->get_token_line_indent();
	int top = indent_levels.back()->get();
	if (indent > top) {
		_set_error("Unexpected indent.");
		return false;
	}
	if (indent == top) {
		tokenizer->advance();
		return true;
	}
	// Pops until a level equals the new indent. With levels 0, 4, 8 and an indent of 4, the 8 goes
	// and 4 matches. With an indent of 6, the 8 goes and 6 is greater than 4, so the line fits no
	// outer block and is an error.
	while (true) {
		if (indent_levels.size() == 1) {
			_set_error("Invalid indent. BUG?");
			return false;
		}
		indent_levels.pop_back();
		int level = indent_levels.back()->get();
		if (indent > level) {
			_set_error("Unindent does not match any outer indentation level.");
			return false;
		}
		if (indent == level) {
			tokenizer->advance();
			return false;
		}
	}
}

// Parses statements until the block that owns the top indentation level ends. The caller must have
// entered the body through _enter_indent_block(), since that level is taken as the block's own.
// All exits after the nesting check leave the loop by break, so _leave_nesting() runs once on each
// of them.
void ROVozazuParser::_parse_block(BlockNode *p_block, bool p_static) {
	if (!_enter_nesting()) {
		return;
	}
	int block_level = indent_levels.back()->get();
	while (true) {
		if (error_set) {
			break;
		}
		// A nested statement may have popped more than its own level. With levels 0, 4, 8, a
		// dedent to 0 inside the innermost body leaves 0 on top, and the block at 4 learns here
		// that it has ended too.
		if (indent_levels.back()->get() < block_level) {
			p_block->end_line = tokenizer->get_token_line();
			break;
		}
		// The line break that closed a nested block was consumed inside it. Its line was kept in
		// pending_newline, and the enclosing block that goes on records it here, ahead of its next
		// statement.
		if (pending_newline != -1) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = pending_newline;
			p_block->statements.push_back(nl);
			pending_newline = -1;
		}
		bool finish = false;
		_parse_statement(p_block, p_static, block_level, finish);
		if (finish || error_set) {
			break;
		}
		if (indent_levels.size() >= 2 && indent_levels.back()->prev()->get() == block_level) {
			// A body written on its header's line ends after one statement.
			indent_levels.pop_back();
			p_block->end_line = tokenizer->get_token_line();
			break;
		}
	}
	_leave_nesting();
}

void ROVozazuParser::_set_end_statement_error(const String &p_name) {
	_set_error("Expected end of statement (" + p_name + ")");
}

// A block nested in p_block, for a statement's body.
ROVozazuParser::BlockNode *ROVozazuParser::_new_nested_block(BlockNode *p_block) {
	// Linked both ways: parent_block is the chain walked when names are checked for clashes, and
	// nested_blocks lets the parent reach its children. The parent does not own the memory;
	// clear() releases all nodes.
	BlockNode *block = alloc_node<BlockNode>();
	block->parent_block = p_block;
	p_block->nested_blocks.push_back(block);
	return block;
}

// The indented block that must follow p_keyword's line, entered for p_body;
// false with the error set, which also ends p_block there (r_finish).
bool ROVozazuParser::_enter_body(BlockNode *p_block, BlockNode *p_body, const char *p_keyword, bool &r_finish) {
	if (_enter_indent_block(p_body)) {
		return true;
	}
	// If the ':' was missing, _enter_indent_block() has already recorded that and its message
	// wins. This text is what remains for a body that is absent or not indented.
	_set_error(String("Expected indented block after '") + p_keyword + "'");
	r_finish = true;
	p_block->end_line = tokenizer->get_token_line();
	return false;
}

// p_body read as the current block, p_block current again after it; false
// after an error.
bool ROVozazuParser::_parse_body(BlockNode *p_block, BlockNode *p_body, bool p_static) {
	current_block = p_body;
	_parse_block(p_body, p_static);
	// Restored even after an error. Pattern bindings and completion records look at current_block,
	// so it has to name the scope that is being parsed at that moment.
	current_block = p_block;
	return !error_set;
}

// One statement into p_block. r_finish: the block ended (set end_line where
// the block's own rules say).
void ROVozazuParser::_parse_statement(BlockNode *p_block, bool p_static, int p_block_level, bool &r_finish) {
	typedef ROVozazuTokenizer TK;

	switch (tokenizer->get_token()) {
		case TK::TK_EOF:
			// The end of the code closes all open blocks: the token is not consumed, so each
			// enclosing block meets it in turn and records its own end line.
			p_block->end_line = tokenizer->get_token_line();
			r_finish = true;
			return;
		case TK::TK_ERROR:
			r_finish = true;
			return;
		case TK::TK_NEWLINE: {
			// Read before _parse_newline(), which advances past the break on success.
			int line = tokenizer->get_token_line();
			if (!_parse_newline()) {
				// False without an error is a dedent. The tokenizer already stands on the first
				// token of the outer line, so both end_line and the pending line number are that
				// line's, and the outer block adds the NewLineNode.
				if (!error_set) {
					p_block->end_line = tokenizer->get_token_line();
					pending_newline = p_block->end_line;
				}
				r_finish = true;
				return;
			}
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = line;
			p_block->statements.push_back(nl);
		} break;
		case TK::TK_PASS:
			// Checks the token after pass before consuming anything. No node is made for pass, and
			// a line break after it stays current for the next turn of _parse_block().
			if (tokenizer->get_token(1) != TK::TK_SEMICOLON && tokenizer->get_token(1) != TK::TK_NEWLINE && tokenizer->get_token(1) != TK::TK_EOF) {
				_set_error("Expected ';' or <NewLine>.");
				return;
			}
			tokenizer->advance();
			if (tokenizer->get_token() == TK::TK_SEMICOLON) {
				tokenizer->advance();
			}
			break;
		case TK::TK_VAR:
			_parse_local_var(p_block, p_static);
			break;
		case TK::TK_IF:
			_parse_if(p_block, p_static, p_block_level, r_finish);
			break;
		case TK::TK_WHILE:
			_parse_while(p_block, p_static, r_finish);
			break;
		case TK::TK_FOR:
			_parse_for(p_block, p_static, r_finish);
			break;
		case TK::TK_CONTINUE:
		case TK::TK_BREAK: {
			// Must be remembered before the advance, since the node and the error text both depend
			// on which of the two keywords it was.
			bool is_break = tokenizer->get_token() == TK::TK_BREAK;
			tokenizer->advance();
			ControlFlowNode *cf = alloc_node<ControlFlowNode>();
			cf->cf_type = is_break ? ControlFlowNode::CF_BREAK : ControlFlowNode::CF_CONTINUE;
			p_block->statements.push_back(cf);
			if (!_end_statement()) {
				_set_end_statement_error(is_break ? "break" : "continue");
				return;
			}
		} break;
		case TK::TK_RETURN:
			_parse_return(p_block, p_static);
			break;
		case TK::TK_MATCH:
			_parse_match(p_block, p_static);
			break;
		case TK::TK_ASSERT: {
			tokenizer->advance();
			Node *condition = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
			// A null condition has two causes. If completion stopped the expression, the line is
			// skipped and the block goes on; otherwise the error is set already and _parse_block()
			// stops on it.
			if (!condition) {
				if (_recover_from_completion()) {
					break;
				}
				return;
			}
			AssertNode *an = alloc_node<AssertNode>();
			an->condition = condition;
			p_block->statements.push_back(an);
			if (!_end_statement()) {
				_set_error("Expected end of statement after assert.");
				return;
			}
		} break;
		case TK::TK_BREAKPOINT: {
			tokenizer->advance();
			BreakpointNode *bn = alloc_node<BreakpointNode>();
			p_block->statements.push_back(bn);
			if (!_end_statement()) {
				_set_error("Expected end of statement after breakpoint.");
				return;
			}
		} break;
		default: {
			Node *expression = _parse_and_reduce_expression(p_block, ExpressionContext::statement(p_static));
			if (!expression) {
				if (_recover_from_completion()) {
					break;
				}
				return;
			}
			p_block->statements.push_back(expression);
			if (!_end_statement()) {
				_set_error("Expected end of statement after expression.");
				return;
			}
		} break;
	}
}

// `var name[: type][ = value]`: the local, and the assignment that gives it
// its first value (its type's default when none is written).
void ROVozazuParser::_parse_local_var(BlockNode *p_block, bool p_static) {
	typedef ROVozazuTokenizer TK;

	tokenizer->advance();
	int var_line = tokenizer->get_token_line();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected identifier for local variable name.");
		return;
	}
	StringName n = tokenizer->get_token_literal();
	tokenizer->advance();
	// Arguments are kept in the function node and not in a block's table, so they need a check of
	// their own. The line reported for them is that of the function.
	if (current_function) {
		for (int i = 0; i < current_function->arguments.size(); i++) {
			if (n == current_function->arguments[i]) {
				_set_error("Variable '" + String(n) + "' already defined in the scope (at line: " + itos(current_function->line) + ").");
				return;
			}
		}
	}
	// Walks outwards through the enclosing blocks. A name used in a function body therefore cannot
	// be declared again inside one of its if bodies, while two sibling if bodies may both declare
	// it, as neither is on the other's chain.
	for (BlockNode *check = p_block; check; check = check->parent_block) {
		if (check->variables.has(n)) {
			_set_error("Variable '" + String(n) + "' already defined in the scope (at line: " + itos(check->variables[n]->line) + ").");
			return;
		}
	}

	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = n;
	lv->line = var_line;
	p_block->statements.push_back(lv);

	Node *assigned = nullptr;
	// In ":=" the colon and the '=' are separate tokens. The type stays empty and the advance puts
	// the '=' in place for the branch below. _parse_type() starts by advancing, which is why it is
	// called with the ':' still current.
	if (tokenizer->get_token() == TK::TK_COLON) {
		if (tokenizer->get_token(1) == TK::TK_ASSIGN) {
			lv->datatype = DataType();
			tokenizer->advance();
		} else if (!_parse_type(lv->datatype)) {
			_set_error("Expected type for variable.");
			return;
		}
	}
	if (tokenizer->get_token() == TK::TK_ASSIGN) {
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
		if (!subexpr) {
			// The statement ends here; after a completion the parse goes on
			// from the next line.
			_recover_from_completion();
			return;
		}
		lv->assignments++;
		assigned = subexpr;
	} else {
		// Without a written value a constant stands in for it. For a built-in type it is that
		// type's default, so "var a: int" starts at 0; for untyped locals and other kinds the
		// constant stays null.
		ConstantNode *c = alloc_node<ConstantNode>();
		if (lv->datatype.has_type && lv->datatype.kind == DataType::BUILTIN) {
			Variant::CallError err;
			c->value = Variant::construct(lv->datatype.builtin_type, nullptr, 0, err);
		}
		c->line = var_line;
		assigned = c;
	}
	// The value node is shared between the local's record and the assignment statement below.
	// Sharing does no harm to ownership, because nodes are released through one list and not by
	// their parents, but code that replaces the value has to update both places.
	lv->assign = assigned;
	// Entered after the value is parsed, so while that expression is read the name is not yet in
	// this block's table.
	p_block->variables.insert(n, lv);

	// Builds "name = value" as an ordinary assignment. It follows the LocalVarNode in the
	// statement list, so the declaration comes first and the store second. assign_op leads from
	// the local back to this statement.
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = n;
	id->declared_block = p_block;
	id->line = var_line;

	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OperatorNode::OP_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(assigned);
	op->line = var_line;
	p_block->statements.push_back(op);
	lv->assign_op = op;

	if (!_end_statement()) {
		_set_end_statement_error("var");
		return;
	}
}

// `if` with its `elif` and `else` branches. Each `elif` becomes an `if` in
// the `else` block of the one before, so the compiler sees only if/else;
// the block returns in all paths only when every branch does and there is
// an `else`.
void ROVozazuParser::_parse_if(BlockNode *p_block, bool p_static, int p_block_level, bool &r_finish) {
	typedef ROVozazuTokenizer TK;

	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
	if (!condition) {
		// The statement ends here; after a completion the parse goes on
		// from the next line.
		_recover_from_completion();
		return;
	}
	ControlFlowNode *cf_if = alloc_node<ControlFlowNode>();
	cf_if->cf_type = ControlFlowNode::CF_IF;
	cf_if->arguments.push_back(condition);

	cf_if->body = _new_nested_block(p_block);
	cf_if->body->if_condition = condition;

	if (!_enter_body(p_block, cf_if->body, "if", r_finish)) {
		return;
	}

	if (!_parse_body(p_block, cf_if->body, p_static)) {
		return;
	}
	// Added once the body has parsed without error, so a failed if leaves no half-built node in
	// the statement list. Later elif and else branches are attached to the node that is already
	// listed here.
	p_block->statements.push_back(cf_if);

	bool all_have_return = cf_if->body->has_return;
	bool have_else = false;

	while (true) {
		// Steps over line breaks at the same level to find an elif or else. After a body written
		// on the header's line the break is still current; after an indented body it has already
		// been consumed.
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return;
		}
		// The line after the body lies further out than this block, so no elif or else can follow
		// and the enclosing block is finished together with the if.
		if (indent_levels.back()->get() < p_block_level) {
			r_finish = true;
			p_block->end_line = tokenizer->get_token_line();
			return;
		}
		if (tokenizer->get_token() == TK::TK_ELIF) {
			// An elif or else has to stand at the same indentation as the statement it continues.
			if (indent_levels.back()->get() > p_block_level) {
				_set_error("Invalid indent");
				return;
			}
			tokenizer->advance();

			// "if A, elif B, else C" becomes: if A, whose else block holds if B, whose else block
			// holds C. The new blocks take p_block as parent, so name checks inside an elif body
			// go straight to the block around the whole statement.
			cf_if->body_else = _new_nested_block(p_block);

			ControlFlowNode *cf_else = alloc_node<ControlFlowNode>();
			cf_else->cf_type = ControlFlowNode::CF_IF;

			Node *elif_cond = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
			if (!elif_cond) {
				if (_recover_from_completion()) {
					break;
				}
				return;
			}
			cf_else->arguments.push_back(elif_cond);
			cf_if->body_else->statements.push_back(cf_else);
			// From here on cf_if is the innermost if, so the next elif or else attaches to this
			// one and not to the first.
			cf_if = cf_else;

			cf_if->body = _new_nested_block(p_block);

			if (!_enter_body(p_block, cf_if->body, "elif", r_finish)) {
				return;
			}

			if (!_parse_body(p_block, cf_if->body, p_static)) {
				return;
			}
			// One branch that can run through is enough to turn this false, and it cannot become
			// true again.
			all_have_return = all_have_return && cf_if->body->has_return;

		} else if (tokenizer->get_token() == TK::TK_ELSE) {
			if (indent_levels.back()->get() > p_block_level) {
				_set_error("Invalid indent");
				return;
			}
			tokenizer->advance();
			cf_if->body_else = _new_nested_block(p_block);

			if (!_enter_body(p_block, cf_if->body_else, "else", r_finish)) {
				return;
			}
			if (!_parse_body(p_block, cf_if->body_else, p_static)) {
				return;
			}
			all_have_return = all_have_return && cf_if->body_else->has_return;
			cf_if->body->has_return = all_have_return;
			p_block->has_return = all_have_return;
			have_else = true;
			break;
		} else {
			break;
		}
	}
	// With no else, all conditions may be false and control passes through the statement, so the
	// block does not count as returning.
	if (!have_else) {
		cf_if->body->has_return = all_have_return;
		p_block->has_return = false;
	}
}

// `while condition:` and its body.
void ROVozazuParser::_parse_while(BlockNode *p_block, bool p_static, bool &r_finish) {
	tokenizer->advance();
	Node *condition = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
	if (!condition) {
		// The statement ends here; after a completion the parse goes on
		// from the next line.
		_recover_from_completion();
		return;
	}
	ControlFlowNode *cf_while = alloc_node<ControlFlowNode>();
	cf_while->cf_type = ControlFlowNode::CF_WHILE;
	cf_while->arguments.push_back(condition);
	cf_while->body = _new_nested_block(p_block);
	if (!_enter_body(p_block, cf_while->body, "while", r_finish)) {
		return;
	}
	if (!_parse_body(p_block, cf_while->body, p_static)) {
		return;
	}
	p_block->has_return = cf_while->body->has_return;
	// As with if, the node joins the statement list after its body has parsed, so an early exit
	// leaves nothing behind in p_block.
	p_block->statements.push_back(cf_while);
}

// `for name in container:`: the loop variable is a local of the body.
void ROVozazuParser::_parse_for(BlockNode *p_block, bool p_static, bool &r_finish) {
	typedef ROVozazuTokenizer TK;

	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("identifier expected after 'for'");
		return;
	}
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = tokenizer->get_token_literal();
	tokenizer->advance();
	if (!_expect(TK::TK_IN, "'in' expected after identifier")) {
		return;
	}
	tokenizer->advance();
	Node *container = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
	if (!container) {
		// The statement ends here; after a completion the parse goes on
		// from the next line.
		_recover_from_completion();
		return;
	}

	DataType iter_type;
	// Recognises a direct call of the built-in range. A call node keeps the callee in arguments[0]
	// and the call's arguments after it, so a size of 2 below means one bound: range(5) is
	// rewritten as the conversion int(5).
	if (container->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(container);
		if (op->op == OperatorNode::OP_CALL && op->arguments[0]->type == Node::TYPE_BUILT_IN_FUNCTION && static_cast<BuiltInFunctionNode *>(op->arguments[0])->function == ROVozazuFunctions::BUILTIN_RANGE) {
			// range(n) loops over the int n, which the value iteration
			// walks without building an array. Two or three bounds stay a
			// range() call: a two- or three-vector range would round
			// bounds above 2^24.
			if (op->arguments.size() == 2) {
				OperatorNode *on = alloc_node<OperatorNode>();
				on->op = OperatorNode::OP_CALL;
				TypeNode *tn = alloc_node<TypeNode>();
				tn->vtype = Variant::INT;
				on->arguments.push_back(tn);
				on->arguments.push_back(op->arguments[1]);
				container = on;
			}
			// Set for all forms of range, rewritten or not, since the loop variable is an int in
			// each of them. For other containers iter_type stays untyped.
			iter_type.has_type = true;
			iter_type.kind = DataType::BUILTIN;
			iter_type.builtin_type = Variant::INT;
		}
	}

	ControlFlowNode *cf_for = alloc_node<ControlFlowNode>();
	cf_for->cf_type = ControlFlowNode::CF_FOR;
	cf_for->arguments.push_back(id);
	cf_for->arguments.push_back(container);
	cf_for->body = _new_nested_block(p_block);
	if (!_enter_body(p_block, cf_for->body, "for", r_finish)) {
		return;
	}

	// The loop variable must be in the body's table before the body is parsed, so that the body's
	// own declarations are checked against it. It counts one assignment from the start, because
	// the loop itself stores into it.
	LocalVarNode *lv = alloc_node<LocalVarNode>();
	lv->name = id->name;
	lv->line = id->line;
	lv->assignments = 1;
	id->declared_block = cf_for->body;
	lv->set_datatype(iter_type);
	id->set_datatype(iter_type);
	cf_for->body->variables.insert(id->name, lv);

	if (!_parse_body(p_block, cf_for->body, p_static)) {
		return;
	}
	p_block->has_return = cf_for->body->has_return;
	p_block->statements.push_back(cf_for);
}

// `return [value]`.
void ROVozazuParser::_parse_return(BlockNode *p_block, bool p_static) {
	typedef ROVozazuTokenizer TK;

	// Taken at the keyword, since the value may run on to further lines.
	int line = tokenizer->get_token_line();
	tokenizer->advance();
	ControlFlowNode *cf_return = alloc_node<ControlFlowNode>();
	cf_return->cf_type = ControlFlowNode::CF_RETURN;
	cf_return->line = line;
	if (tokenizer->get_token() == TK::TK_SEMICOLON || tokenizer->get_token() == TK::TK_NEWLINE || tokenizer->get_token() == TK::TK_EOF) {
		p_block->statements.push_back(cf_return);
		// Cannot fail here, as the token is known to be one of the three that end a statement. The
		// call is for its side effect of consuming a semicolon.
		_end_statement();
	} else {
		Node *retexpr = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
		if (!retexpr) {
			// The statement ends here; after a completion the parse goes on
			// from the next line.
			_recover_from_completion();
			return;
		}
		cf_return->arguments.push_back(retexpr);
		p_block->statements.push_back(cf_return);
		if (!_end_statement()) {
			_set_error("Expected end of statement after return expression.");
			return;
		}
	}
	p_block->has_return = true;
}

// `match value:` and its branches, which the type check lowers into
// conditions (_transform_match_statment).
void ROVozazuParser::_parse_match(BlockNode *p_block, bool p_static) {
	tokenizer->advance();
	MatchNode *match_node = alloc_node<MatchNode>();
	Node *val_to_match = _parse_and_reduce_expression(p_block, ExpressionContext::code(p_static));
	if (!val_to_match) {
		// The statement ends here; after a completion the parse goes on
		// from the next line.
		_recover_from_completion();
		return;
	}
	match_node->val_to_match = val_to_match;
	// Called without a block: blank lines before the first branch belong to no statement list and
	// are dropped.
	if (!_enter_indent_block()) {
		_set_error("Expected indented pattern matching block after 'match'");
		return;
	}
	// This block groups the branch bodies under p_block. Since p_block is its parent, names in a
	// branch are checked against the locals around the match.
	BlockNode *compiled_branches = alloc_node<BlockNode>();
	compiled_branches->parent_block = p_block;
	compiled_branches->parent_class = p_block->parent_class;
	p_block->nested_blocks.push_back(compiled_branches);

	_parse_pattern_block(compiled_branches, match_node->branches, p_static);
	if (error_set) {
		return;
	}
	ControlFlowNode *match_cf_node = alloc_node<ControlFlowNode>();
	match_cf_node->cf_type = ControlFlowNode::CF_MATCH;
	match_cf_node->match = match_node;
	match_cf_node->body = compiled_branches;
	// Keeps a return that was already established earlier in the block, whatever the branches do.
	p_block->has_return = p_block->has_return || compiled_branches->has_return;
	p_block->statements.push_back(match_cf_node);
	_end_statement();
}

// --- Class level ---

bool ROVozazuParser::_parse_type(DataType &r_type, bool p_can_be_void) {
	typedef ROVozazuTokenizer TK;
	tokenizer->advance();
	r_type.has_type = true;
	bool can_index = false;
	String full_name;

	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_record_completion_and_advance(COMPLETION_TYPE_HINT);
		// For type hints this flag does not mean that a parenthesis follows: it carries whether
		// void is allowed at this place.
		completion_ident_is_call = p_can_be_void;
	}

	switch (tokenizer->get_token()) {
		// Void is accepted where p_can_be_void is set, which is the return type of a function. It
		// is stored as the built-in type NIL.
		case TK::TK_VOID:
			if (!p_can_be_void) {
				return false;
			}
			r_type.kind = DataType::BUILTIN;
			r_type.builtin_type = Variant::NIL;
			break;
		case TK::TK_BUILT_IN_TYPE:
			r_type.builtin_type = tokenizer->get_token_type();
			// Object arrives as a built-in type token but is described as the native class of that
			// name, so that it is treated like other native types.
			if (r_type.builtin_type == Variant::OBJECT) {
				r_type.kind = DataType::NATIVE;
				r_type.native_type = "Object";
			} else {
				r_type.kind = DataType::BUILTIN;
			}
			break;
		case TK::TK_IDENTIFIER:
			r_type.native_type = tokenizer->get_token_identifier();
			// A class registered just under the name with a leading underscore counts as native
			// too. native_type keeps the name as it was written, without the underscore.
			if (ClassDB::class_exists(r_type.native_type) || ClassDB::class_exists("_" + String(r_type.native_type))) {
				r_type.kind = DataType::NATIVE;
			} else {
				r_type.kind = DataType::UNRESOLVED;
				can_index = true;
				full_name = r_type.native_type;
			}
			break;
		default:
			return false;
	}

	tokenizer->advance();

	if (tokenizer->get_token() == TK::TK_CURSOR) {
		_record_completion_and_advance(COMPLETION_TYPE_HINT, r_type.native_type);
		completion_ident_is_call = p_can_be_void;
	}

	// Collects a dotted path. can_index is true right after a name, when a '.' may follow, and
	// false right after a '.', when a name must follow. For A.B.C, full_name grows from "A" to
	// "A.B" to "A.B.C".
	if (can_index) {
		while (true) {
			TK::Token t = tokenizer->get_token();
			if (t == TK::TK_PERIOD) {
				if (!can_index) {
					_set_error("Unexpected '.'.");
					return false;
				}
				can_index = false;
				tokenizer->advance();
			} else if (t == TK::TK_IDENTIFIER) {
				if (can_index) {
					_set_error("Unexpected identifier.");
					return false;
				}
				StringName id;
				bool completion = _get_completable_identifier(COMPLETION_TYPE_HINT_INDEX, id);
				if (id == StringName()) {
					id = "@temp";
				}
				full_name += "." + String(id);
				// The helper recorded just the last part as typed text. It is replaced by the
				// whole path so far, so completion knows which class the part belongs to.
				if (completion) {
					completion_cursor = full_name;
				}
				can_index = true;
			} else {
				break;
			}
		}
		// A path that stops after a dot, such as "A.", leaves the loop with the dot as the
		// previous token.
		if (tokenizer->get_token(-1) == TK::TK_PERIOD) {
			_set_error("Expected subclass identifier.");
			return false;
		}
		r_type.native_type = full_name;
	}
	return true;
}

// Fills extends_file, extends_class or both. A string names a script file, and identifiers after
// it, separated by dots, name classes inside that file; without a string the identifiers are the
// whole base. It is used for the extends line of a class body and for the extends part of an inner
// class header.
void ROVozazuParser::_parse_extends(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	if (p_class->extends_used) {
		_set_error("'extends' already used for this class.");
		return;
	}
	if (!p_class->constant_expressions.empty() || !p_class->subclasses.empty() || !p_class->functions.empty() || !p_class->variables.empty()) {
		_set_error("'extends' must be used before anything else.");
		return;
	}
	p_class->extends_used = true;
	tokenizer->advance();

	// Object is a built-in type token and not an identifier, so the loop at the end would refuse
	// it.
	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::OBJECT) {
		p_class->extends_class.push_back(Variant::get_type_name(Variant::OBJECT));
		tokenizer->advance();
		return;
	}

	if (tokenizer->get_token() == TK::TK_CONSTANT) {
		Variant constant = tokenizer->get_token_constant();
		if (constant.get_type() != Variant::STRING) {
			_set_error("'extends' constant must be a string.");
			return;
		}
		p_class->extends_file = constant;
		tokenizer->advance();

		String path = constant;
		if (path.is_rel_path()) {
			path = base_path.plus_file(path).simplify_path();
		}
		dependencies.push_back(path);

		if (tokenizer->get_token() != TK::TK_PERIOD) {
			return;
		}
		tokenizer->advance();
	}

	// Gathers names and skips the dots between them, so A.B gives the list "A", "B". The first
	// token that is neither a name nor a dot ends the clause and is left for the caller.
	while (true) {
		switch (tokenizer->get_token()) {
			case TK::TK_IDENTIFIER:
				p_class->extends_class.push_back(tokenizer->get_token_identifier());
				break;
			case TK::TK_PERIOD:
				break;
			default:
				_set_error("Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).");
				return;
		}
		tokenizer->advance();
		switch (tokenizer->get_token()) {
			case TK::TK_IDENTIFIER:
			case TK::TK_PERIOD:
				continue;
			default:
				return;
		}
	}
}

// Shared text for a name used twice, such as "Function 'f' already exists in this class (at line:
// 12).". With p_colon false the colon after "line" is dropped.
static String _line_clash(const char *p_what, const String &p_name, int p_line, bool p_colon = true) {
	return String(p_what) + " '" + p_name + "' already exists in this class (at line" + (p_colon ? ": " : " ") + itos(p_line) + ").";
}

// Kept apart from the body so that _parse_class_body() can return from any point while
// _leave_nesting() still runs once for the level taken here.
void ROVozazuParser::_parse_class(ClassNode *p_class) {
	if (!_enter_nesting()) {
		return;
	}
	_parse_class_body(p_class);
	_leave_nesting();
}

// Reads one declaration or modifier per turn until a dedent, the end of the code or an error.
// Modifiers such as export, onready and the RPC keywords do not finish a declaration: they check
// what follows and leave it current, and the next turn parses it. Since _parse_member() and
// _parse_function() look back at the token before them, a modifier must be consumed just before
// its declaration.
void ROVozazuParser::_parse_class_body(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	int indent = indent_levels.back()->get();

	while (true) {
		TK::Token token = tokenizer->get_token();
		if (error_set) {
			return;
		}
		// Parsing a function body may have popped past this class. For a class at level 4 with a
		// body at 8, a dedent to 0 leaves 0 on top, so the class ends here without seeing another
		// line break.
		if (indent > indent_levels.back()->get()) {
			p_class->end_line = tokenizer->get_token_line();
			return;
		}

		switch (token) {
			case TK::TK_CURSOR:
				tokenizer->advance();
				break;
			case TK::TK_CONSTANT:
				// A string standing alone is skipped, which lets it serve as a block comment.
				// Constants of other types are errors.
				if (tokenizer->get_token_constant().get_type() == Variant::STRING) {
					tokenizer->advance();
					break;
				}
				_set_error("Unexpected constant of type: " + Variant::get_type_name(tokenizer->get_token_constant().get_type()));
				return;
			case TK::TK_EOF:
				p_class->end_line = tokenizer->get_token_line();
				return;
			case TK::TK_ERROR:
				return;
			case TK::TK_NEWLINE:
				if (!_parse_newline()) {
					if (!error_set) {
						p_class->end_line = tokenizer->get_token_line();
					}
					return;
				}
				break;
			case TK::TK_EXTENDS:
				_parse_extends(p_class);
				if (error_set) {
					return;
				}
				if (!_end_statement()) {
					_set_error("Expected end of statement after extends");
					return;
				}
				break;
			case TK::TK_CLASS_NAME: {
				// The main class is the one without an owner, and just that one can be given a
				// global name.
				if (p_class->owner) {
					_set_error("'class_name' is only valid for the main class namespace.");
					return;
				}
				if (tokenizer->get_token(1) != TK::TK_IDENTIFIER) {
					_set_error("'class_name' syntax: 'class_name <UniqueName>'");
					return;
				}
				p_class->name = tokenizer->get_token_identifier(1);
				// A script that is already registered under this name at its own path is not a
				// clash. Without a self_path there is nothing to compare, so the check is left
				// out.
				if (self_path != String() && ScriptServer::is_global_class(p_class->name) && ScriptServer::get_global_class_path(p_class->name) != self_path) {
					_set_error("Unique global class '" + String(p_class->name) + "' already exists at path: " + ScriptServer::get_global_class_path(p_class->name));
					return;
				}
				if (ClassDB::class_exists(p_class->name)) {
					_set_error("Class '" + String(p_class->name) + "' shadows a native class.");
					return;
				}
				tokenizer->advance(2);
				if (tokenizer->get_token() == TK::TK_COMMA) {
					tokenizer->advance();
					if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING) {
						// The icon path is for editors; the run-time drops it.
						tokenizer->advance();
					} else {
						_set_error("Optional parameter after 'class_name' must be a string constant file path to an icon.");
						return;
					}
				} else if (tokenizer->get_token() == TK::TK_CONSTANT) {
					_set_error("Class icon must be separated by a comma.");
					return;
				}
			} break;
			case TK::TK_TOOL:
				if (p_class->tool) {
					_set_error("tool used more than once");
					return;
				}
				// _parse_export_hint() reads this flag while parsing, so GLOBAL hints are accepted
				// for exports that stand after the keyword.
				p_class->tool = true;
				tokenizer->advance();
				break;
			case TK::TK_CLASS: {
				if (tokenizer->get_token(1) != TK::TK_IDENTIFIER) {
					_set_error("'class' syntax: 'class <Name>:' or 'class <Name> extends <BaseClass>:'");
					return;
				}
				StringName name = tokenizer->get_token_identifier(1);
				tokenizer->advance(2);

				if (ClassDB::class_exists(name) || ClassDB::class_exists("_" + String(name))) {
					_set_error("Class '" + String(name) + "' shadows a native class.");
					return;
				}
				if (ScriptServer::is_global_class(name)) {
					_set_error("Can't override name of unique global class '" + String(name) + "' already exists at path: " + ScriptServer::get_global_class_path(name));
					return;
				}
				// Checks this class and all classes around it, since an inner class is visible by
				// name from inside. A class A directly inside another A is refused, because the
				// outer one is already in its owner's index when its body is read.
				for (ClassNode *outer = p_class; outer; outer = outer->owner) {
					ClassNode *const *same = outer->subclass_index.getptr(name);
					if (same) {
						_set_error("Another class named '" + String(name) + "' already exists in this scope (at line " + itos((*same)->line) + ").");
						return;
					}
					if (outer->constant_expressions.has(name)) {
						_set_error("A constant named '" + String(name) + "' already exists in the outer class scope (at line" + itos(outer->constant_expressions[name].expression->line) + ").");
						return;
					}
				}

				ClassNode *newclass = alloc_node<ClassNode>();
				// These blocks are filled by _parse_member(): initializer receives the members'
				// default assignments and ready receives those marked onready.
				newclass->initializer = alloc_node<BlockNode>();
				newclass->initializer->parent_class = newclass;
				newclass->ready = alloc_node<BlockNode>();
				newclass->ready->parent_class = newclass;
				newclass->name = name;
				newclass->owner = p_class;
				// Registered before the body is parsed, which the clash check above depends on for
				// classes nested inside this one.
				p_class->subclasses.push_back(newclass);
				p_class->subclass_index[name] = newclass;

				if (tokenizer->get_token() == TK::TK_EXTENDS) {
					_parse_extends(newclass);
					if (error_set) {
						return;
					}
				}
				if (!_enter_indent_block()) {
					_set_error("Indented block expected.");
					return;
				}
				current_class = newclass;
				_parse_class(newclass);
				current_class = p_class;
			} break;
			case TK::TK_STATIC:
				// After this the current token is func and the previous one is static, which is
				// how _parse_function() tells a static function.
				tokenizer->advance();
				if (!_expect(TK::TK_FUNC, "Expected 'func'.")) {
					return;
				}
				if (!_parse_function(p_class)) {
					return;
				}
				break;
			case TK::TK_FUNC:
				if (!_parse_function(p_class)) {
					return;
				}
				break;
			case TK::TK_SIGNAL: {
				tokenizer->advance();
				// Any name-like token would do, but a keyword has no identifier
				// to read; such a signal could never be connected by name.
				if (!_expect(TK::TK_IDENTIFIER, "Expected identifier after 'signal'.")) {
					return;
				}
				ClassNode::Signal sig;
				sig.name = tokenizer->get_token_identifier();
				sig.emissions = 0;
				sig.line = tokenizer->get_token_line();
				tokenizer->advance();

				if (tokenizer->get_token() == TK::TK_PAREN_OPEN) {
					tokenizer->advance();
					// Line breaks are allowed inside the parentheses. A comma may stand before the
					// closing one, because the test for ')' comes first on the next turn.
					while (true) {
						if (tokenizer->get_token() == TK::TK_NEWLINE) {
							tokenizer->advance();
							continue;
						}
						if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
							tokenizer->advance();
							break;
						}
						if (!tokenizer->is_token_literal(0, true)) {
							_set_error("Expected identifier in signal argument.");
							return;
						}
						sig.arguments.push_back(tokenizer->get_token_literal());
						tokenizer->advance();
						while (tokenizer->get_token() == TK::TK_NEWLINE) {
							tokenizer->advance();
						}
						if (tokenizer->get_token() == TK::TK_COMMA) {
							tokenizer->advance();
						} else if (!_expect(TK::TK_PAREN_CLOSE, "Expected ',' or ')' after signal parameter identifier.")) {
							return;
						}
					}
				}
				p_class->signals.push_back(sig);
				if (!_end_statement()) {
					_set_end_statement_error("signal");
					return;
				}
			} break;
			case TK::TK_EXPORT:
				tokenizer->advance();
				if (tokenizer->get_token() == TK::TK_PAREN_OPEN) {
					if (!_parse_export_hint(p_class)) {
						// False without an error means that completion recovery has skipped the
						// line, so there is no variable to expect after the hint.
						if (error_set) {
							return;
						}
						break; // A hint dropped by completion recovery.
					}
				}
				// This switch just checks what may follow export and consumes nothing. The keyword
				// stays current, and the main loop handles it on its next turn.
				switch (tokenizer->get_token()) {
					case TK::TK_VAR:
					case TK::TK_ONREADY:
					case TK::TK_RPC:
					case TK::TK_MASTER:
					case TK::TK_PUPPET:
					case TK::TK_SLAVE:
					case TK::TK_SYNC:
					case TK::TK_REMOTESYNC:
					case TK::TK_MASTERSYNC:
					case TK::TK_PUPPETSYNC:
						break;
					default:
						pending_export = PropertyInfo();
						_set_error("Expected 'var', 'onready', 'remote', 'master', 'puppet', 'sync', 'remotesync', 'mastersync', 'puppetsync'.");
						return;
				}
				break;
			case TK::TK_ONREADY:
				tokenizer->advance();
				if (!_expect(TK::TK_VAR, "Expected 'var'.")) {
					return;
				}
				break;
			case TK::TK_RPC:
			case TK::TK_MASTER:
			case TK::TK_PUPPET:
			case TK::TK_SLAVE:
			case TK::TK_SYNC:
			case TK::TK_REMOTESYNC:
			case TK::TK_MASTERSYNC:
			case TK::TK_PUPPETSYNC: {
				bool rule_a = token == TK::TK_RPC || token == TK::TK_MASTER || token == TK::TK_PUPPET || token == TK::TK_SLAVE;
				MultiplayerAPI::RPCMode mode = MultiplayerAPI::RPC_MODE_REMOTE;
				// slave is another spelling of puppet and sync another spelling of remotesync, so
				// each pair shares a mode. TK_RPC has no case and keeps the initial
				// RPC_MODE_REMOTE.
				switch (token) {
					case TK::TK_MASTER:
						mode = MultiplayerAPI::RPC_MODE_MASTER;
						break;
					case TK::TK_PUPPET:
					case TK::TK_SLAVE:
						mode = MultiplayerAPI::RPC_MODE_PUPPET;
						break;
					case TK::TK_SYNC:
					case TK::TK_REMOTESYNC:
						mode = MultiplayerAPI::RPC_MODE_REMOTESYNC;
						break;
					case TK::TK_MASTERSYNC:
						mode = MultiplayerAPI::RPC_MODE_MASTERSYNC;
						break;
					case TK::TK_PUPPETSYNC:
						mode = MultiplayerAPI::RPC_MODE_PUPPETSYNC;
						break;
					default:
						break;
				}
				tokenizer->advance();
				TK::Token next = tokenizer->get_token();
				bool export_pending = pending_export.type != Variant::NIL;
				if (rule_a && export_pending) {
					if (next != TK::TK_VAR) {
						_set_error("Expected 'var'.");
						return;
					}
				} else if (next != TK::TK_VAR && next != TK::TK_FUNC) {
					_set_error(export_pending ? "Expected 'var'." : "Expected 'var' or 'func'.");
					return;
				}
				// Held until the next variable or function, which copies the mode and sets this
				// back to RPC_MODE_DISABLED so that it does not leak into later declarations.
				pending_rpc_mode = mode;
			} break;
			case TK::TK_VAR:
				if (!_parse_member(p_class)) {
					return;
				}
				break;
			case TK::TK_CONST:
				if (!_parse_constant(p_class)) {
					return;
				}
				break;
			case TK::TK_ENUM:
				if (!_parse_enum(p_class)) {
					return;
				}
				break;
			default:
				_set_error(String() + "Unexpected token: " + tokenizer->get_token_name(tokenizer->get_token()) + ":" + String(tokenizer->get_token() == TK::TK_IDENTIFIER ? tokenizer->get_token_identifier() : StringName()));
				return;
		}
	}
}

// Parses a function from func to the end of its body and adds it to the class once the header is
// complete and the body has been entered. A header that fails before that leaves the class's
// function lists unchanged. The result is false whenever an error is set, even if parsing ran to
// the end.
bool ROVozazuParser::_parse_function(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	// A line break pending from the end of the previous function belongs to that function, and
	// must not show up in the first block parsed here.
	pending_newline = -1;
	bool is_static = tokenizer->get_token(-1) == TK::TK_STATIC;
	tokenizer->advance();

	StringName name;
	_get_completable_identifier(COMPLETION_FUNCTION_DECLARATION, name);
	if (name == StringName()) {
		_set_error("Expected identifier after 'func' (syntax: 'func <identifier>([arguments]):' ).");
		return false;
	}
	// One index covers static and ordinary functions, so the two kinds cannot share a name. After
	// a clash the header is still read, but _parse_block() stops at once on the set error and the
	// method returns false.
	FunctionNode *const *earlier = p_class->function_index.getptr(name);
	if (earlier) {
		_set_error(_line_clash("Function", name, (*earlier)->line));
	}
	if (!_expect(TK::TK_PAREN_OPEN, "Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ).")) {
		return false;
	}
	tokenizer->advance();

	Vector<StringName> arguments;
	Vector<DataType> argument_types;
	Vector<Node *> default_values;
	int fnline = tokenizer->get_token_line();

	if (tokenizer->get_token() != TK::TK_PAREN_CLOSE) {
		bool defaulting = false;
		while (true) {
			if (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() == TK::TK_VAR) {
				tokenizer->advance();
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected identifier for argument.");
				return false;
			}
			StringName argname = tokenizer->get_token_literal();
			arguments.push_back(argname);
			tokenizer->advance();

			DataType argtype;
			if (tokenizer->get_token() == TK::TK_COLON) {
				if (tokenizer->get_token(1) == TK::TK_ASSIGN) {
					argtype.infer_type = true;
					tokenizer->advance();
				} else if (!_parse_type(argtype)) {
					_set_error("Expected type for argument.");
					return false;
				}
			}
			argument_types.push_back(argtype);

			// After the first argument with a default, all later ones need one too: f(a, b = 1, c)
			// is refused at c.
			if (defaulting && tokenizer->get_token() != TK::TK_ASSIGN) {
				_set_error("Default parameter expected.");
				return false;
			}
			if (tokenizer->get_token() == TK::TK_ASSIGN) {
				defaulting = true;
				tokenizer->advance();
				Node *defval = _parse_and_reduce_expression(p_class, ExpressionContext::code(is_static));
				if (!defval || error_set) {
					return false;
				}
				// A default is stored as an assignment to its argument. Because defaults sit at
				// the end, default_values lines up with the last arguments: f(a, b = 1, c = 2) has
				// three arguments and two entries, for b and c.
				OperatorNode *on = alloc_node<OperatorNode>();
				on->op = OperatorNode::OP_ASSIGN;
				on->line = fnline;
				IdentifierNode *in = alloc_node<IdentifierNode>();
				in->name = argname;
				in->line = fnline;
				on->arguments.push_back(in);
				on->arguments.push_back(defval);
				default_values.push_back(on);
			}

			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			} else if (!_expect(TK::TK_PAREN_CLOSE, "Expected ',' or ')'.")) {
				return false;
			}
			break;
		}
	}
	tokenizer->advance();

	BlockNode *block = alloc_node<BlockNode>();
	block->parent_class = p_class;

	FunctionNode *function = alloc_node<FunctionNode>();
	function->name = name;
	function->arguments = arguments;
	function->argument_types = argument_types;
	function->default_values = default_values;
	function->is_static = is_static;
	function->line = fnline;
	// Taken and reset together, so the mode applies to this function alone.
	function->rpc_mode = pending_rpc_mode;
	pending_rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;

	if (name == "_init") {
		if (is_static) {
			_set_error("Constructor cannot be static.");
			return false;
		}
		// In a class with a base, the parent's constructor call becomes the first statement of the
		// body. It is made even when no ".(...)" is written, in which case it carries no
		// arguments. It has to be added now, before the body's own statements.
		if (p_class->extends_used) {
			OperatorNode *cparent = alloc_node<OperatorNode>();
			cparent->op = OperatorNode::OP_PARENT_CALL;
			block->statements.push_back(cparent);

			IdentifierNode *id = alloc_node<IdentifierNode>();
			id->name = "_init";
			cparent->arguments.push_back(id);

			if (tokenizer->get_token() == TK::TK_PERIOD) {
				tokenizer->advance();
				if (!_expect(TK::TK_PAREN_OPEN, "expected '(' for parent constructor arguments.")) {
					return false;
				}
				tokenizer->advance();
				if (tokenizer->get_token() != TK::TK_PAREN_CLOSE) {
					parenthesis++;
					while (true) {
						// The arguments of the parent call are parsed before the body, when no
						// function is current. Setting it for the length of each expression makes
						// them part of this function.
						current_function = function;
						Node *arg = _parse_and_reduce_expression(p_class, ExpressionContext::code(false));
						current_function = nullptr;
						if (!arg) {
							return false;
						}
						cparent->arguments.push_back(arg);
						if (tokenizer->get_token() == TK::TK_COMMA) {
							tokenizer->advance();
							continue;
						}
						if (!_expect(TK::TK_PAREN_CLOSE, "Expected ',' or ')'.")) {
							return false;
						}
						break;
					}
					parenthesis--;
				}
				tokenizer->advance();
			}
		} else if (tokenizer->get_token() == TK::TK_PERIOD) {
			_set_error("Parent constructor call found for a class without inheritance.");
			return false;
		}
	}

	DataType return_type;
	if (tokenizer->get_token() == TK::TK_ARROW) {
		if (!_parse_type(return_type, true)) {
			_set_error("Expected return type for function.");
			return false;
		}
	}

	if (!_enter_indent_block(block)) {
		_set_error("Indented block expected.");
		return false;
	}

	function->return_type = return_type;
	if (is_static) {
		p_class->static_functions.push_back(function);
	} else {
		p_class->functions.push_back(function);
	}
	// The first function of a name keeps its place in the index, so a clash message points to the
	// first declaration.
	if (!p_class->function_index.has(name)) {
		p_class->function_index[name] = function;
	}
	current_function = function;
	function->body = block;
	current_block = block;
	_parse_block(block, is_static);
	current_block = nullptr;
	return !error_set;
}

// Name clashes of a new member, constant or enumeration with what the class
// already declares; false after recording the error.
static bool _check_member_name(ROVozazuParser::ClassNode *p_class, const StringName &p_name, bool p_is_const, String &r_error) {
	if (p_class->constant_expressions.has(p_name)) {
		r_error = p_is_const ? _line_clash("Constant", p_name, p_class->constant_expressions[p_name].expression->line) : "A constant named '" + String(p_name) + "' already exists in this class (at line: " + itos(p_class->constant_expressions[p_name].expression->line) + ").";
		return false;
	}
	// The index holds a position in the variables vector and not a pointer, since growing the
	// vector may move its elements.
	const int *variable = p_class->variable_index.getptr(p_name);
	if (variable) {
		const int line = p_class->variables[*variable].line;
		r_error = p_is_const ? "A variable named '" + String(p_name) + "' already exists in this class (at line: " + itos(line) + ")." : _line_clash("Variable", p_name, line);
		return false;
	}
	ROVozazuParser::ClassNode *const *subclass = p_class->subclass_index.getptr(p_name);
	if (subclass) {
		r_error = "A class named '" + String(p_name) + "' already exists in this class (at line " + itos((*subclass)->line) + ").";
		return false;
	}
	return true;
}

// Parses a member variable with its type, default value and accessors. It takes up what earlier
// tokens left behind: pending_export from an export hint, pending_rpc_mode from an RPC keyword,
// and the token before var for a bare export or onready. The default value becomes an assignment
// in the class's initializer or ready block.
bool ROVozazuParser::_parse_member(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	ClassNode::Member member;

	// True for "export var", where the type must come from the hint after the name or from the
	// value. After "export(int) var" the previous token is ')', so this is false and the type is
	// in pending_export.
	bool autoexport = tokenizer->get_token(-1) == TK::TK_EXPORT;
	// Copied before the name is set below, since the copy replaces the whole export_info. Clearing
	// it keeps the hint from reaching the next member.
	if (pending_export.type != Variant::NIL) {
		member.export_info = pending_export;
		pending_export = PropertyInfo();
	}
	bool onready = tokenizer->get_token(-1) == TK::TK_ONREADY;

	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected identifier for member variable name.");
		return false;
	}
	member.identifier = tokenizer->get_token_literal();
	member.expression = nullptr;
	member.export_info.name = member.identifier;
	member.line = tokenizer->get_token_line();
	member.usages = 0;
	member.rpc_mode = pending_rpc_mode;

	String clash;
	if (!_check_member_name(p_class, member.identifier, false, clash)) {
		_set_error(clash);
		return false;
	}

	tokenizer->advance();
	pending_rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;

	if (tokenizer->get_token() == TK::TK_COLON) {
		if (tokenizer->get_token(1) == TK::TK_ASSIGN) {
			tokenizer->advance();
		} else if (!_parse_type(member.data_type)) {
			_set_error("Expected type for class variable.");
			return false;
		}
	}

	if (tokenizer->get_token() == TK::TK_ASSIGN) {
		int line = tokenizer->get_token_line();
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_class, ExpressionContext::member_default(autoexport || member.export_info.type != Variant::NIL));
		if (!subexpr) {
			// The line with the cursor is skipped and the member is not added. True lets the class
			// body go on with the following declarations.
			if (_recover_from_completion()) {
				return true;
			}
			return false;
		}

		// Catches a default that is directly a get_node call on self. The initializer runs when
		// the object is made, before the node is in the scene tree, while an onready value is
		// assigned later, so onready members are exempt.
		if (!onready && subexpr->type == Node::TYPE_OPERATOR) {
			OperatorNode *op = static_cast<OperatorNode *>(subexpr);
			if (op->op == OperatorNode::OP_CALL && op->arguments[0]->type == Node::TYPE_SELF && op->arguments[1]->type == Node::TYPE_IDENTIFIER) {
				IdentifierNode *id = static_cast<IdentifierNode *>(op->arguments[1]);
				if (id->name == "get_node") {
					_set_error("Use 'onready var " + String(member.identifier) + " = get_node(..)' instead");
					return false;
				}
			}
		}
		member.expression = subexpr;

		// A bare export without a type takes it from the value, so "export var n = 3" is exported
		// as an int. That needs a value known at parse time and not null, as null carries no type.
		if (autoexport && !member.data_type.has_type) {
			if (subexpr->type != Node::TYPE_CONSTANT) {
				_set_error("Type-less export needs a constant expression assigned to infer type.");
				return false;
			}
			ConstantNode *cn = static_cast<ConstantNode *>(subexpr);
			if (cn->value.get_type() == Variant::NIL) {
				_set_error("Can't accept a null constant expression for inferring export type.");
				return false;
			}
			member.export_info.type = cn->value.get_type();
			member.export_info.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			// Of the objects just resources can be exported. The value's class name becomes the
			// hint, which limits what can be assigned to that class.
			if (cn->value.get_type() == Variant::OBJECT) {
				Object *obj = cn->value;
				Resource *res = Object::cast_to<Resource>(obj);
				if (res == nullptr) {
					_set_error("Exported constant not a type or resource.");
					return false;
				}
				member.export_info.hint = PROPERTY_HINT_RESOURCE_TYPE;
				member.export_info.hint_string = res->get_class();
			}
		}

		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = member.identifier;
		id->line = line;

		OperatorNode *op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_INIT_ASSIGN;
		op->arguments.push_back(id);
		op->arguments.push_back(subexpr);
		op->line = line;

		// Assignments keep the order of the declarations within each of the two blocks.
		// initial_assignment leads from the member to its statement.
		if (onready) {
			p_class->ready->statements.push_back(op);
		} else {
			p_class->initializer->statements.push_back(op);
		}
		member.initial_assignment = op;
	} else {
		if (autoexport && !member.data_type.has_type) {
			_set_error("Type-less export needs a constant expression assigned to infer type.");
			return false;
		}
		// An exported variable without a value gets the default of its exported type, so
		// "export(int) var n" is set to 0 and not left null.
		if (member.export_info.type != Variant::NIL) {
			IdentifierNode *id = alloc_node<IdentifierNode>();
			id->name = member.identifier;
			ConstantNode *cn = alloc_node<ConstantNode>();
			Variant::CallError ce;
			cn->value = Variant::construct(member.export_info.type, nullptr, 0, ce);
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = OperatorNode::OP_INIT_ASSIGN;
			op->arguments.push_back(id);
			op->arguments.push_back(cn);
			p_class->initializer->statements.push_back(op);
			member.initial_assignment = op;
		}
	}

	// With a written type the export data comes from that type, even if a value was given.
	// Built-in types are taken as they are and native ones must derive from Resource. The errors
	// name the member's line because the tokenizer may have moved on.
	if (autoexport && member.data_type.has_type) {
		if (member.data_type.kind == DataType::BUILTIN) {
			member.export_info.type = member.data_type.builtin_type;
		} else if (member.data_type.kind == DataType::NATIVE) {
			if (ClassDB::is_parent_class(member.data_type.native_type, "Resource")) {
				member.export_info.type = Variant::OBJECT;
				member.export_info.hint = PROPERTY_HINT_RESOURCE_TYPE;
				member.export_info.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
				member.export_info.hint_string = member.data_type.native_type;
				member.export_info.class_name = member.data_type.native_type;
			} else {
				_set_error("Invalid export type. Only built-in and native resource types can be exported.", member.line);
				return false;
			}
		} else {
			_set_error("Invalid export type. Only built-in and native resource types can be exported.", member.line);
			return false;
		}
	}

	// Accepts "setget set_x", "setget set_x, get_x" and "setget , get_x". A comma straight after
	// the keyword means that the setter is left out.
	if (tokenizer->get_token() == TK::TK_SETGET) {
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_COMMA) {
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for setter function after 'setget'.");
			}
			member.setter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for getter function after ','.");
			}
			member.getter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
	}

	// The size before push_back is the position the new member will have: with two members
	// present, the third is stored under index 2. The two steps have to stay in this order.
	if (!p_class->variable_index.has(member.identifier)) {
		p_class->variable_index[member.identifier] = p_class->variables.size();
	}
	p_class->variables.push_back(member);

	if (!_end_statement()) {
		_set_end_statement_error("continue");
		return false;
	}
	return !error_set;
}

// Parses a class constant, whose value must reduce to a ConstantNode at parse time. The errors
// after the value are reported at the line of the name, since the expression may have moved the
// tokenizer further down.
bool ROVozazuParser::_parse_constant(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	ClassNode::Constant constant;

	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected name (identifier) for constant.");
		return false;
	}
	StringName const_id = tokenizer->get_token_literal();
	int line = tokenizer->get_token_line();

	String clash;
	if (!_check_member_name(p_class, const_id, true, clash)) {
		_set_error(clash);
		return false;
	}

	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_COLON) {
		if (tokenizer->get_token(1) == TK::TK_ASSIGN) {
			tokenizer->advance();
		} else if (!_parse_type(constant.type)) {
			_set_error("Expected type for class constant.");
			return false;
		}
	}

	if (!_expect(TK::TK_ASSIGN, "Constant expects assignment.")) {
		return false;
	}
	tokenizer->advance();

	Node *subexpr = _parse_and_reduce_expression(p_class, ExpressionContext::constant());
	if (!subexpr) {
		// After completion the constant is not declared, but the class body goes on with the next
		// line.
		if (_recover_from_completion()) {
			return true;
		}
		return false;
	}
	if (subexpr->type != Node::TYPE_CONSTANT) {
		_set_error("Expected constant expression", line);
		return false;
	}
	// Clash messages read a constant's line from its expression, so the node is given the line of
	// the name.
	subexpr->line = line;
	constant.expression = subexpr;
	p_class->constant_expressions.insert(const_id, constant);

	if (!_end_statement()) {
		_set_error("Expected end of statement (constant)", line);
		return false;
	}
	return true;
}

// Parses a named or an unnamed enumeration. With a name, the values are collected in a dictionary
// that becomes one class constant; without one, each entry becomes an int constant of the class
// and is checked for clashes on its own.
bool ROVozazuParser::_parse_enum(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	Dictionary enum_dict;

	tokenizer->advance();
	StringName enum_name;
	if (tokenizer->is_token_literal(0, true)) {
		enum_name = tokenizer->get_token_literal();
		String clash;
		if (!_check_member_name(p_class, enum_name, false, clash)) {
			// Against a variable: the constant wording for enumerations.
			clash = clash.replace("Variable '", "A variable named '");
			_set_error(clash);
			return false;
		}
		tokenizer->advance();
	}
	if (!_expect(TK::TK_BRACE_OPEN, "Expected '{' in enum declaration")) {
		return false;
	}
	tokenizer->advance();

	// Starts one below zero so that the first entry without a value gets 0. For A, B = 5, C the
	// values are 0, 5 and 6: a written value resets the count and the next entry continues from
	// it.
	int64_t last = -1;
	while (true) {
		if (tokenizer->get_token() == TK::TK_NEWLINE) {
			tokenizer->advance();
		} else if (tokenizer->get_token() == TK::TK_BRACE_CLOSE) {
			tokenizer->advance();
			break;
		} else if (tokenizer->is_token_literal(0, true)) {
			StringName const_id = tokenizer->get_token_literal();
			tokenizer->advance();

			ConstantNode *enum_value_expr;
			if (tokenizer->get_token() == TK::TK_ASSIGN) {
				tokenizer->advance();
				Node *subexpr = _parse_and_reduce_expression(p_class, ExpressionContext::constant());
				if (!subexpr) {
					if (_recover_from_completion()) {
						break;
					}
					return false;
				}
				if (subexpr->type != Node::TYPE_CONSTANT) {
					_set_error("Expected constant expression");
					return false;
				}
				enum_value_expr = static_cast<ConstantNode *>(subexpr);
				// Limited to ints because the following entry is counted on from this value.
				if (enum_value_expr->value.get_type() != Variant::INT) {
					_set_error("Expected an int value for enum");
					return false;
				}
				last = enum_value_expr->value;
			} else {
				last++;
				enum_value_expr = alloc_node<ConstantNode>();
				enum_value_expr->value = last;
				enum_value_expr->datatype = _type_from_variant(enum_value_expr->value);
			}

			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
			}

			if (enum_name != StringName()) {
				enum_dict[String(const_id)] = enum_value_expr->value;
			} else {
				String clash;
				if (!_check_member_name(p_class, const_id, false, clash)) {
					clash = clash.replace("Variable '", "A variable named '");
					_set_error(clash);
					return false;
				}
				ClassNode::Constant constant;
				constant.type.has_type = true;
				constant.type.kind = DataType::BUILTIN;
				constant.type.builtin_type = Variant::INT;
				constant.expression = enum_value_expr;
				p_class->constant_expressions.insert(const_id, constant);
			}
		} else if (tokenizer->get_token() == TK::TK_EOF) {
			_set_error("Unexpected end of file.");
			return false;
		} else {
			_set_error(String("Unexpected ") + ROVozazuTokenizer::get_token_name(tokenizer->get_token()) + ", expected identifier");
			return false;
		}
	}

	// Declared after the closing brace, when the dictionary is complete. The constant's type is
	// taken from the dictionary itself.
	if (enum_name != StringName()) {
		ClassNode::Constant enum_constant;
		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->value = enum_dict;
		cn->datatype = _type_from_variant(cn->value);
		enum_constant.expression = cn;
		enum_constant.type = cn->datatype;
		p_class->constant_expressions.insert(enum_name, enum_constant);
	}

	if (!_end_statement()) {
		_set_end_statement_error("enum");
		return false;
	}
	return true;
}

// --- export(...) ---

bool ROVozazuParser::_parse_export_hint(ClassNode *p_class) {
	typedef ROVozazuTokenizer TK;
	// The current token is the '('.
	tokenizer->advance();
	String hint_prefix = "";
	bool is_arrayed = false;

	// Drops the half-filled export and sets the error. It returns false so that callers can fail
	// in one statement.
	auto reset_fail = [&](const String &p_error) {
		pending_export = PropertyInfo();
		_set_error(p_error);
		return false;
	};
	auto is_string = [&]() {
		return tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING;
	};
	auto is_ident = [&](const char *p_name) {
		return tokenizer->get_token() == TK::TK_IDENTIFIER && tokenizer->get_token_identifier() == p_name;
	};
	// A number of a range hint: an optional '-', then an int or float constant.
	auto read_number = [&](String &r_text) {
		double sign = 1.0;
		if (tokenizer->get_token() == TK::TK_MINUS) {
			sign = -1.0;
			tokenizer->advance();
		}
		if (tokenizer->get_token() != TK::TK_CONSTANT || !tokenizer->get_token_constant().is_num()) {
			return false;
		}
		r_text = rtos(sign * double(tokenizer->get_token_constant()));
		tokenizer->advance();
		return true;
	};

	// An Array followed by a comma introduces an element type. The first one just sets the flag,
	// and each further one adds a nesting level to the prefix. Array alone has no comma after it
	// and is handled below as a plain type.
	while (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::ARRAY && tokenizer->get_token(1) == TK::TK_COMMA) {
		tokenizer->advance(2);
		if (is_arrayed) {
			hint_prefix += itos(Variant::ARRAY) + ":";
		} else {
			is_arrayed = true;
		}
	}

	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE) {
		Variant::Type type = tokenizer->get_token_type();
		if (type == Variant::NIL) {
			_set_error("Can't export null type.");
			return false;
		}
		if (type == Variant::OBJECT) {
			_set_error("Can't export raw object type.");
			return false;
		}
		// From here pending_export.type is no longer NIL, which is how the rest of the parser sees
		// that an export is pending.
		pending_export.type = type;
		pending_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		tokenizer->advance();

		String hint_prefix_unused;
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			switch (type) {
				case Variant::INT:
				case Variant::REAL: {
					if (type == Variant::INT && is_ident("FLAGS")) {
						// "FLAGS" followed by names joins them with commas, so "A", "B" give the
						// hint string "A,B". FLAGS alone warns about deprecation and leaves a
						// plain int export.
						tokenizer->advance();
						if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
							WARN_DEPRECATED_ONCE();
							break;
						}
						if (!_expect(TK::TK_COMMA, "Expected ',' in bit flags hint.")) {
							return false;
						}
						pending_export.hint = PROPERTY_HINT_FLAGS;
						tokenizer->advance();
						bool first = true;
						while (true) {
							if (!is_string()) {
								return reset_fail("Expected a string constant in named bit flags hint.");
							}
							String c = tokenizer->get_token_constant();
							if (!first) {
								pending_export.hint_string += ",";
							}
							first = false;
							pending_export.hint_string += c.xml_escape();
							tokenizer->advance();
							if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
								break;
							}
							if (tokenizer->get_token() != TK::TK_COMMA) {
								return reset_fail("Expected ')' or ',' in named bit flags hint.");
							}
							tokenizer->advance();
						}
						break;
					}
					if (type == Variant::INT && is_string()) {
						// Falls to the enumeration form below.
					} else {
						if (is_ident("EASE")) {
							pending_export.hint = PROPERTY_HINT_EXP_EASING;
							tokenizer->advance();
							if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' in hint.")) {
								return false;
							}
							break;
						}
						if (is_ident("EXP")) {
							pending_export.hint = PROPERTY_HINT_EXP_RANGE;
							tokenizer->advance();
							if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
								break;
							}
							if (!_expect(TK::TK_COMMA, "Expected ')' or ',' in exponential range hint.")) {
								return false;
							}
							tokenizer->advance();
						} else {
							pending_export.hint = PROPERTY_HINT_RANGE;
						}
						// One number is an upper bound with 0 below it, so 10 gives "0,10". Two
						// numbers are lower and upper bound, and a third is the step: -1, 1, 0.1
						// gives "-1,1,0.1". EXP in front keeps the same form but selects the
						// exponential hint.
						String number;
						if (!read_number(number)) {
							return reset_fail("Expected a range in numeric hint.");
						}
						pending_export.hint_string = number;
						if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
							pending_export.hint_string = "0," + pending_export.hint_string;
							break;
						}
						if (tokenizer->get_token() != TK::TK_COMMA) {
							return reset_fail("Expected ',' or ')' in numeric range hint.");
						}
						tokenizer->advance();
						if (!read_number(number)) {
							return reset_fail("Expected a number as upper bound in numeric range hint.");
						}
						pending_export.hint_string += "," + number;
						if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
							break;
						}
						if (tokenizer->get_token() != TK::TK_COMMA) {
							return reset_fail("Expected ',' or ')' in numeric range hint.");
						}
						tokenizer->advance();
						if (!read_number(number)) {
							return reset_fail("Expected a number as step in numeric range hint.");
						}
						pending_export.hint_string += "," + number;
						break;
					}
				}
					// Reached just for an int followed by a string, as the other paths above break
					// or return. Named int values and string choices thus share the code below.
					[[fallthrough]];
				case Variant::STRING: {
					if (is_string()) {
						pending_export.hint = PROPERTY_HINT_ENUM;
						bool first = true;
						while (true) {
							if (!is_string()) {
								return reset_fail("Expected a string constant in enumeration hint.");
							}
							String c = tokenizer->get_token_constant();
							if (!first) {
								pending_export.hint_string += ",";
							}
							first = false;
							pending_export.hint_string += c.xml_escape();
							tokenizer->advance();
							if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
								break;
							}
							if (tokenizer->get_token() != TK::TK_COMMA) {
								return reset_fail("Expected ')' or ',' in enumeration hint.");
							}
							tokenizer->advance();
						}
						break;
					}
					if (type != Variant::STRING) {
						break;
					}
					if (is_ident("DIR")) {
						tokenizer->advance();
						if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
							pending_export.hint = PROPERTY_HINT_DIR;
						} else if (tokenizer->get_token() == TK::TK_COMMA) {
							tokenizer->advance();
							if (!is_ident("GLOBAL")) {
								_set_error("Expected 'GLOBAL' after comma in directory hint.");
								return false;
							}
							// Paths outside the project make sense for code that runs in the
							// editor, so GLOBAL needs the tool flag of this class to be set
							// already.
							if (!p_class->tool) {
								_set_error("Global filesystem hints may only be used in tool scripts.");
								return false;
							}
							pending_export.hint = PROPERTY_HINT_GLOBAL_DIR;
							tokenizer->advance();
							if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' in hint.")) {
								return false;
							}
						} else {
							_set_error("Expected ')' or ',' in hint.");
							return false;
						}
						break;
					}
					if (is_ident("FILE")) {
						pending_export.hint = PROPERTY_HINT_FILE;
						tokenizer->advance();
						if (tokenizer->get_token() == TK::TK_COMMA) {
							tokenizer->advance();
							bool filter = true;
							if (is_ident("GLOBAL")) {
								if (!p_class->tool) {
									_set_error("Global filesystem hints may only be used in tool scripts.");
									return false;
								}
								pending_export.hint = PROPERTY_HINT_GLOBAL_FILE;
								tokenizer->advance();
								if (tokenizer->get_token() == TK::TK_PAREN_CLOSE) {
									filter = false;
								} else if (tokenizer->get_token() == TK::TK_COMMA) {
									tokenizer->advance();
								} else {
									_set_error("Expected ')' or ',' in hint.");
									return false;
								}
							}
							// The filter is optional after GLOBAL but required after a plain
							// comma: FILE and FILE, GLOBAL are complete, while "FILE," needs a
							// string or GLOBAL next.
							if (filter) {
								if (!is_string()) {
									_set_error(pending_export.hint == PROPERTY_HINT_GLOBAL_FILE ? "Expected string constant with filter" : "Expected 'GLOBAL' or string constant with filter");
									return false;
								}
								pending_export.hint_string = tokenizer->get_token_constant();
								tokenizer->advance();
							}
						}
						if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' in hint.")) {
							return false;
						}
						break;
					}
					if (is_ident("MULTILINE")) {
						pending_export.hint = PROPERTY_HINT_MULTILINE_TEXT;
						tokenizer->advance();
						if (!_expect(TK::TK_PAREN_CLOSE, "Expected ')' in hint.")) {
							return false;
						}
						break;
					}
				} break;
				case Variant::COLOR: {
					if (tokenizer->get_token() != TK::TK_IDENTIFIER) {
						return reset_fail("Color type hint expects RGB or RGBA as hints");
					}
					StringName identifier = tokenizer->get_token_identifier();
					// RGB selects the hint without alpha. RGBA is accepted but sets no hint, since
					// a colour has alpha by default.
					if (identifier == "RGB") {
						pending_export.hint = PROPERTY_HINT_COLOR_NO_ALPHA;
					} else if (identifier != StringName("RGBA")) {
						return reset_fail("Color type hint expects RGB or RGBA as hints");
					}
					tokenizer->advance();
				} break;
				default:
					return reset_fail("Type '" + Variant::get_type_name(type) + "' can't take hints.");
			}
		}
	} else {
		// Anything that is not a built-in type is read as a constant expression, and the kind of
		// its value decides what is exported.
		parenthesis++;
		Node *subexpr = _parse_and_reduce_expression(p_class, ExpressionContext::constant());
		if (!subexpr) {
			if (_recover_from_completion()) {
				return false;
			}
			return false;
		}
		parenthesis--;

		if (subexpr->type != Node::TYPE_CONSTANT) {
			return reset_fail("Expected a constant expression.");
		}
		Variant constant = static_cast<ConstantNode *>(subexpr)->value;
		if (constant.get_type() == Variant::OBJECT) {
			ROVozazuNativeClass *native_class = Object::cast_to<ROVozazuNativeClass>(constant);
			if (native_class && ClassDB::is_parent_class(native_class->get_name(), "Resource")) {
				pending_export.type = Variant::OBJECT;
				pending_export.hint = PROPERTY_HINT_RESOURCE_TYPE;
				pending_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
				pending_export.hint_string = native_class->get_name();
				pending_export.class_name = native_class->get_name();
			} else {
				return reset_fail("Export hint not a resource type.");
			}
		} else if (constant.get_type() == Variant::DICTIONARY) {
			bool is_flags = false;
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				if (is_ident("FLAGS")) {
					is_flags = true;
					tokenizer->advance();
				} else {
					return reset_fail("Expected 'FLAGS' after comma.");
				}
			}
			pending_export.type = Variant::INT;
			pending_export.hint = is_flags ? PROPERTY_HINT_FLAGS : PROPERTY_HINT_ENUM;
			pending_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			Dictionary enum_values = constant;
			List<Variant> keys;
			enum_values.get_key_list(&keys);
			bool first = true;
			// Entries whose value is not an int are left out. The names are made readable: IDLE =
			// 0 and BUSY = 1 give "Idle:0,Busy:1" as an enumeration, and with FLAGS just
			// "Idle,Busy".
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				if (enum_values[E->get()].get_type() != Variant::INT) {
					continue;
				}
				if (!first) {
					pending_export.hint_string += ",";
				}
				first = false;
				pending_export.hint_string += String(E->get()).camelcase_to_underscore(true).capitalize().xml_escape();
				if (!is_flags) {
					pending_export.hint_string += ":";
					pending_export.hint_string += String(enum_values[E->get()]).xml_escape();
				}
			}
		} else {
			return reset_fail("Expected type for export.");
		}
	}

	// Also catches a hint word that no case above recognised, since such a word is still the
	// current token here.
	if (tokenizer->get_token() != TK::TK_PAREN_CLOSE) {
		return reset_fail("Expected ')' or ',' after export hint.");
	}

	// Folds the element's export data into the hint string as type, an optional "/" and hint, then
	// ":" and the element's own hint string. Nested arrays put their prefix in front. This must
	// come last, because it overwrites the element's type and hint with those of the array.
	if (is_arrayed) {
		hint_prefix += itos(pending_export.type);
		if (pending_export.hint) {
			hint_prefix += "/" + itos(pending_export.hint);
		}
		pending_export.hint_string = hint_prefix + ":" + pending_export.hint_string;
		pending_export.hint = PropertyHint(24);
		pending_export.type = Variant::ARRAY;
	}
	tokenizer->advance();
	return true;
}

// --- match ---

ROVozazuParser::PatternNode *ROVozazuParser::_parse_pattern(bool p_static) {
	typedef ROVozazuTokenizer TK;
	PatternNode *pattern = alloc_node<PatternNode>();
	if (error_set || tokenizer->get_token() == TK::TK_EOF) {
		return nullptr;
	}
	if (!_enter_nesting()) {
		return nullptr;
	}
	// Gives the nesting level back on each of the many returns below. It is created after
	// _enter_nesting() has succeeded, so a refused level is not given back.
	struct Leave {
		ROVozazuParser *parser;
		~Leave() { parser->_leave_nesting(); }
	} leave{ this };

	switch (tokenizer->get_token()) {
		case TK::TK_WILDCARD:
			tokenizer->advance();
			pattern->pattern_type = PatternNode::PT_WILDCARD;
			break;
		case TK::TK_VAR: {
			tokenizer->advance();
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for binding variable name.");
				return nullptr;
			}
			pattern->pattern_type = PatternNode::PT_BIND;
			pattern->bind = tokenizer->get_token_literal();
			// A binding may not reuse the name of a local of the branch or of a block around it.
			// That includes a name bound earlier in the same pattern, as that one is already in
			// current_block.
			for (BlockNode *b = current_block; b; b = b->parent_block) {
				if (b->variables.has(pattern->bind)) {
					_set_error("Binding name of '" + String(pattern->bind) + "' is already declared in this scope.");
					return nullptr;
				}
			}
			LocalVarNode *lv = alloc_node<LocalVarNode>();
			lv->name = pattern->bind;
			current_block->variables.insert(lv->name, lv);
			tokenizer->advance();
		} break;
		case TK::TK_BRACKET_OPEN: {
			tokenizer->advance();
			pattern->pattern_type = PatternNode::PT_ARRAY;
			while (true) {
				// Tested at the start of each turn, so an empty pattern and a comma before the
				// closing bracket are both accepted.
				if (tokenizer->get_token() == TK::TK_BRACKET_CLOSE) {
					tokenizer->advance();
					break;
				}
				if (_parse_pattern_rest(pattern, TK::TK_BRACKET_CLOSE, "'..' pattern only allowed at the end of an array pattern")) {
					break;
				}
				// False from the call above is ambiguous: with an error set the ".." was
				// misplaced, without one there was no ".." and an item follows.
				if (error_set) {
					return nullptr;
				}
				PatternNode *sub_pattern = _parse_pattern(p_static);
				if (!sub_pattern) {
					return nullptr;
				}
				pattern->array.push_back(sub_pattern);
				int next = _parse_pattern_separator(TK::TK_BRACKET_CLOSE);
				if (next < 0) {
					return nullptr;
				}
				if (next == 0) {
					break;
				}
			}
		} break;
		case TK::TK_BRACE_OPEN: {
			tokenizer->advance();
			pattern->pattern_type = PatternNode::PT_DICTIONARY;
			while (true) {
				if (tokenizer->get_token() == TK::TK_BRACE_CLOSE) {
					tokenizer->advance();
					break;
				}
				if (_parse_pattern_rest(pattern, TK::TK_BRACE_CLOSE, "'..' pattern only allowed at the end of a dictionary pattern")) {
					break;
				}
				if (error_set) {
					return nullptr;
				}
				Node *key = _parse_and_reduce_expression(pattern, ExpressionContext::code(p_static));
				if (!key) {
					_set_error("Not a valid key in pattern");
					return nullptr;
				}
				if (key->type != Node::TYPE_CONSTANT) {
					_set_error("Not a constant expression as key");
					return nullptr;
				}
				if (tokenizer->get_token() == TK::TK_COLON) {
					tokenizer->advance();
					PatternNode *value = _parse_pattern(p_static);
					if (!value) {
						_set_error("Expected pattern in dictionary value");
						return nullptr;
					}
					pattern->dictionary.insert(static_cast<ConstantNode *>(key), value);
				} else {
					// A key without a ':' is kept with a null pattern. Code that walks the
					// dictionary has to allow for the null, as _pattern_binds() does.
					pattern->dictionary.insert(static_cast<ConstantNode *>(key), nullptr);
				}
				int next = _parse_pattern_separator(TK::TK_BRACE_CLOSE);
				if (next < 0) {
					return nullptr;
				}
				if (next == 0) {
					break;
				}
			}
		} break;
		default: {
			Node *value = _parse_and_reduce_expression(pattern, ExpressionContext::code(p_static));
			if (!value) {
				_set_error("Expect constant expression or variables in a pattern");
				return nullptr;
			}
			// Accepts a dotted name by walking down its left side. A.B.C is an index of C on an
			// index of B on A, so two steps lead to the identifier A. Any other operator on the
			// way, such as a call, is refused.
			if (value->type == Node::TYPE_OPERATOR) {
				Node *current_value = value;
				while (current_value->type == Node::TYPE_OPERATOR) {
					OperatorNode *op_node = static_cast<OperatorNode *>(current_value);
					if (op_node->op != OperatorNode::OP_INDEX_NAMED) {
						_set_error("Invalid operator in pattern. Only index (`A.B`) is allowed");
						return nullptr;
					}
					current_value = op_node->arguments[0];
				}
				if (current_value->type != Node::TYPE_IDENTIFIER) {
					_set_error("Only constant expression or variables allowed in a pattern");
					return nullptr;
				}
			} else if (value->type != Node::TYPE_IDENTIFIER && value->type != Node::TYPE_CONSTANT) {
				_set_error("Only constant expressions or variables allowed in a pattern");
				return nullptr;
			}
			pattern->pattern_type = PatternNode::PT_CONSTANT;
			pattern->constant = value;
		} break;
	}
	return pattern;
}

// A `..` that ends an array or dictionary pattern: true when it was read
// (and the closing bracket with it); false with the error set when it stands
// elsewhere, false without one when the token is no `..`.
bool ROVozazuParser::_parse_pattern_rest(PatternNode *p_pattern, int p_close, const char *p_misplaced) {
	typedef ROVozazuTokenizer TK;
	if (tokenizer->get_token() != TK::TK_PERIOD || tokenizer->get_token(1) != TK::TK_PERIOD) {
		return false;
	}
	tokenizer->advance(2);
	PatternNode *ignore_node = alloc_node<PatternNode>();
	ignore_node->pattern_type = PatternNode::PT_IGNORE_REST;
	// The marker goes into the array list for dictionary patterns as well, so a dictionary pattern
	// that ends in ".." has one entry there.
	p_pattern->array.push_back(ignore_node);
	// A comma between the ".." and the closing bracket is tolerated.
	if (tokenizer->get_token() == TK::TK_COMMA && tokenizer->get_token(1) == p_close) {
		tokenizer->advance(2);
	} else if (tokenizer->get_token() == p_close) {
		tokenizer->advance();
	} else {
		_set_error(p_misplaced);
		return false;
	}
	return true;
}

// After an item of an array or dictionary pattern: 1 when a comma leads to
// the next item, 0 when the closing bracket ends the pattern, -1 after an error.
int ROVozazuParser::_parse_pattern_separator(int p_close) {
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_COMMA) {
		tokenizer->advance();
		return 1;
	}
	if (tokenizer->get_token() == p_close) {
		tokenizer->advance();
		return 0;
	}
	_set_error("Not a valid pattern");
	return -1;
}

// Whether a pattern binds a name anywhere inside it.
static bool _pattern_binds(const ROVozazuParser::PatternNode *p_pattern) {
	// A dictionary key without a pattern is stored with a null value, which binds nothing. The
	// recursion is bounded, since _parse_pattern() limits how deep patterns can nest.
	if (!p_pattern) {
		return false;
	}
	switch (p_pattern->pattern_type) {
		case ROVozazuParser::PatternNode::PT_BIND:
			return true;
		case ROVozazuParser::PatternNode::PT_ARRAY:
			for (int i = 0; i < p_pattern->array.size(); i++) {
				if (_pattern_binds(p_pattern->array[i])) {
					return true;
				}
			}
			return false;
		case ROVozazuParser::PatternNode::PT_DICTIONARY:
			for (const Map<ROVozazuParser::ConstantNode *, ROVozazuParser::PatternNode *>::Element *E = p_pattern->dictionary.front(); E; E = E->next()) {
				if (_pattern_binds(E->get())) {
					return true;
				}
			}
			return false;
		default:
			return false;
	}
}

// Parses the branches of a match until the indentation falls below that of the first branch. A
// branch is one or more patterns separated by commas, then a ':' and its body. Branches are
// appended to p_branches in source order, once complete.
void ROVozazuParser::_parse_pattern_block(BlockNode *p_block, Vector<PatternBranchNode *> &p_branches, bool p_static) {
	typedef ROVozazuTokenizer TK;
	int indent_level = indent_levels.back()->get();
	// Starts true and is cleared by the first branch that does not return.
	p_block->has_return = true;

	while (true) {
		while (tokenizer->get_token() == TK::TK_NEWLINE && _parse_newline()) {
		}
		if (error_set) {
			return;
		}
		if (indent_level > indent_levels.back()->get()) {
			return;
		}
		// The line break that closed the previous branch has no statement list to go to, so it is
		// dropped and does not turn up inside the next body.
		pending_newline = -1;

		PatternBranchNode *branch = alloc_node<PatternBranchNode>();
		branch->body = _new_nested_block(p_block);
		// Has to be set before the patterns are parsed, because names bound by them are declared
		// in the current block and must belong to this branch's body.
		current_block = branch->body;

		PatternNode *pattern = _parse_pattern(p_static);
		// At the end of the code there is no pattern and no error, which is how a match at the
		// very end of a script finishes normally.
		if (!pattern) {
			return;
		}
		branch->patterns.push_back(pattern);

		while (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			pattern = _parse_pattern(p_static);
			if (!pattern) {
				return;
			}
			if (pattern->pattern_type == PatternNode::PT_BIND) {
				_set_error("Cannot use bindings with multipattern.");
				return;
			}
			branch->patterns.push_back(pattern);
		}
		// A branch of several patterns binds no names: whichever pattern
		// matched, each name it declares must have a value. Refused here,
		// with the text lowering would give, since lowering lets a binding
		// pattern through after one that binds nothing.
		if (branch->patterns.size() > 1) {
			for (int i = 0; i < branch->patterns.size(); i++) {
				if (_pattern_binds(branch->patterns[i])) {
					_set_error("Multipatterns can't contain bindings");
					return;
				}
			}
		}

		if (!_enter_indent_block()) {
			_set_error("Expected block in pattern branch");
			return;
		}
		_parse_block(branch->body, p_static);
		current_block = p_block;

		if (!branch->body->has_return) {
			p_block->has_return = false;
		}
		p_branches.push_back(branch);
	}
}

// --- Driver ---

Error ROVozazuParser::_parse(const String &p_base_path) {
	base_path = p_base_path;

	ClassNode *main_class = alloc_node<ClassNode>();
	main_class->initializer = alloc_node<BlockNode>();
	main_class->initializer->parent_class = main_class;
	main_class->ready = alloc_node<BlockNode>();
	main_class->ready->parent_class = main_class;
	current_class = main_class;

	_parse_class(main_class);

	// An error token usually makes the parser complain about something unexpected first. The flag
	// is reset so that the tokenizer's own message replaces that one.
	if (tokenizer->get_token() == ROVozazuTokenizer::TK_ERROR) {
		error_set = false;
		_set_error("Parse Error: " + tokenizer->get_token_error());
	}
	// For completion an error does not stop here, so inheritance is still worked out for the tree
	// built so far. The error is then returned after that step.
	if (error_set && !for_completion) {
		return ERR_PARSE_ERROR;
	}
	// The list of dependencies is complete once the extends clauses have been read, so the passes
	// that look into base classes are skipped.
	if (dependencies_only) {
		return OK;
	}

	_determine_inheritance(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}

	// Parsing left these at whatever it visited last; the checks start again from the main class.
	current_class = main_class;
	current_function = nullptr;
	current_block = nullptr;
	check_types = false;

	_check_class_level_types(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}
	_check_class_blocks_types(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}
	return OK;
}

// Parses a compiled token buffer. The tokenizer is deleted at the end, but the tree and the error
// stay readable until the next parse or clear().
Error ROVozazuParser::parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path, const String &p_self_path) {
	clear();
	self_path = p_self_path;
	ROVozazuTokenizerBuffer *tb = memnew(ROVozazuTokenizerBuffer);
	Error buffer_error = tb->set_code_buffer(p_bytecode);
	tokenizer = tb;
	Error ret;
	if (buffer_error != OK) {
		// A damaged file is not an empty script.
		_set_error("Invalid compiled-token file.", 0, 0);
		ret = ERR_PARSE_ERROR;
	} else {
		ret = _parse(p_base_path);
	}
	memdelete(tb);
	tokenizer = nullptr;
	return ret;
}

// Parses source text. The mode flags are set after clear(), which would otherwise reset them. The
// tree stays valid after the tokenizer is gone, until the next parse or clear().
Error ROVozazuParser::parse(const String &p_code, const String &p_base_path, bool p_just_validate, const String &p_self_path, bool p_for_completion, Set<int> *r_safe_lines, bool p_dependencies_only) {
	clear();
	self_path = p_self_path;
	ROVozazuTokenizerText *tt = memnew(ROVozazuTokenizerText);
	tt->set_code(p_code);
	validating = p_just_validate;
	for_completion = p_for_completion;
	dependencies_only = p_dependencies_only;
	tokenizer = tt;
	Error ret = _parse(p_base_path);
	memdelete(tt);
	tokenizer = nullptr;
	return ret;
}

// Meaningful after a parse; before one there is no tree and the answer is false.
bool ROVozazuParser::is_tool_script() const {
	return parse_tree && parse_tree->type == Node::TYPE_CLASS && static_cast<const ClassNode *>(parse_tree)->tool;
}

// Hands out memory for a node from the current block, moving a fill mark forward. Sizes are
// rounded up to a multiple of 16 to keep the next node aligned: 40 becomes 48 and 48 stays 48. A
// request that does not fit opens a new block and the rest of the old one stays unused. Single
// nodes are not freed.
void *ROVozazuParser::_node_memory(size_t p_size) {
	size_t size = (p_size + 15) & ~size_t(15);
	if (node_block_used + size > NODE_BLOCK_SIZE) {
		// Every node class is far below a block's size.
		uint8_t *block = (uint8_t *)Memory::alloc_static(NODE_BLOCK_SIZE);
		node_blocks.push_back(block);
		node_block_used = 0;
	}
	void *memory = node_blocks[node_blocks.size() - 1] + node_block_used;
	node_block_used += size;
	return memory;
}

// Destroys the tree and returns the parser to its starting state. All node pointers taken from an
// earlier parse, the completion ones included, are invalid afterwards. base_path and self_path are
// left as they are, since each parse overwrites them.
void ROVozazuParser::clear() {
	while (node_list) {
		// Destructors are called by hand because the nodes sit inside shared blocks, and freeing a
		// block does not run them. The next pointer is read before its node is destroyed, and the
		// blocks are freed after the whole list is done.
		Node *l = node_list;
		node_list = node_list->next;
		l->~Node();
	}
	for (int i = 0; i < node_blocks.size(); i++) {
		Memory::free_static(node_blocks[i]);
	}
	node_blocks.clear();
	// Marks the absent block as full, so the first request allocates one. With 0 here,
	// _node_memory() would index an empty list.
	node_block_used = NODE_BLOCK_SIZE;
	parse_tree = nullptr;
	completion_type = COMPLETION_NONE;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	current_block = nullptr;
	current_class = nullptr;
	completion_found = false;
	pending_rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
	current_function = nullptr;
	validating = false;
	for_completion = false;
	error_set = false;
	indent_levels.clear();
	// The base level of the main class. Code that reads the top of the stack relies on at least
	// one entry, and _parse_newline() refuses to pop the last.
	indent_levels.push_back(0);
	error_line = 0;
	error_column = 0;
	pending_newline = -1;
	parenthesis = 0;
	depth = 0;
	pending_export = PropertyInfo();
	check_types = true;
	dependencies_only = false;
	dependencies.clear();
	error = "";
}

// Uses clear() so that a new parser and a reused one start from the same state, including the base
// indentation level.
ROVozazuParser::ROVozazuParser() {
	clear();
}

// Runs the node destructors and frees their blocks, so the tree does not outlive the parser.
ROVozazuParser::~ROVozazuParser() {
	clear();
}
