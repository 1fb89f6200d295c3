// The shading language's vocabulary, tokenizer and parser state. The built-in
// function table and the typing rules are in shader_language_builtins.cpp,
// the parsers in shader_language_parser.cpp, completion in
// shader_language_completion.cpp.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cfloat>
#include <cmath>

// Indexed by token type, so the entries must stand in the order of the TokenType enum. The
// is_token_* range checks below lean on that same order: a new type, operator or precision token
// has to go inside its group in both places.
const char *ShaderLanguage::token_names[TK_MAX] = {
	"EMPTY",
	"IDENTIFIER",
	"TRUE",
	"FALSE",
	"REAL_CONSTANT",
	"INT_CONSTANT",
	"TYPE_VOID",
	"TYPE_BOOL",
	"TYPE_BVEC2",
	"TYPE_BVEC3",
	"TYPE_BVEC4",
	"TYPE_INT",
	"TYPE_IVEC2",
	"TYPE_IVEC3",
	"TYPE_IVEC4",
	"TYPE_UINT",
	"TYPE_UVEC2",
	"TYPE_UVEC3",
	"TYPE_UVEC4",
	"TYPE_FLOAT",
	"TYPE_VEC2",
	"TYPE_VEC3",
	"TYPE_VEC4",
	"TYPE_MAT2",
	"TYPE_MAT3",
	"TYPE_MAT4",
	"TYPE_SAMPLER2D",
	"TYPE_ISAMPLER2D",
	"TYPE_USAMPLER2D",
	"TYPE_SAMPLER2DARRAY",
	"TYPE_ISAMPLER2DARRAY",
	"TYPE_USAMPLER2DARRAY",
	"TYPE_SAMPLER3D",
	"TYPE_ISAMPLER3D",
	"TYPE_USAMPLER3D",
	"TYPE_SAMPLERCUBE",
	"INTERPOLATION_FLAT",
	"INTERPOLATION_SMOOTH",
	"PRECISION_LOW",
	"PRECISION_MID",
	"PRECISION_HIGH",
	"OP_EQUAL",
	"OP_NOT_EQUAL",
	"OP_LESS",
	"OP_LESS_EQUAL",
	"OP_GREATER",
	"OP_GREATER_EQUAL",
	"OP_AND",
	"OP_OR",
	"OP_NOT",
	"OP_ADD",
	"OP_SUB",
	"OP_MUL",
	"OP_DIV",
	"OP_MOD",
	"OP_SHIFT_LEFT",
	"OP_SHIFT_RIGHT",
	"OP_ASSIGN",
	"OP_ASSIGN_ADD",
	"OP_ASSIGN_SUB",
	"OP_ASSIGN_MUL",
	"OP_ASSIGN_DIV",
	"OP_ASSIGN_MOD",
	"OP_ASSIGN_SHIFT_LEFT",
	"OP_ASSIGN_SHIFT_RIGHT",
	"OP_ASSIGN_BIT_AND",
	"OP_ASSIGN_BIT_OR",
	"OP_ASSIGN_BIT_XOR",
	"OP_BIT_AND",
	"OP_BIT_OR",
	"OP_BIT_XOR",
	"OP_BIT_INVERT",
	"OP_INCREMENT",
	"OP_DECREMENT",
	"CF_IF",
	"CF_ELSE",
	"CF_FOR",
	"CF_WHILE",
	"CF_DO",
	"CF_SWITCH",
	"CF_CASE",
	"CF_BREAK",
	"CF_CONTINUE",
	"CF_RETURN",
	"CF_DISCARD",
	"BRACKET_OPEN",
	"BRACKET_CLOSE",
	"CURLY_BRACKET_OPEN",
	"CURLY_BRACKET_CLOSE",
	"PARENTHESIS_OPEN",
	"PARENTHESIS_CLOSE",
	"QUESTION",
	"COMMA",
	"COLON",
	"SEMICOLON",
	"PERIOD",
	"UNIFORM",
	"VARYING",
	"IN",
	"OUT",
	"INOUT",
	"RENDER_MODE",
	"HINT_WHITE_TEXTURE",
	"HINT_BLACK_TEXTURE",
	"HINT_NORMAL_TEXTURE",
	"HINT_ANISO_TEXTURE",
	"HINT_ALBEDO_TEXTURE",
	"HINT_BLACK_ALBEDO_TEXTURE",
	"HINT_COLOR",
	"HINT_RANGE",
	"SHADER_TYPE",
	"CURSOR",
	"ERROR",
	"EOF",
};

