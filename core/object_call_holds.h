#pragma once

#include "core/object_db.h"

class Object;

// The calls in flight that an emission makes to its receivers, one record
// per thread, so that a free on another thread can wait for them.
//
// A receiver is found by its id and called only while held: the emitting
// thread puts the id in its record first and only then asks ObjectDB for
// the object and whether its free began; a free marks its start and only
// then looks through every other thread's record, and waits while one
// holds the object's id. Each side's first step is ordered before its look
// (sequentially consistent), so at least one of them sees the other: the
// emission finds the free begun and drops the call, or the free sees the
// hold and waits for the call to return. A free looks once more before the
// object's memory goes, for emissions that found the object in ObjectDB
// just before it left and are about to read that its free began.
//
// A hold costs two stores, the count's ordered; a free looks at
// one word per thread that ever held a call (records are reused as threads
// end). The calling thread's own holds are never waited for: a receiver
// that frees itself, or the emitter, from its handler is the CallOutScope's
// case.
class ObjectCallHolds {
public:
	// How deep a thread's emissions nest: beyond it a call is made without
	// a hold (a chain of handlers each emitting into the next 256 times).
	static const int MAX_HOLDS = 256;

	// Holds p_id for its lifetime, on the stack of the calling thread.
	class Held {
		bool held;

	public:
		explicit Held(ObjectID p_id);
		~Held();
		Held(const Held &) = delete;
		Held &operator=(const Held &) = delete;
	};

	// For a free, after the object was marked as being freed: returns once
	// no other thread holds p_id.
	static void wait_for_calls_elsewhere(ObjectID p_id);
	// How many frees are waiting for a call now (tests watch a free stop
	// at the call in flight).
	static int waiting_frees();

	// An object's constructors may connect it (a player to the audio
	// server) before it is whole: from its base constructor until it is
	// post-initialised (or destroyed, for one never made by memnew) it is
	// only called by its own thread's emissions.
	static void note_making(const Object *p_object);
	static void note_made(const Object *p_object);
	static bool is_being_made_here(const Object *p_object);
};
