#include "core/bind/semaphore_bind.h"

#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/method_bind.h"
#include "core/os/semaphore.h"

Error _Semaphore::wait() {
	FAIL_NULL_V(semaphore, ERR_UNCONFIGURED);
	// The thread that is to post may first wait for a call this thread
	// runs (a node it makes): those calls run while this one waits.
	Error err = OK;
	if (CommandQueueMT::wait_serving([&](uint32_t p_usec) {
			err = semaphore->wait_for(p_usec);
			return err != ERR_TIMEOUT;
		})) {
		return err;
	}
	return semaphore->wait();
}

Error _Semaphore::post() {
	FAIL_NULL_V(semaphore, ERR_UNCONFIGURED);
	return semaphore->post();
}

void _Semaphore::_bind_methods() {
	ClassDB::bind_method("wait", &_Semaphore::wait);
	ClassDB::bind_method("post", &_Semaphore::post);
}

_Semaphore::_Semaphore() {
	semaphore = Semaphore::create();
}

_Semaphore::~_Semaphore() {
	if (semaphore) {
		memdelete(semaphore);
	}
}
