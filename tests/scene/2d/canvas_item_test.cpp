#include "scene/2d/canvas_test_util.h"

#include "core/image.h"
#include "core/object_db.h"
#include "scene/resources/font.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/style_box.h"
#include "scene/resources/world_2d.h"
#include "support/freed_memory_poison_scope.h"
#include <map>

using namespace tandu_test;

namespace {

class CanvasItemTest : public CanvasTreeTest {};

TEST_F(CanvasItemTest, ItemsJoinTheCanvasOfTheirLayerViewportOrParent) {
	CanvasLayer *layer = memnew(CanvasLayer);
	TestCanvasItem *top = make_item("Top");
	TestCanvasItem *child = make_item("Child");
	TestCanvasItem *layered = make_item("Layered");
	Node *plain = memnew(Node);
	TestCanvasItem *under_plain = make_item("UnderPlain");
	root()->add_child(top);
	top->add_child(child);
	root()->add_child(layer);
	layer->add_child(plain);
	plain->add_child(under_plain);
	layer->add_child(layered);

	const RID world_canvas = root()->find_world_2d()->get_canvas();
	EXPECT_EQ(server->item_parent[top->get_canvas_item()], world_canvas);
	EXPECT_EQ(server->item_parent[child->get_canvas_item()], top->get_canvas_item());
	EXPECT_EQ(server->item_parent[under_plain->get_canvas_item()], layer->get_canvas());
	EXPECT_EQ(server->item_parent[layered->get_canvas_item()], layer->get_canvas());
	EXPECT_EQ(top->get_canvas(), world_canvas);
	EXPECT_EQ(child->get_canvas(), world_canvas);
	EXPECT_EQ(layered->get_canvas(), layer->get_canvas());
	EXPECT_TRUE(top->is_in_group("root_canvas" + itos(world_canvas.get_id())));
	EXPECT_FALSE(child->is_in_group("root_canvas" + itos(world_canvas.get_id())));
	EXPECT_EQ(layered->get_canvas_layer(), 1);
	EXPECT_EQ(top->get_canvas_layer(), 0);

	// Leaving detaches the server item.
	layer->remove_child(layered);
	EXPECT_EQ(server->item_parent[layered->get_canvas_item()], RID());
	memdelete(layered);
}

TEST_F(CanvasItemTest, DirectlyJoinedItemsTakeDrawIndicesInTreeOrder) {
	TestCanvasItem *items[3] = { make_item("A"), make_item("B"), make_item("C") };
	for (TestCanvasItem *item : items) {
		root()->add_child(item);
	}
	step();
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(server->item_draw_index[items[i]->get_canvas_item()], i) << i;
	}
	// Moving one to the front renumbers the canvas at the next flush; the
	// counter goes on from where it was.
	root()->move_child(items[2], 0);
	step();
	EXPECT_EQ(server->item_draw_index[items[2]->get_canvas_item()], 3);
	EXPECT_EQ(server->item_draw_index[items[0]->get_canvas_item()], 4);
	EXPECT_EQ(server->item_draw_index[items[1]->get_canvas_item()], 5);

	// Children of an item are ordered by their index.
	TestCanvasItem *c0 = make_item("C0");
	TestCanvasItem *c1 = make_item("C1");
	items[0]->add_child(c0);
	items[0]->add_child(c1);
	EXPECT_EQ(server->item_draw_index[c1->get_canvas_item()], 1);
	items[0]->move_child(c1, 0);
	EXPECT_EQ(server->item_draw_index[c1->get_canvas_item()], 0);
}