// "do", "switch" and "case" are reserved: they are tokens that no statement
// begins with.
const ShaderLanguage::KeyWord ShaderLanguage::keyword_list[] = {
	{ TK_TRUE, "true" },
	{ TK_FALSE, "false" },
	{ TK_TYPE_VOID, "void" },
	{ TK_TYPE_BOOL, "bool" },
	{ TK_TYPE_BVEC2, "bvec2" },
	{ TK_TYPE_BVEC3, "bvec3" },
	{ TK_TYPE_BVEC4, "bvec4" },
	{ TK_TYPE_INT, "int" },
	{ TK_TYPE_IVEC2, "ivec2" },
	{ TK_TYPE_IVEC3, "ivec3" },
	{ TK_TYPE_IVEC4, "ivec4" },
	{ TK_TYPE_UINT, "uint" },
	{ TK_TYPE_UVEC2, "uvec2" },
	{ TK_TYPE_UVEC3, "uvec3" },
	{ TK_TYPE_UVEC4, "uvec4" },
	{ TK_TYPE_FLOAT, "float" },
	{ TK_TYPE_VEC2, "vec2" },
	{ TK_TYPE_VEC3, "vec3" },
	{ TK_TYPE_VEC4, "vec4" },
	{ TK_TYPE_MAT2, "mat2" },
	{ TK_TYPE_MAT3, "mat3" },
	{ TK_TYPE_MAT4, "mat4" },
	{ TK_TYPE_SAMPLER2D, "sampler2D" },
	{ TK_TYPE_ISAMPLER2D, "isampler2D" },
	{ TK_TYPE_USAMPLER2D, "usampler2D" },
	{ TK_TYPE_SAMPLER2DARRAY, "sampler2DArray" },
	{ TK_TYPE_ISAMPLER2DARRAY, "isampler2DArray" },
	{ TK_TYPE_USAMPLER2DARRAY, "usampler2DArray" },
	{ TK_TYPE_SAMPLER3D, "sampler3D" },
	{ TK_TYPE_ISAMPLER3D, "isampler3D" },
	{ TK_TYPE_USAMPLER3D, "usampler3D" },
	{ TK_TYPE_SAMPLERCUBE, "samplerCube" },
	{ TK_INTERPOLATION_FLAT, "flat" },
	{ TK_INTERPOLATION_SMOOTH, "smooth" },
	{ TK_PRECISION_LOW, "lowp" },
	{ TK_PRECISION_MID, "mediump" },
	{ TK_PRECISION_HIGH, "highp" },
	{ TK_CF_IF, "if" },
	{ TK_CF_ELSE, "else" },
	{ TK_CF_FOR, "for" },
	{ TK_CF_WHILE, "while" },
	{ TK_CF_DO, "do" },
	{ TK_CF_SWITCH, "switch" },
	{ TK_CF_CASE, "case" },
	{ TK_CF_BREAK, "break" },
	{ TK_CF_CONTINUE, "continue" },
	{ TK_CF_RETURN, "return" },
	{ TK_CF_DISCARD, "discard" },
	{ TK_UNIFORM, "uniform" },
	{ TK_VARYING, "varying" },
	{ TK_IN, "in" },
	{ TK_OUT, "out" },
	{ TK_INOUT, "inout" },
	{ TK_RENDER_MODE, "render_mode" },
	{ TK_HINT_WHITE_TEXTURE, "hint_white" },
	{ TK_HINT_BLACK_TEXTURE, "hint_black" },
	{ TK_HINT_NORMAL_TEXTURE, "hint_normal" },
	{ TK_HINT_ANISO_TEXTURE, "hint_aniso" },
	{ TK_HINT_ALBEDO_TEXTURE, "hint_albedo" },
	{ TK_HINT_BLACK_ALBEDO_TEXTURE, "hint_black_albedo" },
	{ TK_HINT_COLOR, "hint_color" },
	{ TK_HINT_RANGE, "hint_range" },
	{ TK_SHADER_TYPE, "shader_type" },
	{ TK_ERROR, nullptr }
};

// The cursor mark that code completion puts into the text.
static const CharType CURSOR_MARK = 0xFFFF;

/*************************************************************************/
/*  Classification                                                       */
/*************************************************************************/

String ShaderLanguage::get_operator_text(Operator p_op) {
	// Indexed by Operator, in the order of that enum. Several texts occur twice ("-", "++", "--")
	// because distinct operators are written alike, so a text can't be mapped back to one
	// operator. The last three entries describe operations that have no symbol of their own.
	static const char *op_names[OP_MAX] = {
		"==",
		"!=",
		"<",
		"<=",
		">",
		">=",
		"&&",
		"||",
		"!",
		"-",
		"+",
		"-",
		"*",
		"/",
		"%",
		"<<",
		">>",
		"=",
		"+=",
		"-=",
		"*=",
		"/=",
		"%=",
		"<<=",
		">>=",
		"&=",
		"|=",
		"^=",
		"&",
		"|",
		"^",
		"~",
		"++",
		"--",
		"?",
		":",
		"++",
		"--",
		"()",
		"construct",
		"index",
	};
	FAIL_INDEX_V(int(p_op), int(OP_MAX), String());
	return op_names[p_op];
}

