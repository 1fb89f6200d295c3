/*
 * Checks the table returned by get_module_registrations: one test compares its names, in order,
 * with a written-out list, the other compares the function pointers of five sampled rows. Both
 * only read the table and never call a registration function, so no module gets registered here.
 */
#include "modules/register_module_types.h"

#include "modules/bmp/register_types.h"
#include "modules/redozevi/register_types.h"
#include "modules/rovozazu/register_types.h"
#include "modules/visual_script/register_types.h"
#include "modules/websocket/register_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The module table decides both the registration and the unregistration order.
TEST(RegisterModuleTypes, TableHoldsEveryModuleInItsFixedOrder) {
	// Not alphabetical throughout: redozevi and rovozazu stand between freetype and gridmap, so a
	// sorted list would fail the comparison.
	const std::vector<std::string> expected = {
		"bmp", "bullet", "csg", "dds", "enet", "freetype", "redozevi", "rovozazu",
		"gridmap", "hdr", "jpg", "mbedtls", "mobile_vr", "ogg", "opensimplex", "opus",
		"pvr", "regex", "squish", "stb_vorbis", "svg", "tga", "theora", "upnp",
		"visual_script", "vorbis", "webm", "webp", "websocket"
	};
	int count = 0;
	const ModuleRegistration *table = get_module_registrations(&count);
	// Fatal, since the loop below dereferences the table.
	ASSERT_NE(table, nullptr);
	std::vector<std::string> names;
	for (int i = 0; i < count; i++) {
		names.push_back(table[i].name);
		EXPECT_NE(table[i].register_types, nullptr) << table[i].name;
		EXPECT_NE(table[i].unregister_types, nullptr) << table[i].name;
	}
	// Comparing whole vectors makes a missing, extra or swapped module fail.
	EXPECT_EQ(names, expected);
}

// Each row calls its own module's functions, named after the module.
TEST(RegisterModuleTypes, RowsCallTheModulesOwnFunctions) {
	struct Row {
		int index;
		void (*reg)();
		void (*unreg)();
	};
	// Indices are positions in the list above, counted from 0; inserting a module before websocket
	// shifts its 28 to 29.
	const Row rows[] = {
		{ 0, register_bmp_types, unregister_bmp_types },
		{ 6, register_redozevi_types, unregister_redozevi_types },
		{ 7, register_rovozazu_types, unregister_rovozazu_types },
		{ 24, register_visual_script_types, unregister_visual_script_types },
		{ 28, register_websocket_types, unregister_websocket_types },
	};
	int count = 0;
	const ModuleRegistration *table = get_module_registrations(&count);
	for (const Row &row : rows) {
		// Stops before a read past the table's end: index 28 needs at least 29 rows.
		ASSERT_LT(row.index, count);
		EXPECT_EQ(table[row.index].register_types, row.reg) << table[row.index].name;
		EXPECT_EQ(table[row.index].unregister_types, row.unreg) << table[row.index].name;
	}
}

} // namespace
