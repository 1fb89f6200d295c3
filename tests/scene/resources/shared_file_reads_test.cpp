// A thread reading a resource file stops just after it entered one of the
// file's sub-resources in the cache, before that one is read whole; the
// main thread then loads the same file. It waits its turn, and the thread
// is let go as the wait begins: the main thread gets the thread's whole
// copy. Where the main thread read beside it, it would find the half-read
// sub-resource in the cache and use it (a gradient without its stops, as a
// texture whose image is not read yet is given one without pixels).

#include "../scene_test_util.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/pause_points.h"
#include "core/os/thread.h"
#include "scene/resources/gradient.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace tandu_test;

namespace {

// One thread other than the main thread held at a pause point until the
// test lets it go: the first to arrive is held, later ones pass. The two
// holders below differ only in where they hold. Static, as the pause hook
// is a plain function; one holder lives at a time.
struct HeldThread {
	static std::mutex lock;
	static std::condition_variable changed;
	static bool held;
	static bool released;

	static void reset() {
		std::lock_guard<std::mutex> guard(lock);
		held = false;
		released = false;
	}
	static void hold_first() {
		std::unique_lock<std::mutex> guard(lock);
		if (held) {
			return;
		}
		held = true;
		changed.notify_all();
		WITHIN_DEADLINE(changed.wait(guard, [] { return released; }));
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
	static bool still_held() {
		std::lock_guard<std::mutex> guard(lock);
		return held && !released;
	}
};
std::mutex HeldThread::lock;
std::condition_variable HeldThread::changed;
bool HeldThread::held = false;
bool HeldThread::released = false;

// Holds the first thread other than the main thread that has just claimed
// a sub-resource path of the file, until a read waits its turn (or the
// test lets it go).
struct HoldInsideTheRead : HeldThread {
	static String file;

	static void hook(PausePoints::Point p_point, const String &p_detail) {
		if (p_point == PausePoints::READ_WAITS_ITS_TURN) {
			release();
			return;
		}
		if (p_point != PausePoints::RESOURCE_CLAIMED_PATH || !p_detail.begins_with(file + "::") || Thread::get_caller_id() == Thread::get_main_id()) {
			return;
		}
		hold_first();
	}

	explicit HoldInsideTheRead(const String &p_file) {
		file = p_file;
		reset();
		PausePoints::set_hook(hook);
	}
	~HoldInsideTheRead() {
		release();
		PausePoints::set_hook(nullptr);
	}
};
String HoldInsideTheRead::file;

struct SceneLoadingThread {
	String path;
	Ref<Resource> loaded;
	static void run(void *p_self) {
		SceneLoadingThread *self = static_cast<SceneLoadingThread *>(p_self);
		self->loaded = ResourceLoader::load(self->path);
	}
};

const int READ_PARTS = 3;
const int READ_POINTS = 6;

// A resource whose parts, its file's sub-resources, are gradients of
// READ_POINTS stops each.
Ref<Resource> make_parted() {
	Ref<Resource> res = memnew(Resource);
	Array parts;
	for (int i = 0; i < READ_PARTS; i++) {
		Ref<Gradient> g = memnew(Gradient);
		for (int k = 2; k < READ_POINTS; k++) {
			g->add_point(k / float(READ_POINTS), Color(k, i, 0));
		}
		parts.push_back(g);
	}
	res->set_meta("parts", parts);
	return res;
}

// Whether every part came back with all its stops.
bool read_whole(const Ref<Resource> &p_res) {
	if (p_res.is_null() || !p_res->has_meta("parts")) {
		return false;
	}
	const Array parts = p_res->get_meta("parts");
	bool whole = parts.size() == READ_PARTS;
	for (int i = 0; i < parts.size(); i++) {
		Ref<Gradient> g = parts[i];
		whole = whole && g.is_valid() && g->get_points().size() == READ_POINTS;
	}
	return whole;
}

// The test's thread plays the main thread.
struct ReadsMainThread : Thread {
	static ID make_caller_main() {
		const ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

struct MainThreadScope {
	const Thread::ID previous = ReadsMainThread::make_caller_main();
	~MainThreadScope() { ReadsMainThread::restore(previous); }
};

using SharedFileReadsTest = SceneTest;

} // namespace

TEST_F(SharedFileReadsTest, TheMainThreadLoadingAFileAThreadIsInsideWaitsAndGetsItWhole) {
	const MainThreadScope main_thread;
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<Resource> parted = make_parted();
	for (const char *file : { "res://parted.res", "res://parted.tres" }) {
		SCOPED_TRACE(file);
		ASSERT_EQ(ResourceSaver::save(file, parted), OK);
		ReportCapture capture;
		SceneLoadingThread loading;
		loading.path = file;
		Ref<Resource> mine;
		{
			HoldInsideTheRead hold(file);
			Thread *thread = Thread::create(SceneLoadingThread::run, &loading);
			ASSERT_NE(thread, nullptr);
			WITHIN_DEADLINE(HoldInsideTheRead::wait_until_held());
			mine = ResourceLoader::load(file);
			// As the main thread's load ends, before the thread is let go.
			EXPECT_TRUE(read_whole(mine));
			HoldInsideTheRead::release();
			WITHIN_DEADLINE(Thread::wait_to_finish(thread));
			memdelete(thread);
		}
		EXPECT_TRUE(read_whole(loading.loaded));
		EXPECT_EQ(mine, loading.loaded);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		mine.unref();
		loading.loaded.unref();
	}
}

namespace {

// Holds the first thread other than the main thread that begins to read
// the file, until the test lets it go; a read that waits its turn meanwhile
// is counted and lets it go (so that a wait ends the row instead of
// hanging it).
struct HoldAtTheReadsStart : HeldThread {
	static String file;
	static int turns_waited;

