#include "modules/visual_script/visual_script_instance.h"

#include "core/call_failure.h"
#include "core/object_db.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_node.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "scene/main/node.h"

#include <alloca.h>
#include <atomic>
#include <new>

// Frames are carved from the caller's native stack when they are small and
// the thread's frames so far leave room; bigger ones (a stack size of
// 100,000 entries is 400 KB) go to the heap. Either way the layout is the
// same, so suspension copies and resumes them alike.
static const int MAX_STACK_FRAME_BYTES = 16 * 1024;
// The native stack that visual script frames of one thread may take in all;
// well inside the smallest thread stack the engine starts (1 MB), beside the
// native frames of the calls themselves.
static const int STACK_FRAME_BUDGET_BYTES = 256 * 1024;

// Per thread: how deep visual script calls are nested, and how many bytes
// of frames sit on the native stack.
static thread_local int call_depth = 0;
static thread_local int stack_frame_bytes = 0;
// Set when a call went past the depth limit: the calls it unwinds through
// fail too, but only the first failure is reported, not one per level.
static thread_local bool unwinding_depth_overflow = false;
// Instances freed on this thread so far: a step that changes it may have
// freed the instance its loop runs on (a call to set_script or free on the
// owner, or the owner's last reference dropped).
static thread_local uint64_t instances_freed = 0;
// The serial of the instance whose loss the innermost of its calls
// reported: its outer calls stop without a report of their own.
static thread_local uint64_t reported_gone_serial = 0;
static std::atomic<uint64_t> last_instance_serial{ 0 };

// The most ports of one kind a node instance is built with: every sequence
// output a connection can name. Counts come from stored settings or a
// script's answers; past this they would size the node's tables and every
// frame of its function by them.
static const int MAX_NODE_PORTS = VisualScript::MAX_SEQUENCE_OUTPUT + 1;
// The most variant slots one function's frame holds (24 MB of values):
// arguments, working memory and connected outputs of a real graph are far
// fewer, and the frame's byte size stays well inside an int.
static const int MAX_FRAME_SLOTS = 1 << 20;

const int VisualScriptInstance::MAX_FUNCTION_NODES;
int VisualScriptInstance::step_limit = 0;

static int _align_up(int p_offset) {
	const int alignment = int(sizeof(void *));
	return (p_offset + alignment - 1) & ~(alignment - 1);
}

VisualScriptInstance::FrameLayout VisualScriptInstance::_frame_layout(const Function &p_function) const {
	FrameLayout layout;
	layout.variant_bytes = p_function.variant_slots * int(sizeof(Variant));
	layout.sequence_bits_offset = layout.variant_bytes;
	layout.input_pointers_offset = _align_up(layout.sequence_bits_offset + p_function.node_count);
	layout.output_pointers_offset = layout.input_pointers_offset + max_input_count * int(sizeof(Variant *));
	layout.flow_stack_offset = layout.output_pointers_offset + max_output_count * int(sizeof(Variant *));
	layout.pass_stack_offset = layout.flow_stack_offset + p_function.flow_stack_size * int(sizeof(int));
	layout.total = layout.pass_stack_offset + p_function.pass_stack_size * int(sizeof(int));
	return layout;
}

// Building.

static String _frame_too_big_text(const StringName &p_function) {
	return "Function '" + String(p_function) + "' needs more than the " + itos(MAX_FRAME_SLOTS) + " values a frame holds; its functions from this one on are not built.";
}

static String _too_many_nodes_text(const String &p_path, const StringName &p_function) {
	return p_path + ": function '" + String(p_function) + "' has more than the " + itos(VisualScriptInstance::MAX_FUNCTION_NODES) + " nodes a function may have; its functions from this one on are not built.";
}

bool VisualScriptInstance::_build_node_tables(VisualScriptNodeInstance *p_instance, const StringName &p_function) {
	struct Table {
		const char *what;
		int count;
	} tables[] = {
		{ "value inputs", p_instance->input_port_count },
		{ "value outputs", p_instance->output_port_count },
		{ "sequence outputs", p_instance->sequence_output_count },
	};
	for (const Table &table : tables) {
		if (table.count > MAX_NODE_PORTS) {
			REPORT_ERROR("Node " + itos(p_instance->id) + " of function '" + String(p_function) + "' has " + itos(table.count) + " " + table.what + ", more than the " + itos(MAX_NODE_PORTS) + " a node may have; its functions from this one on are not built.");
			return false;
		}
	}
	if (p_instance->input_port_count) {
		p_instance->input_slots = memnew_arr(int, p_instance->input_port_count);
		FAIL_NULL_V(p_instance->input_slots, false);
		for (int i = 0; i < p_instance->input_port_count; i++) {
			p_instance->input_slots[i] = -1;
		}
	}
	if (p_instance->output_port_count) {
		p_instance->output_slots = memnew_arr(int, p_instance->output_port_count);
		FAIL_NULL_V(p_instance->output_slots, false);
		for (int i = 0; i < p_instance->output_port_count; i++) {
			p_instance->output_slots[i] = -1;
		}
	}
	if (p_instance->sequence_output_count) {
		p_instance->sequence_targets = memnew_arr(VisualScriptNodeInstance *, p_instance->sequence_output_count);
		FAIL_NULL_V(p_instance->sequence_targets, false);
		for (int i = 0; i < p_instance->sequence_output_count; i++) {
			p_instance->sequence_targets[i] = nullptr;
		}
	}
	return true;
}

