// The text scene and resource loader over arbitrary bytes: the header, every
// stage, then every loaded scene instanced and freed again. A scene, or a
// load that fails, leaves no object behind: the plain objects its Object()
// forms made go with the scene or the failed load.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"
#include "memory_file.h"

#include "core/message_queue.h"
#include "core/object_db.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>

namespace {

// Loads the input to the end and instances the scene; whether what loaded
// is a resource file, whose plain objects stay with its values.
bool load_and_instance(const uint8_t *data, size_t size) {
	bool leaves_objects = false;
	{
		FuzzMemoryFile *f = memnew(FuzzMemoryFile(data, size));
		Ref<ResourceInteractiveLoaderText> ril;
		ril.instance();
		ril->set_local_path("res://fuzz_input.tscn");
		const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
		ResourceLoader::set_abort_on_missing_resources(false);
		ril->open(f);
		// Each poll reads at least one tag from a finite input.
		int polls = 0;
		while (ril->poll() == OK) {
			if (++polls > int(size) + 1) {
				abort();
			}
		}
		ResourceLoader::set_abort_on_missing_resources(abort_on_missing);

		Ref<Resource> res = ril->get_resource();
		Ref<PackedScene> scene = res;
		if (scene.is_valid()) {
			Node *n = scene->instance();
			if (n) {
				memdelete(n);
			}
		}
		// A resource file that loads keeps its plain objects with its
		// values: they are the caller's, as for any value read.
		leaves_objects = res.is_valid() && scene.is_null();
	}
	MessageQueue::get_singleton()->flush();
	return leaves_objects;
}

} // namespace

TANDU_FUZZ_TARGET(text_scene) {
	tandu_fuzz::ensure_scene_types();
	// Resources that own server objects (textures, occluders) are made as
	// the file is read.
	tandu_fuzz::visual_server();
	// The first reading may bring up what the engine keeps for good (a
	// class's shared defaults, say); the second must leave nothing behind.
	if (load_and_instance(data, size)) {
		return 0;
	}
	const int objects_before = ObjectDB::get_object_count();
	if (!load_and_instance(data, size) && ObjectDB::get_object_count() != objects_before) {
		abort();
	}
	return 0;
}
