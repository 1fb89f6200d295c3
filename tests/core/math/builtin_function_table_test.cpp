/*
 * Checks the builtin function table against the expression evaluator's own function list, then the
 * number check that a caller runs before calling a row. Rows found by name must agree with
 * Expression on argument count, and check_numbers reports the first bad argument through the
 * CallError it is given.
 */
#include "core/math/builtin_function_table.h"

#include "core/math/expression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// A row reads exactly its argument count: a row whose count disagrees with
// a caller's would read past the arguments the caller checked.
TEST(BuiltinFunctionTable, RowsAgreeWithTheExpressionCounts) {
	std::set<std::string> seen;
	for (int i = 0; i < BuiltinFunctionTable::get_row_count(); i++) {
		const BuiltinFunctionTable::Row &row = BuiltinFunctionTable::get_row(i);
		EXPECT_TRUE(seen.insert(row.name).second) << row.name;
		EXPECT_EQ(BuiltinFunctionTable::find(row.name), &row);
		// number_arguments is a bit mask: with a count of 5 only bits 0 to 4 may be set, so
		// shifting them out must leave 0.
		EXPECT_EQ(row.number_arguments >> row.argument_count, 0) << row.name;
		const Expression::BuiltinFunc func = Expression::find_function(row.name);
		// FUNC_MAX is the answer for an unknown name, so the count below would mean nothing.
		ASSERT_NE(func, Expression::FUNC_MAX) << row.name;
		EXPECT_EQ(Expression::get_func_argument_count(func), row.argument_count) << row.name;
	}
	EXPECT_EQ(BuiltinFunctionTable::find("Sin"), nullptr);
	EXPECT_EQ(BuiltinFunctionTable::find("sign"), nullptr);
}

TEST(BuiltinFunctionTable, NumberCheckRefusesTheFirstOtherValue) {
	const BuiltinFunctionTable::Row *range_lerp = BuiltinFunctionTable::find("range_lerp");
	ASSERT_NE(range_lerp, nullptr);
	// The int and the float pass; the string at index 2 is refused before the Nil at index 3 is
	// reported.
	const Variant values[5] = { 1, 2.0, "x", Variant(), 5 };
	const Variant *args[5] = { &values[0], &values[1], &values[2], &values[3], &values[4] };
	Variant::CallError error;
	error.error = Variant::CallError::CALL_OK;
	EXPECT_FALSE(BuiltinFunctionTable::check_numbers(*range_lerp, args, error));
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(error.argument, 2);
	EXPECT_EQ(error.expected, Variant::REAL);

	// Only the alpha of color_named must be a number.
	const BuiltinFunctionTable::Row *color_named = BuiltinFunctionTable::find("color_named");
	ASSERT_NE(color_named, nullptr);
	const Variant named[2] = { "red", 0.5 };
	const Variant *named_args[2] = { &named[0], &named[1] };
	error.error = Variant::CallError::CALL_OK;
	EXPECT_TRUE(BuiltinFunctionTable::check_numbers(*color_named, named_args, error));
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	Variant result;
	color_named->call(named_args, result, error);
	EXPECT_EQ(result.get_type(), Variant::STRING);
}

} // namespace
