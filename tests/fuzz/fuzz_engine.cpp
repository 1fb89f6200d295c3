// What both builds of the fuzz targets set up once before the first input:
// the object and class registries, and the classes the readers make,
// registered up front. Registration allocates for the life of the process;
// done inside a run, the leak checker would take it for a leak of that input.
#include "fuzz_target.h"

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/marshalls.h"
#include "core/io/xml_parser.h"
#include "core/object_db.h"

#include <cstdlib>

namespace tandu_fuzz {

// At exit, before the leak checker looks, as the core unregistration does.
static void teardown_engine_objects() {
	ClassDB::cleanup();
	ObjectDB::cleanup();
}

void setup_engine_objects() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	ObjectDB::setup();
	ClassDB::init();
	ClassDB::register_class<EncodedObjectAsID>();
	ClassDB::register_class<XMLParser>();
	ClassDB::register_class<ConfigFile>();
	atexit(teardown_engine_objects);
}

} // namespace tandu_fuzz
