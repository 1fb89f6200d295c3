#include "core/bind/mutex_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/mutex.h"

void _Mutex::lock() {
	FAIL_NULL(mutex);
	mutex->lock();
}

Error _Mutex::try_lock() {
	FAIL_NULL_V(mutex, ERR_UNCONFIGURED);
	return mutex->try_lock();
}

void _Mutex::unlock() {
	FAIL_NULL(mutex);
	mutex->unlock();
}

void _Mutex::_bind_methods() {
	ClassDB::bind_method("lock", &_Mutex::lock);
	ClassDB::bind_method("try_lock", &_Mutex::try_lock);
	ClassDB::bind_method("unlock", &_Mutex::unlock);
}

_Mutex::_Mutex() {
	mutex = Mutex::create(true);
}

_Mutex::~_Mutex() {
	if (mutex) {
		memdelete(mutex);
	}
}
