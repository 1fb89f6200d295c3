// The text scene and resource loader over arbitrary bytes: the header, every
// stage, then every loaded scene instanced and freed again. A load leaves no
// object behind: the plain objects its Object() forms made go with the scene
// or the failed load, and those a loaded resource keeps in its values (its
// own or its sub-resources') are the caller's, which frees them here.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "scene_types.h"
#include "memory_file.h"

#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/set.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>

namespace {

// The plain objects a value holds, through containers and the stored
// properties of the resources it holds.
void text_scene_held_objects(const Variant &p_value, Set<ObjectID> &r_objects, Set<ObjectID> &r_seen, int p_depth = 0) {
	if (p_depth > VariantRecursion::MAX_DEPTH + 1) {
		return;
	}
	switch (p_value.get_type()) {
		case Variant::OBJECT: {
			Object *obj = p_value;
			if (!obj || r_seen.has(obj->get_instance_id())) {
				return;
			}
			r_seen.insert(obj->get_instance_id());
			if (Object::cast_to<Resource>(obj)) {
				List<PropertyInfo> properties;
				obj->get_property_list(&properties);
				for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
					if (E->get().usage & PROPERTY_USAGE_STORAGE) {
						text_scene_held_objects(obj->get(E->get().name), r_objects, r_seen, p_depth + 1);
					}
				}
			} else if (!Object::cast_to<Reference>(obj)) {
				r_objects.insert(obj->get_instance_id());
			}
		} break;
		case Variant::ARRAY: {
			const Array values = p_value;
			for (int i = 0; i < values.size(); i++) {
				text_scene_held_objects(values[i], r_objects, r_seen, p_depth + 1);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary values = p_value;
			const Array keys = values.keys();
			for (int i = 0; i < keys.size(); i++) {
				text_scene_held_objects(keys[i], r_objects, r_seen, p_depth + 1);
				text_scene_held_objects(values[keys[i]], r_objects, r_seen, p_depth + 1);
			}
		} break;
		default:
			break;
	}
}

// Loads the input to the end, instances the scene and frees what a loaded
// resource holds.
void load_and_instance(const uint8_t *data, size_t size) {
	Set<ObjectID> held;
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
		if (res.is_valid() && scene.is_null()) {
			Set<ObjectID> seen;
			text_scene_held_objects(res, held, seen);
		}
	}
	for (Set<ObjectID>::Element *E = held.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		if (obj) {
			memdelete(obj);
		}
	}
	MessageQueue::get_singleton()->flush();
}

} // namespace

TANDU_FUZZ_TARGET(text_scene) {
	tandu_fuzz::ensure_scene_types();
	// Resources that own server objects (textures, occluders) are made as
	// the file is read.
	tandu_fuzz::visual_server();
	// The first reading may bring up what the engine keeps for good (a
	// class's shared defaults, say); the second must leave nothing behind.
	load_and_instance(data, size);
	const int objects_before = ObjectDB::get_object_count();
	load_and_instance(data, size);
	if (ObjectDB::get_object_count() != objects_before) {
		abort();
	}
	return 0;
}
