#include "scene/resources/packed_scene.h"

#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Saving a scene that would instance itself on loading: the saver registry
// refuses it before any format opens the file, so the file there is kept.
class PackedSceneSaveTest : public SceneTest {
protected:
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	// The binary format as start-up registers it; this binary's set-up
	// leaves it out of the registries.
	ResourceFormatSaverBinary *const previous_binary_saver = ResourceFormatSaverBinary::singleton;
	Ref<ResourceFormatLoaderBinary> binary_loader = memnew(ResourceFormatLoaderBinary);
	Ref<ResourceFormatSaverBinary> binary_saver = memnew(ResourceFormatSaverBinary);

	void SetUp() override {
		SceneTest::SetUp();
		ResourceLoader::add_resource_format_loader(binary_loader);
		ResourceSaver::add_resource_format_saver(binary_saver);
	}
	void TearDown() override {
		ResourceSaver::remove_resource_format_saver(binary_saver);
		ResourceLoader::remove_resource_format_loader(binary_loader);
		binary_saver.unref();
		ResourceFormatSaverBinary::singleton = previous_binary_saver;
		SceneTest::TearDown();
	}

	static String path(const std::string &p_name) { return String::utf8(("res://" + p_name).c_str()); }

	// A scene of one root node, or of a root and a child named p_child that
	// instances p_instanced (inheriting it at the root when p_child is ".").
	static Ref<PackedScene> make_scene(const char *p_root, const char *p_child = nullptr, const Ref<PackedScene> &p_instanced = Ref<PackedScene>()) {
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		if (p_child && std::string(p_child) == ".") {
			st->set_base_scene(st->add_value(p_instanced));
			st->add_node(-1, -1, SceneState::TYPE_FROM_INSTANCE, st->add_name(p_root), -1, -1);
			return ps;
		}
		const int root = st->add_node(-1, -1, st->add_name("Node"), st->add_name(p_root), -1, -1);
		if (p_child) {
			st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name(p_child), st->add_value(p_instanced), -1);
		}
		return ps;
	}

	// Saves, then loads from the file (the registry's loaders take no
	// ".scn" by extension: the binary loader is asked for those).
	Ref<PackedScene> save_and_load(const Ref<PackedScene> &p_scene, const std::string &p_name) {
		EXPECT_EQ(ResourceSaver::save(path(p_name), p_scene), OK) << p_name;
		if (String(p_name.c_str()).ends_with(".scn")) {
			return binary_loader->load(path(p_name), path(p_name));
		}
		return ResourceLoader::load(path(p_name));
	}
};

std::string cycle_text(const std::string &p_chain, const std::string &p_target) {
	return p_chain + "the scene being saved, 'res://" + p_target + "', which would then instance itself and not load; the file is not saved.";
}

// The binary formats wrote the instance as null after the circular-reference
// warning, with OK: the file loaded but could not be instanced.
TEST_F(PackedSceneSaveTest, ASceneInstancingTheFileItIsSavedToIsRefusedInEveryFormat) {
	const char *const extensions[] = { "scn", "res", "tscn" };
	for (const char *ext : extensions) {
		for (bool inherits : { false, true }) {
			const std::string block_name = std::string("block.") + ext;
			SCOPED_TRACE(block_name + (inherits ? ", inherited" : ", instanced"));
			Ref<PackedScene> block = save_and_load(make_scene("Block"), block_name);
			ASSERT_TRUE(block.is_valid());
			const std::string before = read_file(dir.file(block_name));

			Ref<PackedScene> level = inherits ? make_scene("Block", ".", block) : make_scene("Level", "Block", block);
			EXPECT_REPORT(EXPECT_EQ(ResourceSaver::save(path(block_name), level), ERR_CYCLIC_LINK),
					cycle_text(inherits ? "Node '.' instances " : "Node 'Block' instances ", block_name));
			EXPECT_EQ(read_file(dir.file(block_name)), before);

			// Saved anywhere else it names the block, loads and instances.
			Ref<PackedScene> again = save_and_load(level, std::string("level.") + ext);
			ASSERT_TRUE(again.is_valid());
			Node *n = again->instance();
			ASSERT_NE(n, nullptr);
			EXPECT_EQ(n->get_child_count(), inherits ? 0 : 1);
			memdelete(n);
		}
	}
}

