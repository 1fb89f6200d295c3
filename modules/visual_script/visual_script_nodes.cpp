/*
 * Implements the data-carrying nodes of visual scripts: function entry, variables, operators,
 * constants, scene and resource access, script-defined nodes, constructors and deconstruction.
 * Most kinds come in two halves that meet in instance(). The design-time half describes ports and
 * properties and calls ports_changed_notify when an edit may alter them; instance() then hands the
 * settings a step needs to a run-time half. That half's step() reads p_inputs, writes p_outputs,
 * reports failure through r_error and a text, and normally returns 0. Registration at the end adds
 * a factory for each catalogue path, with constructor_map holding the details behind the
 * constructor paths.
 */
#include "modules/visual_script/visual_script_nodes.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/engine.h"
#include "core/map.h"
#include "core/pair.h"
#include "core/global_constants.h"
#include "core/os/input.h"
#include "core/project_settings.h"
#include "core/translation.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"

#include <limits>

// Goes straight to the engine without asking whether the name is registered, and gives null when
// there is no engine. The engine singleton node uses it when a script instance is built, while
// type guessing uses the checked lookup below.
Object *visual_script_engine_singleton(const String &p_name) {
	return Engine::get_singleton() ? Engine::get_singleton()->get_singleton_object(p_name) : nullptr;
}

// Asks has_singleton first, so an unknown or half-typed name simply gives null. Type guessing
// needs that, because an editor may ask about a node whose name does not lead anywhere yet.
Object *visual_script_find_engine_singleton(const String &p_name) {
	return (Engine::get_singleton() && Engine::get_singleton()->has_singleton(p_name)) ? Engine::get_singleton()->get_singleton_object(p_name) : nullptr;
}

// Builds the choices of an enum property whose stored number is a Variant::Type. Position must
// equal type value: "Any" takes position 0, which is NIL, and the loop starts at 1 so that BOOL
// lands on 1, INT on 2 and so on. Skipping or reordering an entry would shift the meaning of every
// number after it.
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
	// For "argument_2/type" the part after the underscore is "2/type", the part before the slash
	// is "2", and the result is index 1. Text that holds no number converts to 0 and gives -1,
	// which the index checks of _set and _get refuse.
	return p_name.get_slicec('_', 1).get_slicec('/', 0).to_int() - 1;
}

// Handles the properties that _get_property_list makes up at run time, and returns false for names
// it does not know. When a saved node is restored, "argument_count" has to arrive before the
// "argument_<n>/..." entries, since an index past the current count is refused; the property list
// therefore puts the count first.
bool VisualScriptFunction::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	// Tested before the "argument_" prefix below, which this name also matches: parsed as an
	// argument it would give index -1 and fail.
	if (name == "argument_count") {
		int new_argc = p_value;
		int argc = arguments.size();
		if (argc == new_argc) {
			return true;
		}
		FAIL_IF_V(arguments.resize(new_argc) != OK, false);
		// Only newly added arguments are named and typed; existing ones keep what they have. Going
		// from 1 to 3 runs for i = 1 and 2 and adds "arg2" and "arg3", while shrinking skips the
		// loop.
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
			// A number outside the known types, for instance from stored data, becomes NIL, which
			// stands for any type, so the cast never makes an invalid enum value.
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

// Mirrors _set name for name, including the order of the first two tests. A property added to one
// has to be added to the other and to _get_property_list, or it is shown without a value or lost
// on saving.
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

// The list depends on the node's state: two entries for each argument, and a stack size only while
// the function is not stackless. The count comes first because _set refuses arguments beyond it.
void VisualScriptFunction::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "argument_count", PROPERTY_HINT_RANGE, "0,256"));
	String types = visual_script_type_list_hint();
	// Arguments are published from 1 although the vector counts from 0: index 0 becomes
	// "argument_1/type" and "argument_1/name". _function_argument_index takes the 1 off again.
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

// The entry node has no value inputs to describe: a function's arguments leave it as outputs. Any
// request therefore ends at the failure macro with an empty description.
PropertyInfo VisualScriptFunction::get_input_value_port_info(int p_idx) const {
	FAIL_NOW_V(PropertyInfo());
}

// Output port i is argument i, so the values a caller passes in show up on the entry node with the
// argument's own name, type and hints.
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

// A negative p_index appends; otherwise the new argument takes that position and the later ones
// move up by one, together with their output ports. With arguments a and b, index 1 gives a, new,
// b. The type is stored as given, without the range check that _set applies to a number from a
// property.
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

// Later arguments move down by one, and with them their ports and property names: after removing
// index 0, what was "argument_2/type" is "argument_1/type". The notification tells listeners to
// read the ports again.
void VisualScriptFunction::remove_argument(int p_argidx) {
	FAIL_INDEX(p_argidx, arguments.size());
	arguments.remove(p_argidx);
	ports_changed_notify();
}

// Both ends of the range are accepted: 1 and 100000 pass, 0 and 100001 are refused and leave the
// old size. The "stack/size" property hint names the same range, so the two have to change
// together.
void VisualScriptFunction::set_stack_size(int p_size) {
	FAIL_IF(p_size < 1 || p_size > 100000);
	stack_size = p_size;
}

// Run-time half of the function entry. The executor hands the call's arguments over as this node's
// inputs, although the design-time half declares none, and the step copies them to the output
// slots where other nodes read them.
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
		// A bare 0 means: follow sequence output 0, with none of the STEP_ flags set. The other
		// steps in this code that only compute a value return it for the same reason.
		return 0;
	}
};

// Sets only what the step itself uses. The slots and port counts that step reads through
// get_output_port_count are filled in by the script instance after this returns, so nothing here
// may depend on them.
VisualScriptNodeInstance *VisualScriptFunction::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceFunction *instance = memnew(VisualScriptNodeInstanceFunction);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// Member variables.

// The port of a member variable node: the variable's description when the
// node's script declares it, else any value.
static PropertyInfo _variable_port_info(const VisualScriptNode *p_node, const StringName &p_variable, const char *p_name) {
	// Starts as a port for any value under the caller's fixed name. A declaration supplies type
	// and hints but not the name, so the port stays "value" or "set" whatever the variable is
	// called. Without a script, or for an undeclared variable, the NIL start is the answer.
	PropertyInfo pinfo(Variant::NIL, p_name);
	Ref<VisualScript> vs = p_node->get_visual_script();
	if (vs.is_valid() && vs->has_variable(p_variable)) {
		PropertyInfo vinfo = vs->get_variable_info(p_variable);
		pinfo.type = vinfo.type;
		pinfo.hint = vinfo.hint;
		pinfo.hint_string = vinfo.hint_string;
	}
	return pinfo;
}

// Shared by the get and set nodes: turns the free text property "var_name" into a choice of the
// variables the script declares. Other properties pass through untouched, and without a script the
// property stays plain text, since there is nothing to choose from.
static void _validate_variable_property(const VisualScriptNode *p_node, PropertyInfo &p_property) {
	if (p_property.name != "var_name") {
		return;
	}
	Ref<VisualScript> vs = p_node->get_visual_script();
	if (vs.is_null()) {
		return;
	}
	List<StringName> vars;
	vs->get_variable_list(&vars);
	String names;
	for (List<StringName>::Element *E = vars.front(); E; E = E->next()) {
		// The comma goes in only once the list holds something, so "health" and "speed" give
		// "health,speed" with no comma in front. The other hint builders that walk a list use the
		// same test.
		if (names != String()) {
			names += ",";
		}
		names += String(E->get());
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	p_property.hint_string = names;
}

// The index is ignored, as the node describes one value port only. Type and hints are looked up in
// the script on each call and not stored, so a changed declaration shows at the next request.
PropertyInfo VisualScriptVariableGet::get_output_value_port_info(int p_idx) const {
	return _variable_port_info(this, variable, "value");
}

void VisualScriptVariableGet::set_variable(StringName p_variable) {
	// Setting the same name again returns early, so listeners of "ports_changed" are not woken for
	// nothing. A new name can mean a new port type, hence the notification below.
	if (variable == p_variable) {
		return;
	}
	variable = p_variable;
	ports_changed_notify();
}

void VisualScriptVariableGet::_validate_property(PropertyInfo &p_property) const {
	_validate_variable_property(this, p_property);
}

void VisualScriptVariableGet::_bind_methods() {
	ClassDB::bind_method("set_variable", &VisualScriptVariableGet::set_variable);
	ClassDB::bind_method("get_variable", &VisualScriptVariableGet::get_variable);
	// The property is called "var_name" although its accessors speak of a variable.
	// _validate_variable_property compares against exactly this text, so renaming it here alone
	// would lose the list of choices.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_variable", "get_variable");
}

// Run-time half of a variable read. The name is resolved to a pointer when the instance is built,
// so a step costs one copy and no lookup; the name is kept for the error text.
class VisualScriptNodeInstanceVariableGet : public VisualScriptNodeInstance {
public:
	VisualScriptVariableGet *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	StringName variable;
	// The instance's value, found once: its table of variables is built
	// before the node instances and never changes shape after.
	Variant *value = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A missing variable does not stop the script instance from being built. The null pointer
		// is kept, and the error appears only if flow or a dependent node really steps this one.
		if (!value) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = RTR("VariableGet not found in script: ") + "'" + String(variable) + "'";
			return 0;
		}
		*p_outputs[0] = *value;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptVariableGet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceVariableGet *instance = memnew(VisualScriptNodeInstanceVariableGet);
	instance->node = this;
	instance->instance = p_instance;
	instance->variable = variable;
	// Name and pointer are both fixed here: calling set_variable on the node later affects
	// instances built after that, not this one.
	instance->value = p_instance->get_variable_ptr(variable);
	return instance;
}

