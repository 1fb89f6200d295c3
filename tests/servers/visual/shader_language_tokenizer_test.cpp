/*
 * Checks the tokenizer of ShaderLanguage and the static lookups around it. Most tests walk a table
 * of rows and hand each text to token_debug, which prints one token per line behind its source
 * line number, so that a whole stream compares as one string. The malformed texts are run the same
 * way, but there the result is read from the error text and error line left in the object. The
 * later tests call static functions and tables that need no parse.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shader_test;

namespace {

// The number before each name in tokens is the source line, counted from 1. Every token ends in a
// newline, the last one too, so a row without the final newline fails.
struct TokenCase {
	const char *text;
	const char *tokens; // token_debug's lines
};

// Each text's token stream as token_debug prints it.
const TokenCase token_cases[] = {
	{ "float a;", "1: TYPE_FLOAT\n1: IDENTIFIER(a)\n1: SEMICOLON\n" },
	{ "a^=b", "1: IDENTIFIER(a)\n1: OP_ASSIGN_BIT_XOR\n1: IDENTIFIER(b)\n" },
	{ "a^b", "1: IDENTIFIER(a)\n1: OP_BIT_XOR\n1: IDENTIFIER(b)\n" },
	{ "<<=", "1: OP_ASSIGN_SHIFT_LEFT\n" },
	{ "<<", "1: OP_SHIFT_LEFT\n" },
	{ "&&=", "1: OP_AND\n1: OP_ASSIGN\n" },
	{ "== != < <= > >= && || ! + - * / % << >> = += -= *= /= %= <<= >>= &= |= ^= & | ^ ~ ++ --",
	  "1: OP_EQUAL\n1: OP_NOT_EQUAL\n1: OP_LESS\n1: OP_LESS_EQUAL\n1: OP_GREATER\n1: OP_GREATER_EQUAL\n1: OP_AND\n1: OP_OR\n1: OP_NOT\n"
	  "1: OP_ADD\n1: OP_SUB\n1: OP_MUL\n1: OP_DIV\n1: OP_MOD\n1: OP_SHIFT_LEFT\n1: OP_SHIFT_RIGHT\n1: OP_ASSIGN\n1: OP_ASSIGN_ADD\n"
	  "1: OP_ASSIGN_SUB\n1: OP_ASSIGN_MUL\n1: OP_ASSIGN_DIV\n1: OP_ASSIGN_MOD\n1: OP_ASSIGN_SHIFT_LEFT\n1: OP_ASSIGN_SHIFT_RIGHT\n"
	  "1: OP_ASSIGN_BIT_AND\n1: OP_ASSIGN_BIT_OR\n1: OP_ASSIGN_BIT_XOR\n1: OP_BIT_AND\n1: OP_BIT_OR\n1: OP_BIT_XOR\n1: OP_BIT_INVERT\n"
	  "1: OP_INCREMENT\n1: OP_DECREMENT\n" },
	{ "?:;,()[]{}.", "1: QUESTION\n1: COLON\n1: SEMICOLON\n1: COMMA\n1: PARENTHESIS_OPEN\n1: PARENTHESIS_CLOSE\n1: BRACKET_OPEN\n1: BRACKET_CLOSE\n1: CURLY_BRACKET_OPEN\n1: CURLY_BRACKET_CLOSE\n1: PERIOD\n" },
	{ "v.xy", "1: IDENTIFIER(v)\n1: PERIOD\n1: IDENTIFIER(xy)\n" },
	// Numbers: suffixes, exponents and a leading period.
	{ "42 1. .5 1.5e3 2e-3 2e+3 1.0f 2f 0.25", "1: INT_CONSTANT(42)\n1: REAL_CONSTANT(1)\n1: REAL_CONSTANT(0.5)\n1: REAL_CONSTANT(1500)\n1: REAL_CONSTANT(0.002)\n1: REAL_CONSTANT(2000)\n1: REAL_CONSTANT(1)\n1: REAL_CONSTANT(2)\n1: REAL_CONSTANT(0.25)\n" },
	{ "1E5", "1: INT_CONSTANT(1)\n1: IDENTIFIER(E5)\n" },
	// A sign without an exponent before it is the next token.
	{ "1-2", "1: INT_CONSTANT(1)\n1: OP_SUB\n1: INT_CONSTANT(2)\n" },
	{ "1.5+2", "1: REAL_CONSTANT(1.5)\n1: OP_ADD\n1: INT_CONSTANT(2)\n" },
	{ "1e5 -3", "1: REAL_CONSTANT(100000)\n1: OP_SUB\n1: INT_CONSTANT(3)\n" },
	// Keywords are whole words, case-sensitive.
	{ "do switch case Float floats vec4 sampler2DArray shader_type hint_range",
	  "1: CF_DO\n1: CF_SWITCH\n1: CF_CASE\n1: IDENTIFIER(Float)\n1: IDENTIFIER(floats)\n1: TYPE_VEC4\n1: TYPE_SAMPLER2DARRAY\n1: SHADER_TYPE\n1: HINT_RANGE\n" },
	// Comments, and lines counted inside them.
	{ "a // b\n/* c\nd */ e", "1: IDENTIFIER(a)\n3: IDENTIFIER(e)\n" },
	{ "a/b/=c", "1: IDENTIFIER(a)\n1: OP_DIV\n1: IDENTIFIER(b)\n1: OP_ASSIGN_DIV\n1: IDENTIFIER(c)\n" },
	{ "a\r\n\tb", "1: IDENTIFIER(a)\n2: IDENTIFIER(b)\n" },
	// A character 0 ends the text.
	{ "a b", "1: IDENTIFIER(a)\n" },
};

