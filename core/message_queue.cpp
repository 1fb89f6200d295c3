#include "core/message_queue.h"

#include "core/call_failure.h"
#include "core/command_queue_mt.h"
#include "core/map.h"
#include "core/object_call_holds.h"
#include "core/prefetch.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/thread_owned_objects.h"

#include <optional>

MessageQueue *MessageQueue::singleton = nullptr;

MessageQueue::DirectCallEntry MessageQueue::direct_calls[MessageQueue::MAX_DIRECT_CALLS] = {};
std::atomic<int> MessageQueue::direct_call_count(0);

uint32_t MessageQueue::_record_size(const Message *p_message) {
	const int type = p_message->type & FLAG_MASK;
	if (type == TYPE_NOTIFICATION || type == TYPE_DIRECT_CALL || type == TYPE_DIRECT_RUN) {
		return sizeof(Message);
	}
	return sizeof(Message) + sizeof(Variant) * p_message->args;
}

bool MessageQueue::_fits(uint32_t p_size) const {
	// Strictly less: one byte always stays unused. 64-bit sums cannot wrap.
	return buffer && (uint64_t)buffer_used + p_size < (uint64_t)buffer_capacity;
}

MessageQueue::Message *MessageQueue::_write_header(ObjectID p_id, const StringName *p_target, uint16_t p_type, int16_t p_args) {
	Message *msg = memnew_placement(&buffer[buffer_used], Message);
	msg->instance_id = p_id;
	if (p_target) {
		msg->target = *p_target;
	}
	msg->type = p_type;
	msg->args = p_args;
	buffer_used += sizeof(Message);
	// Whatever comes next goes after this record, not into an earlier run.
	open_run.store(RUN_CLOSED, std::memory_order_relaxed);
	return msg;
}

void MessageQueue::_destroy_record(Message *p_message) {
	const int type = p_message->type & FLAG_MASK;
	if (type != TYPE_NOTIFICATION && type != TYPE_DIRECT_CALL && type != TYPE_DIRECT_RUN) {
		Variant *args = reinterpret_cast<Variant *>(p_message + 1);
		for (int i = 0; i < p_message->args; i++) {
			args[i].~Variant();
		}
	}
	p_message->~Message();
}

Error MessageQueue::_report_full(const char *p_function, const String &p_line) {
	if (++dropped > REPORTED_DROPS) {
		return ERR_OUT_OF_MEMORY; // Counted; the flush reports how many.
	}
	print_line(p_line);
	if (dropped == 1) {
		statistics();
	}
	_err_print_error(p_function, "core/message_queue", __LINE__, "Method/Function Failed, returning: ERR_OUT_OF_MEMORY");
	return ERR_OUT_OF_MEMORY;
}

static String _class_of(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	return obj ? obj->get_class() : String();
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	ThreadSafeMethod lock(&_thread_safe_);

	FAIL_IF_V(p_argcount < 0 || p_argcount > MAX_ARGS, ERR_INVALID_PARAMETER);
	_note_push(p_id, p_args, p_argcount);

	uint32_t room_needed = sizeof(Message) + sizeof(Variant) * p_argcount;
	if (!_fits(room_needed)) {
		return _report_full("push_call", "Failed method: " + _class_of(p_id) + ":" + String(p_method) + " target ID: " + itos(p_id));
	}

	_write_header(p_id, &p_method, TYPE_CALL | (p_show_error ? FLAG_SHOW_ERROR : 0), p_argcount);
	for (int i = 0; i < p_argcount; i++) {
		Variant *v = memnew_placement(&buffer[buffer_used], Variant);
		buffer_used += sizeof(Variant);
		*v = *p_args[i];
	}
	return OK;
}

Error MessageQueue::push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value) {
	ThreadSafeMethod lock(&_thread_safe_);
	const Variant *value = &p_value;
	_note_push(p_id, &value, 1);

	uint32_t room_needed = sizeof(Message) + sizeof(Variant);
	if (!_fits(room_needed)) {
		return _report_full("push_set", "Failed set: " + _class_of(p_id) + ":" + String(p_prop) + " target ID: " + itos(p_id));
	}

	_write_header(p_id, &p_prop, TYPE_SET, 1);
	Variant *v = memnew_placement(&buffer[buffer_used], Variant);
	buffer_used += sizeof(Variant);
	*v = p_value;
	return OK;
}

