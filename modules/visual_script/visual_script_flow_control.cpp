/*
 * Implements the return, branch, loop, sequence, switch and cast steps of a visual script. The
 * node classes hold the stored settings and describe the ports; instance() makes the runtime
 * object whose step() does the work. step() chooses where control goes by returning an output port
 * number, and adding STEP_PUSH_STACK_BIT has the node stepped again, in
 * START_MODE_CONTINUE_SEQUENCE, once that branch has run. State that must outlive one step, such
 * as a loop position, sits in working memory. The registration function at the end adds the node
 * factories to the language's catalogue.
 */
#include "modules/visual_script/visual_script_flow_control.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/resource_cache.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

// Return.

PropertyInfo VisualScriptReturn::get_input_value_port_info(int p_idx) const {
	return PropertyInfo(type, "result");
}

// The new type is stored before the notification, so whoever reads the ports in response sees the
// new one. Setting the same type again returns early and notifies nobody.
void VisualScriptReturn::set_return_type(Variant::Type p_type) {
	if (type == p_type) {
		return;
	}
	type = p_type;
	ports_changed_notify();
}

void VisualScriptReturn::set_enable_return_value(bool p_enable) {
	if (with_value == p_enable) {
		return;
	}
	with_value = p_enable;
	ports_changed_notify();
}

void VisualScriptReturn::_bind_methods() {
	ClassDB::bind_method("set_return_type", &VisualScriptReturn::set_return_type);
	ClassDB::bind_method("get_return_type", &VisualScriptReturn::get_return_type);
	ClassDB::bind_method("set_enable_return_value", &VisualScriptReturn::set_enable_return_value);
	ClassDB::bind_method("is_return_value_enabled", &VisualScriptReturn::is_return_value_enabled);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "return_enabled"), "set_enable_return_value", "is_return_value_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "return_type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_return_type", "get_return_type");
}

class VisualScriptNodeInstanceReturn : public VisualScriptNodeInstance {
public:
	VisualScriptReturn *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	bool with_value = false;

	// step writes slot 0 on every run, with or without a return value, so one slot is always
	// needed.
	int get_working_memory_size() const override { return 1; }

	// Leaves the function's result in working memory slot 0, then ends the function through the
	// exit bit instead of naming a port. Input 0 is read only when with_value is set; otherwise
	// the slot gets a null Variant, which also clears whatever it held before.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_working_mem = with_value ? *p_inputs[0] : Variant();
		return STEP_EXIT_FUNCTION_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptReturn::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceReturn *instance = memnew(VisualScriptNodeInstanceReturn);
	instance->node = this;
	instance->instance = p_instance;
	// A copy taken at instancing: changing the setting on the node later affects only instances
	// made after that.
	instance->with_value = with_value;
	return instance;
}

// The flag is a template argument because the catalogue takes a plain function that receives only
// a name. One node class can thus fill two catalogue entries that differ in their initial setting.
template <bool with_value>
static Ref<VisualScriptNode> create_return_node(const String &p_name) {
	Ref<VisualScriptReturn> node;
	node.instance();
	node->set_enable_return_value(with_value);
	return node;
}

// Condition.

String VisualScriptCondition::get_output_sequence_port_text(int p_port) const {
	if (p_port == 0) {
		return "true";
	}
	if (p_port == 1) {
		return "false";
	}
	return "done";
}

class VisualScriptNodeInstanceCondition : public VisualScriptNodeInstance {
public:
	VisualScriptCondition *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	// Runs in two passes. The first tests the input and takes port 0 (true) or 1 (false) with the
	// push bit, so the node is stepped again after the branch. That second pass goes to port 2,
	// "done", without the bit and without testing the input again. A true input therefore gives
	// port 0, then port 2.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_CONTINUE_SEQUENCE) {
			return 2;
		}
		return (p_inputs[0]->operator bool() ? 0 : 1) | STEP_PUSH_STACK_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptCondition::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceCondition *instance = memnew(VisualScriptNodeInstanceCondition);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// While.

String VisualScriptWhile::get_output_sequence_port_text(int p_port) const {
	return p_port == 0 ? "repeat" : "exit";
}