// The same lookup as for the get node, but for an input. Because it is an input, the declared type
// also decides what the port's default value is converted to when the ports are fitted.
PropertyInfo VisualScriptVariableSet::get_input_value_port_info(int p_idx) const {
	return _variable_port_info(this, variable, "set");
}

void VisualScriptVariableSet::set_variable(StringName p_variable) {
	if (variable == p_variable) {
		return;
	}
	variable = p_variable;
	ports_changed_notify();
}

// Offers the same list of declared variables as the get node.
void VisualScriptVariableSet::_validate_property(PropertyInfo &p_property) const {
	_validate_variable_property(this, p_property);
}

void VisualScriptVariableSet::_bind_methods() {
	ClassDB::bind_method("set_variable", &VisualScriptVariableSet::set_variable);
	ClassDB::bind_method("get_variable", &VisualScriptVariableSet::get_variable);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_variable", "get_variable");
}

// Run-time half of a variable write. It holds a pointer into the script instance's own variables,
// so the assignment is seen at once by each get node of the same instance that was built for the
// same name. The value is stored as it arrives: the step does not convert it to the declared type.
class VisualScriptNodeInstanceVariableSet : public VisualScriptNodeInstance {
public:
	VisualScriptVariableSet *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	StringName variable;
	Variant *value = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// As with the get node, a variable that was missing when the instance was built is
		// reported at the step, before anything is written.
		if (!value) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = RTR("VariableSet not found in script: ") + "'" + String(variable) + "'";
			return 0;
		}
		*value = *p_inputs[0];
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptVariableSet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceVariableSet *instance = memnew(VisualScriptNodeInstanceVariableSet);
	instance->node = this;
	instance->instance = p_instance;
	instance->variable = variable;
	instance->value = p_instance->get_variable_ptr(variable);
	return instance;
}

// Local variables.

void VisualScriptLocalVar::set_var_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

// Unlike the name setter, this one has no check for an unchanged value, so it notifies even when
// the same type is set again.
void VisualScriptLocalVar::set_var_type(Variant::Type p_type) {
	type = p_type;
	ports_changed_notify();
}

// Both accessors of each property have to be bound before the property that names them, because
// ADD_PROPERTY refers to them by text.
void VisualScriptLocalVar::_bind_methods() {
	ClassDB::bind_method("set_var_name", &VisualScriptLocalVar::set_var_name);
	ClassDB::bind_method("get_var_name", &VisualScriptLocalVar::get_var_name);
	ClassDB::bind_method("set_var_type", &VisualScriptLocalVar::set_var_type);
	ClassDB::bind_method("get_var_type", &VisualScriptLocalVar::get_var_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_var_name", "get_var_name");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_var_type", "get_var_type");
}

// Run-time half of a local variable read. The value lives in working memory, not in this object,
// so what the step returns depends on the cell the script instance assigned to the node. The name
// is carried along but the step does not use it.
class VisualScriptNodeInstanceLocalVar : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName name;

	// Asks for one variant of working memory. The step reads p_working_mem without a check, so the
	// size must not drop to 0.
	int get_working_memory_size() const override { return 1; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = *p_working_mem;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptLocalVar::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceLocalVar *instance = memnew(VisualScriptNodeInstanceLocalVar);
	instance->instance = p_instance;
	instance->name = name;
	return instance;
}

void VisualScriptLocalVarSet::set_var_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

// Notifies on every call, like the type setter of the get node.
void VisualScriptLocalVarSet::set_var_type(Variant::Type p_type) {
	type = p_type;
	ports_changed_notify();
}

void VisualScriptLocalVarSet::_bind_methods() {
	ClassDB::bind_method("set_var_name", &VisualScriptLocalVarSet::set_var_name);
	ClassDB::bind_method("get_var_name", &VisualScriptLocalVarSet::get_var_name);
	ClassDB::bind_method("set_var_type", &VisualScriptLocalVarSet::set_var_type);
	ClassDB::bind_method("get_var_type", &VisualScriptLocalVarSet::get_var_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "var_name"), "set_var_name", "get_var_name");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_var_type", "get_var_type");
}

// Run-time half of a local variable write. Like the read node it owns no value and asks for one
// cell of working memory, which the step writes.
class VisualScriptNodeInstanceLocalVarSet : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName name;

	int get_working_memory_size() const override { return 1; }
	// Stores the input first and then passes the stored value on, so a node connected to the
	// output gets the new value without a separate read node.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_working_mem = *p_inputs[0];
		*p_outputs[0] = *p_working_mem;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptLocalVarSet::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceLocalVarSet *instance = memnew(VisualScriptNodeInstanceLocalVarSet);
	instance->instance = p_instance;
	instance->name = name;
	return instance;
}

// Operators.

struct VisualScriptOperatorInfo {
	// Plain text for the choices of the "operator" property and the start of error messages, such
	// as "Add: Invalid arguments: ".
	const char *name;
	// Wide, because several captions hold signs outside ASCII, such as the one for "not equal".
	const wchar_t *caption;
	Variant::Type input_a;
	// Filled in for unary operators too, but not used there: get_input_value_port_info refuses
	// port 1 when the operator takes one input.
	Variant::Type input_b;
	Variant::Type output;
};

// By operator; NIL stands for the node's typed type.
static const VisualScriptOperatorInfo operator_info[Variant::OP_MAX] = {
	{ "Are Equal", L"A = B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Are Not Equal", L"A \u2260 B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Less Than", L"A < B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Less Than or Equal", L"A \u2264 B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Greater Than", L"A > B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Greater Than or Equal", L"A \u2265 B", Variant::NIL, Variant::NIL, Variant::BOOL },
	{ "Add", L"A + B", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Subtract", L"A - B", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Multiply", L"A x B", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Divide", L"A \u00F7 B", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Negate", L"\u00AC A", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Positive", L"+ A", Variant::NIL, Variant::NIL, Variant::NIL },
	{ "Remainder", L"A mod B", Variant::INT, Variant::INT, Variant::INT },
	{ "Concatenate", L"A .. B", Variant::STRING, Variant::STRING, Variant::STRING },
	{ "Bit Shift Left", L"A << B", Variant::INT, Variant::INT, Variant::INT },
	{ "Bit Shift Right", L"A >> B", Variant::INT, Variant::INT, Variant::INT },
	{ "Bit And", L"A & B", Variant::INT, Variant::INT, Variant::INT },
	{ "Bit Or", L"A | B", Variant::INT, Variant::INT, Variant::INT },
	{ "Bit Xor", L"A ^ B", Variant::INT, Variant::INT, Variant::INT },
	{ "Bit Negate", L"~A", Variant::INT, Variant::INT, Variant::INT },
	{ "And", L"A and B", Variant::BOOL, Variant::BOOL, Variant::BOOL },
	{ "Or", L"A or B", Variant::BOOL, Variant::BOOL, Variant::BOOL },
	{ "Xor", L"A xor B", Variant::BOOL, Variant::BOOL, Variant::BOOL },
	{ "Not", L"not A", Variant::BOOL, Variant::BOOL, Variant::BOOL },
	{ "In", L"A in B", Variant::NIL, Variant::NIL, Variant::BOOL },
};

// The single place that decides how many operands an operator has. The port count follows from it,
// and through the port count the flag that keeps the run-time half from reading a second input.
static bool _operator_is_unary(Variant::Operator p_op) {
	return p_op == Variant::OP_NEGATE || p_op == Variant::OP_POSITIVE || p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NOT;
}

int VisualScriptOperator::get_input_value_port_count() const {
	return _operator_is_unary(op) ? 1 : 2;
}

PropertyInfo VisualScriptOperator::get_input_value_port_info(int p_idx) const {
	FAIL_INDEX_V(p_idx, Variant::OP_MAX, PropertyInfo());
	// Ports 2 to 24 pass the check above but do not exist.
	FAIL_INDEX_V(p_idx, get_input_value_port_count(), PropertyInfo());
	// A concrete type in the table wins over the node's own setting. With typed set to REAL, "Add"
	// has REAL ports because its entries are NIL, while "Remainder" keeps INT ports. If both are
	// NIL the port takes any value.
	Variant::Type type = p_idx == 0 ? operator_info[op].input_a : operator_info[op].input_b;
	return PropertyInfo(type == Variant::NIL ? typed : type, p_idx == 0 ? "A" : "B");
}

// Same rule as for the inputs: comparisons give BOOL whatever typed says, while "Add" follows
// typed.
PropertyInfo VisualScriptOperator::get_output_value_port_info(int p_idx) const {
	Variant::Type type = operator_info[op].output;
	return PropertyInfo(type == Variant::NIL ? typed : type, "");
}

String VisualScriptOperator::get_caption() const {
	return String(operator_info[op].caption);
}

void VisualScriptOperator::set_operator(Variant::Operator p_op) {
	if (op == p_op) {
		return;
	}
	// A stored operator outside the table would index past it.
	FAIL_INDEX(p_op, Variant::OP_MAX);
	op = p_op;
	// The operator can change the number of inputs. Going from "Negate" to "Add" raises it from 1
	// to 2, and the notification grows the default values to match before listeners hear of the
	// change.
	ports_changed_notify();
}

// Changes only the ports whose table entry is NIL. For an operator with fixed types the
// notification still goes out, but the port descriptions stay the same.
void VisualScriptOperator::set_typed(Variant::Type p_op) {
	if (typed == p_op) {
		return;
	}
	typed = p_op;
	ports_changed_notify();
}

void VisualScriptOperator::_bind_methods() {
	ClassDB::bind_method("set_operator", &VisualScriptOperator::set_operator);
	ClassDB::bind_method("get_operator", &VisualScriptOperator::get_operator);
	ClassDB::bind_method("set_typed", &VisualScriptOperator::set_typed);
	ClassDB::bind_method("get_typed", &VisualScriptOperator::get_typed);
	// The choices are joined in table order, so position i in the list is operator i. The rows of
	// operator_info must therefore stay in the order of Variant::Operator, both for this property
	// and for the lookups by operator.
	String names;
	for (int i = 0; i < Variant::OP_MAX; i++) {
		if (i > 0) {
			names += ",";
		}
		names += operator_info[i].name;
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, names), "set_operator", "get_operator");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_typed", "get_typed");
}

