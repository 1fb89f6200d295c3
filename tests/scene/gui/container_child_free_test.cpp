// Controls that lay out or measure their children ask each child its
// minimum size, which the child's script may answer; that script may free
// the child, the container or another child on the way. The pass ends
// there, nothing freed is read afterwards, and a container that lives on
// measures itself afresh the next time it is asked.

#include "scene/gui/gui_test_util.h"

#include "scene/gui/accept_dialog.h"
#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/popup_test_util.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/split_container.h"
#include "scene/gui/tab_container.h"
#include "support/freed_memory_poison_scope.h"
#include "support/test_script.h"

#include <functional>
#include <random>
#include <vector>

namespace container_child_free_test {

using namespace tandu_test;

// A child's script answering its minimum size with 10 x 10.
FreeingStubInstance *minimum_size_script() {
	return memnew(FreeingStubInstance("_get_minimum_size", Vector2(10, 10)));
}

// A script that frees when its control is told of p_notice.
FreeingStubInstance *notice_script(int p_notice) {
	FreeingStubInstance *script = memnew(FreeingStubInstance);
	script->notice = p_notice;
	return script;
}

class ContainerChildFreeTest : public GuiTreeTest {};

struct LayoutKind {
	const char *name;
	std::function<Control *()> make;
};

const LayoutKind PLACING_KINDS[] = {
	{ "vertical box", [] { return memnew(VBoxContainer); } },
	{ "horizontal box", [] { return memnew(HBoxContainer); } },
	{ "grid", [] { GridContainer *g = memnew(GridContainer); g->set_columns(2); return g; } },
	{ "margin", [] { return memnew(MarginContainer); } },
	{ "panel", [] { return memnew(PanelContainer); } },
	{ "centre", [] { return memnew(CenterContainer); } },
	{ "scroll", [] { return memnew(ScrollContainer); } },
	{ "graph node", [] { return memnew(GraphNode); } },
};

// The rectangles of the children of p_ids still p_container's, in order.
std::vector<std::string> placed_rects(Control *p_container, const std::vector<ObjectID> &p_ids) {
	std::vector<std::string> rects;
	for (ObjectID id : p_ids) {
		Control *child = Object::cast_to<Control>(ObjectDB::get_instance(id));
		if (child && child->get_parent() == p_container) {
			rects.push_back(rect_text(child->get_rect()));
		}
	}
	return rects;
}

TEST_F(ContainerChildFreeTest, AChildScriptThatFreesDuringAMeasureEndsThePass) {
	// Each row makes a control with two children, A (scripted, asked
	// first) and B, and runs one pass over them.
	struct Pass {
		const char *name;
		std::function<Control *()> make;
		std::function<void(Control *)> run;
	};
	const auto minimum = [](Control *p_c) { p_c->get_combined_minimum_size(); };
	const auto layout = [](Control *p_c) { p_c->notification(Container::NOTIFICATION_SORT_CHILDREN); };
	const Pass passes[] = {
		{ "box, its minimum size", [] { return memnew(HBoxContainer); }, minimum },
		{ "box, its layout", [] { return memnew(VBoxContainer); }, layout },
		{ "grid, its minimum size", [] { return memnew(GridContainer); }, minimum },
		{ "grid, its layout", [] { return memnew(GridContainer); }, layout },
		{ "margin, its minimum size", [] { return memnew(MarginContainer); }, minimum },
		{ "margin, its layout", [] { return memnew(MarginContainer); }, layout },
		{ "panel, its minimum size", [] { return memnew(PanelContainer); }, minimum },
		{ "panel, its layout", [] { return memnew(PanelContainer); }, layout },
		{ "centre, its minimum size", [] { return memnew(CenterContainer); }, minimum },
		{ "centre, its layout", [] { return memnew(CenterContainer); }, layout },
		{ "scroll, its minimum size", [] { return memnew(ScrollContainer); }, minimum },
		{ "scroll, its layout", [] { return memnew(ScrollContainer); }, layout },
		{ "split, its minimum size", [] { return memnew(HSplitContainer); }, minimum },
		{ "split, its layout", [] { return memnew(VSplitContainer); }, layout },
		{ "tabs, its minimum size", [] { return memnew(TabContainer); }, minimum },
		{ "graph node, its minimum size", [] { return memnew(GraphNode); }, minimum },
		{ "graph node, its layout", [] { return memnew(GraphNode); }, layout },
		{ "graph node, its ports", [] { return memnew(GraphNode); }, [](Control *p_c) { static_cast<GraphNode *>(p_c)->get_connection_input_count(); } },
		{ "popup panel, its minimum size", [] { return memnew(PopupPanel); }, minimum },
		{ "dialog, its minimum size", [] { return memnew(AcceptDialog); }, minimum },
		{ "popup, sized to its children", [] { return memnew(Popup); }, [](Control *p_c) { static_cast<Popup *>(p_c)->set_as_minsize(); } },
	};
	enum Victim {
		THE_CHILD,
		THE_CONTAINER,
		THE_OTHER_CHILD,
	};
	const char *const victim_names[] = { "the child", "the container", "the other child" };

	FreedMemoryPoisonScope poison;
	for (const Pass &pass : passes) {
		for (Victim victim : { THE_CHILD, THE_CONTAINER, THE_OTHER_CHILD }) {
			SCOPED_TRACE(std::string(pass.name) + ": frees " + victim_names[victim]);
			Control *container = add(pass.make());
			container->set_size(Size2(100, 100));
			Control *a = memnew(Control);
			FreeingStubInstance *script = minimum_size_script();
			a->set_script_instance(script);
			container->add_child(a);
			Control *b = add_child_control(container, Size2(20, 20));
			if (TabContainer *tabs = Object::cast_to<TabContainer>(container)) {
				tabs->set_current_tab(0);
			}
			settle();
			if (GraphNode *node = Object::cast_to<GraphNode>(container)) {
				// Its ports are measured again only after a layout.
				node->notification(Container::NOTIFICATION_SORT_CHILDREN);
			}
			const ObjectID container_id = container->get_instance_id();
			const ObjectID victim_id = (victim == THE_CHILD ? a : victim == THE_CONTAINER ? container : b)->get_instance_id();
			script->victim = victim_id;
			script->armed = true;
			a->minimum_size_changed();

			pass.run(container);
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			if (victim != THE_CONTAINER) {
				// The part-way answer was not kept.
				EXPECT_EQ(container->get_combined_minimum_size(), container->get_minimum_size());
			}
			settle();
			if (Object *left = ObjectDB::get_instance(container_id)) {
				memdelete(left);
			}
		}
	}
}

TEST_F(ContainerChildFreeTest, ALayoutEndedByAFreedChildIsDoneAgainForTheChildrenLeft) {
	// A resize asks for a layout; the first child's script frees a child
	// during it. The children left must stand where a whole layout over
	// them puts them, with nothing else changed.
	const LayoutKind kinds[] = {
		{ "box", [] { return memnew(VBoxContainer); } },
		{ "grid", [] { return memnew(GridContainer); } },
		{ "margin", [] { return memnew(MarginContainer); } },
		{ "panel", [] { return memnew(PanelContainer); } },
		{ "centre", [] { return memnew(CenterContainer); } },
		{ "scroll", [] { return memnew(ScrollContainer); } },
		{ "split", [] { return memnew(HSplitContainer); } },
		{ "graph node", [] { return memnew(GraphNode); } },
	};
	enum Victim {
		THE_CHILD,
		THE_OTHER_CHILD,
	};
	const char *const victim_names[] = { "the child", "the other child" };

	FreedMemoryPoisonScope poison;
	for (const LayoutKind &kind : kinds) {
		for (Victim victim : { THE_CHILD, THE_OTHER_CHILD }) {
			SCOPED_TRACE(std::string(kind.name) + ": frees " + victim_names[victim]);
			Control *container = add(kind.make());
			container->set_size(Size2(100, 100));
			Control *a = memnew(Control);
			FreeingStubInstance *script = minimum_size_script();
			a->set_script_instance(script);
			container->add_child(a);
			// Expanding, so that a scroll container sizes them to its own.
			const int expand = Control::SIZE_EXPAND_FILL;
			Control *b = add_child_control(container, Size2(20, 20), expand, expand);
			Control *c = add_child_control(container, Size2(30, 30), expand, expand);
			settle();
			const std::vector<ObjectID> children = { a->get_instance_id(), b->get_instance_id(), c->get_instance_id() };

			Control *const freed = victim == THE_CHILD ? a : b;
			const ObjectID freed_id = freed->get_instance_id();
			script->victim = freed_id;
			script->armed = true;
			// The layout is queued first, so the script answers inside it.
			container->set_size(Size2(160, 140));
			a->minimum_size_changed();
			settle();
			ASSERT_EQ(ObjectDB::get_instance(freed_id), nullptr);

			const std::vector<std::string> placed = placed_rects(container, children);
			ASSERT_EQ(placed.size(), 2u);
			container->notification(Container::NOTIFICATION_SORT_CHILDREN);
			EXPECT_EQ(placed, placed_rects(container, children));
			memdelete(container);
			settle();
		}
	}
}

TEST_F(ContainerChildFreeTest, AnInnerChildsScriptThatFreesItsOwnerWhileItIsPlacedEndsThePlacing) {
	// Some controls place children of their own (scroll bars, a spin box's
	// line edit) as they enter the tree or draw, and a scroll container
	// shows or hides its bars as it draws. A script put on such a child may
	// free the owner when the child is resized, shown or hidden: the
	// placing ends there.
	struct Owner {
		const char *name;
		std::function<Control *()> make;
		std::function<Control *(Control *)> inner;
		// What makes it place the child again once it is ready.
		std::function<void(Control *)> change;
		int notice;
	};
	const int resized = Control::NOTIFICATION_RESIZED;
	const int shown = CanvasItem::NOTIFICATION_VISIBILITY_CHANGED;
	const auto nothing = [](Control *) {};
	// The spin box makes room for a wider icon when it draws next.
	const auto wider_arrows = [](Control *p_c) {
		p_c->add_icon_override("updown", make_blank_icon(20, 16));
		p_c->update();
	};
	// Content taller and wider than the scroll container: both bars show.
	const auto big_content = [this](Control *p_c) { add_child_control(p_c, Size2(900, 900)); };
	const auto v_bar = [](Control *p_c) -> Control * { return static_cast<ScrollContainer *>(p_c)->get_v_scrollbar(); };
	const auto h_bar = [](Control *p_c) -> Control * { return static_cast<ScrollContainer *>(p_c)->get_h_scrollbar(); };
	const Owner owners[] = {
		{ "scroll container, its vertical bar placed", [] { return memnew(ScrollContainer); }, v_bar, nothing, resized },
		{ "scroll container, its horizontal bar placed", [] { return memnew(ScrollContainer); }, h_bar, nothing, resized },
		{ "scroll container, its vertical bar shown or hidden", [] { return memnew(ScrollContainer); }, v_bar, big_content, shown },
		{ "scroll container, its horizontal bar shown or hidden", [] { return memnew(ScrollContainer); }, h_bar, big_content, shown },
		{ "graph edit, its vertical bar placed", [] { return memnew(GraphEdit); }, [](Control *p_c) -> Control * { return static_cast<GraphEdit *>(p_c)->get_v_scroll(); }, nothing, resized },
		{ "graph edit, its horizontal bar placed", [] { return memnew(GraphEdit); }, [](Control *p_c) -> Control * { return static_cast<GraphEdit *>(p_c)->get_h_scroll(); }, nothing, resized },
		{ "spin box, its line edit placed", [] { return memnew(SpinBox); }, [](Control *p_c) -> Control * { return static_cast<SpinBox *>(p_c)->get_line_edit(); }, wider_arrows, resized },
	};
	Ref<ImageTexture> arrows = make_blank_icon(12, 16);
	theme->set_icon("updown", "SpinBox", arrows);
	theme->set_icon("increment", "VScrollBar", arrows);
	theme->set_icon("increment", "HScrollBar", arrows);

	FreedMemoryPoisonScope poison;
	for (const Owner &owner : owners) {
		SCOPED_TRACE(owner.name);
		Control *control = owner.make();
		control->set_size(Size2(200, 100));
		Control *inner = owner.inner(control);
		ASSERT_NE(inner, nullptr);
		FreeingStubInstance *script = notice_script(owner.notice);
		// Armed once the child is ready: its first placing comes before.
		script->arm_on_ready = true;
		inner->set_script_instance(script);
		const ObjectID control_id = control->get_instance_id();
		script->victim = control_id;

		add(control);
		settle();
		step();
		if (ObjectDB::get_instance(control_id)) {
			owner.change(control);
			settle();
			step();
		}
		EXPECT_EQ(ObjectDB::get_instance(control_id), nullptr);
		if (Object *left = ObjectDB::get_instance(control_id)) {
			memdelete(left);
		}
		settle();
	}
}

TEST_F(ContainerChildFreeTest, AMinimumSizeEndedByAFreedChildIsAskedAgainByTheLayoutThatGotIt) {
	// A vertical box holds a margin container over A (scripted, 30 x 30)
	// and B (10 x 10), and a plain child below it. The box's layout asks
	// the margin container's minimum size, and A's script frees a child on
	// the way: the box got a part-way answer, though the whole one is the
	// same as before. The box lays out again with the whole answer.
	enum Victim {
		THE_CHILD,
		THE_OTHER_CHILD,
	};
	const char *const victim_names[] = { "the child", "the other child" };
	FreedMemoryPoisonScope poison;
	for (Victim victim : { THE_CHILD, THE_OTHER_CHILD }) {
		SCOPED_TRACE(std::string("frees ") + victim_names[victim]);
		VBoxContainer *box = add(memnew(VBoxContainer));
		box->add_constant_override("separation", 0);
		box->set_size(Size2(100, 100));
		MarginContainer *margins = memnew(MarginContainer);
		box->add_child(margins);
		Control *a = memnew(Control);
		a->set_custom_minimum_size(Size2(30, 30));
		FreeingStubInstance *script = minimum_size_script();
		a->set_script_instance(script);
		margins->add_child(a);
		Control *b = add_child_control(margins, victim == THE_CHILD ? Size2(30, 30) : Size2(10, 10));
		Control *below = add_child_control(box, Size2(20, 20));
		settle();
		ASSERT_EQ(rect_text(margins->get_rect()), rect_text(Rect2(0, 0, 100, 30)));

		const ObjectID freed_id = (victim == THE_CHILD ? a : b)->get_instance_id();
		script->victim = freed_id;
		script->armed = true;
		// The layout is queued first, so the script answers inside it.
		box->set_size(Size2(120, 100));
		a->minimum_size_changed();
		settle();
		ASSERT_EQ(ObjectDB::get_instance(freed_id), nullptr);

		EXPECT_EQ(rect_text(margins->get_rect()), rect_text(Rect2(0, 0, 120, 30)));
		EXPECT_EQ(rect_text(below->get_rect()), rect_text(Rect2(0, 30, 120, 20)));
		memdelete(box);
		settle();
	}
}

TEST_F(ContainerChildFreeTest, APageScriptThatFreesWhileThePageIsLaidOutEndsThePass) {
	// The tab container fits a page below its header when the page is
	// added and when it is selected, which asks the page's minimum size:
	// the page's script frees the page or the container there. Neither is
	// read afterwards; a container left stays usable.
	enum Pass {
		ADDING,
		SELECTING,
	};
	enum Victim {
		THE_PAGE,
		THE_CONTAINER,
	};
	const char *const pass_names[] = { "adding", "selecting" };
	const char *const victim_names[] = { "the page", "the container" };
	FreedMemoryPoisonScope poison;
	for (Pass pass : { ADDING, SELECTING }) {
		for (Victim victim : { THE_PAGE, THE_CONTAINER }) {
			SCOPED_TRACE(std::string(pass_names[pass]) + ": frees " + victim_names[victim]);
			TabContainer *tabs = add(memnew(TabContainer));
			tabs->set_size(Size2(100, 100));
			Control *first = pass == SELECTING ? add_child_control(tabs, Size2(20, 20)) : nullptr;
			settle();
			Control *page = memnew(Control);
			FreeingStubInstance *script = minimum_size_script();
			page->set_script_instance(script);
			const ObjectID victim_id = victim == THE_PAGE ? page->get_instance_id() : tabs->get_instance_id();
			script->victim = victim_id;
			if (pass == ADDING) {
				script->arm_on_ready = true;
				tabs->add_child(page);
			} else {
				tabs->add_child(page);
				settle();
				script->armed = true;
				tabs->set_current_tab(1);
			}
			EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
			settle();
			if (victim == THE_PAGE) {
				EXPECT_EQ(tabs->get_tab_count(), pass == SELECTING ? 1 : 0);
				EXPECT_EQ(tabs->get_current_tab_control(), first);
				Control *next = add_child_control(tabs, Size2(20, 20));
				tabs->set_current_tab(tabs->get_tab_count() - 1);
				settle();
				EXPECT_EQ(tabs->get_current_tab_control(), next);
				memdelete(tabs);
				settle();
			}
		}
	}
}

TEST_F(ContainerChildFreeTest, ASplitsFirstChildMayFreeTheSecondAsItIsPlaced) {
	// The first child's "resized" script frees the second while the split
	// places the first: the second is placed all the same and goes once the
	// layout is over; nothing of it is read after.
	FreedMemoryPoisonScope poison;
	for (const bool vertical : { false, true }) {
		SCOPED_TRACE(vertical ? "vertical" : "horizontal");
		SplitContainer *split = add(vertical ? static_cast<SplitContainer *>(memnew(VSplitContainer)) : memnew(HSplitContainer));
		split->set_size(Size2(100, 100));
		Control *first = add_child_control(split, Size2(10, 10));
		Control *second = add_child_control(split, Size2(10, 10));
		settle();
		FreeingStubInstance *script = notice_script(Control::NOTIFICATION_RESIZED);
		first->set_script_instance(script);
		const ObjectID second_id = second->get_instance_id();
		script->victim = second_id;
		script->armed = true;
		split->set_size(Size2(160, 140));
		settle();
		EXPECT_FALSE(script->armed);
		EXPECT_EQ(ObjectDB::get_instance(second_id), nullptr);
		EXPECT_EQ(first->get_parent(), split);
		EXPECT_EQ(split->get_child_count(), 1);
		memdelete(split);
		settle();
	}
}

// How a child's script is reached during a layout: asked its minimum
// size, told it is resized, or by a signal it is connected to.
enum Trigger {
	MINIMUM_SIZE,
	RESIZED,
	SIGNAL,
};

// A script that runs its action once per arming when reached by p_trigger;
// a signal reaches it as "_on_signal".
FreeingStubInstance *trigger_script(Trigger p_trigger) {
	switch (p_trigger) {
		case MINIMUM_SIZE:
			return minimum_size_script();
		case RESIZED:
			return notice_script(Control::NOTIFICATION_RESIZED);
		case SIGNAL:
			return memnew(FreeingStubInstance("_on_signal"));
	}
	return nullptr;
}

TEST_F(ContainerChildFreeTest, AChildThatLeavesDuringALayoutIsPassedOverAndTheRestArePlacedInThatPass) {
	// Three children, B (20 x 20), A (scripted) and C (30 x 30), all
	// expanding. The container is resized and its layout run; A's script
	// answering its minimum size frees A itself or C, not measured yet. The
	// children left are placed in that very pass where a whole layout over
	// them puts them; none is skipped.
	enum Victim {
		THE_CHILD,
		THE_NEXT_CHILD,
	};
	const char *const victim_names[] = { "the child", "the next child" };
	FreedMemoryPoisonScope poison;
	for (const LayoutKind &kind : PLACING_KINDS) {
		for (Victim victim : { THE_CHILD, THE_NEXT_CHILD }) {
			SCOPED_TRACE(std::string(kind.name) + ": frees " + victim_names[victim]);
			Control *container = add(kind.make());
			container->set_size(Size2(100, 100));
			const int expand = Control::SIZE_EXPAND_FILL;
			Control *b = add_child_control(container, Size2(20, 20), expand, expand);
			Control *a = add_child_control(container, Size2(), expand, expand);
			FreeingStubInstance *script = trigger_script(MINIMUM_SIZE);
			a->set_script_instance(script);
			Control *c = add_child_control(container, Size2(30, 30), expand, expand);
			settle();
			const std::vector<ObjectID> children = { b->get_instance_id(), a->get_instance_id(), c->get_instance_id() };
			const ObjectID freed_id = (victim == THE_CHILD ? a : c)->get_instance_id();
			// The script goes with A: what it did is counted here.
			int fired = 0;
			script->action = [freed_id, &fired]() {
				fired++;
				memdelete(ObjectDB::get_instance(freed_id));
			};
			script->armed = true;
			// Resized first, so the script answers inside the layout.
			container->set_size(Size2(170, 150));
			a->minimum_size_changed();

			container->notification(Container::NOTIFICATION_SORT_CHILDREN);
			ASSERT_EQ(ObjectDB::get_instance(freed_id), nullptr);
			EXPECT_EQ(fired, 1);
			const std::vector<std::string> placed = placed_rects(container, children);
			EXPECT_EQ(placed.size(), 2u);
			container->notification(Container::NOTIFICATION_SORT_CHILDREN);
			EXPECT_EQ(placed, placed_rects(container, children));
			memdelete(container);
			settle();
		}
	}
}

TEST_F(ContainerChildFreeTest, HandlersThatFreeDuringTheLayoutOfEachFrameLeaveTheRestPlaced) {
	// As a game meets it: each frame the container is resized and its
	// scripted child A measured anew; A's minimum size script, its
	// "resized" handler, or a handler of its "minimum_size_changed" or of
	// the container's "sort_children" frees one child, picked at random
	// among the others (before or after A), until only A is left; then A
	// itself, the container or the container's parent. After every frame
	// the one freed is gone at once, no other child went, and the children
	// left stand where a whole layout puts them.
	struct Reach {
		const char *name;
		Trigger on;
		// The signal that reaches A's "_on_signal", from A or the container.
		const char *signal;
		bool from_container;
	};
	const Reach triggers[] = {
		{ "the child's minimum size", MINIMUM_SIZE, nullptr, false },
		{ "the child resized", RESIZED, nullptr, false },
		{ "the child's minimum_size_changed", SIGNAL, "minimum_size_changed", false },
		{ "the container's sort_children", SIGNAL, "sort_children", true },
	};
	enum Last {
		THE_CHILD_ITSELF,
		THE_CONTAINER,
		ITS_PARENT,
	};
	const char *const last_names[] = { "the child itself", "the container", "its parent" };
	const int OTHERS = 6;
	std::mt19937 random(152);
	FreedMemoryPoisonScope poison;
	for (const LayoutKind &kind : PLACING_KINDS) {
		for (const Reach &trigger : triggers) {
			for (Last last : { THE_CHILD_ITSELF, THE_CONTAINER, ITS_PARENT }) {
				SCOPED_TRACE(std::string(kind.name) + ", " + trigger.name + ", last frees " + last_names[last]);
				Control *holder = add(memnew(Control));
				Control *container = add(kind.make(), holder);
				container->set_size(Size2(100, 100));
				const int expand = Control::SIZE_EXPAND_FILL;
				std::vector<Control *> children;
				for (int i = 0; i < OTHERS; i++) {
					children.push_back(add_child_control(container, Size2(10 + 4 * i, 12 + 3 * i), expand, expand));
				}
				Control *a = memnew(Control);
				a->set_h_size_flags(expand);
				a->set_v_size_flags(expand);
				FreeingStubInstance *script = trigger_script(trigger.on);
				a->set_script_instance(script);
				const int at = std::uniform_int_distribution<int>(0, OTHERS)(random);
				container->add_child(a);
				container->move_child(a, at);
				children.insert(children.begin() + at, a);
				if (trigger.signal) {
					(trigger.from_container ? static_cast<Object *>(container) : a)->connect(trigger.signal, a, "_on_signal");
				}
				settle();
				step();

				const ObjectID container_id = container->get_instance_id();
				const ObjectID holder_id = holder->get_instance_id();
				const ObjectID a_id = a->get_instance_id();
				std::vector<ObjectID> ids;
				for (Control *child : children) {
					ids.push_back(child->get_instance_id());
				}
				std::vector<Control *> others(children);
				others.erase(others.begin() + at);
				std::shuffle(others.begin(), others.end(), random);
				// The others in random order, then the last.
				std::vector<ObjectID> victims;
				for (Control *other : others) {
					victims.push_back(other->get_instance_id());
				}
				victims.push_back(last == THE_CHILD_ITSELF ? a_id : last == THE_CONTAINER ? container_id : holder_id);
				for (size_t frame = 0; frame < victims.size(); frame++) {
					SCOPED_TRACE("frame " + std::to_string(frame));
					const ObjectID victim = victims[frame];
					const int count_before = container->get_child_count();
					// The script goes with A: what it did is counted here.
					int fired = 0;
					script->action = [victim, &fired]() {
						fired++;
						memdelete(ObjectDB::get_instance(victim));
					};
					script->armed = true;
					container->set_size(frame % 2 ? Size2(160, 140) : Size2(120, 180));
					if (ObjectDB::get_instance(a_id)) {
						a->set_custom_minimum_size(Size2(8 + frame, 6 + frame));
					}
					step();
					settle();
					ASSERT_EQ(fired, 1) << "the handler did not run once";
					EXPECT_EQ(ObjectDB::get_instance(victim), nullptr);
					if (victim == container_id || victim == holder_id) {
						break;
					}
					ASSERT_NE(ObjectDB::get_instance(container_id), nullptr);
					EXPECT_EQ(container->get_child_count(), count_before - 1);
					const std::vector<std::string> placed = placed_rects(container, ids);
					container->notification(Container::NOTIFICATION_SORT_CHILDREN);
					EXPECT_EQ(placed, placed_rects(container, ids));
				}
				EXPECT_EQ(ObjectDB::get_instance(container_id) == nullptr, last != THE_CHILD_ITSELF);
				EXPECT_EQ(ObjectDB::get_instance(holder_id) == nullptr, last == ITS_PARENT);
				if (Object *left = ObjectDB::get_instance(holder_id)) {
					memdelete(left);
				}
				settle();
			}
		}
	}
}

} // namespace container_child_free_test
