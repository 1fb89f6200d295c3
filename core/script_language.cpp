#include "core/script_language.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"

#include <mutex>

// The project setting that holds the global script classes.
static const char *GLOBAL_SCRIPT_CLASSES_SETTING = "_global_script_classes";

std::atomic<ScriptLanguage *> ScriptServer::_languages[ScriptServer::MAX_LANGUAGES] = {};
std::atomic<int> ScriptServer::_language_count{ 0 };
bool ScriptServer::scripting_enabled = true;
bool ScriptServer::reload_scripts_on_save = false;
bool ScriptServer::languages_finished = false;
ScriptServer::EditRequestFunc ScriptServer::edit_request_func = nullptr;

// Held while an engine thread runs its hooks and while the table changes, so
// a language is never left (and then freed by its module) while a thread that
// has just started or is just ending is still inside one of its hooks: a
// thread's end is not ordered with the shut-down when nobody joins it.
// Recursive because a hook may register or unregister a language.
static std::recursive_mutex thread_hooks_lock;
HashMap<StringName, ScriptServer::GlobalScriptClass> ScriptServer::global_classes;

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	FAIL_INDEX_V(p_idx, _language_count, nullptr);
	return _languages[p_idx].load(std::memory_order_acquire);
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	FAIL_NULL(p_language);
	std::lock_guard<std::recursive_mutex> guard(thread_hooks_lock);
	FAIL_IF(_language_count >= MAX_LANGUAGES);
	const int slot = _language_count.load(std::memory_order_relaxed);
	_languages[slot].store(p_language, std::memory_order_relaxed);
	_language_count.store(slot + 1, std::memory_order_release);
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	std::lock_guard<std::recursive_mutex> guard(thread_hooks_lock);
	const int count = _language_count.load(std::memory_order_relaxed);
	for (int i = 0; i < count; i++) {
		if (_languages[i].load(std::memory_order_relaxed) == p_language) {
			// The last language takes the slot before the count drops, so a
			// thread reading the table meanwhile never meets the one leaving.
			if (i < count - 1) {
				_languages[i].store(_languages[count - 1].load(std::memory_order_relaxed), std::memory_order_release);
			}
			_language_count.store(count - 1, std::memory_order_release);
			return;
		}
	}
}

void ScriptServer::thread_enter() {
	std::lock_guard<std::recursive_mutex> guard(thread_hooks_lock);
	// The count is read again after each hook: a hook may unregister.
	for (int i = 0; i < _language_count; i++) {
		_languages[i].load(std::memory_order_acquire)->thread_enter();
	}
}

void ScriptServer::thread_exit() {
	std::lock_guard<std::recursive_mutex> guard(thread_hooks_lock);
	for (int i = 0; i < _language_count; i++) {
		_languages[i].load(std::memory_order_acquire)->thread_exit();
	}
}

void ScriptServer::init_languages() {
	global_classes_clear();
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(GLOBAL_SCRIPT_CLASSES_SETTING)) {
		Array script_classes = settings->get(GLOBAL_SCRIPT_CLASSES_SETTING);
		for (int i = 0; i < script_classes.size(); i++) {
			Dictionary c = script_classes[i];
			// An entry missing a key is skipped: the file was edited by hand.
			if (!c.has("class") || !c.has("language") || !c.has("path") || !c.has("base")) {
				continue;
			}
			add_global_class(c["class"], c["base"], c["language"], c["path"]);
		}
	}
	for (int i = 0; i < _language_count; i++) {
		_languages[i].load(std::memory_order_acquire)->init();
	}
}

void ScriptServer::finish_languages() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i].load(std::memory_order_acquire)->finish();
	}
	global_classes_clear();
	languages_finished = true;
}

void ScriptServer::add_global_class(const StringName &p_class, const StringName &p_base, const StringName &p_language, const String &p_path) {
	GlobalScriptClass g;
	g.language = p_language;
	g.path = p_path;
	g.base = p_base;
	global_classes[p_class] = g;
}

void ScriptServer::remove_global_class(const StringName &p_class) {
	global_classes.erase(p_class);
}

void ScriptServer::global_classes_clear() {
	global_classes.clear();
}

bool ScriptServer::is_global_class(const StringName &p_class) {
	return global_classes.has(p_class);
}

StringName ScriptServer::get_global_class_language(const StringName &p_class) {
	FAIL_IF_V(!global_classes.has(p_class), StringName());
	return global_classes[p_class].language;
}

String ScriptServer::get_global_class_path(const String &p_class) {
	FAIL_IF_V(!global_classes.has(p_class), String());
	return global_classes[p_class].path;
}

