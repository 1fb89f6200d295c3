// Controls that walk their children and tell each one something (a new
// size, an input event, a new offset) run the children's handlers on the
// way; a game's handler may free the child told, one told before it or one
// not told yet. Every child left is told once, none is skipped or told
// twice, and nothing freed is read.

#include "scene/gui/gui_input_test_util.h"

#include "scene/gui/accept_dialog.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/pointer_input_test_util.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/viewport_container.h"
#include "scene/main/viewport.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_os.h"
#include "support/test_script.h"

#include <functional>
#include <map>
#include <vector>

namespace child_walk_free_test {

using namespace tandu_test;

// What the children were told, by child number, and whom to free when.
struct Told {
	std::vector<int> order;
	int free_when = -1; // the child number whose telling frees
	ObjectID victim = 0;
	bool armed = false;

	void tell(int p_child) {
		order.push_back(p_child);
		if (armed && p_child == free_when) {
			armed = false;
			memdelete(ObjectDB::get_instance(victim));
		}
	}
};

// Hears "_on" (a signal bound with the child's number) and "_input" (the
// child's number is its own), and NOTIFICATION_RESIZED of its own object.
class TellingInstance : public StubScriptInstance {
public:
	Told *told = nullptr;
	int child = -1;
	bool on_resized = false;

	void notification(int p_notification) override {
		if (on_resized && p_notification == Control::NOTIFICATION_RESIZED) {
			told->tell(child);
		}
	}
	bool has_method(const StringName &p_method) const override { return p_method == StringName("_on") || p_method == StringName("_input"); }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == StringName("_input")) {
			told->tell(child);
		} else {
			// The bound number comes last.
			told->tell(int(*p_args[p_argcount - 1]));
		}
		return Variant();
	}
};

class ChildWalkFreeTest : public GuiInputTest {
public:
	using GuiInputTest::key;
	using GuiInputTest::settle;
	Viewport *root_viewport() { return root(); }
};

const int CHILDREN = 4;

struct Walk {
	const char *name;
	// Makes the parent in p_test and its CHILDREN children, each wired to
	// tell p_told with its number; r_children gets them in order.
	std::function<Control *(ChildWalkFreeTest *p_test, Told *p_told, std::vector<Node *> &r_children)> make;
	// Runs the walk once.
	std::function<void(ChildWalkFreeTest *p_test, Control *p_parent)> run;
};

Node *script_child(Node *p_child, Told *p_told, int p_number, bool p_on_resized) {
	TellingInstance *script = memnew(TellingInstance);
	script->told = p_told;
	script->child = p_number;
	script->on_resized = p_on_resized;
	p_child->set_script_instance(script);
	return p_child;
}

// Children that hear their own resize.
std::function<Control *(ChildWalkFreeTest *, Told *, std::vector<Node *> &)> resized_children(std::function<Control *()> p_make_parent) {
	return [p_make_parent](ChildWalkFreeTest *p_test, Told *p_told, std::vector<Node *> &r_children) {
		Control *parent = p_make_parent();
		for (int i = 0; i < CHILDREN; i++) {
			Control *c = memnew(Control);
			parent->add_child(script_child(c, p_told, i, true));
			r_children.push_back(c);
		}
		return parent;
	};
}