TEST(ShaderTokenizer, TextsGiveTheirTokenStreams) {
	for (const TokenCase &c : token_cases) {
		ShaderLanguage sl;
		std::string text = c.text;
		String code = String::utf8(text.c_str());
		// The row "a b" only marks the case: a zero written into the table's literal would end the
		// C string there. The string is therefore built here with three characters, and the middle
		// one is overwritten with 0. Only the first identifier may come out, although a "b"
		// follows. Another row with the text "a b" would get the same treatment.
		if (text == "a b") {
			code = String("a") + String::chr('\x01') + "b";
			code[1] = 0;
		}
		EXPECT_EQ(u8(sl.token_debug(code)), c.tokens) << c.text;
	}
}

// with_cursor turns each "|" into the character 0xFFFF, so a "|" in this text cannot stand for the
// bit operator. That one is covered in the token table.
TEST(ShaderTokenizer, TheCursorMarkIsAToken) {
	ShaderLanguage sl;
	EXPECT_EQ(u8(sl.token_debug(with_cursor("a|b"))), "1: IDENTIFIER(a)\n1: CURSOR\n1: IDENTIFIER(b)\n");
}

// The line is the one where the error is met, counted from 1. In "\n\na #" two newlines come
// before the "#", which gives 3.
struct ErrorCase {
	const char *text;
	const char *error;
	int line;
};

// The first error ends the stream; the tokenizer's own message wins.
const ErrorCase error_cases[] = {
	{ "1.0.x", "Invalid numeric constant", 1 },
	{ "1.5.2", "Invalid numeric constant", 1 },
	{ "3fe", "Invalid numeric constant", 1 },
	{ "0x1F", "Invalid (hexadecimal) numeric constant - Not supported", 1 },
	{ "0xx", "Invalid numeric constant", 1 },
	{ "1e", "Invalid (float) numeric constant", 1 },
	{ "1e-", "Invalid (float) numeric constant", 1 },
	// After an exponent a sign stays in the number wherever it stands.
	{ "1e+-2", "Invalid numeric constant", 1 },
	{ "2e3+1", "Invalid (float) numeric constant", 1 },
	{ "1e5-3", "Invalid (float) numeric constant", 1 },
	{ "1.5e-3-x", "Invalid numeric constant", 1 },
	{ "1.5e3.0", "Invalid numeric constant", 1 },
	{ "1e5f", "Invalid numeric constant", 1 },
	{ "2f3", "Invalid numeric constant", 1 },
	{ "\n\na #", "Tokenizer: Unknown character #35: '#'", 3 },
	{ "\f", "Tokenizer: Unknown character #12", 1 },
	{ "\xc3\xa9", "Tokenizer: Unknown character #233: '\xc3\xa9'", 1 },
};

