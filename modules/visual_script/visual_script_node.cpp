/*
 * Keeps the part every node kind shares: the default values of its inputs, fitted to the ports the
 * derived class reports, and the clean-up of the run-time half's arrays.
 * validate_input_default_values is the single place where defaults meet port types. It runs once
 * after construction and again through ports_changed_notify, so listeners of "ports_changed" find
 * defaults that already match. The property pair at the end saves and restores the same array.
 */
#include "modules/visual_script/visual_script_node.h"

#include "core/class_db.h"
#include "modules/visual_script/visual_script.h"

void VisualScriptNode::_notification(int p_what) {
	// The port count and port types are virtual, so the first fit waits for this notification,
	// sent once the whole object is built; the base constructor would reach pure virtual methods.
	if (p_what == NOTIFICATION_POSTINITIALIZE) {
		validate_input_default_values();
	}
}

void VisualScriptNode::validate_input_default_values() {
	int count = get_input_value_port_count();
	// Values of ports that went away survive until the next save, which
	// truncates them (_get_default_input_values).
	if (default_input_values.size() < count) {
		FAIL_IF(default_input_values.resize(count) != OK);
	}
	for (int i = 0; i < count; i++) {
		Variant::Type expected = get_input_value_port_info(i).type;
		// A NIL port takes any value, so its default stays as it is.
		if (expected == Variant::NIL || expected == default_input_values[i].get_type()) {
			continue;
		}
		Variant::CallError ce;
		const Variant *args[1] = { &default_input_values[i] };
		// The last argument asks for a lenient conversion, so an INT default of 3 on a REAL port
		// becomes 3.0. Only when no conversion exists is the value replaced by the type's own
		// default.
		Variant converted = Variant::construct(expected, args, 1, ce, false);
		if (ce.error != Variant::CallError::CALL_OK) {
			converted = Variant::construct(expected, nullptr, 0, ce);
		}
		default_input_values[i] = converted;
	}
}

VisualScriptNode::TypeGuess VisualScriptNode::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	PropertyInfo info = get_output_value_port_info(p_output);
	TypeGuess guess;
	guess.type = info.type;
	// For ports that carry a resource hint, the hint string doubles as the class name.
	if (info.hint == PROPERTY_HINT_RESOURCE_TYPE) {
		guess.class_name = info.hint_string;
	}
	return guess;
}

Ref<VisualScript> VisualScriptNode::get_visual_script() const {
	if (using_scripts.empty()) {
		return Ref<VisualScript>();
	}
	return Ref<VisualScript>(using_scripts.front()->get());
}

void VisualScriptNode::set_default_input_value(int p_port, const Variant &p_value) {
	FAIL_INDEX(p_port, default_input_values.size());
	default_input_values[p_port] = p_value;
}

Variant VisualScriptNode::get_default_input_value(int p_port) const {
	FAIL_INDEX_V(p_port, default_input_values.size(), Variant());
	return default_input_values[p_port];
}

void VisualScriptNode::ports_changed_notify() {
	validate_input_default_values();
	emit_signal("ports_changed");
}

// Takes the array without fitting it: length and types are corrected by the next
// validate_input_default_values.
void VisualScriptNode::_set_default_input_values(Array p_values) {
	default_input_values = p_values;
}

Array VisualScriptNode::_get_default_input_values() const {
	// The handle shares the node's own storage: saving drops the defaults of
	// ports that no longer exist.
	Array saved = default_input_values;
	FAIL_IF_V(saved.resize(get_input_value_port_count()) != OK, Array());
	return saved;
}

void VisualScriptNode::_bind_methods() {
	ClassDB::bind_method("get_visual_script", &VisualScriptNode::get_visual_script);
	ClassDB::bind_method("set_default_input_value", &VisualScriptNode::set_default_input_value);
	ClassDB::bind_method("get_default_input_value", &VisualScriptNode::get_default_input_value);
	ClassDB::bind_method("ports_changed_notify", &VisualScriptNode::ports_changed_notify);
	ClassDB::bind_method("_set_default_input_values", &VisualScriptNode::_set_default_input_values);
	ClassDB::bind_method("_get_default_input_values", &VisualScriptNode::_get_default_input_values);
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "_default_input_values", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_default_input_values", "_get_default_input_values");
	ADD_SIGNAL(MethodInfo("ports_changed"));
}

VisualScriptNodeInstance::~VisualScriptNodeInstance() {
	if (sequence_targets) {
		memdelete_arr(sequence_targets);
	}
	if (input_slots) {
		memdelete_arr(input_slots);
	}
	if (output_slots) {
		memdelete_arr(output_slots);
	}
}
