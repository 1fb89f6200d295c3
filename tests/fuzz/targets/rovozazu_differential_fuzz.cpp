// The script machine against a plain evaluator: each input is read as the
// choices of a small well-typed program (integer and float variables,
// arithmetic, comparisons, counted loops, branches and calls of a script
// function), which is written out as ROVozazu source, compiled and run, and
// also evaluated here, directly over the same tree. The returned variables
// must be the same values of the same types; a difference aborts.
#include "fuzz_target.h"

#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace differential {

// Bounds that keep every program small and quick: statements per block,
// nesting of blocks and expressions, loop rounds.
const int MAX_STATEMENTS = 6;
const int MAX_BLOCK_DEPTH = 2;
const int MAX_EXPRESSION_DEPTH = 3;
const int MAX_LOOP_ROUNDS = 6;
// Loop rounds and calls one input may spend in the machine; the programs
// need far fewer.
const int64_t INPUT_BUDGET = 100000;

// The integer variables a, b, c and the float variable x.
const int INT_VARIABLES = 3;

class Choices {
	const uint8_t *data;
	size_t size;
	size_t at = 0;

public:
	Choices(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}
	// A number below p_count; 0 once the input is used up.
	int pick(int p_count) { return at < size ? data[at++] % p_count : 0; }
};

// A value of the program: ints wrap as the machine's do.
struct Value {
	bool is_float = false;
	int64_t i = 0;
	double f = 0;
	double as_float() const { return is_float ? f : double(i); }
};

struct Expression {
	enum Kind {
		INT_LITERAL,
		INT_VARIABLE,
		FLOAT_VARIABLE,
		LOOP_COUNTER,
		BINARY,
		CALL,
	};
	Kind kind = INT_LITERAL;
	int64_t literal = 0;
	int variable = 0;
	char op = '+';
	std::unique_ptr<Expression> left;
	std::unique_ptr<Expression> right;
};

struct Statement {
	enum Kind {
		ASSIGN_INT,
		ADD_TO_INT,
		ASSIGN_FLOAT,
		LOOP,
		BRANCH,
	};
	Kind kind = ASSIGN_INT;
	int variable = 0;
	int rounds = 0;
	char comparison = '<';
	std::unique_ptr<Expression> value;
	std::unique_ptr<Expression> other;
	std::vector<std::unique_ptr<Statement>> body;
	std::vector<std::unique_ptr<Statement>> else_body;
};

const char *const int_names[INT_VARIABLES] = { "a", "b", "c" };

// Integer expressions only, unless p_float allows the float variable, which
// makes the whole expression a float. The loop counter exists inside loops.
std::unique_ptr<Expression> make_expression(Choices &r_choices, int p_depth, bool p_float, int p_loop_depth) {
	std::unique_ptr<Expression> e(new Expression);
	const int kinds = p_depth >= MAX_EXPRESSION_DEPTH ? 4 : 7;
	switch (r_choices.pick(kinds)) {
		case 0:
			e->kind = Expression::INT_LITERAL;
			e->literal = r_choices.pick(25) - 5;
			break;
		case 1:
			e->kind = Expression::INT_VARIABLE;
			e->variable = r_choices.pick(INT_VARIABLES);
			break;
		case 2:
			if (p_float) {
				e->kind = Expression::FLOAT_VARIABLE;
			} else {
				e->kind = Expression::INT_VARIABLE;
				e->variable = r_choices.pick(INT_VARIABLES);
			}
			break;
		case 3:
			if (p_loop_depth > 0) {
				e->kind = Expression::LOOP_COUNTER;
				e->variable = r_choices.pick(p_loop_depth);
			} else {
				e->kind = Expression::INT_LITERAL;
				e->literal = r_choices.pick(7);
			}
			break;
		case 6:
			// f(p, q) of two integers.
			e->kind = Expression::CALL;
			e->left = make_expression(r_choices, p_depth + 1, false, p_loop_depth);
			e->right = make_expression(r_choices, p_depth + 1, false, p_loop_depth);
			break;
		default: {
			e->kind = Expression::BINARY;
			static const char ops[] = { '+', '-', '*', '/', '%' };
			e->op = ops[r_choices.pick(5)];
			e->left = make_expression(r_choices, p_depth + 1, p_float, p_loop_depth);
			if (e->op == '/' || e->op == '%') {
				// A divisor that is never zero: a positive literal.
				e->right.reset(new Expression);
				e->right->kind = Expression::INT_LITERAL;
				e->right->literal = 1 + r_choices.pick(9);
			} else {
				e->right = make_expression(r_choices, p_depth + 1, p_float, p_loop_depth);
			}
		} break;
	}
	return e;
}

