// A resource local to a scene that outlives its scene (a script keeps it):
// once the scene's root is freed the resource has no local scene, whatever
// nodes are made after, and setting it up again or pointing a viewport
// texture at a path binds to nothing. Rows: every resource class of the
// registry, copied for a scene as instancing copies it, and a viewport
// texture instanced with its level.

#include "scene/2d/canvas_test_util.h"

#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/2d/sprite.h"
#include "scene/resources/packed_scene.h"

#include <string>
#include <vector>

using namespace tandu_test;

namespace local_scene_after_free_test {

// Nodes made after the scene is gone, where its root's memory may be reused.
std::vector<Node *> make_nodes(int p_count) {
	std::vector<Node *> nodes;
	for (int i = 0; i < p_count; i++) {
		nodes.push_back(memnew(Node));
	}
	return nodes;
}

void free_nodes(const std::vector<Node *> &p_nodes) {
	for (Node *node : p_nodes) {
		memdelete(node);
	}
}

class LocalSceneAfterFree : public CanvasTreeTest {};

TEST_F(LocalSceneAfterFree, EveryResourceClassLosesAFreedScene) {
	List<StringName> classes;
	ClassDB::get_inheriters_from_class("Resource", &classes);
	classes.push_back("Resource");
	int rows = 0;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		if (!ClassDB::can_instance(E->get())) {
			continue;
		}
		SCOPED_TRACE(utf8(E->get()));
		Ref<Resource> source = Object::cast_to<Resource>(ClassDB::instance(E->get()));
		ASSERT_TRUE(source.is_valid());
		source->set_local_to_scene(true);
		Node *scene = memnew(Node);
		Map<Ref<Resource>, Ref<Resource>> cache;
		Ref<Resource> copy = source->duplicate_for_local_scene(scene, cache);
		if (copy.is_null()) {
			memdelete(scene);
			continue;
		}
		rows++;
		EXPECT_EQ(copy->get_local_scene(), scene);
		Ref<Resource> configured = Object::cast_to<Resource>(ClassDB::instance(E->get()));
		Map<Ref<Resource>, Ref<Resource>> configure_cache;
		configured->configure_for_local_scene(scene, configure_cache);
		EXPECT_EQ(configured->get_local_scene(), scene);
		memdelete(scene);
		const std::vector<Node *> after = make_nodes(8);
		EXPECT_EQ(copy->get_local_scene(), nullptr);
		EXPECT_EQ(configured->get_local_scene(), nullptr);
		EXPECT_EQ(Object::cast_to<Object>(copy->call("get_local_scene")), nullptr);
		copy->setup_local_to_scene();
		configured->setup_local_to_scene();
		free_nodes(after);
	}
	EXPECT_GT(rows, 100);
}

TEST_F(LocalSceneAfterFree, AViewportTextureOfAFreedLevelBindsToNoNewNode) {
	// The level: a viewport and a sprite showing it through a texture local
	// to the level.
	Node *level = memnew(Node);
	level->set_name("Level");
	Viewport *view = memnew(Viewport);
	view->set_name("View");
	view->set_size(Size2(64, 32));
	level->add_child(view);
	view->set_owner(level);
	Sprite *sprite = memnew(Sprite);
	sprite->set_name("Sprite");
	level->add_child(sprite);
	sprite->set_owner(level);
	Ref<ViewportTexture> shown;
	shown.instance();
	shown->set_viewport_path_in_scene(NodePath("View"));
	sprite->set_texture(shown);
	Ref<PackedScene> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(level), OK);
	memdelete(level);

	for (int row = 0; row < 2; row++) {
		SCOPED_TRACE(row == 0 ? "its path set again" : "set up again");
		Node *instance = packed->instance();
		ASSERT_NE(instance, nullptr);
		root()->add_child(instance);
		Ref<ViewportTexture> kept = Object::cast_to<Sprite>(instance->get_node(NodePath("Sprite")))->get_texture();
		ASSERT_TRUE(kept.is_valid());
		ASSERT_NE(kept, shown);
		EXPECT_EQ(kept->get_local_scene(), instance);
		EXPECT_EQ(kept->get_size(), Size2(64, 32));
		memdelete(instance);

		// A new level of the same shape, made where the old one was.
		Node *next = memnew(Node);
		Viewport *next_view = memnew(Viewport);
		next_view->set_name("View");
		next_view->set_size(Size2(16, 8));
		next->add_child(next_view);
		root()->add_child(next);
		EXPECT_EQ(kept->get_local_scene(), nullptr);
		if (row == 0) {
			kept->set_viewport_path_in_scene(NodePath("Other"));
			kept->set_viewport_path_in_scene(NodePath("View"));
		} else {
			kept->setup_local_to_scene();
		}
		EXPECT_REPORT(EXPECT_EQ(kept->get_size(), Size2()), "Condition ' !vp ' is true. returned: Size2()");
		memdelete(next);
	}
}

} // namespace local_scene_after_free_test