class VisualScriptNodeInstanceWhile : public VisualScriptNodeInstance {
public:
	VisualScriptWhile *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	// The start mode is not looked at: the first entry and each return from the body test the
	// input in the same way. True takes "repeat" with the push bit, which brings control back
	// here; false takes "exit" without it, which ends the loop. An input that is false at the
	// start skips the body altogether.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		return p_inputs[0]->operator bool() ? (0 | STEP_PUSH_STACK_BIT) : 1;
	}
};

VisualScriptNodeInstance *VisualScriptWhile::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceWhile *instance = memnew(VisualScriptNodeInstanceWhile);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// Iterator.

String VisualScriptIterator::get_output_sequence_port_text(int p_port) const {
	return p_port == 0 ? "each" : "exit";
}

class VisualScriptNodeInstanceIterator : public VisualScriptNodeInstance {
public:
	VisualScriptIterator *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	// The iterated value and the iteration state.
	int get_working_memory_size() const override { return 2; }

	// For the array [5, 7], the first step sets up the state, outputs 5 and takes "each" with the
	// push bit; the next advances and outputs 7; the third finds no more elements and takes
	// "exit".
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_BEGIN_SEQUENCE) {
			// Later passes advance this stored value, not the input port, so the loop stays on the
			// value it began with even if the port carries another one by then.
			p_working_mem[0] = *p_inputs[0];
			bool valid;
			bool can_iter = p_inputs[0]->iter_init(p_working_mem[1], valid);
			if (!valid) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = RTR("Input type not iterable: ") + Variant::get_type_name(p_inputs[0]->get_type());
				return 0;
			}
			// An empty container ends here: "exit" is taken at once and the element output is left
			// unwritten.
			if (!can_iter) {
				return 1;
			}
		} else {
			bool valid;
			// Advances the state in slot 1 in place. It must run before iter_get below, or the
			// same element would be handed out again.
			bool can_iter = p_working_mem[0].iter_next(p_working_mem[1], valid);
			if (!valid) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = RTR("Iterator became invalid: ") + Variant::get_type_name(p_inputs[0]->get_type());
				return 0;
			}
			if (!can_iter) {
				return 1;
			}
		}
		bool valid;
		*p_outputs[0] = p_working_mem[0].iter_get(p_working_mem[1], valid);
		if (!valid) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = RTR("Iterator became invalid");
			return 0;
		}
		return 0 | STEP_PUSH_STACK_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptIterator::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceIterator *instance = memnew(VisualScriptNodeInstanceIterator);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// Sequence.

void VisualScriptSequence::set_steps(int p_steps) {
	// Counts below 1 are refused and the old value stays, while counts above MAX_STEPS are
	// clamped. The comparison with the current value comes after the clamp, so repeating an
	// oversized request does not notify again.
	FAIL_IF(p_steps < 1);
	if (p_steps > MAX_STEPS) {
		REPORT_ERROR("Sequence steps " + itos(p_steps) + " clamped to the most a sequence takes, " + itos(MAX_STEPS) + ".");
		p_steps = MAX_STEPS;
	}
	if (steps == p_steps) {
		return;
	}
	steps = p_steps;
	ports_changed_notify();
}

void VisualScriptSequence::_bind_methods() {
	ClassDB::bind_method("set_steps", &VisualScriptSequence::set_steps);
	ClassDB::bind_method("get_steps", &VisualScriptSequence::get_steps);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "steps", PROPERTY_HINT_RANGE, "1,64,1"), "set_steps", "get_steps");
}

class VisualScriptNodeInstanceSequence : public VisualScriptNodeInstance {
public:
	VisualScriptSequence *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	int steps = 0;

	// The next step's index.
	int get_working_memory_size() const override { return 1; }

