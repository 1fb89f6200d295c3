/*
 * Checks which notifiers a World2D treats as shown in which viewports, on a grid of cells 100
 * units wide. The fixture registers objects with rectangles chosen by the test, and the test then
 * moves or removes them and runs _update. Results are read from two places: a notifier's shown set
 * holds the current state, while the shared trace holds the sequence of enter and exit calls.
 * Further tests cover refused registrations and the canvas and project settings that come with a
 * new world.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/resources/world_2d.h"

#include <cmath>
#include <limits>

using namespace tandu_test;

namespace {

// A visibility notifier as the index sees one: it traces the viewports that
// start and stop showing it.
class TestNotifier : public Node {
	TDCLASS(TestNotifier, Node);

public:
	// A set holds only the current state, so a repeated enter for the same viewport would leave it
	// unchanged; the trace is what exposes repeated calls.
	std::set<Viewport *> shown;
	int enters = 0;
	int exits = 0;

	void _enter_viewport(Object *p_viewport) {
		enters++;
		shown.insert(Object::cast_to<Viewport>(p_viewport));
		trace().push_back(utf8(String(get_name())) + ":enter");
	}
	void _exit_viewport(Object *p_viewport) {
		exits++;
		shown.erase(Object::cast_to<Viewport>(p_viewport));
		trace().push_back(utf8(String(get_name())) + ":exit");
	}

	// Binding makes the two handlers callable by name through ClassDB. No test calls them
	// directly, so the names here must stay equal to the ones the world uses.
	static void _bind_methods() {
		ClassDB::bind_method("_enter_viewport", &TestNotifier::_enter_viewport);
		ClassDB::bind_method("_exit_viewport", &TestNotifier::_exit_viewport);
	}
};

// Owns what it hands to the world. The two vectors keep raw pointers that TearDown deletes, so a
// test may unregister an object but must not delete it.
class World2DTest : public SceneTest {
protected:
	CanvasRecordingServer *server = nullptr;
	Ref<World2D> world;
	std::vector<Viewport *> viewports;
	std::vector<TestNotifier *> notifiers;

	void SetUp() override {
		SceneTest::SetUp();
		// SetUp runs before each test, while a class registration lasts for the whole process,
		// hence the static flag.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<TestNotifier>();
			registered = true;
		}
		// The server comes before the world because a new world creates its canvas through it.
		server = memnew(CanvasRecordingServer);
		world.instance();
	}
	void TearDown() override {
		for (Viewport *vp : viewports) {
			memdelete(vp);
		}
		for (TestNotifier *n : notifiers) {
			memdelete(n);
		}
		// Dropping the world frees its canvas through the server, so this must precede deleting
		// the server.
		world.unref();
		memdelete(server);
		SceneTest::TearDown();
	}

	Viewport *viewport(const Rect2 &p_rect) {
		Viewport *vp = memnew(Viewport);
		viewports.push_back(vp);
		world->_register_viewport(vp, p_rect);
		return vp;
	}
	TestNotifier *notifier(const char *p_name, const Rect2 &p_rect) {
		TestNotifier *n = memnew(TestNotifier);
		n->set_name(p_name);
		notifiers.push_back(n);
		world->_register_notifier(n, p_rect);
		return n;
	}
	// Only unregisters. The notifier stays allocated, so its shown set can still be read
	// afterwards.
	void forget(TestNotifier *p_notifier) {
		world->_remove_notifier(p_notifier);
	}
};

TEST_F(World2DTest, VisibilityIsDecidedPerCell) {
	struct Case {
		const char *what;
		Rect2 notifier;
		Rect2 viewport;
		bool shown;
	};
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Sharing one cell is enough to be shown; the rectangles need not touch. For example, 99 to
	// 101 spans cells 0 and 1 on each axis, and a viewport at 150 to 160 lies in cell 1, so they
	// share cell (1, 1). In the infinite row, position plus size is -inf + inf, which is NaN, so
	// that rectangle has no usable end.
	const Case cases[] = {
		// Cell 0 covers (-100, 100) on each axis: truncation, not floor.
		{ "negative inside cell 0", Rect2(-50, -50, 40, 40), Rect2(50, 50, 10, 10), true },
		{ "cell -1 is apart", Rect2(-150, 0, 10, 10), Rect2(50, 50, 10, 10), false },
		{ "cell -1 seen from cell -1", Rect2(-150, 0, 10, 10), Rect2(-180, 10, 10, 10), true },
		{ "four cells, one shared", Rect2(99, 99, 2, 2), Rect2(150, 150, 10, 10), true },
		{ "empty rectangle in cell (2, 2)", Rect2(250, 250, 0, 0), Rect2(210, 210, 5, 5), true },
		{ "same cell, no overlap", Rect2(10, 10, 5, 5), Rect2(80, 80, 5, 5), true },
		{ "neighbouring cells", Rect2(10, 10, 5, 5), Rect2(120, 10, 5, 5), false },
		{ "a viewport over many cells scans", Rect2(5000, 5000, 5, 5), Rect2(0, 0, 10100, 10100), true },
		{ "one cell tall, very wide", Rect2(900000, 50, 5, 5), Rect2(-1e6, 0, 2e6, 10), true },
		{ "huge notifier", Rect2(-5e5, -5e5, 1e6, 1e6), Rect2(10, 10, 5, 5), true },
		{ "huge notifier elsewhere", Rect2(1e7, 1e7, 1e6, 1e6), Rect2(10, 10, 5, 5), false },
		{ "coordinates past 32 bits", Rect2(1e30, 1e30, 1e30, 1e30), Rect2(10, 10, 5, 5), false },
		{ "infinite notifier", Rect2(-inf, -inf, inf, inf), Rect2(10, 10, 5, 5), false },
		{ "NaN notifier", Rect2(nan, 0, 5, 5), Rect2(0, 0, 50, 50), false },
		{ "NaN viewport", Rect2(0, 0, 5, 5), Rect2(0, nan, 50, 50), false },
	};
	for (const Case &c : cases) {
		Viewport *vp = viewport(c.viewport);
		TestNotifier *n = notifier("N", c.notifier);
		world->_update();
		EXPECT_EQ(n->shown.count(vp) == 1, c.shown) << c.what;
		// Both registrations are undone before the next row, so each row starts with an empty
		// world.
		world->_remove_viewport(vp);
		forget(n);
	}
}

TEST_F(World2DTest, BothCollectionPathsFindTheSameNotifiers) {
	// Chosen around the cell edges of the first viewport, whose end at 1000 falls in cell 10. The
	// last rectangle starts at y = 1001, outside the viewport but also in cell 10, so it counts as
	// shown. The one at x = -150 is in cell -1 and stays hidden from both viewports.
	const Rect2 rects[] = { Rect2(0, 0, 10, 10), Rect2(950, 950, 10, 10), Rect2(990, 990, 30, 30), Rect2(1500, 20, 10, 10), Rect2(-90, -90, 10, 10), Rect2(-150, 500, 5, 5), Rect2(700, 1001, 5, 5) };
	std::vector<TestNotifier *> made;
	for (const Rect2 &r : rects) {
		made.push_back(notifier("N", r));
	}
	// Cells 0..10 on each axis: per-cell lookups (estimate 100).
	Viewport *lookup = viewport(Rect2(0, 0, 1000, 1000));
	world->_update();
	std::vector<bool> by_lookup;
	for (TestNotifier *n : made) {
		by_lookup.push_back(n->shown.count(lookup) == 1);
	}
	EXPECT_EQ(by_lookup, (std::vector<bool>{ true, true, true, false, true, false, true }));

	// Cells 0..101 on each axis: the estimate passes 10,000, so the pass
	// walks the occupied cells; the answer is the same cell rule.
	Viewport *scan = viewport(Rect2(0, 0, 10100, 10100));
	world->_update();
	std::vector<bool> by_scan;
	for (TestNotifier *n : made) {
		by_scan.push_back(n->shown.count(scan) == 1);
	}
	EXPECT_EQ(by_scan, (std::vector<bool>{ true, true, true, true, true, false, true }));
	// The lookup viewport's answers did not change in the second pass.
	for (size_t i = 0; i < made.size(); i++) {
		EXPECT_EQ(made[i]->shown.count(lookup) == 1, by_lookup[i]) << i;
	}
}

TEST_F(World2DTest, PassesTellOnlyChanges) {
	Viewport *vp = viewport(Rect2(0, 0, 300, 300));
	TestNotifier *n = notifier("N", Rect2(10, 10, 5, 5));
	world->_update();
	EXPECT_EQ(trace(), std::vector<std::string>{ "N:enter" });

	// Moving within the same cells changes nothing; a second pass is idle.
	trace().clear();
	world->_update_notifier(n, Rect2(20, 20, 5, 5));
	world->_update();
	world->_update();
	EXPECT_EQ(trace(), std::vector<std::string>{});

	// Out of every viewport: one exit.
	world->_update_notifier(n, Rect2(5000, 5000, 5, 5));
	world->_update();
	EXPECT_EQ(trace(), std::vector<std::string>{ "N:exit" });

	// Back in, then the viewport goes: the exit comes at once.
	trace().clear();
	world->_update_notifier(n, Rect2(10, 10, 5, 5));
	world->_update();
	// No _update follows, so the exit in the trace can only come from the removal itself.
	world->_remove_viewport(vp);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "N:enter", "N:exit" }));

	// Removing a shown notifier tells it too.
	Viewport *vp2 = viewport(Rect2(0, 0, 300, 300));
	world->_update();
	trace().clear();
	forget(n);
	EXPECT_EQ(trace(), std::vector<std::string>{ "N:exit" });
	EXPECT_TRUE(n->shown.empty());
	world->_remove_viewport(vp2);

	List<Viewport *> list;
	world->get_viewport_list(&list);
	EXPECT_EQ(list.size(), 0);
}

// The expected texts quote the failing conditions as they are spelled in the world's code, so
// renaming a variable there changes them. Unknown objects are produced by registering and then
// removing them.
TEST_F(World2DTest, DuplicateAndUnknownRegistrationsAreRefused) {
	Viewport *vp = viewport(Rect2());
	TestNotifier *n = notifier("N", Rect2());
	EXPECT_REPORT(world->_register_viewport(vp, Rect2()), "Condition ' viewports.has(p_viewport) ' is true.");
	EXPECT_REPORT(world->_register_notifier(n, Rect2()), "Condition ' notifiers.has(p_notifier) ' is true.");
	world->_remove_viewport(vp);
	forget(n);
	EXPECT_REPORT(world->_remove_viewport(vp), "Condition ' !viewports.has(p_viewport) ' is true.");
	EXPECT_REPORT(world->_update_viewport(vp, Rect2()), "Condition ' !E ' is true.");
	EXPECT_REPORT(world->_update_notifier(n, Rect2()), "Condition ' !E ' is true.");
	EXPECT_REPORT(world->_remove_notifier(n), "Condition ' !E ' is true.");
}

TEST_F(World2DTest, NewWorldMakesItsCanvasAndDefaultSettings) {
	EXPECT_TRUE(world->get_canvas().is_valid());
	// The type is checked separately because converting to int would also turn a real 98.0 into
	// 98.
	EXPECT_EQ(ProjectSettings::get_singleton()->get("physics/2d/default_gravity").get_type(), Variant::INT);
	EXPECT_EQ(int(ProjectSettings::get_singleton()->get("physics/2d/default_gravity")), 98);
	EXPECT_EQ(ProjectSettings::get_singleton()->get("physics/2d/default_angular_damp").get_type(), Variant::INT);
	// Copied first, since the world can't be asked for its canvas once the reference is dropped.
	const RID canvas = world->get_canvas();
	world.unref();
	EXPECT_NE(std::find(server->freed.begin(), server->freed.end(), canvas), server->freed.end());
	// Gives the fixture a live world again, as SetUp left it, before TearDown runs.
	world.instance();
}

} // namespace
