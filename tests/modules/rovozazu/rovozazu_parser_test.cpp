/*
 * Feeds short scripts to the parser and compares what comes back with tables of expected text, so
 * a change in grammar, folding, typing or messages shows as a mismatch on a named row. Trees are
 * compared through a recursive printer that turns nodes into compact strings, and a small helper
 * runs one parse and copies out its error, line and first function body. Later tests read nodes
 * directly for static types, export data and completion places. The fixture tests at the end also
 * register the language, put compiled scripts into the resource cache and publish them as global
 * classes or autoload settings. Those names live in process-wide tables, so the tests take them
 * out again when done.
 */
#include "modules/rovozazu/rovozazu_parser.h"

#include "core/project_settings.h"
#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

#include "support/test_os.h"
#include "support/test_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef ROVozazuParser P;

// Copies the bytes into a std::string because the buffer from utf8() is a temporary that dies at
// the end of the statement. Callers also pass a Variant or a StringName here and rely on its
// implicit conversion to String.
std::string parsed_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// Looked up with the operator's enum value as the index, so the order must follow the enum
// exactly. An operator put into the middle of the enum needs its name at the same position here,
// or every later operator prints under a neighbour's name.
const char *op_names[] = {
	"CALL", "PARENT_CALL", "YIELD", "IS", "IS_BUILTIN", "INDEX", "INDEX_NAMED", "NEG", "POS", "NOT", "BIT_INVERT",
	"IN", "EQUAL", "NOT_EQUAL", "LESS", "LESS_EQUAL", "GREATER", "GREATER_EQUAL", "AND", "OR", "ADD", "SUB", "MUL",
	"DIV", "MOD", "SHIFT_LEFT", "SHIFT_RIGHT", "INIT_ASSIGN", "ASSIGN", "ASSIGN_ADD", "ASSIGN_SUB", "ASSIGN_MUL",
	"ASSIGN_DIV", "ASSIGN_MOD", "ASSIGN_SHIFT_LEFT", "ASSIGN_SHIFT_RIGHT", "ASSIGN_BIT_AND", "ASSIGN_BIT_OR",
	"ASSIGN_BIT_XOR", "BIT_AND", "BIT_OR", "BIT_XOR", "TERNARY_IF", "TERNARY_ELSE"
};

// Declared ahead because the two printers call each other: a block prints its statements, and a
// control flow node prints its blocks.
std::string print_node(const P::Node *p_node);

// Joins the statements with "; " inside braces, so an empty block prints as "{}". Newline nodes
// are left out, which keeps the expected texts independent of how the script is broken into lines.
std::string print_block(const P::BlockNode *p_block) {
	std::string s = "{";
	bool first = true;
	for (const List<P::Node *>::Element *E = p_block->statements.front(); E; E = E->next()) {
		if (E->get()->type == P::Node::TYPE_NEWLINE) {
			continue;
		}
		if (!first) {
			s += "; ";
		}
		// Cleared only once a statement is really printed. A loop index would not do, because
		// newline nodes at the start of a block would then put a stray "; " in front of the first
		// statement.
		first = false;
		s += print_node(E->get());
	}
	return s + "}";
}

// A compact text of a tree: operators by name with their arguments.
std::string print_node(const P::Node *p_node) {
	// A missing child prints as text instead of being dereferenced, so an incomplete tree fails as
	// a readable mismatch rather than stopping the test run.
	if (!p_node) {
		return "<null>";
	}
	switch (p_node->type) {
		case P::Node::TYPE_CONSTANT: {
			const Variant &v = static_cast<const P::ConstantNode *>(p_node)->value;
			// Constants are marked by type so that values with the same digits stay apart: the
			// string 1 prints as "1" in quotes, the real as 1f and the int as a bare 1. This is
			// how the row `Vector2(1, 2).x` proves that the folded result is a real and not an
			// int.
			if (v.get_type() == Variant::STRING) {
				return "\"" + parsed_utf8(v) + "\"";
			}
			if (v.get_type() == Variant::REAL) {
				return parsed_utf8(v) + "f";
			}
			if (v.get_type() == Variant::BOOL) {
				return bool(v) ? "true" : "false";
			}
			// The @ keeps a node path apart from a string with the same text, as in CALL(self,
			// get_node, @"a/b").
			if (v.get_type() == Variant::NODE_PATH) {
				return "@\"" + parsed_utf8(v) + "\"";
			}
			// Other values print as their own String text: a folded Vector2 gives (0, 0), and a
			// folded empty array gives [], the same text that an empty array node gives below.
			// Where that difference matters, a test has to compare the node type as well.
			return parsed_utf8(v);
		}
		case P::Node::TYPE_IDENTIFIER:
			return parsed_utf8(static_cast<const P::IdentifierNode *>(p_node)->name);
		case P::Node::TYPE_SELF:
			return "self";
		case P::Node::TYPE_TYPE:
			return parsed_utf8(Variant::get_type_name(static_cast<const P::TypeNode *>(p_node)->vtype));
		case P::Node::TYPE_BUILT_IN_FUNCTION:
			return ROVozazuFunctions::get_func_name(static_cast<const P::BuiltInFunctionNode *>(p_node)->function);
		case P::Node::TYPE_ARRAY: {
			const P::ArrayNode *a = static_cast<const P::ArrayNode *>(p_node);
			std::string s = "[";
			for (int i = 0; i < a->elements.size(); i++) {
				s += (i ? ", " : "") + print_node(a->elements[i]);
			}
			return s + "]";
		}
		case P::Node::TYPE_DICTIONARY: {
			const P::DictionaryNode *d = static_cast<const P::DictionaryNode *>(p_node);
			std::string s = "{";
			for (int i = 0; i < d->elements.size(); i++) {
				s += (i ? ", " : "") + print_node(d->elements[i].key) + ": " + print_node(d->elements[i].value);
			}
			return s + "}";
		}
		case P::Node::TYPE_CAST: {
			const P::CastNode *c = static_cast<const P::CastNode *>(p_node);
			return "AS(" + print_node(c->source_node) + ", " + parsed_utf8(c->cast_type.to_string()) + ")";
		}
		case P::Node::TYPE_OPERATOR: {
			const P::OperatorNode *op = static_cast<const P::OperatorNode *>(p_node);
			// The callee of a call is simply the first argument, so `f(a)` prints as CALL(self, f,
			// a) and `randi()` as CALL(randi).
			std::string s = std::string(op_names[op->op]) + "(";
			for (int i = 0; i < op->arguments.size(); i++) {
				s += (i ? ", " : "") + print_node(op->arguments[i]);
			}
			return s + ")";
		}
		case P::Node::TYPE_LOCAL_VAR: {
			const P::LocalVarNode *lv = static_cast<const P::LocalVarNode *>(p_node);
			// The type is printed only when the declaration node itself carries one: `var x: int`
			// gives var x:int, while `var x := 5` is expected as plain var x.
			return "var " + parsed_utf8(lv->name) + (lv->datatype.has_type ? ":" + parsed_utf8(lv->datatype.to_string()) : "");
		}
		case P::Node::TYPE_CONTROL_FLOW: {
			const P::ControlFlowNode *cf = static_cast<const P::ControlFlowNode *>(p_node);
			// Indexed by the control flow enum, so the order here has to follow that enum.
			const char *names[] = { "if", "for", "while", "break", "continue", "return", "match" };
			std::string s = names[cf->cf_type];
			for (int i = 0; i < cf->arguments.size(); i++) {
				s += " " + print_node(cf->arguments[i]);
			}
			// A match prints the compiled form of its patterns, that is the boolean expressions
			// the branches are tested with, and not the patterns as written. It returns early
			// because its bodies hang on the branches rather than on body and body_else.
			if (cf->cf_type == P::ControlFlowNode::CF_MATCH) {
				s += " " + print_node(cf->match->val_to_match);
				for (int i = 0; i < cf->match->compiled_pattern_branches.size(); i++) {
					s += " case " + print_node(cf->match->compiled_pattern_branches[i].compiled_pattern) + " " + print_block(cf->match->compiled_pattern_branches[i].body);
				}
				return s;
			}
			if (cf->body) {
				s += " " + print_block(cf->body);
			}
			// An `elif` has no form of its own: it shows up as an else block that holds a single
			// nested if, such as else {if GREATER(a, 1) {return 1}}.
			if (cf->body_else) {
				s += " else " + print_block(cf->body_else);
			}
			return s;
		}
		case P::Node::TYPE_ASSERT:
			return "assert " + print_node(static_cast<const P::AssertNode *>(p_node)->condition);
		case P::Node::TYPE_BREAKPOINT:
			return "breakpoint";
		// A node type without a case above prints as a question mark, so a test that meets one
		// fails on the text instead of passing unnoticed.
		default:
			return "?";
	}
}