// A scene that reaches the file it is saved to through the scenes it
// instances, as they are loaded, is refused with the chain named.
TEST_F(PackedSceneSaveTest, SelfInstancingThroughOtherScenesIsRefusedWithTheChain) {
	struct Case {
		const char *what;
		const char *ext;
		// The scenes between the saved one and its own file, outermost
		// first: each instances the next, the last the saved scene's file.
		std::vector<const char *> between;
		bool inherits;
		const char *chain;
	};
	const Case cases[] = {
		{ "one scene between", "tscn", { "b" }, false, "Node 'B' instances 'res://b.tscn', whose node 'Inner' instances " },
		{ "two scenes between", "scn", { "b", "c" }, false, "Node 'B' instances 'res://b.scn', whose node 'Inner' instances 'res://c.scn', whose node 'Inner' instances " },
		{ "inheriting the one between", "tscn", { "b" }, true, "Node '.' instances 'res://b.tscn', whose node 'Inner' instances " },
		{ "inheriting, binary", "res", { "b", "c" }, true, "Node '.' instances 'res://b.res', whose node 'Inner' instances 'res://c.res', whose node 'Inner' instances " },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string prefix = "chain" + std::to_string(n++) + "_";
		const std::string target = prefix + "a." + c.ext;
		Ref<PackedScene> a = save_and_load(make_scene("A"), target);
		ASSERT_TRUE(a.is_valid());
		// From the innermost out: each scene instances the one after it.
		Ref<PackedScene> next = a;
		std::string chain = c.chain;
		for (int i = int(c.between.size()) - 1; i >= 0; i--) {
			const std::string name = prefix + c.between[i] + "." + c.ext;
			next = save_and_load(make_scene("Mid", "Inner", next), name);
			ASSERT_TRUE(next.is_valid());
			const std::string plain = std::string("'res://") + c.between[i] + "." + c.ext + "'";
			chain.replace(chain.find(plain), plain.size(), "'res://" + name + "'");
		}
		const std::string before = read_file(dir.file(target));

		Ref<PackedScene> level = c.inherits ? make_scene("Level", ".", next) : make_scene("Level", "B", next);
		EXPECT_REPORT(EXPECT_EQ(ResourceSaver::save(path(target), level), ERR_CYCLIC_LINK), cycle_text(chain, target));
		EXPECT_EQ(read_file(dir.file(target)), before);
		EXPECT_EQ(ResourceSaver::save(path(prefix + "elsewhere." + c.ext), level), OK);
	}
}

// Scenes that meet the same sub-scene twice, or name the file only through
// a placeholder (which loads nothing), are no cycle and save as before.
TEST_F(PackedSceneSaveTest, SharedSubScenesAndPlaceholdersAreNoCycle) {
	Ref<PackedScene> c = save_and_load(make_scene("C"), "c.tscn");
	ASSERT_TRUE(c.is_valid());
	Ref<PackedScene> b = save_and_load(make_scene("B", "C", c), "b.tscn");
	ASSERT_TRUE(b.is_valid());

	// Two records instance b, each reaching c.
	Ref<PackedScene> twice = make_scene("Level", "First", b);
	Ref<SceneState> st = twice->get_state();
	st->add_node(0, 0, SceneState::TYPE_FROM_INSTANCE, st->add_name("Second"), st->add_value(b), -1);
	EXPECT_NO_REPORT(EXPECT_EQ(ResourceSaver::save(path("twice.tscn"), twice), OK));

	// A placeholder of the file being saved.
	Ref<PackedScene> held;
	held.instance();
	st = held->get_state();
	const int root = st->add_node(-1, -1, st->add_name("Node"), st->add_name("Held"), -1, -1);
	st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name("Later"), st->add_value(path("held.scn")) | SceneState::FLAG_PLACEHOLDER_INSTANCE, -1);
	EXPECT_NO_REPORT(EXPECT_EQ(ResourceSaver::save(path("held.scn"), held), OK));
}

} // namespace