// Run-time half of an operator. It carries only the operator and its operand count: the node's
// typed setting shapes ports and default values, while evaluation goes by the types the operands
// really have.
class VisualScriptNodeInstanceOperator : public VisualScriptNodeInstance {
public:
	bool unary = false;
	Variant::Operator op = Variant::OP_ADD;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid;
		if (unary) {
			// There is no second input pointer for a unary operator, so an empty Variant takes the
			// place of the right operand.
			Variant::evaluate(op, *p_inputs[0], Variant(), *p_outputs[0], valid);
		} else {
			Variant::evaluate(op, *p_inputs[0], *p_inputs[1], *p_outputs[0], valid);
		}
		if (valid) {
			return 0;
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		// After a failure, a string in the output slot is taken as the error text. Otherwise the
		// text names the operand types: adding a Dictionary and an int would read "Add: Invalid
		// arguments: A: Dictionary  B: int".
		if (p_outputs[0]->get_type() == Variant::STRING) {
			r_error_str = *p_outputs[0];
		} else if (unary) {
			r_error_str = String(operator_info[op].name) + RTR(": Invalid argument of type: ") + Variant::get_type_name(p_inputs[0]->get_type());
		} else {
			r_error_str = String(operator_info[op].name) + RTR(": Invalid arguments: ") + "A: " + Variant::get_type_name(p_inputs[0]->get_type()) + "  B: " + Variant::get_type_name(p_inputs[1]->get_type());
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptOperator::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceOperator *instance = memnew(VisualScriptNodeInstanceOperator);
	// Taken from the port count, so the step reads exactly as many inputs as the node had ports
	// when the instance was built.
	instance->unary = get_input_value_port_count() == 1;
	instance->op = op;
	return instance;
}

// Port 0 is the condition, port 1 the value for true, port 2 the value for false. The step relies
// on this order.
PropertyInfo VisualScriptSelect::get_input_value_port_info(int p_idx) const {
	if (p_idx == 0) {
		return PropertyInfo(Variant::BOOL, "cond");
	}
	return PropertyInfo(typed, p_idx == 1 ? "a" : "b");
}

void VisualScriptSelect::set_typed(Variant::Type p_op) {
	if (typed == p_op) {
		return;
	}
	typed = p_op;
	ports_changed_notify();
}

void VisualScriptSelect::_bind_methods() {
	ClassDB::bind_method("set_typed", &VisualScriptSelect::set_typed);
	ClassDB::bind_method("get_typed", &VisualScriptSelect::get_typed);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_typed", "get_typed");
}

// Run-time half of the select node. Both candidate values are already in their slots when the step
// runs, so the condition picks a result but does not spare the work of computing the other. The
// condition goes through Variant's own truth test and need not be a BOOL.
class VisualScriptNodeInstanceSelect : public VisualScriptNodeInstance {
public:
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = p_inputs[0]->operator bool() ? *p_inputs[1] : *p_inputs[2];
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptSelect::instance(VisualScriptInstance *p_instance) {
	// Nothing is copied over, because the step works from its inputs alone; the node's type
	// setting only shapes the ports.
	return memnew(VisualScriptNodeInstanceSelect);
}

// Constants.

// "Null" and the names of the value types: the constant node's own list.
static String _constant_type_list_hint() {
	String hint = "Null";
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		hint += "," + Variant::get_type_name(Variant::Type(i));
	}
	return hint;
}

// The port is labelled with the value itself, so an INT constant 5 shows as "5"; a nil value is
// spelled out as "Null".
PropertyInfo VisualScriptConstant::get_output_value_port_info(int p_idx) const {
	String name = value.get_type() == Variant::NIL ? String("Null") : String(value);
	return PropertyInfo(type, name);
}

void VisualScriptConstant::set_constant_type(Variant::Type p_type) {
	if (type == p_type) {
		return;
	}
	type = p_type;
	Variant::CallError ce;
	// The old value is dropped and replaced by the new type's default: choosing INT gives 0 even
	// if the node held the text "7" before. The type has to be set first and the value second.
	value = Variant::construct(type, nullptr, 0, ce);
	ports_changed_notify();
}

// Stores the value as given and leaves the type setting alone; port type and property type keep
// following the type setting.
void VisualScriptConstant::set_constant_value(Variant p_value) {
	if (value == p_value) {
		return;
	}
	value = p_value;
	ports_changed_notify();
}

// Gives the "value" property the chosen type, so an editor can offer a matching field. With the
// null type there is nothing to enter, and usage 0 takes the property out of both display and
// storage.
void VisualScriptConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "value") {
		p_property.type = type;
		if (type == Variant::NIL) {
			p_property.usage = 0;
		}
	}
}

void VisualScriptConstant::_bind_methods() {
	ClassDB::bind_method("set_constant_type", &VisualScriptConstant::set_constant_type);
	ClassDB::bind_method("get_constant_type", &VisualScriptConstant::get_constant_type);
	ClassDB::bind_method("set_constant_value", &VisualScriptConstant::set_constant_value);
	ClassDB::bind_method("get_constant_value", &VisualScriptConstant::get_constant_value);
	// "type" is registered ahead of "value" on purpose for restoring: set_constant_type resets the
	// value, so the saved value has to come after it or it would be lost.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, _constant_type_list_hint()), "set_constant_type", "get_constant_type");
	// NIL with the NIL_IS_VARIANT flag declares a value of any type; _validate_property narrows it
	// for each node.
	ADD_PROPERTY(PropertyInfo(Variant::NIL, "value", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT), "set_constant_value", "get_constant_value");
}

// Run-time half of the constant. It holds its own Variant, taken when the instance is built, so
// giving the node a different value later does not change scripts that already run.
class VisualScriptNodeInstanceConstant : public VisualScriptNodeInstance {
public:
	Variant constant;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = constant;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceConstant *instance = memnew(VisualScriptNodeInstanceConstant);
	instance->constant = value;
	return instance;
}

// Parallel to const_value and in the order of the MathConstant enum: the same index has to name
// and hold the same constant. The names also become the choices of the "constant" property.
const char *VisualScriptMathConstant::const_name[MATH_CONSTANT_MAX] = {
	"One",
	"PI",
	"PI/2",
	"TAU",
	"E",
	"Sqrt2",
	"INF",
	"NAN",
};

// Kept in double here; instance() narrows the chosen one to float. Infinity and NaN come from
// numeric_limits and stay infinity and NaN in float.
double VisualScriptMathConstant::const_value[MATH_CONSTANT_MAX] = {
	1.0,
	Math_PI,
	Math_PI * 0.5,
	Math_TAU,
	2.718281828459045,
	Math_SQRT2,
	std::numeric_limits<double>::infinity(),
	std::numeric_limits<double>::quiet_NaN(),
};

PropertyInfo VisualScriptMathConstant::get_output_value_port_info(int p_idx) const {
	return PropertyInfo(Variant::REAL, const_name[constant]);
}

void VisualScriptMathConstant::set_math_constant(MathConstant p_which) {
	// The check protects both tables, which are indexed by this value without further tests.
	// MATH_CONSTANT_MAX itself is refused, as it is the size of the tables and not a constant.
	FAIL_INDEX(p_which, MATH_CONSTANT_MAX);
	constant = p_which;
	ports_changed_notify();
}

void VisualScriptMathConstant::_bind_methods() {
	ClassDB::bind_method("set_math_constant", &VisualScriptMathConstant::set_math_constant);
	ClassDB::bind_method("get_math_constant", &VisualScriptMathConstant::get_math_constant);
	String names;
	// Joined in table order, so the position chosen in an editor is the enum value handed to
	// set_math_constant.
	for (int i = 0; i < int(MATH_CONSTANT_MAX); i++) {
		if (i > 0) {
			names += ",";
		}
		names += const_name[i];
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "constant", PROPERTY_HINT_ENUM, names), "set_math_constant", "get_math_constant");
	BIND_ENUM_CONSTANT(MATH_CONSTANT_ONE);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_PI);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_HALF_PI);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_TAU);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_E);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_SQRT2);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_INF);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_NAN);
	BIND_ENUM_CONSTANT(MATH_CONSTANT_MAX);
}

class VisualScriptNodeInstanceMathConstant : public VisualScriptNodeInstance {
public:
	float constant = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = constant;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptMathConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceMathConstant *instance = memnew(VisualScriptNodeInstanceMathConstant);
	// Narrowed once here rather than at each step. PI, for example, reaches the graph as about
	// 3.1415927, the nearest float.
	instance->constant = float(const_value[constant]);
	return instance;
}

// Index get and set.

