#include "core/io/resource_saver.h"

#include "../resource_test_scripts.h"
#include "../variant_test_util.h"
#include "core/io/resource_loader.h"
#include "core/resource_cache.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Takes every resource to the given extensions and answers save with a
// fixed code, logging the path the resource had while it was written.
class FakeSaver : public ResourceFormatSaver {
	TDCLASS(FakeSaver, ResourceFormatSaver);

public:
	std::string name;
	std::vector<std::string> extensions;
	// When false the saver is passed over even though its extensions match; tests flip it after
	// the saver is installed.
	bool takes = true;
	Error answer = OK;
	std::vector<std::string> *log = nullptr;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) override {
		if (log) {
			log->push_back(name + ":" + utf8(p_path) + ":" + utf8(p_resource->get_path()));
		}
		return answer;
	}
	bool recognize(const Ref<Resource> &p_resource) const override { return takes; }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		for (const std::string &e : extensions) {
			p_extensions->push_back(String(e.c_str()));
		}
	}
};

// Lives outside the fixture because the lambda that fills it captures nothing. It outlasts each
// test, so SetUp has to empty it.
std::vector<std::string> callbacks;

class ResourceSaverTest : public ::testing::Test {
protected:
	std::vector<Ref<ResourceFormatSaver>> installed;
	std::vector<std::string> log;
	Ref<Resource> res;

	// Goes to the front unless told otherwise, so the fake made last is asked first. The returned
	// reference is the installed saver itself, which lets a test change its answer later.
	Ref<FakeSaver> fake(const std::string &p_name, std::vector<std::string> p_extensions, bool p_at_front = true) {
		Ref<FakeSaver> s;
		s.instance();
		s->name = p_name;
		s->extensions = p_extensions;
		s->log = &log;
		install(s, p_at_front);
		return s;
	}
	void install(const Ref<ResourceFormatSaver> &p_saver, bool p_at_front = true) {
		ResourceSaver::add_resource_format_saver(p_saver, p_at_front);
		installed.push_back(p_saver);
	}
	void SetUp() override {
		res.instance();
		callbacks.clear();
		ResourceSaver::set_save_callback([](Ref<Resource> p_res, const String &p_path) { callbacks.push_back(utf8(p_path)); });
	}
	void TearDown() override {
		ResourceSaver::set_save_callback(nullptr);
		for (const Ref<ResourceFormatSaver> &s : installed) {
			// Removal frees one slot per call and reports an error for a saver that is not in the
			// table, so each round looks before it removes. It repeats because one saver can sit
			// in two slots; the second entry for it in the list then finds nothing left to do.
			while (true) {
				bool present = false;
				for (int i = 0; i < ResourceSaver::get_saver_count(); i++) {
					present = present || ResourceSaver::get_saver(i) == s;
				}
				if (!present) {
					break;
				}
				ResourceSaver::remove_resource_format_saver(s);
			}
		}
	}
};

} // namespace

TEST_F(ResourceSaverTest, TheFirstSaverTakingTheResourceAndExtensionWrites) {
	fake("tres", { "tres", "res" });
	// Extensions match whatever their case, TRES against tres, yet the saver and the callback both
	// get the path as it was written.
	EXPECT_EQ(ResourceSaver::save("res://a.TRES", res), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "tres:res://a.TRES:" }));
	EXPECT_EQ(callbacks, (std::vector<std::string>{ "res://a.TRES" }));

	log.clear();
	EXPECT_EQ(ResourceSaver::save("res://a.png", res), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(log.empty());

	// A saver that does not take the resource is passed over.
	Ref<FakeSaver> picky = fake("picky", { "tres" });
	picky->takes = false;
	// The fakes are now asked in the order picky, tres, later. The first refuses the resource, the
	// second writes, and a success ends the walk before the third.
	fake("later", { "tres" }, false);
	EXPECT_EQ(ResourceSaver::save("res://b.tres", res), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "tres:res://b.tres:" }));

	// A saver put at the front writes instead.
	log.clear();
	fake("front", { "tres" });
	EXPECT_EQ(ResourceSaver::save("res://c.tres", res), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "front:res://c.tres:" }));
}

