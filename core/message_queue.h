#pragma once

#include "core/direct_call_runs.h"
#include "core/object.h"
#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/os/thread_safe.h"
#include "core/vector.h"

#include <atomic>

// The one queue of deferred work: method calls, property sets and
// notifications for objects, named by instance id, run first-in first-out on
// the main thread at the next flush. A target freed before its message runs
// is skipped silently.
//
// Records are laid back to back into one buffer allocated at start-up (its
// size is the setting "memory/limits/message_queue/max_size_kb"); a message
// that does not fit is dropped and reported. Any thread may push, under the
// queue's recursive lock; a flush releases the lock while each message runs,
// so handlers and other threads may push meanwhile and their messages run in
// the same flush.
//
// Work for an object a script thread still holds (see ThreadOwnedObjects)
// does not run: a flush moves its records aside, in order, and runs them at
// the first flush after the handover, before the buffer's records. Any later
// record for the same object joins them, so an object's work keeps its
// order. Held records count against the buffer's size.
//
// Direct calls pushed by pointer from the queue's own thread (the one that
// made it, which is the one that flushes) skip both the lock and the look-up
// by id: they gather in runs beside the buffer, one record in the buffer
// marking each run's place in the order (see push_direct_call). The entries
// and the inline join live in DirectCallRuns, the one piece a redraw
// request needs.
class MessageQueue : public DirectCallRuns {
public:
	// A function that runs a bound method without arguments on its target
	// (see push_direct_call).
	typedef void (*DirectCall)(Object *p_target);
	// The name of the bound method a direct call stands for: asked only
	// when the target has a script (which may define the method) and by the
	// census, so a record carries no name of its own.
	typedef const StringName &(*DirectCallName)();
	// Asks for the memory a direct call will read on its target, without
	// waiting for it: a run calls it for an entry a few places ahead, so
	// that the targets' cache misses overlap the calls before them.
	typedef void (*DirectCallPrefetch)(const Object *p_target);

private:
	// A record's header; the argument values follow it.
	struct Message {
		ObjectID instance_id;
		StringName target;
		// Kind in bits 0-13, the show-error flag in bit 14.
		uint16_t type;
		// Argument count of a call, 1 for a set, the code of a notification.
		int16_t args;
	};

	enum {
		TYPE_CALL,
		TYPE_NOTIFICATION,
		TYPE_SET,
		// A call without arguments through a registered function; args
		// holds the function's index.
		TYPE_DIRECT_CALL,
		// A run of direct calls on targets held by pointer; args holds the
		// function's index, instance_id the run's index.
		TYPE_DIRECT_RUN,
		FLAG_SHOW_ERROR = 1 << 14,
		FLAG_MASK = FLAG_SHOW_ERROR - 1,
	};

	// The count and code fields are signed 16-bit; larger values are refused.
	enum {
		MAX_ARGS = 32767,
		MAX_NOTIFICATION = 32767,
	};

	ThreadSafe _thread_safe_;

	uint8_t *buffer = nullptr;
	uint32_t buffer_used = 0;
	uint32_t buffer_peak = 0;
	uint32_t buffer_capacity = 0;
	// Messages dropped since the buffer filled (see REPORTED_DROPS).
	uint32_t dropped = 0;
	// First record not yet destroyed: 0 when idle, the read position while
	// a flush runs. Records before it have been run and destroyed.
	uint32_t buffer_live = 0;
	bool flushing = false;

	static MessageQueue *singleton;

	// A record moved aside while its target's thread holds it.
	struct HeldMessage {
		ObjectID instance_id = 0;
		StringName target;
		uint16_t type = 0;
		int16_t args = 0;
		Vector<Variant> values;
	};
	struct IdHasher {
		static uint32_t hash(ObjectID p_id) { return hash_one_uint64(p_id); }
	};
	// Touched by the flushing thread only.
	Vector<HeldMessage> held;
	// How many of held are for each object: a later record for one of them
	// waits behind them even once its thread has let go.
	FlatHashMap<ObjectID, uint32_t, IdHasher> held_per_object;
	uint64_t held_bytes = 0;
	// Held records dropped in this flush because the room was used up.
	uint32_t held_dropped = 0;
	// Whether the record's target must wait; if so it is moved aside.
	bool _keep_held(ObjectID p_id, const StringName &p_target, uint16_t p_type, int16_t p_args, const Variant *p_values, int p_value_count);
	void _flush_held();
	// Runs one message on its live target.
	void _run_message(Object *p_target, uint16_t p_type, const StringName &p_name, int16_t p_args, const Variant *p_values);
	// On a builder thread, before a record for p_id is queued: holds the
	// object's work if it is the thread's own, else hands over the thread's
	// objects among the values.
	static void _note_push(ObjectID p_id, const Variant *const *p_values, int p_value_count);

	// The hooks a handful of engine classes register; the record's 16-bit
	// field is far wider than they need.
	static const int MAX_DIRECT_CALLS = 64;
	struct DirectCallEntry {
		DirectCall function;
		DirectCallName name;
		DirectCallPrefetch prefetch;
	};
	static DirectCallEntry direct_calls[MAX_DIRECT_CALLS];
	static std::atomic<int> direct_call_count;