TEST_F(CanvasItemTest, RedrawRunsOncePerFrameWithVisibilityFirst) {
	TestCanvasItem *item = make_item("I");
	item->trace_signals();
	root()->add_child(item);
	item->update();
	item->update();
	trace().clear();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "I:visibility_changed", "I:VISIBILITY", "I:DRAW", "I:draw", "I:TRANSFORM" }));

	// Updates during the redraw are swallowed.
	item->on_draw = [](TestCanvasItem *p_item) { p_item->update(); };
	item->update();
	trace().clear();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "I:DRAW", "I:draw" }));
	trace().clear();
	step();
	EXPECT_EQ(trace(), std::vector<std::string>{});

	// A hidden item's redraw clears its commands and draws nothing.
	item->on_draw = [](TestCanvasItem *p_item) { p_item->draw_circle(Vector2(), 2, Color(1, 0, 0)); };
	item->update();
	step();
	EXPECT_EQ(server->commands[item->get_canvas_item()].size(), 1u);
	item->hide();
	item->update();
	trace().clear();
	step();
	EXPECT_EQ(trace(), std::vector<std::string>{});
	EXPECT_TRUE(server->commands[item->get_canvas_item()].empty());
}

// Redraws run in the order they were asked for, among the other deferred
// calls; an item freed after asking is skipped; one that leaves and joins the
// tree again before the flush asks a second time and draws twice; freed with
// both asks pending it draws nothing.
TEST_F(CanvasItemTest, RedrawsKeepTheirOrderAndSkipFreedItems) {
	TestCanvasItem *a = make_item("A");
	TestCanvasItem *b = make_item("B");
	TestCanvasItem *c = make_item("C");
	for (TestCanvasItem *item : { a, b, c }) {
		root()->add_child(item);
	}
	step();
	c->update();
	b->update();
	a->call_deferred("set_name", "A2");
	a->update();
	trace().clear();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:DRAW", "B:DRAW", "A2:DRAW" }));

	a->update();
	b->update();
	c->update();
	root()->remove_child(b);
	memdelete(b);
	trace().clear();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A2:DRAW", "C:DRAW" }));

	a->update();
	root()->remove_child(a);
	root()->add_child(a);
	c->update();
	trace().clear();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "A2:VISIBILITY", "A2:DRAW", "A2:DRAW", "C:DRAW", "A2:TRANSFORM" }));

	a->update();
	root()->remove_child(a);
	root()->add_child(a);
	c->update();
	root()->remove_child(a);
	memdelete(a);
	trace().clear();
	step();
	EXPECT_EQ(trace(), std::vector<std::string>{ "C:DRAW" });
}

// Code run by a redraw may free the item: its first visibility notice, its
// draw notice, or a "draw" handler. The redraw ends there, the drawn item is
// reset, and the redraws queued after it still run.
TEST_F(CanvasItemTest, ARedrawEndsAtCodeThatFreesTheItem) {
	struct Case {
		const char *name;
		std::vector<std::string> trace;
		void (*arm)(TestCanvasItem *);
	};
	const Case cases[] = {
		{ "visibility notice", { "F:VISIBILITY", "F:EXIT_CANVAS", "N:VISIBILITY", "N:DRAW" }, [](TestCanvasItem *p_item) { p_item->on_visibility = [](TestCanvasItem *p_self) { memdelete(p_self); }; } },
		{ "draw notice", { "F:VISIBILITY", "F:DRAW", "F:EXIT_CANVAS", "N:VISIBILITY", "N:DRAW" }, [](TestCanvasItem *p_item) { p_item->on_draw = [](TestCanvasItem *p_self) { memdelete(p_self); }; } },
		{ "draw handler", { "F:VISIBILITY", "F:DRAW", "F:EXIT_CANVAS", "N:VISIBILITY", "N:DRAW" }, [](TestCanvasItem *p_item) { p_item->connect("draw", p_item, "free"); } },
	};
	FreedMemoryPoisonScope poison;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestCanvasItem *doomed = make_item("F");
		TestCanvasItem *next = make_item("N");
		root()->add_child(doomed);
		root()->add_child(next);
		const ObjectID id = doomed->get_instance_id();
		c.arm(doomed);
		doomed->update();
		next->update();
		trace().clear();
		step();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(CanvasItem::get_current_item_drawn(), nullptr);
		std::vector<std::string> seen;
		for (const std::string &line : trace()) {
			if (line.find("TRANSFORM") == std::string::npos) {
				seen.push_back(line);
			}
		}
		EXPECT_EQ(seen, c.trace);
		memdelete(next);
	}
}

