#include "object_model_env.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/string_name.h"

namespace tandu_test {

void setup_object_model() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	// The name table and the core names are set up by the test platform.
	ObjectDB::setup();
	ClassDB::init();
	memnew(MessageQueue);
}

} // namespace tandu_test
