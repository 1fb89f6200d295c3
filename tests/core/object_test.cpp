#include "core/object.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/ref_ptr.h"
#include "core/reference.h"

#include "object_model_env.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

std::vector<std::string> &notification_log() {
	static std::vector<std::string> log;
	return log;
}

class TestGrand : public Object {
	TDCLASS(TestGrand, Object);

protected:
	void _notification(int p_what) { notification_log().push_back("G:" + std::to_string(p_what)); }
};

class TestParent : public TestGrand {
	TDCLASS(TestParent, TestGrand);

protected:
	void _notification(int p_what) { notification_log().push_back("P:" + std::to_string(p_what)); }
};

class TestChild : public TestParent {
	TDCLASS(TestChild, TestParent);

protected:
	void _notification(int p_what) { notification_log().push_back("C:" + std::to_string(p_what)); }
};

class Unrelated : public Object {
	TDCLASS(Unrelated, Object);
};

class TestRef : public Reference {
	TDCLASS(TestRef, Reference);

public:
	static int &destroyed() {
		static int count = 0;
		return count;
	}
	~TestRef() { destroyed()++; }
};

class ObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		notification_log().clear();
	}
};

} // namespace

// Ids are process-wide, so the first object is made in a fresh process: the
// test binary runs itself with only this test selected.
TEST(ObjectFirstId, FirstObjectOfAProcessGetsId2) {
	if (getenv("TANDU_FIRST_ID_CHILD")) {
		setup_object_model();
		Object *a = memnew(Object);
		Object *b = memnew(Object);
		bool ok = a->get_instance_id() == 2 && b->get_instance_id() == 3;
		memdelete(a);
		memdelete(b);
		Object *c = memnew(Object);
		ok = ok && c->get_instance_id() == 4;
		memdelete(c);
		exit(ok ? 0 : 1);
	}
	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0) {
		setenv("TANDU_FIRST_ID_CHILD", "1", 1);
		execl("/proc/self/exe", "test", "--gtest_filter=ObjectFirstId.*", (char *)nullptr);
		_exit(2);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ObjectTest, RegistryFindsLiveObjectsOnly) {
	Object *a = memnew(Object);
	ObjectID id = a->get_instance_id();
	EXPECT_EQ(ObjectDB::get_instance(id), a);
	EXPECT_TRUE(ObjectDB::instance_validate(a));
	int count = ObjectDB::get_object_count();

	memdelete(a);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_FALSE(ObjectDB::instance_validate(a));
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);
	EXPECT_EQ(ObjectDB::get_instance(0), nullptr);

	// Never reused, even for an object at the same address.
	Object *b = memnew(Object);
	EXPECT_GT(b->get_instance_id(), id);
	memdelete(b);
}

// A derived constructor already finds its object in the registry.
class FoundInConstructor : public Object {
	TDCLASS(FoundInConstructor, Object);

public:
	bool found = false;
	FoundInConstructor() { found = ObjectDB::get_instance(get_instance_id()) == this; }
};

TEST_F(ObjectTest, IdIsTakenBeforeDerivedConstructorsRun) {
	FoundInConstructor *o = memnew(FoundInConstructor);
	EXPECT_TRUE(o->found);
	memdelete(o);
}

TEST_F(ObjectTest, NotificationsRunInClassOrder) {
	TestChild *c = memnew(TestChild);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "G:0", "P:0", "C:0" }));
	notification_log().clear();
	c->notification(5);
	c->notification(6, true);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "G:5", "P:5", "C:5", "C:6", "P:6", "G:6" }));
	notification_log().clear();
	memdelete(c);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "C:1", "P:1", "G:1" }));
}

class Undying : public Object {
	TDCLASS(Undying, Object);

public:
	bool refuse = true;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE && refuse) {
			cancel_delete();
		}
	}
};