TEST_F(ChildWalkFreeTest, AHandlerThatFreesAChildDuringTheWalkLeavesNoneSkippedOrToldTwice) {
	// Each walk grows the parent, so every child is told something new.
	const auto resize = [](ChildWalkFreeTest *, Control *p_parent) { p_parent->set_size(p_parent->get_size() + Size2(37, 23)); };
	const Walk walks[] = {
		{ "popup panel resized", resized_children([] { return memnew(PopupPanel); }), resize },
		{ "dialog resized", resized_children([] { return memnew(AcceptDialog); }), resize },
		{ "margin container laid out", resized_children([] { return memnew(MarginContainer); }),
				[resize](ChildWalkFreeTest *p_test, Control *p_parent) {
					resize(p_test, p_parent);
					p_test->settle();
				} },
		{ "panel container laid out", resized_children([] { return memnew(PanelContainer); }),
				[resize](ChildWalkFreeTest *p_test, Control *p_parent) {
					resize(p_test, p_parent);
					p_test->settle();
				} },
		{ "viewport container stretched", [](ChildWalkFreeTest *p_test, Told *p_told, std::vector<Node *> &r_children) {
			 ViewportContainer *vc = memnew(ViewportContainer);
			 vc->set_stretch(true);
			 for (int i = 0; i < CHILDREN; i++) {
				 Viewport *v = memnew(Viewport);
				 vc->add_child(v);
				 Node *listener = script_child(memnew(Node), p_told, i, false);
				 v->add_child(listener);
				 v->connect("size_changed", listener, "_on", Node::make_binds(i));
				 r_children.push_back(v);
			 }
			 return vc; },
		  resize },
		{ "viewport container input", [](ChildWalkFreeTest *p_test, Told *p_told, std::vector<Node *> &r_children) {
			 ViewportContainer *vc = memnew(ViewportContainer);
			 for (int i = 0; i < CHILDREN; i++) {
				 Viewport *v = memnew(Viewport);
				 v->set_size(Size2(20, 20));
				 vc->add_child(v);
				 Node *listener = script_child(memnew(Node), p_told, i, false);
				 v->add_child(listener);
				 listener->set_process_input(true);
				 r_children.push_back(v);
			 }
			 return vc; },
		  [](ChildWalkFreeTest *p_test, Control *) { p_test->key(KEY_A, true); } },
	};
	enum Victim {
		THE_ONE_TOLD,
		ONE_TOLD_BEFORE,
		ONE_NOT_TOLD_YET,
	};
	const char *const victim_names[] = { "the one told", "one told before", "one not told yet" };

	Ref<StyleBoxEmpty> panel;
	panel.instance();
	theme->set_stylebox("panel", "PopupPanel", panel);

	FreedMemoryPoisonScope poison;
	for (const Walk &walk : walks) {
		for (Victim victim : { THE_ONE_TOLD, ONE_TOLD_BEFORE, ONE_NOT_TOLD_YET }) {
			SCOPED_TRACE(std::string(walk.name) + ": frees " + victim_names[victim]);
			Told told;
			std::vector<Node *> children;
			Control *parent = add(walk.make(this, &told, children));
			parent->set_size(Size2(200, 160));
			parent->show();
			settle();
			step();
			// The second child told frees.
			const int freeing = 1;
			const int victim_number = victim == THE_ONE_TOLD ? freeing : victim == ONE_TOLD_BEFORE ? 0 : 2;
			told.order.clear();
			told.free_when = freeing;
			told.victim = children[victim_number]->get_instance_id();
			told.armed = true;
			{
				ReportCapture capture;
				walk.run(this, parent);
				EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			}
			EXPECT_FALSE(told.armed) << "the freeing child was not told";
			EXPECT_EQ(ObjectDB::get_instance(told.victim), nullptr);
			// Every child is told once, in order, from the start up to the
			// freeing one; after it, every child left.
			std::vector<int> expected;
			for (int i = 0; i < CHILDREN; i++) {
				if (i <= freeing || i != victim_number) {
					expected.push_back(i);
				}
			}
			EXPECT_EQ(told.order, expected);
			memdelete(parent);
			settle();
		}
	}
}

