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
