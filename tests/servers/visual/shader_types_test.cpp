/*
 * Checks the tables that ShaderTypes keeps for each shader mode: the entry functions, their
 * built-in variables and the render modes. The ShaderTest fixture makes one ShaderTypes for the
 * whole suite, and the tests only read from it through types, so they can run in any order. Exact
 * counts are combined with sample rows, so an entry that is added or lost fails a count even if no
 * row names it.
 */
#include "shader_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shader_test;

namespace {

// The empty subclass gives these tests a suite of their own. The shared ShaderTypes is made before
// the first of them and deleted after the last.
class ShaderModeTables : public ShaderTest {};

// built_ins is the exact number of built-in variables of the function, so a new built-in needs its
// row changed.
struct FunctionRow {
	DodazoRuzudu::ShaderMode mode;
	const char *function;
	int built_ins;
	bool can_discard;
};

const FunctionRow function_rows[] = {
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "vertex", 11, false },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "fragment", 15, true },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "light", 15, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "vertex", 21, false },
	{ DodazoRuzudu::SHADER_SPATIAL, "fragment", 42, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "light", 19, true },
	{ DodazoRuzudu::SHADER_PARTICLES, "vertex", 14, false },
};

TEST_F(ShaderModeTables, EachModeHasItsEntryFunctions) {
	for (const FunctionRow &row : function_rows) {
		const Map<StringName, SL::FunctionInfo> &functions = types->get_functions(row.mode);
		// The map is const, so indexing cannot insert a missing key. The assertion ends the test
		// before the lookups below would ask for a function that is not there.
		ASSERT_TRUE(functions.has(row.function)) << row.mode << " " << row.function;
		EXPECT_EQ(functions[row.function].built_ins.size(), row.built_ins) << row.mode << " " << row.function;
		EXPECT_EQ(functions[row.function].can_discard, row.can_discard) << row.mode << " " << row.function;
	}
	// The rows show only that the listed functions exist. These sizes rule out further ones: 3 + 3
	// + 1 matches the seven rows.
	EXPECT_EQ(types->get_functions(DodazoRuzudu::SHADER_CANVAS_ITEM).size(), 3);
	EXPECT_EQ(types->get_functions(DodazoRuzudu::SHADER_SPATIAL).size(), 3);
	EXPECT_EQ(types->get_functions(DodazoRuzudu::SHADER_PARTICLES).size(), 1);
	// SHADER_MAX is the end marker of the modes, and asking for it gives empty tables.
	EXPECT_EQ(types->get_functions(DodazoRuzudu::SHADER_MAX).size(), 0);
	EXPECT_EQ(types->get_modes(DodazoRuzudu::SHADER_MAX).size(), 0);
}

// constant means that the shader may read the variable but not write it. The flag belongs to a
// function and not to the name: in the spatial mode WORLD_MATRIX is writable in vertex and
// read-only in fragment and light.
struct BuiltInRow {
	DodazoRuzudu::ShaderMode mode;
	const char *function;
	const char *name;
	SL::DataType type;
	bool constant;
};

const BuiltInRow built_in_rows[] = {
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "vertex", "VERTEX", SL::TYPE_VEC2, false },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "vertex", "TIME", SL::TYPE_FLOAT, true },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "fragment", "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, true },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "fragment", "NORMALMAP_DEPTH", SL::TYPE_FLOAT, false },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "light", "LIGHT_VEC", SL::TYPE_VEC2, false },
	{ DodazoRuzudu::SHADER_CANVAS_ITEM, "light", "LIGHT_UV", SL::TYPE_VEC2, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "vertex", "WORLD_MATRIX", SL::TYPE_MAT4, false },
	{ DodazoRuzudu::SHADER_SPATIAL, "vertex", "INSTANCE_ID", SL::TYPE_INT, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "fragment", "WORLD_MATRIX", SL::TYPE_MAT4, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "fragment", "SCREEN_TEXTURE", SL::TYPE_SAMPLER2D, false },
	{ DodazoRuzudu::SHADER_SPATIAL, "fragment", "DEPTH_TEXTURE", SL::TYPE_SAMPLER2D, false },
	{ DodazoRuzudu::SHADER_SPATIAL, "fragment", "FRONT_FACING", SL::TYPE_BOOL, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "light", "WORLD_MATRIX", SL::TYPE_MAT4, true },
	{ DodazoRuzudu::SHADER_SPATIAL, "light", "SPECULAR_LIGHT", SL::TYPE_VEC3, false },
	{ DodazoRuzudu::SHADER_PARTICLES, "vertex", "NUMBER", SL::TYPE_UINT, true },
	{ DodazoRuzudu::SHADER_PARTICLES, "vertex", "TRANSFORM", SL::TYPE_MAT4, false },
};

