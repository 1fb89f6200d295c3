#include "core/os/main_loop.h"

#include "core/script_language.h"

void MainLoop::_bind_methods() {
}

// Calls the attached script's method, if there is a script; a script that
// lacks the method is no error.
static Variant _script_call(Object *p_object, const char *p_method, const Variant &p_arg = Variant(), bool p_has_arg = false) {
	ScriptInstance *instance = p_object->get_script_instance();
	if (!instance) {
		return Variant();
	}
	const Variant *args[1] = { &p_arg };
	Variant::CallError error;
	return instance->call(p_method, args, p_has_arg ? 1 : 0, error);
}

void MainLoop::input_event(const Ref<InputEvent> &p_event) {
	_script_call(this, "_input_event", p_event, true);
}

void MainLoop::input_text(const String &p_text) {
	_script_call(this, "_input_text", p_text, true);
}

void MainLoop::init() {
	_script_call(this, "_initialize");
}

bool MainLoop::iteration(float p_time) {
	return _script_call(this, "_iteration", p_time, true);
}

bool MainLoop::idle(float p_time) {
	return _script_call(this, "_idle", p_time, true);
}

void MainLoop::finish() {
	if (!get_script_instance()) {
		return;
	}
	_script_call(this, "_finalize");
	set_script(RefPtr());
}