bool uses_float(const Expression &p_e) {
	if (p_e.kind == Expression::FLOAT_VARIABLE) {
		return true;
	}
	if (p_e.kind == Expression::BINARY) {
		return uses_float(*p_e.left) || uses_float(*p_e.right);
	}
	return false;
}

void make_block(Choices &r_choices, int p_depth, int p_loop_depth, std::vector<std::unique_ptr<Statement>> &r_block) {
	const int count = 1 + r_choices.pick(MAX_STATEMENTS);
	for (int i = 0; i < count; i++) {
		std::unique_ptr<Statement> s(new Statement);
		const int kinds = p_depth >= MAX_BLOCK_DEPTH ? 3 : 5;
		s->kind = Statement::Kind(r_choices.pick(kinds));
		s->variable = r_choices.pick(INT_VARIABLES);
		switch (s->kind) {
			case Statement::ASSIGN_INT:
			case Statement::ADD_TO_INT:
				s->value = make_expression(r_choices, 0, false, p_loop_depth);
				break;
			case Statement::ASSIGN_FLOAT:
				s->value = make_expression(r_choices, 0, true, p_loop_depth);
				break;
			case Statement::LOOP:
				s->rounds = r_choices.pick(MAX_LOOP_ROUNDS + 1);
				make_block(r_choices, p_depth + 1, p_loop_depth + 1, s->body);
				break;
			case Statement::BRANCH: {
				static const char comparisons[] = { '<', '>', '=', '!' };
				s->comparison = comparisons[r_choices.pick(4)];
				s->value = make_expression(r_choices, 1, false, p_loop_depth);
				s->other = make_expression(r_choices, 1, false, p_loop_depth);
				make_block(r_choices, p_depth + 1, p_loop_depth, s->body);
				if (r_choices.pick(2)) {
					make_block(r_choices, p_depth + 1, p_loop_depth, s->else_body);
				}
			} break;
		}
		r_block.push_back(std::move(s));
	}
}

// --- The program as source ---

std::string literal_text(int64_t p_value) {
	// Negative literals in parentheses, so that "a - -3" reads as meant.
	char text[32];
	snprintf(text, sizeof(text), p_value < 0 ? "(%lld)" : "%lld", (long long)p_value);
	return text;
}

std::string expression_source(const Expression &p_e) {
	switch (p_e.kind) {
		case Expression::INT_LITERAL:
			return literal_text(p_e.literal);
		case Expression::INT_VARIABLE:
			return int_names[p_e.variable];
		case Expression::FLOAT_VARIABLE:
			return "x";
		case Expression::LOOP_COUNTER:
			return "i" + std::to_string(p_e.variable);
		case Expression::CALL:
			return "f(" + expression_source(*p_e.left) + ", " + expression_source(*p_e.right) + ")";
		case Expression::BINARY:
			return "(" + expression_source(*p_e.left) + " " + p_e.op + " " + expression_source(*p_e.right) + ")";
	}
	return "0";
}

