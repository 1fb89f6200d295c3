#pragma once

// The script of the free tests: a game's handler that frees something in
// the middle of the engine's own work (a measure, a layout, a signal, an
// opening). It answers one method, or hears one notice, and when armed
// frees the victim once, or runs an action instead.

#include "core/object_db.h"
#include "scene/main/node.h"
#include "support/test_script.h"

#include <functional>

namespace tandu_test {

// The victim may be the very object the script is on: freeing it deletes
// this instance too, so nothing of it is touched after the free.
class FreeingStubInstance : public StubScriptInstance {
public:
	// The method answered, and with what; none while empty.
	StringName method;
	Variant answer;
	// A notice heard as a call would be; none at -1.
	int notice = -1;
	// Arms itself once its object is ready (its first answers come before).
	bool arm_on_ready = false;

	bool armed = false;
	ObjectID victim = 0;
	// Run instead of the free when set.
	std::function<void()> action;
	// Calls and notices heard, armed or not.
	int calls = 0;

	FreeingStubInstance(const StringName &p_method = StringName(), const Variant &p_answer = Variant()) :
			method(p_method), answer(p_answer) {}

	bool has_method(const StringName &p_method) const override { return method != StringName() && p_method == method; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		// Taken first: the free may delete this instance.
		const Variant result = answer;
		fire();
		return result;
	}
	void notification(int p_notification) override {
		if (arm_on_ready && p_notification == Node::NOTIFICATION_READY) {
			armed = true;
		} else if (p_notification == notice) {
			fire();
		}
	}

private:
	void fire() {
		calls++;
		if (!armed) {
			return;
		}
		armed = false;
		if (action) {
			action();
		} else {
			memdelete(ObjectDB::get_instance(victim));
		}
	}
};

} // namespace tandu_test
