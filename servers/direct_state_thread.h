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