TEST_F(CanvasItemTest, DrawingOutsideTheRedrawIsRefused) {
	TestCanvasItem *item = make_item("I");
	TestCanvasItem *other = make_item("O");
	root()->add_child(item);
	root()->add_child(other);
	step();
	EXPECT_REPORT(item->draw_line(Vector2(), Vector2(1, 1), Color()), "Method/Function Failed.");
	// Drawing on another item from inside a redraw fails too.
	item->on_draw = [other](TestCanvasItem *) {
		EXPECT_REPORT(other->draw_rect(Rect2(0, 0, 1, 1), Color()), "Method/Function Failed.");
		EXPECT_EQ(CanvasItem::get_current_item_drawn(), other->get_parent()->get_child(0));
	};
	item->update();
	step();
	EXPECT_TRUE(server->commands[other->get_canvas_item()].empty());
	EXPECT_EQ(CanvasItem::get_current_item_drawn(), nullptr);
	EXPECT_REPORT(item->draw_texture(Ref<Texture>(), Vector2()), "Method/Function Failed.");
}

TEST_F(CanvasItemTest, DrawingOperationsRecordTheirServerCommands) {
	PoolVector<Vector2> points;
	points.push_back(Vector2(0, 0));
	points.push_back(Vector2(4, 0));
	points.push_back(Vector2(4, 4));
	PoolVector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 1, 0));
	const Color red(1, 0, 0);

	struct Case {
		const char *what;
		std::function<void(CanvasItem *)> draw;
		std::vector<std::string> commands;
	};
	const Case cases[] = {
		{ "line", [&](CanvasItem *p) { p->draw_line(Vector2(1, 2), Vector2(3, 4), red, 2); }, { "line 1, 2 3, 4 1, 0, 0, 1 2" } },
		{ "filled rect", [&](CanvasItem *p) { p->draw_rect(Rect2(1, 2, 3, 4), red); }, { "rect 1, 2, 3, 4 1, 0, 0, 1" } },
		{ "outline rect", [&](CanvasItem *p) { p->draw_rect(Rect2(1, 2, 3, 4), red, false); },
				{ "line 1, 2 4, 2 1, 0, 0, 1 1", "line 1, 2 1, 6 1, 0, 0, 1 1", "line 1, 6 4, 6 1, 0, 0, 1 1", "line 4, 2 4, 6 1, 0, 0, 1 1" } },
		{ "circle", [&](CanvasItem *p) { p->draw_circle(Vector2(5, 5), 3, red); }, { "circle 5, 5 3 1, 0, 0, 1" } },
		{ "polyline", [&](CanvasItem *p) { p->draw_polyline(points, red); }, { "polyline 3 points 1 colors 1" } },
		{ "polyline colours", [&](CanvasItem *p) { p->draw_polyline_colors(points, colors, 3); }, { "polyline 3 points 2 colors 3" } },
		{ "multiline", [&](CanvasItem *p) { p->draw_multiline(points, red); }, { "multiline 3 points 1 colors 1" } },
		{ "coloured polygon", [&](CanvasItem *p) { p->draw_colored_polygon(points, red); }, { "polygon 3 points 1 colors 0 uvs" } },
		{ "polygon", [&](CanvasItem *p) { p->draw_polygon(points, colors); }, { "polygon 3 points 2 colors 0 uvs" } },
		// Five points go through as given: checking them is the server's.
		{ "primitive", [&](CanvasItem *p) {
			 PoolVector<Vector2> five = points;
			 five.push_back(Vector2(1, 1));
			 five.push_back(Vector2(2, 2));
			 p->draw_primitive(five, colors, PoolVector<Vector2>());
		 },
				{ "primitive 5 points 2 colors 0 uvs" } },
		{ "set transform", [&](CanvasItem *p) { p->draw_set_transform(Vector2(10, 20), 0, Size2(2, 3)); }, { "transform 2, 0, -0, 3, 10, 20" } },
	};

	TestCanvasItem *item = make_item("I");
	root()->add_child(item);
	for (const Case &c : cases) {
		item->on_draw = [&c](TestCanvasItem *p_item) { c.draw(p_item); };
		item->update();
		step();
		EXPECT_EQ(server->commands[item->get_canvas_item()], c.commands) << c.what;
	}

	// Null resources are refused inside a redraw.
	item->on_draw = [](TestCanvasItem *p_item) {
		EXPECT_REPORT(p_item->draw_texture(Ref<Texture>(), Vector2()), "Condition ' p_texture.is_null() ' is true.");
	};
	item->update();
	step();
	EXPECT_TRUE(server->commands[item->get_canvas_item()].empty());
}

