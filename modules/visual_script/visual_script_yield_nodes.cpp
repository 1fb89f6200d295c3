#include "modules/visual_script/visual_script_yield_nodes.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"

// Yield.

String VisualScriptYield::get_text() const {
	switch (yield_mode) {
		case YIELD_FRAME:
			return "Next Frame";
		case YIELD_PHYSICS_FRAME:
			return "Next Physics Frame";
		case YIELD_WAIT:
			return rtos(wait_time) + " sec(s)";
		default:
			return String();
	}
}

void VisualScriptYield::set_yield_mode(YieldMode p_mode) {
	if (yield_mode == p_mode) {
		return;
	}
	yield_mode = p_mode;
	ports_changed_notify();
}

void VisualScriptYield::set_wait_time(float p_time) {
	if (wait_time == p_time) {
		return;
	}
	wait_time = p_time;
	ports_changed_notify();
}

void VisualScriptYield::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "wait_time" && yield_mode != YIELD_WAIT) {
		p_property.usage = 0;
	}
}

void VisualScriptYield::_bind_methods() {
	ClassDB::bind_method("set_yield_mode", &VisualScriptYield::set_yield_mode);
	ClassDB::bind_method("get_yield_mode", &VisualScriptYield::get_yield_mode);
	ClassDB::bind_method("set_wait_time", &VisualScriptYield::set_wait_time);
	ClassDB::bind_method("get_wait_time", &VisualScriptYield::get_wait_time);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "To Caller:0,Frame:1,Physics Frame:2,Time:3", PROPERTY_USAGE_NOEDITOR), "set_yield_mode", "get_yield_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wait_time"), "set_wait_time", "get_wait_time");
	BIND_ENUM_CONSTANT(YIELD_FRAME);
	BIND_ENUM_CONSTANT(YIELD_PHYSICS_FRAME);
	BIND_ENUM_CONSTANT(YIELD_WAIT);
}

class VisualScriptNodeInstanceYield : public VisualScriptNodeInstance {
public:
	VisualScriptYield::YieldMode mode = VisualScriptYield::YIELD_FRAME;
	float wait_time = 0;

	// The function state, then the resume arguments.
	int get_working_memory_size() const override { return 1; }

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_RESUME_YIELD) {
			return 0;
		}
		SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
		if (!tree) {
			r_error_str = "Main Loop is not SceneTree";
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return 0;
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		switch (mode) {
			case VisualScriptYield::YIELD_FRAME:
				state->connect_to_signal(tree, "idle_frame", Array());
				break;
			case VisualScriptYield::YIELD_PHYSICS_FRAME:
				state->connect_to_signal(tree, "physics_frame", Array());
				break;
			case VisualScriptYield::YIELD_WAIT:
				state->connect_to_signal(tree->create_timer(wait_time, true).ptr(), "timeout", Array());
				break;
			default:
				// To the caller: suspended, resumed only by the caller's
				// own resume() on the state it got.
				break;
		}
		*p_working_mem = state;
		return STEP_YIELD_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptYield::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceYield *instance = memnew(VisualScriptNodeInstanceYield);
	instance->mode = yield_mode;
	instance->wait_time = wait_time;
	return instance;
}

template <VisualScriptYield::YieldMode MODE>
static Ref<VisualScriptNode> create_yield_node(const String &p_name) {
	Ref<VisualScriptYield> node;
	node.instance();
	node->set_yield_mode(MODE);
	return node;
}

// Yield signal.

StringName VisualScriptYieldSignal::_get_base_type() const {
	if (call_mode == CALL_MODE_SELF) {
		Ref<VisualScript> vs = get_visual_script();
		if (vs.is_valid()) {
			return vs->get_instance_base_type();
		}
	}
	return base_type;
}

int VisualScriptYieldSignal::get_output_value_port_count() const {
	MethodInfo sr;
	if (!ClassDB::get_signal(_get_base_type(), signal, &sr)) {
		return 0;
	}
	return sr.args.size();
}

PropertyInfo VisualScriptYieldSignal::get_input_value_port_info(int p_idx) const {
	if (call_mode == CALL_MODE_INSTANCE) {
		return PropertyInfo(Variant::OBJECT, "instance");
	}
	return PropertyInfo();
}

PropertyInfo VisualScriptYieldSignal::get_output_value_port_info(int p_idx) const {
	MethodInfo sr;
	if (!ClassDB::get_signal(_get_base_type(), signal, &sr)) {
		return PropertyInfo();
	}
	FAIL_INDEX_V(p_idx, sr.args.size(), PropertyInfo());
	const List<PropertyInfo>::Element *E = sr.args.front();
	for (int i = 0; i < p_idx; i++) {
		E = E->next();
	}
	return E->get();
}

String VisualScriptYieldSignal::get_caption() const {
	static const char *const captions[3] = { "WaitSignal", "WaitNodeSignal", "WaitInstanceSigna;" };
	return captions[call_mode];
}

String VisualScriptYieldSignal::get_text() const {
	if (call_mode == CALL_MODE_SELF) {
		return "  " + String(signal) + "()";
	}
	return "  " + String(_get_base_type()) + "." + String(signal) + "()";
}

