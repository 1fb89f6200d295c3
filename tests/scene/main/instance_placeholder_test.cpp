#include "scene/main/instance_placeholder.h"

#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

using InstancePlaceholderTest = TreeTest;

static Ref<PackedScene> small_scene() {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	st->add_node(-1, -1, st->add_name("TraceNode"), st->add_name("Made"), -1, -1);
	return ps;
}

TEST_F(InstancePlaceholderTest, CreateInstanceTakesThePlaceholdersPlaceAndValues) {
	Node *parent = make_node("Parent");
	root()->add_child(parent);
	parent->add_child(make_node("First"));
	parent->add_child(make_node("Second"));
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_name("Holder");
	parent->add_child(ip);
	ip->set("stored", 1);
	ip->set("stored", 2);
	EXPECT_EQ(ip->get("stored"), Variant(1));

	Node *made = ip->create_instance(false, small_scene());
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->get_index(), 2);
	EXPECT_EQ(ip->get_index(), 3);
	// Set in order: the later value wins.
	EXPECT_EQ(Object::cast_to<TraceNode>(made)->stored, 2);

	Node *replaced = ip->create_instance(true, small_scene());
	ASSERT_NE(replaced, nullptr);
	EXPECT_EQ(replaced->get_index(), 3);
	EXPECT_EQ(ip->get_parent(), nullptr);
	EXPECT_EQ(parent->get_child_count(), 4);

	InstancePlaceholder *empty = memnew(InstancePlaceholder);
	Dictionary d = empty->get_stored_values(true);
	EXPECT_EQ(d.size(), 1);
	EXPECT_TRUE(d.has(".order"));
	memdelete(empty);
}

TEST_F(InstancePlaceholderTest, OutsideTheTreeNothingIsMade) {
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	EXPECT_REPORT(EXPECT_EQ(ip->create_instance(false, small_scene()), nullptr), "Condition ' !is_inside_tree() ' is true. returned: __null");
	memdelete(ip);
}

} // namespace