Error MessageQueue::push_notification(ObjectID p_id, int p_notification) {
	ThreadSafeMethod lock(&_thread_safe_);

	FAIL_IF_V(p_notification < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_notification > MAX_NOTIFICATION, ERR_INVALID_PARAMETER);
	_note_push(p_id, nullptr, 0);

	uint32_t room_needed = sizeof(Message);
	if (!_fits(room_needed)) {
		return _report_full("push_notification", "Failed notification: " + itos(p_notification) + " target ID: " + itos(p_id));
	}

	_write_header(p_id, nullptr, TYPE_NOTIFICATION, p_notification);
	return OK;
}

int MessageQueue::register_direct_call(DirectCall p_function, DirectCallName p_name, DirectCallPrefetch p_prefetch) {
	FAIL_NULL_V(p_function, -1);
	FAIL_NULL_V(p_name, -1);
	const int index = direct_call_count.fetch_add(1);
	FAIL_IF_V(index >= MAX_DIRECT_CALLS, -1);
	direct_calls[index] = { p_function, p_name, p_prefetch };
	return index;
}

Error MessageQueue::push_direct_call(ObjectID p_id, int p_direct_call) {
	const int registered = MIN(direct_call_count.load(), int(MAX_DIRECT_CALLS));
	FAIL_IF_V(p_direct_call < 0 || p_direct_call >= registered, ERR_INVALID_PARAMETER);

	ThreadSafeMethod lock(&_thread_safe_);
	_note_push(p_id, nullptr, 0);
	if (!_fits(sizeof(Message))) {
		return _report_full("push_call", "Failed method: " + _class_of(p_id) + ":" + String(direct_calls[p_direct_call].name()) + " target ID: " + itos(p_id));
	}
	// No name in the record: copying one is a reference count each way.
	_write_header(p_id, nullptr, TYPE_DIRECT_CALL, int16_t(p_direct_call));
	return OK;
}

void MessageQueue::_note_push(ObjectID p_id, const Variant *const *p_values, int p_value_count) {
	if (likely(!ThreadOwnedObjects::on_builder()) || ThreadOwnedObjects::hold_for_push(p_id)) {
		return;
	}
	// Work queued for an object the thread does not hold passes the
	// thread's own objects among its values to whoever runs it.
	for (int i = 0; i < p_value_count; i++) {
		if (p_values[i]->get_type() == Variant::OBJECT) {
			if (Object *passed = p_values[i]->_get_obj_checked()) {
				ThreadOwnedObjects::hand_over_own(passed->get_instance_id());
			}
		}
	}
}

Error MessageQueue::_open_run(ObjectID p_id, int p_direct_call) {
	const int registered = MIN(direct_call_count.load(), int(MAX_DIRECT_CALLS));
	FAIL_IF_V(p_direct_call < 0 || p_direct_call >= registered, ERR_INVALID_PARAMETER);

	ThreadSafeMethod lock(&_thread_safe_);
	if (!_fits(sizeof(Message))) {
		return _report_full("push_call", "Failed method: " + _class_of(p_id) + ":" + String(direct_calls[p_direct_call].name()) + " target ID: " + itos(p_id));
	}
	if (runs_used == runs_capacity) {
		const uint32_t capacity = MAX(runs_capacity * 2, uint32_t(16));
		DirectRun *grown = static_cast<DirectRun *>(Memory::realloc_static(runs, sizeof(DirectRun) * capacity));
		if (!grown) {
			return ERR_OUT_OF_MEMORY; // Reported by the allocator.
		}
		runs = grown;
		runs_capacity = capacity;
	}
	runs[runs_used] = { run_targets_used };
	_write_header(runs_used, nullptr, TYPE_DIRECT_RUN, int16_t(p_direct_call));
	runs_used++;
	open_run.store(p_direct_call, std::memory_order_relaxed);
	return OK;
}

