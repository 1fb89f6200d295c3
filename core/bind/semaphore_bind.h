#pragma once

#include "core/reference.h"

class Semaphore;

// Script-facing counting semaphores, published as Semaphore; the count
// starts at 0.
class _Semaphore : public Reference {
	TDCLASS(_Semaphore, Reference);

	Semaphore *semaphore;

protected:
	static void _bind_methods();

public:
	Error wait();
	Error post();

	_Semaphore();
	~_Semaphore();
};
