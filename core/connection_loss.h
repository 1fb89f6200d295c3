#pragma once

#include "core/error_list.h"
#include "core/object_db.h"

class Object;
class StringName;

// Tells listeners of the connections to a few watched method names that go
// without their target asking: the source is freed, or someone disconnects
// them (a one-shot connection after its emission too). A target being
// destroyed is not told. The script modules listen for the methods their
// suspended calls wait on: such a call can only go on by its signal, and
// once the signal can no longer come it must let go of what its frame
// holds, or a waiting call and the call it waits on keep each other for
// good.
//
// Each listener is told after the connection is gone, with the values it
// bound: those may have held the last count of the target, which is why it
// comes by id. Listeners of one name all hear of its connections, and tell
// apart their own targets. Set at module registration and cleared at its
// end, on the main thread, as connections are made and dropped there.
class ConnectionLoss {
public:
	enum {
		// Listeners at once; a few modules at most.
		MAX_LISTENERS = 4,
	};
	typedef void (*Listener)(ObjectID p_target);

private:
	// The distinct names watched, so that a connection costs one compare
	// per name whatever the number of listeners.
	static const StringName *watched_methods[MAX_LISTENERS];
	static int watched_count;

	struct Entry {
		const StringName *method = nullptr;
		Listener listener = nullptr;
	};
	static Entry entries[MAX_LISTENERS];
	static int entry_count;

	static void _update_watched();

public:
	// p_method stays alive until stop_listening. Refused when the table is
	// full or the listener already listens.
	static Error listen(const StringName *p_method, Listener p_listener);
	static void stop_listening(Listener p_listener);

	static bool is_watched(const StringName &p_method);
	// Tells the listeners of p_method.
	static void tell(const StringName &p_method, ObjectID p_target);
	// Whether a connection still reaches p_method of p_target: a listener
	// told of one lost connection may still be resumed by another.
	static bool still_connected(const Object *p_target, const StringName &p_method);
};