void VisualScriptInstance::create(const Ref<VisualScript> &p_script, Object *p_owner) {
	FAIL_IF(p_script.is_null());
	script = p_script;
	owner = p_owner;
	max_input_count = 0;
	max_output_count = 0;
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;

	if (Node *node = Object::cast_to<Node>(p_owner)) {
		if (script->functions.has("_process")) {
			node->set_process(true);
		}
		if (script->functions.has("_physics_process")) {
			node->set_physics_process(true);
		}
		if (script->functions.has("_input")) {
			node->set_process_input(true);
		}
		if (script->functions.has("_unhandled_input")) {
			node->set_process_unhandled_input(true);
		}
		if (script->functions.has("_unhandled_key_input")) {
			node->set_process_unhandled_key_input(true);
		}
	}

	for (const Map<StringName, VisualScript::Variable>::Element *E = script->variables.front(); E; E = E->next()) {
		variables[E->key()] = E->get().default_value;
	}

	for (const Map<StringName, VisualScript::Function>::Element *F = script->functions.front(); F; F = F->next()) {
		const VisualScript::Function &vsfn = F->get();
		Function function;
		function.node = vsfn.function_id;
		if (function.node < 0 && language) {
			language->debug_break_parse(script->get_path(), 0, "No start node in function: " + String(F->key()));
		}
		CONTINUE_IF(function.node < 0);
		Ref<VisualScriptFunction> func_node = script->get_node(F->key(), vsfn.function_id);
		if (!func_node.is_valid() && language) {
			language->debug_break_parse(script->get_path(), 0, "No VisualScriptFunction typed start node in function: " + String(F->key()));
		}
		CONTINUE_IF(!func_node.is_valid());

		function.argument_count = func_node->get_argument_count();
		function.flow_stack_size = func_node->is_stack_less() ? 0 : func_node->get_stack_size();
		// The stored size is not range-checked on load; a frame is carved
		// from it, so keep it to what set_stack_size accepts.
		function.flow_stack_size = CLAMP(function.flow_stack_size, 0, VisualScriptFunction::MAX_STACK_SIZE);
		if (!func_node->is_stack_less() && function.flow_stack_size < 1) {
			function.flow_stack_size = 1;
		}
		max_input_count = MAX(max_input_count, function.argument_count);
		int slot = function.argument_count;
		function.node_count = 0;
		function.pass_stack_size = 0;

		// This function's own node instances: connections are resolved only
		// between them, since a slot index means something only in the frame
		// of the function that assigned it.
		Map<int, VisualScriptNodeInstance *> instances;
		Map<String, int> local_var_indices;
		if (vsfn.nodes.size() > MAX_FUNCTION_NODES) {
			REPORT_ERROR(_too_many_nodes_text(script->get_path(), F->key()));
			return;
		}

		for (const Map<int, VisualScript::Function::NodeData>::Element *E = vsfn.nodes.front(); E; E = E->next()) {
			Ref<VisualScriptNode> node = E->get().node;
			VisualScriptNodeInstance *instance = node->instance(this);
			FAIL_IF(!instance);

			instance->base_node = node.ptr();
			instance->id = E->key();
			instance->input_port_count = MAX(node->get_input_value_port_count(), 0);
			instance->output_port_count = MAX(node->get_output_value_port_count(), 0);
			instance->sequence_output_count = MAX(node->get_output_sequence_port_count(), 0);
			instance->node_index = function.node_count++;
			instance->pass_idx = -1;
			// A node that cannot be built stops construction, as a node
			// without an instance does: functions built so far stay.
			if (!_build_node_tables(instance, F->key())) {
				memdelete(instance);
				return;
			}

			VisualScriptLocalVar *local_get = Object::cast_to<VisualScriptLocalVar>(node.ptr());
			VisualScriptLocalVarSet *local_set = Object::cast_to<VisualScriptLocalVarSet>(node.ptr());
			if (local_get || local_set) {
				// Every local variable node of a function with the same name
				// shares one slot.
				String var_name = String(local_get ? local_get->get_var_name() : local_set->get_var_name()).strip_edges();
				if (!local_var_indices.has(var_name)) {
					local_var_indices[var_name] = slot++;
				}
				instance->working_memory_slot = local_var_indices[var_name];
			} else if (instance->get_working_memory_size() > 0) {
				instance->working_memory_slot = slot;
				slot += MIN(instance->get_working_memory_size(), MAX_FRAME_SLOTS);
			} else {
				instance->working_memory_slot = -1;
			}

			max_input_count = MAX(max_input_count, instance->input_port_count);
			max_output_count = MAX(max_output_count, instance->output_port_count);
			this->instances[instance->id] = instance;
			instances[instance->id] = instance;
			if (slot > MAX_FRAME_SLOTS) {
				REPORT_ERROR(_frame_too_big_text(F->key()));
				return;
			}
		}

		function.trash_slot = slot++;

		// Each pair listed once: a node reading many outputs of one node
		// steps it once.
		Set<uint64_t> dependency_pairs;
		for (const Set<VisualScript::DataConnection>::Element *E = vsfn.data_connections.front(); E; E = E->next()) {
			const VisualScript::DataConnection &dc = E->get();
			CONTINUE_IF(!instances.has(dc.from_node));
			CONTINUE_IF(!instances.has(dc.to_node));
			VisualScriptNodeInstance *from = instances[dc.from_node];
			VisualScriptNodeInstance *to = instances[dc.to_node];
			CONTINUE_IF(dc.from_port >= from->output_port_count);
			CONTINUE_IF(dc.to_port >= to->input_port_count);
			if (from->output_slots[dc.from_port] == -1) {
				from->output_slots[dc.from_port] = slot++;
			}
			if (from->sequence_output_count == 0 && !dependency_pairs.has((uint64_t(to->node_index) << 32) | uint64_t(from->node_index))) {
				dependency_pairs.insert((uint64_t(to->node_index) << 32) | uint64_t(from->node_index));
				if (from->pass_idx == -1) {
					from->pass_idx = function.pass_stack_size++;
				}
				to->dependencies.push_back(from);
			}
			to->input_slots[dc.to_port] = from->output_slots[dc.from_port];
		}

		// The nodes sequence flow can enter: only their dependency orders
		// are ever walked.
		Set<VisualScriptNodeInstance *> flow_nodes;
		for (const Set<VisualScript::SequenceConnection>::Element *E = vsfn.sequence_connections.front(); E; E = E->next()) {
			const VisualScript::SequenceConnection &sc = E->get();
			CONTINUE_IF(!instances.has(sc.from_node));
			CONTINUE_IF(!instances.has(sc.to_node));
			VisualScriptNodeInstance *from = instances[sc.from_node];
			VisualScriptNodeInstance *to = instances[sc.to_node];
			CONTINUE_IF(sc.from_output >= from->sequence_output_count);
			from->sequence_targets[sc.from_output] = to;
			flow_nodes.insert(to);
		}

		for (const Map<int, VisualScript::Function::NodeData>::Element *F = vsfn.nodes.front(); F; F = F->next()) {
			CONTINUE_IF(!instances.has(F->key()));
			VisualScriptNodeInstance *node = instances[F->key()];
			for (int i = 0; i < node->input_port_count; i++) {
				if (node->input_slots[i] == -1) {
					node->input_slots[i] = default_value_table.size() | VisualScriptNodeInstance::INPUT_DEFAULT_BIT;
					default_value_table.push_back(node->base_node->get_default_input_value(i));
				}
			}
			for (int i = 0; i < node->output_port_count; i++) {
				if (node->output_slots[i] == -1) {
					node->output_slots[i] = function.trash_slot;
				}
			}
		}

		Vector<int> order_marks;
		FAIL_IF(order_marks.resize(function.node_count) != OK);
		for (int i = 0; i < function.node_count; i++) {
			order_marks.set(i, -1);
		}
		for (Set<VisualScriptNodeInstance *>::Element *E = flow_nodes.front(); E; E = E->next()) {
			_order_dependencies(E->get(), order_marks);
		}

		if (slot > MAX_FRAME_SLOTS) {
			REPORT_ERROR(_frame_too_big_text(F->key()));
			return;
		}
		function.variant_slots = slot;
		functions[F->key()] = function;
	}
}

