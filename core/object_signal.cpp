// Signals and connections of Object.

#include "core/object.h"

#include "core/call_failure.h"
#include "core/class_db.h"
#include "core/command_queue_mt.h"
#include "core/connection_loss.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/project_run_warnings.h"
#include "core/reference.h"
#include "core/near_name.h"
#include "core/object_call_holds.h"
#include "core/object_state_stripes.h"
#include "core/os/pause_points.h"
#include "core/script_call_site.h"
#include "core/script_language.h"


namespace {

// Pointers to the emission's arguments followed by a slot's bound values,
// reused from slot to slot; small lists stay on the stack.
class BoundArgs {
	enum {
		INLINE_ARGS = 16
	};
	const Variant *inline_args[INLINE_ARGS];
	Vector<const Variant *> heap_args;

public:
	// Null (after a report) when the array for a long list cannot be had.
	const Variant **fill(const Variant **p_args, int p_argcount, const Vector<Variant> &p_binds) {
		int total = p_argcount + p_binds.size();
		const Variant **dst = inline_args;
		if (total > INLINE_ARGS) {
			FAIL_IF_V(heap_args.resize(total) != OK, nullptr);
			dst = heap_args.ptrw();
		}
		for (int i = 0; i < p_argcount; i++) {
			dst[i] = p_args[i];
		}
		for (int i = 0; i < p_binds.size(); i++) {
			dst[i + p_argcount] = &p_binds[i];
		}
		return dst;
	}
};

} // namespace

// The lock of an object's connection state.

namespace {

// The stripes each SharedStateLock of this thread took, innermost last: the
// lock's one member says only whether it took any, and locks end in the
// reverse order they begin (they live on the stack).
struct TakenStripes {
	// Nesting stays shallow: no lock is held over a call out of the engine.
	static const int MAX_NESTED = 64;
	int16_t first[MAX_NESTED];
	int16_t second[MAX_NESTED];
	int count = 0;
};

thread_local TakenStripes taken_stripes;

void take_stripes(int p_a, int p_b) {
	TakenStripes &taken = taken_stripes;
	FATAL_IF(taken.count >= TakenStripes::MAX_NESTED);
	if (p_a > p_b) {
		const int swapped = p_a;
		p_a = p_b;
		p_b = swapped;
	}
	ObjectStateStripes::lock(p_a);
	if (p_b != p_a) {
		ObjectStateStripes::lock(p_b);
	}
	taken.first[taken.count] = int16_t(p_a);
	taken.second[taken.count] = int16_t(p_b);
	taken.count++;
}

} // namespace

// Every object's: any thread may connect to a node another made (a sound
// player to the audio server as a level loads on a thread), not only to a
// counted or marked object.
Object::SharedStateLock::SharedStateLock(const Object *p_object) :
		held(p_object != nullptr) {
	if (held) {
		const int stripe = ObjectStateStripes::stripe_of(p_object);
		take_stripes(stripe, stripe);
	}
}

Object::SharedStateLock::SharedStateLock(const Object *p_a, const Object *p_b) :
		held(p_a || p_b) {
	if (held) {
		const int a = ObjectStateStripes::stripe_of(p_a ? p_a : p_b);
		const int b = ObjectStateStripes::stripe_of(p_b ? p_b : p_a);
		take_stripes(a, b);
	}
}

Object::SharedStateLock::~SharedStateLock() {
	if (held) {
		TakenStripes &taken = taken_stripes;
		taken.count--;
		const int a = taken.first[taken.count];
		const int b = taken.second[taken.count];
		if (b != a) {
			ObjectStateStripes::unlock(b);
		}
		ObjectStateStripes::unlock(a);
	}
}

// Connection records.

bool Object::Connection::operator<(const Connection &p_conn) const {
	if (source != p_conn.source) {
		return (uintptr_t)source < (uintptr_t)p_conn.source;
	}
	if (signal != p_conn.signal) {
		return signal < p_conn.signal;
	}
	if (target != p_conn.target) {
		return (uintptr_t)target < (uintptr_t)p_conn.target;
	}
	return method < p_conn.method;
}

Object::Connection::operator Variant() const {
	Dictionary d;
	d["source"] = source;
	d["signal"] = signal;
	d["target"] = target;
	d["method"] = method;
	d["flags"] = flags;
	Array b;
	for (int i = 0; i < binds.size(); i++) {
		b.push_back(binds[i]);
	}
	d["binds"] = b;
	return d;
}

