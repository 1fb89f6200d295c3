#include "core/undo_redo.h"

#include "core/call_failure.h"
#include "core/class_db.h"
#include "core/os/os.h"

// Actions of one name created closer together than this merge, when their
// mode asks for it: consecutive small edits (a drag) become one step.
static const uint64_t MERGE_WINDOW_MSEC = 800;

void UndoRedo::_free_referenced(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}
	// A counted object that handles hold belongs to them: deleting it would
	// leave them dangling. The history's own handle (for a resource) goes
	// with its operation.
	Reference *ref = Object::cast_to<Reference>(obj);
	if (ref && ref->is_held_by_handles()) {
		return;
	}
	memdelete(obj);
}

void UndoRedo::_discard_redo() {
	if (current_action == actions.size() - 1) {
		return;
	}

	for (int i = current_action + 1; i < actions.size(); i++) {
		for (List<Operation>::Element *E = actions.write_proxy[i].do_ops.front(); E; E = E->next()) {
			if (E->get().type == Operation::TYPE_REFERENCE) {
				_free_referenced(E->get().object);
			}
		}
	}

	FAIL_IF(actions.resize(current_action + 1) != OK);
}

void UndoRedo::create_action(const String &p_name, MergeMode p_mode) {
	// The millisecond clock's low 32 bits, as the history keeps them.
	const uint32_t ticks = (uint32_t)OS::get_singleton()->get_ticks_msec();
	FAIL_IF(operations_running > 0);
	// A script may pass any number: one outside the modes would merge as
	// MERGE_ALL does, silently.
	const int mode = int(p_mode);
	if (mode < int(MERGE_DISABLE) || mode > int(MERGE_ALL)) {
		REPORT_ERROR("Unknown merge mode " + itos(mode) + " for the action \"" + p_name + "\"; it is not merged.");
		p_mode = MERGE_DISABLE;
	}

	if (action_level == 0) {
		_discard_redo();

		// The time since the last action in 32-bit arithmetic, so that the
		// window stays right when the tick count wraps (every 49.7 days).
		const bool recent = actions.size() && (uint32_t)(ticks - (uint32_t)actions[actions.size() - 1].last_tick) < MERGE_WINDOW_MSEC;
		if (p_mode != MERGE_DISABLE && recent && actions[actions.size() - 1].name == p_name) {
			// The last action counts as not done and takes the new operations.
			current_action = actions.size() - 2;

			if (p_mode == MERGE_ENDS) {
				// Its do side is replaced by the new recording's.
				List<Operation>::Element *E = actions.write_proxy[current_action + 1].do_ops.front();
				while (E) {
					if (E->get().type == Operation::TYPE_REFERENCE) {
						_free_referenced(E->get().object);
					}
					E = E->next();
					actions.write_proxy[current_action + 1].do_ops.pop_front();
				}
			}

			actions.write_proxy[actions.size() - 1].last_tick = ticks;
			merge_mode = p_mode;
		} else {
			Action new_action;
			new_action.name = p_name;
			new_action.last_tick = ticks;
			actions.push_back(new_action);
			merge_mode = MERGE_DISABLE;
		}
	}

	action_level++;
}

void UndoRedo::_add_operation(Object *p_object, Operation &p_op, bool p_undo) {
	Resource *res = Object::cast_to<Resource>(p_object);
	if (res) {
		p_op.resref = Ref<Resource>(res);
	}
	p_op.object = p_object->get_instance_id();
	Action &action = actions.write_proxy[current_action + 1];
	if (p_undo) {
		action.undo_ops.push_back(p_op);
	} else {
		action.do_ops.push_back(p_op);
	}
}

void UndoRedo::add_do_method(Object *p_object, const String &p_method, VARIANT_ARG_DECLARE) {
	const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	Operation op;
	op.type = Operation::TYPE_METHOD;
	op.name = p_method;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		op.args[i] = *argptr[i];
	}
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_method(Object *p_object, const String &p_method, VARIANT_ARG_DECLARE) {
	const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	// A merged action keeps the undo side of its first recording.
	if (merge_mode == MERGE_ENDS) {
		return;
	}

	Operation op;
	op.type = Operation::TYPE_METHOD;
	op.name = p_method;
	for (int i = 0; i < VARIANT_ARG_MAX; i++) {
		op.args[i] = *argptr[i];
	}
	_add_operation(p_object, op, true);
}

