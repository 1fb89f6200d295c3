#include "sailfish_test_env.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/memory.h"

#include <cstdlib>

namespace sailfish_test {

static Engine *engine = nullptr;

static void teardown_object_model() {
	MessageQueue *queue = MessageQueue::get_singleton();
	if (queue) {
		queue->flush();
		memdelete(queue);
	}
	memdelete(engine);
	ClassDB::cleanup();
	ObjectDB::cleanup();
}

void setup_object_model() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	ObjectDB::setup();
	ClassDB::init();
	memnew(MessageQueue);
	engine = memnew(Engine);
	atexit(teardown_object_model);
}

void ReportRecorder::record(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_message, const char *p_explanation, ErrorHandlerType p_type) {
	((ReportRecorder *)p_user_data)->messages.push_back(p_message ? p_message : "");
}

ReportRecorder::ReportRecorder() {
	handler.function = record;
	handler.user_data = this;
	add_error_handler(&handler);
}

ReportRecorder::~ReportRecorder() {
	remove_error_handler(&handler);
}

} // namespace sailfish_test