	static void hook(PausePoints::Point p_point, const String &p_detail) {
		if (p_point == PausePoints::READ_WAITS_ITS_TURN && p_detail == file) {
			{
				std::lock_guard<std::mutex> guard(lock);
				turns_waited++;
			}
			release();
			return;
		}
		if (p_point != PausePoints::RESOURCE_FILE_READ_BEGINS || p_detail != file || Thread::get_caller_id() == Thread::get_main_id()) {
			return;
		}
		hold_first();
	}

	explicit HoldAtTheReadsStart(const String &p_file) {
		file = p_file;
		reset();
		turns_waited = 0;
		PausePoints::set_hook(hook);
	}
	~HoldAtTheReadsStart() {
		release();
		PausePoints::set_hook(nullptr);
	}
};
String HoldAtTheReadsStart::file;
int HoldAtTheReadsStart::turns_waited = 0;

struct UncachedLoadingThread {
	String path;
	Ref<Resource> loaded;
	static void run(void *p_self) {
		UncachedLoadingThread *self = static_cast<UncachedLoadingThread *>(p_self);
		self->loaded = ResourceLoader::load(self->path, "", true);
	}
};

} // namespace

// A thread reads a file without the cache while the main thread loads it
// from the cache, where a whole copy is: the main thread's load returns
// while the thread is held inside its read, without waiting its turn.
TEST_F(SharedFileReadsTest, ACachedWholeCopyIsServedWhileAThreadReadsItsFileUncached) {
	const MainThreadScope main_thread;
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<Resource> parted = make_parted();
	for (const char *file : { "res://parted.res", "res://parted.tres" }) {
		SCOPED_TRACE(file);
		ASSERT_EQ(ResourceSaver::save(file, parted), OK);
		ReportCapture capture;
		Ref<Resource> cached = ResourceLoader::load(file);
		ASSERT_TRUE(read_whole(cached));
		UncachedLoadingThread loading;
		loading.path = file;
		Ref<Resource> mine;
		{
			HoldAtTheReadsStart hold(file);
			Thread *thread = Thread::create(UncachedLoadingThread::run, &loading);
			ASSERT_NE(thread, nullptr);
			WITHIN_DEADLINE(HoldAtTheReadsStart::wait_until_held());
			mine = ResourceLoader::load(file);
			EXPECT_TRUE(HoldAtTheReadsStart::still_held());
			EXPECT_EQ(HoldAtTheReadsStart::turns_waited, 0);
			HoldAtTheReadsStart::release();
			WITHIN_DEADLINE(Thread::wait_to_finish(thread));
			memdelete(thread);
		}
		EXPECT_EQ(mine, cached);
		EXPECT_TRUE(read_whole(loading.loaded));
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		mine.unref();
		cached.unref();
		loading.loaded.unref();
	}
}
