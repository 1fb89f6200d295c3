// A file read from the project may only lead into the project or the user's
// data: every path a text resource, a scene or a side file names is refused
// when it leads anywhere else, before anything is opened.

#include "core/io/resource_loader.h"
#include "core/resource.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// Both the inside and the outside file get this same text, so a load that is refused can only be
// refused for its path and not for its content.
const char *RESOURCE = "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"here\"\n";

// The load callback is a plain function with nowhere to carry state, so the list is shared through
// this function-local static. It outlives a single test, which is why SetUp clears it.
std::vector<std::string> &loaded() {
	static std::vector<std::string> paths;
	return paths;
}

// The std::string is built before the temporary from utf8() dies at the end of the statement, so
// the list holds copies and no dangling pointers.
void record_load(const Ref<Resource> &p_resource, const String &p_path) {
	loaded().push_back(p_path.utf8().get_data());
}

// Lays out a temporary tree with a project folder and a sibling folder beside it, then records the
// path of each load the callback reports. Member order matters: root comes first because the two
// paths are computed from it, and project comes last because it takes project_dir.
class PathConfinementTest : public SceneTest {
protected:
	TempDir root;
	std::string project_dir = root.file("project");
	std::string outside = root.file("outside/outside.tres");
	ProjectDirScope project{ project_dir };

	void SetUp() override {
		SceneTest::SetUp();
		mkdir(project_dir.c_str(), 0700);
		mkdir(root.file("project/sub").c_str(), 0700);
		mkdir(root.file("outside").c_str(), 0700);
		root.write("outside/outside.tres", RESOURCE);
		root.write("project/sub/inside.tres", RESOURCE);
		loaded().clear();
		ResourceLoader::set_load_callback(record_load);
	}
	void TearDown() override {
		// The callback is set on the loader class, not on the fixture, so left in place it would
		// keep recording loads after this test.
		ResourceLoader::set_load_callback(nullptr);
		SceneTest::TearDown();
	}

	bool loaded_anything_outside() const {
		for (const std::string &path : loaded()) {
			if (path.find("outside") != std::string::npos) {
				return true;
			}
		}
		return false;
	}
};

TEST_F(PathConfinementTest, TextFilesLeadOnlyIntoTheProject) {
	struct Case {
		const char *name;
		std::string text;
		// The refused path; empty when the file loads.
		std::string refused;
	};
	const std::string scene = "[tu_scene format=2]\n\n";
	// The fragments stop right where the path belongs. With "C:/outside.tres" between ext and
	// ext_end the line reads [ext_resource path="C:/outside.tres" type="Resource" id=1]. The node
	// and resource fragments are closed by the quote and bracket in the case itself.
	const std::string ext = "[ext_resource path=\"";
	const std::string ext_end = "\" type=\"Resource\" id=1]\n\n[node name=\"A\" type=\"Node\"]\n";
	const std::string node = "[node name=\"A\" type=\"Node\"]\nvalue = Resource(\"";
	const std::string resource = "[tu_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = Resource(\"";
	const Case cases[] = {
		{ "external, absolute", scene + ext + outside + ext_end, outside },
		{ "external, file URL", scene + ext + "file://" + outside + ext_end, "file://" + outside },
		{ "external, Windows drive", scene + ext + "C:/outside.tres" + ext_end, "C:/outside.tres" },
		{ "Resource() in a scene", scene + node + outside + "\")\n", outside },
		{ "Resource() in a resource", resource + outside + "\")\n", outside },
		{ "external, relative from the folder", scene + ext + "../sub/inside.tres" + ext_end, "" },
		{ "Resource(), relative from the folder", scene + node + "../sub/inside.tres\")\n", "" },
		{ "external in the project by its file-system path", scene + ext + project_dir + "/sub/inside.tres" + ext_end, "" },
	};
	mkdir(root.file("project/level").c_str(), 0700);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		root.write("project/level/file.tscn", c.text);
		loaded().clear();
		ReportCapture capture;
		Error err = OK;
		Ref<Resource> res = ResourceLoader::load("res://level/file.tscn", "", true, &err);
		EXPECT_FALSE(loaded_anything_outside());
		if (c.refused.empty()) {
			EXPECT_TRUE(res.is_valid());
			EXPECT_NE(std::find(loaded().begin(), loaded().end(), "res://sub/inside.tres"), loaded().end());
			continue;
		}
		EXPECT_TRUE(res.is_null());
		// ASSERT leaves the test here when nothing was reported; the next lines index the first
		// message.
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_NE(capture.messages()[0].find("res://level/file.tscn:"), std::string::npos) << capture.messages()[0];
		EXPECT_NE(capture.messages()[0].find("Path '" + c.refused + "' leads outside res:// and user://"), std::string::npos) << capture.messages()[0];
	}
}

// A side file is read for its path alone: a value in it loads nothing.
TEST_F(PathConfinementTest, ARemapFileLoadsNothingWhileItIsRead) {
	// The first text names a file inside the project, so loading nothing there is not a matter of
	// confinement. The third has a usable path in [remap], yet the stray entry before the section
	// makes the whole file count for nothing.
	const std::string cases[] = {
		"[remap]\n\npath=Resource(\"res://sub/inside.tres\")\n",
		"[remap]\n\npath=Resource(\"" + outside + "\")\n",
		"away=Resource(\"" + outside + "\")\n[remap]\npath=\"res://sub/inside.tres\"\n",
		"[remap]\n\npath=[ Resource(\"res://sub/inside.tres\"), ExtResource( 1 ), SubResource( 2 ) ]\n",
	};
	for (const std::string &text : cases) {
		SCOPED_TRACE(text);
		root.write("project/a.tres.remap", text);
		ReportCapture capture;
		// Getting the same path back means no remap was taken. The file a.tres itself is not
		// created, since only the mapping is asked for.
		EXPECT_EQ(std::string(ResourceLoader::path_remap("res://a.tres").utf8().get_data()), "res://a.tres");
		EXPECT_TRUE(loaded().empty());
		EXPECT_TRUE(capture.messages().empty()) << ::testing::PrintToString(capture.messages());
	}
}

} // namespace