Object::Connection::Connection(const Variant &p_variant) {
	Dictionary d = p_variant;
	if (d.has("source")) {
		source = d["source"];
	}
	if (d.has("signal")) {
		signal = d["signal"];
	}
	if (d.has("target")) {
		target = d["target"];
	}
	if (d.has("method")) {
		method = d["method"];
	}
	if (d.has("flags")) {
		flags = d["flags"];
	}
	if (d.has("binds")) {
		Array b = d["binds"];
		for (int i = 0; i < b.size(); i++) {
			binds.push_back(b[i]);
		}
	}
}

// User signals.

void Object::add_user_signal(const MethodInfo &p_signal) {
	FAIL_IF(p_signal.name == "");
	FAIL_IF(ClassDB::has_signal(get_class_name(), p_signal.name));
	bool added = false;
	{
		const SharedStateLock lock(this);
		if (!signal_map.has(p_signal.name)) {
			Signal s;
			s.name = p_signal.name;
			s.user = p_signal;
			signal_map[p_signal.name] = s;
			added = true;
		}
	}
	// Reported with the lock let go, in the words of the check made under it.
	if (!added) {
		REPORT_ERROR(_ERR_CONDITION_TEXT(signal_map.has(p_signal.name)));
	}
}

bool Object::_has_user_signal(const StringName &p_name) const {
	const SharedStateLock lock(this);
	const Signal *s = signal_map.getptr(p_name);
	return s && s->user.name.length() > 0;
}

void Object::_add_user_signal(const String &p_name, const Array &p_args) {
	MethodInfo mi;
	mi.name = p_name;

	for (int i = 0; i < p_args.size(); i++) {
		Dictionary d = p_args[i];
		PropertyInfo param;
		if (d.has("name")) {
			param.name = d["name"];
		}
		if (d.has("type")) {
			param.type = (Variant::Type)(int)d["type"];
		}
		mi.args.push_back(param);
	}

	add_user_signal(mi);
}

// Emission.

// One emission in progress, on the emitting thread's stack. Slots run any
// code: they may connect and disconnect slots of the signal, free their
// targets or free the emitting object, on this thread or another. So the
// emission walks the slots as they were when it began, finds each target by
// id and calls it only while holding it (ObjectCallHolds), and is told when
// this thread destroys the emitting object. Emissions nest, so they form a
// chain, innermost first.
//
// On the emitter's home thread, until another thread changes its
// connections, the walk reads the slots in place under a light hold of the
// emitter: a change on this thread first pins the walks (they keep a count
// on the array, so the change copies it), and a change on another thread
// sees the hold and hands the home a count on the array it walks. Anywhere
// else the walk takes that count at once, under the lock.
struct Object::SignalEmission {
	const Object *source = nullptr;
	// The source's entry the walk was taken from: only compared, but for a
	// walk in place, whose entry stays while it walks.
	const LazyVMap<Signal::Target, Signal::Slot> *table = nullptr;
	SignalEmission *outer = nullptr;
	// A copy of the signal's name, for what runs after slots that may have
	// freed the name the walk was given (it may live in the source, or in
	// anything a slot frees): made from the table's key when the source is
	// freed. Most emissions never need it, and build no name.
	StringName *kept_name = nullptr;
	bool source_freed = false;
	// The walked copy, and which of its one-shot slots this emission took
	// the call of (their removal after the walk is this emission's).
	const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = nullptr;
	Vector<int> one_shots_taken;
	// A walk in place until a change on this thread pins it.
	bool in_place = false;
	LazyVMap<Signal::Target, Signal::Slot> pinned;

	SignalEmission() {}
	~SignalEmission() {
		if (kept_name) {
			memdelete(kept_name);
		}
	}
	SignalEmission(const SignalEmission &) = delete;
	SignalEmission &operator=(const SignalEmission &) = delete;
};

thread_local Object::SignalEmission *Object::emissions_in_progress = nullptr;