void block_source(const std::vector<std::unique_ptr<Statement>> &p_block, int p_indent, int p_loop_depth, std::string &r_out) {
	const std::string tabs(p_indent, '\t');
	for (const std::unique_ptr<Statement> &s : p_block) {
		switch (s->kind) {
			case Statement::ASSIGN_INT:
				r_out += tabs + int_names[s->variable] + " = " + expression_source(*s->value) + "\n";
				break;
			case Statement::ADD_TO_INT:
				r_out += tabs + int_names[s->variable] + " += " + expression_source(*s->value) + "\n";
				break;
			case Statement::ASSIGN_FLOAT:
				r_out += tabs + "x = " + expression_source(*s->value) + "\n";
				break;
			case Statement::LOOP:
				r_out += tabs + "for i" + std::to_string(p_loop_depth) + " in range(" + std::to_string(s->rounds) + "):\n";
				r_out += tabs + "\tpass\n";
				block_source(s->body, p_indent + 1, p_loop_depth + 1, r_out);
				break;
			case Statement::BRANCH: {
				const char *op = s->comparison == '<' ? " < " : s->comparison == '>' ? " > " : s->comparison == '=' ? " == " : " != ";
				r_out += tabs + "if " + expression_source(*s->value) + op + expression_source(*s->other) + ":\n";
				r_out += tabs + "\tpass\n";
				block_source(s->body, p_indent + 1, p_loop_depth, r_out);
				if (!s->else_body.empty()) {
					r_out += tabs + "else:\n";
					r_out += tabs + "\tpass\n";
					block_source(s->else_body, p_indent + 1, p_loop_depth, r_out);
				}
			} break;
		}
	}
}

// --- The plain evaluator ---

Value make_float(double p_value) {
	Value v;
	v.is_float = true;
	v.f = p_value;
	return v;
}

// x holds whatever it was last assigned, an int or a float, as the script's
// untyped variable does.
struct State {
	int64_t ints[INT_VARIABLES] = { 1, 2, 3 };
	Value x = make_float(0.5);
	int64_t counters[MAX_BLOCK_DEPTH + 1] = {};
};

int64_t wrap_add(int64_t p_a, int64_t p_b) { return int64_t(uint64_t(p_a) + uint64_t(p_b)); }
int64_t wrap_sub(int64_t p_a, int64_t p_b) { return int64_t(uint64_t(p_a) - uint64_t(p_b)); }
int64_t wrap_mul(int64_t p_a, int64_t p_b) { return int64_t(uint64_t(p_a) * uint64_t(p_b)); }

// The script's f(p, q): return p * 3 - q.
int64_t script_f(int64_t p_p, int64_t p_q) { return wrap_sub(wrap_mul(p_p, 3), p_q); }

Value evaluate(const Expression &p_e, const State &p_state) {
	Value v;
	switch (p_e.kind) {
		case Expression::INT_LITERAL:
			v.i = p_e.literal;
			return v;
		case Expression::INT_VARIABLE:
			v.i = p_state.ints[p_e.variable];
			return v;
		case Expression::FLOAT_VARIABLE:
			return p_state.x;
		case Expression::LOOP_COUNTER:
			v.i = p_state.counters[p_e.variable];
			return v;
		case Expression::CALL:
			v.i = script_f(evaluate(*p_e.left, p_state).i, evaluate(*p_e.right, p_state).i);
			return v;
		case Expression::BINARY: {
			const Value l = evaluate(*p_e.left, p_state);
			const Value r = evaluate(*p_e.right, p_state);
			if (l.is_float || r.is_float) {
				v.is_float = true;
				const double a = l.as_float();
				const double b = r.as_float();
				switch (p_e.op) {
					case '+':
						v.f = a + b;
						break;
					case '-':
						v.f = a - b;
						break;
					case '*':
						v.f = a * b;
						break;
					case '/':
						v.f = a / b;
						break;
					default:
						// Float modulo: the language refuses it, and programs
						// that could reach it are not run (expression_defined).
						return Value();
				}
				return v;
			}
			switch (p_e.op) {
				case '+':
					v.i = wrap_add(l.i, r.i);
					break;
				case '-':
					v.i = wrap_sub(l.i, r.i);
					break;
				case '*':
					v.i = wrap_mul(l.i, r.i);
					break;
				case '/':
					v.i = l.i / r.i;
					break;
				case '%':
					v.i = l.i % r.i;
					break;
			}
			return v;
		}
	}
	return v;
}