// Holds copies only, no node pointers, because the parser that produced them is a local of parse()
// and is gone when this is read.
struct Parsed {
	Error error = OK;
	std::string message;
	int line = 0;
	std::string body; // The first function's body.
};

// Plain functions win over static ones wherever they stand in the source, since the class keeps
// the two in separate lists. In a script with a static function first and a plain one second, this
// gives the plain one. Null means that the class has neither.
const P::FunctionNode *first_function(const P::ClassNode *p_class) {
	if (p_class->functions.size()) {
		return p_class->functions[0];
	}
	if (p_class->static_functions.size()) {
		return p_class->static_functions[0];
	}
	return nullptr;
}

// Error, message and line are filled in either way; the tree is read only after a successful
// parse. The body is printed here, while the parser is still alive, and stays empty on failure or
// when the script has no function.
Parsed parse(const String &p_code) {
	Parsed r;
	P parser;
	r.error = parser.parse(p_code);
	r.message = parsed_utf8(parser.get_error());
	r.line = parser.get_error_line();
	if (r.error == OK) {
		const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(parser.get_parse_tree()));
		if (f) {
			r.body = print_block(f->body);
		}
	}
	return r;
}

// Shared by two tests: in ExpressionTrees the first field is a single expression, in
// StatementTrees it is a whole script.
struct TreeCase {
	const char *expression;
	const char *tree;
};

TEST(ROVozazuParserTest, ExpressionTrees) {
	// The rows fix precedence, grouping and constant folding together. `2 + 3 * 4` arrives as 14
	// and `abs(-3)` as 3, but `randi()` stays a call, and `x if true else 2` stays a ternary
	// because x is not constant. A ternary prints its condition first. In the long subtraction,
	// -9223372036854775807 - 1 reaches the smallest int, and the last literal wraps to that same
	// value, so the difference is 0.
	const TreeCase cases[] = {
		{ "a + b * c", "ADD(a, MUL(b, c))" },
		{ "a - b - c", "SUB(SUB(a, b), c)" },
		{ "a < b in c", "IN(LESS(a, b), c)" },
		{ "not a == b", "NOT(EQUAL(a, b))" },
		{ "x is Reference + 1", "ADD(IS(x, Reference), 1)" },
		{ "x is int", "IS_BUILTIN(x, int)" },
		{ "a if c else b if d else e", "TERNARY_IF(c, a, TERNARY_IF(d, b, e))" },
		{ "not - x", "NOT(NEG(x))" },
		{ "- ~ x", "NEG(BIT_INVERT(x))" },
		{ "2 + 3 * 4", "14" },
		{ "1 if true else 2", "1" },
		{ "x if true else 2", "TERNARY_IF(true, x, 2)" },
		{ "Vector2(1, 2).x", "1f" },
		{ "abs(-3)", "3" },
		{ "randi()", "CALL(randi)" },
		{ "[1, [2, 1 + 1]]", "[1, [2, 2]]" },
		{ "{a = 1, \"b\": x}", "{\"a\": 1, \"b\": x}" },
		{ "Array()", "[]" },
		{ "f(a, b).g(c)[0].h", "INDEX_NAMED(INDEX(CALL(CALL(self, f, a, b), g, c), 0), h)" },
		{ ".f(1)", "PARENT_CALL(f, 1)" },
		{ "$Node/\"Child\"/Leaf", "CALL(self, get_node, @\"Node/Child/Leaf\")" },
		{ "x as int", "AS(x, int)" },
		{ "Vector2.ZERO", "(0, 0)" },
		{ "PI", "3.141593f" },
		{ "a and b or c", "OR(AND(a, b), c)" },
		{ "(a\n + b)", "ADD(a, b)" },
		// Integer literals wrap into 64 bits, and the negation of the
		// smallest int is itself.
		{ "9223372036854775808", "-9223372036854775808" },
		{ "-9223372036854775808", "-9223372036854775808" },
		{ "-9223372036854775807 - 1 - 9223372036854775808", "0" },
		{ "99999999999999999999999999", "-2537764290115403777" },
	};
	for (const TreeCase &c : cases) {
		// The single-letter names used in the table are parameters, because an undeclared
		// identifier is a parse error. They have defaults of 0 but no declared type, so operators
		// on them cannot be folded.
		Parsed r = parse(String("func f(a = 0, b = 0, c = 0, d = 0, e = 0, x = 0):\n\treturn ") + c.expression + "\n");
		EXPECT_EQ(r.error, OK) << c.expression << ": " << r.message;
		EXPECT_EQ(r.body, std::string("{return ") + c.tree + "}") << c.expression;
	}
}

// The operand rules that are easy to get wrong when the operand readers
// change: each row an operand returned from a function, then (where it can
// be one) the same text as a class constant.
TEST(ROVozazuParserTest, OperandRulesInBodiesAndConstants) {
	// The node type is compared besides the text because an empty array literal and a folded empty
	// array both print as []. Only the type tells the body form, built anew on each run, from the
	// constant form.
	struct OperandCase {
		const char *operand;
		P::Node::Type body_type;
		const char *in_body;
		const char *as_constant; // Null: not a constant expression.
	};
	const P::Node::Type ARRAY = P::Node::TYPE_ARRAY, CONSTANT = P::Node::TYPE_CONSTANT, DICTIONARY = P::Node::TYPE_DICTIONARY, OPERATOR = P::Node::TYPE_OPERATOR;
	const OperandCase cases[] = {
		// Spaces do not end a node path: every '/' after a name continues it.
		{ "$a / b", OPERATOR, "CALL(self, get_node, @\"a/b\")", nullptr },
		// An empty array or dictionary made in a body is new on each run (a
		// literal, not a folded constructor call); in a constant it is the
		// one folded value.
		{ "Array()", ARRAY, "[]", "[]" },
		{ "Dictionary()", DICTIONARY, "{}", "{}" },
		{ "Array([1])", OPERATOR, "CALL(Array, [1])", "[1]" },
		// A built-in type's const method returning the type is called on the
		// type's default value.
		{ "Vector2.normalized()", OPERATOR, "CALL((0, 0), normalized)", nullptr },
		{ "Object.NOTIFICATION_PREDELETE", CONSTANT, "1", "1" },
		// After '.' a built-in function's name is only a method's name.
		{ "Vector2(3, 4).abs()", OPERATOR, "CALL((3, 4), abs)", nullptr },
		{ "PI * 0 + TAU", CONSTANT, "6.283185f", "6.283185f" },
		{ "- + 1", CONSTANT, "-1", "-1" },
	};
	for (const OperandCase &c : cases) {
		// This parser is used directly instead of through parse(), because the returned node
		// itself is inspected and not only its printed text. It has to stay in scope until the
		// last use of that node.
		P body_parser;
		ASSERT_EQ(body_parser.parse(String("func f():\n\treturn ") + c.operand + "\n"), OK) << c.operand << ": " << parsed_utf8(body_parser.get_error());
		const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(body_parser.get_parse_tree()));
		ASSERT_TRUE(f) << c.operand;
		const P::Node *returned = nullptr;
		// Newline nodes may stand before the return, so the loop searches for the first control
		// flow node instead of taking the first statement. Reading argument 0 relies on the return
		// having a value, which the script built above always gives it.
		for (const List<P::Node *>::Element *E = f->body->statements.front(); E && !returned; E = E->next()) {
			if (E->get()->type == P::Node::TYPE_CONTROL_FLOW) {
				returned = static_cast<const P::ControlFlowNode *>(E->get())->arguments[0];
			}
		}
		ASSERT_TRUE(returned) << c.operand;
		EXPECT_EQ(returned->type, c.body_type) << c.operand;
		EXPECT_EQ(print_node(returned), c.in_body) << c.operand;
		if (!c.as_constant) {
			continue;
		}
		P constant_parser;
		ASSERT_EQ(constant_parser.parse(String("const C = ") + c.operand + "\n"), OK) << c.operand << ": " << parsed_utf8(constant_parser.get_error());
		const P::ClassNode *root = static_cast<const P::ClassNode *>(constant_parser.get_parse_tree());
		const P::Node *value = root->constant_expressions["C"].expression;
		// Here the type must be a constant for every operand, unlike in a body: a class constant
		// has to be folded down to a single value, so `Array([1])`, still a call in the body, is
		// [1] here.
		EXPECT_EQ(value->type, P::Node::TYPE_CONSTANT) << c.operand;
		EXPECT_EQ(print_node(value), c.as_constant) << c.operand;
	}
}

