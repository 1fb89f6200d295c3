#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_scene.h"
#include "servers/visual/visual_server_viewport.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using tandu_test::BackendCall;
typedef DodazoRuzudu VS;
typedef RasterizerCanvas::Item RItem;

namespace {

// Calls that would have the server or its renderer read past an array,
// sort with a broken order or use a freed resource: each is refused with
// its report or made harmless, and the next frame hands the renderer only
// what is sound.
class FaultsTest : public tandu_test::RecordingServerTest {
protected:
	RID viewport;
	RID canvas;
	RID item;

	void SetUp() override {
		RecordingServerTest::SetUp();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 100, 100);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_to_screen(viewport, Rect2(0, 0, 100, 100), 0);
		canvas = server->canvas_create();
		server->viewport_attach_canvas(viewport, canvas);
		item = server->canvas_item_create();
		server->canvas_item_set_parent(item, canvas);
	}

	static int command_count(RID p_item) {
		return DodazoRuzuduGlobals::canvas->get_item(p_item)->commands.size();
	}

	// The items of every list the frame handed to the canvas renderer.
	std::vector<const RItem *> frame() {
		backend.calls.clear();
		server->draw(false, 0);
		std::vector<const RItem *> items;
		for (const BackendCall &call : backend.of("canvas.canvas_render_items")) {
			items.insert(items.end(), call.items.begin(), call.items.end());
		}
		return items;
	}
};

template <class T>
Vector<T> visual_server_faults_vec(std::initializer_list<T> p_values) {
	Vector<T> v;
	for (const T &value : p_values) {
		v.push_back(value);
	}
	return v;
}

struct VisualServerFaultsBadCall {
	const char *name;
	std::function<void()> call;
	// The report it makes; empty when the call is sound but must stay
	// harmless later.
	std::string message;
	// What the following frame must show.
	std::function<void(const std::vector<const RItem *> &)> check;
};

TEST_F(FaultsTest, BadCallsAreRefusedOrMadeHarmless) {
	const Vector<Vector2> four = visual_server_faults_vec<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	const Vector<Vector2> five = visual_server_faults_vec<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 2) });
	const Vector<Color> two_colors = visual_server_faults_vec<Color>({ Color(), Color() });
	auto nothing_recorded = [&](const std::vector<const RItem *> &) { EXPECT_EQ(command_count(item), 0); };
	const VisualServerFaultsBadCall cases[] = {
		{ "five-point primitive",
		  [&]() { server->canvas_item_add_primitive(item, five, Vector<Color>(), Vector<Vector2>(), RID(), 1, RID()); },
		  "Condition ' point_count == 0 || point_count > MAX_PRIMITIVE_POINTS ' is true.", nothing_recorded },
		{ "polygon with short colours",
		  [&]() { server->canvas_item_add_polygon(item, four, two_colors, Vector<Vector2>(), RID(), RID(), false); },
		  "Condition ' p_colors.size() > 1 && p_colors.size() != point_count ' is true.", nothing_recorded },
		{ "triangle index past the points",
		  [&]() { server->canvas_item_add_triangle_array(item, visual_server_faults_vec<int>({ 0, 1, 4 }), four, Vector<Color>(), Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), -1, RID()); },
		  "Index indices[i]=4 out of size (vertex_count=4)", nothing_recorded },
		{ "self-parented viewport",
		  [&]() { server->viewport_set_parent_viewport(viewport, viewport); },
		  "Condition ' p_viewport == p_parent_viewport ' is true.",
		  [&](const std::vector<const RItem *> &) {
			  const DodazoRuzuduViewport::Viewport *vp = DodazoRuzuduGlobals::viewport->get_viewport(viewport);
			  EXPECT_FALSE(vp->parent.is_valid());
			  EXPECT_EQ(backend.count("blit_render_target_to_screen"), 1u);
		  } },
		{ "forty items of equal y under a y-sorting parent",
		  [&]() {
			  server->canvas_item_set_sort_children_by_y(item, true);
			  for (int i = 0; i < 40; i++) {
				  const RID child = server->canvas_item_create();
				  server->canvas_item_set_parent(child, item);
				  server->canvas_item_set_transform(child, Transform2D(0, Vector2(i % 7, 20)));
				  server->canvas_item_add_rect(child, Rect2(0, 0, 4, 4), Color(1, 1, 1));
			  }
		  },
		  "",
		  [&](const std::vector<const RItem *> &p_items) {
			  // Each drawn exactly once, whatever the order of the ties.
			  std::set<const RItem *> unique(p_items.begin(), p_items.end());
			  EXPECT_EQ(p_items.size(), 40u);
			  EXPECT_EQ(unique.size(), 40u);
		  } },
		{ "texture freed after the item used it",
		  [&]() {
			  const RID texture = server->texture_create();
			  server->canvas_item_add_texture_rect(item, Rect2(0, 0, 10, 10), texture, false, Color(1, 1, 1), false, RID());
			  server->free(texture);
		  },
		  "",
		  [&](const std::vector<const RItem *> &p_items) {
			  // The item still draws; its texture now resolves to none.
			  ASSERT_EQ(p_items.size(), 1u);
			  const RItem::CommandRect *rect = static_cast<const RItem::CommandRect *>(p_items[0]->commands[0]);
			  EXPECT_EQ(rect->type, RItem::Command::TYPE_RECT);
			  EXPECT_FALSE(DodazoRuzuduGlobals::storage->free(rect->texture));
		  } },
	};
	for (const VisualServerFaultsBadCall &c : cases) {
		SCOPED_TRACE(c.name);
		server->canvas_item_clear(item);
		if (c.message.empty()) {
			EXPECT_NO_REPORT(c.call());
		} else {
			EXPECT_REPORT(c.call(), c.message);
		}
		std::vector<const RItem *> drawn;
		EXPECT_NO_REPORT(drawn = frame());
		c.check(drawn);
		// Start the next case from a clean canvas item.
		server->free(item);
		item = server->canvas_item_create();
		server->canvas_item_set_parent(item, canvas);
	}
}