// Builds a readable form for messages and token_debug: the name from token_names, with the value
// added for numbers and the text for identifiers and errors. The integer 5 reads INT_CONSTANT(5),
// a name such as color reads IDENTIFIER(color), and a semicolon is plain SEMICOLON.
String ShaderLanguage::get_token_text(Token p_token) {
	FAIL_INDEX_V(int(p_token.type), int(TK_MAX), String());
	String name = token_names[p_token.type];
	if (p_token.type == TK_INT_CONSTANT || p_token.type == TK_REAL_CONSTANT) {
		name += "(" + rtos(p_token.constant) + ")";
	} else if (p_token.type == TK_IDENTIFIER || p_token.type == TK_ERROR) {
		name += "(" + String(p_token.text) + ")";
	}
	return name;
}

bool ShaderLanguage::is_token_datatype(TokenType p_type) {
	// A range test over the token order, from void to samplerCube with everything between.
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_SAMPLERCUBE;
}

bool ShaderLanguage::is_token_variable_datatype(TokenType p_type) {
	// Stops at mat4, so the sampler types fail here while void still passes.
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_MAT4;
}

bool ShaderLanguage::is_token_nonvoid_datatype(TokenType p_type) {
	// Starts one past void and, unlike the variable check above, lets samplers through.
	return p_type >= TK_TYPE_BOOL && p_type <= TK_TYPE_SAMPLERCUBE;
}

ShaderLanguage::DataType ShaderLanguage::get_token_datatype(TokenType p_type) {
	// Relies on type tokens and data types running in the same order: TK_TYPE_VEC2 lies 14 places
	// after TK_TYPE_VOID, and row 14 of data_type_rows is vec2. There is no range check, so test
	// the token with is_token_datatype first; any other token gives a value outside the table or
	// an unrelated type.
	return DataType(p_type - TK_TYPE_VOID);
}

bool ShaderLanguage::is_token_interpolation(TokenType p_type) {
	return p_type == TK_INTERPOLATION_FLAT || p_type == TK_INTERPOLATION_SMOOTH;
}

ShaderLanguage::DataInterpolation ShaderLanguage::get_token_interpolation(TokenType p_type) {
	// Every token but flat comes out as smooth, so ask is_token_interpolation before relying on
	// the answer.
	return p_type == TK_INTERPOLATION_FLAT ? INTERPOLATION_FLAT : INTERPOLATION_SMOOTH;
}

bool ShaderLanguage::is_token_precision(TokenType p_type) {
	return p_type == TK_PRECISION_LOW || p_type == TK_PRECISION_MID || p_type == TK_PRECISION_HIGH;
}

ShaderLanguage::DataPrecision ShaderLanguage::get_token_precision(TokenType p_type) {
	if (p_type == TK_PRECISION_LOW) {
		return PRECISION_LOWP;
	}
	if (p_type == TK_PRECISION_HIGH) {
		return PRECISION_HIGHP;
	}
	// Also the answer for a token that is no precision at all; is_token_precision tells the two
	// apart.
	return PRECISION_MEDIUMP;
}

bool ShaderLanguage::is_token_operator(TokenType p_type) {
	// The range runs from == to --, so it takes in the assignments as well as the arithmetic,
	// logic and bit operators. The two halves of the ternary operator stand elsewhere in the token
	// order and are named one by one.
	return (p_type >= TK_OP_EQUAL && p_type <= TK_OP_DECREMENT) || p_type == TK_QUESTION || p_type == TK_COLON;
}

// The data types by value: name, scalar type, cardinality.
namespace {
struct DataTypeRow {
	const char *name;
	ShaderLanguage::DataType scalar;
	int cardinality;
};
} // namespace

// Indexed by DataType, so a row must sit at its type's value. Cardinality counts scalars, not
// columns: mat3 has 9 and mat4 has 16. A sampler counts as 1, and its scalar column tells its
// kinds apart: isampler2D is int, usampler2D is uint and sampler2D is float.
static const DataTypeRow data_type_rows[] = {
	{ "void", ShaderLanguage::TYPE_VOID, 0 },
	{ "bool", ShaderLanguage::TYPE_BOOL, 1 },
	{ "bvec2", ShaderLanguage::TYPE_BOOL, 2 },
	{ "bvec3", ShaderLanguage::TYPE_BOOL, 3 },
	{ "bvec4", ShaderLanguage::TYPE_BOOL, 4 },
	{ "int", ShaderLanguage::TYPE_INT, 1 },
	{ "ivec2", ShaderLanguage::TYPE_INT, 2 },
	{ "ivec3", ShaderLanguage::TYPE_INT, 3 },
	{ "ivec4", ShaderLanguage::TYPE_INT, 4 },
	{ "uint", ShaderLanguage::TYPE_UINT, 1 },
	{ "uvec2", ShaderLanguage::TYPE_UINT, 2 },
	{ "uvec3", ShaderLanguage::TYPE_UINT, 3 },
	{ "uvec4", ShaderLanguage::TYPE_UINT, 4 },
	{ "float", ShaderLanguage::TYPE_FLOAT, 1 },
	{ "vec2", ShaderLanguage::TYPE_FLOAT, 2 },
	{ "vec3", ShaderLanguage::TYPE_FLOAT, 3 },
	{ "vec4", ShaderLanguage::TYPE_FLOAT, 4 },
	{ "mat2", ShaderLanguage::TYPE_FLOAT, 4 },
	{ "mat3", ShaderLanguage::TYPE_FLOAT, 9 },
	{ "mat4", ShaderLanguage::TYPE_FLOAT, 16 },
	{ "sampler2D", ShaderLanguage::TYPE_FLOAT, 1 },
	{ "isampler2D", ShaderLanguage::TYPE_INT, 1 },
	{ "usampler2D", ShaderLanguage::TYPE_UINT, 1 },
	{ "sampler2DArray", ShaderLanguage::TYPE_FLOAT, 1 },
	{ "isampler2DArray", ShaderLanguage::TYPE_INT, 1 },
	{ "usampler2DArray", ShaderLanguage::TYPE_UINT, 1 },
	{ "sampler3D", ShaderLanguage::TYPE_FLOAT, 1 },
	{ "isampler3D", ShaderLanguage::TYPE_INT, 1 },
	{ "usampler3D", ShaderLanguage::TYPE_UINT, 1 },
	{ "samplerCube", ShaderLanguage::TYPE_FLOAT, 1 },
};