// These rows show what the parser adds or rewrites. A typed variable without a value gets an
// assignment of its type's default (ASSIGN(x, 0) for an int), `pass` leaves nothing behind, and
// `range(10)` in a for loop becomes CALL(int, 10), while the form with two bounds stays a range
// call. In `if a: g(); h()` only g() belongs to the if.
TEST(ROVozazuParserTest, StatementTrees) {
	// In the match rows, #match_value is the name that stands for the matched value. A literal
	// pattern compares typeof first and the value second, so values of different types are not
	// compared with each other. An array pattern ending in `..` asks for a size of at least its
	// element count, and the dictionary pattern without it asks for the exact size. A binding
	// tests as true, and its variable is declared and assigned at the start of the branch body.
	const TreeCase cases[] = {
		{ "func f():\n\tvar x: int\n\tvar y = x + 1\n", "{var x:int; ASSIGN(x, 0); var y; ASSIGN(y, ADD(x, 1))}" },
		{ "func f():\n\tvar x := 5\n", "{var x; ASSIGN(x, 5)}" },
		{ "func f(a):\n\tif a: pass\n\telif a > 1:\n\t\treturn 1\n\telse:\n\t\ta += 1\n", "{if a {} else {if GREATER(a, 1) {return 1} else {ASSIGN_ADD(a, 1)}}}" },
		{ "func f(a):\n\tif a: g(); h()\n", "{if a {CALL(self, g)}; CALL(self, h)}" },
		{ "func f():\n\tfor i in range(10):\n\t\tbreak\n", "{for i CALL(int, 10) {break}}" },
		{ "func f(a, b):\n\tfor i in range(a, b):\n\t\tcontinue\n", "{for i CALL(range, a, b) {continue}}" },
		{ "func f(a):\n\twhile a:\n\t\ta -= 1\n", "{while a {ASSIGN_SUB(a, 1)}}" },
		{ "func f(a):\n\tassert(a)\n\tbreakpoint\n", "{assert a; breakpoint}" },
		{ "func f():\n\tyield()\n\tyield(self, \"done\")\n", "{YIELD(); YIELD(self, \"done\")}" },
		{ "func f(x):\n\tmatch x:\n\t\t1:\n\t\t\treturn 1\n\t\t2, 3:\n\t\t\treturn 2\n\t\t_:\n\t\t\treturn 3\n",
				"{match x case AND(EQUAL(CALL(typeof, #match_value), CALL(typeof, 1)), EQUAL(1, #match_value)) {return 1} case OR(AND(EQUAL(CALL(typeof, #match_value), CALL(typeof, 2)), EQUAL(2, #match_value)), AND(EQUAL(CALL(typeof, #match_value), CALL(typeof, 3)), EQUAL(3, #match_value))) {return 2} case true {return 3}}" },
		{ "func f(x):\n\tmatch x:\n\t\t[var a, ..]:\n\t\t\treturn a\n",
				"{match x case AND(AND(AND(EQUAL(CALL(typeof, #match_value), TYPE_ARRAY), GREATER_EQUAL(CALL(#match_value, size), 1)), true), true) {var a; ASSIGN(a, INDEX(#match_value, 0)); return a}}" },
		{ "func f(x):\n\tmatch x:\n\t\t{\"k\": var v}:\n\t\t\treturn v\n",
				"{match x case AND(AND(EQUAL(CALL(typeof, #match_value), TYPE_DICTIONARY), EQUAL(CALL(#match_value, size), 1)), AND(CALL(#match_value, has, \"k\"), true)) {var v; ASSIGN(v, INDEX_NAMED(#match_value, k)); return v}}" },
	};
	for (const TreeCase &c : cases) {
		Parsed r = parse(c.expression);
		EXPECT_EQ(r.error, OK) << c.expression << ": " << r.message;
		EXPECT_EQ(r.body, c.tree) << c.expression;
	}
}

struct ErrorCase {
	const char *source;
	const char *message;
	int line;
};