class VisualScriptNodeInstanceIndexGet : public VisualScriptNodeInstance {
public:
	// Reads element p_inputs[1] of p_inputs[0] through Variant's generic get, so one node serves
	// arrays, dictionaries, objects and the members of value types alike.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid;
		*p_outputs[0] = p_inputs[0]->get(*p_inputs[1], &valid);
		// The output has already been assigned at this point. That does no harm, because the
		// result of a step that sets the call error is ignored.
		if (!valid) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Invalid get: " + p_inputs[0]->get_construct_string();
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptIndexGet::instance(VisualScriptInstance *p_instance) {
	return memnew(VisualScriptNodeInstanceIndexGet);
}

// Run-time half of the index write: input 0 is the container, 1 the index and 2 the new value. It
// produces no output value.
class VisualScriptNodeInstanceIndexSet : public VisualScriptNodeInstance {
public:
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		bool valid;
		// Inputs are read-only and may point into the shared table of default values, so the write
		// goes through a local Variant. What is seen outside the step is a change to types that
		// share their storage between copies, such as Array, Dictionary and Object.
		Variant base = *p_inputs[0];
		base.set(*p_inputs[1], *p_inputs[2], &valid);
		if (!valid) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Invalid set: " + p_inputs[1]->get_construct_string();
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptIndexSet::instance(VisualScriptInstance *p_instance) {
	return memnew(VisualScriptNodeInstanceIndexSet);
}

// Scene access.

PropertyInfo VisualScriptSelf::get_output_value_port_info(int p_idx) const {
	Ref<VisualScript> vs = get_visual_script();
	// The port is labelled with the native type the script extends, so a script based on Node2D
	// shows "Node2D"; a node that belongs to no script yet shows "instance".
	return PropertyInfo(Variant::OBJECT, vs.is_valid() ? String(vs->get_instance_base_type()) : String("instance"));
}

// Starts from the widest answer, "Object", and narrows it when the node belongs to a script. The
// script itself is added as well, so that an editor following the type can find the script's own
// members and not only those of the base class.
VisualScriptNode::TypeGuess VisualScriptSelf::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess guess;
	guess.type = Variant::OBJECT;
	guess.class_name = "Object";
	Ref<VisualScript> vs = get_visual_script();
	if (vs.is_valid()) {
		guess.class_name = vs->get_instance_base_type();
		guess.script = vs;
	}
	return guess;
}

// Run-time half of the self node. It asks the script instance for the value at each step and keeps
// no object pointer of its own.
class VisualScriptNodeInstanceSelf : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = instance->get_self_value();
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptSelf::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSelf *instance = memnew(VisualScriptNodeInstanceSelf);
	instance->instance = p_instance;
	return instance;
}

// Notifies on every call, also for the same path.
void VisualScriptSceneNode::set_node_path(const NodePath &p_path) {
	path = p_path;
	ports_changed_notify();
}

// The answer is fixed to the base class "Node"; the path is not followed, so a more specific class
// is not guessed.
VisualScriptNode::TypeGuess VisualScriptSceneNode::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess guess;
	guess.type = Variant::OBJECT;
	guess.class_name = "Node";
	return guess;
}

void VisualScriptSceneNode::_bind_methods() {
	ClassDB::bind_method("set_node_path", &VisualScriptSceneNode::set_node_path);
	ClassDB::bind_method("get_node_path", &VisualScriptSceneNode::get_node_path);
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", PropertyHint(25)), "set_node_path", "get_node_path");
}

// Run-time half of the scene node lookup. The path is resolved at each step, relative to the
// object that owns the script instance, so the step follows changes in the scene and keeps no
// pointer to a node that might be freed between steps.
class VisualScriptNodeInstanceSceneNode : public VisualScriptNodeInstance {
public:
	VisualScriptSceneNode *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	NodePath path;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// A visual script can be attached to any object, but paths only mean something from a
		// Node. The cast gives null for other owners, and that case is reported before the path is
		// tried.
		Node *owner = Object::cast_to<Node>(instance->get_owner_ptr());
		if (!owner) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Base object is not a Node!";
			return 0;
		}
		Node *found = owner->get_node(path);
		// Each failing branch returns before the assignment, so the output slot keeps its former
		// content when the node cannot be found.
		if (!found) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Path does not lead Node!";
			return 0;
		}
		*p_outputs[0] = found;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptSceneNode::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSceneNode *instance = memnew(VisualScriptNodeInstanceSceneNode);
	instance->node = this;
	instance->instance = p_instance;
	instance->path = path;
	return instance;
}

VisualScriptNode::TypeGuess VisualScriptSceneTree::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess guess;
	guess.type = Variant::OBJECT;
	guess.class_name = "SceneTree";
	return guess;
}

// Run-time half of the scene tree access. Owner and tree are looked up anew at each step, because
// a node can enter or leave the tree while its script instance lives on.
class VisualScriptNodeInstanceSceneTree : public VisualScriptNodeInstance {
public:
	VisualScriptSceneTree *node = nullptr;
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		Node *owner = Object::cast_to<Node>(instance->get_owner_ptr());
		if (!owner) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Base object is not a Node!";
			return 0;
		}
		SceneTree *tree = owner->get_tree();
		// Being a Node is not enough: a node outside the active tree has no SceneTree, for example
		// before it is added or after it is removed. That case has its own message, apart from the
		// one for an owner that is not a Node.
		if (!tree) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Attempt to get SceneTree while node is not in the active tree.";
			return 0;
		}
		*p_outputs[0] = tree;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptSceneTree::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSceneTree *instance = memnew(VisualScriptNodeInstanceSceneTree);
	instance->node = this;
	instance->instance = p_instance;
	return instance;
}

// Comment and input action.

void VisualScriptComment::set_title(const String &p_title) {
	// The three setters of the comment node follow the same pattern: an equal value returns early,
	// anything else is stored and announced.
	if (title == p_title) {
		return;
	}
	title = p_title;
	ports_changed_notify();
}

void VisualScriptComment::set_description(const String &p_description) {
	if (description == p_description) {
		return;
	}
	description = p_description;
	ports_changed_notify();
}

void VisualScriptComment::set_size(const Size2 &p_size) {
	if (size == p_size) {
		return;
	}
	size = p_size;
	// A size has no bearing on ports. The "ports_changed" signal serves here as the general notice
	// that the node looks different.
	ports_changed_notify();
}

void VisualScriptComment::_bind_methods() {
	ClassDB::bind_method("set_title", &VisualScriptComment::set_title);
	ClassDB::bind_method("get_title", &VisualScriptComment::get_title);
	ClassDB::bind_method("set_description", &VisualScriptComment::set_description);
	ClassDB::bind_method("get_description", &VisualScriptComment::get_description);
	ClassDB::bind_method("set_size", &VisualScriptComment::set_size);
	ClassDB::bind_method("get_size", &VisualScriptComment::get_size);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "title"), "set_title", "get_title");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "description", PROPERTY_HINT_MULTILINE_TEXT), "set_description", "get_description");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}

// Run-time half of the comment. It does nothing and exists because each node of a script supplies
// an instance; should flow pass through, 0 lets it go on.
class VisualScriptNodeInstanceComment : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptComment::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceComment *instance = memnew(VisualScriptNodeInstanceComment);
	instance->instance = p_instance;
	return instance;
}

PropertyInfo VisualScriptInputAction::get_output_value_port_info(int p_idx) const {
	static const char *const names[4] = { "pressed", "not pressed", "just pressed", "just released" };
	// The label table is indexed by mode, so its order must follow the Mode enum. A mode outside
	// the four gives an empty label instead of a read past the table.
	String name = (mode >= MODE_PRESSED && mode <= MODE_JUST_RELEASED) ? names[mode] : "";
	return PropertyInfo(Variant::BOOL, name);
}

void VisualScriptInputAction::set_action_name(const StringName &p_name) {
	if (name == p_name) {
		return;
	}
	name = p_name;
	ports_changed_notify();
}

void VisualScriptInputAction::set_action_mode(Mode p_mode) {
	if (mode == p_mode) {
		return;
	}
	mode = p_mode;
	ports_changed_notify();
}

// Turns the "action" property into a choice of the input actions defined in the project. The list
// is gathered anew on each request, so actions added in the project settings show up without
// touching the node.
void VisualScriptInputAction::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "action") {
		return;
	}
	p_property.hint = PROPERTY_HINT_ENUM;
	List<String> actions;
	if (ProjectSettings::get_singleton()) {
		List<PropertyInfo> settings;
		ProjectSettings::get_singleton()->get_property_list(&settings);
		for (List<PropertyInfo>::Element *E = settings.front(); E; E = E->next()) {
			if (E->get().name.begins_with("input/")) {
				// Cuts off the "input/" prefix: for "input/jump" the slash is at 5, so the copy
				// starts at 6 and gives "jump". The length passed is longer than what is left, and
				// substr stops at the end of the text.
				actions.push_back(E->get().name.substr(E->get().name.find("/") + 1, E->get().name.length()));
			}
		}
	}
	// Sorted so that the choices come in alphabetical order, whatever order the settings are
	// listed in.
	actions.sort();
	String list;
	for (List<String>::Element *E = actions.front(); E; E = E->next()) {
		if (list != String()) {
			list += ",";
		}
		list += E->get();
	}
	p_property.hint_string = list;
}

void VisualScriptInputAction::_bind_methods() {
	ClassDB::bind_method("set_action_name", &VisualScriptInputAction::set_action_name);
	ClassDB::bind_method("get_action_name", &VisualScriptInputAction::get_action_name);
	ClassDB::bind_method("set_action_mode", &VisualScriptInputAction::set_action_mode);
	ClassDB::bind_method("get_action_mode", &VisualScriptInputAction::get_action_mode);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "action"), "set_action_name", "get_action_name");
	// The four words are matched to the Mode enum by position, so a new mode has to be added at
	// the same place here, in the port labels and in the switch of the step.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Pressed,Released,JustPressed,JustReleased"), "set_action_mode", "get_action_mode");
	BIND_ENUM_CONSTANT(MODE_PRESSED);
	BIND_ENUM_CONSTANT(MODE_RELEASED);
	BIND_ENUM_CONSTANT(MODE_JUST_PRESSED);
	BIND_ENUM_CONSTANT(MODE_JUST_RELEASED);
}

