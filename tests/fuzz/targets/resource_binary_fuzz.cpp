// The binary resource loader over arbitrary bytes: the header and tables,
// then every stage, each stored resource with all its values. The seeds are
// files written by the binary saver, plain, big-endian and compressed.
#include "fuzz_target.h"
#include "memory_file.h"

#include "core/io/resource_format_binary.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(resource_binary) {
	FuzzMemoryFile *f = memnew(FuzzMemoryFile(data, size));
	Ref<ResourceInteractiveLoaderBinary> ril;
	ril.instance();
	ril->set_local_path("res://fuzz_input.res");
	// Dependencies that cannot be loaded leave their references empty
	// instead of ending the load, so every record is read.
	const bool abort_on_missing = ResourceLoader::get_abort_on_missing_resources();
	ResourceLoader::set_abort_on_missing_resources(false);
	ril->open(f);
	const int stages = ril->get_stage_count();
	int polls = 0;
	Error err;
	while ((err = ril->poll()) == OK) {
		// Each poll finishes one stage: more polls than stages is a loop.
		if (++polls > stages) {
			abort();
		}
	}
	if (err == ERR_FILE_EOF && ril->get_resource().is_null()) {
		abort();
	}
	ResourceLoader::set_abort_on_missing_resources(abort_on_missing);
	return 0;
}