// Member access.

Variant *VisualScriptInstance::get_variable_ptr(const StringName &p_name) {
	Map<StringName, Variant>::Element *E = variables.find(p_name);
	return E ? &E->get() : nullptr;
}

bool VisualScriptInstance::set_variable(const StringName &p_name, const Variant &p_value) {
	Map<StringName, Variant>::Element *E = variables.find(p_name);
	if (!E) {
		return false;
	}
	E->get() = p_value;
	return true;
}

bool VisualScriptInstance::get_variable(const StringName &p_name, Variant *r_variable) const {
	const Map<StringName, Variant>::Element *E = variables.find(p_name);
	if (!E) {
		return false;
	}
	*r_variable = E->get();
	return true;
}

bool VisualScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	return set_variable(p_name, p_value);
}

bool VisualScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	return get_variable(p_name, &r_ret);
}

void VisualScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	for (const Map<StringName, VisualScript::Variable>::Element *E = script->variables.front(); E; E = E->next()) {
		if (!E->get()._export) {
			continue;
		}
		PropertyInfo p = E->get().info;
		p.name = String(E->key());
		p.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		p_properties->push_back(p);
	}
}

Variant::Type VisualScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const Map<StringName, VisualScript::Variable>::Element *E = script->variables.find(p_name);
	if (!E) {
		if (r_is_valid) {
			*r_is_valid = false;
		}
		FAIL_NOW_V(Variant::NIL);
	}
	if (r_is_valid) {
		*r_is_valid = true;
	}
	return E->get().info.type;
}