Error MessageQueue::_push_direct_call(Object *p_target, int p_direct_call, DirectCallTicket &r_ticket) {
	FAIL_NULL_V(p_target, ERR_INVALID_PARAMETER);
	if (_thread_mark() != owner) {
		return push_direct_call(p_target->get_instance_id(), p_direct_call);
	}
	// Another thread's record may land between the check and the entry:
	// the two pushes were concurrent, so either order is theirs.
	if (open_run.load(std::memory_order_relaxed) != p_direct_call) {
		const Error err = _open_run(p_target->get_instance_id(), p_direct_call);
		if (err != OK) {
			return err;
		}
	}
	if (run_targets_used == run_targets_capacity) {
		FAIL_IF_V(run_targets_capacity >= MAX_RUN_ENTRIES, ERR_OUT_OF_MEMORY);
		const uint32_t capacity = MIN(MAX(run_targets_capacity * 2, uint32_t(256)), MAX_RUN_ENTRIES);
		Object **grown = static_cast<Object **>(Memory::realloc_static(run_targets, sizeof(Object *) * capacity));
		if (!grown) {
			return ERR_OUT_OF_MEMORY; // Reported by the allocator.
		}
		run_targets = grown;
		run_targets_capacity = capacity;
	}
	const uint32_t index = run_targets_used;
	const uint32_t held = r_ticket.index;
	// Once a ticket covers several entries it keeps doing so for the rest of
	// the flush: its first one having run says nothing of the later ones.
	const bool same_flush = r_ticket.generation == run_generation && held < index;
	const bool pending = same_flush && (r_ticket.more || (held >= run_next && run_targets[held] == p_target));
	if (pending) {
		r_ticket.more = 1;
	} else {
		r_ticket = DirectCallTicket(run_generation, index);
	}
	run_targets[index] = p_target;
	run_targets_used++;
	return OK;
}

void MessageQueue::_cancel_direct_calls(const DirectCallTicket &p_ticket, Object *p_target) {
	const uint32_t first = p_ticket.index;
	const uint32_t end = p_ticket.more ? run_targets_used : MIN(first + 1, run_targets_used);
	for (uint32_t i = MAX(first, run_next); i < end; i++) {
		if (run_targets[i] == p_target) {
			run_targets[i] = nullptr;
		}
	}
}

// The run loop counts on it: an entry PREFETCH_FAR ahead has one PREFETCH_NEAR ahead.
static_assert(MessageQueue::PREFETCH_NEAR < MessageQueue::PREFETCH_FAR, "the near prefetch comes after the far one");

void MessageQueue::_flush_run(uint32_t p_run, int p_direct_call) {
	// In locals: the calls below cannot change the table's entry, and the
	// compiler would otherwise read it again after each of them.
	const DirectCall function = direct_calls[p_direct_call].function;
	const DirectCallName name = direct_calls[p_direct_call].name;
	const DirectCallPrefetch prefetch = direct_calls[p_direct_call].prefetch;
	const uint32_t first = runs[p_run].first;
	// The run grows while it is the last record, also from inside these
	// calls, and the arrays may move as it does: both are read afresh
	// after each call. It never shrinks (a freed target's entry is
	// cleared, not removed).
	uint32_t end = _run_end(p_run);
	Object **targets = run_targets;
	for (uint32_t i = first; i < end; i++) {
		if (prefetch) {
			// In two steps: the start of a target further ahead (its class
			// pointer, script instance and signal table: the allocator's
			// 16-byte alignment may put them on two lines), then the hook
			// for a nearer one, whose class pointer has arrived by then.
			// A cleared entry's null needs no test for the first step: a
			// prefetch never faults.
			if (i + PREFETCH_FAR < end) {
				const char *start = reinterpret_cast<const char *>(targets[i + PREFETCH_FAR]);
				prefetch_hint(start);
				prefetch_hint(start + 32);
				if (const Object *near = targets[i + PREFETCH_NEAR]) {
					prefetch(near);
				}
			} else if (i + PREFETCH_NEAR < end && targets[i + PREFETCH_NEAR]) {
				prefetch(targets[i + PREFETCH_NEAR]);
			}
		}
		Object *target = targets[i];
		run_next = i + 1;
		if (!target) {
			continue; // Freed before its turn.
		}
		ScriptInstance *script = target->get_script_instance();
		if (script && script->has_method(name())) {
			_call_function(target, name(), nullptr, 0, false);
		} else {
			function(target);
		}
		end = _run_end(p_run);
		targets = run_targets;
	}
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, VARIANT_ARG_DECLARE) {
	const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = 0;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		if (argptr[i]->get_type() == Variant::NIL) {
			break;
		}
		argc++;
	}
	return push_call(p_id, p_method, argptr, argc, false);
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, VARIANT_ARG_DECLARE) {
	return push_call(p_object->get_instance_id(), p_method, VARIANT_ARG_PASS);
}

