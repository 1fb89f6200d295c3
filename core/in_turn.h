#pragma once

#include "core/reference.h"
#include "core/vector.h"

// Runs a step on each object handed in, one after another on this thread: a
// step that hands in another object (a release whose loss lets the next one
// go) queues it rather than nesting on the stack, so a long chain cannot
// overflow it. Each object is held while queued: what a step lets go of may
// hold the last other count of the next.
template <class T>
class InTurn {
	static inline thread_local Vector<Ref<T>> queue;
	static inline thread_local bool busy = false;

public:
	static void run(T *p_object, void (T::*p_step)()) {
		queue.push_back(Ref<T>(p_object));
		if (busy) {
			return;
		}
		busy = true;
		while (!queue.empty()) {
			const int last = queue.size() - 1;
			Ref<T> object = queue[last];
			queue.remove(last);
			(object.ptr()->*p_step)();
		}
		busy = false;
	}
};