void Object::_pin_emissions(const Signal *p_signal) {
	for (SignalEmission *e = emissions_in_progress; e; e = e->outer) {
		if (e->source != this || !e->in_place || (p_signal && e->table != &p_signal->slot_map)) {
			continue;
		}
		// A table changed on another thread since the walk began holds
		// other slots: the walked ones were handed to this thread then,
		// and stay until its last hold ends.
		if (e->table->get_array() == e->slots) {
			e->pinned = *e->table;
		}
		e->in_place = false;
	}
}

bool Object::_before_slots_change(Signal *p_signal) {
	_pin_emissions(p_signal);
	if (ObjectCallHolds::is_home(home) || !home) {
		return true;
	}
	if (!slots_reached.load(std::memory_order_relaxed)) {
		// For good: the home's walks from now on take the lock. Those
		// under way are seen after the barrier.
		slots_reached.store(true, std::memory_order_seq_cst);
		ObjectCallHolds::see_light_holds(home);
	}
	if (!ObjectCallHolds::home_holds(home, instance_id)) {
		return true;
	}
	// The home may walk any of them in place: it keeps a count on each as
	// it is now, so the change copies it.
	typedef LazyVMap<Signal::Target, Signal::Slot> Slots;
	const ObjectCallHolds::Drop drop = [](void *p_slots) { memdelete(static_cast<Slots *>(p_slots)); };
	if (p_signal) {
		ObjectCallHolds::keep_for_home(home, memnew(Slots(p_signal->slot_map)), drop);
	} else {
		for (const StringName *S = signal_map.next(nullptr); S; S = signal_map.next(S)) {
			ObjectCallHolds::keep_for_home(home, memnew(Slots(signal_map.getptr(*S)->slot_map)), drop);
		}
	}
	return false;
}

void Object::_mark_emissions(bool p_freed) {
	if (!p_freed) {
		return; // The walks keep their slots and find their targets by id.
	}
	for (SignalEmission *e = emissions_in_progress; e; e = e->outer) {
		if (e->source != this || e->source_freed) {
			continue;
		}
		e->source_freed = true;
		// The signal table still stands here: its key is the name.
		for (const StringName *S = signal_map.next(nullptr); S; S = signal_map.next(S)) {
			if (&signal_map.getptr(*S)->slot_map == e->table) {
				if (!e->kept_name) {
					e->kept_name = memnew(StringName(*S));
				}
				break;
			}
		}
		if (!e->kept_name) {
			// The walked entry went before its source did.
			e->kept_name = memnew(StringName);
		}
	}
}

