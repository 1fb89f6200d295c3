// A canvas item tells its script it leaves the canvas in the middle of its
// own removal, of a parent's free, of a reparent and of a change to top
// level; the script may free the item, its parent or the viewport around
// it there. The item's leaving ends with no report and nothing of a freed
// node read (it went on into its parent and its tree), and the tree runs on.

#include "scene/gui/gui_test_util.h"

#include "core/object_db.h"
#include "scene/2d/node_2d.h"
#include "scene/gui/freeing_stub_instance.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/viewport.h"
#include "support/freed_memory_poison_scope.h"

#include <functional>

namespace canvas_exit_free_test {

using namespace tandu_test;

class CanvasExitFreeTest : public GuiTreeTest {};

// Counts the exits it hears where the test can read them after the item
// (and this instance with it) is gone.
class ExitCountingInstance : public FreeingStubInstance {
public:
	int *told = nullptr;

	void notification(int p_notification) override {
		if (p_notification == notice) {
			++*told;
		}
		FreeingStubInstance::notification(p_notification);
	}
};

TEST_F(CanvasExitFreeTest, AnExitCanvasHandlerFreeingTheItemItsParentOrViewportLeavesTheTreeWhole) {
	enum Way {
		REMOVED,
		PARENT_FREED,
		REPARENTED,
		MADE_TOPLEVEL,
		REMOVED_UNDER_A_LAYER_WITH_A_CUSTOM_VIEWPORT,
	};
	const char *const way_names[] = { "removed from its parent", "its parent freed", "reparented", "made top level", "removed under a layer drawn in a custom viewport" };
	enum Victim {
		ITSELF,
		ITS_PARENT,
		ITS_VIEWPORT,
		THE_CUSTOM_VIEWPORT,
	};
	const char *const victim_names[] = { "itself", "its parent", "its viewport", "the custom viewport" };
	struct Kind {
		const char *name;
		std::function<CanvasItem *()> make;
	};
	const Kind kinds[] = {
		{ "Node2D", [] { return (CanvasItem *)memnew(Node2D); } },
		{ "Control", [] { return (CanvasItem *)memnew(Control); } },
	};
	// Frames the tree runs on after the row.
	const int FRAMES_AFTER = 3;

	FreedMemoryPoisonScope poison;
	for (const Kind &kind : kinds) {
		for (Way way : { REMOVED, PARENT_FREED, REPARENTED, MADE_TOPLEVEL, REMOVED_UNDER_A_LAYER_WITH_A_CUSTOM_VIEWPORT }) {
			for (Victim victim : { ITSELF, ITS_PARENT, ITS_VIEWPORT, THE_CUSTOM_VIEWPORT }) {
				const bool layered = way == REMOVED_UNDER_A_LAYER_WITH_A_CUSTOM_VIEWPORT;
				if (victim == THE_CUSTOM_VIEWPORT && !layered) {
					continue;
				}
				// A parent already being freed is not freed again, nor is an
				// ancestor that would free it again (that is refused and
				// reported, as any second free is).
				if (way == PARENT_FREED && victim != ITSELF) {
					continue;
				}
				SCOPED_TRACE(std::string(kind.name) + " " + way_names[way] + ", frees " + victim_names[victim]);
				// root > view > [layer >] parent > item, and a second parent
				// beside it for the reparent.
				Viewport *view = memnew(Viewport);
				view->set_size(Size2(200, 150));
				root()->add_child(view);
				Viewport *custom = nullptr;
				Node *above = view;
				if (layered) {
					custom = memnew(Viewport);
					custom->set_size(Size2(200, 150));
					root()->add_child(custom);
					CanvasLayer *layer = memnew(CanvasLayer);
					layer->set_custom_viewport(custom);
					view->add_child(layer);
					above = layer;
				}
				CanvasItem *parent = kind.make();
				above->add_child(parent);
				CanvasItem *other_parent = kind.make();
				above->add_child(other_parent);
				CanvasItem *item = kind.make();
				parent->add_child(item);
				int told = 0;
				ExitCountingInstance *script = memnew(ExitCountingInstance);
				script->told = &told;
				script->notice = CanvasItem::NOTIFICATION_EXIT_CANVAS;
				item->set_script_instance(script);
				settle();
				step();

				const ObjectID view_id = view->get_instance_id();
				const ObjectID custom_id = custom ? custom->get_instance_id() : 0;
				const ObjectID parent_id = parent->get_instance_id();
				const ObjectID item_id = item->get_instance_id();
				const ObjectID other_parent_id = other_parent->get_instance_id();
				const ObjectID victim_id = victim == ITSELF ? item_id : victim == ITS_PARENT ? parent_id : victim == ITS_VIEWPORT ? view_id : custom_id;
				script->victim = victim_id;
				script->armed = true;
				{
					ReportCapture capture;
					switch (way) {
						case REMOVED:
						case REMOVED_UNDER_A_LAYER_WITH_A_CUSTOM_VIEWPORT:
							parent->remove_child(item);
							break;
						case PARENT_FREED:
							memdelete(parent);
							break;
						case REPARENTED:
							parent->remove_child(item);
							// As a game does: only what still lives is put back.
							if (ObjectDB::get_instance(item_id) && ObjectDB::get_instance(other_parent_id)) {
								other_parent->add_child(item);
							}
							break;
						case MADE_TOPLEVEL:
							item->set_as_toplevel(true);
							break;
					}
					// Made top level, an item freed as it leaves the canvas
					// leaves it again with the tree, inside the first.
					if (way == MADE_TOPLEVEL) {
						EXPECT_GE(told, 1);
					} else {
						EXPECT_EQ(told, 1) << "the exit was not told once";
					}
					EXPECT_EQ(ObjectDB::get_instance(victim_id), nullptr);
					for (int frame = 0; frame < FRAMES_AFTER; frame++) {
						settle();
						step();
					}
					EXPECT_EQ(capture.messages(), std::vector<std::string>{});
				}
				// What is left is whole: an item still alive is where the
				// way put it, and in the tree only if its parent is.
				if (CanvasItem *left = Object::cast_to<CanvasItem>(ObjectDB::get_instance(item_id))) {
					Node *at = left->get_parent();
					if (way == MADE_TOPLEVEL) {
						EXPECT_EQ(at, ObjectDB::get_instance(parent_id));
						EXPECT_TRUE(left->is_set_as_toplevel());
					} else if (way == REPARENTED) {
						EXPECT_EQ(at, other_parent);
					} else {
						EXPECT_EQ(at, nullptr);
					}
					EXPECT_EQ(left->is_inside_tree(), at != nullptr && at->is_inside_tree());
					if (!at) {
						memdelete(left);
					}
				}
				if (Object *left = ObjectDB::get_instance(view_id)) {
					memdelete(left);
				}
				if (custom_id && ObjectDB::get_instance(custom_id)) {
					memdelete(ObjectDB::get_instance(custom_id));
				}
				settle();
				step();
			}
		}
	}
}

} // namespace canvas_exit_free_test
