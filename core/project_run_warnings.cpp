#include "core/project_run_warnings.h"

#include "core/engine.h"
#include "core/map.h"
#include "core/set.h"
#include "core/ustring.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> project_run_warnings_on{ false };
std::atomic<bool> project_run_holding_repeats{ false };

// The keys already warned about; a function-local static, so it exists
// before the first warning whatever the order of static set-up.
Set<String> &project_run_warned() {
	static Set<String> warned;
	return warned;
}

// The frame each repeatable error was first told in, by key. Keys carry the
// error's text, which may hold values that change every frame: past this
// many the table stops growing and new errors are told every time.
const int MAX_REPEATABLE_ERRORS = 4096;

Map<String, uint64_t> &project_run_first_frames() {
	static Map<String, uint64_t> first;
	return first;
}

std::mutex &project_run_warned_mutex() {
	static std::mutex mutex;
	return mutex;
}

} // namespace

void ProjectRunWarnings::start_run(bool p_from_pack) {
	project_run_warnings_on = !p_from_pack;
	project_run_holding_repeats = true;
}

void ProjectRunWarnings::end_run() {
	project_run_warnings_on = false;
	project_run_holding_repeats = false;
}

void ProjectRunWarnings::set_enabled(bool p_enabled) {
	project_run_warnings_on = p_enabled;
}

bool ProjectRunWarnings::is_enabled() {
	return project_run_warnings_on;
}

bool ProjectRunWarnings::first_time(const String &p_key) {
	if (!project_run_warnings_on) {
		return false;
	}
	std::lock_guard<std::mutex> lock(project_run_warned_mutex());
	Set<String> &warned = project_run_warned();
	if (warned.has(p_key)) {
		return false;
	}
	warned.insert(p_key);
	return true;
}

bool ProjectRunWarnings::is_repeat(const String &p_key) {
	if (!project_run_holding_repeats) {
		return false;
	}
	// Both counters only grow, so their sum names the step being run.
	const Engine *engine = Engine::get_singleton();
	const uint64_t frame = engine ? engine->get_idle_frames() + engine->get_physics_frames() : 0;
	std::lock_guard<std::mutex> lock(project_run_warned_mutex());
	Map<String, uint64_t> &first = project_run_first_frames();
	const Map<String, uint64_t>::Element *E = first.find(p_key);
	if (!E) {
		if (first.size() < MAX_REPEATABLE_ERRORS) {
			first.insert(p_key, frame);
		}
		return false;
	}
	return E->get() != frame;
}
