#include "modules/visual_script/visual_script_builtin_funcs.h"

#include "core/math/builtin_function_table.h"

#include <gtest/gtest.h>

namespace {

// The node gives a shared row exactly its input ports: a row that read more
// arguments than the function has inputs would read past them.
TEST(VisualScriptBuiltinRows, SharedRowsTakeTheNodeInputCount) {
	int shared = 0;
	for (int i = 0; i < VisualScriptBuiltinFunc::FUNC_MAX; i++) {
		const VisualScriptBuiltinFunc::BuiltinFunc func = VisualScriptBuiltinFunc::BuiltinFunc(i);
		const BuiltinFunctionTable::Row *row = BuiltinFunctionTable::find(VisualScriptBuiltinFunc::get_func_name(func).utf8().get_data());
		if (row) {
			shared++;
			EXPECT_EQ(row->argument_count, VisualScriptBuiltinFunc::get_func_argument_count(func)) << row->name;
		}
	}
	EXPECT_EQ(shared, BuiltinFunctionTable::get_row_count());
}

} // namespace
