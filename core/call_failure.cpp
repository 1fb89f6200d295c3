/*
 * Carries the details of a failed call outward to a caller that receives only a CallError. Each
 * thread has one note, which the two note functions fill and take() empties. The note is addressed
 * to an outer call by object id, method name and error kind, and describes the call that really
 * failed, which may lie deeper. text() turns the details taken into a message.
 */
#include "core/call_failure.h"

#include "core/object.h"
#include "core/ustring.h"

#include <string>

namespace {

// Plain values and a std string, so that a note left when a thread ends
// needs nothing of the engine to go.
struct CallFailureNote {
	bool set = false;
	// The call the note is for.
	ObjectID outer_id = 0;
	std::string outer_method;
	Variant::CallError::Error error = Variant::CallError::CALL_OK;
	// What it says.
	bool reported = false;
	ObjectID base_id = 0;
	std::string method;
	int argument_count = 0;
	Variant::Type argument_type = Variant::NIL;
};

// One per thread, so no lock is needed, and a newer failure on the same thread overwrites an older
// one.
thread_local CallFailureNote call_failure_note;

std::string call_failure_text_of(const StringName &p_name) {
	return String(p_name).utf8().get_data();
}

bool call_failure_note_names(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error) {
	// The method text is compared last because building it converts the name; with no note set,
	// that work is skipped. The refused argument's index is not part of the match.
	return call_failure_note.set && call_failure_note.outer_id == p_base && call_failure_note.error == p_error.error && call_failure_note.outer_method == call_failure_text_of(p_method);
}

} // namespace

void CallFailure::note_reported(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error) {
	call_failure_note.set = true;
	call_failure_note.outer_id = p_base;
	call_failure_note.outer_method = call_failure_text_of(p_method);
	call_failure_note.error = p_error.error;
	call_failure_note.reported = true;
	// The reported call is both the one addressed and the one described.
	call_failure_note.base_id = p_base;
	call_failure_note.method = call_failure_note.outer_method;
	call_failure_note.argument_count = 0;
	call_failure_note.argument_type = Variant::NIL;
}

void CallFailure::note_passed_on(ObjectID p_outer, const char *p_outer_method, ObjectID p_base, const StringName &p_method, const Variant **p_args, int p_argcount, const Variant::CallError &p_error) {
	// If the note already answers for the inner call, its description is kept and only the address
	// moves outward. Say A calls B and B calls C, which fails: B's pass-on describes C, then A's
	// finds the note addressed to B and readdresses it to A, still describing C.
	if (!call_failure_note_names(p_base, p_method, p_error)) {
		call_failure_note.set = true;
		call_failure_note.reported = false;
		call_failure_note.base_id = p_base;
		call_failure_note.method = call_failure_text_of(p_method);
		call_failure_note.argument_count = p_argcount;
		// The index is checked before p_args is read: with two arguments only 0 and 1 pass, and
		// otherwise the type stays NIL.
		const bool refused_one = p_error.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT && p_args && p_error.argument >= 0 && p_error.argument < p_argcount;
		call_failure_note.argument_type = refused_one ? p_args[p_error.argument]->get_type() : Variant::NIL;
	}
	call_failure_note.outer_id = p_outer;
	call_failure_note.outer_method = p_outer_method;
	call_failure_note.error = p_error.error;
}

bool CallFailure::take(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error, CallFailure &r_failure) {
	if (!call_failure_note.set) {
		return false;
	}
	const bool ours = call_failure_note_names(p_base, p_method, p_error);
	// Cleared even when it does not match, so that a stale note cannot be taken for a later call.
	// The match comes first because it needs the set mark.
	call_failure_note.set = false;
	if (!ours) {
		return false;
	}
	r_failure.reported = call_failure_note.reported;
	r_failure.base_id = call_failure_note.base_id;
	r_failure.method = StringName(String::utf8(call_failure_note.method.c_str()));
	r_failure.argument_count = call_failure_note.argument_count;
	r_failure.argument_type = call_failure_note.argument_type;
	return true;
}

bool CallFailure::was_reported(ObjectID p_base, const StringName &p_method, const Variant::CallError &p_error) {
	CallFailure failure;
	// Asking uses up the note: a second call for the same failure gives false.
	return take(p_base, p_method, p_error, failure) && failure.reported;
}

String CallFailure::text(const Variant::CallError &p_error) const {
	// The note holds an id, not a pointer, since the object may have been freed after the call
	// failed.
	Object *base = ObjectDB::get_instance(base_id);
	if (!base) {
		return "'" + String(method) + "': Instance is null";
	}
	// The text reads only the refused argument's type: one value of that
	// type stands for every argument.
	Variant::CallError ce;
	const Variant stand_in = Variant::construct(argument_type, nullptr, 0, ce);
	Vector<const Variant *> args;
	FAIL_IF_V(args.resize(argument_count) != OK, String());
	for (int i = 0; i < argument_count; i++) {
		args.ptrw()[i] = &stand_in;
	}
	return Variant::get_call_error_text(base, method, argument_count ? args.ptrw() : nullptr, argument_count, p_error);
}