// Run-time half of the input action query. Action and mode are copied when the instance is built,
// while the input state is read at each step, so the answer is that of the moment the node runs.
class VisualScriptNodeInstanceInputAction : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	StringName action;
	VisualScriptInputAction::Mode mode = VisualScriptInputAction::MODE_PRESSED;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		Input *input = Input::get_singleton();
		// Without an input system the step leaves its output untouched and lets flow go on,
		// instead of failing the script.
		if (!input) {
			return 0;
		}
		// Writes one BOOL for each of the four modes; a mode outside them matches no case and
		// leaves the output as it was.
		switch (mode) {
			case VisualScriptInputAction::MODE_PRESSED:
				*p_outputs[0] = input->is_action_pressed(action);
				break;
			// "Released" means not held at the moment, so it stays true for as long as the action
			// is up. The "just" modes are about the moment of change and ask the input system's
			// own queries for it.
			case VisualScriptInputAction::MODE_RELEASED:
				*p_outputs[0] = !input->is_action_pressed(action);
				break;
			case VisualScriptInputAction::MODE_JUST_PRESSED:
				*p_outputs[0] = input->is_action_just_pressed(action);
				break;
			case VisualScriptInputAction::MODE_JUST_RELEASED:
				*p_outputs[0] = input->is_action_just_released(action);
				break;
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptInputAction::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceInputAction *instance = memnew(VisualScriptNodeInstanceInputAction);
	instance->instance = p_instance;
	instance->action = name;
	instance->mode = mode;
	return instance;
}

// Global, class, basic type constants and engine singletons.

PropertyInfo VisualScriptGlobalConstant::get_output_value_port_info(int p_idx) const {
	// The label is looked up by index, with a range test in front, so an index that does not fit
	// the table gives a port without a name.
	String name = (index >= 0 && index < GlobalConstants::get_global_constant_count()) ? String(GlobalConstants::get_global_constant_name(index)) : String();
	return PropertyInfo(Variant::REAL, name);
}

void VisualScriptGlobalConstant::set_global_constant(int p_which) {
	// Checked against the current number of global constants; a bad index leaves the old choice in
	// place and notifies nobody.
	FAIL_INDEX(p_which, GlobalConstants::get_global_constant_count());
	index = p_which;
	ports_changed_notify();
}

void VisualScriptGlobalConstant::_bind_methods() {
	ClassDB::bind_method("set_global_constant", &VisualScriptGlobalConstant::set_global_constant);
	ClassDB::bind_method("get_global_constant", &VisualScriptGlobalConstant::get_global_constant);
	String names;
	// The choices follow the index of the constant, not its value: what the property stores is the
	// position in the table, and name and value are looked up from it.
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		if (i > 0) {
			names += ",";
		}
		names += GlobalConstants::get_global_constant_name(i);
	}
	ADD_PROPERTY(PropertyInfo(Variant::INT, "constant", PROPERTY_HINT_ENUM, names), "set_global_constant", "get_global_constant");
}

// Run-time half of the global constant. Unlike the class constant node it keeps the index and
// looks the value up at each step, giving 0 for an index outside the table.
class VisualScriptNodeInstanceGlobalConstant : public VisualScriptNodeInstance {
public:
	int index = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = (index >= 0 && index < GlobalConstants::get_global_constant_count()) ? GlobalConstants::get_global_constant_value(index) : 0;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptGlobalConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceGlobalConstant *instance = memnew(VisualScriptNodeInstanceGlobalConstant);
	instance->index = index;
	return instance;
}

void VisualScriptClassConstant::set_class_constant(const StringName &p_which) {
	name = p_which;
	ports_changed_notify();
}

// Only the class is replaced and the constant's name stays. If the new class has no constant of
// that name, instances built afterwards report it when stepped.
void VisualScriptClassConstant::set_base_type(const StringName &p_which) {
	base_type = p_which;
	ports_changed_notify();
}

void VisualScriptClassConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "constant") {
		return;
	}
	List<String> constants;
	// The last argument limits the list to constants the class declares itself, without those it
	// inherits.
	ClassDB::get_integer_constant_list(base_type, &constants, true);
	String names;
	for (List<String>::Element *E = constants.front(); E; E = E->next()) {
		if (names != String()) {
			names += ",";
		}
		names += E->get();
	}
	p_property.hint_string = names;
}

void VisualScriptClassConstant::_bind_methods() {
	ClassDB::bind_method("set_class_constant", &VisualScriptClassConstant::set_class_constant);
	ClassDB::bind_method("get_class_constant", &VisualScriptClassConstant::get_class_constant);
	ClassDB::bind_method("set_base_type", &VisualScriptClassConstant::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptClassConstant::get_base_type);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", PropertyHint(24), "Object"), "set_base_type", "get_base_type");
	// The choices depend on the node's base type, so this binding, made once for the whole class,
	// cannot name them. _validate_property puts them in for each node.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant", PROPERTY_HINT_ENUM, ""), "set_class_constant", "get_class_constant");
}

// Run-time half of the class constant. The lookup happens when the instance is built, and its
// success is remembered, so that a wrong name is reported by the step and does not prevent the
// script from being instanced.
class VisualScriptNodeInstanceClassConstant : public VisualScriptNodeInstance {
public:
	int value = 0;
	bool valid = false;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// There is no early return here: the value is written either way, but once the error is
		// set the step's result is ignored.
		if (!valid) {
			r_error_str = "Invalid constant name, pick a valid class constant.";
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		}
		*p_outputs[0] = value;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptClassConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceClassConstant *instance = memnew(VisualScriptNodeInstanceClassConstant);
	// The lookup writes its success straight into the instance's valid flag, which the step
	// checks.
	instance->value = ClassDB::get_integer_constant(base_type, name, &instance->valid);
	return instance;
}

void VisualScriptBasicTypeConstant::set_basic_type_constant(const StringName &p_which) {
	name = p_which;
	ports_changed_notify();
}

// As with the class constant, the chosen name is kept when the type changes and is looked up again
// only when an instance is built.
void VisualScriptBasicTypeConstant::set_basic_type(Variant::Type p_which) {
	type = p_which;
	ports_changed_notify();
}

void VisualScriptBasicTypeConstant::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name != "constant") {
		return;
	}
	List<StringName> constants;
	Variant::get_constants_for_type(type, &constants);
	// Types such as BOOL have no constants. The property is then taken out of display and storage
	// altogether, so that no empty choice is offered.
	if (constants.empty()) {
		p_property.usage = 0;
		return;
	}
	String names;
	for (List<StringName>::Element *E = constants.front(); E; E = E->next()) {
		if (names != String()) {
			names += ",";
		}
		names += String(E->get());
	}
	p_property.hint_string = names;
}

void VisualScriptBasicTypeConstant::_bind_methods() {
	ClassDB::bind_method("set_basic_type", &VisualScriptBasicTypeConstant::set_basic_type);
	ClassDB::bind_method("get_basic_type", &VisualScriptBasicTypeConstant::get_basic_type);
	ClassDB::bind_method("set_basic_type_constant", &VisualScriptBasicTypeConstant::set_basic_type_constant);
	ClassDB::bind_method("get_basic_type_constant", &VisualScriptBasicTypeConstant::get_basic_type_constant);
	// Uses the list that calls position 0 "Null", since a basic type is picked here and "Any"
	// would have no meaning.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "basic_type", PROPERTY_HINT_ENUM, _constant_type_list_hint()), "set_basic_type", "get_basic_type");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant", PROPERTY_HINT_ENUM, ""), "set_basic_type_constant", "get_basic_type_constant");
}

class VisualScriptNodeInstanceBasicTypeConstant : public VisualScriptNodeInstance {
public:
	// A Variant and not an int as in the class constant node, because constants of basic types can
	// be vectors, colors and other values, such as Vector2's ZERO.
	Variant value;
	bool valid = false;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!valid) {
			r_error_str = "Invalid constant name, pick a valid basic type constant.";
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		}
		*p_outputs[0] = value;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptBasicTypeConstant::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceBasicTypeConstant *instance = memnew(VisualScriptNodeInstanceBasicTypeConstant);
	// Resolved once at build time, with success noted in valid, the same division of work as for
	// class constants.
	instance->value = Variant::get_constant_value(type, name, &instance->valid);
	return instance;
}

void VisualScriptEngineSingleton::set_singleton(const String &p_string) {
	singleton = p_string;
	ports_changed_notify();
}

// Looks at the live singleton to report its class and script. When the name is not registered, the
// guess stays at a plain object without a class.
VisualScriptNode::TypeGuess VisualScriptEngineSingleton::guess_output_type(TypeGuess *p_inputs, int p_output) const {
	TypeGuess guess;
	guess.type = Variant::OBJECT;
	Object *obj = visual_script_find_engine_singleton(singleton);
	if (obj) {
		guess.class_name = obj->get_class();
		guess.script = obj->get_script();
	}
	return guess;
}

void VisualScriptEngineSingleton::_bind_methods() {
	ClassDB::bind_method("set_singleton", &VisualScriptEngineSingleton::set_singleton);
	ClassDB::bind_method("get_singleton", &VisualScriptEngineSingleton::get_singleton);
	String names;
	if (Engine::get_singleton()) {
		List<Engine::Singleton> singletons;
		// The choices are collected when the class is bound, so a singleton registered after that
		// is missing from the list. set_singleton accepts any text, so such a name can still be
		// set.
		Engine::get_singleton()->get_singletons(&singletons);
		for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
			String name = E->get().name;
			// These names are kept out of the choices only; setting one of them through
			// set_singleton is not prevented.
			if (name == "VS" || name == "PS" || name == "PS2D" || name == "AS" || name == "TS" || name == "SS" || name == "SS2D") {
				continue;
			}
			if (names != String()) {
				names += ",";
			}
			names += name;
		}
	}
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "constant", PROPERTY_HINT_ENUM, names), "set_singleton", "get_singleton");
}

class VisualScriptNodeInstanceEngineSingleton : public VisualScriptNodeInstance {
public:
	// Not owned. It is found once when the script instance is built and is not looked up again, so
	// the singleton has to outlive the instances that refer to it.
	Object *singleton = nullptr;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = singleton;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptEngineSingleton::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceEngineSingleton *instance = memnew(VisualScriptNodeInstanceEngineSingleton);
	instance->singleton = visual_script_engine_singleton(singleton);
	return instance;
}