TEST_F(ObjectTest, CancelDeleteInPredeleteKeepsTheObject) {
	Undying *u = memnew(Undying);
	ObjectID id = u->get_instance_id();
	memdelete(u);
	EXPECT_EQ(ObjectDB::get_instance(id), u);
	EXPECT_EQ(u->get_class_name(), StringName("Undying"));

	u->refuse = false;
	memdelete(u);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(ObjectTest, ClassIdentity) {
	TestChild *c = memnew(TestChild);
	EXPECT_EQ(c->get_class(), "TestChild");
	EXPECT_EQ(c->get_class_name(), StringName("TestChild"));
	EXPECT_TRUE(c->is_class("Object"));
	EXPECT_TRUE(c->is_class("TestGrand"));
	EXPECT_FALSE(c->is_class("Unrelated"));
	EXPECT_FALSE(c->is_class_ptr(Unrelated::get_class_ptr_static()));
	EXPECT_EQ(Object::cast_to<TestGrand>(c), c);
	EXPECT_EQ(Object::cast_to<Unrelated>(c), nullptr);
	EXPECT_EQ(Object::cast_to<TestGrand>((Object *)nullptr), nullptr);
	EXPECT_EQ(c->get_save_class(), "TestChild");
	memdelete(c);
}

TEST_F(ObjectTest, ClassRegistryKnowsTheChain) {
	TestChild::initialize_class();
	EXPECT_EQ(ClassDB::get_parent_class("TestChild"), StringName("TestParent"));
	EXPECT_TRUE(ClassDB::is_parent_class("TestChild", "Object"));
	EXPECT_FALSE(ClassDB::is_parent_class("TestGrand", "TestChild"));
	EXPECT_TRUE(ClassDB::is_parent_class("Unknown", "Unknown"));
	EXPECT_FALSE(ClassDB::is_parent_class("", "Object"));
	EXPECT_REPORT(EXPECT_FALSE(ClassDB::is_parent_class("Unknown", "Object")), "Condition ' !ti ' is true. returned: StringName()");
	EXPECT_REPORT(ClassDB::_add_class2("TestChild", "Object"), "Condition ' classes.has(name) ' is true.");
	EXPECT_REPORT(ClassDB::_add_class2("Orphan", "NoSuchParent"), "Condition ' !classes.has(ti.inherits) ' is true.");
	EXPECT_TRUE(ClassDB::class_exists("Orphan"));

	List<StringName> inheriters;
	ClassDB::get_inheriters_from_class("TestGrand", &inheriters);
	EXPECT_TRUE(inheriters.find("TestChild"));
	EXPECT_FALSE(inheriters.find("TestGrand"));
}

TEST_F(ObjectTest, InstancingByName) {
	ClassDB::register_virtual_class<TestGrand>();
	ClassDB::register_class<TestParent>();
	EXPECT_FALSE(ClassDB::can_instance("TestGrand"));
	EXPECT_TRUE(ClassDB::is_class_exposed("TestGrand"));
	Object *o = ClassDB::instance("TestParent");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), "TestParent");
	memdelete(o);

	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("TestGrand"), nullptr), "Condition ' !ti->creation_func ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("Nope"), nullptr), "Condition ' !ti ' is true. returned: __null");

	ClassDB::add_compatibility_class("OldParent", "TestParent");
	o = ClassDB::instance("OldParent");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->get_class(), "TestParent");
	memdelete(o);

	ClassDB::set_class_enabled("TestParent", false);
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("TestParent"), nullptr), "Condition ' ti->disabled ' is true. returned: __null");
	ClassDB::set_class_enabled("TestParent", true);
	EXPECT_EQ(ClassDB::get_api_hash(ClassDB::API_CORE), 0u);
}

TEST_F(ObjectTest, ReferencesLiveWhileHandlesHoldThem) {
	int destroyed = TestRef::destroyed();
	Ref<TestRef> a;
	a.instance();
	EXPECT_EQ(a->reference_get_count(), 1);
	Ref<TestRef> b = a;
	EXPECT_EQ(a->reference_get_count(), 2);
	a.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed);
	b.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed + 1);

	// The first handle from a raw pointer takes the construction's count.
	TestRef *raw = memnew(TestRef);
	Ref<TestRef> first(raw);
	EXPECT_EQ(raw->reference_get_count(), 1);
	Ref<TestRef> second(raw);
	EXPECT_EQ(raw->reference_get_count(), 2);

	// RefPtr holds the same counts.
	{
		RefPtr holder;
		*static_cast<Reference **>(holder.get_data()) = raw;
		raw->reference();
		RefPtr copy = holder;
		EXPECT_EQ(raw->reference_get_count(), 4);
	}
	EXPECT_EQ(raw->reference_get_count(), 2);
	first.unref();
	second.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed + 2);
}
