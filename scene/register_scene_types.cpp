#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

void register_scene_types() {
	// The fixed names come first: the classes below use them as they bind.
	SceneStringNames::create();

	Node::init_node_hrcr();

	ClassDB::register_class<Node>();
	ClassDB::register_class<SceneTree>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<ResourcePreloader>();
}

void unregister_scene_types() {
	SceneStringNames::free();
}