void run_block(const std::vector<std::unique_ptr<Statement>> &p_block, int p_loop_depth, State &r_state) {
	for (const std::unique_ptr<Statement> &s : p_block) {
		switch (s->kind) {
			case Statement::ASSIGN_INT:
				r_state.ints[s->variable] = evaluate(*s->value, r_state).i;
				break;
			case Statement::ADD_TO_INT:
				r_state.ints[s->variable] = wrap_add(r_state.ints[s->variable], evaluate(*s->value, r_state).i);
				break;
			case Statement::ASSIGN_FLOAT:
				r_state.x = evaluate(*s->value, r_state);
				break;
			case Statement::LOOP:
				for (int64_t i = 0; i < s->rounds; i++) {
					r_state.counters[p_loop_depth] = i;
					run_block(s->body, p_loop_depth + 1, r_state);
				}
				break;
			case Statement::BRANCH: {
				const int64_t l = evaluate(*s->value, r_state).i;
				const int64_t r = evaluate(*s->other, r_state).i;
				const bool taken = s->comparison == '<' ? l < r : s->comparison == '>' ? l > r : s->comparison == '=' ? l == r : l != r;
				run_block(taken ? s->body : s->else_body, p_loop_depth, r_state);
			} break;
		}
	}
}

// Whether the tree stays inside what both sides define: no float modulo
// (refused by the language) anywhere.
bool expression_defined(const Expression &p_e) {
	if (p_e.kind == Expression::BINARY) {
		if (p_e.op == '%' && uses_float(*p_e.left)) {
			return false;
		}
		return expression_defined(*p_e.left) && expression_defined(*p_e.right);
	}
	if (p_e.kind == Expression::CALL) {
		return expression_defined(*p_e.left) && expression_defined(*p_e.right);
	}
	return true;
}

bool block_defined(const std::vector<std::unique_ptr<Statement>> &p_block) {
	for (const std::unique_ptr<Statement> &s : p_block) {
		if ((s->value && !expression_defined(*s->value)) || (s->other && !expression_defined(*s->other))) {
			return false;
		}
		if (!block_defined(s->body) || !block_defined(s->else_body)) {
			return false;
		}
	}
	return true;
}

void ensure_language() {
	if (!ROVozazuLanguage::get_singleton()) {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
}

[[noreturn]] void report_difference(const std::string &p_source, const char *p_what) {
	fprintf(stderr, "The machine and the evaluator differ (%s) on:\n%s\n", p_what, p_source.c_str());
	abort();
}

} // namespace differential
} // namespace

TANDU_FUZZ_TARGET(rovozazu_differential) {
	using namespace differential;
	ensure_language();
	Choices choices(data, size);
	std::vector<std::unique_ptr<Statement>> program;
	make_block(choices, 0, 0, program);
	if (!block_defined(program)) {
		return 0;
	}

	std::string source = "extends Reference\nfunc f(p, q):\n\treturn p * 3 - q\nfunc run():\n\tvar a = 1\n\tvar b = 2\n\tvar c = 3\n\tvar x = 0.5\n";
	block_source(program, 1, 0, source);
	source += "\treturn [a, b, c, x]\n";

	State expected;
	run_block(program, 0, expected);

	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(source.c_str()));
	if (script->reload() != OK) {
		report_difference(source, "does not compile");
	}
	ROVozazuFunction::instruction_budget = INPUT_BUDGET;
	Variant::CallError ce;
	Variant obj = script->_new(nullptr, 0, ce);
	Variant result = obj.call("run");
	ROVozazuFunction::instruction_budget = -1;
	if (result.get_type() != Variant::ARRAY) {
		report_difference(source, "no result");
	}
	Array values = result;
	if (values.size() != INT_VARIABLES + 1) {
		report_difference(source, "result size");
	}
	for (int i = 0; i < INT_VARIABLES; i++) {
		if (values[i].get_type() != Variant::INT || int64_t(values[i]) != expected.ints[i]) {
			report_difference(source, int_names[i]);
		}
	}
	// x: the same kind of number with the same value (two NaNs agree).
	const Variant &x = values[INT_VARIABLES];
	if (x.get_type() != (expected.x.is_float ? Variant::REAL : Variant::INT)) {
		report_difference(source, "x's type");
	}
	if (expected.x.is_float) {
		const double got = x;
		if (!(got == expected.x.f || (std::isnan(got) && std::isnan(expected.x.f)))) {
			report_difference(source, "x");
		}
	} else if (int64_t(x) != expected.x.i) {
		report_difference(source, "x");
	}
	return 0;
}