// Resource nodes.

PropertyInfo VisualScriptPreload::get_output_value_port_info(int p_idx) const {
	PropertyInfo pinfo;
	pinfo.type = Variant::OBJECT;
	// An empty node still describes an object port, but without a resource class, so the guessed
	// type has no class name either.
	if (preload.is_null()) {
		pinfo.name = "<empty>";
		return pinfo;
	}
	// Hint and class name together let the base class guess the output type: guess_output_type
	// reads the class from the hint string when it sees this hint.
	pinfo.hint = PROPERTY_HINT_RESOURCE_TYPE;
	pinfo.hint_string = preload->get_class();
	// The label takes the first that fits: the path of a resource with its own file, then the
	// resource's name, then its class. A resource stored inside another file therefore shows its
	// name or class.
	if (preload->get_path().is_resource_file()) {
		pinfo.name = preload->get_path();
	} else if (preload->get_name() != String()) {
		pinfo.name = preload->get_name();
	} else {
		pinfo.name = preload->get_class();
	}
	return pinfo;
}

void VisualScriptPreload::set_preload(const Ref<Resource> &p_preload) {
	// Compares the references and not the contents, so a different resource with equal data still
	// counts as a change.
	if (p_preload == preload) {
		return;
	}
	preload = p_preload;
	ports_changed_notify();
}

void VisualScriptPreload::_bind_methods() {
	ClassDB::bind_method("set_preload", &VisualScriptPreload::set_preload);
	ClassDB::bind_method("get_preload", &VisualScriptPreload::get_preload);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "resource", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_preload", "get_preload");
}

class VisualScriptNodeInstancePreload : public VisualScriptNodeInstance {
public:
	// A counted reference: the resource stays loaded while this instance exists, even if the node
	// is given another one in the meantime.
	Ref<Resource> preload;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = preload;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptPreload::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstancePreload *instance = memnew(VisualScriptNodeInstancePreload);
	instance->preload = preload;
	return instance;
}

void VisualScriptResourcePath::set_resource_path(const String &p_path) {
	path = p_path;
	ports_changed_notify();
}

void VisualScriptResourcePath::_bind_methods() {
	ClassDB::bind_method("set_resource_path", &VisualScriptResourcePath::set_resource_path);
	ClassDB::bind_method("get_resource_path", &VisualScriptResourcePath::get_resource_path);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "path", PROPERTY_HINT_FILE), "set_resource_path", "get_resource_path");
}

// Run-time half of the resource path node. It hands out the path as text and does not load
// anything; loading is left to whatever receives the text.
class VisualScriptNodeInstanceResourcePath : public VisualScriptNodeInstance {
public:
	String path;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		*p_outputs[0] = path;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptResourcePath::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceResourcePath *instance = memnew(VisualScriptNodeInstanceResourcePath);
	instance->path = path;
	return instance;
}

// Custom and sub-call nodes.

// Asks the node's own script instance when it has the callback; else the
// default.
static Variant _custom_callback(const Object *p_node, const char *p_method, const Variant &p_default, const Variant &p_arg = Variant()) {
	// The script asked here is the one attached to the node itself, which defines the node's
	// shape. It is not the visual script that contains the node.
	ScriptInstance *si = p_node->get_script_instance();
	if (!si || !si->has_method(p_method)) {
		return p_default;
	}
	// Callbacks that take no port index leave p_arg at its nil default.
	return si->call(p_method, p_arg);
}

// The port queries of the custom node all go to its script at each call and are not cached. The
// fallbacks, zero counts and no sequence input, make a node without a script one without ports.
int VisualScriptCustomNode::get_output_sequence_port_count() const {
	return _custom_callback(this, "_get_output_sequence_port_count", 0);
}

bool VisualScriptCustomNode::has_input_sequence_port() const {
	return _custom_callback(this, "_has_input_sequence_port", false);
}

String VisualScriptCustomNode::get_output_sequence_port_text(int p_port) const {
	return _custom_callback(this, "_get_output_sequence_port_text", String(), p_port);
}

int VisualScriptCustomNode::get_input_value_port_count() const {
	return _custom_callback(this, "_get_input_value_port_count", 0);
}

int VisualScriptCustomNode::get_output_value_port_count() const {
	return _custom_callback(this, "_get_output_value_port_count", 0);
}

PropertyInfo VisualScriptCustomNode::get_input_value_port_info(int p_idx) const {
	PropertyInfo info;
	int type = _custom_callback(this, "_get_input_value_port_type", 0, p_idx);
	// The script answers with a plain integer, so it is checked before the cast: -1 or a number
	// past the last type becomes NIL, a port for any value.
	info.type = (type >= 0 && type < Variant::VARIANT_MAX) ? Variant::Type(type) : Variant::NIL;
	info.name = String(_custom_callback(this, "_get_input_value_port_name", String(), p_idx));
	return info;
}

PropertyInfo VisualScriptCustomNode::get_output_value_port_info(int p_idx) const {
	PropertyInfo info;
	// Same treatment as for inputs: the type arrives as a number and is checked, the name as text.
	int type = _custom_callback(this, "_get_output_value_port_type", 0, p_idx);
	info.type = (type >= 0 && type < Variant::VARIANT_MAX) ? Variant::Type(type) : Variant::NIL;
	info.name = String(_custom_callback(this, "_get_output_value_port_name", String(), p_idx));
	return info;
}

String VisualScriptCustomNode::get_caption() const {
	return _custom_callback(this, "_get_caption", "CustomNode");
}

String VisualScriptCustomNode::get_text() const {
	return _custom_callback(this, "_get_text", String());
}

String VisualScriptCustomNode::get_category() const {
	return _custom_callback(this, "_get_category", "custom");
}

// Run-time half of a node whose behaviour is written in a script. Inputs, outputs and working
// memory are passed to the script's step as arrays, and what the script put into the latter two is
// copied back after the call. The counts are fixed when the instance is built, so the node's
// script may change its answers later without moving the bounds used here.
class VisualScriptNodeInstanceCustomNode : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptCustomNode *node = nullptr;
	int in_count = 0;
	int out_count = 0;
	int work_mem_size = 0;

	int get_working_memory_size() const override { return work_mem_size; }

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		ScriptInstance *si = node->get_script_instance();
		// A custom node that lost its script, or never had one, is passed over: flow goes on
		// through output 0 and the outputs stay as they were.
		if (!si) {
			return 0;
		}
		// The script answers its counts anew each time it is asked; the
		// ports this instance was given are what may be read and written.
		const int in_count = MIN(this->in_count, get_input_port_count());
		// Taking the smaller of both counts also keeps the copy in bounds when the script reported
		// more ports to this object than the script instance laid out.
		const int out_count = MIN(this->out_count, get_output_port_count());
		Array in_values;
		for (int i = 0; i < in_count; i++) {
			in_values.push_back(*p_inputs[i]);
		}
		Array out_values;
		// Sized in advance so that the script can assign by index: with two outputs it may write
		// elements 0 and 1 without appending first.
		FAIL_IF_V(out_values.resize(out_count) != OK, 0);
		Array work_mem;
		// Hands the script the working memory as the previous step left it; together with the copy
		// back below, this is how the script remembers something between steps of one call.
		for (int i = 0; i < work_mem_size; i++) {
			work_mem.push_back(p_working_mem[i]);
		}
		// Arrays are handles to shared storage, so the script's changes to out_values and work_mem
		// are visible here after the call. The start mode tells the script whether it is entered
		// afresh, continued or resumed after a yield.
		Variant ret = si->call(VisualScriptLanguage::singleton->step_callback, in_values, out_values, int(p_start_mode), work_mem);
		// Returning a string is the script's way to fail: the text becomes the error message, and
		// neither outputs nor working memory are copied back.
		if (ret.get_type() == Variant::STRING) {
			r_error_str = ret;
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return 0;
		}
		// A number is the step result in the executor's format, with the sequence output in the
		// low 24 bits and the flags above. Output 1 with STEP_PUSH_STACK_BIT is 1 + 16777216 =
		// 16777217. It is passed on unchanged.
		if (ret.is_num()) {
			int result = ret;
			// The second test is needed because the script can resize the array it was given. With
			// two outputs and an array cut to one element, only output 0 is written.
			for (int i = 0; i < out_count && i < out_values.size(); i++) {
				*p_outputs[i] = out_values[i];
			}
			for (int i = 0; i < work_mem_size && i < work_mem.size(); i++) {
				p_working_mem[i] = work_mem[i];
			}
			return result;
		}
		// Reached for any other kind of result, including nil from a step that returns nothing, so
		// forgetting the return value is reported and not taken as output 0.
		r_error_str = RTR("Invalid return value from _step(), must be integer (seq out), or string (error).");
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptCustomNode::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceCustomNode *instance = memnew(VisualScriptNodeInstanceCustomNode);
	instance->instance = p_instance;
	instance->node = this;
	// The script is asked once here, and the step is held to these numbers for the life of the
	// instance.
	instance->in_count = get_input_value_port_count();
	instance->out_count = get_output_value_port_count();
	// Working memory is carved per call from the frame: a script asking for
	// a huge or negative amount gets none rather than a frame of gigabytes.
	int size = _custom_callback(this, "_get_working_memory_size", 0);
	instance->work_mem_size = (size >= 0 && size <= VisualScriptFunction::MAX_STACK_SIZE) ? size : 0;
	return instance;
}

void VisualScriptCustomNode::_script_changed() {
	// Deferred, because ports_changed_notify asks the script for its counts and types: it should
	// run after the change that raised the signal is complete, not in the middle of it.
	call_deferred("ports_changed_notify");
}

