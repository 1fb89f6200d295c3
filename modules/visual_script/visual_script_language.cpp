/*
 * Keeps the table of node-creating functions, answers the script debugger's questions about
 * running visual scripts, and makes new scripts. Running calls are recorded twice: in a bounded
 * array that exists only when a debugger was present at construction, and in a per-thread linked
 * chain that needs no debugger. The stack level queries read the array, while the current stack
 * info walks the chain. A break first sets the parse error fields, then enters the debugger, whose
 * level queries look at those fields before they touch the array.
 */
#include "modules/visual_script/visual_script_language.h"

#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_node.h"

VisualScriptLanguage *VisualScriptLanguage::singleton = nullptr;

void VisualScriptLanguage::set_catalogue_filler(void (*p_filler)()) {
	catalogue_fill.set(p_filler);
}

void VisualScriptLanguage::add_register_func(const String &p_name, VisualScriptNodeRegisterFunc p_func) {
	_ensure_catalogue();
	// A name that is already taken is refused and keeps its first function; replacing one takes a
	// removal first.
	FAIL_IF(register_funcs.has(p_name));
	register_funcs[p_name] = p_func;
}

void VisualScriptLanguage::remove_register_func(const String &p_name) {
	_ensure_catalogue();
	FAIL_IF(!register_funcs.has(p_name));
	register_funcs.erase(p_name);
}

Ref<VisualScriptNode> VisualScriptLanguage::create_node_from_name(const String &p_name) {
	_ensure_catalogue();
	FAIL_IF_V(!register_funcs.has(p_name), Ref<VisualScriptNode>());
	// The name is passed on to the registered function, so one function can serve several names.
	// An unknown name gives a null reference.
	return register_funcs[p_name](p_name);
}

void VisualScriptLanguage::get_registered_node_names(List<String> *r_names) {
	_ensure_catalogue();
	for (Map<String, VisualScriptNodeRegisterFunc>::Element *E = register_funcs.front(); E; E = E->next()) {
		r_names->push_back(E->key());
	}
}

bool VisualScriptLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	// False tells the caller that no debugger took the error, so it has to report it some other
	// way. That happens with no debugger and on threads other than the main one.
	if (!ScriptDebugger::get_singleton() || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	// Must be cleared before debug() is entered: with a node id of 0 or more here, the level
	// queries would describe a parse error instead of the running calls.
	parse_error_node = -1;
	parse_error_file = "";
	debug_error = p_error;
	ScriptDebugger::get_singleton()->debug(this, p_allow_continue);
	return true;
}

