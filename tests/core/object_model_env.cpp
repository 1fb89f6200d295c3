#include "object_model_env.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/string_name.h"

#include <cstdlib>

namespace tandu_test {

// At exit, as the core unregistration does: the queue, the class registry
// with its method bindings, and the object registry.
static void teardown_object_model() {
	MessageQueue *queue = MessageQueue::get_singleton();
	if (queue) {
		queue->flush();
		memdelete(queue);
	}
	ClassDB::cleanup();
	ObjectDB::cleanup();
}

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
	atexit(teardown_object_model);
}

} // namespace tandu_test