// Called by name, as a script calls them: a style box draws itself into the
// item, only inside a redraw; a multimesh command is taken at any time and
// stays until the next redraw clears it.
TEST_F(CanvasItemTest, StyleBoxesAndMultimeshesReachTheServerFromScripts) {
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(memnew(Image(8, 8, false, Image::FORMAT_RGBA8)));
	Ref<StyleBoxTexture> style = memnew(StyleBoxTexture);
	style->set_texture(texture);
	style->set_margin_size(MARGIN_LEFT, 2);
	Ref<MultiMesh> multimesh = memnew(MultiMesh);

	TestCanvasItem *item = make_item("I");
	root()->add_child(item);
	step();
	EXPECT_REPORT(item->call("draw_style_box", style, Rect2(1, 2, 30, 40)), "Method/Function Failed.");
	EXPECT_TRUE(server->commands[item->get_canvas_item()].empty());

	item->call("draw_multimesh", multimesh, Ref<Texture>());
	EXPECT_EQ(server->commands[item->get_canvas_item()], std::vector<std::string>{ "multimesh" });
	EXPECT_EQ(server->multimesh_rids[item->get_canvas_item()], std::vector<RID>{ multimesh->get_rid() });
	EXPECT_REPORT(item->call("draw_multimesh", Ref<MultiMesh>(), Ref<Texture>()), "Condition ' p_multimesh.is_null() ' is true.");

	item->on_draw = [&](TestCanvasItem *p_item) {
		p_item->call("draw_style_box", style, Rect2(1, 2, 30, 40));
		p_item->call("draw_multimesh", multimesh, texture);
		EXPECT_REPORT(p_item->call("draw_style_box", Ref<StyleBox>(), Rect2()), "Condition ' p_style_box.is_null() ' is true.");
	};
	item->update();
	step();
	EXPECT_EQ(server->commands[item->get_canvas_item()],
			(std::vector<std::string>{ "nine_patch 1, 2, 30, 40 0, 0, 8, 8 2, 0 0, 0 axes 0 0 center", "multimesh" }));
	EXPECT_EQ(server->multimesh_rids[item->get_canvas_item()], std::vector<RID>{ multimesh->get_rid() });
}

// Text goes through the font, which records one region of its texture per
// character; the checks come in the order a script meets them.
TEST_F(CanvasItemTest, StringsAndCharactersAreDrawnThroughTheirFont) {
	Ref<Image> glyphs = memnew(Image(8, 8, false, Image::FORMAT_RGBA8));
	Ref<ImageTexture> page = memnew(ImageTexture);
	page->create_from_image(glyphs);
	Ref<BitmapFont> font = memnew(BitmapFont);
	font->set_height(8);
	font->set_ascent(6);
	font->add_texture(page);
	font->add_char('A', 0, Rect2(0, 0, 4, 8), Size2(), 5);
	font->add_char('B', 0, Rect2(4, 0, 4, 8), Size2(), 5);

	TestCanvasItem *item = make_item("I");
	root()->add_child(item);
	step();
	EXPECT_REPORT(item->draw_string(font, Vector2(), "A"), "Method/Function Failed.");
	EXPECT_REPORT(EXPECT_EQ(item->draw_char(font, Vector2(), "A"), 0), "Method/Function Failed, returning: 0");

	float advance = -1;
	item->on_draw = [&](TestCanvasItem *p_item) {
		p_item->draw_string(font, Vector2(10, 20), "AB");
		advance = p_item->draw_char(font, Vector2(30, 20), "B", "A");
		EXPECT_REPORT(p_item->draw_string(Ref<Font>(), Vector2(), "A"), "Condition ' p_font.is_null() ' is true.");
		EXPECT_REPORT(EXPECT_EQ(p_item->draw_char(font, Vector2(), "AB"), 0), "Condition ' p_char.length() != 1 ' is true. returned: 0");
		EXPECT_REPORT(EXPECT_EQ(p_item->draw_char(Ref<Font>(), Vector2(), "A"), 0), "Condition ' p_font.is_null() ' is true. returned: 0");
	};
	item->update();
	step();
	EXPECT_EQ(advance, 5);
	EXPECT_EQ(server->commands[item->get_canvas_item()],
			(std::vector<std::string>{ "texture_rect_region 10, 14, 4, 8 0, 0, 4, 8", "texture_rect_region 15, 14, 4, 8 4, 0, 4, 8",
					"texture_rect_region 30, 14, 4, 8 4, 0, 4, 8" }));
}