TEST_F(ResourceSaverTest, AFailingSaverHandsOverToTheNext) {
	// Made before the other one on purpose: each new fake goes to the front, so the table reads
	// first, then second.
	Ref<FakeSaver> second = fake("second", { "tres" });
	Ref<FakeSaver> first = fake("first", { "tres" });
	first->answer = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save("res://d.tres", res), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "first:res://d.tres:", "second:res://d.tres:" }));
	// Two savers were tried, but the callback runs once for the save as a whole.
	EXPECT_EQ(callbacks.size(), 1u);

	// When every one fails, the last one's error; no callback.
	second->answer = ERR_FILE_NO_PERMISSION;
	EXPECT_EQ(ResourceSaver::save("res://d.tres", res), ERR_FILE_NO_PERMISSION);
	EXPECT_EQ(callbacks.size(), 1u);
}

TEST_F(ResourceSaverTest, ChangePathGivesTheTargetPathWhileWritingOnly) {
	res->set_path("res://before.tres");
	fake("w", { "tres" });
	EXPECT_EQ(ResourceSaver::save("res://after.tres", res, ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "w:res://after.tres:res://after.tres" }));
	// The log saw the target path while the file was written; after this success the earlier path
	// is back.
	EXPECT_EQ(utf8(res->get_path()), "res://before.tres");

	// After a failed attempt the resource keeps the new path.
	log.clear();
	Ref<FakeSaver> failing = fake("failing", { "tres" });
	failing->answer = FAILED;
	EXPECT_EQ(ResourceSaver::save("res://after.tres", res, ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(log, (std::vector<std::string>{ "failing:res://after.tres:res://after.tres", "w:res://after.tres:res://after.tres" }));
	EXPECT_EQ(utf8(res->get_path()), "res://after.tres");
}

TEST_F(ResourceSaverTest, UserPathsNeverCallTheCallback) {
	fake("w", { "tres" });
	// The save itself still succeeds; only the path's prefix differs from the saves that do reach
	// the callback.
	EXPECT_EQ(ResourceSaver::save("user://e.tres", res), OK);
	EXPECT_TRUE(callbacks.empty());
}

TEST_F(ResourceSaverTest, TheTableHoldsSixtyFourAndRemovesTheLowerSlot) {
	// With 2 savers already there, 62 slots are free: twice takes slot 2, the loop adds 60 fillers
	// in slots 3 to 62, and twice again takes slot 63, which makes 64.
	const int free_slots = 64 - ResourceSaver::get_saver_count();
	Ref<FakeSaver> twice = fake("twice", { "x" }, false);
	for (int i = 1; i < free_slots - 1; i++) {
		fake("filler", { "x" }, false);
	}
	install(twice, false);
	EXPECT_EQ(ResourceSaver::get_saver_count(), 64);
	// Not passed through install, since the full table refuses it and there is nothing to take out
	// later.
	Ref<FakeSaver> extra;
	extra.instance();
	EXPECT_REPORT(ResourceSaver::add_resource_format_saver(extra), "Condition ' saver_count >= MAX_SAVERS ' is true.");
	EXPECT_EQ(ResourceSaver::get_saver_count(), 64);

	const int first_slot = 64 - free_slots;
	ResourceSaver::remove_resource_format_saver(twice);
	// Removing the lower copy moves everything above it down one slot. A filler now stands where
	// that copy was, and the upper copy has gone from 63 to 62.
	EXPECT_NE(ResourceSaver::get_saver(first_slot), Ref<ResourceFormatSaver>(twice));
	EXPECT_EQ(ResourceSaver::get_saver(62), Ref<ResourceFormatSaver>(twice));

	EXPECT_REPORT(ResourceSaver::remove_resource_format_saver(extra), "Condition ' i >= saver_count ' is true.");
	EXPECT_REPORT(ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver>()), "Condition ' p_format_saver.is_null() ' is true.");
}

TEST_F(ResourceSaverTest, ExtensionsOfEverySaverAreListed) {
	Ref<FakeSaver> picky = fake("picky", { "b" }, false);
	// Refusing the resource does not hide a saver here: its extension is listed all the same.
	picky->takes = false;
	fake("first", { "a" });
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(res, &extensions);
	std::vector<std::string> got;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		got.push_back(utf8(E->get()));
	}
	// Savers that were in the table before the test may list their extensions in between, so only
	// the two ends are compared.
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(got.front(), "a");
	EXPECT_EQ(got.back(), "b");
}

