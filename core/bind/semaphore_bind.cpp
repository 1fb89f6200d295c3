#include "core/bind/semaphore_bind.h"

#include "core/class_db.h"
#include "core/serving_wake.h"
#include "core/method_bind.h"
#include "core/os/semaphore.h"

Error _Semaphore::wait() {
	FAIL_NULL_V(semaphore, ERR_UNCONFIGURED);
	// The thread that is to post may first wait for a call this thread
	// runs (a node it makes): those calls run while this one waits, which
	// sleeps until the post or such a call wakes it.
	Error err = OK;
	if (ServingWake::serve_until([&]() {
			err = semaphore->wait_for(0);
			return err != ERR_TIMEOUT;
		})) {
		return err;
	}
	return semaphore->wait();
}

Error _Semaphore::post() {
	FAIL_NULL_V(semaphore, ERR_UNCONFIGURED);
	const Error err = semaphore->post();
	ServingWake::notify();
	return err;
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