void UndoRedo::add_do_property(Object *p_object, const String &p_property, const Variant &p_value) {
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	Operation op;
	op.type = Operation::TYPE_PROPERTY;
	op.name = p_property;
	op.args[0] = p_value;
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_property(Object *p_object, const String &p_property, const Variant &p_value) {
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	if (merge_mode == MERGE_ENDS) {
		return;
	}

	Operation op;
	op.type = Operation::TYPE_PROPERTY;
	op.name = p_property;
	op.args[0] = p_value;
	_add_operation(p_object, op, true);
}

void UndoRedo::add_do_reference(Object *p_object) {
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	Operation op;
	op.type = Operation::TYPE_REFERENCE;
	_add_operation(p_object, op, false);
}

void UndoRedo::add_undo_reference(Object *p_object) {
	FAIL_IF(p_object == NULL);
	FAIL_IF(action_level <= 0);
	FAIL_IF((current_action + 1) >= actions.size());

	if (merge_mode == MERGE_ENDS) {
		return;
	}

	Operation op;
	op.type = Operation::TYPE_REFERENCE;
	_add_operation(p_object, op, true);
}

bool UndoRedo::is_commiting_action() const {
	return commit_depth > 0;
}

void UndoRedo::commit_action() {
	FAIL_IF(action_level <= 0);
	action_level--;
	if (action_level > 0) {
		return; // An inner commit only closes its level.
	}

	commit_depth++;
	if ((current_action + 1) < actions.size() && _redo_next() == Went::FREED) {
		return; // Freed by one of its own methods.
	}
	commit_depth--;

	if (callback && actions.size() > 0) {
		callback(callback_ud, actions[actions.size() - 1].name);
	}
}

Went UndoRedo::_process_operation_list(List<Operation>::Element *E) {
	// Only one side runs at a time: undo and redo are refused meanwhile.
	// An operation may free this history: the run stops there, and the
	// count it leaves raised tells the destructor, which waits for the
	// scope's end, that the side was cut short.
	const CallOutScope scope(this);
	operations_running++;

	for (; E; E = E->next()) {
		Operation &op = E->get();

		Object *obj = ObjectDB::get_instance(op.object);
		if (!obj) {
			// Freed since it was recorded.
			continue;
		}
		// The call may free its object, a Reference too: what follows it
		// (the error text, the callbacks) reads it only while held.
		const CallOutScope op_scope(obj);

		switch (op.type) {
			case Operation::TYPE_METHOD: {
				// The argument list ends at the first nil value.
				const Variant *argptrs[VARIANT_ARG_MAX];
				int argc = 0;
				for (int i = 0; i < VARIANT_ARG_MAX; i++) {
					if (op.args[i].get_type() == Variant::NIL) {
						break;
					}
					argptrs[i] = &op.args[i];
					argc++;
				}

				Variant::CallError ce;
				obj->call(op.name, (const Variant **)argptrs, argc, ce);
				if (scope.freed()) {
					return Went::FREED; // Nothing of this object may be touched.
				}
				if (ce.error != Variant::CallError::CALL_OK && !CallFailure::was_reported(op.object, op.name, ce)) {
					REPORT_ERROR("Error calling method from UndoRedo: " + Variant::get_call_error_text(obj, op.name, (const Variant **)argptrs, argc, ce));
				}

				if (method_callback) {
					method_callback(method_callbck_ud, obj, op.name, op.args[0], op.args[1], op.args[2], op.args[3], op.args[4]);
				}
			} break;
			case Operation::TYPE_PROPERTY: {
				obj->set(op.name, op.args[0]);
				if (!scope.freed() && property_callback) {
					property_callback(prop_callback_ud, obj, op.name, op.args[0]);
				}
			} break;
			case Operation::TYPE_REFERENCE: {
			} break;
		}
		if (scope.freed()) {
			return Went::FREED;
		}
	}

	operations_running--;
	return Went::ON;
}

Went UndoRedo::_redo_next() {
	current_action++;
	if (_process_operation_list(actions.write_proxy[current_action].do_ops.front()) == Went::FREED) {
		return Went::FREED;
	}
	version++;
	return Went::ON;
}

bool UndoRedo::redo() {
	FAIL_IF_V(action_level > 0, false);
	FAIL_IF_V(operations_running > 0, false);

	if ((current_action + 1) >= actions.size()) {
		return false; // Nothing to redo.
	}
	// Done, also when one of its own methods freed this history.
	static_cast<void>(_redo_next());
	return true;
}

bool UndoRedo::undo() {
	FAIL_IF_V(action_level > 0, false);
	FAIL_IF_V(operations_running > 0, false);
	if (current_action < 0) {
		return false; // Nothing to undo.
	}
	if (_process_operation_list(actions.write_proxy[current_action].undo_ops.front()) == Went::FREED) {
		return true; // Freed by one of its own methods.
	}
	current_action--;
	version--;

	return true;
}

void UndoRedo::clear_history(bool p_increase_version) {
	FAIL_IF(action_level > 0);
	FAIL_IF(operations_running > 0);
	_discard_redo();

	// The actions drop off the old end one after the other, each ending the
	// lives its undo references name, and then go at once: removing the
	// first one each time moved all the rest, quadratic in the history's
	// length (a long game's history took minutes).
	for (int i = 0; i < actions.size(); i++) {
		for (const List<Operation>::Element *E = actions[i].undo_ops.front(); E; E = E->next()) {
			if (E->get().type == Operation::TYPE_REFERENCE) {
				_free_referenced(E->get().object);
			}
		}
	}
	actions.clear();
	current_action = -1;

	if (p_increase_version) {
		version++;
	}
}

String UndoRedo::get_current_action_name() const {
	FAIL_IF_V(action_level > 0, "");
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

uint64_t UndoRedo::get_version() const {
	return version;
}

void UndoRedo::set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud) {
	callback = p_callback;
	callback_ud = p_ud;
}

void UndoRedo::set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud) {
	method_callback = p_method_callback;
	method_callbck_ud = p_ud;
}

