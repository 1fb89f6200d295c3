// A suspended call: what a `yield` hands its caller, and the resuming.
#include "modules/rovozazu/rovozazu_function.h"

#include "core/class_db.h"
#include "core/connection_loss.h"
#include "core/in_turn.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"

ROVozazuFunctionState::ROVozazuFunctionState() {
}

ROVozazuFunctionState::~ROVozazuFunctionState() {
	// A call that never went on still owns its frame.
	Variant *stack = (Variant *)call_state.frame_bytes.ptrw();
	for (int i = 0; i < call_state.stack_size; i++) {
		stack[i].~Variant();
	}
	// Nor will its chain complete. Those waiting on this very state hear of
	// it as it goes (connection_lost); those waiting on the chain's first
	// state, which may live on in their frames, are dropped here.
	if (function && chain_head.is_valid()) {
		Ref<ROVozazuFunctionState> head = chain_head;
		chain_head = Ref<ROVozazuFunctionState>();
		_drop_waiters(head.ptr());
	}
}

bool ROVozazuFunctionState::is_valid(bool p_extended_check) const {
	// A function freed with its script (generation gone) can never go on.
	if (!function || !ROVozazuFunction::is_alive(function_generation)) {
		return false;
	}
	// Only the extended check asks after the instance the call ran on.
	if (!p_extended_check) {
		return true;
	}
	if (call_state.instance_gone) {
		return false;
	}
	if (call_state.owner_id) {
		Object *owner = ObjectDB::get_instance(call_state.owner_id);
		if (!owner) {
			return false;
		}
		// The owner must still carry the very instance the call ran on, not
		// a newer one made at its address (the script taken off and set
		// again).
		ScriptInstance *si = owner->get_script_instance();
		if (!si || si != (ScriptInstance *)call_state.instance || si->get_language() != ROVozazuLanguage::get_singleton()) {
			return false;
		}
		return static_cast<ROVozazuInstance *>(si)->get_serial() == call_state.instance_serial;
	}
	return true;
}

void ROVozazuFunctionState::_finish(const Variant &p_result) {
	bool completed = true;
	if (p_result.get_type() == Variant::OBJECT) {
		ROVozazuFunctionState *gfs = Object::cast_to<ROVozazuFunctionState>(p_result);
		if (gfs && gfs->function == function) {
			completed = false;
			gfs->chain_head = chain_head.is_valid() ? chain_head : Ref<ROVozazuFunctionState>(this);
		}
	}
	function = nullptr;
	call_state.resume_value = Variant();
	if (completed) {
		if (chain_head.is_valid()) {
			chain_head->emit_signal("completed", p_result);
		} else {
			emit_signal("completed", p_result);
		}
	}
}

bool ROVozazuFunctionState::_owner_gone() const {
	return call_state.owner_id && !ObjectDB::get_instance(call_state.owner_id);
}

void ROVozazuFunctionState::_refuse() {
	REPORT_ERROR("Resumed function '" + String(function_name) + "' after yield, but its class or instance is gone.");
	_let_go();
}

// A state that lets go disconnects the calls waiting on it, which then let
// go themselves: in turn, not nested.
void ROVozazuFunctionState::_let_go() {
	InTurn<ROVozazuFunctionState>::run(this, &ROVozazuFunctionState::_let_go_of_own);
}

void ROVozazuFunctionState::_let_go_of_own() {
	if (!function) {
		// Queued twice, or continued meanwhile.
		return;
	}
	function = nullptr;
	// The frame is marked empty before its values go, as freeing one may
	// run code that reaches this state.
	const int slots = call_state.stack_size;
	call_state.stack_size = 0;
	Variant *stack = (Variant *)call_state.frame_bytes.ptrw();
	for (int i = 0; i < slots; i++) {
		stack[i].~Variant();
	}
	call_state.frame_bytes = Vector<uint8_t>();
	call_state.saved_self = Variant();
	call_state.resume_value = Variant();
	call_state.script = Ref<ROVozazu>();
	// The chain will never complete, so whoever waits for it waits for
	// good: they are disconnected, and the calls among them let go in turn
	// (connection_lost), as a waiter's frame may hold this state (a cycle
	// that nothing else would break).
	Ref<ROVozazuFunctionState> head = chain_head.is_valid() ? chain_head : Ref<ROVozazuFunctionState>(this);
	chain_head = Ref<ROVozazuFunctionState>();
	_drop_waiters(head.ptr());
}