void VisualScriptYieldSignal::set_base_type(const StringName &p_type) {
	if (base_type == p_type) {
		return;
	}
	base_type = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_signal(const StringName &p_type) {
	if (signal == p_type) {
		return;
	}
	signal = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_base_path(const NodePath &p_type) {
	if (base_path == p_type) {
		return;
	}
	base_path = p_type;
	ports_changed_notify();
}

void VisualScriptYieldSignal::set_call_mode(CallMode p_mode) {
	// Only three modes exist; a stored value past them would index the
	// captions.
	// As an int, so that -1 is told as -1; widened, to meet the enum's
	// unsigned count without a sign change.
	const int64_t mode = int(p_mode);
	FAIL_INDEX(mode, CALL_MODE_INSTANCE + 1);
	if (call_mode == p_mode) {
		return;
	}
	call_mode = p_mode;
	ports_changed_notify();
}

void VisualScriptYieldSignal::_validate_property(PropertyInfo &p_property) const {
	if (p_property.name == "base_type" && call_mode != CALL_MODE_INSTANCE) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	}
	if (p_property.name == "node_path" && call_mode != CALL_MODE_NODE_PATH) {
		p_property.usage = 0;
	}
	if (p_property.name == "signal") {
		p_property.hint = PROPERTY_HINT_ENUM;
		List<MethodInfo> methods;
		ClassDB::get_signal_list(_get_base_type(), &methods);
		List<String> names;
		for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
			if (E->get().name.begins_with("_")) {
				continue;
			}
			names.push_back(E->get().name.get_slice(":", 0));
		}
		names.sort();
		String list;
		for (List<String>::Element *E = names.front(); E; E = E->next()) {
			if (list != String()) {
				list += ",";
			}
			list += E->get();
		}
		p_property.hint_string = list;
	}
}

void VisualScriptYieldSignal::_bind_methods() {
	ClassDB::bind_method("set_base_type", &VisualScriptYieldSignal::set_base_type);
	ClassDB::bind_method("get_base_type", &VisualScriptYieldSignal::get_base_type);
	ClassDB::bind_method("set_signal", &VisualScriptYieldSignal::set_signal);
	ClassDB::bind_method("get_signal", &VisualScriptYieldSignal::get_signal);
	ClassDB::bind_method("set_call_mode", &VisualScriptYieldSignal::set_call_mode);
	ClassDB::bind_method("get_call_mode", &VisualScriptYieldSignal::get_call_mode);
	ClassDB::bind_method("set_base_path", &VisualScriptYieldSignal::set_base_path);
	ClassDB::bind_method("get_base_path", &VisualScriptYieldSignal::get_base_path);
	const PropertyHint hint_class_name = PropertyHint(24);
	const PropertyHint hint_node_path_to_edited_node = PropertyHint(25);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "call_mode", PROPERTY_HINT_ENUM, "Self,Node Path,Instance"), "set_call_mode", "get_call_mode");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "base_type", hint_class_name, "Object"), "set_base_type", "get_base_type");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_path", hint_node_path_to_edited_node), "set_base_path", "get_base_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "signal"), "set_signal", "get_signal");
	BIND_ENUM_CONSTANT(CALL_MODE_SELF);
	BIND_ENUM_CONSTANT(CALL_MODE_NODE_PATH);
	BIND_ENUM_CONSTANT(CALL_MODE_INSTANCE);
}

class VisualScriptNodeInstanceYieldSignal : public VisualScriptNodeInstance {
public:
	VisualScriptYieldSignal *node = nullptr;
	VisualScriptInstance *instance = nullptr;
	VisualScriptYieldSignal::CallMode call_mode = VisualScriptYieldSignal::CALL_MODE_SELF;
	NodePath node_path;
	StringName signal;
	int output_args = 0;

	int get_working_memory_size() const override { return 1; }

	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		if (p_start_mode == START_MODE_RESUME_YIELD) {
			Array args = *p_working_mem;
			int count = MIN(args.size(), MIN(output_args, get_output_port_count()));
			for (int i = 0; i < count; i++) {
				*p_outputs[i] = args[i];
			}
			return 0;
		}
		Object *object = nullptr;
		switch (call_mode) {
			case VisualScriptYieldSignal::CALL_MODE_SELF:
				object = instance->get_owner_ptr();
				break;
			case VisualScriptYieldSignal::CALL_MODE_NODE_PATH: {
				Node *owner = Object::cast_to<Node>(instance->get_owner_ptr());
				if (!owner) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Base object is not a Node!";
					return 0;
				}
				object = owner->get_node(node_path);
				if (!object) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Path does not lead Node!";
					return 0;
				}
			} break;
			case VisualScriptYieldSignal::CALL_MODE_INSTANCE:
				object = *p_inputs[0];
				if (!object) {
					r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
					r_error_str = "Supplied instance input is null.";
					return 0;
				}
				break;
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		state->connect_to_signal(object, signal, Array());
		*p_working_mem = state;
		return STEP_YIELD_BIT;
	}
};

VisualScriptNodeInstance *VisualScriptYieldSignal::instance(VisualScriptInstance *p_instance) {
	VisualScriptNodeInstanceYieldSignal *instance = memnew(VisualScriptNodeInstanceYieldSignal);
	instance->node = this;
	instance->instance = p_instance;
	instance->signal = signal;
	instance->call_mode = call_mode;
	instance->node_path = base_path;
	instance->output_args = get_output_value_port_count();
	return instance;
}

void register_visual_script_yield_nodes() {
	VisualScriptLanguage *language = VisualScriptLanguage::singleton;
	language->add_register_func("functions/wait/wait_frame", create_yield_node<VisualScriptYield::YIELD_FRAME>);
	language->add_register_func("functions/wait/wait_physics_frame", create_yield_node<VisualScriptYield::YIELD_PHYSICS_FRAME>);
	language->add_register_func("functions/wait/wait_time", create_yield_node<VisualScriptYield::YIELD_WAIT>);
	language->add_register_func("functions/yield", create_yield_node<VisualScriptYield::YIELD_TO_CALLER>);
	language->add_register_func("functions/yield_signal", create_node_generic<VisualScriptYieldSignal>);
}
