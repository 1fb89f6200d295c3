#include "scene/resources/packed_scene.h"

#include "core/class_db.h"
#include "scene/main/node.h"

Error PackedScene::pack(Node *p_scene) {
	FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);
	Node *copy = p_scene->duplicate();
	FAIL_NULL_V(copy, ERR_CANT_CREATE);
	if (scene) {
		memdelete(scene);
	}
	scene = copy;
	return OK;
}

Node *PackedScene::instance(GenEditState p_edit_state) const {
	FAIL_IF_V(p_edit_state != GEN_EDIT_STATE_DISABLED, nullptr);
	if (!scene) {
		return nullptr;
	}
	Node *node = scene->duplicate();
	FAIL_NULL_V(node, nullptr);
	if (get_path() != "") {
		node->set_filename(get_path());
	}
	return node;
}

void PackedScene::_bind_methods() {
	ClassDB::bind_method("pack", &PackedScene::pack);
	ClassDB::bind_method("instance", &PackedScene::instance, GEN_EDIT_STATE_DISABLED);
	ClassDB::bind_method("can_instance", &PackedScene::can_instance);
}

PackedScene::PackedScene() {
}

PackedScene::~PackedScene() {
	if (scene) {
		memdelete(scene);
	}
}
