// Scene bundles over arbitrary bytes: a value decoded from them, given to a
// scene state as its bundle, then instanced and freed. A bundle that the
// state takes must instance without reading outside its tables.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/io/marshalls.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

TANDU_FUZZ_TARGET(scene_state) {
	tandu_fuzz::ensure_scene_types();
	Variant v;
	if (decode_variant(v, data, int(size), nullptr, false) != OK || v.get_type() != Variant::DICTIONARY) {
		return 0;
	}
	Ref<PackedScene> scene;
	scene.instance();
	scene->get_state()->set_bundled_scene(v);
	Node *n = scene->instance();
	if (n) {
		memdelete(n);
	}
	// Values may hold the scene itself: clear to break such cycles.
	scene->clear();
	return 0;
}