TEST(ROVozazuParserTest, ErrorsWithTheirLines) {
	const ErrorCase cases[] = {
		{ "tool\ntool\n", "tool used more than once", 2 },
		{ "var a\nextends Node\n", "'extends' must be used before anything else.", 2 },
		{ "extends Referense\n", "Unknown class: 'Referense' (did you mean \"Reference\"?)", 1 },
		{ "extends Qwertyuiop\n", "Unknown class: 'Qwertyuiop'", 1 },
		{ "class_name Foo \"icon.png\"\n", "Class icon must be separated by a comma.", 1 },
		{ "class A:\n\tclass_name B\n", "'class_name' is only valid for the main class namespace.", 2 },
		{ "func f(a, b = 1, c):\n\tpass\n", "Default parameter expected.", 1 },
		{ "static func _init():\n\tpass\n", "Constructor cannot be static.", 1 },
		{ "func _init().(1):\n\tpass\n", "Parent constructor call found for a class without inheritance.", 1 },
		{ "var x: void\n", "Expected type for class variable.", 1 },
		{ "remote static func f():\n\tpass\n", "Expected 'var' or 'func'.", 1 },
		{ "enum E {A = 1.5}\n", "Expected an int value for enum", 1 },
		{ "var n = get_node(\"x\")\n", "Use 'onready var n = get_node(..)' instead", 2 },
		{ "pass\n", "Unexpected token: pass:", 1 },
		{ "var a\nvar a\n", "Variable 'a' already exists in this class (at line: 1).", 2 },
		{ "const A = 1\nvar A\n", "A constant named 'A' already exists in this class (at line: 1).", 2 },
		{ "func f():\n\tpass\nfunc f():\n\tpass\n", "Function 'f' already exists in this class (at line: 1).", 3 },
		{ "const C = x\n", "Expected constant expression", 1 },
		{ "signal if\n", "Expected identifier after 'signal'.", 1 },
		{ "x = 1\n", "Unexpected token: Identifier:x", 1 },
		{ "var x = \"open\n", "Parse Error: Unexpected EOL at String.", 1 },
		{ "func f():\n\tvar s = \"a\"\n\tvar t = 1 + \n", "Error parsing expression, misplaced: '\\n'", 4 },
		{ "func f():\n\treturn a = b = c\n", "Unexpected assign.", 2 },
		{ "func f():\n\treturn 1 * not x\n", "Unexpected two consecutive operators.", 3 },
		{ "func f():\n\treturn - not x\n", "Misplaced 'not'.", 2 },
		{ "func f():\n\treturn a if b\n", "Expected else after ternary if.", 3 },
		{ "func f():\n\treturn (x as int) as float\n", "Unexpected 'as'.", 2 },
		{ "func f():\n\treturn {a = 1, \"a\": 2}\n", "Duplicate key found in Dictionary literal", 2 },
		// A dictionary names the part it expected where another token came.
		{ "func f():\n\treturn {1}\n", "':' expected", 2 },
		{ "func f():\n\treturn {1:}\n", "value expected", 2 },
		{ "func f():\n\treturn {,}\n", "key or '}' expected", 2 },
		{ "func f():\n\treturn {1,}\n", "':' expected", 2 },
		{ "func f():\n\treturn {1:,}\n", "value expected", 2 },
		{ "func f():\n\treturn {:}\n", "key or '}' expected", 2 },
		{ "func f():\n\treturn {1::}\n", "value expected", 2 },
		{ "func f():\n\treturn {1: 2:}\n", "',' or '}' expected", 2 },
		{ "func f():\n\treturn {1: 2 3}\n", "',' or '}' expected", 2 },
		{ "func f():\n\treturn {1 2}\n", "':' expected", 2 },
		{ "func f():\n\treturn [, 1]\n", "expression or ']' expected", 2 },
		{ "func f():\n\treturn \"a\" + 1\n", "Invalid operands for operator", 2 },
		{ "func f():\n\treturn 7 / 0\n", "Invalid operands for operator: division by zero", 2 },
		{ "func f():\n\treturn 7 % 0\n", "Invalid operands for operator: division by zero", 2 },
		{ "func f():\n\treturn Vector2(1, 2, 3, 4)\n", "Invalid arguments for 'Vector2' constructor.", 2 },
		{ "func f():\n\treturn Vector2(1, 2).z\n", "invalid index 'z' in constant expression", 2 },
		{ "func f():\n\t5 = x\n", "Can't assign to constant", 2 },
		{ "func f():\n\tf() = x\n", "Can't assign to an expression", 2 },
		{ "func f():\n\treturn Vector2.NOPE\n", "Static constant  'NOPE' not present in built-in type Vector2.", 3 },
		{ "static func f():\n\treturn self\n", "'self' not allowed in static function or constant expression", 2 },
		{ "func f():\n\treturn $\n", "Path expected after $.", 3 },
		{ "func f():\n\tpass\n\t\tpass\n", "Unexpected indent.", 3 },
		{ "func f(a):\n\tif a:\n\t\t\tpass\n\t\tpass\n", "Unindent does not match any outer indentation level.", 4 },
		{ "func f(a):\n\tvar a\n", "Variable 'a' already defined in the scope (at line: 1).", 3 },
		{ "func f():\n\tpass x\n", "Expected ';' or <NewLine>.", 2 },
		{ "func f():\n\tif true\n\t\tpass\n", "':' expected at end of line.", 2 },
		{ "func f(x):\n\tmatch x:\n\t\t1, var y:\n\t\t\tpass\n", "Cannot use bindings with multipattern.", 3 },
		// A branch of several patterns binds nothing, however deep the binding.
		{ "func f(x):\n\tmatch x:\n\t\t[var a], [var b]:\n\t\t\tpass\n", "Multipatterns can't contain bindings", 3 },
		{ "func f(x):\n\tmatch x:\n\t\t[var a], 1:\n\t\t\tpass\n", "Multipatterns can't contain bindings", 3 },
		{ "func f(x):\n\tmatch x:\n\t\tvar a, 1:\n\t\t\tpass\n", "Multipatterns can't contain bindings", 3 },
		{ "func f(x):\n\tmatch x:\n\t\t1, {\"k\": var v}:\n\t\t\tpass\n", "Multipatterns can't contain bindings", 3 },
		{ "func f(x):\n\tmatch x:\n\t\t[1, .., 2]:\n\t\t\tpass\n", "'..' pattern only allowed at the end of an array pattern", 3 },
		{ "func f(x):\n\tmatch x:\n\t\tx + 1:\n\t\t\tpass\n", "Invalid operator in pattern. Only index (`A.B`) is allowed", 3 },
		{ "func f() -> int:\n\tpass\n", "Non-void function must return a value in all possible paths.", 1 },
		{ "func f() -> void:\n\treturn 1\n", "Void function cannot return a value.", 2 },
		{ "func _init() -> int:\n\treturn 1\n", "Constructor cannot return a value.", 1 },
		{ "var v setget nope\n", "Setter function is not defined.", 1 },
		// Name clashes and accessors are found by name; when both accessors are
		// wrong, the one declared first is reported.
		{ "static func f():\n\tpass\nfunc f():\n\tpass\n", "Function 'f' already exists in this class (at line: 1).", 3 },
		{ "var v = 1\nconst v = 2\n", "A variable named 'v' already exists in this class (at line: 1).", 2 },
		{ "class A:\n\tvar x\nvar A\n", "A class named 'A' already exists in this class (at line 1).", 3 },
		{ "class A:\n\tvar x\nclass A:\n\tvar x\n", "Another class named 'A' already exists in this scope (at line 1).", 3 },
		{ "class A:\n\tvar x\nclass B:\n\tclass A:\n\t\tvar x\n", "Another class named 'A' already exists in this scope (at line 1).", 4 },
		{ "var v setget s\nstatic func s(x):\n\tpass\n", "Setter can't be a static function. See 's()' definition at line 2.", 1 },
		{ "var v setget , g\nstatic func g():\n\treturn 1\n", "Getter can't be a static function. See 'g()' definition at line 2.", 1 },
		{ "var v setget s, g\nfunc g(a):\n\treturn a\nfunc s():\n\tpass\n", "Getter function can't receive arguments. See 'g()' definition at line 2.", 1 },
		{ "var v setget s, g\nfunc s():\n\tpass\nfunc g(a):\n\treturn a\n", "Setter function needs to receive exactly 1 argument. See 's()' definition at line 2.", 1 },
		{ "var v setget s, g\nstatic func g():\n\treturn 1\nfunc s():\n\tpass\n", "Setter function needs to receive exactly 1 argument. See 's()' definition at line 4.", 1 },
		{ "var v setget s, g\nfunc s(x):\n\tpass\n", "Getter function is not defined.", 1 },
		{ "func f():\n\treturn undeclared_name\n", "Identifier 'undeclared_name' is not declared in the current scope.", 2 },
		// Constants, enum values and class names are never assigned to.
		{ "const C = 1\nfunc f():\n\tC = 2\n", "Cannot assign a new value to a constant.", 3 },
		{ "enum {A, B}\nfunc f():\n\tB += 1\n", "Cannot assign a new value to a constant.", 3 },
		{ "class Inner:\n\tvar z\nfunc f():\n\tInner = null\n", "Cannot assign a new value to a constant.", 4 },
	};
	// A new capture for each row takes in the reports that the failing parse may give, so rows do
	// not affect one another.
	for (const ErrorCase &c : cases) {
		::tandu_test::ReportCapture capture;
		Parsed r = parse(String::utf8(c.source));
		EXPECT_EQ(r.error, ERR_PARSE_ERROR) << c.source;
		EXPECT_EQ(r.message, c.message) << c.source;
		EXPECT_EQ(r.line, c.line) << c.message;
	}
}

