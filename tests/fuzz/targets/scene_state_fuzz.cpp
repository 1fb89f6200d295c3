// Scene bundles over arbitrary bytes: a value decoded from them, given to a
// scene state as its bundle, asked what a writer asks of every record, then
// instanced, the instance packed again, and freed. A bundle that the state
// takes must answer and instance without reading outside its tables, and
// what it instances must pack (every walk along owners ends).
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/io/marshalls.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

static void _ask_every_record(const Ref<SceneState> &p_state) {
	for (int i = 0; i < p_state->get_node_count(); i++) {
		p_state->get_node_path(i);
		p_state->get_node_path(i, true);
		p_state->get_node_owner_path(i);
		p_state->get_node_type(i);
		p_state->get_node_name(i);
		p_state->get_node_groups(i);
		p_state->get_node_instance(i);
		p_state->get_node_instance_placeholder(i);
		for (int j = 0; j < p_state->get_node_property_count(i); j++) {
			p_state->get_node_property_name(i, j);
			p_state->get_node_property_value(i, j);
		}
	}
	for (int i = 0; i < p_state->get_connection_count(); i++) {
		p_state->get_connection_source(i);
		p_state->get_connection_target(i);
		p_state->get_connection_signal(i);
		p_state->get_connection_method(i);
		p_state->get_connection_binds(i);
	}
}

TANDU_FUZZ_TARGET(scene_state) {
	tandu_fuzz::ensure_scene_types();
	Variant v;
	if (decode_variant(v, data, int(size), nullptr, false) != OK || v.get_type() != Variant::DICTIONARY) {
		return 0;
	}
	Ref<PackedScene> scene;
	scene.instance();
	scene->get_state()->set_bundled_scene(v);
	_ask_every_record(scene->get_state());
	Node *n = scene->instance();
	if (n) {
		Ref<PackedScene> again;
		again.instance();
		again->pack(n);
		memdelete(n);
		again->clear();
	}
	// Values may hold the scene itself: clear to break such cycles.
	scene->clear();
	return 0;
}