Error Object::emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount) {
	if (signals_blocked) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}
	const CommandQueueMT::GameCodeScope game_code;

	// At home, held first and only then asked whether another thread
	// changed the connections or began to free this object (see_light_holds
	// orders the two sides). Once the slots are read, asked again: a change
	// that came between found the hold and kept those slots, or came after
	// they were read. Otherwise the hold goes, as no free may wait for it.
	ObjectCallHolds::Held walk_hold(ObjectCallHolds::is_home(home) ? instance_id : 0, true);
	bool in_place = walk_hold.is_held() && !slots_reached.load(std::memory_order_relaxed) && __atomic_load_n(&predelete_state, __ATOMIC_RELAXED) == 0;
	LazyVMap<Signal::Target, Signal::Slot> walked;
	Signal *s = nullptr;
	const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = nullptr;
	int ssize = 0;
	if (in_place) {
		// The signal the last emission found is asked first.
		s = last_emitted.load(std::memory_order_relaxed);
		if (unlikely(!s || s->name != p_name)) {
			const SharedStateLock lock(this);
			s = signal_map.getptr(p_name);
			if (!s) {
				return ERR_UNAVAILABLE;
			}
			last_emitted.store(s, std::memory_order_relaxed);
		}
		slots = s->slot_map.get_array();
		ssize = s->slot_map.array_size();
		std::atomic_thread_fence(std::memory_order_acquire);
		in_place = !slots_reached.load(std::memory_order_relaxed);
	}
	if (!in_place) {
		walk_hold.end();
		const SharedStateLock lock(this);
		s = last_emitted.load(std::memory_order_relaxed);
		if (unlikely(!s || s->name != p_name)) {
			s = signal_map.getptr(p_name);
			if (!s) {
				return ERR_UNAVAILABLE;
			}
			last_emitted.store(s, std::memory_order_relaxed);
		}
		walked = s->slot_map;
		slots = walked.get_array();
		ssize = walked.array_size();
	}
	SignalEmission emission;
	emission.source = this;
	emission.table = &s->slot_map;
	emission.in_place = in_place;
	emission.outer = emissions_in_progress;
	emissions_in_progress = &emission;
	// Unlinked on every way out; touches nothing of this object, which the
	// walk may have outlived.
	struct Unlink {
		SignalEmission &e;
		~Unlink() { emissions_in_progress = e.outer; }
	} unlink{ emission };
	emission.slots = slots;

	BoundArgs bound_args;
	Error err = OK;

	for (int i = 0; i < ssize; i++) {
		if (!slots[i].live) {
			continue;
		}
		const Signal::Target &key = slots[i].key;
		const Signal::Slot &slot = slots[i].value;
		const Connection &c = slot.conn;

		const Variant **args = p_args;
		int argc = p_argcount;
		if (c.binds.size()) {
			args = bound_args.fill(p_args, p_argcount, c.binds);
			argc = p_argcount + c.binds.size();
			if (!args) {
				continue; // This slot is left out; the report told why.
			}
		}

		if (c.flags & CONNECT_DEFERRED) {
			if (unlikely(c.flags & CONNECT_ONESHOT) && !_take_one_shot(emission, i)) {
				continue;
			}
			MessageQueue *queue = MessageQueue::get_singleton();
			if (queue) {
				queue->push_call(key._id, c.method, args, argc, true);
			}
		} else {
			// Held before it is looked for: a free on another thread either
			// sees the hold and waits, or has begun and the call is dropped.
			// Walked in place with no change since (asked after the hold),
			// the target is the one connected: a free of it on this thread
			// would have pinned the walk, and one on another thread either
			// saw this hold or changed the slots first, and its destructor
			// waits for this hold (see wait_for_calls_elsewhere). Otherwise
			// it is found by id, freed meanwhile here or on another thread.
			const ObjectCallHolds::Held held(key._id, ObjectCallHolds::is_home(slot.target_home));
			int32_t target_state = 0;
			Object *target = ObjectCallHolds::find_held(held, key._id, emission.in_place && !slots_reached.load(std::memory_order_relaxed), c.target, target_state);
			if (!target) {
				continue;
			}
			// Connected by its own constructor on another thread: called
			// once it is whole.
			if (unlikely(!__atomic_load_n(&target->class_name_ptr, __ATOMIC_ACQUIRE)) && !ObjectCallHolds::is_being_made_here(target)) {
				continue;
			}
			// Taken last, once the call is sure to be made.
			if (unlikely(c.flags & CONNECT_ONESHOT) && !_take_one_shot(emission, i)) {
				continue;
			}
			Variant::CallError ce;
			// What target->call would do, without finding the method by
			// name: no script to ask first and the object not being deleted
			// (its class then reads as its bases' while they are destroyed).
			if (slot.method_bind && !target->script_instance && target_state == 0 && slot.methods_version == ClassDB::get_methods_version()) {
				slot.method_bind->call(target, args, argc, ce);
			} else {
				target->call(c.method, args, argc, ce);
			}

			if (ce.error != Variant::CallError::CALL_OK) {
				// A target that freed itself in the call answered it.
				target = ObjectDB::get_instance(key._id);
				// Not again where the slot said why it failed; as the method
				// that failed where the slot passed the call on.
				CallFailure failure;
				const bool noted = CallFailure::take(key._id, c.method, ce, failure);
				if (target && !(ce.error == Variant::CallError::CALL_ERROR_INVALID_METHOD && !ClassDB::class_exists(target->get_class_name()))) {
					// The given name may have gone with a freed source (a member, the
					// table's own key): the walk kept a copy then.
					const StringName &name = emission.source_freed ? *emission.kept_name : p_name;
					const String text = "Error calling method from signal '" + String(name) + "': " + (noted ? failure.text(ce) : Variant::get_call_error_text(target, c.method, args, argc, ce));
					if (!(noted && failure.reported) && !ProjectRunWarnings::is_repeat("signal call " + text)) {
						REPORT_ERROR(text);
					}
					err = ERR_METHOD_NOT_FOUND;
				}
			}

			if (emission.source_freed) {
				// This object was freed by the slot: nothing more may touch it.
				return err;
			}
		}

	}

	if (!emission.one_shots_taken.empty()) {
		// Named by the walked copy, which outlives whatever the slots
		// freed (the name the walk was given may live in one of them).
		_disconnect_one_shots(slots[emission.one_shots_taken[0]].value.conn.signal, emission);
	}
	return err;
}

