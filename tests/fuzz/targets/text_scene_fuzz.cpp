// The text scene and resource loader over arbitrary bytes: the header, every
// stage, then every loaded scene instanced and freed again.
#include "fuzz_target.h"
#include "scene_types.h"
#include "memory_file.h"

#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(text_scene) {
	tandu_fuzz::ensure_scene_types();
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

	Ref<PackedScene> scene = ril->get_resource();
	if (scene.is_valid()) {
		Node *n = scene->instance();
		if (n) {
			memdelete(n);
		}
	}
	return 0;
}
