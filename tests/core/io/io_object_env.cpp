#include "io_object_env.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/memory.h"

#include <cstdlib>

namespace tandu_test {

static void teardown_io_object_model() {
	MessageQueue *queue = MessageQueue::get_singleton();
	if (queue) {
		queue->flush();
		memdelete(queue);
	}
	ClassDB::cleanup();
	ObjectDB::cleanup();
}

void setup_io_object_model() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	// The name table and the core names come from the test platform.
	ObjectDB::setup();
	ClassDB::init();
	memnew(MessageQueue);
	atexit(teardown_io_object_model);
}

} // namespace tandu_test