// The entry node of a function, when it names a node of that function that
// is one; null otherwise.
static VisualScriptFunction *_entry_node(const VisualScript::Function &p_func) {
	if (p_func.function_id < 0 || !p_func.nodes.has(p_func.function_id)) {
		return nullptr;
	}
	return Object::cast_to<VisualScriptFunction>(const_cast<VisualScriptNode *>(p_func.nodes[p_func.function_id].node.ptr()));
}

void VisualScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	for (const Map<StringName, VisualScript::Function>::Element *E = script->functions.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		if (VisualScriptFunction *vsf = _entry_node(E->get())) {
			for (int i = 0; i < vsf->get_argument_count(); i++) {
				PropertyInfo arg;
				arg.name = vsf->get_argument_name(i);
				arg.type = vsf->get_argument_type(i);
				mi.args.push_back(arg);
			}
			if (!vsf->is_sequenced()) {
				mi.flags |= METHOD_FLAG_CONST;
			}
		}
		p_list->push_back(mi);
	}
}

bool VisualScriptInstance::has_method(const StringName &p_method) const {
	return script->functions.has(p_method);
}

void VisualScriptInstance::notification(int p_notification) {
	Variant what = p_notification;
	const Variant *args[1] = { &what };
	Variant::CallError ce;
	call(VisualScriptLanguage::singleton->notification_callback, args, 1, ce);
}

Ref<Script> VisualScriptInstance::get_script() const {
	return script;
}

MultiplayerAPI::RPCMode VisualScriptInstance::get_rpc_mode(const StringName &p_method) const {
	const Map<StringName, VisualScript::Function>::Element *E = script->functions.find(p_method);
	if (!E) {
		return MultiplayerAPI::RPC_MODE_DISABLED;
	}
	VisualScriptFunction *vsf = _entry_node(E->get());
	return vsf ? vsf->get_rpc_mode() : MultiplayerAPI::RPC_MODE_DISABLED;
}

MultiplayerAPI::RPCMode VisualScriptInstance::get_rset_mode(const StringName &p_variable) const {
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

ScriptLanguage *VisualScriptInstance::get_language() {
	return VisualScriptLanguage::singleton;
}

// Calls.

void VisualScriptInstance::_report_error(const StringName &p_method, int p_node_id, const String &p_text, const Variant::CallError &p_error) {
	String text = p_text;
	if (p_error.error != Variant::CallError::CALL_ERROR_INVALID_METHOD || text == String()) {
		if (text != String()) {
			text += " ";
		}
		switch (p_error.error) {
			case Variant::CallError::CALL_ERROR_INVALID_ARGUMENT:
				text += "Cannot convert argument " + itos(p_error.argument + 1) + " to " + Variant::get_type_name(p_error.expected) + ".";
				break;
			case Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS:
			case Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS:
				text += "Expected " + itos(p_error.argument) + " arguments.";
				break;
			case Variant::CallError::CALL_ERROR_INVALID_METHOD:
				text += "Invalid Call.";
				break;
			case Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL:
				text += "Base Instance is null";
				break;
			case Variant::CallError::CALL_OK:
				break;
		}
	}
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	if (!language || !language->debug_break(text, false)) {
		String file = script.is_valid() ? script->get_path() : String();
		_err_print_error(String(p_method).utf8().get_data(), file.utf8().get_data(), p_node_id, text, ERR_HANDLER_SCRIPT);
	}
}

Variant VisualScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	Map<StringName, Function>::Element *F = functions.find(p_method);
	if (!F) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	const Function *f = &F->get();
	FrameLayout layout = _frame_layout(*f);

	// The frame: on the native stack while it fits the budget, else on the
	// heap. Nothing below may return before the frame is released.
	bool on_stack = layout.total <= MAX_STACK_FRAME_BYTES && stack_frame_bytes + layout.total <= STACK_FRAME_BUDGET_BYTES;
	uint8_t *frame = on_stack ? (uint8_t *)alloca(layout.total) : (uint8_t *)Memory::alloc_static(layout.total);
	if (!frame) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		FAIL_NOW_V(Variant());
	}
	memset(frame + layout.sequence_bits_offset, 0, f->node_count);
	memset(frame + layout.pass_stack_offset, 0, f->pass_stack_size * sizeof(int));

	Variant result;
	Map<int, VisualScriptNodeInstance *>::Element *E = instances.find(f->node);
	if (!E) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, _ERR_FAILED_V_TEXT(Variant()));
	} else if (p_argcount < f->argument_count) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = f->argument_count;
	} else if (p_argcount > f->argument_count) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = f->argument_count;
	} else {
		if (f->flow_stack_size) {
			int *flow_stack = (int *)(frame + layout.flow_stack_offset);
			flow_stack[0] = f->node;
		}
		Variant *variant_stack = (Variant *)frame;
		for (int i = 0; i < f->variant_slots; i++) {
			memnew_placement(&variant_stack[i], Variant);
		}
		for (int i = 0; i < p_argcount; i++) {
			variant_stack[i] = *p_args[i];
		}
		if (on_stack) {
			stack_frame_bytes += layout.total;
		}
		result = _call_internal(p_method, frame, layout.total, E->get(), 0, 0, false, r_error);
		if (on_stack) {
			stack_frame_bytes -= layout.total;
		}
	}
	if (!on_stack) {
		Memory::free_static(frame);
	}
	return result;
}