// Taken from the table itself, so the bounds checks below follow when a row is added.
static const int DATA_TYPE_COUNT = int(sizeof(data_type_rows) / sizeof(data_type_rows[0]));

String ShaderLanguage::get_datatype_name(DataType p_type) {
	// An unknown type yields an empty name here, without the failure check the two lookups below
	// use.
	if (int(p_type) < 0 || int(p_type) >= DATA_TYPE_COUNT) {
		return "";
	}
	return data_type_rows[p_type].name;
}

ShaderLanguage::DataType ShaderLanguage::get_scalar_type(DataType p_type) {
	// Out of range falls back to void; the cardinality lookup falls back to 0, which is void's own
	// count.
	FAIL_INDEX_V(int(p_type), DATA_TYPE_COUNT, TYPE_VOID);
	return data_type_rows[p_type].scalar;
}

int ShaderLanguage::get_cardinality(DataType p_type) {
	FAIL_INDEX_V(int(p_type), DATA_TYPE_COUNT, 0);
	return data_type_rows[p_type].cardinality;
}

bool ShaderLanguage::is_scalar_type(DataType p_type) {
	// Exactly the types that have cardinality 1 and are not samplers.
	return p_type == TYPE_BOOL || p_type == TYPE_INT || p_type == TYPE_UINT || p_type == TYPE_FLOAT;
}

bool ShaderLanguage::is_sampler_type(DataType p_type) {
	return p_type >= TYPE_SAMPLER2D && p_type <= TYPE_SAMPLERCUBE;
}

bool ShaderLanguage::_is_operator_assign(Operator p_op) const {
	// Covers = and the compound forms up to ^=. The increment and decrement operators lie outside
	// this range although they change their operand too.
	return p_op >= OP_ASSIGN && p_op <= OP_ASSIGN_BIT_XOR;
}

/*************************************************************************/
/*  State                                                                */
/*************************************************************************/

void ShaderLanguage::_set_error(const String &p_str) {
	// The first error wins. Later ones are often consequences of it, and letting them through
	// would replace the message and line that point at the cause.
	if (error_set) {
		return;
	}
	// The line the tokenizer has reached, which can lie past the start of the construct being
	// parsed.
	error_line = tk_line;
	error_set = true;
	error_str = p_str;
}

bool ShaderLanguage::_check_nesting(int p_levels) {
	// Exactly MAX_NESTING_DEPTH levels still pass; one more sets the error. The limit keeps deeply
	// nested source from using up the call stack of a recursive parser.
	if (p_levels > MAX_NESTING_DEPTH) {
		_set_error("Expressions and blocks nest too deeply (more than " + itos(MAX_NESTING_DEPTH) + " levels)");
		return false;
	}
	return true;
}

bool ShaderLanguage::_enter_nesting() {
	// Tests the depth this level would have before counting it, so a refused call leaves
	// nesting_depth as it was and must not be paired with a decrement.
	if (!_check_nesting(nesting_depth + 1)) {
		return false;
	}
	nesting_depth++;
	return true;
}

// Puts the parser back to its starting state and deletes the nodes of the last parse. The source
// text is left in place, so token_debug calls this first and sets the new code afterwards. Node
// pointers taken before this call dangle after it.
void ShaderLanguage::clear() {
	current_function = StringName();

	completion_type = COMPLETION_NONE;
	completion_block = nullptr;
	completion_function = StringName();

	error_line = 0;
	// Lines count from 1, which leaves error_line 0 to mean that no error was recorded.
	tk_line = 1;
	char_idx = 0;
	error_set = false;
	error_str = "";
	nesting_depth = 0;
	shader = nullptr;

	while (nodes) {
		// The head moves on before the delete, since the link to the next node is stored in the
		// node being freed.
		Node *n = nodes;
		nodes = nodes->next;
		memdelete(n);
	}
}

