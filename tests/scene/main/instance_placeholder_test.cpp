#include "scene/main/instance_placeholder.h"

#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <functional>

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

TEST_F(InstancePlaceholderTest, CopiesKeepEverySetOfTheirValues) {
	// A placeholder whose value was set again (a script moving it before its
	// scene is made) answers the first set, yet makes its scene with the
	// last. A copy of it, or the node it is replaced by keeping its data,
	// takes every set in order, so that the scene it makes gets the last too.
	const struct {
		const char *name;
		std::function<InstancePlaceholder *(InstancePlaceholder *)> copy;
	} cases[] = {
		{ "duplicate", [](InstancePlaceholder *p_ip) { return Object::cast_to<InstancePlaceholder>(p_ip->duplicate()); } },
		{ "duplicate without flags", [](InstancePlaceholder *p_ip) { return Object::cast_to<InstancePlaceholder>(p_ip->duplicate(0)); } },
		{ "replace_by keeping the data", [](InstancePlaceholder *p_ip) {
			 InstancePlaceholder *by = memnew(InstancePlaceholder);
			 p_ip->replace_by(by, true);
			 return by;
		 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Node *parent = make_node("Parent");
		root()->add_child(parent);
		InstancePlaceholder *ip = memnew(InstancePlaceholder);
		ip->set_name("Holder");
		parent->add_child(ip);
		ip->set("stored", 1);
		ip->set("stored", 2);

		InstancePlaceholder *copy = c.copy(ip);
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(copy->get("stored"), Variant(1));
		Dictionary d = copy->get_stored_values(true);
		EXPECT_EQ(d["stored"], Variant(2));
		EXPECT_EQ(PoolVector<String>(d[".order"]).size(), 2);
		if (!copy->get_parent()) {
			parent->add_child(copy);
		}
		Node *made = copy->create_instance(false, small_scene());
		ASSERT_NE(made, nullptr);
		EXPECT_EQ(Object::cast_to<TraceNode>(made)->stored, 2);
		if (!ip->get_parent()) {
			memdelete(ip);
		}
		memdelete(parent);
	}
}

TEST_F(InstancePlaceholderTest, OutsideTheTreeNothingIsMade) {
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	EXPECT_REPORT(EXPECT_EQ(ip->create_instance(false, small_scene()), nullptr), "Condition ' !is_inside_tree() ' is true. returned: __null");
	memdelete(ip);
}

} // namespace
