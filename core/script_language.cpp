#include "core/script_language.h"

#include "core/error_macros.h"

ScriptLanguage *ScriptServer::_languages[ScriptServer::MAX_LANGUAGES];
int ScriptServer::_language_count = 0;
bool ScriptServer::languages_finished = false;

int ScriptServer::get_language_count() {
	return _language_count;
}

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	FAIL_INDEX_V(p_idx, _language_count, nullptr);
	return _languages[p_idx];
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	FAIL_NULL(p_language);
	FAIL_IF(_language_count >= MAX_LANGUAGES);
	_languages[_language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] == p_language) {
			// Shifted, not swapped: the order is the order of the hooks.
			for (int j = i; j < _language_count - 1; j++) {
				_languages[j] = _languages[j + 1];
			}
			_language_count--;
			return;
		}
	}
}

void ScriptServer::init_languages() {
	// The global script classes join with the script-class registry; until
	// then only the languages themselves are started.
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->init();
	}
}

void ScriptServer::finish_languages() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->finish();
	}
	languages_finished = true;
}

void ScriptServer::thread_enter() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->thread_enter();
	}
}

void ScriptServer::thread_exit() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->thread_exit();
	}
}

HashMap<StringName, ScriptServer::GlobalScriptClass> ScriptServer::global_classes;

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
	// Bounded by the number of classes, so that a cycle of bases (a broken
	// project) cannot loop forever.
	for (int steps = global_classes.size(); steps > 0 && global_classes.has(base); steps--) {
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

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError ce;
	call(p_method, p_args, p_argcount, ce);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError ce;
	call(p_method, p_args, p_argcount, ce);
}

ScriptInstance::~ScriptInstance() {
}