// The order in which a main step reaches data nodes from p_node: depth
// first, each node once (so a cycle ends), a node after its own
// dependencies. Walked with a stack of its own, as a chain of data nodes is
// as long as the function. r_marks holds per node index the index of the
// last node whose order took it.
void VisualScriptInstance::_order_dependencies(VisualScriptNodeInstance *p_node, Vector<int> &r_marks) {
	struct Entry {
		VisualScriptNodeInstance *node;
		int next;
	};
	Vector<Entry> stack;
	int *marks = r_marks.ptrw();
	// p_node itself is not marked: reached again through a loop of data
	// connections, it is stepped as a dependency too.
	const int mark = p_node->node_index;
	stack.push_back({ p_node, 0 });
	while (stack.size()) {
		Entry &top = stack.ptrw()[stack.size() - 1];
		if (top.next < top.node->dependencies.size()) {
			VisualScriptNodeInstance *next = top.node->dependencies[top.next++];
			if (marks[next->node_index] != mark) {
				marks[next->node_index] = mark;
				stack.push_back({ next, 0 });
			}
			continue;
		}
		VisualScriptNodeInstance *done = top.node;
		stack.resize_shrink(stack.size() - 1);
		if (stack.size()) {
			p_node->dependency_order.push_back(done);
		}
	}
}

bool VisualScriptInstance::_step_dependency(VisualScriptNodeInstance *p_node, StepContext *p_context) {
	// Within one main step the order holds each node once, so the pass
	// counter is only kept, not tested.
	p_context->pass_stack[p_node->pass_idx] = p_context->pass;
	const Variant **input_args = p_context->input_args;
	Variant **output_args = p_context->output_args;
	Variant *variant_stack = p_context->variant_stack;
	const Variant *defaults = default_value_table.ptr();
	for (int i = 0; i < p_node->input_port_count; i++) {
		int slot = p_node->input_slots[i];
		int index = slot & VisualScriptNodeInstance::INPUT_INDEX_MASK;
		input_args[i] = (slot & VisualScriptNodeInstance::INPUT_DEFAULT_BIT) ? &defaults[index] : &variant_stack[index];
	}
	for (int i = 0; i < p_node->output_port_count; i++) {
		output_args[i] = &variant_stack[p_node->output_slots[i]];
	}
	Variant *working_mem = p_node->working_memory_slot >= 0 ? &variant_stack[p_node->working_memory_slot] : nullptr;
	Variant::CallError &error = *p_context->error;
	p_node->step(input_args, output_args, VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE, working_mem, error, *p_context->error_str);
	if (error.error != Variant::CallError::CALL_OK) {
		p_context->error_node = p_node;
		return false;
	}
	return true;
}

