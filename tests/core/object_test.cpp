#include "core/object.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/object_db.h"
#include "core/reference.h"

#include "object_model_env.h"
#include "object_test_classes.h"
#include "support/headless_core.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tandu_test;

namespace {

class ObjectTest : public ::testing::Test {
protected:
	void SetUp() override {
		setup_object_model();
		notification_log().clear();
	}
};

Vector<StringName> path(std::initializer_list<const char *> p_names) {
	Vector<StringName> names;
	for (const char *n : p_names) {
		names.push_back(StringName(n));
	}
	return names;
}

std::vector<std::string> names_of(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get().name.utf8().get_data());
	}
	return out;
}

} // namespace

// Identity and the instance registry.

// Ids are process-wide, so the first object is made in a fresh process: the
// test binary runs itself with only this test selected. There the first
// object is the first one core start-up makes, the loader of PO files.
TEST(ObjectFirstId, FirstObjectOfAProcessGetsId2) {
	if (getenv("TANDU_FIRST_ID_CHILD")) {
		Ref<ResourceFormatLoader> first = ResourceLoader::get_loader(0);
		bool ok = first.is_valid() && first->get_class() == "TranslationLoaderPO" && first->get_instance_id() == 2;
		Object *a = memnew(Object);
		Object *b = memnew(Object);
		const ObjectID a_id = a->get_instance_id();
		ok = ok && b->get_instance_id() == a_id + 1;
		memdelete(a);
		memdelete(b);
		Object *c = memnew(Object);
		ok = ok && c->get_instance_id() == a_id + 2;
		memdelete(c);
		first.unref();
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
	WITHIN_DEADLINE(waitpid(pid, &status, 0));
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

// Objects made and deleted on several threads at once, while others look ids
// up and count: every id is handed out once, each thread finds its own live
// objects and never a deleted one, and the count comes back where it was.
TEST_F(ObjectTest, RegistryServesSeveralThreadsAtOnce) {
	const int MAKERS = 4;
	const int OBJECTS = 3000;
	const int start_count = ObjectDB::get_object_count();
	std::atomic<ObjectID> latest{ 0 };
	std::atomic<int> makers_done{ 0 };
	std::vector<std::vector<ObjectID>> ids(MAKERS);
	std::vector<int> wrong(MAKERS + 1, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < MAKERS; t++) {
		threads.emplace_back([&, t]() {
			for (int i = 0; i < OBJECTS; i++) {
				Object *o = memnew(Object);
				const ObjectID id = o->get_instance_id();
				ids[t].push_back(id);
				latest.store(id);
				wrong[t] += ObjectDB::get_instance(id) != o || !ObjectDB::instance_validate(o);
				memdelete(o);
				wrong[t] += ObjectDB::get_instance(id) != nullptr;
			}
			makers_done++;
		});
	}
	// A reader: ids of other threads' objects resolve to something or to
	// nothing (they may be gone), and the count stays sane.
	threads.emplace_back([&]() {
		while (makers_done.load() < MAKERS) {
			ObjectDB::get_instance(latest.load());
			const int count = ObjectDB::get_object_count();
			wrong[MAKERS] += count < start_count || count > start_count + MAKERS;
		}
	});
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}

	EXPECT_EQ(wrong, std::vector<int>(MAKERS + 1, 0));
	std::vector<ObjectID> all;
	for (const std::vector<ObjectID> &made : ids) {
		// Each thread's ids rise: the counter only moves forward.
		EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
		all.insert(all.end(), made.begin(), made.end());
	}
	std::sort(all.begin(), all.end());
	EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
	EXPECT_EQ(all.size(), size_t(MAKERS * OBJECTS));
	EXPECT_EQ(ObjectDB::get_object_count(), start_count);
}

// Objects made in a row and some deleted in a pattern: the registry's table
// grows past its load on the way and closes the holes left by erasures, and
// every survivor is still found by id and address, every deleted one by
// neither, and ids never handed out (and 0) find nothing.
TEST_F(ObjectTest, RegistryKeepsNeighboursOfErasedEntries) {
	struct Case {
		const char *name;
		int objects;
		// Object i is deleted when i % every < deleted_per.
		int every;
		int deleted_per;
	};
	const Case cases[] = {
		{ "grows with none deleted", 5000, 1, 0 },
		{ "every other", 3000, 2, 1 },
		{ "seven of each eight", 3000, 8, 7 },
		{ "one of each eight", 3000, 8, 1 },
		{ "runs of nine kept after runs of nine", 3000, 18, 9 },
		{ "all", 3000, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const int start_count = ObjectDB::get_object_count();
		std::vector<Object *> objects;
		std::vector<ObjectID> ids;
		for (int i = 0; i < c.objects; i++) {
			objects.push_back(memnew(Object));
			ids.push_back(objects.back()->get_instance_id());
		}
		std::vector<bool> kept(c.objects, true);
		int kept_count = c.objects;
		for (int i = 0; i < c.objects; i++) {
			if (i % c.every < c.deleted_per) {
				memdelete(objects[i]);
				kept[i] = false;
				kept_count--;
			}
		}
		int wrong = 0;
		for (int i = 0; i < c.objects; i++) {
			if (kept[i]) {
				wrong += ObjectDB::get_instance(ids[i]) != objects[i] || !ObjectDB::instance_validate(objects[i]);
			} else {
				wrong += ObjectDB::get_instance(ids[i]) != nullptr || ObjectDB::instance_validate(objects[i]);
			}
		}
		EXPECT_EQ(wrong, 0);
		EXPECT_EQ(ObjectDB::get_object_count(), start_count + kept_count);
		EXPECT_EQ(ObjectDB::get_instance(0), nullptr);
		EXPECT_EQ(ObjectDB::get_instance(ids.back() + 1000000), nullptr);
		EXPECT_FALSE(ObjectDB::instance_validate(nullptr));
		for (int i = 0; i < c.objects; i++) {
			if (kept[i]) {
				memdelete(objects[i]);
			}
		}
		EXPECT_EQ(ObjectDB::get_object_count(), start_count);
	}
}

// Look-ups read the tables while other threads add and erase entries around
// theirs: an object that stays alive is found at every look-up, never missed
// while erasures move it back along its run. The churners keep the table
// close to its most loaded (just under half of 32,768 slots, unless an
// earlier test grew it further), where runs are long; each reader's objects
// are made into that crowd, so they sit behind others that get erased.
TEST_F(ObjectTest, RegistryLookUpsHoldWhileNeighboursChurn) {
	const int CROWD = 16000;
	const int CHURNERS = 3;
	const int READERS = 2;
	const int READER_ROUNDS = 600;
	const int READER_OBJECTS = 64;
	const int LOOK_UPS_EACH = 8;
	const int start_count = ObjectDB::get_object_count();
	const int per_churner = std::max(0, CROWD - start_count) / CHURNERS;

	std::atomic<int> readers_done{ 0 };
	std::atomic<int> misses{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < CHURNERS; t++) {
		threads.emplace_back([&]() {
			// A window of live objects: the oldest deleted as one is made.
			std::vector<Object *> window;
			for (int i = 0; i < per_churner; i++) {
				window.push_back(memnew(Object));
			}
			size_t oldest = 0;
			while (readers_done.load() < READERS) {
				memdelete(window[oldest]);
				window[oldest] = memnew(Object);
				oldest = (oldest + 1) % window.size();
			}
			for (Object *o : window) {
				memdelete(o);
			}
		});
	}
	for (int t = 0; t < READERS; t++) {
		threads.emplace_back([&]() {
			std::vector<Object *> mine;
			for (int round = 0; round < READER_ROUNDS; round++) {
				for (int i = 0; i < READER_OBJECTS; i++) {
					mine.push_back(memnew(Object));
				}
				for (int pass = 0; pass < LOOK_UPS_EACH; pass++) {
					for (Object *o : mine) {
						misses += ObjectDB::get_instance(o->get_instance_id()) != o || !ObjectDB::instance_validate(o);
					}
				}
				for (Object *o : mine) {
					memdelete(o);
				}
				mine.clear();
			}
			readers_done++;
		});
	}
	for (std::thread &thread : threads) {
		WITHIN_DEADLINE(thread.join());
	}

	EXPECT_EQ(misses.load(), 0);
	EXPECT_EQ(ObjectDB::get_object_count(), start_count);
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

// Life cycle.

TEST_F(ObjectTest, NotificationsRunInClassOrderWithTheScriptLast) {
	Ref<TestScript> script;
	script.instance();
	notification_log().clear();

	TestChild *c = memnew(TestChild);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "G:0", "P:0", "C:0" }));
	c->set_script(script.get_ref_ptr());
	notification_log().clear();

	c->notification(5);
	c->notification(6, true);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "G:5", "P:5", "C:5", "S:5", "C:6", "P:6", "G:6", "S:6" }));

	notification_log().clear();
	memdelete(c);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "C:1", "P:1", "G:1", "S:1" }));
}