void UndoRedo::set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud) {
	property_callback = p_property_callback;
	prop_callback_ud = p_ud;
}

UndoRedo::~UndoRedo() {
	// Freed by a method of a side it ran, which stopped there: the history
	// goes without ending the lives its references name, as which of them
	// that side would still have touched is not known.
	if (operations_running > 0) {
		return;
	}
	// An action still open is reported, and the history released without
	// ending the lives of the objects its references name.
	if (REPORT_IF(action_level > 0)) {
		return;
	}
	clear_history();
}

Variant UndoRedo::_add_method(bool p_undo, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 2) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return Variant();
	}

	if (p_args[0]->get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}

	if (p_args[1]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 1;
		r_error.expected = Variant::STRING;
		return Variant();
	}

	r_error.error = Variant::CallError::CALL_OK;

	Object *object = *p_args[0];
	String method = *p_args[1];

	// At most five values after the method; extra ones are ignored.
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < MIN(VARIANT_ARG_MAX, p_argcount - 2); ++i) {
		v[i] = *p_args[i + 2];
	}

	if (p_undo) {
		add_undo_method(object, method, v[0], v[1], v[2], v[3], v[4]);
	} else {
		add_do_method(object, method, v[0], v[1], v[2], v[3], v[4]);
	}
	return Variant();
}

Variant UndoRedo::_add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method(false, p_args, p_argcount, r_error);
}

Variant UndoRedo::_add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _add_method(true, p_args, p_argcount, r_error);
}

void UndoRedo::_bind_methods() {
	ClassDB::bind_method("create_action", &UndoRedo::create_action, MERGE_DISABLE);
	ClassDB::bind_method("commit_action", &UndoRedo::commit_action);
	ClassDB::bind_method("is_commiting_action", &UndoRedo::is_commiting_action);

	{
		MethodInfo mi;
		mi.name = "add_do_method";
		mi.args.push_back(PropertyInfo(Variant::OBJECT, "object"));
		mi.args.push_back(PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_do_method", &UndoRedo::_add_do_method, mi);
	}
	{
		MethodInfo mi;
		mi.name = "add_undo_method";
		mi.args.push_back(PropertyInfo(Variant::OBJECT, "object"));
		mi.args.push_back(PropertyInfo(Variant::STRING, "method"));
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "add_undo_method", &UndoRedo::_add_undo_method, mi);
	}

	ClassDB::bind_method("add_do_property", &UndoRedo::add_do_property);
	ClassDB::bind_method("add_undo_property", &UndoRedo::add_undo_property);
	ClassDB::bind_method("add_do_reference", &UndoRedo::add_do_reference);
	ClassDB::bind_method("add_undo_reference", &UndoRedo::add_undo_reference);
	ClassDB::bind_method("clear_history", &UndoRedo::clear_history, true);
	ClassDB::bind_method("get_current_action_name", &UndoRedo::get_current_action_name);
	ClassDB::bind_method("get_version", &UndoRedo::get_version);
	ClassDB::bind_method("redo", &UndoRedo::redo);
	ClassDB::bind_method("undo", &UndoRedo::undo);

	BIND_ENUM_CONSTANT(MERGE_DISABLE);
	BIND_ENUM_CONSTANT(MERGE_ENDS);
	BIND_ENUM_CONSTANT(MERGE_ALL);
}
