#include "sailfish_test_env.h"

#include "core/engine.h"
#include "core/os/memory.h"

#include <cstdlib>

namespace sailfish_test {

static Engine *engine = nullptr;

static void delete_engine() {
	memdelete(engine);
	engine = nullptr;
}

void setup_object_model() {
	// The registries, the core types and the message queue come from the
	// core start-up of the test binary; the engine singleton is start-up's.
	if (engine) {
		return;
	}
	engine = memnew(Engine);
	atexit(delete_engine);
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
