/*
 * Checks the global constant table against a stored fixture by turning both into the same "row
 * name value" text, then checks single rows, refused indices and unregistering. The table is
 * global state that outlives a test. The fixture class therefore fills it only when it is empty,
 * and empties it afterwards only if it did the filling.
 */
#include "core/global_constants.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace tandu_test;

namespace {

// The table as it stands, in the fixture's form.
std::string table_text() {
	std::ostringstream out;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		// Gives lines such as "8 VERTICAL 1". With the row number in the text, a constant that
		// moved shows up even when its name and value are unchanged.
		out << i << " " << GlobalConstants::get_global_constant_name(i) << " " << GlobalConstants::get_global_constant_value(i) << "\n";
	}
	return out.str();
}

// The rows of the fixture, without its comment lines.
std::string fixture_text() {
	std::istringstream in(read_file(data_path("global_constants.txt")));
	std::string line;
	std::string rows;
	while (std::getline(in, line)) {
		// getline strips the newline, so it is put back to match the line ends of table_text().
		if (!line.empty() && line[0] != '#') {
			rows += line + "\n";
		}
	}
	return rows;
}

// Registration is the core start-up's; this test fills the table only when
// start-up did not.
class GlobalConstantsTest : public ::testing::Test {
protected:
	// gtest builds a new fixture object for each test, so this starts false every time.
	bool registered_here = false;
	void SetUp() override {
		if (GlobalConstants::get_global_constant_count() == 0) {
			register_global_constants();
			registered_here = true;
		}
	}
	void TearDown() override {
		if (registered_here) {
			unregister_global_constants();
		}
	}
};

} // namespace

TEST_F(GlobalConstantsTest, EveryRowInItsStoredOrder) {
	// An ASSERT, so that a wrong count stops the test before the long text comparison.
	ASSERT_EQ(GlobalConstants::get_global_constant_count(), 487);
	EXPECT_EQ(table_text(), fixture_text());
}

TEST_F(GlobalConstantsTest, RowsTheScriptsKnowByHeart) {
	const struct {
		int row;
		const char *name;
		int value;
	} rows[] = {
		{ 0, "MARGIN_LEFT", 0 },
		{ 8, "VERTICAL", 1 },
		{ 9, "HORIZONTAL", 0 },
		{ 16, "SPKEY", 16777216 },
		{ 17, "KEY_ESCAPE", 16777217 },
		{ 123, "KEY_UNKNOWN", 33554431 },
		{ 124, "KEY_SPACE", 32 },
		{ 260, "KEY_MODIFIER_MASK", -16777216 },
		{ 264, "KEY_MASK_CTRL", 268435456 },
		{ 265, "KEY_MASK_CMD", 268435456 },
		{ 347, "OK", 0 },
		{ 368, "ERR_PARSE_ERROR", 43 },
		{ 387, "ERR_BUG", 47 },
		{ 433, "TYPE_NIL", 0 },
		{ 459, "TYPE_COLOR_ARRAY", 26 },
		{ 460, "TYPE_MAX", 27 },
		{ 486, "OP_MAX", 25 },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_STREQ(GlobalConstants::get_global_constant_name(r.row), r.name);
		EXPECT_EQ(GlobalConstants::get_global_constant_value(r.row), r.value);
	}
	EXPECT_EQ(GlobalConstants::get_global_constant_enum(0), StringName());
	EXPECT_EQ(GlobalConstants::get_global_constant_enum(100000), StringName());

	// Values may repeat, as KEY_MASK_CTRL and KEY_MASK_CMD do above, but a name must occur once.
	std::set<std::string> names;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		EXPECT_TRUE(names.insert(GlobalConstants::get_global_constant_name(i)).second) << GlobalConstants::get_global_constant_name(i);
	}
}

TEST_F(GlobalConstantsTest, RowsOutsideTheTableAreRefused) {
	// Rows run from 0 to 486, so 487 is the first index past the end and -1 the first below the
	// start.
	EXPECT_REPORT(EXPECT_EQ(GlobalConstants::get_global_constant_name(487), nullptr), "Index p_idx=487 out of size (_global_constants.size()=487)");
	EXPECT_REPORT(EXPECT_EQ(GlobalConstants::get_global_constant_value(-1), 0), "Index p_idx=-1 out of size (_global_constants.size()=487)");
}

TEST_F(GlobalConstantsTest, UnregisteringEmptiesTheTable) {
	unregister_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 0);
	// The table must be full again on leaving: if start-up filled it, SetUp did not, and TearDown
	// will not touch it.
	register_global_constants();
	EXPECT_EQ(GlobalConstants::get_global_constant_count(), 487);
}