TEST_F(CanvasItemTest, TransformChangesAreBatchedToTheFlush) {
	TestCanvasItem *parent = make_item("P");
	TestCanvasItem *child = make_item("C");
	TestCanvasItem *blocked = make_item("B");
	blocked->set_block_transform_notify(true);
	root()->add_child(parent);
	parent->add_child(child);
	root()->add_child(blocked);
	trace().clear();
	tree->flush_transform_notifications();
	// Every entered item is told once, unless it blocks the notification.
	std::vector<std::string> first = trace();
	std::sort(first.begin(), first.end());
	EXPECT_EQ(first, (std::vector<std::string>{ "C:TRANSFORM", "P:TRANSFORM" }));

	parent->set_notify_transform(true);
	child->set_notify_transform(true);
	trace().clear();
	parent->set_xform(Transform2D(0, Vector2(5, 0)));
	parent->set_xform(Transform2D(0, Vector2(7, 0)));
	EXPECT_EQ(trace(), std::vector<std::string>{});
	tree->flush_transform_notifications();
	std::vector<std::string> moved = trace();
	std::sort(moved.begin(), moved.end());
	EXPECT_EQ(moved, (std::vector<std::string>{ "C:TRANSFORM", "P:TRANSFORM" }));
	EXPECT_EQ(child->get_global_transform().get_origin(), Vector2(7, 0));

	// A stale cache queues nothing until the global transform is read again.
	trace().clear();
	parent->set_xform(Transform2D(0, Vector2(8, 0)));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace().size(), 2u);
	trace().clear();
	parent->set_xform(Transform2D(0, Vector2(9, 0)));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace(), std::vector<std::string>{});
	EXPECT_EQ(parent->get_global_transform().get_origin(), Vector2(9, 0));
	child->get_global_transform();
	parent->set_xform(Transform2D(0, Vector2(10, 0)));
	tree->flush_transform_notifications();
	EXPECT_EQ(trace().size(), 2u);

	// The local notification is immediate, when asked for.
	trace().clear();
	child->set_notify_local_transform(true);
	child->set_xform(Transform2D(0, Vector2(1, 1)));
	EXPECT_EQ(trace(), std::vector<std::string>{ "C:LOCAL_TRANSFORM" });
	EXPECT_EQ(child->get_global_transform().get_origin(), Vector2(11, 1));
}