// One script holds many kinds of declaration, and the checks then read the class node field by
// field. The order of the functions in the source matters, because the rpc checks near the end
// address them by index.
TEST(ROVozazuParserTest, ClassDeclarations) {
	P parser;
	const char *source =
			"tool\n"
			"extends Reference\n"
			"signal hit(a, b,)\n"
			"const SPEED = 2 * 5\n"
			"enum Dir {UP, DOWN = 5, LEFT}\n"
			"enum {A, B = 5, C}\n"
			"export(int, 10) var a\n"
			"export(float, -1, 1, 0.25) var b\n"
			"export(Array, int, 0, 10) var c\n"
			"export(String, \"x\", \"y\") var d\n"
			"export var e = 3\n"
			"remote func r():\n\tpass\n"
			"var plain setget set_plain, get_plain\n"
			"func set_plain(v):\n\tplain = v\n"
			"func get_plain():\n\treturn plain\n"
			"class Inner extends Reference:\n\tvar x = 1\n";
	ASSERT_EQ(parser.parse(source), OK) << parsed_utf8(parser.get_error());
	EXPECT_TRUE(parser.is_tool_script());
	const P::ClassNode *c = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_EQ(c->base_type.native_type, StringName("Reference"));
	ASSERT_EQ(c->signals.size(), 1);
	// The declaration ends in a trailing comma, `hit(a, b,)`, which must not count as a third
	// argument.
	EXPECT_EQ(c->signals[0].arguments.size(), 2);
	EXPECT_EQ(int(static_cast<const P::ConstantNode *>(c->constant_expressions["SPEED"].expression)->value), 10);
	// The values of an enum without a name become constants of the class itself. Counting goes on
	// from the last given value: A is 0, B is set to 5, so C is 6.
	EXPECT_EQ(int(static_cast<const P::ConstantNode *>(c->constant_expressions["C"].expression)->value), 6);
	// A named enum is one constant that holds a dictionary from name to value. UP is 0 and DOWN is
	// set to 5, so LEFT is 6.
	Dictionary dir = static_cast<const P::ConstantNode *>(c->constant_expressions["Dir"].expression)->value;
	EXPECT_EQ(int(dir["LEFT"]), 6);

	// The hint is held as an int so that a row can give a plain number besides the named hint
	// constants.
	struct ExportCase {
		const char *name;
		Variant::Type type;
		int hint;
		const char *hint_string;
	};
	// Hint arguments end up joined by commas without the spaces of the source: `-1, 1, 0.25`
	// becomes "-1,1,0.25". The last row has no type in its export, so INT comes from its value 3.
	const ExportCase exports[] = {
		{ "a", Variant::INT, PROPERTY_HINT_RANGE, "0,10" },
		{ "b", Variant::REAL, PROPERTY_HINT_RANGE, "-1,1,0.25" },
		{ "c", Variant::ARRAY, 24, "2/1:0,10" },
		{ "d", Variant::STRING, PROPERTY_HINT_ENUM, "x,y" },
		{ "e", Variant::INT, PROPERTY_HINT_NONE, "" },
	};
	for (const ExportCase &e : exports) {
		// Without this flag, a variable missing from the class would skip the comparisons inside
		// the loop and the row would pass.
		bool found = false;
		for (int i = 0; i < c->variables.size(); i++) {
			if (c->variables[i].identifier == StringName(e.name)) {
				found = true;
				EXPECT_EQ(c->variables[i].export_info.type, e.type) << e.name;
				EXPECT_EQ(int(c->variables[i].export_info.hint), e.hint) << e.name;
				EXPECT_EQ(parsed_utf8(c->variables[i].export_info.hint_string), e.hint_string) << e.name;
			}
		}
		EXPECT_TRUE(found) << e.name;
	}
	// The three are r, set_plain and get_plain, in source order. `remote` applies only to the
	// function it stands before, so index 0 is remote and index 1 is back to disabled.
	ASSERT_EQ(c->functions.size(), 3);
	EXPECT_EQ(c->functions[0]->rpc_mode, MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(c->functions[1]->rpc_mode, MultiplayerAPI::RPC_MODE_DISABLED);
	ASSERT_EQ(c->subclasses.size(), 1);
	EXPECT_EQ(c->subclasses[0]->owner, c);
}

TEST(ROVozazuParserTest, ExportHintErrors) {
	const ErrorCase cases[] = {
		{ "export(float, 0, 1, 0.1, 2) var c\n", "Expected ')' or ',' after export hint.", 1 },
		{ "export(String, DIR, GLOBAL) var d\n", "Global filesystem hints may only be used in tool scripts.", 1 },
		{ "export(String, FILE, \"*.png\", GLOBAL) var d\n", "Expected ')' in hint.", 1 },
		{ "export(Color, HSV) var c\n", "Color type hint expects RGB or RGBA as hints", 1 },
		{ "export(Vector2, 1) var v\n", "Type 'Vector2' can't take hints.", 1 },
		{ "export(Object) var o\n", "Can't export raw object type.", 1 },
		{ "export var f\n", "Type-less export needs a constant expression assigned to infer type.", 2 },
		{ "export var g = null\n", "Can't accept a null constant expression for inferring export type.", 2 },
		{ "export func f():\n\tpass\n", "Expected 'var', 'onready', 'remote', 'master', 'puppet', 'sync', 'remotesync', 'mastersync', 'puppetsync'.", 1 },
	};
	for (const ErrorCase &c : cases) {
		Parsed r = parse(c.source);
		EXPECT_EQ(r.error, ERR_PARSE_ERROR) << c.source;
		EXPECT_EQ(r.message, c.message) << c.source;
		EXPECT_EQ(r.line, c.line) << c.message;
	}
}

// Recursive code over a tree uses stack in proportion to its depth, so the parser refuses input
// beyond a fixed depth with an ordinary error. Three shapes are tried, because depth can come from
// brackets, from operators or from blocks, and all three must end in the same message.
TEST(ROVozazuParserTest, NestingIsBounded) {
	std::string deep = "func f():\n\treturn ";
	for (int i = 0; i < 2000; i++) {
		deep += "(";
	}
	deep += "1";
	for (int i = 0; i < 2000; i++) {
		deep += ")";
	}
	Parsed r = parse(String(deep.c_str()));
	EXPECT_EQ(r.error, ERR_PARSE_ERROR);
	EXPECT_EQ(r.message, "Code is nested too deeply (more than 512 levels).");
	EXPECT_EQ(r.line, 2);

	// The text has no brackets, but subtraction and addition group to the left, so a + a + a is
	// ADD(ADD(a, a), a). With 5000 additions the tree would be about 5000 levels deep, although
	// the source looks flat.
	std::string chain = "func f(a):\n\treturn a";
	for (int i = 0; i < 5000; i++) {
		chain += " + a";
	}
	r = parse(String(chain.c_str()));
	EXPECT_EQ(r.error, ERR_PARSE_ERROR);
	EXPECT_EQ(r.message, "Code is nested too deeply (more than 512 levels).");

	// Each round adds one `if` and one more tab, which gives 600 blocks nested in one another. The
	// final pass takes the deepest indentation, so the script is well formed apart from its depth.
	std::string blocks = "func f(a):\n";
	std::string indent = "\t";
	for (int i = 0; i < 600; i++) {
		blocks += indent + "if a:\n";
		indent += "\t";
	}
	blocks += indent + "pass\n";
	r = parse(String(blocks.c_str()));
	EXPECT_EQ(r.error, ERR_PARSE_ERROR);
	EXPECT_EQ(r.message, "Code is nested too deeply (more than 512 levels).");
}

// Source text and compiled tokens are two ways into the same parser. The printed bodies are
// compared with each other instead of with a fixed text, so this test keeps holding when the tree
// format changes; the tables above pin the format itself.
TEST(ROVozazuParserTest, CompiledTokensGiveTheSameTree) {
	const char *sources[] = {
		"func f(a, b):\n\tvar x = a + b * 2\n\tif x > 3:\n\t\treturn [x, {\"k\": $A/B}]\n\treturn null\n",
		"func f(x):\n\tmatch x:\n\t\t[var a, ..]:\n\t\t\treturn a\n\t\t_:\n\t\t\treturn 0\n",
	};
	for (const char *s : sources) {
		Parsed text = parse(s);
		ASSERT_EQ(text.error, OK) << s << text.message;
		P parser;
		ASSERT_EQ(parser.parse_bytecode(ROVozazuTokenizerBuffer::parse_code_string(s)), OK) << parsed_utf8(parser.get_error());
		const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(parser.get_parse_tree()));
		ASSERT_TRUE(f);
		EXPECT_EQ(print_block(f->body), text.body) << s;
	}
	P parser;
	Vector<uint8_t> damaged = ROVozazuTokenizerBuffer::parse_code_string(sources[0]);
	// Cutting three bytes off the end of a buffer that parsed well above leaves one that stops in
	// the middle of its data. It must give a parse error and not a shorter tree.
	damaged.resize_shrink(damaged.size() - 3);
	::tandu_test::ReportCapture capture;
	EXPECT_EQ(parser.parse_bytecode(damaged), ERR_PARSE_ERROR);
	// The callers put "Parse Error: " before the parser's text.
	EXPECT_EQ(parsed_utf8(parser.get_error()), "Invalid compiled-token file.");
}

// Calls the same parser three times to show that nothing is carried over: after a failed parse, an
// empty source gives OK, an empty error text and a class node without functions.
TEST(ROVozazuParserTest, ParserIsReusableAndEmptySourceParses) {
	P parser;
	EXPECT_EQ(parser.parse("func f(:\n"), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.parse(""), OK);
	EXPECT_EQ(parsed_utf8(parser.get_error()), "");
	const P::ClassNode *c = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_EQ(c->functions.size(), 0);
	EXPECT_FALSE(parser.is_tool_script());

	EXPECT_EQ(parser.parse("extends \"base.tu\"\n", "res://dir", true, "", false, nullptr, true), OK);
	ASSERT_EQ(parser.get_dependencies().size(), 1);
	EXPECT_EQ(parsed_utf8(parser.get_dependencies().front()->get()), "res://dir/base.tu");
}

// Every declaration and statement form in one script, in text and in
// compiled tokens.
TEST(ROVozazuParserTest, WholeScriptParses) {
	// The tabs inside the raw string are the script's indentation and so part of the test. An
	// editor that turns them into spaces would change the input.
	const char *source = R"SCRIPT(tool
extends Reference
class_name Sample, "res://icon.png"

signal hit(a, b)
const SPEED = 2 * 5
enum Dir {UP, DOWN = 5, LEFT}
enum {A, B = 5, C}
export(int, 0, 10, 2) var level = 3
export(String, FILE, "*.txt") var path
export(Array, int, 0, 10) var list
export var name = "x"
onready var child = $Child/"Leaf"
var typed: int = 2 setget set_typed, get_typed
remote var synced

class Inner extends Reference:
	var x := 1
	static func make():
		return 3

func _init().():
	pass

func set_typed(v):
	typed = v

func get_typed() -> int:
	return typed

func f(a, b := 2, c: float = 1.5) -> void:
	var d = [a, b, {"k": c, z = 1}]
	if a and not b or c > 1:
		d.append(a if b else c)
	elif a is Reference:
		return
	else:
		for i in range(10):
			continue
	while a < 10:
		a += 1
		a <<= 1
	match d:
		[var first, ..]:
			print(first)
		{"k": 1, ..}, 2, "three":
			pass
		_:
			yield(self, "hit")
	assert(a != 0)
	var node = get_node(@"Path") as Reference
	.f(1)
)SCRIPT";
	P parser;
	EXPECT_EQ(parser.parse(source), OK) << parsed_utf8(parser.get_error()) << " at line " << parser.get_error_line();
	// The same parser object is used again, so the tree checked below is the one built from the
	// compiled tokens. The text parse above is judged only by its error code.
	EXPECT_EQ(parser.parse_bytecode(ROVozazuTokenizerBuffer::parse_code_string(source)), OK) << parsed_utf8(parser.get_error());
	const P::ClassNode *c = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	EXPECT_EQ(c->name, StringName("Sample"));
	// The four are _init, set_typed, get_typed and f. The static function of Inner belongs to the
	// inner class and is not counted here.
	EXPECT_EQ(c->functions.size(), 4);
	// Exported, onready, setget and remote variables go into one list: level, path, list, name,
	// child, typed and synced.
	EXPECT_EQ(c->variables.size(), 7);
}

