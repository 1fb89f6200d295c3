// Graph edit: zoom requests clamped to the limits or refused, and the
// nodes placed from their offsets at that zoom.

#include "scene/gui/popup_test_util.h"

#include "core/message_queue.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/tool_button.h"

#include <cmath>

namespace graph_edit_test {

using namespace tandu_test;

class GraphEditTest : public PopupInputTest {
protected:
	GraphEdit *graph = nullptr;
	GraphNode *node = nullptr;

	void SetUp() override {
		PopupInputTest::SetUp();
		graph = add(memnew(GraphEdit));
		graph->set_size(Size2(400, 300));
		node = memnew(GraphNode);
		node->set_name("n");
		graph->add_child(node);
		node->set_offset(Vector2(50, 20));
		settle();
	}
};

// Requests outside the limits are clamped; one that is no number is refused
// and leaves the zoom, the buttons and the node's placement as they were.
TEST_F(GraphEditTest, ZoomIsClampedAndAZoomThatIsNoNumberIsRefused) {
	const float min_zoom = float(1 / (1.2 * 1.2 * 1.2));
	const float max_zoom = 1.728f;
	struct Case {
		float request;
		float zoom;
		const char *report;
	};
	const Case cases[] = {
		{ 1.2f, 1.2f, nullptr },
		{ 10, max_zoom, nullptr },
		{ NAN, max_zoom, "Condition ' Math::is_nan(p_zoom) ' is true." },
		{ 0.1f, min_zoom, nullptr },
		{ INFINITY, max_zoom, nullptr },
		{ -INFINITY, min_zoom, nullptr },
		{ -NAN, min_zoom, "Condition ' Math::is_nan(p_zoom) ' is true." },
		{ 0, min_zoom, nullptr },
	};
	for (const Case &c : cases) {
		if (c.report) {
			EXPECT_REPORT(graph->set_zoom(c.request), c.report);
		} else {
			EXPECT_NO_REPORT(graph->set_zoom(c.request));
		}
		MessageQueue::get_singleton()->flush();
		EXPECT_EQ(graph->get_zoom(), c.zoom) << c.request;
		EXPECT_EQ(graph->get_zoom_minus_button()->is_disabled(), c.zoom == min_zoom) << c.request;
		EXPECT_EQ(graph->get_zoom_plus_button()->is_disabled(), c.zoom == max_zoom) << c.request;
		EXPECT_EQ(node->get_scale(), Vector2(c.zoom, c.zoom)) << c.request;
		EXPECT_TRUE(std::isfinite(node->get_position().x) && std::isfinite(node->get_position().y)) << c.request;
	}

	// A zoom about a centre that is no number would carry the scroll offset
	// with it.
	const Vector2 scroll = graph->get_scroll_ofs();
	EXPECT_REPORT(graph->set_zoom_custom(1, Vector2(NAN, 0)), "Condition ' !is_finite(p_center) ' is true.");
	EXPECT_REPORT(graph->set_zoom_custom(1, Vector2(0, INFINITY)), "Condition ' !is_finite(p_center) ' is true.");
	EXPECT_EQ(graph->get_zoom(), min_zoom);
	EXPECT_EQ(graph->get_scroll_ofs(), scroll);
}

// A node's offset that is no number or infinite is refused, with no
// "offset_changed", so its placement stays finite.
TEST_F(GraphEditTest, AnOffsetThatIsNoNumberIsRefused) {
	log->watch(node, { "offset_changed" });
	const Vector2 bad[] = { Vector2(NAN, 0), Vector2(0, NAN), Vector2(INFINITY, 0), Vector2(0, -INFINITY) };
	for (const Vector2 &v : bad) {
		EXPECT_REPORT(node->set_offset(v), "Condition ' !is_finite(p_offset) ' is true.");
		EXPECT_EQ(node->get_offset(), Vector2(50, 20));
	}
	EXPECT_TRUE(log->take().empty());
	EXPECT_REPORT(node->set("offset", Vector2(NAN, NAN)), "Condition ' !is_finite(p_offset) ' is true.");
	EXPECT_EQ(node->get_offset(), Vector2(50, 20));
	node->set_offset(Vector2(60, 30));
	settle();
	EXPECT_EQ(log->take(), (std::vector<std::string>{ "offset_changed" }));
	EXPECT_EQ(node->get_position(), Vector2(60, 30) - graph->get_scroll_ofs());
}

} // namespace graph_edit_test