bool Object::_take_one_shot(SignalEmission &p_emission, int p_index) {
	const Signal::OneShotCalls &calls = p_emission.slots[p_index].value.one_shot;
	bool taken = calls.take_call();
	// An emission inside one that took it (a handler emitting the signal
	// again) walks the slot as a single thread would: it calls it too, and
	// the outer one's removal then finds it gone.
	for (const SignalEmission *e = p_emission.outer; e && !taken; e = e->outer) {
		for (int i = 0; i < e->one_shots_taken.size() && !taken; i++) {
			taken = e->slots[e->one_shots_taken[i]].value.one_shot.identity() == calls.identity();
		}
	}
	if (!taken) {
		return false; // Another thread's emission called it.
	}
	if (p_emission.one_shots_taken.push_back(p_index) != OK) {
		return false; // Not called: nothing would remove it.
	}
	return true;
}

void Object::_disconnect_one_shots(const StringName &p_name, const SignalEmission &p_emission) {
	for (int i = 0; i < p_emission.one_shots_taken.size(); i++) {
		const Signal::Target &key = p_emission.slots[p_emission.one_shots_taken[i]].key;
		// Held as the call was: a free on another thread either sees the
		// hold and leaves the memory to it, or has begun and drops the
		// connection itself.
		const ObjectCallHolds::Held held(key._id, ObjectCallHolds::is_home(p_emission.slots[p_emission.one_shots_taken[i]].value.target_home));
		int32_t state = 0;
		Object *target = ObjectCallHolds::find_held(held, key._id, false, nullptr, state);
		if (!target) {
			continue; // Its free drops its connections.
		}
		PausePoints::reach(PausePoints::ONE_SHOT_LEAVES, String());
		_disconnect(p_name, target, key.method, false, true);
	}
}

// The count a one-shot slot's copies share.
struct Object::Signal::OneShotCalls::Shared {
	std::atomic<int> references{ 1 };
	std::atomic<int> left{ 0 };
};

void Object::Signal::OneShotCalls::add_call() {
	if (!shared) {
		shared = memnew(Shared);
	}
	shared->left.fetch_add(1, std::memory_order_relaxed);
}

bool Object::Signal::OneShotCalls::take_call() const {
	if (!shared) {
		return false;
	}
	int left = shared->left.load(std::memory_order_relaxed);
	while (left > 0) {
		if (shared->left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
			return true;
		}
	}
	return false;
}

Object::Signal::OneShotCalls::OneShotCalls(const OneShotCalls &p_from) :
		shared(p_from.shared) {
	if (shared) {
		shared->references.fetch_add(1, std::memory_order_relaxed);
	}
}

Object::Signal::OneShotCalls &Object::Signal::OneShotCalls::operator=(const OneShotCalls &p_from) {
	if (p_from.shared) {
		p_from.shared->references.fetch_add(1, std::memory_order_relaxed);
	}
	Shared *old = shared;
	shared = p_from.shared;
	if (old && old->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		memdelete(old);
	}
	return *this;
}

Object::Signal::OneShotCalls::~OneShotCalls() {
	if (shared && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		memdelete(shared);
	}
}

// An object as a signal report names it: its class, a node's path (its
// name out of the tree) and the script it carries.
static String _signal_object_text(const Object *p_object) {
	String text = p_object->get_class();
	if (p_object->is_class("Node")) {
		// The scene layer's node, asked through its bound methods (which
		// change nothing).
		Object *node = const_cast<Object *>(p_object);
		const bool in_tree = node->call("is_inside_tree");
		text += " \"" + String(node->call(in_tree ? "get_path" : "get_name")) + "\"";
	}
	const Ref<Script> script = p_object->get_script();
	if (script.is_valid() && !script->get_path().empty()) {
		text += " (" + script->get_path() + ")";
	}
	return text;
}

// The names of the signals an object has: its script's, its class's and
// its user signals.
static Vector<String> _signal_names(const Object *p_object) {
	List<MethodInfo> signals;
	p_object->get_signal_list(&signals);
	Vector<String> names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	return names;
}