Error MessageQueue::push_notification(Object *p_object, int p_notification) {
	return push_notification(p_object->get_instance_id(), p_notification);
}

Error MessageQueue::push_set(Object *p_object, const StringName &p_prop, const Variant &p_value) {
	return push_set(p_object->get_instance_id(), p_prop, p_value);
}

void MessageQueue::statistics() {
	Map<StringName, int> set_count;
	Map<int, int> notify_count;
	Map<StringName, int> call_count;
	int null_count = 0;

	// From the first live record: during a flush, the records before it have
	// been run and destroyed.
	uint32_t read_pos = buffer_live;
	while (read_pos < buffer_used) {
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);

		if ((message->type & FLAG_MASK) == TYPE_DIRECT_RUN) {
			// The entries of a run belong to the owner thread.
			if (_thread_mark() == owner) {
				const DirectRun &run = runs[message->instance_id];
				const uint32_t end = _run_end(uint32_t(message->instance_id));
				for (uint32_t i = MAX(run.first, run_next); i < end; i++) {
					if (run_targets[i]) {
						call_count[direct_calls[message->args].name()]++;
					} else {
						null_count++;
						print_line("Object was deleted while awaiting a callback");
					}
				}
			}
			read_pos += _record_size(message);
			continue;
		}

		Object *target = ObjectDB::get_instance(message->instance_id);
		if (target) {
			switch (message->type & FLAG_MASK) {
				case TYPE_CALL: {
					call_count[message->target]++;
				} break;
				case TYPE_DIRECT_CALL: {
					call_count[direct_calls[message->args].name()]++;
				} break;
				case TYPE_NOTIFICATION: {
					notify_count[message->args]++;
				} break;
				case TYPE_SET: {
					set_count[message->target]++;
				} break;
			}
		} else {
			null_count++;
			print_line("Object was deleted while awaiting a callback");
		}

		read_pos += _record_size(message);
	}

	print_line("TOTAL BYTES: " + itos(buffer_used));
	print_line("NULL count: " + itos(null_count));

	for (Map<StringName, int>::Element *E = set_count.front(); E; E = E->next()) {
		print_line("SET " + String(E->key()) + ": " + itos(E->value()));
	}
	for (Map<StringName, int>::Element *E = call_count.front(); E; E = E->next()) {
		print_line("CALL " + String(E->key()) + ": " + itos(E->value()));
	}
	for (Map<int, int>::Element *E = notify_count.front(); E; E = E->next()) {
		print_line("NOTIFY " + itos(E->key()) + ": " + itos(E->value()));
	}
}

void MessageQueue::_call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error) {
	// Pointers to the stored values, no copies.
	enum {
		INLINE_ARGS = 16
	};
	const Variant *inline_ptrs[INLINE_ARGS];
	Vector<const Variant *> heap_ptrs;
	const Variant **argptrs = inline_ptrs;
	if (p_argcount > INLINE_ARGS) {
		FAIL_IF(heap_ptrs.resize(p_argcount) != OK);
		argptrs = heap_ptrs.ptrw();
	}
	for (int i = 0; i < p_argcount; i++) {
		argptrs[i] = &p_args[i];
	}

	const ObjectID id = p_target->get_instance_id();
	Variant::CallError ce;
	p_target->call(p_func, p_argcount ? argptrs : nullptr, p_argcount, ce);
	if (ce.error == Variant::CallError::CALL_OK) {
		return;
	}
	// Not again where the method said why it refused; as the method that
	// failed where the call was passed on.
	CallFailure failure;
	const bool noted = CallFailure::take(id, p_func, ce, failure);
	if (p_show_error && !(noted && failure.reported)) {
		String text = "Error calling deferred method: " + (noted ? failure.text(ce) : Variant::get_call_error_text(p_target, p_func, argptrs, p_argcount, ce));
		_err_print_error("_call_function", "core/message_queue", __LINE__, text.utf8().get_data());
	}
}

