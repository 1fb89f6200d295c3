/*
 * Checks an expression node at each stage from text to value: the tokens, the parsed tree, the
 * result of one step, the node's ports and properties, and the limits on long or deep texts. An
 * access struct reads the tokenizer and the tree and prints them as strings for the tables of
 * rows. For values, one helper builds a node; another instances it, which compiles a changed text,
 * and runs one step into an outcome with value, error text and error kind. Two grid tests take
 * their expected results from the value operators and the built-in functions themselves.
 */
#include "modules/visual_script/visual_script_expression.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/variant_parser.h"
#include "modules/visual_script/visual_script_builtin_funcs.h"

#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tandu_test::u8;

// Reaches the tokenizer and the tree of an expression node.
struct VisualScriptExpressionTestAccess {
	typedef VisualScriptExpression VSE;

	// The tokens of a text as "KIND" or "KIND value", up to EOF or ERROR; an
	// error adds its text.
	static std::vector<std::string> tokens(const char *p_text) {
		// Writes the text and the scan state straight into the node, without set() or a compile,
		// so that _get_token starts at the first character with no earlier error.
		Ref<VSE> node;
		node.instance();
		node->expression = String::utf8(p_text);
		node->str_ofs = 0;
		node->error_set = false;
		std::vector<std::string> out;
		// The bound keeps a scan that never reaches EOF from looping forever; a list cut off there
		// lacks its EOF and does not match its row.
		for (int guard = 0; guard < 100; guard++) {
			VSE::Token tk;
			const Error err = node->_get_token(tk);
			std::string item = ExpressionTokenizer::token_name[tk.type];
			if (tk.type == ExpressionTokenizer::TK_CONSTANT || tk.type == ExpressionTokenizer::TK_IDENTIFIER || tk.type == ExpressionTokenizer::TK_BUILTIN_FUNC || tk.type == ExpressionTokenizer::TK_BASIC_TYPE) {
				String text;
				VariantWriter::write_to_string(tk.value, text);
				// NaN and infinity get fixed words here, so the rows do not depend on how the
				// writer spells them.
				if (tk.value.get_type() == Variant::REAL && std::isnan((double)tk.value)) {
					text = "nan";
				} else if (tk.value.get_type() == Variant::REAL && std::isinf((double)tk.value)) {
					text = "inf";
				}
				item += " " + u8(text);
			}
			out.push_back(item);
			if (tk.type == ExpressionTokenizer::TK_ERROR) {
				EXPECT_EQ(err, ERR_PARSE_ERROR);
				out.push_back(u8(node->error_str));
			}
			if (tk.type == ExpressionTokenizer::TK_EOF || tk.type == ExpressionTokenizer::TK_ERROR) {
				break;
			}
		}
		return out;
	}

	// Prints a tree as text by recursion, operators in prefix form with parentheses: a + b * c
	// becomes (+ a (* b c)), which shows the grouping that the parser chose.
	static std::string show(const VSE *p_node, const VSE::ENode *p_enode) {
		auto list = [&](const Vector<VSE::ENode *> &p_list) {
			std::string s;
			for (int i = 0; i < p_list.size(); i++) {
				s += (i ? ", " : "") + show(p_node, p_list[i]);
			}
			return s;
		};
		switch (p_enode->type) {
			case VSE::ENode::TYPE_INPUT:
				return u8(p_node->inputs[static_cast<const VSE::InputNode *>(p_enode)->index].name);
			case VSE::ENode::TYPE_CONSTANT: {
				String text;
				VariantWriter::write_to_string(static_cast<const VSE::ConstantNode *>(p_enode)->value, text);
				return u8(text);
			}
			case VSE::ENode::TYPE_SELF:
				return "self";
			case VSE::ENode::TYPE_OPERATOR: {
				const VSE::OperatorNode *op = static_cast<const VSE::OperatorNode *>(p_enode);
				std::string s = "(" + u8(Variant::get_operator_name(op->op)) + " " + show(p_node, op->nodes[0]);
				// A unary operator has a null second operand. Its name already tells it apart: -a
				// prints as (- (negation) a), not as (- a).
				if (op->nodes[1]) {
					s += " " + show(p_node, op->nodes[1]);
				}
				return s + ")";
			}
			case VSE::ENode::TYPE_INDEX: {
				const VSE::IndexNode *n = static_cast<const VSE::IndexNode *>(p_enode);
				return show(p_node, n->base) + "[" + show(p_node, n->index) + "]";
			}
			case VSE::ENode::TYPE_NAMED_INDEX: {
				const VSE::NamedIndexNode *n = static_cast<const VSE::NamedIndexNode *>(p_enode);
				return show(p_node, n->base) + "." + u8(n->name);
			}
			case VSE::ENode::TYPE_ARRAY:
				return "[" + list(static_cast<const VSE::ArrayNode *>(p_enode)->array) + "]";
			case VSE::ENode::TYPE_DICTIONARY: {
				const Vector<VSE::ENode *> &d = static_cast<const VSE::DictionaryNode *>(p_enode)->dict;
				std::string s = "{";
				// Keys and values alternate in one flat list: {1: 2, "k": a} has four entries,
				// with keys at 0 and 2.
				for (int i = 0; i + 1 < d.size(); i += 2) {
					s += (i ? ", " : "") + show(p_node, d[i]) + ": " + show(p_node, d[i + 1]);
				}
				return s + "}";
			}
			case VSE::ENode::TYPE_CONSTRUCTOR: {
				const VSE::ConstructorNode *n = static_cast<const VSE::ConstructorNode *>(p_enode);
				return u8(Variant::get_type_name(n->data_type)) + "(" + list(n->arguments) + ")";
			}
			case VSE::ENode::TYPE_BUILTIN_FUNC: {
				const VSE::BuiltinFuncNode *n = static_cast<const VSE::BuiltinFuncNode *>(p_enode);
				return u8(VisualScriptBuiltinFunc::get_func_name(VisualScriptBuiltinFunc::BuiltinFunc(n->func))) + "(" + list(n->arguments) + ")";
			}
			case VSE::ENode::TYPE_CALL: {
				const VSE::CallNode *n = static_cast<const VSE::CallNode *>(p_enode);
				return show(p_node, n->base) + "." + u8(n->method) + "(" + list(n->arguments) + ")";
			}
		}
		return "?";
	}

