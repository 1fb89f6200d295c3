#pragma once

#include "core/object_db.h"

class StringName;

// Tells one listener of the connections to one method name that go without
// their target asking: the source is freed, or someone disconnects them (a
// one-shot connection after its emission too). A target being destroyed is
// not told. The script module listens for the method its suspended calls
// wait on: such a call can only go on by its signal, and once the signal can
// no longer come it must let go of what its frame holds, or a waiting call
// and the call it waits on keep each other for good.
//
// The listener is told after the connection is gone, with the values it
// bound: those may have held the last count of the target, which is why it
// comes by id. Set at module registration and cleared at its end, on the
// main thread, as connections are made and dropped there.
class ConnectionLoss {
	static const StringName *watched_method;
	static void (*listener)(ObjectID p_target);

public:
	// p_method stays alive until stop_listening.
	static void listen(const StringName *p_method, void (*p_listener)(ObjectID p_target));
	static void stop_listening();

	static bool is_watched(const StringName &p_method);
	static void tell(ObjectID p_target);
};