void VisualScriptCustomNode::_bind_methods() {
	ClassDB::bind_method("_script_changed", &VisualScriptCustomNode::_script_changed);
	// The start modes and step flags are bound as constants of this class, so that a script can
	// compare the mode it receives and compose its return value by name. They are taken from
	// VisualScriptNodeInstance, which keeps them equal to what the executor tests.
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "START_MODE_BEGIN_SEQUENCE", VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "START_MODE_CONTINUE_SEQUENCE", VisualScriptNodeInstance::START_MODE_CONTINUE_SEQUENCE);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "START_MODE_RESUME_YIELD", VisualScriptNodeInstance::START_MODE_RESUME_YIELD);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "STEP_PUSH_STACK_BIT", VisualScriptNodeInstance::STEP_PUSH_STACK_BIT);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "STEP_GO_BACK_BIT", VisualScriptNodeInstance::STEP_GO_BACK_BIT);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "STEP_NO_ADVANCE_BIT", VisualScriptNodeInstance::STEP_NO_ADVANCE_BIT);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "STEP_EXIT_FUNCTION_BIT", VisualScriptNodeInstance::STEP_EXIT_FUNCTION_BIT);
	ClassDB::bind_integer_constant(get_class_static(), StringName(), "STEP_YIELD_BIT", VisualScriptNodeInstance::STEP_YIELD_BIT);
}

VisualScriptCustomNode::VisualScriptCustomNode() {
	// Connected in the constructor, so a script attached at any later time, including while a
	// saved node is being restored, leads to a fresh look at the ports.
	connect("script_changed", this, "_script_changed");
}

// True when the attached script defines the sub-call method. The port queries and instance() all
// ask this first, so a node with no script, or with an unsuitable one, shows no value inputs and
// has empty port descriptions.
bool VisualScriptSubCall::_usable() const {
	Ref<Script> script = get_script();
	return script.is_valid() && script->has_method(VisualScriptLanguage::singleton->subcall_callback);
}

int VisualScriptSubCall::get_input_value_port_count() const {
	if (!_usable()) {
		return 0;
	}
	Ref<Script> script = get_script();
	// The inputs are the parameters of the script's method, one port for each, in the same order.
	return script->get_method_info(VisualScriptLanguage::singleton->subcall_callback).args.size();
}

PropertyInfo VisualScriptSubCall::get_input_value_port_info(int p_idx) const {
	if (!_usable()) {
		return PropertyInfo();
	}
	Ref<Script> script = get_script();
	MethodInfo mi = script->get_method_info(VisualScriptLanguage::singleton->subcall_callback);
	// Arguments are a linked list, so port p_idx is reached by walking that many links. An index
	// past the end runs into null and gives an empty description.
	const List<PropertyInfo>::Element *E = mi.args.front();
	for (int i = 0; E && i < p_idx; i++) {
		E = E->next();
	}
	return E ? E->get() : PropertyInfo();
}

PropertyInfo VisualScriptSubCall::get_output_value_port_info(int p_idx) const {
	if (!_usable()) {
		return PropertyInfo();
	}
	Ref<Script> script = get_script();
	// The method's declared return value describes the output whatever p_idx is.
	return script->get_method_info(VisualScriptLanguage::singleton->subcall_callback).return_value;
}

String VisualScriptSubCall::get_text() const {
	Ref<Script> script = get_script();
	if (script.is_null()) {
		return String();
	}
	if (script->get_name() != String()) {
		return script->get_name();
	}
	if (script->get_path().is_resource_file()) {
		return script->get_path().get_file();
	}
	return script->get_class();
}

// Run-time half of the sub-call: passes the inputs straight on as the arguments of the method
// defined by the node's own script. Usability and argument count are settled when the instance is
// built, so the call never passes more input pointers than the node had ports then.
class VisualScriptNodeInstanceSubCall : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	VisualScriptSubCall *subcall = nullptr;
	int input_args = 0;
	bool valid = false;

	// r_error goes directly into the call, so a failure to call the method, such as wrong
	// arguments, becomes this step's own error without translation.
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (!valid) {
			r_error_str = "Node requires a script with a _subcall(<args>) method to work.";
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return 0;
		}
		*p_outputs[0] = subcall->call(VisualScriptLanguage::singleton->subcall_callback, p_inputs, input_args, r_error);
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptSubCall::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceSubCall *instance = memnew(VisualScriptNodeInstanceSubCall);
	instance->instance = p_instance;
	instance->subcall = this;
	instance->valid = _usable();
	// The count is taken only for a usable script; otherwise it is 0, and the step stops at the
	// valid check before using it.
	instance->input_args = instance->valid ? get_input_value_port_count() : 0;
	return instance;
}

// Constructor and deconstruct.

PropertyInfo VisualScriptConstructor::get_input_value_port_info(int p_idx) const {
	// Walks the stored argument list in the same way as the sub-call node, with an empty
	// description for an index past its end.
	const List<PropertyInfo>::Element *E = constructor.args.front();
	for (int i = 0; E && i < p_idx; i++) {
		E = E->next();
	}
	return E ? E->get() : PropertyInfo();
}

// Sets only the type; the argument list is set separately by set_constructor. The two have to
// describe the same constructor, as create_constructor_node ensures by taking both from one entry.
void VisualScriptConstructor::set_constructor_type(Variant::Type p_type) {
	if (type == p_type) {
		return;
	}
	type = p_type;
	ports_changed_notify();
}

void VisualScriptConstructor::set_constructor(const Dictionary &p_info) {
	// The description travels as a Dictionary because a property has to be a Variant; from_dict
	// turns it back into arguments, which then define the input ports.
	constructor = MethodInfo::from_dict(p_info);
	ports_changed_notify();
}

void VisualScriptConstructor::_bind_methods() {
	ClassDB::bind_method("set_constructor_type", &VisualScriptConstructor::set_constructor_type);
	ClassDB::bind_method("get_constructor_type", &VisualScriptConstructor::get_constructor_type);
	ClassDB::bind_method("set_constructor", &VisualScriptConstructor::set_constructor);
	ClassDB::bind_method("get_constructor", &VisualScriptConstructor::get_constructor);
	// Both properties are stored but kept out of the editor: the constructor is chosen by picking
	// a catalogue entry, not by editing the node.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_constructor_type", "get_constructor_type");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "constructor", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_constructor", "get_constructor");
}

// Run-time half of a constructor call. Type and argument count are fixed when the instance is
// built, and the overload is found by Variant::construct from the values that arrive.
class VisualScriptNodeInstanceConstructor : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	Variant::Type type = Variant::NIL;
	int argcount = 0;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// The detailed reason stays in this local error; the step reports a general failure with
		// its own text.
		Variant::CallError ce;
		*p_outputs[0] = Variant::construct(type, p_inputs, argcount, ce);
		if (ce.error != Variant::CallError::CALL_OK) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			r_error_str = "Invalid arguments for constructor";
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptConstructor::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceConstructor *instance = memnew(VisualScriptNodeInstanceConstructor);
	instance->instance = p_instance;
	instance->type = type;
	// Equals the number of input ports described by the same list, so construct reads just the
	// inputs that exist.
	instance->argcount = constructor.args.size();
	return instance;
}

PropertyInfo VisualScriptDeconstruct::get_output_value_port_info(int p_idx) const {
	// Outputs mirror the elements vector, so both _update_elements and _set_elem_cache change the
	// ports by changing that vector.
	FAIL_INDEX_V(p_idx, elements.size(), PropertyInfo());
	return PropertyInfo(elements[p_idx].type, elements[p_idx].name);
}

// Finds out the parts of a type by making a default value and listing its properties. For VECTOR2
// this gives "x" and "y", both REAL, and so two outputs. A type without such properties gives
// none.
void VisualScriptDeconstruct::_update_elements() {
	elements.clear();
	Variant::CallError ce;
	Variant value = Variant::construct(type, nullptr, 0, ce);
	List<PropertyInfo> properties;
	value.get_property_list(&properties);
	for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		Element e;
		e.name = E->get().name;
		e.type = E->get().type;
		elements.push_back(e);
	}
}

void VisualScriptDeconstruct::set_deconstruct_type(Variant::Type p_type) {
	if (type == p_type) {
		return;
	}
	type = p_type;
	// The elements have to be rebuilt before the notification, because the output ports that
	// listeners then ask for are read from them.
	_update_elements();
	ports_changed_notify();
}

void VisualScriptDeconstruct::_set_elem_cache(const Array &p_elements) {
	// The cache is a flat list of name and type in turn, so an odd length cannot be right and is
	// refused before anything changes. The array "x", 3, "y", 3 has four entries and gives two
	// elements of type 3, which is REAL.
	FAIL_IF(p_elements.size() % 2 == 1);
	FAIL_IF(elements.resize(p_elements.size() / 2) != OK);
	for (int i = 0; i < elements.size(); i++) {
		elements.write_proxy[i].name = p_elements[i * 2 + 0];
		int element_type = p_elements[i * 2 + 1];
		// Stored type numbers outside the known range become NIL, so the output is kept as one for
		// any type.
		elements.write_proxy[i].type = (element_type >= 0 && element_type < Variant::VARIANT_MAX) ? Variant::Type(element_type) : Variant::NIL;
	}
}

// Writes the same name and type pairs that _set_elem_cache reads, so the two have to change
// together.
Array VisualScriptDeconstruct::_get_elem_cache() const {
	Array ret;
	for (int i = 0; i < elements.size(); i++) {
		ret.push_back(String(elements[i].name));
		ret.push_back(elements[i].type);
	}
	return ret;
}

