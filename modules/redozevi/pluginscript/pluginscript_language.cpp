#include "modules/redozevi/pluginscript/pluginscript_language.h"

#include "core/error_macros.h"
#include "modules/redozevi/pluginscript/pluginscript_loader.h"
#include "modules/redozevi/pluginscript/pluginscript_script.h"
#include "modules/redozevi/pluginscript/pluginscript_support.h"

// Reads a list of C strings up to its null; false when there is none within
// the bound (the list is then refused rather than read on).
static bool pluginscript_read_list(const char **p_list, Vector<String> *r_entries) {
	if (!p_list) {
		return true;
	}
	for (int i = 0; i < PluginScriptLanguage::MAX_LIST_ENTRIES; i++) {
		if (!p_list[i]) {
			return true;
		}
		if (r_entries) {
			r_entries->push_back(String::utf8(p_list[i]));
		}
	}
	return false;
}

Error PluginScriptLanguage::check_language_desc(const tandu_pluginscript_language_desc *desc) {
	FAIL_IF_V(!desc, ERR_BUG);
	FAIL_IF_V(!desc->name || desc->name == String(), ERR_BUG);
	FAIL_IF_V(!desc->type || desc->type == String(), ERR_BUG);
	FAIL_IF_V(!desc->extension || desc->extension == String(), ERR_BUG);
	FAIL_IF_V(!desc->recognized_extensions || !desc->recognized_extensions[0], ERR_BUG);
	FAIL_IF_V(!desc->init, ERR_BUG);
	FAIL_IF_V(!desc->finish, ERR_BUG);
	FAIL_IF_V(!desc->add_global_constant, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.init, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.finish, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.init, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.finish, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.set_prop, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.get_prop, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.call_method, ERR_BUG);
	FAIL_IF_V(!desc->script_desc.instance_desc.notification, ERR_BUG);

	// The lists are read on every question about the language: one without
	// its end would be read past whatever the library allocated.
	const struct {
		const char *field;
		const char **list;
	} lists[] = {
		{ "recognized_extensions", desc->recognized_extensions },
		{ "reserved_words", desc->reserved_words },
		{ "comment_delimiters", desc->comment_delimiters },
		{ "string_delimiters", desc->string_delimiters },
	};
	for (const auto &entry : lists) {
		if (!pluginscript_read_list(entry.list, nullptr)) {
			REPORT_ERROR(vformat("Plug-in language \"%s\" refused: its list %s has no null entry within %d entries.", String::utf8(desc->name), entry.field, (int)MAX_LIST_ENTRIES));
			return ERR_BUG;
		}
	}
	return OK;
}

PluginScriptLanguage::PluginScriptLanguage(const tandu_pluginscript_language_desc *p_desc) :
		_desc(*p_desc),
		_code_hold(redozevi_code_address(p_desc->init)) {
	_resource_loader = Ref<ResourceFormatLoaderPluginScript>(memnew(ResourceFormatLoaderPluginScript(this)));
	_resource_saver = Ref<ResourceFormatSaverPluginScript>(memnew(ResourceFormatSaverPluginScript(this)));
	_lock = Mutex::create(true);

	_name = String::utf8(_desc.name);
	_extension = String::utf8(_desc.extension);
	pluginscript_read_list(_desc.recognized_extensions, &_recognized_extensions);
	pluginscript_read_list(_desc.reserved_words, &_reserved_words);
	pluginscript_read_list(_desc.comment_delimiters, &_comment_delimiters);
	pluginscript_read_list(_desc.string_delimiters, &_string_delimiters);
}

PluginScriptLanguage::~PluginScriptLanguage() {
	if (_lock) {
		memdelete(_lock);
		_lock = nullptr;
	}
	_resource_loader.unref();
	_resource_saver.unref();
}

void PluginScriptLanguage::lock() {
	if (_lock) {
		_lock->lock();
	}
}

void PluginScriptLanguage::unlock() {
	if (_lock) {
		_lock->unlock();
	}
}

String PluginScriptLanguage::get_name() const {
	return _name;
}

void PluginScriptLanguage::init() {
	_data = _desc.init();
}

String PluginScriptLanguage::get_type() const {
	return "PluginScript";
}

String PluginScriptLanguage::get_extension() const {
	return _extension;
}

void PluginScriptLanguage::finish() {
	_desc.finish(_data);
}

static void pluginscript_append(const Vector<String> &p_entries, List<String> *r_list) {
	for (int i = 0; i < p_entries.size(); i++) {
		r_list->push_back(p_entries[i]);
	}
}

void PluginScriptLanguage::get_reserved_words(List<String> *p_words) const {
	pluginscript_append(_reserved_words, p_words);
}

void PluginScriptLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	pluginscript_append(_comment_delimiters, p_delimiters);
}

void PluginScriptLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	pluginscript_append(_string_delimiters, p_delimiters);
}

void PluginScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	pluginscript_append(_recognized_extensions, p_extensions);
}

Ref<Script> PluginScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<Script> script = Ref<Script>(create_script());
	if (_desc.get_template) {
		tandu_string text = _desc.get_template(_data, pluginscript_c(p_class_name), pluginscript_c(p_base_class_name));
		script->set_source_code(pluginscript_take(text));
	}
	return script;
}

bool PluginScriptLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions, List<Warning> *r_warnings, Set<int> *r_safe_lines) const {
	if (!_desc.validate) {
		return true;
	}
	PoolVector<String> functions;
	bool valid = _desc.validate(_data, pluginscript_c(p_script), &r_line_error, &r_col_error, pluginscript_c(r_test_error), pluginscript_c(p_path), pluginscript_c(functions));
	if (r_functions) {
		for (int i = 0; i < functions.size(); i++) {
			r_functions->push_back(functions[i]);
		}
	}
	return valid;
}

