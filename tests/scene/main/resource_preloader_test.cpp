/*
 * Checks a preloader's map from names to resources: how a taken name is numbered, what renaming
 * does, and how the whole map passes through the "resources" property as a pair of arrays. The
 * fixture gives each test a fresh preloader, and resources compare by identity, so a lookup tells
 * exactly which one a name holds. Refused calls are checked by their report and then by what the
 * map holds afterwards.
 */
#include "scene/main/resource_preloader.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

class ResourcePreloaderTest : public SceneTest {
protected:
	ResourcePreloader *pre = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		pre = memnew(ResourcePreloader);
	}
	void TearDown() override {
		memdelete(pre);
		SceneTest::TearDown();
	}

	static Ref<Resource> make() {
		Ref<Resource> r;
		r.instance();
		return r;
	}
};

TEST_F(ResourcePreloaderTest, TakenNamesGetTheFirstFreeNumber) {
	Ref<Resource> r1 = make(), r2 = make(), r3 = make(), r4 = make(), r5 = make();
	pre->add_resource("sword", r1);
	pre->add_resource("sword", r2);
	pre->add_resource("sword", r3);
	EXPECT_EQ(pre->get_resource("sword"), r1);
	EXPECT_EQ(pre->get_resource("sword 2"), r2);
	EXPECT_EQ(pre->get_resource("sword 3"), r3);

	// Leaves "sword" and "sword 3". The search for a free number starts again at 2, so the gap is
	// filled before 4 is tried.
	pre->remove_resource("sword 2");
	pre->add_resource("sword", r4);
	EXPECT_EQ(pre->get_resource("sword 2"), r4);

	// A number at the end of a taken name is not counted up: the whole name is the base, giving
	// "sword 2 2".
	pre->add_resource("sword 2", r5);
	EXPECT_EQ(pre->get_resource("sword 2 2"), r5);
}

TEST_F(ResourcePreloaderTest, RenameIntoATakenName) {
	Ref<Resource> ra = make(), rb = make();
	pre->add_resource("a", ra);
	pre->add_resource("b", rb);
	// The resource already at "b" keeps its name; the one moved in is numbered.
	pre->rename_resource("a", "b");
	EXPECT_FALSE(pre->has_resource("a"));
	EXPECT_EQ(pre->get_resource("b"), rb);
	EXPECT_EQ(pre->get_resource("b 2"), ra);
	// Renaming to its own name must not find itself in the way and become "b 3".
	pre->rename_resource("b", "b");
	EXPECT_EQ(pre->get_resource("b"), rb);
}

TEST_F(ResourcePreloaderTest, ThePropertyListsNamesInTextOrder) {
	Ref<Resource> rb = make(), ra = make();
	// Added against text order, so the sorted result cannot come from insertion order.
	pre->add_resource("b", rb);
	pre->add_resource("a", ra);
	Array value = pre->get("resources");
	ASSERT_EQ(value.size(), 2);
	PoolVector<String> names = value[0];
	Array res = value[1];
	ASSERT_EQ(names.size(), 2);
	EXPECT_EQ(utf8(names[0]), "a");
	EXPECT_EQ(utf8(names[1]), "b");
	EXPECT_EQ(Ref<Resource>(res[0]), ra);
	EXPECT_EQ(Ref<Resource>(res[1]), rb);

	// Round trip into another preloader.
	ResourcePreloader *other = memnew(ResourcePreloader);
	other->set("resources", value);
	EXPECT_EQ(other->get_resource("a"), ra);
	EXPECT_EQ(other->get_resource("b"), rb);
	memdelete(other);
}

TEST_F(ResourcePreloaderTest, SettingMalformedData) {
	pre->add_resource("keep", make());
	Array three;
	ASSERT_EQ(three.resize(3), OK);
	EXPECT_REPORT(pre->set("resources", three), "Condition ' p_data.size() != 2 ' is true.");
	// The refused value still empties the map: earlier entries are gone.
	EXPECT_FALSE(pre->has_resource("keep"));

	Ref<Resource> r1 = make(), r2 = make();
	PoolVector<String> names;
	names.push_back("x");
	// Unlike add_resource, the property does not number a repeated name: the later resource
	// replaces the earlier.
	names.push_back("x");
	names.push_back("n");
	Array res;
	res.push_back(r1);
	res.push_back(r2);
	// Not a resource, so this entry is skipped with a report and the others are kept.
	res.push_back(5);
	Array data;
	data.push_back(names);
	data.push_back(res);
	EXPECT_REPORT(pre->set("resources", data), "Condition ' !resource.is_valid() ' is true. Continuing..:");
	EXPECT_EQ(pre->get_resource("x"), r2);
	EXPECT_FALSE(pre->has_resource("n"));

	Array mismatched;
	// One name now stands against three resources.
	ASSERT_EQ(names.resize(1), OK);
	mismatched.push_back(names);
	mismatched.push_back(res);
	EXPECT_REPORT(pre->set("resources", mismatched), "Condition ' names.size() != resdata.size() ' is true.");
}

TEST_F(ResourcePreloaderTest, RefusalsLeaveTheMapAlone) {
	EXPECT_REPORT(pre->add_resource("n", Ref<Resource>()), "Condition ' p_resource.is_null() ' is true.");
	EXPECT_REPORT(pre->remove_resource("n"), "Condition ' !resources.has(p_name) ' is true.");
	EXPECT_REPORT(pre->rename_resource("n", "m"), "Condition ' !resources.has(p_from_name) ' is true.");
	EXPECT_REPORT(EXPECT_TRUE(pre->get_resource("n").is_null()), "Condition ' !resources.has(p_name) ' is true. returned: RES()");
	List<StringName> list;
	pre->get_resource_list(&list);
	EXPECT_EQ(list.size(), 0);
	EXPECT_EQ(PoolVector<String>(pre->call("get_resource_list")).size(), 0);
}

} // namespace
