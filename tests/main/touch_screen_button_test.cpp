/*
 * Sends made-up touches and drags through the scene tree to a touch button and compares what comes
 * out with expected traces. The fixture puts one button with a 40 by 20 texture at (100, 100), so
 * it covers x 100 to 140 and y 100 to 120. A watcher node writes the button's signals and the
 * action events it receives into one shared trace, in order of arrival, and the tests read and
 * empty that trace after a step. The button and the input state carry over from step to step
 * within a test, so the order of steps and table rows matters.
 */
#include "scene/2d/canvas_test_util.h"

#include "core/input_map.h"
#include "core/os/input_event.h"
#include "main/input_default.h"
#include "scene/2d/touch_screen_button.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/circle_shape_2d.h"
#include "servers/physics_2d/physics_2d_server_sw.h"

using namespace tandu_test;

namespace {

// Traces the button's signals and the action events the tree delivers.
class ButtonWatcher : public Node {
	TDCLASS(ButtonWatcher, Node);

public:
	void _input(const Ref<InputEvent> &p_event) {
		// The cast gives null for other kinds of event, so the raw touches and drags leave no
		// trace.
		const InputEventAction *a = Object::cast_to<InputEventAction>(p_event.ptr());
		if (a) {
			trace().push_back(std::string("action ") + utf8(String(a->get_action())) + (a->is_pressed() ? " down" : " up"));
		}
	}
	void on_signal(const String &p_name) { trace().push_back(utf8(p_name)); }
	// The signals are connected by method name, so on_signal has to be bound for them to reach it.
	static void _bind_methods() {
		ClassDB::bind_method("_input", &ButtonWatcher::_input);
		ClassDB::bind_method("on_signal", &ButtonWatcher::on_signal);
	}
};

Ref<ImageTexture> button_texture(int p_width, int p_height) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image);
	return t;
}

// The fixture deletes the input objects and the physics server itself; the button and the watcher
// belong to the tree once they are added to it.
class TouchScreenButtonTest : public CanvasTreeTest {
protected:
	InputDefault *input = nullptr;
	InputMap *map = nullptr;
	TouchScreenButton *button = nullptr;
	ButtonWatcher *watcher = nullptr;
	// Shapes hit-test touches through it.
	Physics2DServerSW *physics = nullptr;

	void SetUp() override {
		physics = memnew(Physics2DServerSW);
		physics->init();
		CanvasTreeTest::SetUp();
		// SetUp runs for each test, but a class registration lasts for the whole process.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ButtonWatcher>();
			registered = true;
		}
		input = memnew(InputDefault);
		map = memnew(InputMap);
		map->add_action("jump");
		root()->set_attach_to_screen_rect(Rect2(Point2(), root()->get_size()));
		watcher = memnew(ButtonWatcher);
		root()->add_child(watcher);
		watcher->set_process_input(true);
		// Hears the action events of a paused tree too.
		watcher->set_pause_mode(Node::PAUSE_MODE_PROCESS);
		button = memnew(TouchScreenButton);
		button->set_position(Vector2(100, 100));
		button->set_texture(button_texture(40, 20));
		button->set_action("jump");
		// The bound argument carries the signal's name, so one handler serves both signals and the
		// trace still tells them apart.
		button->connect("pressed", watcher, "on_signal", varray(String("pressed")));
		button->connect("released", watcher, "on_signal", varray(String("released")));
		root()->add_child(button);
		trace().clear();
	}
	void TearDown() override {
		// A pressed button lets go of its action when it leaves the tree, so the base class is
		// torn down while the input objects and the physics server still exist.
		CanvasTreeTest::TearDown();
		memdelete(map);
		memdelete(input);
		physics->finish();
		memdelete(physics);
	}

	// Goes straight to the tree and not through the input singleton, so the action state read from
	// the singleton is the button's doing.
	void touch(int p_index, const Vector2 &p_position, bool p_pressed, int p_device = 0) {
		Ref<InputEventScreenTouch> e;
		e.instance();
		e->set_index(p_index);
		e->set_position(p_position);
		e->set_pressed(p_pressed);
		e->set_device(p_device);
		tree->input_event(e);
	}
	void drag(int p_index, const Vector2 &p_position) {
		Ref<InputEventScreenDrag> e;
		e.instance();
		e->set_index(p_index);
		e->set_position(p_position);
		tree->input_event(e);
	}
	std::vector<std::string> take() {
		std::vector<std::string> t = trace();
		trace().clear();
		return t;
	}
};