Script *PluginScriptLanguage::create_script() const {
	PluginScript *script = memnew(PluginScript);
	script->init(const_cast<PluginScriptLanguage *>(this));
	return script;
}

bool PluginScriptLanguage::has_named_classes() const {
	return _desc.has_named_classes;
}

bool PluginScriptLanguage::supports_builtin_mode() const {
	return _desc.supports_builtin_mode;
}

int PluginScriptLanguage::find_function(const String &p_function, const String &p_code) const {
	if (!_desc.find_function) {
		return -1;
	}
	return _desc.find_function(_data, pluginscript_c(p_function), pluginscript_c(p_code));
}

String PluginScriptLanguage::make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const {
	if (!_desc.make_function) {
		return String();
	}
	tandu_string text = _desc.make_function(_data, pluginscript_c(p_class), pluginscript_c(p_name), pluginscript_c(p_args));
	return pluginscript_take(text);
}

Error PluginScriptLanguage::complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) {
	if (!_desc.complete_code) {
		return ERR_UNAVAILABLE;
	}
	Array options;
	tandu_bool force = r_force;
	Error err = (Error)_desc.complete_code(_data, pluginscript_c(p_code), pluginscript_c(p_base_path), p_owner, pluginscript_c(options), &force, pluginscript_c(r_call_hint));
	r_force = force;
	for (int i = 0; i < options.size(); i++) {
		r_options->push_back(String(options[i]));
	}
	return err;
}

void PluginScriptLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	if (_desc.auto_indent_code) {
		_desc.auto_indent_code(_data, pluginscript_c(p_code), p_from_line, p_to_line);
	}
}

void PluginScriptLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	String name = p_variable;
	_desc.add_global_constant(_data, pluginscript_c(name), pluginscript_c(p_value));
}

String PluginScriptLanguage::debug_get_error() const {
	if (!_desc.debug_get_error) {
		return "Nothing";
	}
	tandu_string text = _desc.debug_get_error(_data);
	return pluginscript_take(text);
}

int PluginScriptLanguage::debug_get_stack_level_count() const {
	return _desc.debug_get_stack_level_count ? _desc.debug_get_stack_level_count(_data) : 1;
}

int PluginScriptLanguage::debug_get_stack_level_line(int p_level) const {
	return _desc.debug_get_stack_level_line ? _desc.debug_get_stack_level_line(_data, p_level) : 1;
}

String PluginScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (!_desc.debug_get_stack_level_function) {
		return "Nothing";
	}
	tandu_string text = _desc.debug_get_stack_level_function(_data, p_level);
	return pluginscript_take(text);
}

String PluginScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (!_desc.debug_get_stack_level_source) {
		return "Nothing";
	}
	tandu_string text = _desc.debug_get_stack_level_source(_data, p_level);
	return pluginscript_take(text);
}

// Names first, then values, each in the order the library gave them.
static void pluginscript_append_pairs(const PoolVector<String> &p_names, const Array &p_values, List<String> *r_names, List<Variant> *r_values) {
	for (int i = 0; i < p_names.size(); i++) {
		r_names->push_back(p_names[i]);
	}
	for (int i = 0; i < p_values.size(); i++) {
		r_values->push_back(p_values[i]);
	}
}

void PluginScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!_desc.debug_get_stack_level_locals) {
		return;
	}
	PoolVector<String> names;
	Array values;
	_desc.debug_get_stack_level_locals(_data, p_level, pluginscript_c(names), pluginscript_c(values), p_max_subitems, p_max_depth);
	pluginscript_append_pairs(names, values, p_locals, p_values);
}

void PluginScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!_desc.debug_get_stack_level_members) {
		return;
	}
	PoolVector<String> names;
	Array values;
	_desc.debug_get_stack_level_members(_data, p_level, pluginscript_c(names), pluginscript_c(values), p_max_subitems, p_max_depth);
	pluginscript_append_pairs(names, values, p_members, p_values);
}

void PluginScriptLanguage::debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (!_desc.debug_get_globals) {
		return;
	}
	PoolVector<String> names;
	Array values;
	_desc.debug_get_globals(_data, pluginscript_c(names), pluginscript_c(values), p_max_subitems, p_max_depth);
	pluginscript_append_pairs(names, values, p_locals, p_values);
}

String PluginScriptLanguage::debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) {
	if (!_desc.debug_parse_stack_level_expression) {
		return "Nothing";
	}
	tandu_string text = _desc.debug_parse_stack_level_expression(_data, p_level, pluginscript_c(p_expression), p_max_subitems, p_max_depth);
	return pluginscript_take(text);
}

void PluginScriptLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	if (!_desc.get_public_functions) {
		return;
	}
	Array functions;
	_desc.get_public_functions(_data, pluginscript_c(functions));
	for (int i = 0; i < functions.size(); i++) {
		p_functions->push_back(MethodInfo::from_dict(functions[i]));
	}
}

void PluginScriptLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	if (!_desc.get_public_constants) {
		return;
	}
	Dictionary constants;
	_desc.get_public_constants(_data, pluginscript_c(constants));
	Array keys = constants.keys();
	for (int i = 0; i < keys.size(); i++) {
		p_constants->push_back(Pair<String, Variant>(keys[i], constants[keys[i]]));
	}
}