// The static type every expression gets, as the checking passes record it
// (with the type switch off, as a parse runs them).
TEST(ROVozazuParserTest, ExpressionTypes) {
	struct TypeCase {
		const char *expression;
		const char *type;
	};
	// "var" is the text of an expression without a known type. In the script below, a is an int
	// parameter, b an untyped one, K a constant and m a String member. An operation with b has no
	// known type, yet `b is int` is a bool whatever b holds, and `a if b else 2` is an int because
	// both results are.
	const TypeCase cases[] = {
		{ "a", "int" },
		{ "a + 1", "int" },
		{ "a + 1.5", "float" },
		{ "a / 2", "int" },
		{ "b", "var" },
		{ "b + 1", "var" },
		{ "[1]", "Array" },
		{ "{}", "Dictionary" },
		{ "\"x\" % [1]", "String" },
		// A self node keeps no type of its own; its type is worked out anew.
		{ "self", "var" },
		{ "Reference", "ROVozazuNativeClass" },
		{ "a as float", "float" },
		{ "b is int", "bool" },
		{ "a if b else 2", "int" },
		{ "-a", "int" },
		{ "not b", "var" },
		{ "K", "int" },
		{ "m", "String" },
		{ "Vector2(1, 2)", "Vector2" },
	};
	for (const TypeCase &c : cases) {
		P parser;
		String source = String("const K = 3\nvar m: String\nfunc f(a: int, b):\n\treturn ") + c.expression + "\n";
		ASSERT_EQ(parser.parse(source), OK) << c.expression << ": " << parsed_utf8(parser.get_error());
		const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(parser.get_parse_tree()));
		ASSERT_TRUE(f);
		const P::Node *ret = nullptr;
		for (const List<P::Node *>::Element *E = f->body->statements.front(); E; E = E->next()) {
			if (E->get()->type == P::Node::TYPE_CONTROL_FLOW) {
				ret = static_cast<const P::ControlFlowNode *>(E->get())->arguments[0];
			}
		}
		ASSERT_TRUE(ret) << c.expression;
		EXPECT_EQ(parsed_utf8(ret->get_datatype().to_string()), c.type) << c.expression;
	}
}

// What the parser records at a completion cursor (U+FFFF in the text).
TEST(ROVozazuParserTest, CompletionRecordsTheCursorPlace) {
	// The two text fields are the code on either side of the cursor. The cursor field is only the
	// part of the name typed before it: for `foo.ba` followed by `r()` it is "ba", not "bar". The
	// argument index counts from 0, and is_call tells that the name is followed by an opening
	// bracket.
	struct CompletionCase {
		const char *before;
		const char *after;
		P::CompletionType type;
		const char *cursor;
		int argument;
		bool is_call;
		int line;
	};
	const CompletionCase cases[] = {
		{ "func f(foo):\n\tfoo.ba", "r()\n", P::COMPLETION_INDEX, "ba", 0, true, 2 },
		{ "func f(foo):\n\tfoo.", "\n", P::COMPLETION_INDEX, "", 0, false, 2 },
		{ "func f(a):\n\tf(a, ", ")\n", P::COMPLETION_CALL_ARGUMENTS, "", 1, false, 2 },
		{ "func f(a):\n\tvar n = $Pa", "\n", P::COMPLETION_GET_NODE, "Pa", 0, false, 2 },
		{ "var x: ", "\n", P::COMPLETION_TYPE_HINT, "", 0, false, 1 },
		{ "func ", "\n", P::COMPLETION_FUNCTION_DECLARATION, "", 0, false, 1 },
	};
	for (const CompletionCase &c : cases) {
		String code = String(c.before);
		code += CharType(0xFFFF);
		code += String(c.after);
		P parser;
		// The return value is not looked at, because code cut off at a cursor, such as `func `
		// with nothing after it, need not parse. What counts is the place recorded on the way.
		parser.parse(code, "", false, "", true);
		EXPECT_EQ(parser.get_completion_type(), c.type) << c.before;
		EXPECT_EQ(parsed_utf8(parser.get_completion_cursor()), c.cursor) << c.before;
		EXPECT_EQ(parser.get_completion_argument_index(), c.argument) << c.before;
		EXPECT_EQ(parser.get_completion_identifier_is_function(), c.is_call) << c.before;
		EXPECT_EQ(parser.get_completion_line(), c.line) << c.before;
	}
	// A parse without a cursor records nothing.
	P parser;
	parser.parse("func f():\n\tpass\n", "", false, "", true);
	EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_NONE);
	EXPECT_EQ(parser.get_completion_node(), nullptr);
}

// Tests that compile the scripts a parse refers to: the language and its
// global names are there for the compiler.
class ROVozazuParserWithScripts : public ::testing::Test {
protected:
	// Runs once for the whole fixture and not before each test, so the tests share one language
	// instance along with its global names. Registration comes first, and init() is then called on
	// the language singleton.
	static void SetUpTestSuite() {
		register_rovozazu_types();
		ROVozazuLanguage::get_singleton()->init();
	}
	static void TearDownTestSuite() {
		unregister_rovozazu_types();
	}
};

// A name found nowhere else is an autoloaded script when a setting
// "autoload/<name>" (or one below it) holds its path, with or without the
// "*" and "res://" in front; the first setting whose script loads wins.
TEST_F(ROVozazuParserWithScripts, AutoloadedNamesAreTypedByTheirScript) {
	// Settings are created only when the process has none, and only then deleted at the end;
	// settings made by someone else are left in place. The singleton is read again on the next
	// line because it may have just been created.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Held in the resource cache under its path, so loading it reads no file.
	Ref<ROVozazu> single;
	single.instance();
	single->set_source_code("var hits = 0\n");
	ASSERT_EQ(single->reload(), OK);
	single->set_path("res://autoload_single.tu");

	struct Setting {
		const char *name;
		const char *value;
	};
	struct AutoloadCase {
		std::vector<Setting> settings;
		const char *type; // Null: the name is not declared.
	};
	// The row with "Singles" and "Sing" guards the comparison in both directions: neither a longer
	// nor a shorter setting name may stand for Single. In the row with two settings where the
	// first path has no script, the search must go on to the second one.
	const AutoloadCase cases[] = {
		{ { { "autoload/Single", "*res://autoload_single.tu" } }, "autoload_single.tu" },
		{ { { "autoload/Single", "autoload_single.tu" } }, "autoload_single.tu" },
		{ { { "autoload/Single/below", "*autoload_single.tu" } }, "autoload_single.tu" },
		{ { { "autoload/Singles", "*res://autoload_single.tu" }, { "autoload/Sing", "*res://autoload_single.tu" } }, nullptr },
		{ { { "other/Single", "*res://autoload_single.tu" } }, nullptr },
		{ { { "autoload/Single", "*res://autoload_missing.tu" }, { "autoload/Single/next", "*res://autoload_single.tu" } }, "autoload_single.tu" },
		{ { { "autoload/Single", "*res://autoload_missing.tu" } }, nullptr },
	};
	for (const AutoloadCase &c : cases) {
		for (const Setting &setting : c.settings) {
			settings->set(setting.name, setting.value);
		}
		P parser;
		Error error;
		{
			tandu_test::ReportCapture capture;
			error = parser.parse("func f():\n\treturn Single\n");
		}
		const std::string first = c.settings[0].name;
		if (c.type) {
			ASSERT_EQ(error, OK) << first << ": " << parsed_utf8(parser.get_error());
			const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(parser.get_parse_tree()));
			ASSERT_TRUE(f);
			const P::Node *ret = nullptr;
			for (const List<P::Node *>::Element *E = f->body->statements.front(); E; E = E->next()) {
				if (E->get()->type == P::Node::TYPE_CONTROL_FLOW) {
					ret = static_cast<const P::ControlFlowNode *>(E->get())->arguments[0];
				}
			}
			ASSERT_TRUE(ret) << first;
			EXPECT_EQ(parsed_utf8(ret->get_datatype().to_string()), c.type) << first;
		} else {
			EXPECT_NE(error, OK) << first;
			EXPECT_EQ(parsed_utf8(parser.get_error()), "Identifier 'Single' is not declared in the current scope.") << first;
			EXPECT_EQ(parser.get_error_line(), 2) << first;
		}
		// Setting a null value clears the entry, so that a row expecting an undeclared name does
		// not find a script left by the row before.
		for (const Setting &setting : c.settings) {
			settings->set(setting.name, Variant());
		}
	}
	if (own_settings) {
		memdelete(own_settings);
	}
}