Variant VisualScriptInstance::_call_internal(const StringName &p_method, void *p_stack, int p_stack_size, VisualScriptNodeInstance *p_node, int p_flow_stack_pos, int p_pass, bool p_resuming_yield, Variant::CallError &r_error) {
	Map<StringName, Function>::Element *F = functions.find(p_method);
	FAIL_IF_V(!F, Variant());
	// Objects made before this run may be held by the engine code that
	// started it: a free of one here waits as under a scope.
	const Object::ScriptCallMark call_mark;
	Function *f = &F->get();
	FrameLayout layout = _frame_layout(*f);
	uint8_t *frame = (uint8_t *)p_stack;

	Variant *variant_stack = (Variant *)frame;
	bool *sequence_bits = (bool *)(frame + layout.sequence_bits_offset);
	const Variant **input_args = (const Variant **)(frame + layout.input_pointers_offset);
	Variant **output_args = (Variant **)(frame + layout.output_pointers_offset);
	int flow_max = f->flow_stack_size;
	int *flow_stack = flow_max ? (int *)(frame + layout.flow_stack_offset) : nullptr;
	int *pass_stack = (int *)(frame + layout.pass_stack_offset);

	// Kept apart from the instance, which a step may free.
	const int variant_slots = f->variant_slots;
	const VisualScriptInstance *const self = this;
	const ObjectID owner_id = owner ? owner->get_instance_id() : 0;
	const uint64_t own_serial = serial;
	uint64_t freed_seen = instances_freed;
	bool instance_gone = false;
	// Asked only after a step freed some instance. An instance made without
	// an owner cannot be told apart and is taken to live.
	auto gone = [&]() {
		freed_seen = instances_freed;
		return owner_id != 0 && !lives(self, owner_id, own_serial);
	};

	Variant return_value;
	String error_str;
	VisualScriptNodeInstance *node = p_node;
	int node_id = node->id;
	int flow_stack_pos = p_flow_stack_pos;
	int pass = p_pass;
	bool resuming = p_resuming_yield;
	Variant *working_mem = nullptr;
	bool error = false;

	// Pointers past a node's ports are never set by the loop: aim them all
	// at the trash slot, so a node kind that reads past its ports reads
	// garbage values, not garbage addresses (a resumed frame's pointers
	// still name the old frame).
	for (int i = 0; i < max_input_count; i++) {
		input_args[i] = &variant_stack[f->trash_slot];
	}
	for (int i = 0; i < max_output_count; i++) {
		output_args[i] = &variant_stack[f->trash_slot];
	}

	StepContext context;
	context.pass_stack = pass_stack;
	context.input_args = input_args;
	context.output_args = output_args;
	context.variant_stack = variant_stack;
	context.error = &r_error;
	context.error_str = &error_str;

	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	int depth_limit = language ? language->get_call_depth_limit() : 1024;

	// Nesting is bounded here rather than by the native stack: a function
	// that calls itself, or a cascade of signals, ends in a script error.
	struct DepthScope {
		DepthScope() { call_depth++; }
		~DepthScope() {
			if (--call_depth == 0) {
				unwinding_depth_overflow = false;
				reported_gone_serial = 0;
			}
		}
	} depth_scope;
	bool overflowed_here = false;
	if (call_depth > depth_limit) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		error_str = "Call depth limit reached: more than " + itos(depth_limit) + " nested visual script calls (\"debug/settings/visual_script/max_call_stack\").";
		error = true;
		overflowed_here = !unwinding_depth_overflow;
		unwinding_depth_overflow = true;
	}

	const String running_source = script->get_path();
	const VisualScriptLanguage::RunningCallScope running_scope(&running_source, &p_method, &node_id);

	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	bool recorded = false;
	StringName source;
	if (debugger && Thread::get_caller_id() == Thread::get_main_id() && language) {
		VisualScriptLanguage::DebugCallLevel level;
		level.stack = variant_stack;
		level.work_mem = &working_mem;
		// The caller's name, not the function record's: a call further in
		// may free the record with this instance.
		level.function = &p_method;
		level.instance = this;
		level.current_id = &node_id;
		level.owner_id = owner_id;
		level.serial = own_serial;
		recorded = language->_push_call_level(level);
		source = script->get_path();
	}

	while (!error) {
		pass++;
		node_id = node->id;
		if (unlikely(step_limit) && pass > step_limit) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			error_str = "Step limit reached: " + itos(step_limit) + " steps in one call.";
			error = true;
			break;
		}
		working_mem = node->working_memory_slot >= 0 ? &variant_stack[node->working_memory_slot] : nullptr;

		if (unlikely(recorded) && debugger->is_breakpoint(node_id, source)) {
			language->debug_break("Breakpoint", true);
			if (unlikely(instances_freed != freed_seen) && gone()) {
				instance_gone = true;
				break;
			}
		}

		if (node_id == f->node) {
			for (int i = 0; i < f->argument_count; i++) {
				input_args[i] = &variant_stack[i];
			}
		} else {
			int dependency_count = node->dependency_order.size();
			if (dependency_count) {
				context.pass = pass;
				VisualScriptNodeInstance *const *dependencies = node->dependency_order.ptr();
				for (int i = 0; i < dependency_count; i++) {
					const int dependency_id = dependencies[i]->id;
					bool stepped = _step_dependency(dependencies[i], &context);
					if (unlikely(instances_freed != freed_seen) && gone()) {
						node_id = dependency_id;
						instance_gone = true;
						break;
					}
					if (!stepped) {
						break;
					}
				}
				if (instance_gone) {
					break;
				}
				if (r_error.error != Variant::CallError::CALL_OK) {
					if (context.error_node) {
						node = context.error_node;
						node_id = context.error_node->id;
					}
					error = true;
					break;
				}
			}
			const Variant *defaults = default_value_table.ptr();
			for (int i = 0; i < node->input_port_count; i++) {
				int slot = node->input_slots[i];
				int index = slot & VisualScriptNodeInstance::INPUT_INDEX_MASK;
				input_args[i] = (slot & VisualScriptNodeInstance::INPUT_DEFAULT_BIT) ? &defaults[index] : &variant_stack[index];
			}
		}
		for (int i = 0; i < node->output_port_count; i++) {
			output_args[i] = &variant_stack[node->output_slots[i]];
		}

		VisualScriptNodeInstance::StartMode start_mode;
		if (resuming) {
			start_mode = VisualScriptNodeInstance::START_MODE_RESUME_YIELD;
			resuming = false;
		} else if (flow_stack && (flow_stack[flow_stack_pos] & VisualScriptNodeInstance::FLOW_PUSHED_BIT)) {
			start_mode = VisualScriptNodeInstance::START_MODE_CONTINUE_SEQUENCE;
		} else {
			start_mode = VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE;
		}

		int ret = node->step(input_args, output_args, start_mode, working_mem, r_error, error_str);
		if (unlikely(instances_freed != freed_seen) && gone()) {
			instance_gone = true;
			break;
		}
		if (r_error.error != Variant::CallError::CALL_OK) {
			error = true;
			break;
		}

		if (ret & VisualScriptNodeInstance::STEP_YIELD_BIT) {
			if (node->get_working_memory_size() == 0) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "A node yielded without working memory, please read the docs on how to yield properly!";
				error = true;
				break;
			}
			Ref<VisualScriptFunctionState> state = *working_mem;
			if (!state.is_valid()) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Node yielded, but did not return a function state in the first working memory.";
				error = true;
				break;
			}
			state->owner_id = owner ? owner->get_instance_id() : 0;
			state->script_id = script->get_instance_id();
			state->instance = this;
			state->instance_serial = serial;
			state->function = p_method;
			state->working_memory_slot = node->working_memory_slot;
			state->variant_slots = f->variant_slots;
			state->node = node;
			state->flow_position = flow_stack_pos;
			state->pass = pass;
			// The variants move into the copy: the frame's bytes are left
			// without destruction from here on.
			if (state->frame_copy.resize(p_stack_size) != OK) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "There is no memory for the frame of the yielded function.";
				error = true;
				break;
			}
			memcpy(state->frame_copy.ptrw(), p_stack, p_stack_size);
			// The copy's working memory entry 0 holds the state itself, and
			// resuming overwrites it with the arguments: clear it now, or the
			// state would keep itself alive and a state never resumed would
			// never be freed.
			((Variant *)state->frame_copy.ptrw())[node->working_memory_slot] = Variant();
			r_error.error = Variant::CallError::CALL_OK;
			if (recorded) {
				language->_pop_call_level();
			}
			return state;
		}

		int output = ret & VisualScriptNodeInstance::STEP_OUTPUT_MASK;

		if (ret & VisualScriptNodeInstance::STEP_EXIT_FUNCTION_BIT) {
			if (node->get_working_memory_size() == 0) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Return value must be assigned to first element of node working memory! Fix your node please.";
				error = true;
				break;
			}
			return_value = *working_mem;
			break;
		}

		VisualScriptNodeInstance *next = nullptr;
		if ((ret == output || (ret & VisualScriptNodeInstance::STEP_PUSH_STACK_BIT)) && node->sequence_output_count) {
			if (output >= node->sequence_output_count) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Node returned an invalid sequence output: " + itos(output);
				error = true;
				break;
			}
			next = node->sequence_targets[output];
		}

		if (!flow_stack) {
			if (!next) {
				break;
			}
			node = next;
			continue;
		}

		bool push = ret & VisualScriptNodeInstance::STEP_PUSH_STACK_BIT;
		flow_stack[flow_stack_pos] = push ? (node_id | VisualScriptNodeInstance::FLOW_PUSHED_BIT) : node_id;
		sequence_bits[node->node_index] = push;

		if (ret & VisualScriptNodeInstance::STEP_GO_BACK_BIT) {
			if (flow_stack_pos == 0) {
				break;
			}
			flow_stack_pos--;
			Map<int, VisualScriptNodeInstance *>::Element *E = instances.find(flow_stack[flow_stack_pos] & VisualScriptNodeInstance::FLOW_NODE_MASK);
			if (!E) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Found sequence bit but not the node in the stack, report bug!";
				error = true;
				break;
			}
			node = E->get();
			continue;
		}

		if (next && sequence_bits[next->node_index]) {
			// The flow came back to a node still between two of its outputs:
			// cut the stack back to that node's lowest entry.
			bool found = false;
			for (int i = flow_stack_pos; i >= 0; i--) {
				if ((flow_stack[i] & VisualScriptNodeInstance::FLOW_NODE_MASK) == next->id) {
					flow_stack[i] = next->id;
					sequence_bits[next->node_index] = false;
					flow_stack_pos = i;
					found = true;
				}
			}
			if (!found) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Found sequence bit but not the node in the stack, report bug!";
				error = true;
				break;
			}
			node = next;
			continue;
		}

		if (next) {
			if (flow_stack_pos + 1 >= flow_max) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
				error_str = "Stack overflow with stack depth: " + itos(flow_max);
				error = true;
				break;
			}
			flow_stack_pos++;
			flow_stack[flow_stack_pos] = next->id;
			node = next;
			continue;
		}

		bool found = false;
		for (int i = flow_stack_pos; i >= 0; i--) {
			if (flow_stack[i] & VisualScriptNodeInstance::FLOW_PUSHED_BIT) {
				Map<int, VisualScriptNodeInstance *>::Element *E = instances.find(flow_stack[i] & VisualScriptNodeInstance::FLOW_NODE_MASK);
				if (!E) {
					break;
				}
				flow_stack_pos = i;
				node = E->get();
				found = true;
				break;
			}
		}
		if (!found) {
			break;
		}
	}

	if (unlikely(instance_gone)) {
		// Nothing of this instance is left: its tables, nodes and script may
		// all have gone with it. The frame is the caller's.
		if (recorded) {
			language->_pop_call_level();
		}
		if (reported_gone_serial != own_serial) {
			reported_gone_serial = own_serial;
			String text = "The object running this visual script function was freed, or lost its script, during the step of node " + itos(node_id) + ": the function stops there.";
			_err_print_error(String(p_method).utf8().get_data(), "", node_id, text, ERR_HANDLER_SCRIPT);
		}
		for (int i = 0; i < variant_slots; i++) {
			variant_stack[i].~Variant();
		}
		// Answered: a failure would send the caller on to the owner's class,
		// which may be gone too.
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

	if (error) {
		if (overflowed_here || !unwinding_depth_overflow) {
			_report_error(p_method, node_id, error_str, r_error);
		}
		return_value = Variant();
	}
	if (recorded) {
		language->_pop_call_level();
	}
	// A value of the frame may hold the last count of the owner: this
	// instance, and the function record, may go with it.
	for (int i = 0; i < variant_slots; i++) {
		variant_stack[i].~Variant();
	}
	if (error) {
		// Said once, above or by the call that overflowed: whoever called
		// the function does not say it again.
		CallFailure::note_reported(owner_id, p_method, r_error);
	}
	return return_value;
}

