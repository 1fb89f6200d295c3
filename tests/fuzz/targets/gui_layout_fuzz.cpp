// Text scenes of controls and containers with any property values (anchors,
// margins, minimum sizes, size flags, ratios, separations, columns, split
// offsets, NaN and huge numbers) instanced into a tree, given one layout
// pass and then resized and laid out again: every control's rectangle must
// stay finite. Input: the text scene.
#include "core/math/finite.h"
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "memory_file.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "core/math/math_funcs.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>

namespace {

// Container sorts queue further sorts (a child's minimum size changes, its
// parent sorts again); this many flushes settle any finite scene.
constexpr int LAYOUT_FLUSHES = 8;

void gui_layout_check(Node *p_node) {
	Control *c = Object::cast_to<Control>(p_node);
	if (c && (!is_finite(c->get_position()) || !is_finite(c->get_size()))) {
		abort();
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		gui_layout_check(p_node->get_child(i));
	}
}

Node *gui_layout_instance(const uint8_t *data, size_t size) {
	FuzzMemoryFile *f = memnew(FuzzMemoryFile(data, size));
	Ref<ResourceInteractiveLoaderText> ril;
	ril.instance();
	ril->set_local_path("res://fuzz_input.tscn");
	const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
	ResourceLoader::set_abort_on_missing_resources(false);
	ril->open(f);
	int polls = 0;
	while (ril->poll() == OK) {
		if (++polls > int(size) + 1) {
			abort();
		}
	}
	ResourceLoader::set_abort_on_missing_resources(abort_on_missing);
	Ref<PackedScene> scene = ril->get_resource();
	return scene.is_valid() ? scene->instance() : nullptr;
}

} // namespace

TANDU_FUZZ_TARGET(gui_layout) {
	tandu_fuzz::ensure_scene_types();
	// Controls draw through the rendering server: a logging stand-in.
	tandu_fuzz::visual_server();
	Node *scene = gui_layout_instance(data, size);
	if (!scene) {
		MessageQueue::get_singleton()->flush();
		return 0;
	}
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *root = tree->get_root();
	root->set_size(Size2(256, 256));
	root->add_child(scene);
	for (int i = 0; i < LAYOUT_FLUSHES; i++) {
		MessageQueue::get_singleton()->flush();
	}
	gui_layout_check(scene);

	// A resize reaches every anchored control and container again.
	root->set_size(Size2(97, 3000));
	for (int i = 0; i < LAYOUT_FLUSHES; i++) {
		MessageQueue::get_singleton()->flush();
	}
	gui_layout_check(scene);

	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
