/*
 * Asks the shader parser for completions at a cursor inside shader text, often unfinished, and
 * checks what it offers. The fixture's complete() swaps the "|" for a cursor, passes in the
 * functions, modes and types of the shader mode, and stores the answer in options and hint.
 * Another call replaces both, so checks must come before the next one.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace shader_test;

namespace {

class ShaderCompletion : public ShaderTest {
protected:
	// Kept in the order the parser returned them, since some tests check that order.
	std::vector<std::string> options;
	std::string hint;

	// Completes the text at its "|" and keeps the options and the call hint
	// (with the argument marks shown as "[" and "]").
	Error complete(const std::string &p_mode, const std::string &p_text) {
		DodazoRuzudu::ShaderMode mode = mode_of(p_mode);
		List<String> list;
		String call_hint;
		tandu_test::ReportCapture capture; // A text cut at the cursor fails to parse.
		// Completion needs the tables of the same mode the text declares, as entry functions,
		// built-ins and render modes differ between modes.
		Error err = sl.complete(with_cursor(p_text), types->get_functions(mode), types->get_modes(mode), types->get_types(), &list, call_hint);
		options.clear();
		for (List<String>::Element *E = list.front(); E; E = E->next()) {
			options.push_back(u8(E->get()));
		}
		hint.clear();
		bool open = false;
		for (int i = 0; i < call_hint.length(); i++) {
			// The same character marks the start and the end of the current argument, so open
			// tells which one this is. Marks must come in pairs, because the state carries over
			// from one overload's line to the next.
			if (call_hint[i] == 0xFFFF) {
				hint += open ? "]" : "[";
				open = !open;
			} else {
				hint += u8(String::chr(call_hint[i]));
			}
		}
		return err;
	}

	bool offered(const std::string &p_name) const { return std::find(options.begin(), options.end(), p_name) != options.end(); }
};

TEST_F(ShaderCompletion, RenderModesAreListedInTheModesOrder) {
	EXPECT_EQ(complete("spatial", "shader_type spatial;\nrender_mode |"), OK);
	const Vector<StringName> &modes = types->get_modes(DodazoRuzudu::SHADER_SPATIAL);
	// Stops the test on a size mismatch, so the loop below cannot index past the end of options.
	ASSERT_EQ(int(options.size()), modes.size());
	for (int i = 0; i < modes.size(); i++) {
		EXPECT_EQ(options[i], u8(modes[i]));
	}
	EXPECT_EQ(options.front(), "blend_mix");

	EXPECT_EQ(complete("canvas_item", "shader_type canvas_item;\nrender_mode unshaded, bl|"), OK);
	EXPECT_EQ(options.size(), 9u);
}

TEST_F(ShaderCompletion, AFunctionNameOffersTheModesEntryFunctions) {
	EXPECT_EQ(complete("canvas_item", "shader_type canvas_item;\nvoid |"), OK);
	// Sorted first because this test checks which names are offered, not their order.
	std::sort(options.begin(), options.end());
	EXPECT_EQ(options, (std::vector<std::string>{ "fragment", "light", "vertex" }));

	EXPECT_EQ(complete("particles", "shader_type particles;\nvoid ver|"), OK);
	EXPECT_EQ(options, (std::vector<std::string>{ "vertex" }));
}

TEST_F(ShaderCompletion, IdentifiersOfferWhatIsInScopeAboveTheCursor) {
	// Surrounds the cursor with names that must stay hidden: same is declared on the cursor's own
	// line, late below it, inner in a closed block, and a belongs to another function.
	EXPECT_EQ(complete("spatial", "shader_type spatial;\n"
	                              "uniform float u_amount;\n"
	                              "varying vec3 v_dir;\n"
	                              "float helper(float a) { return a; }\n"
	                              "void fragment() {\n"
	                              "\tfloat early = 1.0;\n"
	                              "\tif (true) { float inner = 1.0; }\n"
	                              "\tfloat same = 1.0; |\n"
	                              "\tfloat late = 2.0;\n"
	                              "}\n"),
	          OK);
	EXPECT_TRUE(std::is_sorted(options.begin(), options.end()));
	// adjacent_find sees only neighbouring duplicates, so it proves the names unique only because
	// the list was just shown to be sorted.
	EXPECT_EQ(std::adjacent_find(options.begin(), options.end()), options.end());
	for (const char *name : { "early", "u_amount", "v_dir", "helper(", "ALBEDO", "SCREEN_TEXTURE", "TIME", "sin(", "texture(", "vec4(" }) {
		EXPECT_TRUE(offered(name)) << name;
	}
	for (const char *name : { "same", "late", "inner", "fragment(", "a", "POSITION", "DIFFUSE_LIGHT" }) {
		EXPECT_FALSE(offered(name)) << name;
	}
	// Every built-in function once, with its parenthesis.
	List<String> funcs;
	SL::get_builtin_funcs(&funcs);
	for (List<String>::Element *E = funcs.front(); E; E = E->next()) {
		EXPECT_TRUE(offered(u8(E->get()) + "(")) << u8(E->get());
	}

	// Inside a user function: its arguments, no entry-function built-ins.
	EXPECT_EQ(complete("spatial", "shader_type spatial;\nfloat helper(float arg) {\n\treturn ar|;\n}\n"), OK);
	EXPECT_TRUE(offered("arg"));
	// A function is not offered inside its own body, which fits the language's ban on recursion.
	EXPECT_FALSE(offered("helper("));
	EXPECT_FALSE(offered("ALBEDO"));
}

TEST_F(ShaderCompletion, CallArgumentsGiveOneHintLinePerOverload) {
	EXPECT_EQ(complete("spatial", "shader_type spatial;\nvoid fragment() {\n\tfloat x = mix(1.0, |"), OK);
	std::vector<std::string> lines;
	size_t from = 0;
	while (true) {
		size_t nl = hint.find('\n', from);
		// The rest of the hint is stored before the loop ends, so the last line counts although no
		// newline follows it.
		lines.push_back(hint.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
		if (nl == std::string::npos) {
			break;
		}
		from = nl + 1;
	}
	// The 14 lines match the 14 rows of mix in the built-in table.
	ASSERT_EQ(lines.size(), 14u);
	// One comma before the cursor means the second argument is marked.
	EXPECT_EQ(lines[0], "float mix( float, [float], float )");
	EXPECT_EQ(lines[13], "vec4 mix( vec4, [vec4], vec4 )");

	EXPECT_EQ(complete("spatial", "shader_type spatial;\nvoid fragment() {\n\tvec2 v = vec2(|"), OK);
	EXPECT_EQ(hint.substr(0, hint.find('\n')), "vec2 vec2( [float] )");

	EXPECT_EQ(complete("spatial", "shader_type spatial;\nfloat helper(float a, vec2 b) { return a; }\nvoid fragment() {\n\thelper(1.0, |"), OK);
	// A user function's hint includes its parameter names, where built-ins show types only.
	EXPECT_EQ(hint, "float helper( float a, [vec2 b] )");

	EXPECT_EQ(complete("spatial", "shader_type spatial;\nfloat none() { return 1.0; }\nvoid fragment() {\n\tnone(|"), OK);
	// With no arguments there is nothing to mark, and the inner spaces disappear too.
	EXPECT_EQ(hint, "float none()");
}

TEST_F(ShaderCompletion, MembersOfferTheSwizzleLettersOfTheType) {
	struct Case {
		const char *declaration;
		std::vector<std::string> letters;
	};
	// Letters come in pairs, colour name before position name, one pair per component: bvec2 gives
	// r, x, g, y. A mat3 offers three pairs, as its columns are vec3, and a scalar offers none.
	const Case cases[] = {
		{ "vec3 v;", { "r", "x", "g", "y", "b", "z" } },
		{ "mat3 v;", { "r", "x", "g", "y", "b", "z" } },
		{ "bvec2 v;", { "r", "x", "g", "y" } },
		{ "vec4 v;", { "r", "x", "g", "y", "b", "z", "a", "w" } },
		{ "float v;", {} },
	};
	for (const Case &c : cases) {
		// The text breaks off after the dot, so a parse error is expected here, yet the options
		// must still be filled.
		EXPECT_EQ(complete("spatial", std::string("shader_type spatial;\nvoid fragment() {\n\t") + c.declaration + " v.|"), ERR_PARSE_ERROR);
		EXPECT_EQ(options, c.letters) << c.declaration;
	}
}

TEST_F(ShaderCompletion, TextWithoutACursorOffersNothing) {
	EXPECT_EQ(complete("spatial", "shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }\n"), OK);
	EXPECT_TRUE(options.empty());
	EXPECT_TRUE(hint.empty());
}

} // namespace
