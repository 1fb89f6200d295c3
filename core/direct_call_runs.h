#pragma once

#include "core/typedefs.h"

#include <atomic>

class Object;

// The piece of the message queue that a redraw request touches: the runs of
// direct calls by pointer, which the queue keeps for the thread that made it
// (see MessageQueue::push_direct_call). Apart from the queue so that the
// request's inline fast path (CanvasItem::update) needs only this header,
// not the queue's own under every 2D node and Control.
class DirectCallRuns {
public:
	// Where a target's pending direct calls by pointer are, so that it can
	// withdraw them when freed. Owned by the target, zero-initialised.
	// Eight bytes: it sits among the target's hot fields.
	struct DirectCallTicket {
		uint32_t generation = 0;
		uint32_t index : 31;
		// More than one entry since index (a target queued again before its
		// first entry ran): withdrawing looks at every later entry.
		uint32_t more : 1;
		DirectCallTicket() :
				index(0), more(0) {}
		DirectCallTicket(uint32_t p_generation, uint32_t p_index) :
				generation(p_generation), index(p_index), more(0) {}
	};
	// The entries of one flush that a ticket's index can name.
	static const uint32_t MAX_RUN_ENTRIES = 1u << 31;

	// The message queue's runs, while there is a queue.
	static DirectCallRuns *get_runs() { return runs_singleton; }

	// The common case of push_direct_call by pointer, inline and without a
	// call: a target of the owner thread joining the open run of the same
	// function, with room to spare and nothing of its own pending in this
	// flush (every item asks every frame). False, with nothing done, for
	// every other case, which push_direct_call takes out of line.
	bool join_direct_run(Object *p_target, int p_direct_call, DirectCallTicket &r_ticket) {
		// The owner test first: the run's fields belong to that thread.
		if (_thread_mark() == owner && p_target && open_run.load(std::memory_order_relaxed) == p_direct_call &&
				run_targets_used < run_targets_capacity && r_ticket.generation != run_generation) {
			r_ticket = DirectCallTicket(run_generation, run_targets_used);
			run_targets[run_targets_used++] = p_target;
			return true;
		}
		return false;
	}

protected:
	// Set and cleared by the message queue with its own singleton.
	inline static DirectCallRuns *runs_singleton = nullptr;

	// A mark of the thread that made the queue (see _thread_mark).
	const void *owner = nullptr;
	// The entries of every run, in order: touched only by the owner thread,
	// so its pushes take no lock; a freed target's entry is cleared through
	// its ticket and skipped.
	Object **run_targets = nullptr;
	uint32_t run_targets_used = 0;
	uint32_t run_targets_capacity = 0;
	// Bumped at every flush, which empties the runs: older tickets are stale.
	uint32_t run_generation = 1;
	// The function of the last run while the last record in the buffer is
	// that run: a push by pointer of the same function joins it. Set to
	// RUN_CLOSED by every other record, on any thread; no function's index
	// (nor the -1 of a failed registration) equals it.
	static constexpr int RUN_CLOSED = -2;
	std::atomic<int> open_run{ RUN_CLOSED };

	// The address of a thread-local: unique per live thread, and cheap.
	// Inline, so that the pushes by pointer test it without a call.
	static const void *_thread_mark() {
		static thread_local char mark;
		return &mark;
	}
};
