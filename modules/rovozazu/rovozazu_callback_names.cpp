#include "modules/rovozazu/rovozazu_callback_names.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/near_name.h"
#include "core/project_run_warnings.h"
#include "modules/rovozazu/rovozazu.h"

namespace {

// The callbacks the engine calls on scripts, by the class that calls them
// (and so on every class derived from it). The registry keeps none (a
// method's description is its name only), so they are listed here.
struct EngineCallback {
	const char *engine_class;
	const char *name;
};

const EngineCallback ENGINE_CALLBACKS[] = {
	{ "Object", "_init" },
	{ "Object", "_notification" },
	{ "Object", "_get" },
	{ "Object", "_set" },
	{ "Object", "_get_property_list" },
	{ "Object", "_iter_init" },
	{ "Object", "_iter_next" },
	{ "Object", "_iter_get" },
	{ "Resource", "_setup_local_to_scene" },
	{ "MainLoop", "_initialize" },
	{ "MainLoop", "_iteration" },
	{ "MainLoop", "_idle" },
	{ "MainLoop", "_finalize" },
	{ "MainLoop", "_input_event" },
	{ "MainLoop", "_input_text" },
	{ "MainLoop", "_drop_files" },
	{ "Node", "_enter_tree" },
	{ "Node", "_exit_tree" },
	{ "Node", "_ready" },
	{ "Node", "_process" },
	{ "Node", "_physics_process" },
	{ "Node", "_input" },
	{ "Node", "_unhandled_input" },
	{ "Node", "_unhandled_key_input" },
	{ "Node", "_get_configuration_warning" },
	{ "CanvasItem", "_draw" },
	{ "Control", "_gui_input" },
	{ "Control", "_get_minimum_size" },
	{ "Control", "_clips_input" },
	{ "Control", "_make_custom_tooltip" },
	// Called by name without the leading "_": the hit test and drag and drop,
	// and the forwarded forms a drag-forwarding target defines.
	{ "Control", "has_point" },
	{ "Control", "get_drag_data" },
	{ "Control", "can_drop_data" },
	{ "Control", "drop_data" },
	{ "Control", "get_drag_data_fw" },
	{ "Control", "can_drop_data_fw" },
	{ "Control", "drop_data_fw" },
	{ "CollisionObject2D", "_input_event" },
	{ "CollisionObject", "_input_event" },
	{ "RigidBody2D", "_integrate_forces" },
	{ "RigidBody", "_integrate_forces" },
	{ "Spatial", "_enter_world" },
	{ "Spatial", "_exit_world" },
	{ "BaseButton", "_pressed" },
	{ "BaseButton", "_toggled" },
	{ "AStar", "_compute_cost" },
	{ "AStar", "_estimate_cost" },
	{ "TileSet", "_is_tile_bound" },
	{ "TileSet", "_forward_subtile_selection" },
};

bool is_any_callback(const StringName &p_name) {
	for (const EngineCallback &callback : ENGINE_CALLBACKS) {
		if (p_name == StringName(callback.name)) {
			return true;
		}
	}
	return false;
}

bool is_identifier_char(CharType p_char) {
	return p_char == '_' || (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z') || (p_char >= '0' && p_char <= '9');
}

// Whether p_name stands in p_source more than once as a whole word (its
// definition being one).
bool named_again(const String &p_source, const String &p_name) {
	int seen = 0;
	for (int at = p_source.find(p_name); at != -1; at = p_source.find(p_name, at + p_name.length())) {
		const bool starts = at == 0 || !is_identifier_char(p_source[at - 1]);
		const int end = at + p_name.length();
		const bool ends = end >= p_source.length() || !is_identifier_char(p_source[end]);
		if (starts && ends && ++seen > 1) {
			return true;
		}
	}
	return false;
}

void warn_class(const ROVozazuParser::ClassNode *p_class, const ROVozazu *p_script, const String &p_source, const String &p_file) {
	const StringName base = p_script->get_instance_base_type();
	Vector<String> callbacks;
	for (const EngineCallback &callback : ENGINE_CALLBACKS) {
		if (base != StringName() && ClassDB::is_parent_class(base, callback.engine_class) && !p_class->function_index.has(callback.name)) {
			callbacks.push_back(callback.name);
		}
	}
	for (int i = 0; i < p_class->functions.size(); i++) {
		const ROVozazuParser::FunctionNode *function = p_class->functions[i];
		if (is_any_callback(function->name)) {
			continue;
		}
		const String near = near_name(function->name, callbacks);
		// Near both ways: a short callback allows fewer edits, so a helper
		// such as "_set_x" is not taken for "_set".
		if (near.empty()) {
			continue;
		}
		Vector<String> own;
		own.push_back(function->name);
		if (near_name(near, own).empty() || named_again(p_source, function->name)) {
			continue;
		}
		const String text = "Function \"" + String(function->name) + "\" at " + p_file + ":" + itos(function->line) + " is not a callback of " + String(base) + ", so the engine never calls it. (did you mean \"" + near + "\"?)";
		if (ProjectRunWarnings::first_time("near callback " + text)) {
			REPORT_WARNING(text);
		}
	}
	const Map<StringName, Ref<ROVozazu>> &subclasses = p_script->get_subclasses();
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		const Map<StringName, Ref<ROVozazu>>::Element *E = subclasses.find(p_class->subclasses[i]->name);
		if (E && E->get().is_valid()) {
			warn_class(p_class->subclasses[i], E->get().ptr(), p_source, p_file);
		}
	}
}

} // namespace

void rovozazu_warn_near_callbacks(const ROVozazuParser::ClassNode *p_class, const ROVozazu *p_script, const String &p_source, const String &p_file) {
	if (!ProjectRunWarnings::is_enabled() || !p_class || p_file.empty()) {
		return;
	}
	warn_class(p_class, p_script, p_source, p_file);
}
