#pragma once

// A whole script language supplied by a native library: the library fills a
// descriptor of texts and C entries and registers it through the plug-in
// script extension of the C tables. Every operation of the language, its
// scripts (PluginScript) and their instances (PluginScriptInstance)
// forwards to one entry of that descriptor; optional entries that are null
// give the neutral answers listed with each operation.
//
// Threads: the descriptor and the language data are written before any
// script exists and read without locking afterwards. The recursive lock
// guards only each script's set of objects that carry an instance of it.

#include "core/os/mutex.h"
#include "core/script_language.h"
#include "modules/redozevi/include/tandu_native.h"
#include "modules/redozevi/pluginscript/pluginscript_loader.h"
#include "modules/redozevi/redozevi_code_hold.h"

class PluginScriptLanguage : public ScriptLanguage {
	friend class PluginScript;
	friend class PluginScriptInstance;

	Ref<ResourceFormatLoaderPluginScript> _resource_loader;
	Ref<ResourceFormatSaverPluginScript> _resource_saver;
	const tandu_pluginscript_language_desc _desc;
	// Every script and instance of the language calls into its library: the
	// code stays mapped until the language is deleted.
	REDozeviCodeHold _code_hold;
	void *_data = nullptr;
	Mutex *_lock = nullptr;

	// The descriptor's texts and lists, copied once they were checked.
	String _name;
	String _extension;
	Vector<String> _recognized_extensions;
	Vector<String> _reserved_words;
	Vector<String> _comment_delimiters;
	Vector<String> _string_delimiters;

public:
	// The longest list of C strings read from a descriptor: far more words
	// or extensions than a language has, and a bound on the reads when a
	// list lacks its terminating null.
	enum {
		MAX_LIST_ENTRIES = 4096
	};

	// OK, or ERR_BUG with the report of the first check that fails.
	static Error check_language_desc(const tandu_pluginscript_language_desc *desc);

	Ref<ResourceFormatLoaderPluginScript> get_resource_loader() const { return _resource_loader; }
	Ref<ResourceFormatSaverPluginScript> get_resource_saver() const { return _resource_saver; }
	void *get_language_data() const { return _data; }

	void lock();
	void unlock();

	String get_name() const override;
	void init() override;
	String get_type() const override;
	String get_extension() const override;
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override;
	void get_reserved_words(List<String> *p_words) const override;
	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr, List<Warning> *r_warnings = nullptr, Set<int> *r_safe_lines = nullptr) const override;
	Script *create_script() const override;
	bool has_named_classes() const override;
	bool supports_builtin_mode() const override;
	bool can_inherit_from_file() override { return true; }
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const override;
	Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) override;
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;
	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override;
	void reload_all_scripts() override {}
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override {}
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;
	void profiling_start() override {}
	void profiling_stop() override {}
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return 0; }
	void frame() override {}

	// Only with a descriptor that check_language_desc accepted.
	explicit PluginScriptLanguage(const tandu_pluginscript_language_desc *p_desc);
	~PluginScriptLanguage();
};

// Holds a language's lock for a scope.
class PluginScriptLanguageLock {
	PluginScriptLanguage *language;

public:
	explicit PluginScriptLanguageLock(PluginScriptLanguage *p_language) :
			language(p_language) { language->lock(); }
	~PluginScriptLanguageLock() { language->unlock(); }
	PluginScriptLanguageLock(const PluginScriptLanguageLock &) = delete;
	PluginScriptLanguageLock &operator=(const PluginScriptLanguageLock &) = delete;
};
