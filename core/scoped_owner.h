#pragma once

#include "core/os/memory.h"

// The owner of one thing that must be released when the scope that made it
// ends: a file access now, GL objects and sockets as they come. Every return
// releases it once, so a reader with many early returns needs no hand-written
// release on each (and cannot release twice).
//
// A Policy says what "nothing" is and how to release: for a GL texture, the
// handle 0 and glDeleteTextures. Ownership is handed on with release().
template <class T, class Policy>
class ScopedOwner {
	T held;

public:
	explicit ScopedOwner(T p_held = Policy::none()) :
			held(p_held) {}
	~ScopedOwner() { reset(); }

	ScopedOwner(const ScopedOwner &) = delete;
	ScopedOwner &operator=(const ScopedOwner &) = delete;

	T get() const { return held; }
	T operator->() const { return held; }
	explicit operator bool() const { return held != Policy::none(); }

	// Releases what is held and holds p_held instead.
	void reset(T p_held = Policy::none()) {
		if (held != Policy::none()) {
			Policy::release(held);
		}
		held = p_held;
	}

	// Hands what is held to the caller, who releases it from now on.
	T release() {
		T out = held;
		held = Policy::none();
		return out;
	}
};

// The policy of anything made with memnew.
template <class T>
struct MemdeletePolicy {
	static T *none() { return nullptr; }
	static void release(T *p_object) { memdelete(p_object); }
};