TEST_F(ObjectTest, TheClassChainStopsAtAHandlerThatFreesTheObject) {
	// Freed memory is filled, so that a handler run on the freed object
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	const std::vector<std::string> deleted = { "C:1", "P:1", "G:1" };
	struct Row {
		bool reversed;
		bool scripted;
		std::vector<std::string> before_free;
	};
	const Row rows[] = {
		{ false, false, { "G:4242", "P:4242" } },
		{ true, false, { "C:4242", "P:4242" } },
		{ false, true, { "G:4242", "P:4242" } },
		{ true, true, { "C:4242", "P:4242" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.reversed ? "reversed" : "forward") + (row.scripted ? ", scripted" : ""));
		TestChild *c = memnew(TestChild);
		if (row.scripted) {
			c->set_script(script.get_ref_ptr());
		}
		const ObjectID id = c->get_instance_id();
		notification_log().clear();
		c->notification(TestParent::NOTIFICATION_FREE_SELF, row.reversed);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		// The deletion's own notices, then nothing more of the freeing one:
		// neither the rest of the chain nor the script.
		std::vector<std::string> expected = row.before_free;
		expected.insert(expected.end(), deleted.begin(), deleted.end());
		if (row.scripted) {
			expected.push_back("S:1");
		}
		EXPECT_EQ(notification_log(), expected);
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(ObjectTest, AScriptFreeingItsObjectFromThePredeleteNoticeLeavesTheDeletionUnderWay) {
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	for (TestScriptInstance::RefreeWay way : { TestScriptInstance::REFREE_CALL, TestScriptInstance::REFREE_DELETE }) {
		SCOPED_TRACE(way == TestScriptInstance::REFREE_CALL ? "call" : "delete");
		TestChild *c = memnew(TestChild);
		c->set_script(script.get_ref_ptr());
		static_cast<TestScriptInstance *>(c->get_script_instance())->refree = way;
		const ObjectID id = c->get_instance_id();
		notification_log().clear();
		EXPECT_REPORT(memdelete(c), "Can't free an object while its deletion is under way.");
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		// The class chain and the script hear of the deletion once.
		EXPECT_EQ(notification_log(), (std::vector<std::string>{ "C:1", "P:1", "G:1", "S:1", "S:after" }));
	}
	mallopt(M_PERTURB, 0);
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
	EXPECT_FALSE(c->is_class("TestReceiver"));
	EXPECT_FALSE(c->is_class_ptr(TestReceiver::get_class_ptr_static()));
	EXPECT_EQ(Object::cast_to<TestGrand>(c), c);
	EXPECT_EQ(Object::cast_to<TestReceiver>(c), nullptr);
	EXPECT_EQ(Object::cast_to<TestGrand>((Object *)nullptr), nullptr);
	EXPECT_EQ(c->get_save_class(), "TestChild");
	memdelete(c);
}

namespace {

// In a fresh process: the core taken down whole and brought up again, as a
// second start-up in one process does. The classes named before keep their
// names in the new name table.
bool class_names_survive_a_core_restart() {
	Object *plain = memnew(Object);
	TestChild *before = memnew(TestChild);
	memdelete(before);
	memdelete(plain);
	stop_headless_core();
	start_headless_core();
	TestChild *after = memnew(TestChild);
	Object *plain_after = memnew(Object);
	const bool ok = after->get_class_name() == StringName("TestChild") && String(after->get_class_name()) == "TestChild" && plain_after->get_class_name() == StringName("Object") && String(plain_after->get_class_name()) == "Object";
	memdelete(plain_after);
	memdelete(after);
	return ok;
}

} // namespace

TEST(ObjectClassName, ClassNamesSurviveACoreRestart) {
	// Left by _exit: the core this process ran its tests on is gone.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(_exit(class_names_survive_a_core_restart() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Metadata and translation.

TEST_F(ObjectTest, MetadataNilErasesAndMissingReadsReport) {
	Object *o = memnew(Object);
	EXPECT_NO_REPORT(o->set_meta("absent", Variant()));
	EXPECT_REPORT(EXPECT_EQ(o->get_meta("absent").get_type(), Variant::NIL), "Condition ' !metadata.has(p_name) ' is true. returned: Variant()");

	o->set_meta("b", 2);
	o->set_meta("a", 1);
	List<String> keys;
	o->get_meta_list(&keys);
	ASSERT_EQ(keys.size(), 2);
	EXPECT_EQ(keys.front()->get(), "b");
	EXPECT_TRUE(o->has_meta("a"));
	o->set_meta("a", Variant());
	EXPECT_FALSE(o->has_meta("a"));

	// A pseudo-property read hands out the object's own dictionary, also
	// to an object that had none: an edit through it is metadata.
	Object *bare = memnew(Object);
	List<String> none;
	bare->get_meta_list(&none);
	EXPECT_EQ(none.size(), 0);
	Dictionary meta = bare->get("__meta__");
	meta["edited"] = 3;
	EXPECT_TRUE(bare->has_meta("edited"));
	EXPECT_EQ(int(bare->get_meta("edited")), 3);
	memdelete(bare);

	EXPECT_EQ(o->tr("text"), StringName("text"));
	o->set_message_translation(false);
	EXPECT_EQ(o->tr("text"), StringName("text"));
	memdelete(o);
}

// Scripts.

TEST_F(ObjectTest, SettingAScriptCreatesItsInstanceOnceAndSignalsTheChange) {
	Ref<TestScript> script;
	script.instance();
	TestReceiver *r = memnew(TestReceiver);
	Object *o = memnew(Object);
	ASSERT_EQ(o->connect("script_changed", r, "other"), OK);
	TestReceiver::log().clear();

	o->set_script(script.get_ref_ptr());
	o->set_script(script.get_ref_ptr());
	EXPECT_EQ(script->instances_made, 1);
	EXPECT_NE(o->get_script_instance(), nullptr);
	EXPECT_EQ(TestReceiver::log().size(), 1u);

	// A script that cannot be instanced leaves no instance.
	Ref<TestScript> inert;
	inert.instance();
	inert->instanceable = false;
	o->set_script(inert.get_ref_ptr());
	EXPECT_EQ(o->get_script_instance(), nullptr);
	EXPECT_EQ(TestReceiver::log().size(), 2u);

	// "script" set to Nil removes the script.
	o->set("script", Variant());
	EXPECT_TRUE(o->get_script().is_null());
	EXPECT_EQ(TestReceiver::log().size(), 3u);
	memdelete(o);
	memdelete(r);
}

TEST_F(ObjectTest, SetScriptAndInstanceChecksInOrder) {
	Object *o = memnew(Object);
	Ref<TestScript> script;
	script.instance();
	EXPECT_REPORT(o->set_script_and_instance(RefPtr(), nullptr), "Condition ' p_script.is_null() ' is true.");
	EXPECT_REPORT(o->set_script_and_instance(script.get_ref_ptr(), nullptr), "Condition ' !p_instance ' is true.");
	o->set_script_and_instance(script.get_ref_ptr(), script->instance_create(o));
	EXPECT_NE(o->get_script_instance(), nullptr);
	TestScriptInstance *extra = memnew(TestScriptInstance);
	EXPECT_REPORT(o->set_script_and_instance(script.get_ref_ptr(), extra), "Condition ' script_instance != __null || !script.is_null() ' is true.");
	memdelete(extra);
	memdelete(o);
}

// Property access.

TEST_F(ObjectTest, PropertiesAreAskedInOrder) {
	TestChild *c = memnew(TestChild);
	bool valid = false;

	// The registry, through the bound accessors, and its constants.
	c->set("g", 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->g, 5);
	EXPECT_EQ(int(c->get("g", &valid)), 5);
	EXPECT_EQ(int(c->get("GRAND_CONST", &valid)), 7);
	EXPECT_TRUE(valid);

	// A read-only property is registered but refuses the value.
	c->set("read_only", 3, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(int(c->get("read_only")), 11);

	// The class hooks: the parent's _set answers before the child's.
	c->set("both", 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(c->hook, 9);
	EXPECT_EQ(c->child_hook, 0);
	EXPECT_EQ(int(c->get("hook")), 9);

	// Nothing answers.
	c->set("nothing", 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(c->get("nothing", &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);

	// "script" on an object without one: an Object value holding null.
	Variant s = c->get("script", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(s.get_type(), Variant::OBJECT);

	// "__meta__" replaces all metadata at once.
	Dictionary meta;
	meta["k"] = 1;
	c->set("__meta__", meta, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(c->has_meta("k"));

	// A script property shadows the class property of the same name.
	Ref<TestScript> script;
	script.instance();
	c->set_script(script.get_ref_ptr());
	c->set("g", 8);
	EXPECT_EQ(c->g, 5);
	EXPECT_EQ(int(c->get("g")), 8);
	memdelete(c);
}

TEST_F(ObjectTest, IndexedAccessWritesTheWholeValueBack) {
	Object *o = memnew(Object);
	Dictionary d;
	d["x"] = 1;
	o->set_meta("m", 0);
	bool valid = false;

	// A dictionary reached through "__meta__" and changed through a key.
	o->set_indexed(path({ "__meta__", "m" }), 4, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(o->get_meta("m")), 4);
	EXPECT_EQ(int(o->get_indexed(path({ "__meta__", "m" }), &valid)), 4);
	EXPECT_TRUE(valid);

	o->get_indexed(path({ "nothing", "x" }), &valid);
	EXPECT_FALSE(valid);
	o->set_indexed(path({}), 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(o->get_indexed(path({ "__meta__" }), &valid).get_type(), Variant::DICTIONARY);
	EXPECT_TRUE(valid);
	memdelete(o);
}

TEST_F(ObjectTest, PropertyListOrder) {
	TestChild *c = memnew(TestChild);
	List<PropertyInfo> list;
	c->get_property_list(&list);
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "TestGrand", "g", "TestParent", "read_only", "hook", "TestChild", "child_prop", "script" }));

	List<PropertyInfo> reversed;
	c->set_meta("k", 1);
	c->get_property_list(&reversed, true);
	EXPECT_EQ(names_of(reversed), (std::vector<std::string>{ "TestChild", "child_prop", "TestParent", "read_only", "hook", "TestGrand", "g", "script", "__meta__" }));
	EXPECT_EQ(reversed.back()->get().usage, uint32_t(PROPERTY_USAGE_NOEDITOR | (1 << 20)));
	EXPECT_EQ(list.front()->get().usage, uint32_t(PROPERTY_USAGE_CATEGORY));

	// With a script, its variables under their category.
	Ref<TestScript> script;
	script.instance();
	c->set_script(script.get_ref_ptr());
	List<PropertyInfo> scripted;
	c->get_property_list(&scripted);
	EXPECT_EQ(scripted.back()->get().name, "script_prop");
	EXPECT_EQ(scripted.back()->prev()->get().name, "Script Variables");

	// A script itself has no "script" entry.
	List<PropertyInfo> of_script;
	script->get_property_list(&of_script);
	for (List<PropertyInfo>::Element *E = of_script.front(); E; E = E->next()) {
		EXPECT_NE(E->get().name, "script");
	}
	memdelete(c);
}

TEST_F(ObjectTest, StaticPropertyTypes) {
	TestChild *c = memnew(TestChild);
	bool valid = false;
	EXPECT_EQ(c->get_static_property_type("g", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	c->get_static_property_type("nothing", &valid);
	EXPECT_FALSE(valid);
	c->get_static_property_type_indexed(path({ "g", "x" }), &valid);
	EXPECT_FALSE(valid);
	memdelete(c);
}

TEST_F(ObjectTest, TheDeletionNoticeSentByHandIsRefused) {
	// Only freeing the object sends it. By hand it told the class chain of a
	// deletion that was not happening; sent from the script's notice, it told
	// the chain twice, and a class putting its deletion off then called off
	// the one under way, which a free after it ran once more to the end
	// under the first.
	mallopt(M_PERTURB, 0xA5);
	const char *const refused = "The deletion notice goes out only as the object is freed.";
	{
		SCOPED_TRACE("outside a deletion");
		TestChild *c = memnew(TestChild);
		notification_log().clear();
		EXPECT_REPORT(c->notification(Object::NOTIFICATION_PREDELETE), refused);
		EXPECT_REPORT(c->notification(Object::NOTIFICATION_PREDELETE, true), refused);
		EXPECT_TRUE(notification_log().empty());
		memdelete(c);
		EXPECT_EQ(notification_log(), (std::vector<std::string>{ "C:1", "P:1", "G:1" }));
	}
	Ref<TestScript> script;
	script.instance();
	{
		SCOPED_TRACE("from the script's notice");
		TestChild *c = memnew(TestChild);
		c->set_script(script.get_ref_ptr());
		static_cast<TestScriptInstance *>(c->get_script_instance())->on_predelete = [](Object *p_owner) {
			p_owner->notification(Object::NOTIFICATION_PREDELETE);
		};
		const ObjectID id = c->get_instance_id();
		notification_log().clear();
		EXPECT_REPORT(memdelete(c), refused);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(notification_log(), (std::vector<std::string>{ "C:1", "P:1", "G:1", "S:1" }));
	}
	{
		SCOPED_TRACE("from the script's notice, to a class that puts deletions off");
		Undying *u = memnew(Undying);
		u->refuse = false;
		u->set_script(script.get_ref_ptr());
		TestScriptInstance *si = static_cast<TestScriptInstance *>(u->get_script_instance());
		si->refree = TestScriptInstance::REFREE_CALL;
		si->on_predelete = [](Object *p_owner) {
			Undying *owner = static_cast<Undying *>(p_owner);
			owner->refuse = true;
			owner->notification(Object::NOTIFICATION_PREDELETE);
			owner->refuse = false;
		};
		const ObjectID id = u->get_instance_id();
		notification_log().clear();
		EXPECT_REPORTS(memdelete(u), refused, "Can't free an object while its deletion is under way.");
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(notification_log(), (std::vector<std::string>{ "S:1", "S:after" }));
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(ObjectTest, TheScriptHearsOfADeletionOnlyWhenTheClassChainKeepsIt) {
	// The script frees the object again whenever it hears of its deletion.
	Ref<TestScript> script;
	script.instance();
	Undying *u = memnew(Undying);
	u->set_script(script.get_ref_ptr());
	static_cast<TestScriptInstance *>(u->get_script_instance())->refree = TestScriptInstance::REFREE_CALL;
	const ObjectID id = u->get_instance_id();
	notification_log().clear();
	EXPECT_REPORTS(memdelete(u));
	EXPECT_EQ(ObjectDB::get_instance(id), u);
	EXPECT_TRUE(notification_log().empty());

	u->refuse = false;
	EXPECT_REPORT(memdelete(u), "Can't free an object while its deletion is under way.");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "S:1", "S:after" }));
}

// Method calls.

TEST_F(ObjectTest, FreeDeletesPlainObjectsButNotHeldReferences) {
	Object *o = memnew(Object);
	ObjectID id = o->get_instance_id();
	EXPECT_TRUE(o->has_method("free"));
	Variant::CallError ce;
	Variant arg = 1;
	const Variant *args[1] = { &arg };
	o->call("free", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	// A reference that handles hold belongs to them.
	int destroyed = TestRef::destroyed();
	Ref<TestRef> r;
	r.instance();
	EXPECT_REPORT(r->call("free", nullptr, 0, ce), "Can't free a reference-counted object while references to it are held.");
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(TestRef::destroyed(), destroyed);
	EXPECT_EQ(r->reference_get_count(), 1);
	r.unref();
	EXPECT_EQ(TestRef::destroyed(), destroyed + 1);
}

TEST_F(ObjectTest, ScriptAnswersCallsFirst) {
	TestChild *c = memnew(TestChild);
	Ref<TestScript> script;
	script.instance();
	c->set_script(script.get_ref_ptr());
	TestScriptInstance *si = static_cast<TestScriptInstance *>(c->get_script_instance());

	Variant::CallError ce;
	EXPECT_EQ(int(c->call("script_method", nullptr, 0, ce)), 42);

	// A script failure other than a missing method stops the call.
	si->method_error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	c->call("sum", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_TRUE(c->calls.empty());

	// A method the script lacks goes to the class.
	Variant text = "x";
	const Variant *args[1] = { &text };
	c->call("record", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(c->calls, std::vector<std::string>{ "x" });

	notification_log().clear();
	c->call_multilevel("record", args, 1);
	c->call_multilevel_reversed("record", args, 1);
	EXPECT_EQ(notification_log(), (std::vector<std::string>{ "script_multilevel", "script_multilevel_reversed" }));
	EXPECT_EQ(c->calls, (std::vector<std::string>{ "x", "x", "x" }));
	memdelete(c);
}

TEST_F(ObjectTest, MultilevelCallsEndWhereTheObjectIsFreed) {
	// Freed memory is filled, so that an object read after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	Variant text = "x";
	const Variant *args[1] = { &text };

	// The script's part frees the object: the class is not asked.
	TestChild *c = memnew(TestChild);
	c->set_script(script.get_ref_ptr());
	static_cast<TestScriptInstance *>(c->get_script_instance())->frees_owner = true;
	ObjectID id = c->get_instance_id();
	notification_log().clear();
	c->call_multilevel("record", args, 1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	// The deletion's own notifications follow; nothing of "record".
	const std::vector<std::string> deleted = { "C:1", "P:1", "G:1", "S:1" };
	std::vector<std::string> expected = { "script_multilevel" };
	expected.insert(expected.end(), deleted.begin(), deleted.end());
	EXPECT_EQ(notification_log(), expected);

	// Reversed, the class's method frees it: the script is not asked.
	c = memnew(TestChild);
	c->set_script(script.get_ref_ptr());
	id = c->get_instance_id();
	notification_log().clear();
	c->call_multilevel_reversed("free_self", nullptr, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(notification_log(), deleted);
	mallopt(M_PERTURB, 0);
}

// A set hook that frees the object and still leaves the name unanswered
// (the script's, a base class's or the class's own) ends the set there: no
// later hook of the class chain, and not setvar, is asked of the freed
// object, and the set is invalid.
TEST_F(ObjectTest, ASetThatFreesTheObjectEndsThere) {
	// Freed memory is filled, so that an object read after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	struct Case {
		const char *name;
		std::vector<std::string> before_free;
	} cases[] = {
		{ "script_frees", {} },
		{ "parent_frees", {} },
		{ "child_frees", { "child_set" } },
	};
	const std::vector<std::string> deleted = { "C:1", "P:1", "G:1", "S:1" };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestChild *child = memnew(TestChild);
		child->set_script(script.get_ref_ptr());
		const ObjectID id = child->get_instance_id();
		notification_log().clear();
		bool valid = true;
		child->set(c.name, 5, &valid);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_FALSE(valid);
		std::vector<std::string> expected = c.before_free;
		expected.insert(expected.end(), deleted.begin(), deleted.end());
		EXPECT_EQ(notification_log(), expected);
	}
	mallopt(M_PERTURB, 0);
}

// A get hook that frees the object and still leaves the name unanswered
// (the script's or a base class's) ends the get there: nothing more of the
// freed object is asked, and the get is invalid.
TEST_F(ObjectTest, AGetThatFreesTheObjectEndsThere) {
	// Freed memory is filled, so that an object read after its free
	// misbehaves here and not only under a memory checker.
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	for (const char *name : { "script_frees", "parent_frees" }) {
		SCOPED_TRACE(name);
		TestChild *child = memnew(TestChild);
		child->set_script(script.get_ref_ptr());
		const ObjectID id = child->get_instance_id();
		bool valid = true;
		EXPECT_EQ(child->get(name, &valid), Variant());
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_FALSE(valid);
	}
	mallopt(M_PERTURB, 0);
}

// A listing whose hook frees the object (the script's, or a class's in
// either order) ends with what was listed before the free: nothing of the
// freed object is read for the rest.
TEST_F(ObjectTest, AListingThatFreesTheObjectEndsThere) {
	mallopt(M_PERTURB, 0xA5);
	Ref<TestScript> script;
	script.instance();
	struct Row {
		const char *what;
		bool reversed;
		std::function<void(TestChild *)> arm;
		const char *last_listed;
	};
	const Row rows[] = {
		{ "the script's, reversed", true, [](TestChild *c) { static_cast<TestScriptInstance *>(c->get_script_instance())->frees_owner_on_listing = true; }, "script_prop" },
		{ "the class's", false, [](TestChild *c) { c->frees_on_listing = true; }, "hook" },
		{ "the class's, reversed", true, [](TestChild *c) { c->frees_on_listing = true; }, "hook" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		TestChild *child = memnew(TestChild);
		child->set_script(script.get_ref_ptr());
		const ObjectID id = child->get_instance_id();
		row.arm(child);
		List<PropertyInfo> listed;
		child->get_property_list(&listed, row.reversed);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		ASSERT_FALSE(listed.empty());
		EXPECT_EQ(String(listed.back()->get().name), String(row.last_listed));
	}
	mallopt(M_PERTURB, 0);
}

// A free that comes while the object holds a call-out scope detaches it at
// once (its deletion notice, its id gone), once however often it came, and
// leaves its memory to the outermost scope; without one it is at once, and a
// scope with no free in it leaves the object alone.
TEST_F(ObjectTest, AFreeDuringACallOutDetachesAtOnceAndWaitsForTheOutermostScope) {
	const std::vector<std::string> deleted = { "C:1", "P:1", "G:1" };
	TestChild *c = memnew(TestChild);
	const ObjectID id = c->get_instance_id();
	notification_log().clear();
	{
		Object::CallOutScope outer(c);
		EXPECT_FALSE(outer.freed());
		{
			Object::CallOutScope inner(c);
			memdelete(c);
			EXPECT_TRUE(inner.freed());
			memdelete(c);
			EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		}
		EXPECT_TRUE(outer.freed());
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(notification_log(), deleted);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(notification_log(), deleted);

	c = memnew(TestChild);
	const ObjectID kept = c->get_instance_id();
	{
		Object::CallOutScope scope(c);
		EXPECT_FALSE(scope.freed());
	}
	EXPECT_EQ(ObjectDB::get_instance(kept), c);
	notification_log().clear();
	memdelete(c);
	EXPECT_EQ(ObjectDB::get_instance(kept), nullptr);
	EXPECT_EQ(notification_log(), deleted);
}

// Scopes belong to the thread that holds them: gets on one object from two
// threads at once (the render thread reading a setting while the main thread
// does) share nothing (under the race checker a count kept in the object was
// a race), and a free on one thread waits for that thread's scope only.
TEST_F(ObjectTest, GetsFromTwoThreadsOnOneObjectShareNoScope) {
	TestChild *shared = memnew(TestChild);
	shared->set_g(5);
	constexpr int GETS = 20000;
	std::atomic<int> wrong{ 0 };
	std::atomic<bool> go{ false };
	auto reader = [&]() {
		while (!go.load()) {
		}
		for (int i = 0; i < GETS; i++) {
			if (int(shared->get("g")) != 5) {
				wrong++;
			}
		}
	};
	std::thread other(reader);
	go = true;
	reader();
	WITHIN_DEADLINE(other.join());
	EXPECT_EQ(wrong.load(), 0);

	// Another thread's scope on the object while this one frees it under a
	// scope of its own: the memory waits for this thread's scope and not for
	// the other's, which ends first.
	std::atomic<int> step{ 0 };
	std::thread holder([&]() {
		Object::CallOutScope scope(shared);
		step = 1;
		while (step.load() != 2) {
		}
	});
	while (step.load() != 1) {
	}
	const ObjectID id = shared->get_instance_id();
	{
		Object::CallOutScope scope(shared);
		memdelete(shared);
		EXPECT_TRUE(scope.freed());
		step = 2;
		WITHIN_DEADLINE(holder.join());
		// Detached at once; the memory still waits for this thread's scope.
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_TRUE(scope.freed());
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// A bound method that frees its object and goes on with it runs to its end
// on the object: the free waits for the call to return.
TEST_F(ObjectTest, ABoundCallHoldsItsObjectUntilItReturns) {
	TestChild *c = memnew(TestChild);
	const ObjectID id = c->get_instance_id();
	c->record("before");
	Variant::CallError ce;
	const Variant counted = c->call("free_self_and_count", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(counted), 2);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// An object whose free waits says nothing more: a handler that freed it is
// not called again by the rest of the work, and its signals are heard again
// by the next object.
TEST_F(ObjectTest, AnObjectWhoseFreeWaitsEmitsNothing) {
	TestReceiver *receiver = memnew(TestReceiver);
	TestReceiver::log().clear();
	TestChild *c = memnew(TestChild);
	const ObjectID id = c->get_instance_id();
	c->connect("grand_signal", receiver, "act");
	receiver->action = [&]() {
		if (Object *object = ObjectDB::get_instance(id)) {
			memdelete(object);
		}
	};
	{
		Object::CallOutScope scope(c);
		EXPECT_EQ(c->emit_signal("grand_signal"), OK);
		EXPECT_EQ(c->emit_signal("grand_signal"), ERR_CANT_ACQUIRE_RESOURCE);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(TestReceiver::log().size(), 1u);

	TestChild *next = memnew(TestChild);
	next->connect("grand_signal", receiver, "other");
	EXPECT_EQ(next->emit_signal("grand_signal"), OK);
	EXPECT_EQ(TestReceiver::log().size(), 2u);
	memdelete(next);
	memdelete(receiver);
}

TEST_F(ObjectTest, ConvenienceCallsStopAtTheFirstNil) {
	TestChild *c = memnew(TestChild);
	// Two arguments reach the method; the defaults fill the rest.
	EXPECT_EQ(int(c->call("sum", 1, 2, Variant(), 4)), 1 + 2 + 5);
	memdelete(c);
}

TEST_F(ObjectTest, CallvAndTheVariadicFormsReportBadCalls) {
	Object *o = memnew(Object);
	// Reported as the method that failed, in the engine's words for a failed call.
	EXPECT_REPORT(EXPECT_EQ(o->callv("missing", Array()).get_type(), Variant::NIL), "Error calling method from callv: 'Object::missing': Method not found.");

	Variant::CallError ce;
	o->_call_bind(nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);

	Variant not_a_name = 3;
	const Variant *args[1] = { &not_a_name };
	o->_call_bind(args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::STRING);

	Variant name = "get_instance_id";
	const Variant *call_args[1] = { &name };
	EXPECT_EQ(uint64_t(o->_call_bind(call_args, 1, ce)), o->get_instance_id());
	memdelete(o);
}

TEST_F(ObjectTest, ScriptFacingMethodsAreBound) {
	const char *names[] = { "get_class", "is_class", "set", "get", "set_indexed", "get_indexed", "get_property_list", "get_method_list", "notification", "get_instance_id", "set_script", "get_script", "set_meta", "get_meta", "has_meta", "get_meta_list", "add_user_signal", "has_user_signal", "emit_signal", "call", "call_deferred", "set_deferred", "callv", "has_method", "get_signal_list", "get_signal_connection_list", "get_incoming_connections", "connect", "disconnect", "is_connected", "set_block_signals", "is_blocking_signals", "property_list_changed_notify", "set_message_translation", "can_translate_messages", "tr", "is_queued_for_deletion" };
	Object *o = memnew(Object);
	for (const char *n : names) {
		EXPECT_NE(ClassDB::get_method("Object", n), nullptr) << n;
	}
	// A child class, set up in the registry by the making of one, as every
	// class is: it finds its parent's methods.
	memdelete(memnew(TestChild));
	EXPECT_NE(ClassDB::get_method("TestChild", "connect"), nullptr);
	EXPECT_EQ(ClassDB::get_integer_constant("Object", "CONNECT_ONESHOT"), 4);
	EXPECT_EQ(ClassDB::get_integer_constant("Object", "NOTIFICATION_PREDELETE"), 1);
	EXPECT_TRUE(ClassDB::has_signal("Object", "script_changed"));

	// Defaults of the trailing arguments.
	Variant::CallError ce;
	Variant what = 9;
	const Variant *args[1] = { &what };
	ClassDB::get_method("Object", "notification")->call(o, args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	memdelete(o);
}
