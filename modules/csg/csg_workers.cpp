#include "modules/csg/csg_workers.h"

#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread_process_array.h"

namespace {

// Held by the build that uses the shared set; null outside registration.
Mutex *csg_shared_lock = nullptr;
// Made by the first build that wants it, under csg_shared_lock.
ThreadArrayWorkers *csg_shared_workers = nullptr;
int csg_shared_count = -1;
// Counted under csg_shared_lock.
int csg_shared_spread = 0;

} // namespace

CSGWorkers::~CSGWorkers() {
	if (holds_shared) {
		csg_shared_lock->unlock();
	}
}

ThreadArrayWorkers *CSGWorkers::get(bool p_may_start) {
	if (given) {
		if (given->get_count() == 0) {
			return nullptr;
		}
		spread++;
		return given;
	}
	if (!tried_shared) {
		tried_shared = true;
		holds_shared = csg_shared_lock && csg_shared_lock->try_lock() == OK;
	}
	if (!holds_shared) {
		return nullptr;
	}
	if (!csg_shared_workers) {
		if (!p_may_start) {
			return nullptr;
		}
		int count = csg_shared_count;
		if (count < 0) {
			const OS *os = OS::get_singleton();
			count = (os ? os->get_processor_count() : 1) - 1;
			if (count > SHARED_WORKERS_MAX) {
				count = SHARED_WORKERS_MAX;
			}
		}
		csg_shared_workers = memnew(ThreadArrayWorkers(count > 0 ? count : 0));
	}
	if (csg_shared_workers->get_count() == 0) {
		return nullptr;
	}
	spread++;
	csg_shared_spread++;
	return csg_shared_workers;
}

void CSGWorkers::setup(int p_workers) {
	if (!csg_shared_lock) {
		csg_shared_lock = Mutex::create(false);
	}
	csg_shared_count = p_workers;
	csg_shared_spread = 0;
}

int CSGWorkers::get_shared_spread_count() {
	return csg_shared_spread;
}

void CSGWorkers::cleanup() {
	if (csg_shared_workers) {
		memdelete(csg_shared_workers);
		csg_shared_workers = nullptr;
	}
	if (csg_shared_lock) {
		memdelete(csg_shared_lock);
		csg_shared_lock = nullptr;
	}
	csg_shared_count = -1;
}
