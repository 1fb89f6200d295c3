#include "modules/visual_script/visual_script_function_state.h"

#include "core/class_db.h"
#include "core/connection_loss.h"
#include "core/in_turn.h"
#include "core/object_db.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"

void VisualScriptFunctionState::connect_to_signal(Object *p_obj, const String &p_signal, Array p_binds) {
	FAIL_NULL(p_obj);
	Vector<Variant> binds;
	for (int i = 0; i < p_binds.size(); i++) {
		binds.push_back(p_binds[i]);
	}
	// The bound reference keeps this state alive until the signal fires.
	binds.push_back(Ref<VisualScriptFunctionState>(this));
	p_obj->connect(p_signal, this, "_signal_callback", binds, CONNECT_ONESHOT);
}

bool VisualScriptFunctionState::is_valid() const {
	return function != StringName();
}

Variant VisualScriptFunctionState::_resume(const Array &p_args, Variant::CallError &r_error) {
	// By serial, not address: the owner may have a newer instance where the
	// suspended one was.
	FAIL_IF_V_MSG(!VisualScriptInstance::lives(instance, owner_id, instance_serial) || !ObjectDB::get_instance(script_id), Variant(), String("the object or the script of the suspended visual script function \"") + String(function) + "\" is gone");
	Variant *variant_stack = (Variant *)frame_copy.ptrw();
	variant_stack[working_memory_slot] = p_args;
	StringName resumed = function;
	// Spent before the loop runs: the loop destroys the frame's variants
	// (or moves them into a new state), and a yield inside it may hand this
	// state's frame back to the caller.
	function = StringName();
	Vector<uint8_t> frame = frame_copy;
	frame_copy = Vector<uint8_t>();
	return instance->_call_internal(resumed, frame.ptrw(), frame.size(), node, flow_position, pass, true, r_error);
}

// A frame's variants may hold the last count of the source another call
// waits on, whose loss lets that call go too: in turn, not nested.
void VisualScriptFunctionState::_let_go() {
	InTurn<VisualScriptFunctionState>::run(this, &VisualScriptFunctionState::_let_go_of_own);
}

void VisualScriptFunctionState::_let_go_of_own() {
	if (function == StringName()) {
		// Queued twice, or continued meanwhile.
		return;
	}
	// Spent before its variants go, as freeing one may run code that
	// reaches this state.
	function = StringName();
	Vector<uint8_t> frame = frame_copy;
	frame_copy = Vector<uint8_t>();
	Variant *variant_stack = (Variant *)frame.ptrw();
	for (int i = 0; i < variant_slots && (i + 1) * int(sizeof(Variant)) <= frame.size(); i++) {
		variant_stack[i].~Variant();
	}
}

void VisualScriptFunctionState::connection_lost(ObjectID p_state) {
	VisualScriptFunctionState *state = Object::cast_to<VisualScriptFunctionState>(ObjectDB::get_instance(p_state));
	// A state whose last count went is being destroyed, and lets go itself;
	// a spent one has nothing left (a running one is spent already).
	if (!state || state->reference_get_count() == 0 || state->function == StringName()) {
		return;
	}
	// Another connection may still resume it.
	if (ConnectionLoss::still_connected(state, VisualScriptLanguage::get_singleton()->signal_callback)) {
		return;
	}
	state->_let_go();
}

Variant VisualScriptFunctionState::resume(Array p_args) {
	FAIL_IF_V(function == StringName(), Variant());
	Variant::CallError ce;
	return _resume(p_args, ce);
}

Variant VisualScriptFunctionState::_signal_callback(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	FAIL_IF_V(function == StringName(), Variant());
	r_error.error = Variant::CallError::CALL_OK;
	if (p_argcount < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return Variant();
	}
	Ref<VisualScriptFunctionState> self = *p_args[p_argcount - 1];
	if (self.is_null()) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = p_argcount - 1;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	Array args;
	for (int i = 0; i < p_argcount - 1; i++) {
		args.push_back(*p_args[i]);
	}
	return _resume(args, r_error);
}

void VisualScriptFunctionState::_bind_methods() {
	ClassDB::bind_method("connect_to_signal", &VisualScriptFunctionState::connect_to_signal);
	ClassDB::bind_method("resume", &VisualScriptFunctionState::resume, Array());
	ClassDB::bind_method("is_valid", &VisualScriptFunctionState::is_valid);
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "_signal_callback", &VisualScriptFunctionState::_signal_callback, MethodInfo("_signal_callback"));
}

VisualScriptFunctionState::~VisualScriptFunctionState() {
	if (function != StringName() && frame_copy.size()) {
		// Never resumed: the suspended call's variants are still ours.
		Variant *variant_stack = (Variant *)frame_copy.ptrw();
		for (int i = 0; i < variant_slots; i++) {
			variant_stack[i].~Variant();
		}
	}
}