TEST_F(ResourceSaverTest, AScriptDefinesTheSaver) {
	Ref<FunctionScript> script;
	script.instance();
	script->methods["recognize"] = [](const std::vector<Variant> &) { return Variant(true); };
	script->methods["get_recognized_extensions"] = [](const std::vector<Variant> &) {
		PoolVector<String> exts;
		exts.push_back("scripted");
		return Variant(exts);
	};
	std::vector<std::string> saved;
	// The arguments arrive as path, resource and flags, and the returned 0 is read as OK. The
	// lambda holds a reference to a local, so the script must not be asked to save once the test
	// body has ended.
	script->methods["save"] = [&](const std::vector<Variant> &p_args) {
		saved.push_back(utf8(String(p_args[0])) + ":" + std::to_string(int(p_args[2])));
		return Variant(0);
	};
	Ref<ResourceFormatSaver> plain;
	plain.instance();
	// Without a script the base class saves nothing: it answers with an error code and recognizes
	// no resource.
	EXPECT_EQ(plain->save("res://x.scripted", res, 0), ERR_METHOD_NOT_FOUND);
	EXPECT_FALSE(plain->recognize(res));

	Ref<ResourceFormatSaver> s;
	s.instance();
	s->set_script(script.get_ref_ptr());
	install(s);
	EXPECT_EQ(ResourceSaver::save("res://x.scripted", res, 32), OK);
	EXPECT_EQ(saved, (std::vector<std::string>{ "res://x.scripted:32" }));
}

TEST_F(ResourceSaverTest, ScriptClassesBecomeSaversOnceEach) {
	std::vector<Ref<FunctionScript>> scripts;
	// Zed is registered before Abe, yet the checks below expect Abe first, so the order seen is by
	// class name and not by registration. The third class has another base and must be left out.
	const char *const classes[][3] = {
		{ "Zed", "ResourceFormatSaver", "res://zed_saver.gd" },
		{ "Abe", "ResourceFormatSaver", "res://abe_saver.gd" },
		{ "Loader", "ResourceFormatLoader", "res://loader.gd" },
	};
	for (const auto &c : classes) {
		Ref<FunctionScript> s;
		s.instance();
		s->base_type = c[1];
		s->set_path(c[2]);
		// Keeps every script alive for the whole test, each under the path its class is registered
		// with.
		scripts.push_back(s);
		ScriptServer::add_global_class(c[0], c[1], "Test", c[2]);
	}
	const int before = ResourceSaver::get_saver_count();
	ResourceSaver::add_custom_savers();
	// Stops the test on a wrong count, because the next lines index the two slots that should have
	// been added.
	ASSERT_EQ(ResourceSaver::get_saver_count(), before + 2);
	EXPECT_EQ(utf8(ResourceSaver::get_saver(before)->get_script_instance()->get_script()->get_path()), "res://abe_saver.gd");
	EXPECT_EQ(utf8(ResourceSaver::get_saver(before + 1)->get_script_instance()->get_script()->get_path()), "res://zed_saver.gd");
	// Adding a path a second time is refused quietly with false, whereas a script of the wrong
	// base is refused with a report.
	EXPECT_NO_REPORT(EXPECT_FALSE(ResourceSaver::add_custom_resource_format_saver("res://abe_saver.gd")));
	EXPECT_REPORT(EXPECT_FALSE(ResourceSaver::add_custom_resource_format_saver("res://loader.gd")), "Condition ' !valid_type ' is true. returned: false");

	// Takes out the one saver whose script has this path; the call after it clears the custom
	// saver that is left, bringing the count back to where it began.
	ResourceSaver::remove_custom_resource_format_saver("res://zed_saver.gd");
	EXPECT_EQ(ResourceSaver::get_saver_count(), before + 1);
	ResourceSaver::remove_custom_savers();
	EXPECT_EQ(ResourceSaver::get_saver_count(), before);
	// The class list is shared by the whole process, so a later call to add_custom_savers would
	// find these entries again.
	ScriptServer::global_classes_clear();
}