// The expression a script's first function returns.
const P::Node *returned_expression(const P &p_parser) {
	const P::FunctionNode *f = first_function(static_cast<const P::ClassNode *>(p_parser.get_parse_tree()));
	if (!f) {
		return nullptr;
	}
	const P::Node *ret = nullptr;
	for (const List<P::Node *>::Element *E = f->body->statements.front(); E; E = E->next()) {
		if (E->get()->type == P::Node::TYPE_CONTROL_FLOW) {
			ret = static_cast<const P::ControlFlowNode *>(E->get())->arguments[0];
		}
	}
	return ret;
}

// A name that stands for a script, as a global script class (used as a type,
// or as a value) or as an autoloaded object: a script of this language is
// typed by its compiled tables and its class name, any other script as a
// plain script; one that failed to compile or that loads nothing is refused.
TEST_F(ROVozazuParserWithScripts, NamesOfScriptsAreTypedByTheScriptsKind) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	// Each held in the resource cache under its path, so loading reads no file.
	Ref<ROVozazu> good;
	good.instance();
	good->set_source_code("class_name Shot\nconst SPEED = 3\nvar hits = 0\n");
	ASSERT_EQ(good->reload(), OK);
	good->set_path("res://names_good.tu");
	Ref<ROVozazu> broken;
	broken.instance();
	// The source is malformed on purpose. The script object exists and gets a path, but has no
	// compiled form, which is a different case from a path where nothing can be loaded, and the
	// table expects a different message for each.
	broken->set_source_code("func (\n");
	{
		tandu_test::ReportCapture capture;
		EXPECT_NE(broken->reload(), OK);
	}
	ASSERT_FALSE(broken->is_valid());
	broken->set_path("res://names_broken.tu");
	Ref<tandu_test::StubScript> other;
	other.instance();
	other->set_path("res://names_other.stub");

	enum Form {
		GLOBAL_VALUE, // the global class named in an expression
		GLOBAL_TYPE, // the global class as a declared type
		AUTOLOAD, // the autoloaded object
	};
	// A row either expects a type or an error. When the error is set, kind and text are not read,
	// so UNRESOLVED there is only a filler.
	struct NameCase {
		Form form;
		const char *path;
		P::DataType::Kind kind; // What the name types as, when no error.
		const char *text;
		// Or the error, with its line: a global class used as a value is
		// refused at the token the checks stand on, the end of the text.
		const char *error;
		int line;
	};
	// The stub script prints as its class name, StubScript, when the global class is used as a
	// value, but as its file name when it is a declared type or an autoload. The script of this
	// language prints as Shot in all three forms, from its class_name.
	const NameCase cases[] = {
		{ GLOBAL_VALUE, "res://names_good.tu", P::DataType::ROVOZAZU, "Shot", nullptr, 0 },
		{ GLOBAL_VALUE, "res://names_other.stub", P::DataType::SCRIPT, "StubScript", nullptr, 0 },
		{ GLOBAL_VALUE, "res://names_broken.tu", P::DataType::UNRESOLVED, nullptr, "Class 'Shot' could not be fully loaded (script error or cyclic dependency).", 6 },
		{ GLOBAL_VALUE, "res://names_missing.tu", P::DataType::UNRESOLVED, nullptr, "Class 'Shot' was found in global scope but its script could not be loaded.", 6 },
		{ GLOBAL_TYPE, "res://names_good.tu", P::DataType::ROVOZAZU, "Shot", nullptr, 0 },
		{ GLOBAL_TYPE, "res://names_other.stub", P::DataType::SCRIPT, "names_other.stub", nullptr, 0 },
		{ GLOBAL_TYPE, "res://names_broken.tu", P::DataType::UNRESOLVED, nullptr, "Class 'Shot' could not be fully loaded (script error or cyclic dependency).", 3 },
		{ GLOBAL_TYPE, "res://names_missing.tu", P::DataType::UNRESOLVED, nullptr, "Class 'Shot' was found in global scope but its script could not be loaded.", 3 },
		{ AUTOLOAD, "*res://names_good.tu", P::DataType::ROVOZAZU, "Shot", nullptr, 0 },
		{ AUTOLOAD, "*res://names_other.stub", P::DataType::SCRIPT, "names_other.stub", nullptr, 0 },
		{ AUTOLOAD, "*res://names_broken.tu", P::DataType::UNRESOLVED, nullptr, "Couldn't fully load singleton script 'Shot' (possible cyclic reference or parse error).", 3 },
		{ AUTOLOAD, "*res://names_missing.tu", P::DataType::UNRESOLVED, nullptr, "Identifier 'Shot' is not declared in the current scope.", 3 },
	};
	for (const NameCase &c : cases) {
		const std::string what = std::to_string(int(c.form)) + " " + c.path;
		if (c.form == AUTOLOAD) {
			settings->set("autoload/Shot", c.path);
		} else {
			// The language is registered as "ROVozazu" for the stub as well, and that row still
			// expects the kind SCRIPT. The kind therefore has to come from the script that is
			// loaded and not from the registered language name.
			ScriptServer::add_global_class("Shot", "Reference", "ROVozazu", c.path);
		}
		// The name stands on line 3; the text ends on line 6.
		const char *source = c.form == GLOBAL_TYPE ? "func f():\n\tpass\n\tvar s: Shot\n\treturn s\nvar after = 1\n"
												   : "func f():\n\tpass\n\treturn Shot\n\nvar after = 1\n";
		P parser;
		Error error;
		{
			tandu_test::ReportCapture capture;
			error = parser.parse(source);
		}
		if (c.error) {
			EXPECT_NE(error, OK) << what;
			EXPECT_EQ(parsed_utf8(parser.get_error()), c.error) << what;
			EXPECT_EQ(parser.get_error_line(), c.line) << what;
		} else {
			ASSERT_EQ(error, OK) << what << ": " << parsed_utf8(parser.get_error());
			const P::Node *ret = returned_expression(parser);
			ASSERT_TRUE(ret) << what;
			const P::DataType &type = ret->get_datatype();
			EXPECT_TRUE(type.has_type) << what;
			EXPECT_EQ(type.kind, c.kind) << what;
			// Naming the global class in an expression gives the class itself, a meta type. A
			// variable declared with it, or the autoloaded object, is an instance and must not be
			// marked so.
			EXPECT_EQ(type.is_meta_type, c.form == GLOBAL_VALUE) << what;
			EXPECT_EQ(parsed_utf8(type.to_string()), c.text) << what;
		}
		// The name Shot is used by every row, once as a setting and once as a global class. It is
		// taken out again so that the next row finds only its own entry.
		if (c.form == AUTOLOAD) {
			settings->set("autoload/Shot", Variant());
		} else {
			ScriptServer::remove_global_class("Shot");
		}
	}
	if (own_settings) {
		memdelete(own_settings);
	}
}

// A script of another language that publishes one constant, one property
// and one method.
class PublishingScript : public tandu_test::StubScript {
public:
	StringName get_instance_base_type() const override { return "Reference"; }
	void get_constants(Map<StringName, Variant> *p_constants) override { (*p_constants)["LIMIT"] = 7; }
	void get_script_property_list(List<PropertyInfo> *p_list) const override { p_list->push_back(PropertyInfo(Variant::INT, "size")); }
	MethodInfo get_method_info(const StringName &p_method) const override {
		// An empty MethodInfo is the answer for an unknown method. The row calling `p.volume()`
		// depends on this and expects no known type rather than an error.
		if (p_method != StringName("area")) {
			return MethodInfo();
		}
		MethodInfo mi("area");
		mi.return_value.type = Variant::REAL;
		mi.id = 1;
		return mi;
	}
};