	// The compiled tree, or "error: " and the first parse error.
	static std::string tree(VSE *p_node) {
		// _compile_expression returns true on failure; root is read only after a compile that
		// succeeded.
		if (p_node->_compile_expression()) {
			return "error: " + u8(p_node->error_str);
		}
		return show(p_node, p_node->root);
	}

	static bool needs_compile(const VSE *p_node) { return p_node->expression_dirty; }
	static const VSE::ENode *root(const VSE *p_node) { return p_node->root; }
};

namespace {

// Node instances are made with memnew: they go with memdelete.
struct ExpressionNodeInstanceDeleter {
	void operator()(VisualScriptNodeInstance *p_instance) const { memdelete(p_instance); }
};
typedef std::unique_ptr<VisualScriptNodeInstance, ExpressionNodeInstanceDeleter> ExpressionNodeInstancePtr;

typedef VisualScriptExpression VSE;
typedef VisualScriptExpressionTestAccess Access;

// An expression node with inputs named a, b, c, ... (count given), all of
// type any, and the text.
Ref<VSE> expression_node(const char *p_text, int p_inputs = 3) {
	// The default of three inputs makes a, b and c known names, which is why the parse rows can
	// use q as an unknown one.
	Ref<VSE> node;
	node.instance();
	node->set("input_count", p_inputs);
	node->set("expression", String::utf8(p_text));
	return node;
}

struct TokenRow {
	const char *text;
	std::vector<std::string> tokens;
};

TEST(VisualScriptExpressionTokens, TextsSplitIntoTheirTokens) {
	const TokenRow rows[] = {
		{ "", { "EOF" } },
		{ " \t\n\r ", { "EOF" } },
		{ "{}[](),:.%*+-/^~", { "CURLY BRACKET OPEN", "CURLY BRACKET CLOSE", "BRACKET OPEN", "BRACKET CLOSE", "PARENTHESIS OPEN", "PARENTHESIS CLOSE", "COMMA", "COLON", "PERIOD", "OP MOD", "OP MUL", "OP ADD", "OP SUB", "OP DIV", "OP BIT XOR", "OP BIT INVERT", "EOF" } },
		{ "== != < <= > >= << >> & && | || !", { "OP EQUAL", "OP NOT EQUAL", "OP LESS", "OP LESS EQUAL", "OP GREATER", "OP GREATER EQUAL", "OP SHIFT LEFT", "OP SHIFT RIGHT", "OP BIT AND", "OP AND", "OP BIT OR", "OP OR", "OP NOT", "EOF" } },
		{ "in and or not self", { "OP IN", "OP AND", "OP OR", "OP NOT", "SELF", "EOF" } },
		{ "null true false", { "CONSTANT null", "CONSTANT true", "CONSTANT false", "EOF" } },
		{ "PI TAU INF", { "CONSTANT 3.14159", "CONSTANT 6.28319", "CONSTANT inf", "EOF" } },
		{ "7 1. 1.5e-3", { "CONSTANT 7", "CONSTANT 1.0", "CONSTANT 0.0015", "EOF" } },
		{ "1.x", { "CONSTANT 1.0", "IDENTIFIER \"x\"", "EOF" } },
		{ "1E5", { "CONSTANT 1", "IDENTIFIER \"E5\"", "EOF" } },
		{ "0x10", { "CONSTANT 0", "IDENTIFIER \"x10\"", "EOF" } },
		// An exponent without "." or "-" makes an int, scaled by it.
		{ "2e3 1e+5 2e-3", { "CONSTANT 2000", "CONSTANT 100000", "CONSTANT 0.002", "EOF" } },
		{ "a = b", { "IDENTIFIER \"a\"", "ERROR", "Expected '='" } },
		{ "a == b", { "IDENTIFIER \"a\"", "OP EQUAL", "IDENTIFIER \"b\"", "EOF" } },
		{ "!a", { "OP NOT", "IDENTIFIER \"a\"", "EOF" } },
		{ "a != b", { "IDENTIFIER \"a\"", "OP NOT EQUAL", "IDENTIFIER \"b\"", "EOF" } },
		{ "'x'", { "ERROR", "Unexpected character." } },
		{ "a # b", { "IDENTIFIER \"a\"", "ERROR", "Unexpected character." } },
		{ "\"\\u0041\\t\\\"\\\\\\q\"", { "CONSTANT \"A\t\\\"\\\\q\"", "EOF" } },
		{ "\"\\u004G\"", { "ERROR", "Malformed hex constant in string" } },
		{ "\"\\u00", { "ERROR", "Unterminated String" } },
		{ "\"abc\\", { "ERROR", "Unterminated String" } },
		{ "\"abc", { "ERROR", "Unterminated String" } },
		{ "Vector2 vector2 Nil PoolColorArray", { "BASIC TYPE 5", "IDENTIFIER \"vector2\"", "BASIC TYPE 0", "BASIC TYPE 26", "EOF" } },
		{ "sin is_nan isnan smoothstep", { "BUILTIN FUNC 0", "BUILTIN FUNC 21", "IDENTIFIER \"isnan\"", "BUILTIN FUNC 63", "EOF" } },
		{ "_a1 b_2", { "IDENTIFIER \"_a1\"", "IDENTIFIER \"b_2\"", "EOF" } },
		{ "ab\xc3\xa9", { "IDENTIFIER \"ab\"", "ERROR", "Unexpected character." } },
	};
	for (const TokenRow &row : rows) {
		EXPECT_EQ(Access::tokens(row.text), row.tokens) << row.text;
	}
	EXPECT_EQ(Access::tokens("NAN"), (std::vector<std::string>{ "CONSTANT nan", "EOF" }));
}

struct TreeRow {
	const char *text;
	const char *tree;
};

TEST(VisualScriptExpressionParse, PrecedenceShapesAndErrors) {
	// The fourth row runs through binary levels from loosest to tightest: |, ^, &, <<, +. The word
	// not binds more loosely than == but more tightly than and. One comma may trail in lists,
	// dictionaries and calls. A second operand after a complete expression is ignored, so a b
	// gives a. a.floor() fails because floor is scanned as a function token, where the parser
	// wants an identifier after the point.
	const TreeRow rows[] = {
		{ "a + b * c", "(+ a (* b c))" },
		{ "a - b - c", "(- (- a b) c)" },
		{ "a < b == c", "(== (< a b) c)" },
		{ "a | b ^ c & a << b + c", "(| a (^ b (& c (<< a (+ b c)))))" },
		{ "a in b and not c or a", "(or (and (in a b) (not c)) a)" },
		{ "-a * b", "(* (- (negation) a) b)" },
		{ "- -a", "(- (negation) (- (negation) a))" },
		{ "a * -b", "(* a (- (negation) b))" },
		{ "not a == b", "(not (== a b))" },
		{ "not a and b", "(and (not a) b)" },
		{ "- not a", "(- (negation) (not a))" },
		{ "a and not b", "(and a (not b))" },
		{ "(a + b) * c", "(* (+ a b) c)" },
		{ "[1, 2, ]", "[1, 2]" },
		{ "[]", "[]" },
		{ "{1: 2, \"k\": a, }", "{1: 2, \"k\": a}" },
		{ "max(a, b, )", "max(a, b)" },
		{ "Vector2()", "Vector2()" },
		{ "Vector2(1, a)", "Vector2(1, a)" },
		{ "a[b][0]", "a[b][0]" },
		{ "a.x", "a.x" },
		{ "a.length()", "a.length()" },
		{ "a.f(b, c).g", "a.f(b, c).g" },
		{ "self.name", "self.name" },
		{ "a b", "a" },
		{ "a * not b", "error: Unexpected two consecutive operators." },
		{ "~a", "error: Expected expression." },
		{ "a ~ b", "error: Yet another parser bug...." },
		{ "[1 2]", "error: Expected ',' or ']'" },
		{ "{1 2}", "error: Expected ':'" },
		{ "{1: 2 3}", "error: Expected ',' or '}'" },
		{ "max(a b)", "error: Expected ',' or ')'" },
		{ "sin(a, b)", "error: Builtin func 'sin' expects 1 arguments." },
		{ "randi(1)", "error: Builtin func 'randi' expects 0 arguments." },
		{ "a.floor()", "error: Expected identifier after '.'" },
		{ "(a", "error: Expected ')'" },
		{ "a +", "error: Expected expression." },
		{ "", "error: Expected expression." },
		{ "Vector2", "error: Expected '('" },
		{ "sin", "error: Expected '('" },
		{ "a[b", "error: Expected ']' at end of index." },
		{ "q", "error: Invalid input identifier 'q'. For script variables, use self (locals are for inputs)." },
		{ "a = 1", "error: Expected '='" },
		// A lexical error wins over the parser's later messages.
		{ "(a + \"x", "error: Unterminated String" },
	};
	for (const TreeRow &row : rows) {
		Ref<VSE> node = expression_node(row.text);
		std::string tree;
		// Internal-consistency failures also report the failed check.
		tandu_test::ReportCapture capture;
		tree = Access::tree(node.ptr());
		EXPECT_EQ(tree, row.tree) << row.text;
	}
	// The check reported for two operands side by side.
	Ref<VSE> side = expression_node("a ~ b");
	EXPECT_REPORT(Access::tree(side.ptr()), "Condition ' next_op == -1 ' is true. returned: __null");
	// The first input of a name wins.
	Ref<VSE> twice = expression_node("b", 2);
	twice->set("input_0/name", "b");
	twice->set("input_1/name", "b");
	EXPECT_EQ(Access::tree(twice.ptr()), "b");
}

// Evaluates the node's text once with the given inputs: the value, or
// "error: " and the step's text, with the call error kind.
struct EvalOutcome {
	Variant value;
	std::string error;
	Variant::CallError::Error kind = Variant::CallError::CALL_OK;
};

EvalOutcome evaluate_node(VSE *p_node, const std::vector<Variant> &p_inputs) {
	// Instancing compiles the text if it changed since the last compile. With a null script
	// instance there is no owner, so self evaluates to a null object.
	ExpressionNodeInstancePtr instance(p_node->instance(nullptr));
	std::vector<const Variant *> in;
	for (const Variant &v : p_inputs) {
		// These pointers lead into p_inputs, which stays unchanged until the step is over. There
		// must be a value for each input the text uses, as the step takes them by position.
		in.push_back(&v);
	}
	EvalOutcome out;
	Variant *outputs[] = { &out.value };
	Variant::CallError error;
	String text;
	// The step returns 0 whether or not the expression fails; a failure shows in error and text
	// instead.
	EXPECT_EQ(instance->step(in.data(), outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, text), 0);
	out.kind = error.error;
	if (error.error != Variant::CallError::CALL_OK) {
		out.error = "error: " + u8(text);
	}
	return out;
}

EvalOutcome evaluate(const char *p_text, const std::vector<Variant> &p_inputs = {}) {
	Ref<VSE> node = expression_node(p_text, (int)p_inputs.size());
	return evaluate_node(node.ptr(), p_inputs);
}

struct EvalRow {
	const char *text;
	std::vector<Variant> inputs;
	Variant want; // A String starting "error: " is the expected error text.
};

TEST(VisualScriptExpressionEval, ValuesAndFailureTexts) {
	Array pair;
	pair.push_back(1);
	pair.push_back(2);
	// Two ints divide as ints, so 7 / 2 is 3, while 7.0 / 2 is 3.5. A failed unary operator names
	// Nil as its second operand. An element that fails inside [a, b.foo(), c] fails the whole
	// array. The text after "Builtin Call Failed. " comes from the function and may be empty, as
	// for sin of a string.
	const EvalRow rows[] = {
		{ "a * 2 + sin(b)", { 3, 0.5 }, 6 + std::sin(0.5) },
		{ "1 + 2 * 3", {}, 7 },
		{ "7 / 2", {}, 3 },
		{ "7.0 / 2", {}, 3.5 },
		{ "-a", { 5 }, -5 },
		{ "not a", { false }, true },
		{ "a in b", { 2, pair }, true },
		{ "a[1]", { pair }, 2 },
		{ "a.x", { Vector2(4, 5) }, 4.0 },
		{ "a.length()", { Vector2(3, 4) }, 5.0 },
		{ "Vector2(1, 2)", {}, Vector2(1, 2) },
		{ "[a, a + 1]", { 1 }, pair },
		{ "wrapi(a, 0, 3)", { -1 }, 2 },
		{ "str(a) + \"!\"", { 4 }, "4!" },
		{ "rand_seed(0)[1] != 0", {}, true },
		{ "self", {}, Variant((Object *)nullptr) },
		{ "-a", { "text" }, "error: Invalid operands to operator - (negation): String and Nil." },
		{ "a + b", { 1, "x" }, "error: Invalid operands to operator +: int and String." },
		{ "a[5]", { pair }, "error: Invalid index of type int for base of type Array." },
		{ "a.w", { Vector2() }, "error: Invalid index 'w' for base of type Vector2." },
		{ "Vector2(a, 1)", { pair }, "error: Invalid arguments to construct 'Vector2'." },
		{ "sin(a)", { "1" }, "error: Builtin Call Failed. " },
		{ "convert(a, 99)", { 1 }, "error: Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants." },
		{ "a.foo()", { pair }, "error: On call to 'foo':" },
		{ "[a, b.foo(), c]", { 1, pair, 3 }, "error: On call to 'foo':" },
		{ "", {}, "error: Expected expression." },
	};
	for (const EvalRow &row : rows) {
		const EvalOutcome out = evaluate(row.text, row.inputs);
		// The prefix separates the two kinds of row: the wanted string "4!" is a value, one
		// starting with "error: " is a failure.
		if (row.want.get_type() == Variant::STRING && String(row.want).begins_with("error: ")) {
			EXPECT_EQ(out.error, u8(row.want)) << row.text;
			EXPECT_NE(out.kind, Variant::CallError::CALL_OK) << row.text;
		} else {
			EXPECT_EQ(out.error, "") << row.text;
			// The types are compared too, so an int 5 does not pass for a wanted 5.0; hash_compare
			// then looks at the contents, which lets the array rows match a different array with
			// equal elements.
			EXPECT_TRUE(out.value.get_type() == row.want.get_type() && Variant(out.value).hash_compare(row.want)) << row.text << ": got " << u8(String(out.value));
		}
	}

	// Failures keep the kind of the failed operation; operators and indexing
	// leave it to the step, which says invalid method.
	EXPECT_EQ(evaluate("a + b", { 1, "x" }).kind, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(evaluate("sin(a)", { "1" }).kind, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(evaluate("a.resize()", { pair }).kind, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	// A repeated key keeps its first place and takes the later value.
	const EvalOutcome dict = evaluate("{1: 2, 3: 4, 1: 5}");
	const Dictionary d = dict.value;
	ASSERT_EQ(d.size(), 2);
	EXPECT_EQ(d.keys()[0], Variant(1));
	EXPECT_EQ(d[1], Variant(5));

	// Containers are built fresh at every step.
	Ref<VSE> node = expression_node("[a]", 1);
	// Arrays share their storage when copied. Were one array kept in the tree and refilled,
	// first[0] would read 2 after the second step.
	const Array first = evaluate_node(node.ptr(), { 1 }).value;
	const Array second = evaluate_node(node.ptr(), { 2 }).value;
	EXPECT_EQ(first[0], Variant(1));
	EXPECT_EQ(second[0], Variant(2));
}

TEST(VisualScriptExpressionEval, EveryOperatorMatchesTheValueOperatorsOverAGridOfTypes) {
	struct Op {
		const char *text;
		Variant::Operator op;
	};
	const Op binary[] = {
		{ "==", Variant::OP_EQUAL }, { "!=", Variant::OP_NOT_EQUAL }, { "<", Variant::OP_LESS }, { "<=", Variant::OP_LESS_EQUAL },
		{ ">", Variant::OP_GREATER }, { ">=", Variant::OP_GREATER_EQUAL }, { "+", Variant::OP_ADD }, { "-", Variant::OP_SUBTRACT },
		{ "*", Variant::OP_MULTIPLY }, { "/", Variant::OP_DIVIDE }, { "%", Variant::OP_MODULE }, { "<<", Variant::OP_SHIFT_LEFT },
		{ ">>", Variant::OP_SHIFT_RIGHT }, { "&", Variant::OP_BIT_AND }, { "|", Variant::OP_BIT_OR }, { "^", Variant::OP_BIT_XOR },
		{ "and", Variant::OP_AND }, { "or", Variant::OP_OR }, { "in", Variant::OP_IN },
	};
	Array list;
	// The list holds 2 and the dictionary has the key 2, which is also a grid value, so the
	// operator in gets pairs that it finds as well as pairs that it does not.
	list.push_back(2);
	Dictionary dict;
	dict[2] = 3;
	const Variant values[] = { Variant(), true, 0, 2, -3, 2.5, "ab", Vector2(1, 2), Vector3(1, 2, 3), Color(1, 0, 0), list, dict, PoolIntArray() };
	int compared = 0;
	for (const Op &op : binary) {
		const std::string text = std::string("a ") + op.text + " b";
		// One node serves the whole grid of an operator: its text is compiled for the first pair
		// and stays compiled for the other 168.
		Ref<VSE> node = expression_node(text.c_str(), 2);
		for (const Variant &a : values) {
			for (const Variant &b : values) {
				Variant want;
				bool valid = true;
				{
					tandu_test::ReportCapture capture;
					Variant::evaluate(op.op, a, b, want, valid);
				}
				EvalOutcome got;
				{
					tandu_test::ReportCapture capture;
					got = evaluate_node(node.ptr(), { a, b });
				}
				if (valid) {
					ASSERT_EQ(got.error, "") << text << " with " << u8(String(a)) << ", " << u8(String(b));
					ASSERT_TRUE(got.value.get_type() == want.get_type() && got.value.hash_compare(want)) << text;
				} else {
					// An integer division by zero says so after the operands.
					const bool by_zero = (op.op == Variant::OP_DIVIDE || op.op == Variant::OP_MODULE) && a.get_type() == Variant::INT && b.get_type() == Variant::INT && int64_t(b) == 0;
					// For 2 / 0 the text is "Invalid operands to operator /: int and int. It is a
					// division by zero." With 2.5 on the left the operand is a float, so a refusal
					// would carry no such addition.
					ASSERT_EQ(got.error, "error: Invalid operands to operator " + u8(Variant::get_operator_name(op.op)) + ": " + u8(Variant::get_type_name(a.get_type())) + " and " + u8(Variant::get_type_name(b.get_type())) + "." + (by_zero ? " It is a division by zero." : "")) << text;
				}
				compared++;
			}
		}
	}
	// The space after not is part of the text: without it the name nota would be scanned instead
	// of an operator and a.
	const Op unary[] = { { "-", Variant::OP_NEGATE }, { "not ", Variant::OP_NOT } };
	for (const Op &op : unary) {
		const std::string text = std::string(op.text) + "a";
		Ref<VSE> node = expression_node(text.c_str(), 1);
		for (const Variant &a : values) {
			Variant want;
			bool valid = true;
			Variant::evaluate(op.op, a, Variant(), want, valid);
			const EvalOutcome got = evaluate_node(node.ptr(), { a });
			if (valid) {
				ASSERT_TRUE(got.value.get_type() == want.get_type() && got.value.hash_compare(want)) << text;
			} else {
				ASSERT_NE(got.error, "") << text;
			}
		}
	}
	// 19 operators over 13 by 13 values make 3211 pairs; the unary runs are not counted.
	EXPECT_EQ(compared, 19 * 13 * 13);
}

TEST(VisualScriptExpressionEval, BuiltinCallsGiveWhatTheBuiltinFunctionsGive) {
	typedef VisualScriptBuiltinFunc VSBF;
	// Argument values of several types, each function called with each in
	// every position (the others 2): results and failures must match.
	const Variant samples[] = { 2, -7, 0.5, "3", Vector2(1, 2), true, Variant() };
	int compared = 0;
	// Functions are taken by number, so one added before FUNC_MAX joins the comparison by itself.
	// Each case is run twice in a row, directly and through a node, which is why functions whose
	// result changes between two calls have to be skipped.
	for (int f = 0; f < VSBF::FUNC_MAX; f++) {
		const VSBF::BuiltinFunc func = VSBF::BuiltinFunc(f);
		// Output, the clock and the generator's state are left out.
		if (func == VSBF::MATH_RANDOMIZE || func == VSBF::MATH_RAND || func == VSBF::MATH_RANDF || func == VSBF::MATH_RANDOM || func == VSBF::MATH_SEED ||
				func == VSBF::TEXT_PRINT || func == VSBF::TEXT_PRINTERR || func == VSBF::TEXT_PRINTRAW || func == VSBF::OBJ_WEAKREF || func == VSBF::FUNC_FUNCREF) {
			continue;
		}
		const int argc = VSBF::get_func_argument_count(func);
		std::string text = u8(VSBF::get_func_name(func)) + "(";
		for (int i = 0; i < argc; i++) {
			text += std::string(i ? ", " : "") + char('a' + i);
		}
		text += ")";
		Ref<VSE> node = expression_node(text.c_str(), argc);
		for (int position = 0; position < argc; position++) {
			for (const Variant &sample : samples) {
				std::vector<Variant> args(argc, Variant(2));
				args[position] = sample;
				// The second argument of these two gets false instead of 2 unless it is the one
				// under test: position 0 with 0.5 gives (0.5, false), position 1 gives (2, 0.5).
				if (func == VSBF::VAR_TO_BYTES || func == VSBF::BYTES_TO_VAR) {
					args[1] = position == 1 ? sample : Variant(false);
				}
				std::vector<const Variant *> ptrs;
				for (const Variant &v : args) {
					ptrs.push_back(&v);
				}
				Variant direct;
				Variant::CallError error;
				String error_text;
				EvalOutcome through;
				{
					tandu_test::ReportCapture capture;
					VSBF::exec_func(func, ptrs.data(), &direct, error, error_text);
					through = evaluate_node(node.ptr(), args);
				}
				if (error.error == Variant::CallError::CALL_OK) {
					ASSERT_EQ(through.error, "") << text;
					ASSERT_TRUE(through.value.get_type() == direct.get_type() && through.value.hash_compare(direct)) << text << " gave " << u8(String(through.value));
				} else {
					ASSERT_EQ(through.error, "error: Builtin Call Failed. " + u8(error_text)) << text;
					ASSERT_EQ(through.kind, error.error) << text;
				}
				compared++;
			}
		}
	}
	// Each argument position adds 7 samples, so more than 500 needs at least 72 positions; it
	// guards against a loop that compares almost nothing.
	EXPECT_GT(compared, 500);
}

TEST(VisualScriptExpressionNode, PortsPropertiesAndInputCounts) {
	Ref<VSE> node;
	node.instance();
	EXPECT_EQ(node->get_caption(), "Expression");
	EXPECT_EQ(node->get_category(), "operators");
	EXPECT_EQ(node->get_output_value_port_count(), 1);
	EXPECT_EQ(node->get_output_sequence_port_count(), 0);
	EXPECT_FALSE(node->has_input_sequence_port());
	EXPECT_TRUE(Access::needs_compile(node.ptr()));

	// Set before the inputs exist, since new inputs start with the output type when there is no
	// input before them.
	node->set("out_type", Variant::INT);
	node->set("input_count", 3);
	ASSERT_EQ(node->get_input_value_port_count(), 3);
	EXPECT_EQ(node->get_input_value_port_info(0).name, "a");
	EXPECT_EQ(node->get_input_value_port_info(2).name, "c");
	EXPECT_EQ(node->get_input_value_port_info(2).type, Variant::INT);
	// Changes the last input, whose type the inputs added next take over; their names follow from
	// their position, d at 3 and e at 4.
	node->set("input_2/type", Variant::REAL);
	node->set("input_count", 5);
	EXPECT_EQ(node->get_input_value_port_info(3).name, "d");
	EXPECT_EQ(node->get_input_value_port_info(4).name, "e");
	EXPECT_EQ(node->get_input_value_port_info(4).type, Variant::REAL); // The type of "c".
	node->set("input_count", 1);
	ASSERT_EQ(node->get_input_value_port_count(), 1);
	EXPECT_EQ(node->get("input_0/name"), Variant("a"));
	EXPECT_EQ(node->get("input_count"), Variant(1));

	// Past the 26th new input the names go on beyond "z".
	node->set("input_count", 0);
	node->set("input_count", 27);
	// Letters are counted up from 'a': 97 + 26 is 123, the character {. The tokenizer reads that
	// as a bracket, so a text cannot name this input until it is renamed.
	EXPECT_EQ(node->get_input_value_port_info(26).name, "{");

	// The output port is "result" whatever the index.
	for (int i = 0; i < 3; i++) {
		const PropertyInfo out = node->get_output_value_port_info(i);
		EXPECT_EQ(out.name, "result");
		EXPECT_EQ(out.type, Variant::INT);
	}

	// The property list, in order.
	node->set("input_count", 2);
	List<PropertyInfo> props;
	node->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
		if (E->get().name == "out_type") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			EXPECT_TRUE(E->get().hint_string.begins_with("Any,bool,int,float,String,"));
			EXPECT_TRUE(E->get().hint_string.ends_with(",PoolColorArray"));
		}
		if (E->get().name == "input_count") {
			// This is the range offered for editing; the setter itself takes more, up to 1024 as
			// the refusal further down states.
			EXPECT_EQ(E->get().hint_string, "0,64,1");
		}
		if (E->get().name == "expression") {
			// Kept out of the property editor but still stored, so saving a script keeps the text.
			EXPECT_EQ(E->get().usage, (uint32_t)PROPERTY_USAGE_NOEDITOR);
		}
	}
	// Properties of the base classes may precede the node's own, so the comparison starts at
	// expression and takes 8 names: 4 fixed ones and 2 for each of 2 inputs.
	const auto first_own = std::find(names.begin(), names.end(), "expression");
	ASSERT_LE(first_own + 8, names.end());
	const std::vector<std::string> own(first_own, first_own + 8);
	EXPECT_EQ(own, (std::vector<std::string>{ "expression", "out_type", "input_count", "sequenced", "input_0/type", "input_0/name", "input_1/type", "input_1/name" }));

	// Refused values leave the node as it was.
	EXPECT_REPORT(node->set("input_5/name", "x"), "Index idx=5 out of size (inputs.size()=2)");
	EXPECT_REPORTS(node->set("input_count", -1), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(node->get_input_value_port_count(), 2);
	EXPECT_REPORT(node->set("input_count", 100000), "Too many inputs: 100000 (at most 1024).");
	EXPECT_EQ(node->get_input_value_port_count(), 2);
	EXPECT_REPORT(node->set("out_type", 27), "Index type=27 out of size (Variant::VARIANT_MAX=27)");
	EXPECT_EQ(node->get_output_value_port_info(0).type, Variant::INT);
	EXPECT_REPORT(node->set("input_0/type", -1), "Index type=-1 out of size (Variant::VARIANT_MAX=27)");
	EXPECT_EQ(node->get_input_value_port_info(0).type, Variant::INT);
	Variant ignored;
	EXPECT_FALSE(node->get("input_0/other").get_type() != Variant::NIL);
}

TEST(VisualScriptExpressionNode, CompilesWhenInstancedAndOnlyAfterChanges) {
	Ref<VSE> node = expression_node("a + 1", 1);
	ExpressionNodeInstancePtr first(node->instance(nullptr));
	EXPECT_FALSE(Access::needs_compile(node.ptr()));
	// The address of the root identifies this compile: an equal pointer later means that the tree
	// was not built again.
	const VSE::ENode *tree = Access::root(node.ptr());
	ASSERT_NE(tree, nullptr);

	// The sequenced flag does not touch the tree; it adds the sequence ports.
	node->set("sequenced", true);
	EXPECT_FALSE(Access::needs_compile(node.ptr()));
	EXPECT_TRUE(node->has_input_sequence_port());
	EXPECT_EQ(node->get_output_sequence_port_count(), 1);
	ExpressionNodeInstancePtr second(node->instance(nullptr));
	EXPECT_EQ(Access::root(node.ptr()), tree);

	// Any other change compiles again; instances share the node's tree.
	node->set("expression", "a * 10");
	EXPECT_TRUE(Access::needs_compile(node.ptr()));
	// The node's text is now a * 10, so 2 gives 20; the value shows the new compile, which an
	// address alone would not.
	ExpressionNodeInstancePtr third(node->instance(nullptr));
	EXPECT_EQ(u8(String(evaluate_node(node.ptr(), { 2 }).value)), "20");

	// A failed parse is kept and tried again at the next instance.
	node->set("expression", "a +");
	ExpressionNodeInstancePtr broken(node->instance(nullptr));
	// instance() returns an object even for a text that does not parse. The node stays marked as
	// changed, and the error comes out at the step, with the parser's message as its text.
	EXPECT_TRUE(Access::needs_compile(node.ptr()));
	Variant out;
	Variant *outputs[] = { &out };
	const Variant two = 2;
	const Variant *inputs[] = { &two };
	Variant::CallError error;
	String text;
	EXPECT_EQ(broken->step(inputs, outputs, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, nullptr, error, text), 0);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(u8(text), "Expected expression.");
}

TEST(VisualScriptExpressionLimits, HugeDeepAndLongTextsAreRefusedOrHandled) {
	struct LimitRow {
		std::string text;
		const char *result; // The step's error, or "" for a value.
	};
	std::string sum = "a";
	for (int i = 0; i < 1000; i++) {
		sum += " + 1";
	}
	std::string long_chain = "a";
	for (int i = 0; i < 5000; i++) {
		// The chain leans to the left, so each + puts the tree one level deeper. 5000 additions
		// make 10001 characters, well under the length limit, so it is the depth that gets this
		// chain refused.
		long_chain += "+1";
	}
	// The first row nests parentheses one short of MAX_DEPTH and has to pass. 60000 characters
	// stay below the limit of 65536, so depth is what stops them; 1 << 20 spaces exceed it
	// although they form no token. 300 nested brackets fail where 1000 chained additions pass, so
	// nesting and chain length do not share one bound. In the last row the first point needs a
	// name and meets another point.
	const LimitRow rows[] = {
		{ std::string(VSE::MAX_DEPTH - 1, '(') + "a" + std::string(VSE::MAX_DEPTH - 1, ')'), "" },
		{ std::string(60000, '('), "error: Expression is nested too deeply." },
		{ std::string(300, '[') + std::string(300, ']'), "error: Expression is nested too deeply." },
		{ std::string(1 << 20, ' ') + "a", "error: Expression is longer than 65536 characters." },
		{ sum, "" },
		{ long_chain, "error: Expression is nested too deeply." },
		{ std::string(3000, '-') + "a", "error: Expression is nested too deeply." },
		{ "a" + std::string(3000, '.') , "error: Expected identifier after '.'" },
	};
	for (const LimitRow &row : rows) {
		Ref<VSE> node = expression_node(row.text.c_str(), 1);
		const EvalOutcome out = evaluate_node(node.ptr(), { 1 });
		EXPECT_EQ(out.error, row.result) << row.text.substr(0, 40);
	}
	const EvalOutcome summed = evaluate(sum.c_str(), { 1 });
	EXPECT_EQ(summed.value, Variant(1001));

	// A long flat list of the longest allowed text parses in one pass and
	// frees its nodes without recursion: many short trees in one array.
	std::string wide = "[";
	// Each round adds 6 characters and the last starts at most at the limit less 9, so with the
	// closing bracket the text ends 2 or more below the limit. At 65536 that makes 10922 elements
	// in 65534 characters.
	while (wide.size() < VSE::MAX_EXPRESSION_LENGTH - 8) {
		wide += "a*2+1,";
	}
	wide += "]";
	const EvalOutcome many = evaluate(wide.c_str(), { 3 });
	ASSERT_EQ(many.error, "");
	const Array values = many.value;
	EXPECT_GT(values.size(), 10000);
	// 3 * 2 + 1 is 7 for the last element too, so the list was not cut short; the comma before the
	// bracket adds no element.
	EXPECT_EQ(values[values.size() - 1], Variant(7));
}

} // namespace
