// The remote debugger against a live scene tree: the host asks for the tree,
// inspects a node and saves one as a scene file.
#include "core/script_debugger_remote.h"

#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/debugger_host.h"
#include "support/file_test_util.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

// Each test works over a real connection between the host's end and the debugger. Commands wait at
// the host's end until the test runs poll() or enters a break with debug(), so replies are read
// only after one of the two.
class RemoteDebuggerTreeTest : public SceneTest {
protected:
	DebuggerHost host;
	ScriptDebuggerRemote *debugger = nullptr;
	SceneTree *tree = nullptr;
	StoppedLanguage lang;
	TempDir dir;

	void SetUp() override {
		SceneTest::SetUp();
		debugger = memnew(ScriptDebuggerRemote);
		ASSERT_EQ(debugger->connect_to_host("", host.port), OK); // No host named: this machine.
		ASSERT_TRUE(host.accept_debugger());
		// Made while a debugger runs: it answers the host's tree requests.
		tree = memnew(SceneTree);
		tree->init();
	}
	// The tree goes before the debugger because a dying tree takes back the dump hook it gave the
	// debugger, which must still exist then.
	void TearDown() override {
		tree->finish();
		memdelete(tree);
		memdelete(debugger);
		SceneTest::TearDown();
	}

	// Serves the host outside a break: the first poll takes the waiting command and queues its
	// reply, the second sends it. With a single poll the reply could be missing from what
	// read_pending() returns.
	std::vector<DebuggerHost::Message> poll() {
		{
			ReportCapture quiet;
			debugger->idle_poll();
			debugger->idle_poll(); // Queued replies go out with the next poll.
		}
		return host.read_pending();
	}
};

TEST_F(RemoteDebuggerTreeTest, TheHostGetsTheTreeAndInspectsANode) {
	TraceNode *player = make_node("Player");
	tree->get_root()->add_child(player);

	host.command({ "request_scene_tree" });
	std::vector<DebuggerHost::Message> got = poll();
	const DebuggerHost::Message *scene_tree = find(got, "message:scene_tree");
	ASSERT_NE(scene_tree, nullptr);
	// Level, name, class and id of the root and of "Player".
	ASSERT_EQ(scene_tree->items.size(), 8u);
	// Four items a node put the root at 0 to 3 and "Player" at 4 to 7, so its name is item 5 and
	// its class item 6.
	EXPECT_EQ(host_utf8(scene_tree->items[5]), "Player");
	EXPECT_EQ(host_utf8(scene_tree->items[6]), "TraceNode");

	host.command({ "inspect_object", player->get_instance_id() });
	got = poll();
	const DebuggerHost::Message *inspected = find(got, "message:inspect_object");
	ASSERT_NE(inspected, nullptr);
	EXPECT_EQ(host_utf8(inspected->items[1]), "TraceNode");
	// One row a property: 0 is its name, 1 its type, 2 its hint, 3 the hint's text and 5 its
	// value.
	Array rows = inspected->items[2];
	ASSERT_GT(rows.size(), 1);
	Array first = rows[0];
	EXPECT_EQ(host_utf8(first[0]), "Node/path");
	EXPECT_EQ(int(first[1]), int(Variant::NODE_PATH));
	EXPECT_EQ(host_utf8(String(NodePath(first[5]))), "/root/Player");
	// The node's own shown properties follow; "name" is not shown.
	bool has_pause_mode = false;
	for (int i = 0; i < rows.size(); i++) {
		Array row = rows[i];
		EXPECT_NE(host_utf8(row[0]), "name");
		if (host_utf8(row[0]) == "pause_mode") {
			has_pause_mode = true;
			EXPECT_EQ(int(row[2]), int(PROPERTY_HINT_ENUM));
			EXPECT_EQ(host_utf8(row[3]), "Inherit,Stop,Process");
		}
	}
	EXPECT_TRUE(has_pause_mode);
}