	// With steps at 3, successive passes output 0, 1 and 2 and take the port of the same number.
	// The first two carry the push bit to come back for the next step; the last does not, so the
	// sequence ends with it. With a single step, port 0 is taken without the bit on the first
	// pass.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_BEGIN_SEQUENCE) {
			p_working_mem[0] = 0;
		}
		int step = p_working_mem[0];
		*p_outputs[0] = step;
		if (step + 1 == steps) {
			return step;
		}
		p_working_mem[0] = step + 1;
		return step | STEP_PUSH_STACK_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptSequence::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSequence *instance = memnew(VisualScriptNodeInstanceSequence);
	instance->node = this;
	instance->instance = p_instance;
	instance->steps = steps;
	return instance;
}

// Switch.

String VisualScriptSwitch::get_output_sequence_port_text(int p_port) const {
	return p_port == case_values.size() ? "done" : String();
}

PropertyInfo VisualScriptSwitch::get_input_value_port_info(int p_idx) const {
	// The case values come first and the value to compare comes last, at index case_values.size().
	// The instance's step reads its inputs by this same layout.
	if (p_idx < case_values.size()) {
		return PropertyInfo(case_values[p_idx].type, " =");
	}
	return PropertyInfo(Variant::NIL, "input");
}

bool VisualScriptSwitch::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (name == "case_count") {
		int count = p_value;
		// A stored count outside the ports a switch may have is brought
		// back to them, with a report, instead of sizing the ports by it.
		if (REPORT_IF(count < 0 || count > MAX_CASES)) {
			count = CLAMP(count, 0, MAX_CASES);
		}
		FAIL_IF_V(case_values.resize(count) != OK, false);
		ports_changed_notify();
		return true;
	}
	if (name.begins_with("case/")) {
		int idx = name.get_slice("/", 1).to_int();
		// Entries are accepted only within the current size, so case_count has to be set before
		// any "case/N". With a count of 2, "case/1" is stored and "case/2" is refused.
		FAIL_INDEX_V(idx, case_values.size(), false);
		int type = p_value;
		// A stored number that is no Variant type becomes NIL, so the cast to the enum stays in
		// range.
		case_values.write_proxy[idx].type = (type >= 0 && type < Variant::VARIANT_MAX) ? Variant::Type(type) : Variant::NIL;
		ports_changed_notify();
		return true;
	}
	return false;
}

bool VisualScriptSwitch::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (name == "case_count") {
		r_ret = case_values.size();
		return true;
	}
	if (name.begins_with("case/")) {
		int idx = name.get_slice("/", 1).to_int();
		FAIL_INDEX_V(idx, case_values.size(), false);
		r_ret = case_values[idx].type;
		return true;
	}
	return false;
}

void VisualScriptSwitch::_get_property_list(List<PropertyInfo> *p_list) const {
	// case_count is listed ahead of the entries so that properties set back in this order size the
	// list before _set receives the "case/N" names.
	p_list->push_back(PropertyInfo(Variant::INT, "case_count", PROPERTY_HINT_RANGE, "0,128"));
	String types = visual_script_type_list_hint();
	for (int i = 0; i < case_values.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::INT, "case/" + itos(i), PROPERTY_HINT_ENUM, types));
	}
}

class VisualScriptNodeInstanceSwitch : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	int case_count = 0;

	// Cases are tried in port order and the first equal one wins. With cases 1, 5, 5 and input 5,
	// port 1 is taken with the push bit, and the return pass then takes port 3, "done". When
	// nothing matches, "done" is taken directly.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_CONTINUE_SEQUENCE) {
			return case_count;
		}
		for (int i = 0; i < case_count; i++) {
			if (*p_inputs[i] == *p_inputs[case_count]) {
				return i | STEP_PUSH_STACK_BIT;
			}
		}
		return case_count;
	}
};

VisualScriptNodeInstance *VisualScriptSwitch::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSwitch *instance = memnew(VisualScriptNodeInstanceSwitch);
	instance->instance = p_instance;
	instance->case_count = case_values.size();
	return instance;
}

// Type cast.

String VisualScriptTypeCast::get_text() const {
	// A script path takes precedence over the base type, here as in the instance's step, which
	// ignores base_type when a path is set.
	if (script != String()) {
		return "Is " + script.get_file() + "?";
	}
	return "Is " + String(base_type) + "?";
}

