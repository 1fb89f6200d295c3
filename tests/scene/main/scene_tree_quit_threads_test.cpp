// A quit right after a script thread starts: the tree's finish waits for the
// thread before it frees a node, so a thread that has not yet called its
// method (its target one of the tree's nodes) still does its work whole.
// The thread is held at the point just before its call until the quit
// begins its wait; where the quit frees the tree first, it is let go only
// after, and finds its target gone.

#include "scene/main/scene_tree.h"

#include "../scene_test_util.h"
#include "core/bind/thread_bind.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/pause_points.h"
#include "scene/2d/node_2d.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace tandu_test;

namespace {

// What the held thread's method did, kept apart from its node, which the
// quit may have freed by the time the test looks.
std::atomic<int> quit_work_done{ 0 };

const int QUIT_NODES = 2000;
const int QUIT_SAVED_ITEMS = 3000;

class QuitWorkNode : public Node {
	TDCLASS(QuitWorkNode, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("note", &QuitWorkNode::note);
		ClassDB::bind_method("save", &QuitWorkNode::save);
		ClassDB::bind_method("make", &QuitWorkNode::make);
	}

public:
	void note(const Variant &) {
		quit_work_done = 1;
	}
	void save(const Variant &p_path) {
		Ref<Resource> res = memnew(Resource);
		Array items;
		for (int i = 0; i < QUIT_SAVED_ITEMS; i++) {
			items.push_back(i);
		}
		res->set_meta("items", items);
		if (ResourceSaver::save(p_path, res) == OK) {
			quit_work_done = 1;
		}
	}
	void make(const Variant &) {
		for (int i = 0; i < QUIT_NODES; i++) {
			memdelete(memnew(Node2D));
			quit_work_done++;
		}
	}
};

// Holds a script thread just before it calls its method, until the quit
// begins its wait for threads, or the test lets it go.
struct HoldBeforeTheCall {
	static std::mutex lock;
	static std::condition_variable changed;
	static bool held;
	static bool released;

	static void hook(PausePoints::Point p_point, const String &) {
		std::unique_lock<std::mutex> guard(lock);
		if (p_point == PausePoints::THREAD_CALLS_METHOD) {
			held = true;
			changed.notify_all();
			WITHIN_DEADLINE(changed.wait(guard, [] { return released; }));
		} else if (p_point == PausePoints::QUIT_WAITS_FOR_THREADS) {
			released = true;
			changed.notify_all();
		}
	}
	static bool wait_until_held() {
		std::unique_lock<std::mutex> guard(lock);
		WITHIN_DEADLINE(changed.wait(guard, [] { return held; }));
		return held;
	}
	static void release() {
		std::lock_guard<std::mutex> guard(lock);
		released = true;
		changed.notify_all();
	}

	HoldBeforeTheCall() {
		held = false;
		released = false;
		PausePoints::set_hook(hook);
	}
	~HoldBeforeTheCall() {
		release();
		PausePoints::set_hook(nullptr);
	}
};
std::mutex HoldBeforeTheCall::lock;
std::condition_variable HoldBeforeTheCall::changed;
bool HoldBeforeTheCall::held = false;
bool HoldBeforeTheCall::released = false;

class SceneTreeQuitThreadsTest : public SceneTest {
protected:
	void SetUp() override {
		SceneTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<QuitWorkNode>();
			registered = true;
		}
	}
};

} // namespace

TEST_F(SceneTreeQuitThreadsTest, AQuitRightAfterAThreadStartsWaitsForItsWorkBeforeFreeingTheTree) {
	struct Row {
		const char *name;
		const char *method;
		int done;
	};
	const Row rows[] = {
		{ "a thread that has not reached its method", "note", 1 },
		{ "a thread saving a file", "save", 1 },
		{ "a thread making nodes", "make", QUIT_NODES },
	};
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		quit_work_done = 0;
		const String file = "res://" + String(row.method) + ".tres";
		SceneTree *tree = memnew(SceneTree);
		tree->init();
		QuitWorkNode *node = memnew(QuitWorkNode);
		((Node *)tree->get_root())->add_child(node);

		ReportCapture capture;
		Ref<_Thread> thread;
		{
			HoldBeforeTheCall hold;
			thread.instance();
			ASSERT_EQ(thread->start(node, row.method, file), OK);
			WITHIN_DEADLINE(HoldBeforeTheCall::wait_until_held());
			// The game quits: the frame loop ends and the tree finishes.
			tree->quit();
			tree->finish();
			memdelete(tree);
		}
		WITHIN_DEADLINE(thread->wait_to_finish());

		EXPECT_EQ(quit_work_done.load(), row.done);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		if (String(row.method) == "save") {
			Ref<Resource> saved = row.done == quit_work_done ? ResourceLoader::load(file, "", true) : Ref<Resource>();
			EXPECT_TRUE(saved.is_valid() && Array(saved->get_meta("items")).size() == QUIT_SAVED_ITEMS);
		}
	}
}