// The action event comes before the signal. Whole vectors are compared, so a wrong order or a
// second press fails as well.
const std::vector<std::string> PRESS = { "action jump down", "pressed" };
const std::vector<std::string> RELEASE = { "action jump up", "released" };
const std::vector<std::string> NOTHING = {};

TEST_F(TouchScreenButtonTest, PressAndReleaseWithoutPassby) {
	struct Case {
		std::function<void()> event;
		std::vector<std::string> expected;
		bool action_pressed;
	};
	// Finger 0 presses in row 1 and holds the button through row 4, while finger 1 comes and goes
	// without effect; row 5 releases it.
	const Case cases[] = {
		{ [&]() { touch(0, Vector2(50, 50), true); }, NOTHING, false }, // outside
		{ [&]() { touch(0, Vector2(110, 105), true); }, PRESS, true },
		{ [&]() { touch(1, Vector2(115, 105), true); }, NOTHING, true }, // a second finger
		{ [&]() { touch(1, Vector2(115, 105), false); }, NOTHING, true },
		{ [&]() { drag(0, Vector2(500, 500)); }, NOTHING, true }, // drags ignored
		{ [&]() { touch(0, Vector2(500, 500), false); }, RELEASE, false }, // lifted anywhere
		{ [&]() { touch(0, Vector2(110, 105), true, 3); }, NOTHING, false }, // another device
		// Right and bottom edges are outside, left and top inside.
		{ [&]() { touch(0, Vector2(140, 110), true); }, NOTHING, false },
		{ [&]() { touch(0, Vector2(100, 100), true); }, PRESS, true },
	};
	int row = 0;
	for (const Case &c : cases) {
		c.event();
		EXPECT_EQ(take(), c.expected) << "row " << row;
		EXPECT_EQ(input->is_action_pressed("jump"), c.action_pressed) << "row " << row;
		row++;
	}
}

TEST_F(TouchScreenButtonTest, PassbySlidesOnAndOff) {
	button->set_passby_press(true);
	drag(0, Vector2(50, 50));
	EXPECT_EQ(take(), NOTHING);
	drag(0, Vector2(110, 105));
	EXPECT_EQ(take(), PRESS);
	// Moving inside the button with the finger that already holds it, from x 110 to 120, must not
	// press again.
	drag(0, Vector2(120, 105));
	EXPECT_EQ(take(), NOTHING);
	drag(1, Vector2(50, 50)); // another finger elsewhere
	EXPECT_EQ(take(), NOTHING);
	drag(0, Vector2(50, 50));
	EXPECT_EQ(take(), RELEASE);
	touch(2, Vector2(110, 105), true);
	EXPECT_EQ(take(), PRESS);
	touch(2, Vector2(110, 105), false);
	EXPECT_EQ(take(), RELEASE);
	EXPECT_FALSE(input->is_action_pressed("jump"));
}

// A touch of a negative index names no finger (only a script makes one): it
// neither presses, which would leave the button pressed by "no finger" and
// press again on each event, nor releases the finger that holds it.
TEST_F(TouchScreenButtonTest, TouchesOfNoFingerAreIgnored) {
	struct Case {
		bool passby;
		std::function<void()> event;
		std::vector<std::string> expected;
		bool pressed;
	};
	// Rows 0 to 5 must leave the button up. Finger 0 presses in row 6, rows 7 to 9 try to release
	// it with index -1 with passby on and off, and row 10 releases it with the real finger.
	const Case cases[] = {
		{ false, [&]() { touch(-1, Vector2(110, 105), true); }, NOTHING, false },
		{ false, [&]() { touch(-1, Vector2(110, 105), true); }, NOTHING, false },
		{ false, [&]() { touch(-1, Vector2(110, 105), false); }, NOTHING, false },
		{ true, [&]() { drag(-1, Vector2(110, 105)); }, NOTHING, false },
		{ true, [&]() { drag(-1, Vector2(112, 105)); }, NOTHING, false },
		{ true, [&]() { touch(-5, Vector2(110, 105), true); }, NOTHING, false },
		{ true, [&]() { touch(0, Vector2(110, 105), true); }, PRESS, true },
		{ true, [&]() { drag(-1, Vector2(50, 50)); }, NOTHING, true },
		{ true, [&]() { touch(-1, Vector2(50, 50), false); }, NOTHING, true },
		{ false, [&]() { touch(-1, Vector2(50, 50), false); }, NOTHING, true },
		{ false, [&]() { touch(0, Vector2(50, 50), false); }, RELEASE, false },
	};
	int row = 0;
	for (const Case &c : cases) {
		button->set_passby_press(c.passby);
		c.event();
		EXPECT_EQ(take(), c.expected) << "row " << row;
		EXPECT_EQ(button->is_pressed(), c.pressed) << "row " << row;
		EXPECT_EQ(input->is_action_pressed("jump"), c.pressed) << "row " << row;
		row++;
	}
}