TEST(ShaderTokenizer, MalformedTextGivesTheFirstErrorWithItsLine) {
	for (const ErrorCase &c : error_cases) {
		ShaderLanguage sl;
		// The printed stream is dropped here. The call is made for the error state it leaves in
		// sl, and a new object for each row keeps an earlier error from showing up in a later one.
		sl.token_debug(String::utf8(c.text));
		EXPECT_EQ(u8(sl.get_error_text()), c.error) << c.text;
		EXPECT_EQ(sl.get_error_line(), c.line) << c.text;
	}
}

TEST(ShaderTokenizer, AnOpenCommentAtTheEndIsTheEndNotAnError) {
	ShaderLanguage sl;
	EXPECT_EQ(u8(sl.token_debug("a /* open\n")), "1: IDENTIFIER(a)\n");
	EXPECT_EQ(u8(sl.get_error_text()), "");
	EXPECT_EQ(u8(sl.token_debug("a // open")), "1: IDENTIFIER(a)\n");
	EXPECT_EQ(u8(sl.get_error_text()), "");
}

// An empty type means that no shader type was found at the head of the text.
struct TypeCase {
	const char *text;
	const char *type;
};

const TypeCase shader_type_cases[] = {
	{ "shader_type spatial;", "spatial" },
	{ "// head\nshader_type canvas_item;", "canvas_item" },
	{ "/* a */ /* b */\n\tshader_type particles;", "particles" },
	{ "\n\n   shader_type particles ;", "particles" },
	{ "shader_type;", "" },
	{ "shader_type ;", "" },
	{ "uniform float a;", "" },
	{ "", "" },
	{ "shader_type spatial", "spatial" },
	// Comments between the two words are not skipped.
	{ "shader_type /*x*/ spatial;", "/*x*/" },
	// A text that ends inside its head comment is read from its start.
	{ "/* open", "" },
};

// get_shader_type is static and gives back only a string, so a text without a type shows as an
// empty result and there is no error state to look at.
TEST(ShaderTokenizer, TheShaderTypeIsReadFromTheHeadOfTheText) {
	for (const TypeCase &c : shader_type_cases) {
		EXPECT_EQ(u8(ShaderLanguage::get_shader_type(c.text)), c.type) << c.text;
	}
}

TEST(ShaderTokenizer, KeywordListHoldsKeywordsAndBuiltinFunctionsSortedOnce) {
	List<String> list;
	ShaderLanguage::get_keyword_list(&list);
	std::vector<std::string> words;
	for (List<String>::Element *E = list.front(); E; E = E->next()) {
		words.push_back(u8(E->get()));
	}
	int keywords = 0;
	// The table has no stored length. It ends at the entry whose text is null, so that entry must
	// stay last.
	for (int i = 0; ShaderLanguage::keyword_list[i].text; i++) {
		keywords++;
	}
	EXPECT_EQ(keywords, 63);
	// 63 keywords and 94 function names, of which the 19 constructor names
	// and the types share a spelling.
	EXPECT_EQ(words.size(), 63u + 94u - 19u);
	// is_sorted lets equal neighbours pass, so a word listed twice is caught by the size check
	// above: 63 + 94 - 19 = 138. The words are compared as std::string, which puts capital letters
	// before small ones.
	EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
	// One word from each source, a keyword and a function name, shows that both went into the
	// list.
	EXPECT_NE(std::find(words.begin(), words.end(), "switch"), words.end());
	EXPECT_NE(std::find(words.begin(), words.end(), "textureGrad"), words.end());
}