TEST_F(ChildWalkFreeTest, AGraphDragWhoseHandlersFreeANodeMovesEveryNodeLeftOnce) {
	// Four selected nodes are dragged: each is told its new offset as the
	// pointer moves ("offset_changed") and the drag's end as the button is
	// released ("dragged"). The second one told frees itself, one told
	// before or one not told yet.
	struct Signal {
		const char *name;
		bool on_release;
	};
	const Signal signals[] = { { "offset_changed", false }, { "dragged", true } };
	enum Victim {
		THE_ONE_TOLD,
		ONE_TOLD_BEFORE,
		ONE_NOT_TOLD_YET,
	};
	const char *const victim_names[] = { "the one told", "one told before", "one not told yet" };
	PointerInput *pointer = Input::get_singleton() ? nullptr : memnew(PointerInput);
	ASSERT_NE(pointer, nullptr);
	FreedMemoryPoisonScope poison;
	for (const Signal &signal : signals) {
		for (Victim victim : { THE_ONE_TOLD, ONE_TOLD_BEFORE, ONE_NOT_TOLD_YET }) {
			SCOPED_TRACE(std::string(signal.name) + ": frees " + victim_names[victim]);
			GraphEdit *graph = add(memnew(GraphEdit));
			graph->set_size(Size2(800, 600));
			graph->set_use_snap(false);
			Told told;
			Node *listener = script_child(memnew(Node), &told, -1, false);
			root()->add_child(listener);
			std::vector<GraphNode *> nodes;
			for (int i = 0; i < CHILDREN; i++) {
				GraphNode *gn = memnew(GraphNode);
				graph->add_child(gn);
				gn->set_offset(Vector2(40 + 120 * i, 100));
				gn->set_size(Size2(100, 60));
				gn->set_selected(true);
				gn->connect(signal.name, listener, "_on", Node::make_binds(i));
				nodes.push_back(gn);
			}
			settle();
			step();
			std::vector<Vector2> from;
			for (GraphNode *gn : nodes) {
				from.push_back(gn->get_offset());
			}
			// The graph walks its nodes last child first.
			const int freeing = CHILDREN - 2;
			const int victim_number = victim == THE_ONE_TOLD ? freeing : victim == ONE_TOLD_BEFORE ? CHILDREN - 1 : CHILDREN - 3;
			const ObjectID victim_id = nodes[victim_number]->get_instance_id();

			const Vector2 at = nodes[0]->get_position() + Vector2(30, 30);
			pointer->position = at;
			Ref<InputEventMouseButton> press;
			press.instance();
			press->set_button_index(BUTTON_LEFT);
			press->set_pressed(true);
			press->set_position(at);
			graph->_gui_input(press);
			Ref<InputEventMouseMotion> move;
			move.instance();
			move->set_button_mask(BUTTON_MASK_LEFT);
			if (!signal.on_release) {
				told.order.clear();
				told.free_when = freeing;
				told.victim = victim_id;
				told.armed = true;
			}
			pointer->position = at + Vector2(30, 20);
			move->set_position(pointer->position);
			{
				ReportCapture capture;
				graph->_gui_input(move);
				EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			}
			if (signal.on_release) {
				told.order.clear();
				told.free_when = freeing;
				told.victim = victim_id;
				told.armed = true;
			}
			Ref<InputEventMouseButton> release = press->duplicate();
			release->set_pressed(false);
			release->set_position(pointer->position);
			{
				ReportCapture capture;
				graph->_gui_input(release);
				EXPECT_EQ(capture.messages(), std::vector<std::string>{});
			}
			EXPECT_FALSE(told.armed) << "the freeing node was not told";
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			std::vector<int> expected;
			for (int i = CHILDREN - 1; i >= 0; i--) {
				if (i >= freeing || i != victim_number) {
					expected.push_back(i);
				}
			}
			EXPECT_EQ(told.order, expected);
			for (int i = 0; i < CHILDREN; i++) {
				if (i != victim_number) {
					EXPECT_EQ(nodes[i]->get_offset(), from[i] + Vector2(30, 20)) << "node " << i;
				}
			}
			memdelete(graph);
			memdelete(listener);
			settle();
		}
	}
	memdelete(pointer);
}

} // namespace child_walk_free_test