TEST_F(ShaderModeTables, BuiltInsHaveTheirTypesAndReadOnlyFlags) {
	for (const BuiltInRow &row : built_in_rows) {
		// The function is looked up without a check, so a row may name only functions that its
		// mode has. The function rows above assert each pair used here.
		const SL::FunctionInfo &info = types->get_functions(row.mode)[row.function];
		ASSERT_TRUE(info.built_ins.has(row.name)) << row.function << " " << row.name;
		EXPECT_EQ(info.built_ins[row.name].type, row.type) << row.function << " " << row.name;
		EXPECT_EQ(info.built_ins[row.name].constant, row.constant) << row.function << " " << row.name;
	}
	// TIME is read-only wherever it is; DEPTH_TEXTURE only in the spatial fragment.
	const DodazoRuzudu::ShaderMode modes[] = { DodazoRuzudu::SHADER_SPATIAL, DodazoRuzudu::SHADER_CANVAS_ITEM, DodazoRuzudu::SHADER_PARTICLES };
	for (DodazoRuzudu::ShaderMode mode : modes) {
		const Map<StringName, SL::FunctionInfo> &functions = types->get_functions(mode);
		// Walks whatever functions the mode holds, so one added later is held to the same two
		// rules without a new row.
		for (const Map<StringName, SL::FunctionInfo>::Element *E = functions.front(); E; E = E->next()) {
			const Map<StringName, SL::BuiltInInfo> &built_ins = E->get().built_ins;
			if (built_ins.has("TIME")) {
				EXPECT_TRUE(built_ins["TIME"].constant);
			}
			bool spatial_fragment = mode == DodazoRuzudu::SHADER_SPATIAL && String(E->key()) == "fragment";
			// Comparing the two flags checks both directions at once: the texture must be there in
			// the spatial fragment function and absent from the others.
			EXPECT_EQ(built_ins.has("DEPTH_TEXTURE"), spatial_fragment);
		}
	}
}

TEST_F(ShaderModeTables, RenderModesAndShaderTypeNames) {
	// The expected names are held as std::string, so that a whole list can be compared in one step
	// and is printed in full when it differs.
	struct ModeList {
		DodazoRuzudu::ShaderMode mode;
		std::vector<std::string> modes;
	};
	const ModeList lists[] = {
		{ DodazoRuzudu::SHADER_CANVAS_ITEM, { "skip_vertex_transform", "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha", "blend_disabled", "unshaded", "light_only" } },
		{ DodazoRuzudu::SHADER_PARTICLES, { "disable_force", "disable_velocity", "keep_data" } },
	};
	for (const ModeList &list : lists) {
		const Vector<StringName> &modes = types->get_modes(list.mode);
		std::vector<std::string> got;
		for (int i = 0; i < modes.size(); i++) {
			got.push_back(u8(modes[i]));
		}
		// Vectors compare element by element, so the order of the render modes counts as well as
		// their names.
		EXPECT_EQ(got, list.modes);
	}
	const Vector<StringName> &spatial = types->get_modes(DodazoRuzudu::SHADER_SPATIAL);
	// The assertion guards the fixed indices below, of which 28 is the last valid one. The long
	// spatial list is only probed at its start, inside and at its end, which also shows a shift
	// caused by an insertion.
	ASSERT_EQ(spatial.size(), 29);
	EXPECT_EQ(u8(spatial[0]), "blend_mix");
	EXPECT_EQ(u8(spatial[12]), "unshaded");
	EXPECT_EQ(u8(spatial[28]), "vertex_lighting");

	std::vector<std::string> names;
	// A Set is walked in the order of its keys, so the names come out alphabetically, whatever the
	// order of insertion.
	for (const Set<String>::Element *E = types->get_types().front(); E; E = E->next()) {
		names.push_back(u8(E->get()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "canvas_item", "particles", "spatial" }));
	// The singleton must be the very object the suite made, not merely one with equal tables.
	EXPECT_EQ(ShaderTypes::get_singleton(), types);
}

} // namespace