// Covers the lookups that turn data types, tokens and operators into names or classes, including
// what they answer for values they have no entry for.
TEST(ShaderLanguageVocabulary, TypeTablesAndClassification) {
	// The casts make values that name no data type, one of them negative. The lookup must answer
	// with an empty name.
	EXPECT_EQ(u8(SL::get_datatype_name(SL::DataType(30))), "");
	EXPECT_EQ(u8(SL::get_datatype_name(SL::DataType(-1))), "");
	EXPECT_EQ(u8(SL::get_datatype_name(SL::TYPE_SAMPLER2DARRAY)), "sampler2DArray");
	// A mat3 counts its 3 by 3 scalars. The scalar type of a sampler is that of what it yields, so
	// an isampler3D gives int.
	EXPECT_EQ(SL::get_cardinality(SL::TYPE_MAT3), 9);
	EXPECT_EQ(SL::get_scalar_type(SL::TYPE_MAT4), SL::TYPE_FLOAT);
	EXPECT_EQ(SL::get_scalar_type(SL::TYPE_ISAMPLER3D), SL::TYPE_INT);
	// The loop steps through the enum by number, so the sampler types must stay next to each other
	// from TYPE_SAMPLER2D to TYPE_SAMPLERCUBE.
	for (int t = SL::TYPE_SAMPLER2D; t <= SL::TYPE_SAMPLERCUBE; t++) {
		EXPECT_EQ(SL::get_cardinality(SL::DataType(t)), 1);
		EXPECT_TRUE(SL::is_sampler_type(SL::DataType(t)));
	}
	// Type keywords run parallel to the data types.
	for (int t = SL::TYPE_VOID; t <= SL::TYPE_SAMPLERCUBE; t++) {
		// The name of each type is tokenized, and the token must lie as far from TK_TYPE_VOID as
		// the type lies from the start of its enum. For TYPE_FLOAT the text "float" gives "1:
		// TYPE_FLOAT". A type put into only one of the two enums shifts the ones after it and
		// fails here.
		ShaderLanguage sl;
		std::string name = u8(SL::get_datatype_name(SL::DataType(t)));
		EXPECT_EQ(u8(sl.token_debug(String::utf8(name.c_str()))), "1: " + std::string(SL::token_names[SL::TK_TYPE_VOID + t]) + "\n");
	}
	// The two checks differ at both ends: the first takes void and refuses samplers, the second
	// takes samplers and refuses void.
	EXPECT_TRUE(SL::is_token_variable_datatype(SL::TK_TYPE_VOID));
	EXPECT_FALSE(SL::is_token_variable_datatype(SL::TK_TYPE_SAMPLER2D));
	EXPECT_TRUE(SL::is_token_nonvoid_datatype(SL::TK_TYPE_SAMPLERCUBE));
	EXPECT_FALSE(SL::is_token_nonvoid_datatype(SL::TK_TYPE_VOID));
	// A token that is no precision falls back to medium, so the result for TK_PRECISION_MID alone
	// would not prove a mapping. The low precision does.
	EXPECT_EQ(SL::get_token_precision(SL::TK_PRECISION_MID), SL::PRECISION_MEDIUMP);
	EXPECT_EQ(SL::get_token_precision(SL::TK_IDENTIFIER), SL::PRECISION_MEDIUMP);
	EXPECT_EQ(SL::get_token_precision(SL::TK_PRECISION_LOW), SL::PRECISION_LOWP);
	EXPECT_EQ(SL::get_token_interpolation(SL::TK_INTERPOLATION_FLAT), SL::INTERPOLATION_FLAT);
	// Smooth is the fallback for a token that names no interpolation.
	EXPECT_EQ(SL::get_token_interpolation(SL::TK_IDENTIFIER), SL::INTERPOLATION_SMOOTH);
	// Both halves of the ternary count as operators, while the period of a member access does not.
	EXPECT_TRUE(SL::is_token_operator(SL::TK_QUESTION));
	EXPECT_TRUE(SL::is_token_operator(SL::TK_COLON));
	EXPECT_FALSE(SL::is_token_operator(SL::TK_PERIOD));
	EXPECT_EQ(u8(SL::get_operator_text(SL::OP_CONSTRUCT)), "construct");
	EXPECT_EQ(u8(SL::get_operator_text(SL::OP_ASSIGN_SHIFT_RIGHT)), ">>=");
	EXPECT_EQ(std::string(SL::token_names[SL::TK_EOF]), "EOF");
	// The totals are fixed on purpose: adding a token or an operator means changing these numbers
	// along with the name tables.
	EXPECT_EQ(SL::TK_MAX, 114);
	EXPECT_EQ(SL::OP_MAX, 41);
}

TEST(ShaderLanguageVocabulary, ANewUniformHasNoHintAndTheDefaultRange) {
	// Nothing is assigned before the checks, so the values must come from the initialisation of
	// Uniform itself. The third is compared with the float literal 0.001f, as a double would not
	// be equal to it.
	SL::ShaderNode::Uniform u;
	EXPECT_EQ(u.hint, SL::ShaderNode::Uniform::HINT_NONE);
	EXPECT_EQ(u.hint_range[0], 0.0f);
	EXPECT_EQ(u.hint_range[1], 1.0f);
	EXPECT_EQ(u.hint_range[2], 0.001f);
}

} // namespace
