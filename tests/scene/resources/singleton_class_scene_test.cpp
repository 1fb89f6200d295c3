// Text resources and scenes naming the class of a published engine
// singleton must not make one: its constructor would take over the live
// singleton, and its destructor would null it.

#include "scene/resources/resource_format_text.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

// Loads small text resources and scenes while a live InputMap is published, then checks that
// loading and instancing left it alone. SetUp builds the engine and the input map and registers
// the latter as a singleton, load_text writes a file and polls it to its end, and TearDown checks
// the pointer again before anything is destroyed.
class SingletonClassSceneTest : public SceneTest {
protected:
	TempDir dir;
	Ref<ResourceFormatLoaderText> loader;
	Engine *engine = nullptr;
	InputMap *input_map = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		ASSERT_EQ(Engine::get_singleton(), nullptr);
		// As core registration registers and publishes it.
		ClassDB::register_class<InputMap>();
		engine = memnew(Engine);
		input_map = memnew(InputMap);
		engine->add_singleton(Engine::Singleton("InputMap", input_map));
		loader.instance();
	}
	void TearDown() override {
		// Compared before the deletes, since a second InputMap made or destroyed anywhere in the
		// test would have changed this pointer.
		EXPECT_EQ(InputMap::get_singleton(), input_map);
		loader.unref();
		memdelete(input_map);
		memdelete(engine);
		SceneTest::TearDown();
	}

	// Hands back the resource, the reports made while loading and the last error. A loader that
	// cannot be opened gives a null resource, with r_err as load_interactive set it.
	Ref<Resource> load_text(const std::string &p_name, const std::string &p_text, std::vector<std::string> *r_messages, Error *r_err) {
		dir.write(p_name, p_text);
		ReportCapture capture;
		Error err = OK;
		Ref<Resource> res;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(String::utf8(dir.file(p_name).c_str()), "", &err);
		if (ril.is_valid()) {
			// Runs until poll returns something other than OK, so r_err is not OK even after a
			// successful load; the scene test therefore checks the resource instead.
			while ((err = ril->poll()) == OK) {
			}
			res = ril->get_resource();
		}
		*r_messages = capture.messages();
		*r_err = err;
		return res;
	}
};

} // namespace

TEST_F(SingletonClassSceneTest, TextResourcesRefuseSingletonClasses) {
	const char *const texts[] = {
		"[tu_resource type=\"InputMap\" format=2]\n\n[resource]\n",
		"[tu_scene format=2]\n\n[sub_resource type=\"InputMap\" id=1]\n",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		std::vector<std::string> messages;
		Error err = OK;
		Ref<Resource> res = load_text("s.tres", text, &messages, &err);
		EXPECT_TRUE(res.is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		// Asserted rather than expected, because messages[0] is read next.
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_NE(messages[0].find("Can't create sub resource of type: InputMap"), std::string::npos) << messages[0];
		EXPECT_EQ(InputMap::get_singleton(), input_map);
	}
}

TEST_F(SingletonClassSceneTest, SceneNodesOfSingletonClassesBecomePlainNodes) {
	std::vector<std::string> messages;
	Error err = OK;
	Ref<PackedScene> scene = load_text("s.tscn", "[tu_scene format=2]\n\n[node name=\"Root\" type=\"InputMap\"]\n", &messages, &err);
	ASSERT_TRUE(scene.is_valid()) << (messages.empty() ? "" : messages[0]);
	Node *n = nullptr;
	EXPECT_REPORTS(n = scene->instance(), "Warning node of type InputMap does not exist.");
	ASSERT_NE(n, nullptr);
	EXPECT_EQ(utf8(n->get_class()), "Node");
	EXPECT_EQ(InputMap::get_singleton(), input_map);
	memdelete(n);
}
