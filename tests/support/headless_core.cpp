#include "headless_core.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "core/register_core_types.h"

namespace tandu_test {

static bool headless_core_up = false;

void start_headless_core() {
	ClassDB::init();
	register_core_types();
	memnew(MessageQueue);
	headless_core_up = true;
}

void stop_headless_core() {
	if (!headless_core_up) {
		return;
	}
	headless_core_up = false;
	MessageQueue *queue = MessageQueue::get_singleton();
	if (queue) {
		queue->flush();
		memdelete(queue);
	}
	unregister_core_types();
}

} // namespace tandu_test