	// The runs over DirectCallRuns' entries, touched only by the owner
	// thread. A run ends where the next one starts, the last one at the
	// last entry (see _run_end): joining the last run touches nothing of it.
	struct DirectRun {
		uint32_t first;
	};
	DirectRun *runs = nullptr;
	uint32_t runs_used = 0;
	uint32_t runs_capacity = 0;
	// Entries before it have run (or are running).
	uint32_t run_next = 0;
	Error _open_run(ObjectID p_id, int p_direct_call);
	uint32_t _run_end(uint32_t p_run) const { return p_run + 1 < runs_used ? runs[p_run + 1].first : run_targets_used; }
	void _flush_run(uint32_t p_run, int p_direct_call);
	static uint32_t _record_size(const Message *p_message);
	bool _fits(uint32_t p_size) const;
	// p_target null: the record names nothing (notifications, direct calls).
	Message *_write_header(ObjectID p_id, const StringName *p_target, uint16_t p_type, int16_t p_args);
	void _destroy_record(Message *p_message);
	void _call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error);
	Error _report_full(const char *p_function, const String &p_line);

public:
	// The buffer size in KiB: the default, and the largest whose byte count
	// fits 32 bits. The small-limits build fills it within ordinary tests.
#ifndef TANDU_SMALL_LIMITS
	static constexpr int DEFAULT_SIZE_KB = 1024;
#else
	static constexpr int DEFAULT_SIZE_KB = 16;
#endif
	static const int64_t MAX_SIZE_KB = 4194303;
	// Of the messages dropped while the buffer is full, the first ones are
	// reported each (the census only with the first); the rest are counted,
	// and the flush that empties the buffer reports how many. A flood into a
	// full buffer (a million deferred calls in a frame) would otherwise
	// print, and walk the whole buffer for, every one of them: minutes.
	static const uint32_t REPORTED_DROPS = 10;

	static MessageQueue *get_singleton() { return singleton; }

	Error push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	// The values before the first Nil one are the arguments.
	Error push_call(ObjectID p_id, const StringName &p_method, VARIANT_ARG_LIST);
	Error push_notification(ObjectID p_id, int p_notification);
	Error push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value);

	Error push_call(Object *p_object, const StringName &p_method, VARIANT_ARG_LIST);

	// A deferred call of a bound method without arguments that runs through
	// the method's own function instead of a look-up by name (a redraw
	// request per item per frame is the case). The record is the size of a
	// call without arguments, runs in its place in the order and counts as a
	// call of the method in the census; a script that defines the method
	// still runs instead, as with push_call. The function gets the live target.
	// The index of a function for push_direct_call, registered once (the
	// first call of each engine hook); -1 when the table is full.
	// p_prefetch is optional. A run calls it PREFETCH_NEAR entries ahead,
	// having asked for the first bytes of the target PREFETCH_FAR ahead: a
	// few calls' time covers a miss to main memory on a loaded machine.
	static constexpr uint32_t PREFETCH_NEAR = 4;
	static constexpr uint32_t PREFETCH_FAR = 8;
	static int register_direct_call(DirectCall p_function, DirectCallName p_name, DirectCallPrefetch p_prefetch = nullptr);
	Error push_direct_call(ObjectID p_id, int p_direct_call);

	// As push_direct_call, with the target held by pointer: no look-up by id
	// when it runs, and no lock when pushed from the owner thread. The
	// target must withdraw through r_ticket before it is freed
	// (cancel_direct_calls). The caller keeps a target from queueing the
	// same call over and over (a pending flag), since the entries take no
	// room in the buffer: each run is one record. From any other thread it
	// is push_direct_call by id, and r_ticket is left alone.
	Error push_direct_call(Object *p_target, int p_direct_call, DirectCallTicket &r_ticket) {
		return join_direct_run(p_target, p_direct_call, r_ticket) ? OK : _push_direct_call(p_target, p_direct_call, r_ticket);
	}
	// Withdraws the target's pending entries; does nothing for a ticket of
	// an earlier flush. Cheap when the ticket was never used.
	void cancel_direct_calls(const DirectCallTicket &p_ticket, Object *p_target) {
		// An unused ticket leaves the queue untouched: targets made and
		// freed on other threads never pushed by pointer.
		if (p_ticket.generation != 0 && p_ticket.generation == run_generation) {
			_cancel_direct_calls(p_ticket, p_target);
		}
	}
	Error push_notification(Object *p_object, int p_notification);
	Error push_set(Object *p_object, const StringName &p_prop, const Variant &p_value);

private:
	Error _push_direct_call(Object *p_target, int p_direct_call, DirectCallTicket &r_ticket);
	void _cancel_direct_calls(const DirectCallTicket &p_ticket, Object *p_target);

public:
	// Prints a census of the queued messages. Takes no lock: the pushes
	// call it while they hold the lock.
	void statistics();

	// Runs every queued message in order, including those queued meanwhile.
	void flush();

	bool is_flushing() const { return flushing; }
	int get_max_buffer_usage() const { return buffer_peak; }

	MessageQueue();
	~MessageQueue();
};