TEST_F(TouchScreenButtonTest, HitTestsTable) {
	Ref<BitMap> mask;
	mask.instance();
	mask->create(Size2(4, 4));
	// Only one of the 16 bits is set; with the button at (100, 100) it answers for touches around
	// (103, 103).
	mask->set_bit(Point2(3, 3), true);
	// A circle of radius 10 about the shape's origin: hit when the touch
	// point's square reaches into it.
	Ref<CircleShape2D> shape;
	shape.instance();
	struct Case {
		const char *name;
		bool texture, with_mask, with_shape, centered;
		Vector2 at;
		bool hit;
	};
	// The centred shape sits at (100 + 20, 100 + 10) = (120, 110): a touch at (119, 109) is about
	// 1.4 away and hits, one at (100, 100) is about 22 away and misses the radius of 10. For the
	// half pixel, 103.7 is 3.7 in the mask; rounding up would give 4, past the last index 3.
	const Case cases[] = {
		{ "texture only", true, false, false, true, Vector2(139, 119), true },
		{ "nothing at all", false, false, false, true, Vector2(101, 101), false },
		{ "mask bit", true, true, false, true, Vector2(103, 103), true },
		{ "mask clear bit, texture not asked", true, true, false, true, Vector2(110, 110), false },
		// The last half pixel tests the last pixel, not one past it.
		{ "mask last half pixel", true, true, false, true, Vector2(103.7, 103.7), true },
		{ "shape centred on the texture", true, false, true, true, Vector2(119, 109), true },
		{ "shape centred misses its origin", true, false, true, true, Vector2(100, 100), false },
		{ "shape at the origin without a texture", false, false, true, true, Vector2(100, 100), true },
		{ "shape or mask", true, true, true, false, Vector2(103, 103), true },
	};
	for (const Case &c : cases) {
		// Each row sets all four properties, with null references clearing what the row before had
		// set.
		button->set_texture(c.texture ? button_texture(40, 20) : Ref<ImageTexture>());
		button->set_bitmask(c.with_mask ? mask : Ref<BitMap>());
		button->set_shape(c.with_shape ? Ref<Shape2D>(shape) : Ref<Shape2D>());
		button->set_shape_centered(c.centered);
		touch(0, c.at, true);
		EXPECT_EQ(button->is_pressed(), c.hit) << c.name;
		// Lifts the finger so that the next row starts with the button up; the trace is dropped
		// because only the pressed state is judged here.
		touch(0, c.at, false);
		take();
	}
}

TEST_F(TouchScreenButtonTest, PauseHideAndRemoval) {
	touch(0, Vector2(110, 105), true);
	take();
	tree->set_pause(true);
	EXPECT_EQ(take(), RELEASE);
	tree->set_pause(false);

	touch(0, Vector2(110, 105), true);
	take();
	button->hide();
	EXPECT_EQ(take(), RELEASE);
	Ref<InputEventScreenTouch> hidden_touch;
	hidden_touch.instance();
	EXPECT_REPORT(button->call("_input", hidden_touch), "Condition ' !is_visible_in_tree() ' is true.");
	// The button is still hidden, so this report also shows that the null check comes before the
	// visibility check.
	EXPECT_REPORT(button->call("_input", Variant(Ref<InputEvent>())), "Condition ' p_event.is_null() ' is true.");
	button->show();

	// Leaving the tree lets go of the action silently.
	touch(0, Vector2(110, 105), true);
	take();
	root()->remove_child(button);
	// No action event and no signal, yet the input singleton no longer holds the action.
	EXPECT_EQ(take(), NOTHING);
	EXPECT_FALSE(input->is_action_pressed("jump"));
	// Once removed, the button is no longer freed with the tree, so the test deletes it.
	memdelete(button);
}

TEST_F(TouchScreenButtonTest, EmptyActionOnlySignals) {
	button->set_action("");
	touch(0, Vector2(110, 105), true);
	EXPECT_EQ(take(), (std::vector<std::string>{ "pressed" }));
	EXPECT_FALSE(input->is_action_pressed(""));
}

} // namespace
