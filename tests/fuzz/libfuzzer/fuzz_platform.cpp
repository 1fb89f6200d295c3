// The engine set-up of every libFuzzer binary: a quiet platform object (the
// readers report bad input all the time; printing it would only slow the
// search) and what core start-up registers before any reader runs.
//
// The ordinary test build compiles this file too (into the replay test,
// where nothing calls it), so that a change of the OS interface that breaks
// it shows in `make test` and not only in `make fuzz`.

#include "../fuzz_target.h"

#include "core/core_string_names.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace {

class FuzzOS : public OS {
protected:
	void vprint(const char *p_format, va_list p_list, bool p_err) override {}

public:
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) override {}
	void delay_usec(uint32_t p_usec) const override {
		std::this_thread::sleep_for(std::chrono::microseconds(p_usec));
	}
	uint64_t get_ticks_usec() const override {
		static const auto start = std::chrono::steady_clock::now();
		return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
	}
	// No reader asks for the calendar; a fixed moment keeps runs repeatable.
	Date get_date(bool p_utc) const override { return Date(); }
	Time get_time(bool p_utc) const override { return Time(); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static FuzzOS os;
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
	MemoryPool::setup();
	_global_mutex = Mutex::create(true);
	StringName::setup();
	CoreStringNames::create();
	tandu_fuzz::setup_engine_objects();
	return 0;
}
