#pragma once

#include "core/os/memory.h"

// Frees the shared bodies of collections that hold one another without
// nesting the frees: a body's elements release the bodies they hold, which
// release theirs, so a chain of 100,000 arrays each holding the next freed
// itself 100,000 calls deep and overflowed the stack. The first release on a
// thread frees its body; a release reached from inside that free only queues
// its body (through the body's next_release link), and the first one frees
// the queue in a loop. The stack then stays two frees deep whatever the
// nesting, and every body is still freed before the outer release returns.
//
// P is the body type: created with memnew, with a member `P *next_release`.
// One queue per body type: an array inside a dictionary is queued by the
// arrays' queue, which the dictionary's free runs, and so on in turn.
template <class P>
class NestedRelease {
	static thread_local P *pending;
	static thread_local bool releasing;

public:
	// p_body's count has reached zero.
	static void release(P *p_body) {
		if (releasing) {
			p_body->next_release = pending;
			pending = p_body;
			return;
		}
		releasing = true;
		memdelete(p_body);
		while (pending) {
			P *body = pending;
			pending = body->next_release;
			memdelete(body);
		}
		releasing = false;
	}
};

template <class P>
thread_local P *NestedRelease<P>::pending = nullptr;
template <class P>
thread_local bool NestedRelease<P>::releasing = false;