void VisualScriptDeconstruct::_bind_methods() {
	ClassDB::bind_method("set_deconstruct_type", &VisualScriptDeconstruct::set_deconstruct_type);
	ClassDB::bind_method("get_deconstruct_type", &VisualScriptDeconstruct::get_deconstruct_type);
	ClassDB::bind_method("_set_elem_cache", &VisualScriptDeconstruct::_set_elem_cache);
	ClassDB::bind_method("_get_elem_cache", &VisualScriptDeconstruct::_get_elem_cache);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "type", PROPERTY_HINT_ENUM, visual_script_type_list_hint()), "set_deconstruct_type", "get_deconstruct_type");
	// Comes after "type": setting the type recomputes the elements, and the stored list then
	// replaces them, so a restored node has the outputs it was saved with.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "elem_cache", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_elem_cache", "_get_elem_cache");
}

// Run-time half of the deconstruct node: reads one named part of the input for each output. Only
// the names are copied from the node, since the values bring their own types.
class VisualScriptNodeInstanceDeconstruct : public VisualScriptNodeInstance {
public:
	VisualScriptInstance *instance = nullptr;
	Vector<StringName> outputs;

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		// Read from a local Variant, so that writing an output slot cannot replace the value the
		// remaining parts are taken from.
		Variant in = *p_inputs[0];
		// Never past the ports this instance was given.
		int count = MIN(outputs.size(), get_output_port_count());
		for (int i = 0; i < count; i++) {
			bool valid;
			*p_outputs[i] = in.get(String(outputs[i]), &valid);
			// The port type is no guarantee for what arrives. If a node set up for VECTOR2
			// receives an int, the first part already fails with "Can't obtain element 'x' from
			// int". Outputs before the failing one have been written by then, but the step counts
			// as failed.
			if (!valid) {
				r_error_str = "Can't obtain element '" + String(outputs[i]) + "' from " + Variant::get_type_name(in.get_type());
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				return 0;
			}
		}
		return 0;
	}
};

VisualScriptNodeInstance *VisualScriptDeconstruct::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceDeconstruct *instance = memnew(VisualScriptNodeInstanceDeconstruct);
	instance->instance = p_instance;
	for (int i = 0; i < elements.size(); i++) {
		// Keeps the order of the node's elements, so name i belongs to output port i.
		instance->outputs.push_back(elements[i].name);
	}
	return instance;
}

// The constructors behind the "functions/constructors/" catalogue entries.
static Map<String, Pair<Variant::Type, MethodInfo>> constructor_map;

// One factory serves every constructor path. It is told only the path it was called with, so the
// path is the key under which registration stored the type and arguments; an unknown path gives a
// null reference.
static Ref<VisualScriptNode> create_constructor_node(const String &p_name) {
	FAIL_IF_V(!constructor_map.has(p_name), Ref<VisualScriptNode>());
	Ref<VisualScriptConstructor> node;
	node.instance();
	node->set_constructor_type(constructor_map[p_name].first);
	node->set_constructor(constructor_map[p_name].second);
	return node;
}

// Registration.

template <Variant::Operator OP>
static Ref<VisualScriptNode> create_op_node(const String &p_name) {
	// The factory signature has no room for an operator, so it is a template argument: each
	// operator gets a function of its own that the catalogue can store as a plain pointer.
	Ref<VisualScriptOperator> node;
	node.instance();
	node->set_operator(OP);
	return node;
}

// Adds the node kinds to the catalogue of the language singleton, which therefore has to exist
// first. Paths are grouped by slashes and act as the names under which nodes are created, so
// renaming one breaks whoever asks for the old path.
void register_visual_script_nodes() {
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	language->add_register_func("data/set_variable", create_node_generic<VisualScriptVariableSet>);
	language->add_register_func("data/get_variable", create_node_generic<VisualScriptVariableGet>);
	language->add_register_func("data/engine_singleton", create_node_generic<VisualScriptEngineSingleton>);
	language->add_register_func("data/scene_node", create_node_generic<VisualScriptSceneNode>);
	language->add_register_func("data/scene_tree", create_node_generic<VisualScriptSceneTree>);
	language->add_register_func("data/resource_path", create_node_generic<VisualScriptResourcePath>);
	language->add_register_func("data/self", create_node_generic<VisualScriptSelf>);
	language->add_register_func("data/comment", create_node_generic<VisualScriptComment>);
	language->add_register_func("data/get_local_variable", create_node_generic<VisualScriptLocalVar>);
	language->add_register_func("data/set_local_variable", create_node_generic<VisualScriptLocalVarSet>);
	language->add_register_func("data/preload", create_node_generic<VisualScriptPreload>);
	language->add_register_func("data/action", create_node_generic<VisualScriptInputAction>);
	language->add_register_func("constants/constant", create_node_generic<VisualScriptConstant>);
	language->add_register_func("constants/math_constant", create_node_generic<VisualScriptMathConstant>);
	language->add_register_func("constants/class_constant", create_node_generic<VisualScriptClassConstant>);
	language->add_register_func("constants/global_constant", create_node_generic<VisualScriptGlobalConstant>);
	language->add_register_func("constants/basic_type_constant", create_node_generic<VisualScriptBasicTypeConstant>);
	language->add_register_func("custom/custom_node", create_node_generic<VisualScriptCustomNode>);
	language->add_register_func("custom/sub_call", create_node_generic<VisualScriptSubCall>);
	language->add_register_func("index/get_index", create_node_generic<VisualScriptIndexGet>);
	language->add_register_func("index/set_index", create_node_generic<VisualScriptIndexSet>);

	// Operators share one node class and differ only in the operator preset by the factory. An
	// operator missing here can still be chosen through the node's "operator" property.
	language->add_register_func("operators/compare/equal", create_op_node<Variant::OP_EQUAL>);
	language->add_register_func("operators/compare/not_equal", create_op_node<Variant::OP_NOT_EQUAL>);
	language->add_register_func("operators/compare/less", create_op_node<Variant::OP_LESS>);
	language->add_register_func("operators/compare/less_equal", create_op_node<Variant::OP_LESS_EQUAL>);
	language->add_register_func("operators/compare/greater", create_op_node<Variant::OP_GREATER>);
	language->add_register_func("operators/compare/greater_equal", create_op_node<Variant::OP_GREATER_EQUAL>);
	language->add_register_func("operators/math/add", create_op_node<Variant::OP_ADD>);
	language->add_register_func("operators/math/subtract", create_op_node<Variant::OP_SUBTRACT>);
	language->add_register_func("operators/math/multiply", create_op_node<Variant::OP_MULTIPLY>);
	language->add_register_func("operators/math/divide", create_op_node<Variant::OP_DIVIDE>);
	language->add_register_func("operators/math/negate", create_op_node<Variant::OP_NEGATE>);
	language->add_register_func("operators/math/positive", create_op_node<Variant::OP_POSITIVE>);
	language->add_register_func("operators/math/remainder", create_op_node<Variant::OP_MODULE>);
	language->add_register_func("operators/math/string_concat", create_op_node<Variant::OP_STRING_CONCAT>);
	language->add_register_func("operators/bitwise/shift_left", create_op_node<Variant::OP_SHIFT_LEFT>);
	language->add_register_func("operators/bitwise/shift_right", create_op_node<Variant::OP_SHIFT_RIGHT>);
	language->add_register_func("operators/bitwise/bit_and", create_op_node<Variant::OP_BIT_AND>);
	language->add_register_func("operators/bitwise/bit_or", create_op_node<Variant::OP_BIT_OR>);
	language->add_register_func("operators/bitwise/bit_xor", create_op_node<Variant::OP_BIT_XOR>);
	language->add_register_func("operators/bitwise/bit_negate", create_op_node<Variant::OP_BIT_NEGATE>);
	language->add_register_func("operators/logic/and", create_op_node<Variant::OP_AND>);
	language->add_register_func("operators/logic/or", create_op_node<Variant::OP_OR>);
	language->add_register_func("operators/logic/xor", create_op_node<Variant::OP_XOR>);
	language->add_register_func("operators/logic/not", create_op_node<Variant::OP_NOT>);
	language->add_register_func("operators/logic/in", create_op_node<Variant::OP_IN>);
	language->add_register_func("operators/logic/select", create_node_generic<VisualScriptSelect>);
	language->add_register_func("functions/deconstruct", create_node_generic<VisualScriptDeconstruct>);

	// Starts at 1 because type 0 is NIL, which has nothing to construct. The constructors come
	// from Variant itself, so the catalogue follows the types it supports.
	for (int i = 1; i < Variant::VARIANT_MAX; i++) {
		List<MethodInfo> constructors;
		Variant::get_constructor_list(Variant::Type(i), &constructors);
		for (List<MethodInfo>::Element *E = constructors.front(); E; E = E->next()) {
			// A constructor without arguments would make a node with no inputs, so it gets no
			// entry.
			if (E->get().args.size() == 0) {
				continue;
			}
			String name = "functions/constructors/" + Variant::get_type_name(Variant::Type(i)) + "(";
			int index = 0;
			for (const List<PropertyInfo>::Element *F = E->get().args.front(); F; F = F->next(), index++) {
				if (index > 0) {
					name += ", ";
				}
				// A single argument is shown by its type, since conversions differ in just that:
				// an argument "from" of type float gives "int(float)". With several, the names are
				// joined, as in "Vector2(x, y)".
				name += E->get().args.size() == 1 ? Variant::get_type_name(F->get().type) : F->get().name;
			}
			name += ")";
			language->add_register_func(name, create_constructor_node);
			// Must use exactly the name registered above, because create_constructor_node looks it
			// up again. If two constructors of a type came out with the same path, the later one
			// would replace the earlier.
			constructor_map[name] = Pair<Variant::Type, MethodInfo>(Variant::Type(i), E->get());
		}
	}
}

void unregister_visual_script_nodes() {
	// Releases the stored descriptions while the engine is still up, instead of leaving them to
	// the destruction of statics at exit. From here on create_constructor_node refuses each path
	// until registration fills the map again.
	constructor_map.clear();
}
