#pragma once

#include "core/os/thread.h"

// A direct state reads its space as it stands between steps on the main
// thread, which steps the server and runs its handlers in every thread
// model: a thread that kept one (a script's `direct_space_state`) would
// read the space while it is stepped and its bodies move and go. Its
// queries from other threads are refused, as taking the state there is. A
// run whose main thread is not known yet (a tool) refuses none.
inline bool direct_state_query_off_main_thread() {
	const Thread::ID main = Thread::get_main_id();
	return main != 0 && Thread::get_caller_id() != main;
}

// True while a physics server flushes its queries and the caller is the
// thread that flushes them (the main thread): a change a handler of the
// flush makes reaches the server once the flush ends. A thread that makes
// or changes bodies meanwhile calls the server as it always does.
inline bool caller_is_in_physics_flush(bool p_flushing) {
	return p_flushing && !direct_state_query_off_main_thread();
}