// Members, methods and named types reached through a loaded script: a script
// of this language by its compiled tables (typed members, return types,
// inner classes), any other by what its interface publishes; also when the
// script is the base the class nodes of the file end in.
TEST_F(ROVozazuParserWithScripts, MembersOfLoadedScriptsAreTyped) {
	Ref<ROVozazu> shot;
	shot.instance();
	// `hits` has a value but no declared type, while `holder` is declared as Reference. The table
	// uses the pair to show that only a declaration types a member: s.hits is "var" although it
	// starts as 0. The constant SPEED, in contrast, is typed by its value.
	shot->set_source_code("class_name Shot\nconst SPEED = 3\nvar hits = 0\nvar holder: Reference\n"
						  "class Bullet:\n\tvar damage = 1\n"
						  "func speed() -> int:\n\treturn SPEED\n"
						  "static func make() -> String:\n\treturn \"\"\n");
	ASSERT_EQ(shot->reload(), OK);
	shot->set_path("res://members_shot.tu");
	Ref<PublishingScript> plain;
	plain.instance();
	plain->set_path("res://members_plain.stub");
	ScriptServer::add_global_class("Shot", "Reference", "ROVozazu", "res://members_shot.tu");
	ScriptServer::add_global_class("Plain", "Reference", "Stub", "res://members_plain.stub");

	struct MemberCase {
		const char *source; // Its first function returns the expression.
		const char *type; // Or null: the parse fails with this error.
		const char *error;
	};
	// The rows reach the same script in three ways: through a variable of its type, through the
	// class name itself and through `extends`. The class name gives constants, static functions
	// and inner classes but no member variables, so Shot.holder has no known type while s.holder
	// is a Reference.
	const MemberCase cases[] = {
		{ "func f():\n\tvar s: Shot\n\treturn s.holder\n", "Reference", nullptr },
		{ "func f():\n\tvar s: Shot\n\treturn s.hits\n", "var", nullptr },
		{ "func f():\n\tvar s: Shot\n\treturn s.speed()\n", "int", nullptr },
		{ "func f():\n\treturn Shot.make()\n", "String", nullptr },
		{ "func f():\n\treturn Shot.SPEED\n", "int", nullptr },
		// Member variables are not found on the script used as a type.
		{ "func f():\n\treturn Shot.holder\n", "var", nullptr },
		{ "extends Shot\nfunc f():\n\treturn holder\n", "Reference", nullptr },
		{ "extends Shot\nfunc f():\n\treturn speed()\n", "int", nullptr },
		{ "func f():\n\tvar b: Shot.Bullet\n\treturn b\n", "Bullet", nullptr },
		{ "extends Shot\nfunc f():\n\tvar b: Bullet\n\treturn b\n", "Bullet", nullptr },
		{ "func f():\n\tvar b: Shot.Missing\n\treturn b\n", nullptr,
				"Identifier 'Missing' is not a valid type (not a script or class), or could not be found on base 'Shot'." },
		{ "func f():\n\tvar p: Plain\n\treturn p.size\n", "int", nullptr },
		{ "func f():\n\treturn Plain.LIMIT\n", "int", nullptr },
		{ "func f():\n\tvar p: Plain\n\treturn p.area()\n", "float", nullptr },
		{ "func f():\n\tvar p: Plain\n\treturn p.volume()\n", "var", nullptr },
		// A class constant of the name that holds no script is no type,
		// though an enclosing class has an inner class of that name.
		{ "func f():\n\treturn 0\nclass Bullet:\n\tvar z = 0\nclass In:\n\tconst Bullet = 3\n\tvar b: Bullet\n", nullptr,
				"Identifier 'Bullet' is not a valid type (not a script or class), or could not be found on base 'self'." },
	};
	for (const MemberCase &c : cases) {
		P parser;
		Error error;
		{
			tandu_test::ReportCapture capture;
			error = parser.parse(c.source);
		}
		if (!c.type) {
			EXPECT_NE(error, OK) << c.source;
			EXPECT_EQ(parsed_utf8(parser.get_error()), c.error) << c.source;
			continue;
		}
		// The checks here are EXPECT and not ASSERT, as an ASSERT would leave the test at once and
		// skip the removal of the two global classes below. That is also why the tree is read only
		// after a successful parse and the node tested before use.
		EXPECT_EQ(error, OK) << c.source << ": " << parsed_utf8(parser.get_error());
		const P::Node *ret = error == OK ? returned_expression(parser) : nullptr;
		EXPECT_TRUE(ret) << c.source;
		if (ret) {
			EXPECT_EQ(parsed_utf8(ret->get_datatype().to_string()), c.type) << c.source;
		}
	}
	ScriptServer::remove_global_class("Shot");
	ScriptServer::remove_global_class("Plain");
}

// A script of another language whose own class has an integer constant that
// the class of its instances lacks.
class StampedScript : public tandu_test::StubScript {
	TDCLASS(StampedScript, tandu_test::StubScript);

public:
	enum {
		FORMAT_VERSION = 3
	};
	StringName get_instance_base_type() const override { return "Reference"; }

protected:
	// The enum alone is visible only to C++ code. Binding it is what lets the parser find the
	// constant by name through the class's registered data.
	static void _bind_methods() { BIND_CONSTANT(FORMAT_VERSION); }
};

// A script used as a type names the script resource too: after the members
// of its instances come its own class's constants and properties; a value of
// the script's type has only the instance members.
TEST_F(ROVozazuParserWithScripts, ScriptUsedAsATypeNamesTheScriptsOwnMembers) {
	Ref<StampedScript> stamped;
	stamped.instance();
	stamped->set_path("res://members_stamped.stub");
	Ref<ROVozazu> shot;
	shot.instance();
	shot->set_source_code("const SPEED = 3\nvar hits = 0\n");
	ASSERT_EQ(shot->reload(), OK);
	shot->set_path("res://own_members_shot.tu");
	ScriptServer::add_global_class("Stamped", "Reference", "Stub", "res://members_stamped.stub");
	ScriptServer::add_global_class("OwnShot", "Reference", "ROVozazu", "res://own_members_shot.tu");

	struct Case {
		const char *source; // Its first function returns the expression.
		const char *type;
	};
	// The first two rows differ only in going through the class name or through a value of that
	// type: FORMAT_VERSION is an int on Stamped, and unknown on s, which is an instance. An
	// unknown name is no error in either case, it just has no static type.
	const Case cases[] = {
		{ "func f():\n\treturn Stamped.FORMAT_VERSION\n", "int" },
		{ "func f():\n\tvar s: Stamped\n\treturn s.FORMAT_VERSION\n", "var" },
		{ "func f():\n\treturn Stamped.NOT_A_MEMBER\n", "var" },
		// The script's constant comes first; its resource properties have
		// getters, so their values' types are not known.
		{ "func f():\n\treturn OwnShot.SPEED\n", "int" },
		{ "func f():\n\treturn OwnShot.resource_name\n", "var" },
	};
	for (const Case &c : cases) {
		P parser;
		ASSERT_EQ(parser.parse(c.source), OK) << c.source << ": " << parsed_utf8(parser.get_error());
		const P::Node *ret = returned_expression(parser);
		ASSERT_TRUE(ret) << c.source;
		EXPECT_EQ(parsed_utf8(ret->get_datatype().to_string()), c.type) << c.source;
	}
	ScriptServer::remove_global_class("Stamped");
	ScriptServer::remove_global_class("OwnShot");
}

// Keywords that may serve as names do so quietly.
TEST(ROVozazuParserTest, KeywordsUsableAsNames) {
	P parser;
	// The outer macro covers the whole parse, so a warning about a keyword used as a name would
	// fail the test even if the result were OK. The `var` before the second parameter is accepted
	// and is not part of its name, which the check on "sync" below confirms.
	EXPECT_NO_REPORT(EXPECT_EQ(parser.parse("func f(remote, var sync):\n\treturn remote\nsignal hit(tool, setget)\n"), OK));
	const P::ClassNode *c = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	ASSERT_EQ(c->functions.size(), 1);
	EXPECT_EQ(c->functions[0]->arguments[0], StringName("remote"));
	EXPECT_EQ(c->functions[0]->arguments[1], StringName("sync"));
	ASSERT_EQ(c->signals.size(), 1);
	EXPECT_EQ(c->signals[0].arguments[1], StringName("setget"));
}

} // namespace
