#pragma once

// Shared pieces of the canvas tests: a canvas item with a settable local
// transform that traces its canvas notifications and draws what the test
// asks, and a tree fixture on a recording rendering server.

#include "scene/2d/canvas_item.h"
#include "scene/main/canvas_layer.h"
#include "scene/scene_test_util.h"
#include "support/canvas_recording_server.h"
#include "support/test_os.h"

#include <functional>

namespace tandu_test {

class TestCanvasItem : public CanvasItem {
	TDCLASS(TestCanvasItem, CanvasItem);

	Transform2D xform;

public:
	// Called from the draw notification.
	std::function<void(TestCanvasItem *)> on_draw;
	// Called from the visibility notification.
	std::function<void(TestCanvasItem *)> on_visibility;
	// Called from the enter-canvas notification.
	std::function<void(TestCanvasItem *)> on_enter_canvas;

	Transform2D get_transform() const override { return xform; }
	void set_xform(const Transform2D &p_xform) {
		xform = p_xform;
		_notify_transform();
	}

	void on_signal(const String &p_signal) { trace().push_back(utf8(String(get_name())) + ":" + utf8(p_signal)); }
	void trace_signals() {
		const char *signals[] = { "draw", "visibility_changed", "hide" };
		for (const char *s : signals) {
			connect(s, this, "on_signal", make_binds(String(s)));
		}
	}

	// The label is traced before the callback runs, which may free the item.
	void _notification(int p_what) {
		const char *label = nullptr;
		std::function<void(TestCanvasItem *)> *callback = nullptr;
		switch (p_what) {
			case NOTIFICATION_TRANSFORM_CHANGED:
				label = "TRANSFORM";
				break;
			case NOTIFICATION_DRAW:
				label = "DRAW";
				callback = &on_draw;
				break;
			case NOTIFICATION_VISIBILITY_CHANGED:
				label = "VISIBILITY";
				callback = &on_visibility;
				break;
			case NOTIFICATION_ENTER_CANVAS:
				label = "ENTER_CANVAS";
				callback = &on_enter_canvas;
				break;
			case NOTIFICATION_EXIT_CANVAS:
				label = "EXIT_CANVAS";
				break;
			case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
				label = "LOCAL_TRANSFORM";
				break;
		}
		if (label) {
			trace().push_back(utf8(String(get_name())) + ":" + label);
		}
		if (callback && *callback) {
			(*callback)(this);
		}
	}

	static void _bind_methods() {
		ClassDB::bind_method("on_signal", &TestCanvasItem::on_signal);
	}
};

inline void ensure_canvas_test_types() {
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<TestCanvasItem>();
		registered = true;
	}
}

inline TestCanvasItem *make_item(const char *p_name) {
	TestCanvasItem *item = memnew(TestCanvasItem);
	item->set_name(p_name);
	return item;
}

// A tree whose root viewport lives on a recording server; the window is
// 1024x600 (the test platform's).
class CanvasTreeTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	CanvasRecordingServer *server = nullptr;
	SceneTree *tree = nullptr;

	Viewport *root() { return tree->get_root(); }

	// One idle step: redraws, unique group calls and transform notifications.
	void step() { tree->idle(0.016f); }

	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(CanvasRecordingServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		trace().clear();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}
};

} // namespace tandu_test