TEST_F(FaultsTest, InstancesOutliveTheResourcesTheyName) {
	const RID scenario = server->scenario_create();
	const RID mesh = server->mesh_create();
	backend.base_types[mesh] = VS::INSTANCE_MESH;
	backend.surface_counts[mesh] = 1;
	const RID material = server->material_create();
	const RID skeleton = server->skeleton_create();
	const RID instance = server->instance_create2(mesh, scenario);
	server->instance_geometry_set_material_override(instance, material);
	server->instance_attach_skeleton(instance, skeleton);
	server->draw(false, 0);

	// Freed in any order, before the frame that would use them.
	server->free(material);
	server->free(skeleton);
	server->instance_set_transform(instance, Transform(Basis(), Vector3(1, 2, 3)));
	EXPECT_NO_REPORT(server->draw(false, 0));
	server->free(mesh);
	EXPECT_NO_REPORT(server->draw(false, 0));
	server->free(scenario);
	EXPECT_NO_REPORT(server->draw(false, 0));
	server->free(instance);
}

// A handle that names no live item of the canvas: refused with the report
// of a missing item, whether it was freed, freed twice, its slot since taken
// by a newer item, or of another kind. The newer item in the slot gets
// nothing from the bad handle.
TEST_F(FaultsTest, HandlesOfNoLiveItemAreRefused) {
	struct Case {
		const char *name;
		// Returns the bad handle; p_newer is made after it.
		std::function<RID()> bad;
	};
	const Case cases[] = {
		{ "freed", [&]() {
			 const RID gone = server->canvas_item_create();
			 server->free(gone);
			 return gone;
		 } },
		{ "freed twice", [&]() {
			 const RID gone = server->canvas_item_create();
			 server->free(gone);
			 server->free(gone);
			 return gone;
		 } },
		{ "another kind", [&]() { return server->canvas_create(); } },
		{ "a texture", [&]() { return server->texture_create(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const RID bad = c.bad();
		const RID newer = server->canvas_item_create();
		server->canvas_item_set_parent(newer, canvas);
		if (bad.get_kind() == newer.get_kind()) {
			EXPECT_EQ(bad.get_index(), newer.get_index());
		}
		EXPECT_REPORT(server->canvas_item_add_rect(bad, Rect2(0, 0, 10, 10), Color(1, 0, 0)), "Condition ' !canvas_item ' is true.");
		EXPECT_REPORT(server->canvas_item_set_parent(bad, canvas), "Condition ' !canvas_item ' is true.");
		// Freeing the bad handle leaves the newer item alone.
		EXPECT_NO_REPORT(server->free(bad));
		EXPECT_EQ(command_count(newer), 0);
		server->canvas_item_add_rect(newer, Rect2(0, 0, 5, 5), Color(0, 1, 0));
		const std::vector<const RItem *> drawn = frame();
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(drawn[0], DodazoRuzuduGlobals::canvas->get_item(newer));
		server->free(newer);
	}
}

// A command keeps the handle of a texture freed since; a newer texture that
// takes the freed one's slot is not what the command draws.
TEST_F(FaultsTest, AFreedTexturesSlotTakenAgainIsNotDrawnInItsPlace) {
	const RID old_texture = server->texture_create();
	server->canvas_item_add_texture_rect(item, Rect2(0, 0, 10, 10), old_texture, false, Color(1, 1, 1), false, RID());
	server->free(old_texture);
	const RID newer_texture = server->texture_create();
	EXPECT_EQ(newer_texture.get_index(), old_texture.get_index());

	const std::vector<const RItem *> drawn = frame();
	ASSERT_EQ(drawn.size(), 1u);
	const RItem::CommandRect *rect = static_cast<const RItem::CommandRect *>(drawn[0]->commands[0]);
	EXPECT_NE(rect->texture, newer_texture);
	EXPECT_FALSE(DodazoRuzuduGlobals::storage->free(rect->texture));
	EXPECT_TRUE(DodazoRuzuduGlobals::storage->free(newer_texture));
}

} // namespace
