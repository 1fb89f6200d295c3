#include "modules/visual_script/visual_script_nodes.h"

#include "core/class_db.h"
#include "modules/visual_script/visual_script_language.h"

String visual_script_type_list_hint() {
	String hint = "Any";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += "," + Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

// The entry node.

// The argument index of an "argument_<n>/..." property, from 0.
static int _function_argument_index(const String &p_name) {
	return p_name.get_slicec('_', 1).get_slicec('/', 0).to_int() - 1;
}

bool VisualScriptFunction::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "argument_count") {
		int new_argc = p_value;
		int argc = arguments.size();
		if (argc == new_argc) {
			return true;
		}
		arguments.resize(new_argc);
		for (int i = argc; i < arguments.size(); i++) {
			arguments.write_proxy[i].name = "arg" + itos(i + 1);
			arguments.write_proxy[i].type = Variant::NIL;
		}
		ports_changed_notify();
		return true;
	}
	if (name.begins_with("argument_")) {
		int idx = _function_argument_index(name);
		FAIL_INDEX_V(idx, arguments.size(), false);
		String what = name.get_slice("/", 1);
		if (what == "type") {
			int type = p_value;
			arguments.write_proxy[idx].type = (type >= 0 && type < Variant::VARIANT_MAX) ? Variant::Type(type) : Variant::NIL;
			ports_changed_notify();
			return true;
		}
		if (what == "name") {
			arguments.write_proxy[idx].name = p_value;
			ports_changed_notify();
			return true;
		}
		return false;
	}
	if (name == "stack/stackless") {
		set_stack_less(p_value);
		return true;
	}
	if (name == "stack/size") {
		stack_size = p_value;
		return true;
	}
	if (name == "rpc/mode") {
		rpc_mode = MultiplayerAPI::RPCMode(int(p_value));
		return true;
	}
	if (name == "sequenced/sequenced") {
		sequenced = p_value;
		ports_changed_notify();
		return true;
	}
	return false;
}

bool VisualScriptFunction::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "argument_count") {
		r_ret = arguments.size();
		return true;
	}
	if (name.begins_with("argument_")) {
		int idx = _function_argument_index(name);
		FAIL_INDEX_V(idx, arguments.size(), false);
		String what = name.get_slice("/", 1);
		if (what == "type") {
			r_ret = arguments[idx].type;
			return true;
		}
		if (what == "name") {
			r_ret = arguments[idx].name;
			return true;
		}
		return false;
	}
	if (name == "stack/stackless") {
		r_ret = stack_less;
		return true;
	}
	if (name == "stack/size") {
		r_ret = stack_size;
		return true;
	}
	if (name == "rpc/mode") {
		r_ret = rpc_mode;
		return true;
	}
	if (name == "sequenced/sequenced") {
		r_ret = sequenced;
		return true;
	}
	return false;
}

void VisualScriptFunction::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "argument_count", PROPERTY_HINT_RANGE, "0,256"));
	String types = visual_script_type_list_hint();
	for (int i = 0; i < arguments.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "argument_" + itos(i + 1) + "/type", PROPERTY_HINT_ENUM, types));
		p_list->push_back(PropertyInfo(Variant::STRING, "argument_" + itos(i + 1) + "/name"));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "sequenced/sequenced"));
	if (!stack_less) {
		p_list->push_back(PropertyInfo(Variant::INT, "stack/size", PROPERTY_HINT_RANGE, "1,100000"));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "stack/stackless"));
	p_list->push_back(PropertyInfo(Variant::INT, "rpc/mode", PROPERTY_HINT_ENUM, "Disabled,Remote,Master,Puppet,Remote Sync,Master Sync,Puppet Sync"));
}

PropertyInfo VisualScriptFunction::get_input_value_port_info(int p_idx) const {
	FAIL_NOW_V(PropertyInfo());
}

PropertyInfo VisualScriptFunction::get_output_value_port_info(int p_idx) const {
	FAIL_INDEX_V(p_idx, arguments.size(), PropertyInfo());
	PropertyInfo out;
	out.type = arguments[p_idx].type;
	out.name = arguments[p_idx].name;
	out.hint = arguments[p_idx].hint;
	out.hint_string = arguments[p_idx].hint_string;
	return out;
}

String VisualScriptFunction::get_text() const {
	return get_name();
}

void VisualScriptFunction::add_argument(Variant::Type p_type, const String &p_name, int p_index, PropertyHint p_hint, const String &p_hint_string) {
	Argument arg;
	arg.name = p_name;
	arg.type = p_type;
	arg.hint = p_hint;
	arg.hint_string = p_hint_string;
	if (p_index >= 0) {
		arguments.insert(p_index, arg);
	} else {
		arguments.push_back(arg);
	}
	ports_changed_notify();
}

void VisualScriptFunction::set_argument_type(int p_argidx, Variant::Type p_type) {
	FAIL_INDEX(p_argidx, arguments.size());
	arguments.write_proxy[p_argidx].type = p_type;
	ports_changed_notify();
}

Variant::Type VisualScriptFunction::get_argument_type(int p_argidx) const {
	FAIL_INDEX_V(p_argidx, arguments.size(), Variant::NIL);
	return arguments[p_argidx].type;
}

void VisualScriptFunction::set_argument_name(int p_argidx, const String &p_name) {
	FAIL_INDEX(p_argidx, arguments.size());
	arguments.write_proxy[p_argidx].name = p_name;
	ports_changed_notify();
}

String VisualScriptFunction::get_argument_name(int p_argidx) const {
	FAIL_INDEX_V(p_argidx, arguments.size(), String());
	return arguments[p_argidx].name;
}

void VisualScriptFunction::remove_argument(int p_argidx) {
	FAIL_INDEX(p_argidx, arguments.size());
	arguments.remove(p_argidx);
	ports_changed_notify();
}

void VisualScriptFunction::set_stack_size(int p_size) {
	FAIL_IF(p_size < 1 || p_size > 100000);
	stack_size = p_size;
}

class VisualScriptNodeInstanceFunction : public VisualScriptNodeInstance {
public:
	VisualScriptFunction *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The executor points input i at argument i for every argument the
		// node had when the instance was built; the node's count may have
		// changed since, so never copy past the ports this instance has.
		int count = MIN(node->get_argument_count(), get_output_port_count());
		for (int i = 0; i < count; i++) {
			*p_outputs[i] = *p_inputs[i];
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptFunction::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceFunction *instance = memnew(VisualScriptNodeInstanceFunction);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// Registration.

void register_visual_script_nodes() {
}

void unregister_visual_script_nodes() {
}
