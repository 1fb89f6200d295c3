#pragma once

// A script whose methods are C++ functions, for the resource tests: a loader
// or saver "written in script" is a plain engine object carrying one.

#include "core/script_language.h"
#include "support/test_script.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tandu_test {

class FunctionScript : public tandu_test::StubScript {
	TDCLASS(FunctionScript, tandu_test::StubScript);

public:
	typedef std::function<Variant(const std::vector<Variant> &)> Method;
	std::map<std::string, Method> methods;
	StringName base_type;
	// Every call made, as "name:argc".
	std::vector<std::string> calls;

	bool can_instance() const override { return true; }
	ScriptInstance *instance_create(Object *p_this) override;
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	StringName get_instance_base_type() const override { return base_type; }
};

class FunctionScriptInstance : public tandu_test::StubScriptInstance {
public:
	Ref<FunctionScript> script;

	bool has_method(const StringName &p_method) const override { return script->methods.count(String(p_method).utf8().get_data()) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const std::string name = String(p_method).utf8().get_data();
		auto found = script->methods.find(name);
		if (found == script->methods.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		script->calls.push_back(name + ":" + std::to_string(p_argcount));
		std::vector<Variant> args;
		for (int i = 0; i < p_argcount; i++) {
			args.push_back(*p_args[i]);
		}
		r_error.error = Variant::CallError::CALL_OK;
		return found->second(args);
	}
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return script; }
};

inline ScriptInstance *FunctionScript::instance_create(Object *p_this) {
	FunctionScriptInstance *si = memnew(FunctionScriptInstance);
	si->script = Ref<FunctionScript>(this);
	return si;
}

} // namespace tandu_test
