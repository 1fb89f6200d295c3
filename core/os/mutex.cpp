#include "mutex.h"

#include "core/error_macros.h"

Mutex *(*Mutex::create_func)(bool) = nullptr;

Mutex *Mutex::create(bool p_recursive, const char *p_name) {
	FAIL_IF_V(!create_func, 0);
	Mutex *made = create_func(p_recursive);
	if (made) {
		made->name = p_name;
	}
	return made;
}

Mutex *Mutex::create_game_lock() {
	Mutex *made = create(true);
	if (made) {
		made->engine_lock = false;
	}
	return made;
}

Mutex::~Mutex() {
}

Mutex *_global_mutex = nullptr;

void _global_lock() {
	if (_global_mutex) {
		_global_mutex->lock();
	}
}

void _global_unlock() {
	if (_global_mutex) {
		_global_mutex->unlock();
	}
}