TEST_F(RemoteDebuggerTreeTest, ABreakSavesANodeAsAScene) {
	// Saving is refused outside the project and the user's data, so the temporary directory has to
	// be the project for the save to succeed.
	ProjectDirScope project(dir.path());
	TraceNode *player = make_node("Player");
	// Not the inherited default, so the saved scene shows that property values are written as well
	// as the node's name and type.
	player->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->get_root()->add_child(player);
	const std::string path = dir.file("saved.tscn");

	// All commands are sent before debug() is entered, since it holds this thread until it reads
	// "continue"; that one must come last.
	host.command({ "save_node", player->get_instance_id(), String::utf8(path.c_str()) });
	// An id that belongs to no object: it gives the single expected error and must not disturb the
	// save before it.
	host.command({ "save_node", 999999999, String::utf8(path.c_str()) });
	host.command({ "continue" });
	{
		ReportCapture quiet;
		debugger->debug(&lang, true);
	}
	std::vector<DebuggerHost::Message> got = host.read_until("debug_exit");
	got.push_back(DebuggerHost::Message());
	// Errors may still be queued when "debug_exit" goes out, so a later poll is joined to what the
	// break sent.
	std::vector<DebuggerHost::Message> rest = poll();
	got.insert(got.end(), rest.begin(), rest.end());
	EXPECT_EQ(error_texts(got), std::vector<std::string>{ "Condition ' !node ' is true." });

	const std::string saved = read_file(path);
	EXPECT_NE(saved.find("[node name=\"Player\" type=\"TraceNode\"]"), std::string::npos) << saved;
	// Process is the third choice of "Inherit,Stop,Process", counted from 0.
	EXPECT_NE(saved.find("pause_mode = 2"), std::string::npos) << saved;
}

// The host names the file: it is written inside the project or the user's
// data (relative names and ".." taken inside them), anywhere else refused.
TEST_F(RemoteDebuggerTreeTest, SavedNodesStayInsideTheProjectAndUserData) {
	TempDir project_dir;
	TempDir user_dir;
	TempDir outside;
	ProjectDirScope project(project_dir.path());
	UserDataDirScope user(user_dir.path());
	TraceNode *player = make_node("Player");
	tree->get_root()->add_child(player);

	const struct {
		std::string path;
		std::string written; // empty when refused
	} cases[] = {
		{ "res://in_project.tscn", project_dir.file("in_project.tscn") },
		{ "user://in_user.tscn", user_dir.file("in_user.tscn") },
		{ "relative.tscn", project_dir.file("relative.tscn") },
		{ "res://../../up.tscn", project_dir.file("up.tscn") },
		{ project_dir.file("absolute_inside.tscn"), project_dir.file("absolute_inside.tscn") },
		{ outside.file("absolute.tscn"), "" },
		{ project_dir.path() + "/../" + "escaped.tscn", "" },
		{ "local://elsewhere.tscn", "" },
	};
	// Filled in table order and compared whole, so a missing, extra or misplaced refusal fails the
	// test. Three rows are refused.
	std::vector<std::string> expected_errors;
	for (const auto &c : cases) {
		host.command({ "save_node", player->get_instance_id(), String::utf8(c.path.c_str()) });
		if (c.written.empty()) {
			expected_errors.push_back("A node is saved only inside res:// or user://; refused: '" + c.path + "'.");
		}
	}
	host.command({ "continue" });
	{
		ReportCapture quiet;
		debugger->debug(&lang, true);
	}
	std::vector<DebuggerHost::Message> got = host.read_until("debug_exit");
	std::vector<DebuggerHost::Message> rest = poll();
	got.insert(got.end(), rest.begin(), rest.end());
	EXPECT_EQ(error_texts(got), expected_errors);
	for (const auto &c : cases) {
		if (!c.written.empty()) {
			EXPECT_NE(read_file(c.written).find("[node name=\"Player\""), std::string::npos) << c.path;
		}
	}
	// Besides the reported refusal, nothing may have been written at the outside path.
	EXPECT_EQ(read_file(outside.file("absolute.tscn")), "");
}

} // namespace