String ShaderLanguage::get_error_text() {
	return error_str;
}

int ShaderLanguage::get_error_line() {
	return error_line;
}

// The tree belongs to this object: clear() drops the pointer and the destructor runs clear(), so
// use the result while the parser lives and before it is reset.
ShaderLanguage::ShaderNode *ShaderLanguage::get_shader() {
	return shader;
}

ShaderLanguage::ShaderLanguage() {
}

ShaderLanguage::~ShaderLanguage() {
	clear();
}

/*************************************************************************/
/*  Tokenizer                                                            */
/*************************************************************************/

bool ShaderLanguage::_is_text_char(CharType p_c) {
	// ASCII only. An accented letter outside a comment therefore ends a word and is reported as an
	// unknown character.
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') || p_c == '_';
}

bool ShaderLanguage::_is_number(CharType p_c) {
	return p_c >= '0' && p_c <= '9';
}

bool ShaderLanguage::_is_hex(CharType p_c) {
	return (p_c >= '0' && p_c <= '9') || (p_c >= 'a' && p_c <= 'f') || (p_c >= 'A' && p_c <= 'F');
}

// Stamps the token with the current line. For TK_ERROR the text is the message, and it is recorded
// as the parser's error here, so tokenizer code reports a problem just by returning such a token.
ShaderLanguage::Token ShaderLanguage::_make_token(TokenType p_type, const StringName &p_text) {
	Token tk;
	tk.type = p_type;
	tk.text = p_text;
	tk.line = uint16_t(tk_line);
	if (tk.type == TK_ERROR) {
		_set_error(p_text);
	}
	return tk;
}

// A keyword's token, or TK_IDENTIFIER, for the word of p_len characters at p_word.
static ShaderLanguage::TokenType _keyword_token(const ShaderLanguage::KeyWord *p_list, const CharType *p_word, int p_len) {
	// Walks the list until the entry whose text is null. Words of no length must not come here,
	// because the first character is read unchecked.
	for (int i = 0; p_list[i].text; i++) {
		const char *kw = p_list[i].text;
		if (kw[0] != p_word[0]) {
			continue;
		}
		int j = 0;
		while (j < p_len && kw[j] && CharType(kw[j]) == p_word[j]) {
			j++;
		}
		// Both must end together, or a prefix would match. For the word "int" against "in", j
		// stops at 2 and falls short of p_len 3; for "in" against "int", j reaches p_len but kw[2]
		// is still 't'.
		if (j == p_len && kw[j] == 0) {
			return p_list[i].token;
		}
	}
	return ShaderLanguage::TK_IDENTIFIER;
}