Error Object::emit_signal(const StringName &p_name, VARIANT_ARG_DECLARE) {
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = 0;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		if (args[i]->get_type() == Variant::NIL) {
			break;
		}
		argc++;
	}
	return emit_signal(p_name, args, argc);
}

Variant Object::_emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	FAIL_IF_V(p_argcount < 1, Variant());
	if (p_args[0]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		FAIL_IF_V(p_args[0]->get_type() != Variant::STRING, Variant());
	}

	r_error.error = Variant::CallError::CALL_OK;

	StringName signal = *p_args[0];
	const Variant **args = nullptr;
	int argc = p_argcount - 1;
	if (argc) {
		args = &p_args[1];
	}
	emit_signal(signal, args, argc);
	return Variant();
}

// Connecting and disconnecting.

// Names the signal, the object's class and the script line that asked: a
// misspelt signal in a script is found from the report alone.
static String _missing_signal_text(const Object *p_object, const StringName &p_signal) {
	String text = "Signal \"" + String(p_signal) + "\" does not exist in " + p_object->get_class();
	const String asked_at = script_call_site();
	if (!asked_at.empty()) {
		text += ", connected at " + asked_at;
	}
	return text + "." + did_you_mean(p_signal, _signal_names(p_object));
}

// Whether the object has the signal as a class or a script signal (a user
// signal has its entry from the start). Asked with no lock of the object's
// held: the class registry and the script take locks of their own.
static bool _has_class_or_script_signal(const Object *p_object, const StringName &p_signal) {
	if (ClassDB::has_signal(p_object->get_class_name(), p_signal)) {
		return true;
	}
	const Ref<Script> scr = p_object->get_script();
	return scr.is_valid() && scr->has_script_signal(p_signal);
}

// A connection to a method its target lacks is told when it is made, with
// the script line that made it, not first when the signal comes (if ever).
static void _warn_if_no_method(const Object *p_source, const StringName &p_signal, const Object *p_target, const StringName &p_method) {
	if (!ProjectRunWarnings::is_enabled() || !ClassDB::class_exists(p_target->get_class_name()) || p_target->has_method(p_method)) {
		return;
	}
	String text = "Method \"" + String(p_method) + "\" does not exist in " + p_target->get_class();
	const Ref<Script> target_script = p_target->get_script();
	if (target_script.is_valid() && !target_script->get_path().empty()) {
		text += " (" + target_script->get_path() + ")";
	}
	text += ", connected to the signal \"" + String(p_signal) + "\" of " + p_source->get_class();
	const String asked_at = script_call_site();
	if (!asked_at.empty()) {
		text += " at " + asked_at;
	}
	List<MethodInfo> methods;
	p_target->get_method_list(&methods);
	Vector<String> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	text += "; the signal will not reach it." + did_you_mean(p_method, names);
	if (ProjectRunWarnings::first_time("missing method " + text)) {
		REPORT_WARNING(text);
	}
}