StringName ScriptServer::get_global_class_base(const String &p_class) {
	FAIL_IF_V(!global_classes.has(p_class), String());
	return global_classes[p_class].base;
}

StringName ScriptServer::get_global_class_native_base(const String &p_class) {
	FAIL_IF_V(!global_classes.has(p_class), String());
	String base = global_classes[p_class].base;
	// A chain that comes back to a class already passed (two classes naming
	// each other, a broken project) stops there, reported once.
	Set<String> visited;
	visited.insert(p_class);
	while (global_classes.has(base)) {
		if (visited.has(base)) {
			REPORT_ERROR("Cyclic inheritance of global script class '" + base + "'.");
			return base;
		}
		visited.insert(base);
		base = global_classes[base].base;
	}
	return base;
}

void ScriptServer::get_global_class_list(List<StringName> *r_global_classes) {
	const StringName *K = nullptr;
	List<StringName> classes;
	while ((K = global_classes.next(K))) {
		classes.push_back(*K);
	}
	classes.sort_custom<StringName::AlphCompare>();
	for (List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		r_global_classes->push_back(E->get());
	}
}

void ScriptServer::save_global_classes() {
	List<StringName> classes;
	get_global_class_list(&classes);
	Array gcarr;
	for (List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		const GlobalScriptClass &g = global_classes[E->get()];
		Dictionary d;
		d["class"] = E->get();
		d["language"] = g.language;
		d["path"] = g.path;
		d["base"] = g.base;
		gcarr.push_back(d);
	}
	ProjectSettings::get_singleton()->set(GLOBAL_SCRIPT_CLASSES_SETTING, gcarr);
	ProjectSettings::get_singleton()->save();
}

// ScriptInstance.

void ScriptInstance::get_property_state(List<Pair<StringName, Variant>> &r_state) {
	List<PropertyInfo> pinfo;
	get_property_list(&pinfo);
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant value;
		if (get(E->get().name, value)) {
			r_state.push_back(Pair<StringName, Variant>(E->get().name, value));
		}
	}
}

// The arguments given before the first NIL: callers pass NIL for the
// trailing ones they do not need.
static int _leading_argument_count(const Variant **p_args) {
	int argc = 0;
	while (argc < VARIANT_ARG_MAX && p_args[argc]->get_type() != Variant::NIL) {
		argc++;
	}
	return argc;
}

Variant ScriptInstance::call(const StringName &p_method, VARIANT_ARG_DECLARE) {
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Variant::CallError error;
	return call(p_method, args, _leading_argument_count(args), error);
}

void ScriptInstance::call_multilevel(const StringName &p_method, VARIANT_ARG_DECLARE) {
	const Variant *args[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	call_multilevel(p_method, args, _leading_argument_count(args));
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError ce;
	call(p_method, p_args, p_argcount, ce);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError ce;
	call(p_method, p_args, p_argcount, ce);
}

void ScriptInstance::property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

Variant ScriptInstance::property_get_fallback(const StringName &p_name, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void ScriptInstance::owner_lets_go() {
	memdelete(this);
}

ScriptInstance::~ScriptInstance() {
}

// Script.

void Script::_notification(int p_what) {
	if (p_what == NOTIFICATION_POSTINITIALIZE) {
		// A break request from the debugger host enters the language of the
		// last script made. One that names no language yet (a plug-in
		// script learns its own after it is made) keeps the one before, or
		// the host's break requests would be ignored from then on.
		ScriptLanguage *language = get_language();
		if (ScriptDebugger::get_singleton() && language) {
			ScriptDebugger::get_singleton()->set_break_language(language);
		}
	}
}

void Script::_bind_methods() {
	ClassDB::bind_method("can_instance", &Script::can_instance);
	ClassDB::bind_method("instance_has", &Script::instance_has);
	ClassDB::bind_method("has_source_code", &Script::has_source_code);
	ClassDB::bind_method("get_source_code", &Script::get_source_code);
	ClassDB::bind_method("set_source_code", &Script::set_source_code);
	ClassDB::bind_method("reload", &Script::reload, false);
	ClassDB::bind_method("get_base_script", &Script::get_base_script);
	ClassDB::bind_method("get_instance_base_type", &Script::get_instance_base_type);
	ClassDB::bind_method("has_script_signal", &Script::has_script_signal);
	ClassDB::bind_method("is_tool", &Script::is_tool);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, "", 0), "set_source_code", "get_source_code");
}

// ScriptCodeCompletionCache.

ScriptCodeCompletionCache *ScriptCodeCompletionCache::singleton = nullptr;

ScriptCodeCompletionCache::ScriptCodeCompletionCache() {
	singleton = this;
}

ScriptCodeCompletionCache::~ScriptCodeCompletionCache() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