void VisualScriptTypeCast::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptTypeCast::set_base_script(const String &p_path) {
	if (script == p_path) {
		return;
	}
	script = p_path;
	ports_changed_notify();
}

VisualScriptNode::TypeGuess VisualScriptTypeCast::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess guess;
	guess.type = Variant::OBJECT;
	if (script != String()) {
		// This may load the script from disk, whereas the instance's step looks only in the
		// resource cache.
		Ref<Resource> loaded = ResourceLoader::load(script);
		guess.script = loaded;
	}
	return guess;
}

void VisualScriptTypeCast::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptTypeCast::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptTypeCast::get_base_type);
	ClassDB::bind_method("set_base_script", &VisualScriptTypeCast::set_base_script);
	ClassDB::bind_method("get_base_script", &VisualScriptTypeCast::get_base_script);
	// Builds the file filter from the script languages registered at the time of binding;
	// extensions "gd" and "vs" would give "*.gd,*.vs". Languages added later are not in it.
	String patterns;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		List<String> extensions;
		ScriptServer::get_language(i)->get_recognized_extensions(&extensions);
		for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
			if (patterns != String()) {
				patterns += ",";
			}
			patterns += "*." + E->get();
		}
	}
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_script", PROPERTY_HINT_FILE, patterns), "set_base_script", "get_base_script");
}

class VisualScriptNodeInstanceTypeCast : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName base_type;
	String script;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// An input that holds no object converts to a null pointer and ends in the error below.
		// The output is cleared before any test, so a failed cast hands out null and not the
		// object of an earlier step.
		Object *obj = *p_inputs[0];
		*p_outputs[0] = Variant();
		if (!obj) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Instance is null";
			return 0;
		}
		if (script != String()) {
			Ref<Script> obj_script = obj->get_script();
			if (obj_script.is_null()) {
				return 1;
			}
			// A script that is not in the cache counts as no match, so a step never waits for a
			// load.
			if (!ResourceCache::has(script)) {
				return 1;
			}
			Ref<Script> cast_script = Ref<Resource>(ResourceCache::get(script));
			// The conversion to Ref<Script> yields null when the cached resource is of another
			// kind, which is reported as an error and not as a plain mismatch.
			if (cast_script.is_null()) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				r_error_str = "Script path is not a script: " + script;
				return 1;
			}
			// Walks from the object's own script up through its bases. If the object's script B
			// extends A and the path names A, the first comparison fails, the second succeeds and
			// port 0 is taken.
			while (obj_script.is_valid()) {
				if (cast_script == obj_script) {
					*p_outputs[0] = *p_inputs[0];
					return 0;
				}
				obj_script = obj_script->get_base_script();
			}
			return 1;
		}
		// Without a script path the native class decides, and derived classes pass: a Node2D
		// matches the base type "Node".
		if (ClassDB::is_parent_class(obj->get_class_name(), base_type)) {
			*p_outputs[0] = *p_inputs[0];
			return 0;
		}
		return 1;
	}
};

VisualScriptNodeInstance *VisualScriptTypeCast::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceTypeCast *instance = memnew(VisualScriptNodeInstanceTypeCast);
	instance->instance = p_instance;
	instance->base_type = base_type;
	instance->script = script;
	return instance;
}

void register_visual_script_flow_control_nodes() {
	// The language singleton must exist by now, since it is used straight away. The names passed
	// below are the catalogue paths of the nodes.
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	language->add_register_func("flow_control/return", create_return_node<false>);
	language->add_register_func("flow_control/return_with_value", create_return_node<true>);
	language->add_register_func("flow_control/condition", create_node_generic<VisualScriptCondition>);
	language->add_register_func("flow_control/while", create_node_generic<VisualScriptWhile>);
	language->add_register_func("flow_control/iterator", create_node_generic<VisualScriptIterator>);
	language->add_register_func("flow_control/sequence", create_node_generic<VisualScriptSequence>);
	language->add_register_func("flow_control/switch", create_node_generic<VisualScriptSwitch>);
	language->add_register_func("flow_control/type_cast", create_node_generic<VisualScriptTypeCast>);
}
