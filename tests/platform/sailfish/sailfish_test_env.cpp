#include "sailfish_test_env.h"

#include "core/engine.h"
#include "core/os/memory.h"

#include <cstdlib>

namespace sailfish_test {

static Engine *engine = nullptr;

static void teardown_engine() {
	memdelete(engine);
	engine = nullptr;
}

void setup_object_model() {
	// The test binaries bring the core up themselves, as start-up's first
	// phase does; the engine object comes later in that phase.
	if (Engine::get_singleton()) {
		return;
	}
	engine = memnew(Engine);
	atexit(teardown_engine);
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