TEST_F(CanvasItemTest, HidingReachesEveryVisibleDescendant) {
	TestCanvasItem *parent = make_item("P");
	TestCanvasItem *child = make_item("C");
	TestCanvasItem *top = make_item("T");
	TestCanvasItem *hidden = make_item("H");
	top->set_as_toplevel(true);
	hidden->hide();
	root()->add_child(parent);
	parent->add_child(child);
	parent->add_child(top);
	parent->add_child(hidden);
	child->trace_signals();
	top->trace_signals();
	hidden->trace_signals();
	step();
	trace().clear();

	parent->hide();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:VISIBILITY", "C:visibility_changed", "C:VISIBILITY", "C:hide", "T:visibility_changed", "T:VISIBILITY", "T:hide" }));
	EXPECT_FALSE(child->is_visible_in_tree());
	EXPECT_TRUE(top->is_visible_in_tree());
	EXPECT_FALSE(hidden->is_visible_in_tree());
	EXPECT_FALSE(server->item_visible[parent->get_canvas_item()]);

	trace().clear();
	parent->show();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "P:VISIBILITY", "C:visibility_changed", "C:VISIBILITY", "T:visibility_changed", "T:VISIBILITY" }));

	// Outside the tree only the flag and the server change.
	TestCanvasItem *loose = make_item("L");
	loose->hide();
	trace().clear();
	loose->show();
	EXPECT_EQ(trace(), std::vector<std::string>{});
	EXPECT_FALSE(loose->is_visible_in_tree());
	memdelete(loose);
}

// What is_visible_in_tree answers by walking the parent items: visible up to
// the first top-level item or the first parent that is no canvas item.
bool canvas_item_test_walk_visible(const CanvasItem *p_item) {
	if (!p_item->is_inside_tree()) {
		return false;
	}
	for (const CanvasItem *p = p_item; p; p = Object::cast_to<CanvasItem>(p->get_parent())) {
		if (!p->is_visible()) {
			return false;
		}
		if (p->is_set_as_toplevel()) {
			return true;
		}
	}
	return true;
}

// Every change that can alter an item's visibility in the tree, each checked
// on every item against the walk: its own and its ancestors' visibility and
// top-level flag, leaving and entering, reparenting, a plain node between two
// items, changes made outside the tree; and what a redraw asked for before
// the change draws.
TEST_F(CanvasItemTest, VisibilityInTheTreeFollowsEveryChangeAsTheWalkWould) {
	TestCanvasItem *a = make_item("A");
	TestCanvasItem *b = make_item("B");
	Node *plain = memnew(Node);
	TestCanvasItem *d = make_item("D");
	TestCanvasItem *t = make_item("T");
	TestCanvasItem *e = make_item("E");
	TestCanvasItem *q = make_item("Q");
	root()->add_child(a);
	a->add_child(b);
	b->add_child(plain);
	plain->add_child(d);
	a->add_child(t);
	t->add_child(e);
	t->set_as_toplevel(true);
	root()->add_child(q);
	const std::vector<TestCanvasItem *> items = { a, b, d, t, e, q };

	struct Change {
		const char *what;
		std::function<void()> run;
	};
	const Change changes[] = {
		{ "as built", [] {} },
		{ "A hidden", [&] { a->hide(); } },
		{ "T no longer top-level under hidden A", [&] { t->set_as_toplevel(false); } },
		{ "T top-level again", [&] { t->set_as_toplevel(true); } },
		{ "A shown", [&] { a->show(); } },
		{ "B hidden: D under the plain node stays shown", [&] { b->hide(); } },
		{ "E hidden, then T hidden and shown", [&] { e->hide(); t->hide(); t->show(); } },
		{ "E shown", [&] { e->show(); } },
		{ "hidden B moved under T", [&] { a->remove_child(b); t->add_child(b); } },
		{ "B shown under T", [&] { b->show(); } },
		{ "T hidden with B under it", [&] { t->hide(); } },
		{ "A's branch out of the tree", [&] { root()->remove_child(a); } },
		{ "changes outside the tree", [&] { t->show(); t->set_as_toplevel(false); b->hide(); a->hide(); } },
		{ "A's branch back, hidden", [&] { root()->add_child(a); } },
		{ "A shown: T is no longer top-level", [&] { a->show(); } },
		{ "Q moved under hidden B", [&] { root()->remove_child(q); b->add_child(q); } },
		{ "B shown", [&] { b->show(); } },
		{ "Q moved under D, under the plain node", [&] { b->remove_child(q); d->add_child(q); a->hide(); } },
		{ "D top-level, A shown", [&] { d->set_as_toplevel(true); a->show(); } },
		{ "D hidden", [&] { d->hide(); } },
	};
	for (const Change &change : changes) {
		change.run();
		for (TestCanvasItem *item : items) {
			EXPECT_EQ(item->is_visible_in_tree(), canvas_item_test_walk_visible(item)) << change.what << ": " << utf8(String(item->get_name()));
		}
	}

	// A handler of the visibility notification already sees the change, on
	// the item and below it.
	std::vector<std::string> seen;
	for (TestCanvasItem *item : { d, q }) {
		item->on_visibility = [&seen](TestCanvasItem *p_item) {
			seen.push_back(utf8(String(p_item->get_name())) + (p_item->is_visible_in_tree() ? ":shown" : ":hidden"));
		};
	}
	d->show();
	d->hide();
	EXPECT_EQ(seen, (std::vector<std::string>{ "D:shown", "Q:shown", "D:hidden", "Q:hidden" }));

	// A redraw asked for before an ancestor was hidden draws nothing; one
	// asked for before it was shown, or made top-level under a hidden
	// parent, draws.
	d->show();
	step();
	trace().clear();
	q->update();
	d->hide();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "D:VISIBILITY", "Q:VISIBILITY" }));
	trace().clear();
	q->update();
	d->show();
	step();
	EXPECT_EQ(trace(), (std::vector<std::string>{ "D:VISIBILITY", "Q:VISIBILITY", "Q:DRAW", "D:DRAW" }));
	a->hide();
	step();
	ASSERT_FALSE(e->is_visible_in_tree());
	trace().clear();
	e->update();
	t->set_as_toplevel(true);
	step();
	EXPECT_TRUE(e->is_visible_in_tree());
	EXPECT_EQ(trace(), (std::vector<std::string>{ "T:EXIT_CANVAS", "T:ENTER_CANVAS", "E:DRAW", "T:DRAW" }));
}