// A second connection of the same signal to the same method is refused; the
// report names both ends and the line that tried, since the first one
// (often a scene's, the second a script's) is not where the reader looks.
static String _connected_twice_text(const Object *p_source, const StringName &p_signal, const Object *p_target, const StringName &p_method) {
	String text = "Signal \"" + String(p_signal) + "\" of " + _signal_object_text(p_source) + " is already connected to the method \"" + String(p_method) + "\" of " + _signal_object_text(p_target);
	const String asked_at = script_call_site();
	if (!asked_at.empty()) {
		text += "; connected again at " + asked_at;
	}
	return text + ".";
}

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	FAIL_NULL_V(p_to_object, ERR_INVALID_PARAMETER);

	// What reads the class registry, scripts or the target's methods is
	// asked with no lock held: they take locks of their own, and a report
	// may run a handler.
	bool has_entry;
	{
		const SharedStateLock lock(this);
		has_entry = signal_map.has(p_signal);
	}
	if (!has_entry) {
		const bool signal_is_valid = _has_class_or_script_signal(this, p_signal);
		FAIL_IF_V_MSG(!signal_is_valid, ERR_INVALID_PARAMETER, _missing_signal_text(this, p_signal));
	}
	_warn_if_no_method(this, p_signal, p_to_object, p_to_method);

	Signal::Slot slot;
	slot.conn.source = this;
	slot.conn.target = p_to_object;
	slot.conn.method = p_to_method;
	slot.conn.signal = p_signal;
	slot.conn.flags = p_flags;
	slot.conn.binds = p_binds;
	slot.reference_count = 1;
	slot.target_home = p_to_object->home;
	// Only for a target whole and not being deleted: during construction
	// and destruction its class reads as one of its bases.
	const bool target_whole = p_to_object->class_name_ptr && p_to_object->predelete_state == 0;
	if (target_whole && p_to_object->_has_plain_call() && p_to_method != CoreStringNames::get_singleton()->free) {
		// The version first: a binding published after it invalidates this one.
		slot.methods_version = ClassDB::get_methods_version();
		slot.method_bind = ClassDB::get_method(p_to_object->get_class_name(), p_to_method);
	}

	const Signal::Target target(p_to_object->get_instance_id(), p_to_method);
	// Reported once the lock is let go, as every refusal of these calls:
	// the text reads both objects and the script line, and a report handler
	// may read the connections.
	bool connected_twice = false;
	{
		const SharedStateLock lock(this, p_to_object);
		Signal *s = signal_map.getptr(p_signal);
		if (!s) {
			// Checked above; another thread may have made the entry since.
			s = &signal_map[p_signal];
			s->name = p_signal;
		}
		_before_slots_change(s);
		if (Signal::Slot *existing = s->slot_map.getptr(target)) {
			if (p_flags & CONNECT_REFERENCE_COUNTED) {
				existing->reference_count++;
				if (existing->conn.flags & CONNECT_ONESHOT) {
					existing->one_shot.add_call();
				}
				return OK;
			}
			connected_twice = true;
		} else {
			if (p_flags & CONNECT_ONESHOT) {
				slot.one_shot.add_call();
			}
			slot.cE = p_to_object->connections.push_back(slot.conn);
			s->slot_map.insert(target, slot);
		}
	}
	if (connected_twice) {
		// In the words of the check made under the lock.
		REPORT_ERROR(String(_ERR_CONDITION_V_TEXT(s->slot_map.has(target), ERR_INVALID_PARAMETER)) + " " + _connected_twice_text(this, p_signal, p_to_object, p_to_method));
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	FAIL_NULL_V(p_to_object, false);
	const Signal::Target target(p_to_object->get_instance_id(), p_to_method);
	const Signal *s;
	{
		const SharedStateLock lock(this);
		s = signal_map.getptr(p_signal);
		if (s) {
			return s->slot_map.has(target);
		}
	}
	// A valid signal that nothing is connected to has no entry. The registry
	// and the script are asked, and the report made, with the lock let go.
	if (_has_class_or_script_signal(this, p_signal)) {
		return false;
	}
	FAIL_IF_V(!s, false);
	return false;
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	_disconnect(p_signal, p_to_object, p_to_method);
}

void Object::_disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force, bool p_one_shot) {
	FAIL_NULL(p_to_object);
	// Told once the lock is let go (declared first, it goes last): a
	// listener may connect anew or wait.
	struct TellLoss {
		StringName method;
		ObjectID target = 0;
		~TellLoss() {
			if (target) {
				ConnectionLoss::tell(method, target);
			}
		}
	} tell_loss;
	// The slot's bound values go once the lock is let go (declared before
	// it): the last handle of a Reference among them runs its teardown.
	Vector<Variant> binds_let_go;
	// The registry is read, and what is wrong reported, with the lock let
	// go: a class signal's entry lives only while it has slots (user and
	// script signals keep theirs).
	const bool class_signal = ClassDB::has_signal(get_class_name(), p_signal);
	Signal *s;
	Signal::Slot *slot = nullptr;
	bool no_slot = false;
	{
		const SharedStateLock lock(this, p_to_object);
		// A freed object's connections went as it was detached; its
		// destructors, run later, may still disconnect what they made.
		const bool detached = predelete_state == 5 || p_to_object->predelete_state == 5;
		// A one-shot slot's target whose free began on another thread since
		// the emission called it: its free dropped the slot under this lock.
		const bool target_freeing = p_one_shot && __atomic_load_n(&p_to_object->predelete_state, __ATOMIC_SEQ_CST) != 0;
		s = signal_map.getptr(p_signal);
		Signal::Target target(p_to_object->get_instance_id(), p_to_method);
		bool may_erase = true;
		if (s && s->slot_map.has(target)) {
			may_erase = _before_slots_change(s);
			// Null only for a refused copy of a shared table, reported below.
			slot = s->slot_map.getptr(target);
		} else if (detached || target_freeing) {
			return;
		} else {
			no_slot = s != nullptr;
		}
		if (slot) {
			if (!p_force) {
				slot->reference_count--;
				if (slot->reference_count > 0) {
					return;
				}
			}
			// Forced only while the target is being destroyed: it is not told.
			const bool told = !p_force && ConnectionLoss::is_watched(p_to_method);
			binds_let_go = slot->conn.binds;
			p_to_object->connections.erase(slot->cE);
			s->slot_map.erase(target);
			if (s->slot_map.empty() && class_signal && may_erase) {
				last_emitted.store(nullptr, std::memory_order_relaxed);
				signal_map.erase(p_signal);
			}
			if (told) {
				tell_loss.method = target.method;
				tell_loss.target = target._id;
			}
			return;
		}
	}
	FAIL_IF(!s);
	if (no_slot) {
		FAIL_NOW();
	}
	FAIL_NULL(slot);
}