void ROVozazuFunctionState::_drop_waiters(ROVozazuFunctionState *p_head) {
	const StringName completed = StringName("completed");
	List<Object::Connection> waiters;
	p_head->get_signal_connection_list(completed, &waiters);
	// By id: dropping one waiter may free another.
	Vector<Pair<ObjectID, StringName>> targets;
	for (const List<Object::Connection>::Element *E = waiters.front(); E; E = E->next()) {
		targets.push_back(Pair<ObjectID, StringName>(E->get().target->get_instance_id(), E->get().method));
	}
	for (int i = 0; i < targets.size(); i++) {
		Object *target = ObjectDB::get_instance(targets[i].first);
		if (target && p_head->is_connected(completed, target, targets[i].second)) {
			p_head->disconnect(completed, target, targets[i].second);
		}
	}
}

void ROVozazuFunctionState::connection_lost(ObjectID p_state) {
	ROVozazuFunctionState *state = Object::cast_to<ROVozazuFunctionState>(ObjectDB::get_instance(p_state));
	// A state whose last count went is being destroyed, and lets go itself;
	// a running one has been continued already.
	if (!state || state->reference_get_count() == 0 || !state->function || state->running) {
		return;
	}
	// Another connection may still resume it.
	if (ConnectionLoss::still_connected(state, ROVozazuLanguage::get_singleton()->signal_callback_name)) {
		return;
	}
	if (state->_owner_gone()) {
		// It never goes on, yet stays as it is (a resume answers nil);
		// only the calls waiting on its chain let go, as nothing else would
		// break their hold on it and its hold on them.
		_drop_waiters(state->chain_head.is_valid() ? state->chain_head.ptr() : state);
		return;
	}
	state->_let_go();
}

Variant ROVozazuFunctionState::_resume(const Variant &p_arg, Variant::CallError &r_err) {
	if (running) {
		REPORT_ERROR("Resumed function '" + String(function_name) + "' after yield, but its call is still running.");
		return Variant();
	}
	if (_owner_gone()) {
		// Nothing to go on with, and nothing to say: the state stays filled
		// (an extended is_valid tells this case beforehand).
		return Variant();
	}
	if (!is_valid(true)) {
		// The function was recompiled or the script taken off the owner or
		// set on it anew: the instance the frame points at is gone, the call
		// cannot go on, and nothing it pointed at is touched.
		_refuse();
		return Variant();
	}
	// The call runs on the frame kept here, and may let go of the last
	// other count of this state (the variable that held it cleared).
	const Ref<ROVozazuFunctionState> keep = Ref<ROVozazuFunctionState>(this);
	call_state.resume_value = p_arg;
	running = true;
	Variant ret = function->call(nullptr, nullptr, 0, r_err, &call_state);
	running = false;
	_finish(ret);
	return ret;
}

Variant ROVozazuFunctionState::resume(const Variant &p_arg) {
	FAIL_IF_V(!function, Variant());
	Variant::CallError err;
	return _resume(p_arg, err);
}

Variant ROVozazuFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (_owner_gone()) {
		return Variant(); // As a resume by hand: nil, the state unchanged.
	}
	r_error.error = Variant::CallError::CALL_OK;
	FAIL_IF_V(!function, Variant());
	if (p_argcount == 0) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return Variant();
	}
	Variant arg;
	if (p_argcount == 2) {
		arg = *p_args[0];
	} else if (p_argcount > 2) {
		Array extra;
		for (int i = 0; i < p_argcount - 1; i++) {
			extra.push_back(*p_args[i]);
		}
		arg = extra;
	}
	Ref<ROVozazuFunctionState> self = *p_args[p_argcount - 1];
	if (self.is_null()) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argcount - 1;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	return _resume(arg, r_error);
}

void ROVozazuFunctionState::_bind_methods() {
	ClassDB::bind_method("resume", &ROVozazuFunctionState::resume, Variant());
	ClassDB::bind_method("is_valid", &ROVozazuFunctionState::is_valid, false);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &ROVozazuFunctionState::_signal_callback, MethodInfo("_signal_callback"));
	ADD_SIGNAL(MethodInfo("completed", PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | 0x80000)));
}