// Returns the next token and leaves char_idx just behind it, looping past white space and
// comments. Operators take the longest match: each case looks at the following characters and
// consumes them only when they extend the operator. Numbers go to _read_number, and words are
// looked up as keywords before they count as identifiers.
ShaderLanguage::Token ShaderLanguage::_get_token() {
#define GETCHAR(m_idx) _getchar(char_idx + (m_idx))

	while (true) {
		CharType c = GETCHAR(0);
		// From here on GETCHAR(0) is the character after c. The default case steps back again
		// because it needs the whole word or number.
		char_idx++;
		switch (c) {
			case 0:
				// The end, or a NUL inside the text, which ends it too; the
				// position stays so that every later call ends again.
				char_idx--;
				return _make_token(TK_EOF);
			case CURSOR_MARK:
				// One token for the mark, so the parser can tell at which point of the grammar the
				// user asked for completion.
				return _make_token(TK_CURSOR);
			case '\t':
			case '\r':
			case ' ':
				continue;
			case '\n':
				tk_line++;
				continue;
			case '/': {
				switch (GETCHAR(0)) {
					case '*': { // Block comment.
						char_idx++;
						while (true) {
							CharType k = GETCHAR(0);
							if (k == 0) {
								// An unclosed comment ends the text without an error. char_idx
								// stays on the end, so the next call gives TK_EOF again.
								return _make_token(TK_EOF);
							}
							if (k == '*' && GETCHAR(1) == '/') {
								char_idx += 2;
								break;
							}
							if (k == '\n') {
								// Newlines inside the comment count too, or every later error
								// would be reported too high up.
								tk_line++;
							}
							char_idx++;
						}
					} break;
					case '/': { // Line comment.
						while (true) {
							CharType k = GETCHAR(0);
							if (k == 0) {
								return _make_token(TK_EOF);
							}
							char_idx++;
							if (k == '\n') {
								// The newline has been consumed here, so the '\n' case above won't
								// see it and the line must be counted now.
								tk_line++;
								break;
							}
						}
					} break;
					case '=': {
						char_idx++;
						return _make_token(TK_OP_ASSIGN_DIV);
					}
					default:
						return _make_token(TK_OP_DIV);
				}
				// Without this, control would run on into the '=' case once a comment has been
				// skipped.
				continue; // After a comment.
			}
			case '=': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_EQUAL);
				}
				return _make_token(TK_OP_ASSIGN);
			}
			case '!': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_NOT_EQUAL);
				}
				return _make_token(TK_OP_NOT);
			}
			case '<': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_LESS_EQUAL);
				}
				if (GETCHAR(0) == '<') {
					char_idx++;
					// A third character decides: "<<=" becomes one assignment token, while "<< ="
					// is a shift followed by a separate assignment.
					if (GETCHAR(0) == '=') {
						char_idx++;
						return _make_token(TK_OP_ASSIGN_SHIFT_LEFT);
					}
					return _make_token(TK_OP_SHIFT_LEFT);
				}
				return _make_token(TK_OP_LESS);
			}
			case '>': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_GREATER_EQUAL);
				}
				if (GETCHAR(0) == '>') {
					char_idx++;
					if (GETCHAR(0) == '=') {
						char_idx++;
						return _make_token(TK_OP_ASSIGN_SHIFT_RIGHT);
					}
					return _make_token(TK_OP_SHIFT_RIGHT);
				}
				return _make_token(TK_OP_GREATER);
			}
			case '&': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_BIT_AND);
				}
				if (GETCHAR(0) == '&') {
					char_idx++;
					return _make_token(TK_OP_AND);
				}
				return _make_token(TK_OP_BIT_AND);
			}
			case '|': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_BIT_OR);
				}
				if (GETCHAR(0) == '|') {
					char_idx++;
					return _make_token(TK_OP_OR);
				}
				return _make_token(TK_OP_BIT_OR);
			}
			case '^': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_BIT_XOR);
				}
				return _make_token(TK_OP_BIT_XOR);
			}
			case '+': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_ADD);
				}
				if (GETCHAR(0) == '+') {
					char_idx++;
					return _make_token(TK_OP_INCREMENT);
				}
				return _make_token(TK_OP_ADD);
			}
			case '-': {
				// Always an operator: the expression parser makes negative numbers.
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_SUB);
				}
				if (GETCHAR(0) == '-') {
					char_idx++;
					return _make_token(TK_OP_DECREMENT);
				}
				return _make_token(TK_OP_SUB);
			}
			case '*': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_MUL);
				}
				return _make_token(TK_OP_MUL);
			}
			case '%': {
				if (GETCHAR(0) == '=') {
					char_idx++;
					return _make_token(TK_OP_ASSIGN_MOD);
				}
				return _make_token(TK_OP_MOD);
			}
			case '~':
				return _make_token(TK_OP_BIT_INVERT);
			case '?':
				return _make_token(TK_QUESTION);
			case ':':
				return _make_token(TK_COLON);
			case ';':
				return _make_token(TK_SEMICOLON);
			case ',':
				return _make_token(TK_COMMA);
			case '(':
				return _make_token(TK_PARENTHESIS_OPEN);
			case ')':
				return _make_token(TK_PARENTHESIS_CLOSE);
			case '[':
				return _make_token(TK_BRACKET_OPEN);
			case ']':
				return _make_token(TK_BRACKET_CLOSE);
			case '{':
				return _make_token(TK_CURLY_BRACKET_OPEN);
			case '}':
				return _make_token(TK_CURLY_BRACKET_CLOSE);
			default: {
				char_idx--; // Back at c.
				// A period begins a number only if a digit follows: ".5" is a constant, whereas
				// the period in "color.xy" becomes TK_PERIOD.
				if (_is_number(c) || (c == '.' && _is_number(GETCHAR(1)))) {
					return _read_number();
				}
				if (c == '.') {
					char_idx++;
					return _make_token(TK_PERIOD);
				}
				// Digits were taken above, so a word begins with a letter or an underscore, though
				// it may hold digits further on.
				if (_is_text_char(c)) {
					int len = 0;
					while (_is_text_char(GETCHAR(len))) {
						len++;
					}
					// Points into the source text rather than copying it, so keywords are
					// recognised without building a string.
					const CharType *word = code_ptr + char_idx;
					char_idx += len;
					TokenType kw = _keyword_token(keyword_list, word, len);
					if (kw != TK_IDENTIFIER) {
						return _make_token(kw);
					}
					// The GLSL side takes names of up to 1024 characters; a
					// name here grows by up to two and a half times there.
					if (len > MAX_IDENTIFIER_LENGTH) {
						// char_idx is already behind the word, unlike after an unknown character,
						// where it stays put.
						return _make_token(TK_ERROR, "Identifier too long (more than " + itos(MAX_IDENTIFIER_LENGTH) + " characters)");
					}
					return _make_token(TK_IDENTIFIER, StringName(String(word, len)));
				}
				// The character stays unread, so the error stays where it is.
				if (c > 32) {
					// Codes up to 32 are blanks and control characters, which would show as
					// nothing or disturb the message, so those get the number alone.
					return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c) + ": '" + String::chr(c) + "'");
				}
				return _make_token(TK_ERROR, "Tokenizer: Unknown character #" + itos(c));
			}
		}
	}