TEST_F(CanvasItemTest, LayersGiveTheirTransformAndToplevelRejoins) {
	CanvasLayer *layer = memnew(CanvasLayer);
	layer->set_offset(Vector2(100, 50));
	TestCanvasItem *parent = make_item("P");
	TestCanvasItem *child = make_item("C");
	root()->add_child(layer);
	layer->add_child(parent);
	parent->add_child(child);
	parent->set_xform(Transform2D(0, Vector2(10, 0)));
	child->set_xform(Transform2D(0, Vector2(0, 5)));

	EXPECT_EQ(child->get_canvas_transform(), layer->get_transform());
	EXPECT_EQ(child->get_global_transform_with_canvas().get_origin(), Vector2(110, 55));
	EXPECT_EQ(child->make_canvas_position_local(Vector2(110, 55)), Vector2());

	root()->set_canvas_transform(Transform2D(0, Vector2(-3, 0)));
	TestCanvasItem *world_item = make_item("W");
	root()->add_child(world_item);
	EXPECT_EQ(world_item->get_global_transform_with_canvas().get_origin(), Vector2(-3, 0));
	EXPECT_EQ(world_item->get_viewport_transform(), root()->get_final_transform() * root()->get_canvas_transform());

	trace().clear();
	child->set_as_toplevel(true);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:EXIT_CANVAS", "C:ENTER_CANVAS" }));
	EXPECT_EQ(server->item_parent[child->get_canvas_item()], layer->get_canvas());
	EXPECT_EQ(child->get_global_transform().get_origin(), Vector2(0, 5));

	// Queries outside the tree report and answer neutral values.
	TestCanvasItem *loose = make_item("L");
	EXPECT_REPORT(EXPECT_EQ(loose->get_canvas(), RID()), "Condition ' !is_inside_tree() ' is true. returned: RID()");
	EXPECT_REPORT(loose->force_update_transform(), "Condition ' !is_inside_tree() ' is true.");
	trace().clear();
	loose->set_as_toplevel(true);
	EXPECT_EQ(trace(), std::vector<std::string>{});
	memdelete(loose);
}

} // namespace