void MessageQueue::_run_message(Object *p_target, uint16_t p_type, const StringName &p_name, int16_t p_args, const Variant *p_values) {
	switch (p_type & FLAG_MASK) {
		case TYPE_CALL: {
			_call_function(p_target, p_name, p_values, p_args, p_type & FLAG_SHOW_ERROR);
		} break;
		case TYPE_NOTIFICATION: {
			p_target->notification(p_args);
		} break;
		case TYPE_SET: {
			p_target->set(p_name, *p_values);
		} break;
		case TYPE_DIRECT_CALL: {
			const DirectCallEntry &entry = direct_calls[p_args];
			ScriptInstance *script = p_target->get_script_instance();
			if (script && script->has_method(entry.name())) {
				_call_function(p_target, entry.name(), nullptr, 0, false);
			} else {
				entry.function(p_target);
			}
		} break;
	}
}

bool MessageQueue::_keep_held(ObjectID p_id, const StringName &p_target, uint16_t p_type, int16_t p_args, const Variant *p_values, int p_value_count) {
	if (!held_per_object.has(p_id) && !(ThreadOwnedObjects::any_held() && ThreadOwnedObjects::is_held(p_id))) {
		return false;
	}
	const uint64_t size = sizeof(Message) + sizeof(Variant) * uint64_t(p_value_count);
	if (held_bytes + size >= buffer_capacity) {
		// Kept aside no more than the buffer holds: a thread that queues
		// work on its own object for ever would otherwise grow this for
		// ever. The record is dropped, as a push into a full buffer is.
		if (held_dropped++ == 0) {
			REPORT_ERROR("Deferred work for objects that threads still hold fills the message queue's \"memory/limits/message_queue/max_size_kb\"; it is dropped from " + _class_of(p_id) + ":" + String(p_target) + " target ID: " + itos(p_id) + " on. Hand the objects over (add them to the tree, or pass them in a deferred call), or let the thread's method return.");
		}
		return true;
	}
	HeldMessage kept;
	kept.instance_id = p_id;
	kept.target = p_target;
	kept.type = p_type;
	kept.args = p_args;
	if (p_value_count > 0 && kept.values.resize(p_value_count) != OK) {
		return true; // Out of memory, reported by the allocator: dropped.
	}
	for (int i = 0; i < p_value_count; i++) {
		kept.values.write_proxy[i] = p_values[i];
	}
	if (held.push_back(kept)) {
		return true; // Out of memory, reported: dropped.
	}
	held_bytes += size;
	uint32_t *count = held_per_object.getptr(p_id);
	held_per_object.set(p_id, count ? *count + 1 : 1);
	return true;
}

void MessageQueue::_flush_held() {
	// Taken whole: the records that must wait on are moved aside again as
	// the pass meets them, behind any of their object's that already did.
	const Vector<HeldMessage> pending = held;
	held.clear();
	held_per_object.clear();
	held_bytes = 0;
	for (int i = 0; i < pending.size(); i++) {
		const HeldMessage &message = pending[i];
		const ObjectCallHolds::Held hold(message.instance_id);
		int32_t state = 0;
		Object *target = ObjectCallHolds::find_held(hold, message.instance_id, false, nullptr, state);
		if (!target) {
			continue; // Freed while held: dropped unrun.
		}
		const Variant *values = message.values.ptr();
		if (_keep_held(message.instance_id, message.target, message.type, message.args, values, message.values.size())) {
			continue;
		}
		_run_message(target, message.type, message.target, message.args, values);
	}
}