#undef GETCHAR
}

// Reads a decimal integer or real constant in two passes: the loop collects characters and notes
// which parts it met, then the checks below judge the whole string. char_idx moves only on
// success, so after a malformed number it still stands at the number's start. The caller makes
// sure of a digit first, or a period with a digit behind it.
ShaderLanguage::Token ShaderLanguage::_read_number() {
	const int start = char_idx;
	bool period_found = false;
	bool exponent_found = false;
	bool hexa_found = false;
	bool sign_found = false;
	bool float_suffix_found = false;

	int i = start;
	while (true) {
		CharType c = _getchar(i);
		if (c == '.') {
			// At most one period, and it must come before any exponent or suffix: "1.2.3" and
			// "1e2.5" are refused.
			if (period_found || exponent_found || hexa_found || float_suffix_found) {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
			period_found = true;
		} else if (c == 'x') {
			// An x is accepted only as the second character after a 0. Hexadecimal is recognised
			// just so that "0x10" gets one clear message instead of falling apart into a number
			// and a name.
			if (hexa_found || i != start + 1 || _getchar(start) != '0') {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
			hexa_found = true;
		} else if (c == 'e') {
			if (hexa_found || exponent_found || float_suffix_found) {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
			exponent_found = true;
		} else if (c == 'f') {
			// The suffix can't follow an exponent: "1.5f" is accepted, "1e5f" is refused.
			if (hexa_found || exponent_found) {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
			float_suffix_found = true;
		} else if (_is_number(c)) {
			// Nothing numeric may come after the suffix, so "1f2" is an error rather than a number
			// and a second token.
			if (float_suffix_found) {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
		} else if (hexa_found && _is_hex(c)) {
			// Accepted; refused as a whole below.
		} else if (c == '+' || c == '-') {
			// Before an exponent a sign is the next token. After one it stays
			// in the number wherever it stands, so 1e5-3 is one malformed
			// number, not a subtraction: write 1e5 - 3.
			if (!exponent_found) {
				// In "1-2" the number ends at "1" and the minus comes back as an operator.
				break;
			}
			if (sign_found) {
				return _make_token(TK_ERROR, "Invalid numeric constant");
			}
			sign_found = true;
		} else {
			// Any other character ends the number and is left for the next token, as the star in
			// "2.0*x" is.
			break;
		}
		i++;
	}

	// At least one character long, because the caller saw a digit or period at start; reading the
	// last character is therefore valid.
	String str(code_ptr + start, i - start);
	CharType last = str[str.length() - 1];
	bool suffix_stripped = false;

	if (hexa_found) {
		return _make_token(TK_ERROR, "Invalid (hexadecimal) numeric constant - Not supported");
	} else if (period_found) {
		if (float_suffix_found) {
			if (last != 'f') {
				return _make_token(TK_ERROR, "Invalid (float) numeric constant");
			}
			// The string-to-number checks below get the digits without the suffix; suffix_stripped
			// remembers it for the position.
			str = str.substr(0, str.length() - 1);
			// Needed later, when char_idx has to pass the suffix as well.
			suffix_stripped = true;
		} else if (last != '.' && !_is_number(last)) {
			return _make_token(TK_ERROR, "Invalid (float) numeric constant");
		}
	} else if (exponent_found) {
		// An exponent needs a digit: "1e" and "1e-" are not numbers.
		if (!_is_number(last)) {
			// Both cases end in 'e' or a sign, so looking at the last character is enough.
			return _make_token(TK_ERROR, "Invalid (float) numeric constant");
		}
	} else if (float_suffix_found) {
		if (last != 'f') {
			return _make_token(TK_ERROR, "Invalid (float) numeric constant");
		}
		str = str.substr(0, str.length() - 1);
		suffix_stripped = true;
	} else {
		if (!_is_number(last)) {
			return _make_token(TK_ERROR, "Invalid (integer) numeric constant");
		}
		if (!str.is_valid_integer()) {
			return _make_token(TK_ERROR, "Invalid numeric constant");
		}
	}

	// A suffix alone makes a constant real: "1f" gives TK_REAL_CONSTANT while "1" gives
	// TK_INT_CONSTANT.
	bool is_real = period_found || exponent_found || float_suffix_found;
	// Catches what the scan lets through, such as "1e5-3", whose last character is a digit but
	// whose sign stands in the wrong place.
	if (is_real && !str.is_valid_float()) {
		return _make_token(TK_ERROR, "Invalid (float) numeric constant");
	}

	// The removed suffix still takes up a character in the source. For "1.5f" str is "1.5", so the
	// position moves 3 + 1 = 4; without the extra step the 'f' would return as an identifier.
	char_idx += str.length() + (suffix_stripped ? 1 : 0);

	Token tk;
	tk.type = is_real ? TK_REAL_CONSTANT : TK_INT_CONSTANT;
	// Integers are kept as a double too; the token type tells which kind was written.
	tk.constant = str.to_double();
	tk.line = uint16_t(tk_line);
	return tk;
}

// Lists the tokens of a text, one per line with its line number, for inspecting the tokenizer. It
// resets this parser first, so an earlier tree and error are gone afterwards. An error ends the
// list without an entry; its message is then available from get_error_text.
String ShaderLanguage::token_debug(const String &p_code) {
	clear();
	code = p_code;
	// Taken from the member copy, not from the argument, so the pointer stays valid for as long as
	// code is unchanged.
	code_ptr = code.c_str();
	code_len = code.length();

	String output;
	Token tk = _get_token();
	while (tk.type != TK_EOF && tk.type != TK_ERROR) {
		output += itos(tk_line) + ": " + get_token_text(tk) + "\n";
		tk = _get_token();
	}
	return output;
}

void ShaderLanguage::get_keyword_list(List<String> *r_keywords) {
	// The set leaves one entry per name, however many table rows share it, and hands the names out
	// in sorted order.
	Set<String> kws;
	for (int i = 0; keyword_list[i].text; i++) {
		kws.insert(keyword_list[i].text);
	}
	for (int i = 0; builtin_func_defs[i].name; i++) {
		kws.insert(builtin_func_defs[i].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		// Appends to the caller's list; what it held before stays.
		r_keywords->push_back(E->get());
	}
}

// Gives the function names without the language's keywords, by the same route through a set as
// get_keyword_list.
void ShaderLanguage::get_builtin_funcs(List<String> *r_keywords) {
	Set<String> kws;
	for (int i = 0; builtin_func_defs[i].name; i++) {
		kws.insert(builtin_func_defs[i].name);
	}
	for (Set<String>::Element *E = kws.front(); E; E = E->next()) {
		r_keywords->push_back(E->get());
	}
}

/*************************************************************************/
/*  Shader type sniffing                                                 */
/*************************************************************************/

int ShaderLanguage::_get_first_ident_pos(const String &p_code) {
	const CharType *s = p_code.c_str();
	const int len = p_code.length();
	int idx = 0;
// Reads past the end give 0, so looking one character ahead needs no check of its own.
#define GETCHAR(m_idx) (((idx + (m_idx)) < len) ? s[idx + (m_idx)] : CharType(0))
	while (true) {
		if (GETCHAR(0) == '/' && GETCHAR(1) == '/') {
			idx += 2;
			while (true) {
				if (GETCHAR(0) == 0) {
					// The text ended inside the comment, so there is no identifier. Position 0
					// makes get_shader_type begin at the comment's slashes, which don't match
					// "shader_type", and it answers with an empty string.
					return 0;
				}
				if (GETCHAR(0) == '\n') {
					idx++;
					break;
				}
				idx++;
			}
		} else if (GETCHAR(0) == '/' && GETCHAR(1) == '*') {
			idx += 2;
			while (true) {
				if (GETCHAR(0) == 0) {
					return 0;
				}
				if (GETCHAR(0) == '*' && GETCHAR(1) == '/') {
					idx += 2;
					break;
				}
				idx++;
			}
		} else {
			switch (GETCHAR(0)) {
				case ' ':
				case '\t':
				case '\n':
				case '\r':
					idx++;
					break;
				default:
					// Also reached at the end of the text, where the index equals its length and
					// the caller's loop doesn't run.
					return idx;
			}
		}
	}
#undef GETCHAR
}

// Finds the declared type without a full parse and without touching the parser's state. It reads
// words up to the first semicolon: the first must be "shader_type" and the second is the answer.
// "shader_type spatial;" gives "spatial"; a text that starts with anything else gives an empty
// string.
String ShaderLanguage::get_shader_type(const String &p_code) {
	bool reading_type = false;
	String cur_identifier;

	const int len = p_code.length();
	const CharType *s = p_code.c_str();
	for (int i = _get_first_ident_pos(p_code); i < len; i++) {
		CharType c = s[i];
		if (c == 0 || c == ';') {
			break;
		}
		if (c <= 32) {
			// Runs of blanks reach this with nothing collected and are passed over.
			if (!cur_identifier.empty()) {
				if (!reading_type) {
					if (cur_identifier != "shader_type") {
						return String();
					}
					reading_type = true;
					cur_identifier = String();
				} else {
					// A blank came before the semicolon, as in "shader_type spatial ;".
					return cur_identifier;
				}
			}
		} else {
			cur_identifier += String::chr(c);
		}
	}

	if (reading_type) {
		// The usual way out: the semicolon directly behind the type ended the loop before a blank
		// could return it. With nothing after the keyword the result is empty.
		return cur_identifier;
	}
	return String();
}
