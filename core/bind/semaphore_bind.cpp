#include "core/bind/semaphore_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/semaphore.h"

Error _Semaphore::wait() {
	FAIL_NULL_V(semaphore, ERR_UNCONFIGURED);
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
