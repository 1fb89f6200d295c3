/*
 * Compares entries of the SceneStringNames singleton with names built from literal text, then
 * checks its material slots and its parent path. Both tests run on the SceneTest fixture, which
 * registers the scene classes before each body.
 */
#include "scene/scene_string_names.h"

#include "scene_test_util.h"

using namespace tandu_test;

namespace {

using SceneStringNamesTest = SceneTest;

TEST_F(SceneStringNamesTest, FixedNamesAreInternedOnce) {
	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	// Stops the test on null, since the lines below read through the pointer.
	ASSERT_NE(ssn, nullptr);
	EXPECT_EQ(ssn->tree_exited, StringName("tree_exited"));
	EXPECT_EQ(ssn->_process, StringName("_process"));
	EXPECT_EQ(ssn->dot_name, StringName("."));
	EXPECT_EQ(ssn->dotdot_name, StringName(".."));
	EXPECT_EQ(ssn->shader_unshaded, StringName("shader/unshaded"));
	EXPECT_EQ(ssn->playback_active, StringName("playback/active"));
	EXPECT_EQ(ssn->default_name, StringName("default"));
	EXPECT_EQ(ssn->parameters_prefix, StringName("parameters/"));
	EXPECT_EQ(ssn->node_configuration_warning_changed, StringName("node_configuration_warning_changed"));
}

TEST_F(SceneStringNamesTest, MaterialSlotsAndParentPath) {
	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	EXPECT_EQ(int(SceneStringNames::MATERIAL_SLOTS), 32);
	EXPECT_EQ(ssn->material_names[7], StringName("material/" + itos(7)));
	// With 32 slots, indices 0 and 31 are the two ends of the table.
	EXPECT_EQ(ssn->material_names[0], StringName("material/0"));
	EXPECT_EQ(ssn->material_names[31], StringName("material/31"));

	EXPECT_FALSE(ssn->parent_path.is_absolute());
	// Asserted because get_name(0) needs one name to read.
	ASSERT_EQ(ssn->parent_path.get_name_count(), 1);
	EXPECT_EQ(ssn->parent_path.get_name(0), StringName(".."));
}

} // namespace