bool VisualScriptLanguage::debug_break_parse(const String &p_file, int p_node, const String &p_error) {
	if (!ScriptDebugger::get_singleton() || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	parse_error_node = p_node;
	parse_error_file = p_file;
	debug_error = p_error;
	// Continuing is not offered for a parse error, unlike in debug_break, where the caller
	// decides.
	ScriptDebugger::get_singleton()->debug(this, false);
	return true;
}

// Returns false and records nothing when there is no array or it is full. Such a call must not be
// popped later, or the level of an outer call would be dropped in its place.
bool VisualScriptLanguage::_push_call_level(const DebugCallLevel &p_level) {
	if (!_call_stack || _debug_call_stack_pos >= max_call_stack) {
		return false;
	}
	_call_stack[_debug_call_stack_pos++] = p_level;
	return true;
}

bool VisualScriptLanguage::_level_lives(int p_index) const {
	const DebugCallLevel &level = _call_stack[p_index];
	// The instance pointer may outlive its instance, so it is checked by owner id and serial
	// before use. A level with owner id 0 skips the check and counts as living.
	return level.owner_id == 0 || VisualScriptInstance::lives(level.instance, level.owner_id, level.serial);
}

void VisualScriptLanguage::_pop_call_level() {
	if (_debug_call_stack_pos > 0) {
		_debug_call_stack_pos--;
	}
}

// Head of the calling thread's chain of running calls, innermost first. Each thread has its own
// head, so walking it needs no lock.
thread_local const VisualScriptLanguage::RunningCall *VisualScriptLanguage::running_call = nullptr;

// The line of a visual script level is the id of the node it runs.
Vector<ScriptLanguage::StackInfo> VisualScriptLanguage::debug_get_current_stack_info() {
	Vector<StackInfo> stack;
	for (const RunningCall *call = running_call; call; call = call->outer) {
		StackInfo info;
		info.file = *call->source;
		info.function = *call->function;
		// Read through a pointer, so it gives the node the call is at now, not the one it started
		// with.
		info.line = *call->node_id;
		stack.push_back(info);
	}
	return stack;
}

int VisualScriptLanguage::debug_get_stack_level_count() const {
	// A parse error is shown as a single made-up level, whose line is the node id and whose
	// function name is empty.
	if (parse_error_node >= 0) {
		return 1;
	}
	return _debug_call_stack_pos;
}

int VisualScriptLanguage::debug_get_stack_level_line(int p_level) const {
	if (parse_error_node >= 0) {
		return parse_error_node;
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	// Level 0 is the innermost call, but the array grows from the outermost. With 3 calls
	// recorded, level 0 reads index 2 and level 2 reads index 0.
	int l = _debug_call_stack_pos - p_level - 1;
	return *(_call_stack[l].current_id);
}

String VisualScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (parse_error_node >= 0) {
		return "";
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	return *_call_stack[l].function;
}

String VisualScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (parse_error_node >= 0) {
		return parse_error_file;
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	if (!_level_lives(l)) {
		return "";
	}
	return _call_stack[l].instance->get_script()->get_path();
}

void VisualScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (parse_error_node >= 0) {
		return;
	}
	FAIL_INDEX(p_level, _debug_call_stack_pos);
	int l = _debug_call_stack_pos - p_level - 1;
	// Everything below reads through the instance, so a level whose instance is gone lists
	// nothing.
	if (!_level_lives(l)) {
		return;
	}
	const StringName *f = _call_stack[l].function;
	FAIL_IF(!_call_stack[l].instance->functions.has(*f));
	const Map<int, VisualScriptNodeInstance *>::Element *E = _call_stack[l].instance->instances.find(*_call_stack[l].current_id);
	VisualScriptNodeInstance *node = E ? E->get() : nullptr;
	FAIL_IF(!node);

	p_locals->push_back("node_name");
	p_values->push_back(node->get_base_node()->get_text());

	const Vector<Variant> &defaults = _call_stack[l].instance->default_value_table;
	for (int i = 0; i < node->input_port_count; i++) {
		String name = node->get_base_node()->get_input_value_port_info(i).name;
		if (name == String()) {
			name = "in_" + itos(i);
		}
		p_locals->push_back("input/" + name);
		int slot = node->input_slots[i];
		// An input slot packs an index and a flag. With index 3, the value is defaults[3] when the
		// default bit is set, else entry 3 of the call's variant stack. Output slots carry no flag
		// and index the stack directly.
		int index = slot & VisualScriptNodeInstance::INPUT_INDEX_MASK;
		p_values->push_back((slot & VisualScriptNodeInstance::INPUT_DEFAULT_BIT) ? defaults[index] : _call_stack[l].stack[index]);
	}
	for (int i = 0; i < node->output_port_count; i++) {
		String name = node->get_base_node()->get_output_value_port_info(i).name;
		if (name == String()) {
			name = "out_" + itos(i);
		}
		p_locals->push_back("output/" + name);
		p_values->push_back(_call_stack[l].stack[node->output_slots[i]]);
	}
	// The level holds the address of the call's working memory pointer, so the current value is
	// read here. When it is null, the loop adds nothing.
	Variant *work_mem = *_call_stack[l].work_mem;
	for (int i = 0; work_mem && i < node->get_working_memory_size(); i++) {
		p_locals->push_back("working_mem/mem_" + itos(i));
		p_values->push_back(work_mem[i]);
	}
}

void VisualScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (parse_error_node >= 0) {
		return;
	}
	FAIL_INDEX(p_level, _debug_call_stack_pos);
	int l = _debug_call_stack_pos - p_level - 1;
	if (!_level_lives(l)) {
		return;
	}
	VisualScriptInstance *instance = _call_stack[l].instance;
	Ref<VisualScript> vs = instance->get_script();
	if (vs.is_null()) {
		return;
	}
	List<StringName> vars;
	vs->get_variable_list(&vars);
	for (List<StringName>::Element *E = vars.front(); E; E = E->next()) {
		Variant v;
		// Names come from the script and values from the instance; a variable the instance does
		// not hold is left out, which keeps both lists the same length.
		if (instance->get_variable(E->get(), &v)) {
			p_members->push_back("variables/" + E->get());
			p_values->push_back(v);
		}
	}
}

Ref<Script> VisualScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<VisualScript> script;
	script.instance();
	script->set_instance_base_type(p_base_class_name);
	return script;
}

void VisualScriptLanguage::make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {
	// The cast gives null for any other kind of script, which is then left untouched. Otherwise
	// both handles share one script, so the change reaches the caller's.
	Ref<VisualScript> script = p_script;
	if (script.is_valid()) {
		script->set_instance_base_type(p_base_class_name);
	}
}

Script *VisualScriptLanguage::create_script() const {
	return memnew(VisualScript);
}

void VisualScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("vs");
}

const char *const VisualScriptLanguage::CALL_STACK_SETTING_CUT = "\"debug/settings/visual_script/max_call_stack\" %d is outside 1..%d; %d is used.";

VisualScriptLanguage::VisualScriptLanguage() {
	notification_callback = "_notification";
	step_callback = "_step";
	subcall_callback = "_subcall";
	signal_callback = "_signal_callback";
	singleton = this;
	// Recursive, so a thread that holds the lock may take it again.
	lock = Mutex::create(true);

	int setting = GLOBAL_DEF("debug/settings/visual_script/max_call_stack", 1024);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("debug/settings/visual_script/max_call_stack", PropertyInfo(Variant::INT, "debug/settings/visual_script/max_call_stack", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
	}
	// The same setting bounds the nesting of calls, debugger or not: a
	// function calling itself must end in a script error, not a crash.
	call_depth_limit = CLAMP(setting, 1, MAX_CALL_STACK);
	if (call_depth_limit != setting) {
		REPORT_WARNING(vformat(CALL_STACK_SETTING_CUT, setting, MAX_CALL_STACK, call_depth_limit));
	}
	// Without a debugger the array stays null, and _push_call_level refuses every level.
	if (ScriptDebugger::get_singleton()) {
		max_call_stack = call_depth_limit;
		_call_stack = memnew_arr(DebugCallLevel, max_call_stack + 1);
	}
}

VisualScriptLanguage::~VisualScriptLanguage() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
	if (_call_stack) {
		memdelete_arr(_call_stack);
		_call_stack = nullptr;
	}
	singleton = nullptr;
}
