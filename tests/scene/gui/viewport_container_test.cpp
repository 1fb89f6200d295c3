/*
 * Checks how a container sizes, draws, feeds input to and switches off the viewports placed inside
 * it. Each test gets a fresh container from the fixture, fills it through a helper that can also
 * put a recording node inside the viewport, then compares sizes, recorded draw commands or the
 * positions the recorder saw. Input is handed straight to the container's handler, so a recorded
 * position shows what the container made of it.
 */
#include "scene/gui/gui_test_util.h"

#include "core/os/input_event.h"
#include "scene/gui/viewport_container.h"

#include <vector>

using namespace tandu_test;

namespace {

// Records the pointer positions of the input events its viewport passes on.
class ViewportContainerProbe : public Node {
	TDCLASS(ViewportContainerProbe, Node);

public:
	std::vector<Vector2> seen;

	void _input(const Ref<InputEvent> &p_event) {
		Ref<InputEventMouse> mouse = p_event;
		// An event that is not a mouse event leaves this reference null and is not recorded.
		if (mouse.is_valid()) {
			seen.push_back(mouse->get_position());
		}
	}

protected:
	static void _bind_methods() { ClassDB::bind_method("_input", &ViewportContainerProbe::_input); }
};

class ViewportContainerTest : public GuiTreeTest {
protected:
	ViewportContainer *vc = nullptr;

	void SetUp() override {
		GuiTreeTest::SetUp();
		// SetUp runs for each test, but the class is registered once per process, hence the static
		// flag.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ViewportContainerProbe>();
			registered = true;
		}
		vc = add(memnew(ViewportContainer));
	}

	Viewport *add_viewport(const Size2 &p_size, ViewportContainerProbe **r_probe = nullptr) {
		Viewport *vp = memnew(Viewport);
		vp->set_size(p_size);
		vc->add_child(vp);
		if (r_probe) {
			*r_probe = memnew(ViewportContainerProbe);
			vp->add_child(*r_probe);
			(*r_probe)->set_process_input(true);
		}
		return vp;
	}
};

TEST_F(ViewportContainerTest, StretchShrinksTheViewportsAndMapsInputIntoThem) {
	ViewportContainerProbe *probe = nullptr;
	Viewport *vp = add_viewport(Size2(10, 10), &probe);
	vc->set_position(Point2(20, 30));
	vc->set_stretch(true);
	vc->set_stretch_shrink(2);
	vc->set_size(Size2(641, 480));
	settle();
	// 641 / 2 is cut to 320, while the texture is still drawn over the full 641 pixels.
	EXPECT_EQ(vp->get_size(), Size2(320, 240));
	EXPECT_EQ(vc->get_minimum_size(), Size2());
	step();
	EXPECT_EQ(server->commands[vc->get_canvas_item()], std::vector<std::string>{ "texture_rect " + rect_text(Rect2(0, 0, 641, -480)) });

	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(BUTTON_LEFT);
	mb->set_pressed(true);
	mb->set_position(Vector2(120, 80)); // (100, 50) inside the container.
	vc->call("_input", mb);
	ASSERT_EQ(probe->seen.size(), 1u);
	// (120, 80) less the container's position (20, 30) is (100, 50), halved by the shrink of 2.
	EXPECT_EQ(probe->seen[0], Vector2(50, 25));
	EXPECT_EQ(mb->get_position(), Vector2(120, 80)) << "the incoming event is left as it was";

	vp->set_disable_input(true);
	vc->call("_input", mb);
	EXPECT_EQ(probe->seen.size(), 1u) << "a viewport with input disabled gets nothing";
}

TEST_F(ViewportContainerTest, WithoutStretchViewportsKeepTheirSize) {
	Viewport *a = add_viewport(Size2(40, 30));
	add_viewport(Size2(20, 50));
	vc->add_child(make_node("plain"));
	// The larger of each axis: width 40 from the first viewport, height 50 from the second; the
	// plain node adds nothing.
	EXPECT_EQ(vc->get_minimum_size(), Size2(40, 50));
	vc->set_size(Size2(100, 100));
	step();
	EXPECT_EQ(server->commands[vc->get_canvas_item()], (std::vector<std::string>{ "texture_rect " + rect_text(Rect2(0, 0, 40, -30)), "texture_rect " + rect_text(Rect2(0, 0, 20, -50)) }));

	EXPECT_REPORT(vc->set_stretch_shrink(0), "Condition ' p_shrink < 1 ' is true.");
	EXPECT_REPORT(vc->set_stretch_shrink(-3), "Condition ' p_shrink < 1 ' is true.");
	// A refused shrink leaves the earlier value in place.
	EXPECT_EQ(vc->get_stretch_shrink(), 1);
	vc->set_stretch_shrink(4);
	EXPECT_EQ(a->get_size(), Size2(40, 30)) << "changing the shrink while stretch is off only stores it";
	EXPECT_EQ(vc->get_stretch_shrink(), 4);
}

TEST_F(ViewportContainerTest, ViewportsRenderOnlyWhileTheContainerShows) {
	Viewport *vp = add_viewport(Size2(10, 10));
	vc->hide();
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_DISABLED);
	vc->show();
	EXPECT_EQ(vp->get_update_mode(), Viewport::UPDATE_ALWAYS);
	EXPECT_TRUE(vc->is_processing_input());
}

} // namespace