// A handler of the item's canvas entry that takes it out of the tree: the
// entry ends with the item outside, not with a tree that is gone.
TEST_F(CanvasItemTest, AnItemTakenOutWhileItJoinsTheCanvasEndsItsEntryOutside) {
	TestCanvasItem *parent = make_item("parent");
	root()->add_child(parent);
	TestCanvasItem *item = make_item("item");
	item->on_enter_canvas = [](TestCanvasItem *p_item) { p_item->get_parent()->remove_child(p_item); };
	parent->add_child(item);
	EXPECT_FALSE(item->is_inside_tree());
	EXPECT_EQ(item->get_parent(), nullptr);
	memdelete(item);
}

// A handler of the item's canvas entry that frees it: the entry ends there,
// and nothing more of the freed item is read (it was, and a stale reading
// could put the freed item among the tree's transform changes).
TEST_F(CanvasItemTest, AnItemFreedWhileItJoinsTheCanvasEndsItsEntryThere) {
	TestCanvasItem *parent = make_item("parent");
	root()->add_child(parent);
	TestCanvasItem *item = make_item("item");
	const ObjectID id = item->get_instance_id();
	item->on_enter_canvas = [](TestCanvasItem *p_item) { memdelete(p_item); };
	parent->add_child(item);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(parent->get_child_count(), 0);
	step();
}

// A handler of the visibility pass, hiding or showing, frees an item of it:
// the item the pass is at, a sibling told already, one not told yet, or the
// parent. The freed go at once; every other item is told once, in order.
TEST_F(CanvasItemTest, AVisibilityHandlerThatFreesAnItemLeavesTheOthersToldOnce) {
	struct Row {
		const char *victim;
		std::vector<std::string> told;
		std::vector<std::string> gone;
	};
	const Row rows[] = {
		{ "B", { "P", "A", "B", "C" }, { "B" } },
		{ "A", { "P", "A", "B", "C" }, { "A" } },
		{ "C", { "P", "A", "B" }, { "C" } },
		{ "P", { "P", "A", "B" }, { "P", "A", "B", "C" } },
	};
	FreedMemoryPoisonScope poison;
	for (bool hiding : { true, false }) {
		for (const Row &row : rows) {
			SCOPED_TRACE(std::string(hiding ? "hiding, " : "showing, ") + "B frees " + row.victim);
			std::map<std::string, ObjectID> ids;
			TestCanvasItem *p = make_item("P");
			root()->add_child(p);
			ids["P"] = p->get_instance_id();
			std::map<std::string, TestCanvasItem *> items = { { "P", p } };
			for (const char *name : { "A", "B", "C" }) {
				items[name] = make_item(name);
				p->add_child(items[name]);
				ids[name] = items[name]->get_instance_id();
			}
			if (!hiding) {
				p->hide();
			}
			step();
			const ObjectID victim = ids[row.victim];
			items["B"]->on_visibility = [victim](TestCanvasItem *p_self) {
				const ObjectID freed = victim;
				p_self->on_visibility = nullptr; // Once: this destroys the closure.
				memdelete(ObjectDB::get_instance(freed));
			};
			trace().clear();
			if (hiding) {
				EXPECT_NO_REPORT(p->hide());
			} else {
				EXPECT_NO_REPORT(p->show());
			}
			std::vector<std::string> told;
			for (const std::string &e : trace()) {
				if (e.size() > 11 && e.compare(e.size() - 11, 11, ":VISIBILITY") == 0) {
					told.push_back(e.substr(0, e.size() - 11));
				}
			}
			EXPECT_EQ(told, row.told);
			for (const auto &id : ids) {
				const bool gone = std::find(row.gone.begin(), row.gone.end(), id.first) != row.gone.end();
				CanvasItem *left = Object::cast_to<CanvasItem>(ObjectDB::get_instance(id.second));
				EXPECT_EQ(left == nullptr, gone) << id.first;
				if (left) {
					EXPECT_EQ(left->is_visible_in_tree(), !hiding) << id.first;
				}
			}
			step();
			if (Object *left = ObjectDB::get_instance(ids["P"])) {
				memdelete(left);
			}
		}
	}
}
