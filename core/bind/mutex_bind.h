#pragma once

#include "core/reference.h"

class Mutex;

// Script-facing recursive mutexes, published as Mutex.
class _Mutex : public Reference {
	TDCLASS(_Mutex, Reference);

	Mutex *mutex;

protected:
	static void _bind_methods();

public:
	void lock();
	Error try_lock();
	void unlock();

	_Mutex();
	~_Mutex();
};