// Listings.

void Object::get_signal_list(List<MethodInfo> *p_signals) const {
	if (!script.is_null()) {
		Ref<Script> scr = script;
		if (scr.is_valid()) {
			scr->get_script_signal_list(p_signals);
		}
	}

	ClassDB::get_signal_list(get_class_name(), p_signals);

	const SharedStateLock lock(this);
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal &s = signal_map.get(*S);
		if (s.user.name != "") {
			p_signals->push_back(s.user);
		}
	}
}

Array Object::_get_signal_list() const {
	List<MethodInfo> signal_list;
	get_signal_list(&signal_list);

	Array ret;
	for (List<MethodInfo>::Element *E = signal_list.front(); E; E = E->next()) {
		ret.push_back(Dictionary(E->get()));
	}
	return ret;
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	const SharedStateLock lock(this);
	const Signal *s = signal_map.getptr(p_signal);
	if (!s) {
		return;
	}
	const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = s->slot_map.get_array();
	for (int i = 0; i < s->slot_map.array_size(); i++) {
		if (slots[i].live) {
			p_connections->push_back(slots[i].value.conn);
		}
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	const SharedStateLock lock(this);
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal &s = signal_map.get(*S);
		const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = s.slot_map.get_array();
		for (int i = 0; i < s.slot_map.array_size(); i++) {
			if (slots[i].live) {
				p_connections->push_back(slots[i].value.conn);
			}
		}
	}
}

bool Object::has_persistent_signal_connections() const {
	const SharedStateLock lock(this);
	const StringName *S = nullptr;
	while ((S = signal_map.next(S))) {
		const Signal &s = signal_map.get(*S);
		const LazyVMap<Signal::Target, Signal::Slot>::Pair *slots = s.slot_map.get_array();
		for (int i = 0; i < s.slot_map.array_size(); i++) {
			if (slots[i].live && (slots[i].value.conn.flags & CONNECT_PERSIST)) {
				return true;
			}
		}
	}
	return false;
}

void Object::get_signals_connected_to_this(List<Connection> *p_connections) const {
	const SharedStateLock lock(this);
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		p_connections->push_back(E->get());
	}
}

Array Object::_get_signal_connection_list(const String &p_signal) const {
	List<Connection> conns;
	get_all_signal_connections(&conns);

	Array ret;
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.signal == p_signal) {
			Dictionary rc;
			rc["signal"] = c.signal;
			rc["method"] = c.method;
			rc["source"] = c.source;
			rc["target"] = c.target;
			Array binds;
			for (int i = 0; i < c.binds.size(); i++) {
				binds.push_back(c.binds[i]);
			}
			rc["binds"] = binds;
			rc["flags"] = c.flags;
			ret.push_back(rc);
		}
	}
	return ret;
}

Array Object::_get_incoming_connections() const {
	Array ret;
	const SharedStateLock lock(this);
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		Dictionary conn_data;
		conn_data["source"] = E->get().source;
		conn_data["signal_name"] = E->get().signal;
		conn_data["method_name"] = E->get().method;
		ret.push_back(conn_data);
	}
	return ret;
}