Variant VisualScriptInstance::get_self_value() const {
	Reference *counted = Object::cast_to<Reference>(owner);
	if (counted && counted->is_held_by_handles()) {
		REF held(counted);
		if (held.is_valid()) {
			return Variant(held);
		}
	}
	return Variant(owner);
}

bool VisualScriptInstance::lives(const VisualScriptInstance *p_instance, ObjectID p_owner_id, uint64_t p_serial) {
	Object *owner = ObjectDB::get_instance(p_owner_id);
	if (!owner || owner->get_script_instance() != (const ScriptInstance *)p_instance) {
		return false;
	}
	// The owner's instance sits at that address: only when its script names
	// it as a visual script instance may its serial be read.
	Ref<VisualScript> script = owner->get_script_instance()->get_script();
	if (script.is_null()) {
		return false;
	}
	Mutex *lock = VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr;
	MutexLock guard(lock);
	return script->instances.find(owner) == p_instance && p_instance->serial == p_serial;
}

VisualScriptInstance::VisualScriptInstance()
    : serial(last_instance_serial.fetch_add(1, std::memory_order_relaxed) + 1) {
}

VisualScriptInstance::~VisualScriptInstance() {
	instances_freed++;
	if (script.is_valid()) {
		Mutex *lock = VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr;
		MutexLock guard(lock);
		script->instances.erase(owner, this);
	}
	for (Map<int, VisualScriptNodeInstance *>::Element *E = instances.front(); E; E = E->next()) {
		memdelete(E->get());
	}
}