void MessageQueue::flush() {
	const CommandQueueMT::GameCodeScope game_code;
	_thread_safe_.lock();
	// Under the lock: other threads push while this one flushes.
	if (buffer_used > buffer_peak) {
		buffer_peak = buffer_used;
	}
	if (flushing) {
		_thread_safe_.unlock();
		FAIL_IF(flushing);
	}
	flushing = true;
	// One report while the held room stays used up, not one a frame.
	if (held.empty()) {
		held_dropped = 0;
	}

	if (!held.empty()) {
		_thread_safe_.unlock();
		_flush_held();
		_thread_safe_.lock();
	}

	uint32_t read_pos = 0;
	while (read_pos < buffer_used) {
		// Records below buffer_used never move while a flush runs, so the
		// record may be read after the lock is released.
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);
		read_pos += _record_size(message);

		_thread_safe_.unlock();

		Object *target = nullptr;
		// Held before it is looked for, as an emission holds its receivers:
		// a free on another thread either waits for the call or has begun,
		// and the call is dropped.
		std::optional<ObjectCallHolds::Held> held;
		if ((message->type & FLAG_MASK) == TYPE_DIRECT_RUN) {
			_flush_run(uint32_t(message->instance_id), message->args);
		} else {
			held.emplace(message->instance_id);
			int32_t state = 0;
			target = ObjectCallHolds::find_held(*held, message->instance_id, false, nullptr, state);
		}
		if (target) {
			const Variant *args = reinterpret_cast<Variant *>(message + 1);
			const int type = message->type & FLAG_MASK;
			const int value_count = type == TYPE_CALL || type == TYPE_SET ? message->args : 0;
			if (!_keep_held(message->instance_id, message->target, message->type, message->args, args, value_count)) {
				_run_message(target, message->type, message->target, message->args, args);
			}
		}
		// Let go before the queue is locked again: a free waiting for the call
		// may hold that lock.
		held.reset();

		// Destroyed under the lock, so that statistics() on another thread
		// never reads a record being torn down.
		_thread_safe_.lock();
		_destroy_record(message);
		buffer_live = read_pos;
	}

	buffer_used = 0;
	buffer_live = 0;
	if (dropped > REPORTED_DROPS) {
		_err_print_error("flush", "core/message_queue", __LINE__, itos(dropped - REPORTED_DROPS) + " more messages were dropped after the " + itos(REPORTED_DROPS) + " reported: the buffer was full. Raise \"memory/limits/message_queue/max_size_kb\" or queue fewer.");
	}
	dropped = 0;
	run_targets_used = 0;
	runs_used = 0;
	run_next = 0;
	run_generation++;
	open_run.store(RUN_CLOSED, std::memory_order_relaxed);
	flushing = false;
	_thread_safe_.unlock();
}

MessageQueue::MessageQueue() {
	FAIL_IF(singleton != NULL);
	singleton = this;
	runs_singleton = this;
	owner = _thread_mark();
	flushing = false;
	buffer_used = 0;
	buffer_peak = 0;

	const String setting = "memory/limits/message_queue/max_size_kb";
	int64_t size_kb = _GLOBAL_DEF(setting, DEFAULT_SIZE_KB, true);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(setting, PropertyInfo(Variant::INT, setting, PROPERTY_HINT_RANGE, "0,2048,1,or_greater"));
	}

	// The byte count is 32-bit: larger settings would wrap to a small buffer.
	if (size_kb < 0 || size_kb > MAX_SIZE_KB) {
		REPORT_ERROR("Message queue size out of range (0 to " + itos(MAX_SIZE_KB) + " KiB): " + itos(size_kb) + "; using the default " + itos(DEFAULT_SIZE_KB) + ".");
		size_kb = DEFAULT_SIZE_KB;
	}
	buffer_capacity = uint32_t(size_kb) * 1024;

	if (buffer_capacity) {
		buffer = memnew_arr(uint8_t, buffer_capacity);
		if (!buffer) {
			buffer_capacity = 0; // No push may write into a missing buffer.
		}
	}
}

MessageQueue::~MessageQueue() {
	uint32_t read_pos = buffer_live;
	while (read_pos < buffer_used) {
		Message *message = reinterpret_cast<Message *>(&buffer[read_pos]);
		read_pos += _record_size(message);
		_destroy_record(message);
	}
	buffer_used = 0;

	if (singleton == this) {
		singleton = nullptr;
		runs_singleton = nullptr;
	}
	if (buffer) {
		memdelete_arr(buffer);
	}
	if (run_targets) {
		Memory::free_static(run_targets);
	}
	if (runs) {
		Memory::free_static(runs);
	}
}
