/*
 * Gives the engine its view of the script language: the table of global names, the text tools an
 * editor asks for, the debugger's queries and the lookup of a script's class name. The globals are
 * two linked parts, a map from name to index and an array of values, and they are built late:
 * init() notes the class and singleton lists, and the first use of the table fills it under a
 * recursive lock. The debugger queries share the parse error fields that the two break methods set
 * before they enter the debugger. The text tools work on the source passed to them, through a
 * parser or tokenizer made for that one call.
 */
#include "modules/rovozazu/rovozazu_language.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "core/set.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_functions.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu_parser.h"

#include <cmath>
#include <mutex>

ROVozazuLanguage *ROVozazuLanguage::singleton = nullptr;

// What init() noted for the table's fill.
struct ROVozazuLanguage::GlobalsToFill {
	List<StringName> classes;
	List<Engine::Singleton> singletons;
};

// Held through a fill: the fill adds through _add_global, which comes back
// here on the filling thread (recursively, finding nothing to fill), while a
// second thread compiling a script waits for the whole table.
static std::recursive_mutex &_globals_fill_lock() {
	// Allocated once and not deleted here, so the lock still exists for code that runs while
	// static objects are being destroyed at exit.
	static std::recursive_mutex *lock = new std::recursive_mutex;
	return *lock;
}

// The order of the fill decides who wins a shared name: constants go in first, a class never
// replaces a name already present, and a singleton does replace it. With a class `_X` and a
// singleton `X`, the slot `X` first gets the class wrapper and ends up with the singleton, at the
// same index.
void ROVozazuLanguage::_fill_globals() const {
	std::lock_guard<std::recursive_mutex> hold(_globals_fill_lock());
	// The table is part of the language's state that readers see as const.
	ROVozazuLanguage *self = const_cast<ROVozazuLanguage *>(this);
	GlobalsToFill *fill = self->globals_to_fill;
	if (!fill) {
		return; // Filled meanwhile, or being filled by this thread.
	}
	// Detached before the first entry is made, so a nested call on this thread sees null above and
	// returns instead of starting a second fill.
	self->globals_to_fill = nullptr;

	// Straight into the table: _add_global would come back here for each.
	// The constants' names are literals of the constants table: their names
	// are made over the literals, without a copy of each text.
	const int constant_count = GlobalConstants::get_global_constant_count();
	for (int i = 0; i < constant_count; i++) {
		self->_put_global(StringName(StaticCString::create(GlobalConstants::get_global_constant_name(i))), GlobalConstants::get_global_constant_value(i));
	}
	self->_put_global(StringName(StaticCString::create("PI")), 3.141592653589793);
	self->_put_global(StringName(StaticCString::create("TAU")), 6.283185307179586);
	// The INFINITY and NAN macros are float expressions; the casts make the stored values doubles
	// like PI and TAU.
	self->_put_global(StringName(StaticCString::create("INF")), double(INFINITY));
	self->_put_global(StringName(StaticCString::create("NAN")), double(NAN));

	for (List<StringName>::Element *E = fill->classes.front(); E; E = E->next()) {
		const StringName &class_name = E->get();
		const String text = class_name;
		// "_File" is reached as `File`; a name taken already keeps its value.
		const bool underscored = text.begins_with("_");
		const StringName n = underscored ? StringName(text.substr(1, text.length())) : class_name;
		bool added;
		// The reference points into the map, so writing to it below records the new index without
		// a second lookup.
		int &index = self->_global_slot(n, added);
		if (!added) {
			continue;
		}
		// The size before the push is the position the new element will take: with 40 values
		// stored, the index is 40 and the size becomes 41.
		index = self->global_array.size();
		self->global_array.push_back(Ref<ROVozazuNativeClass>(memnew(ROVozazuNativeClass(class_name))));
	}
	for (List<Engine::Singleton>::Element *E = fill->singletons.front(); E; E = E->next()) {
		self->_put_global(E->get().name, E->get().ptr);
	}
	// Growing the array can move its storage, so the cached raw pointer is taken again once the
	// last value is in.
	self->global_array_data = self->global_array.ptrw();
	memdelete(fill);
	// Cleared last, with release order: a thread that reads false with acquire order also sees the
	// finished map, array and pointer. Clearing it earlier would let readers into a half-filled
	// table.
	self->globals_pending.store(false, std::memory_order_release);
}

// Finds or creates the map entry for a name and returns its index by reference. When r_added comes
// back true the entry doesn't refer to a value yet, and the caller must set the index and push the
// value.
int &ROVozazuLanguage::_global_slot(const StringName &p_name, bool &r_added) {
	// One walk of the tree: a name that was absent is the one that grew it.
	const int before = globals.size();
	int &index = globals[p_name];
	r_added = globals.size() != before;
	return index;
}

// Adds or overwrites one value without triggering the fill, which is why the fill itself can use
// it. It leaves global_array_data alone, so a caller has to refresh that pointer after its last
// put.
void ROVozazuLanguage::_put_global(const StringName &p_name, const Variant &p_value) {
	bool added;
	int &index = _global_slot(p_name, added);
	if (added) {
		index = global_array.size();
		global_array.push_back(p_value);
	} else {
		// An existing name keeps its index and only the value changes, so an index obtained
		// earlier still leads to the same name.
		global_array.write_proxy[index] = p_value;
	}
}

void ROVozazuLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	// The pending fill has to run before the put. If it ran afterwards, a constant or singleton of
	// the same name would overwrite the value added here.
	_ensure_globals();
	_put_global(p_name, p_value);
	global_array_data = global_array.ptrw();
}

// Returns false for an unknown name and leaves r_value as it was. Named globals live in a separate
// map and are not found here.
bool ROVozazuLanguage::get_global(const StringName &p_name, Variant &r_value) const {
	_ensure_globals();
	const Map<StringName, int>::Element *E = globals.find(p_name);
	if (!E) {
		return false;
	}
	r_value = global_array[E->get()];
	return true;
}

void ROVozazuLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_add_global(p_variable, p_value);
}

// Stored by name in its own map, with no index in the global array; adding a name again replaces
// its value.
void ROVozazuLanguage::add_named_global_constant(const StringName &p_name, const Variant &p_value) {
	named_globals[p_name] = p_value;
}

void ROVozazuLanguage::remove_named_global_constant(const StringName &p_name) {
	// Removing a name that was never added is reported as a failure and changes nothing.
	FAIL_IF(!named_globals.has(p_name));
	named_globals.erase(p_name);
}

// Takes a snapshot of the names and leaves the costly part, making the values, to the first use of
// the table. Classes or singletons registered after this call are not in the lists. The lock keeps
// a fill on another thread from taking the lists while they are being replaced.
void ROVozazuLanguage::init() {
	std::lock_guard<std::recursive_mutex> hold(_globals_fill_lock());
	// Lists left from an earlier call that no fill has consumed are dropped, so a repeated call
	// neither leaks them nor mixes old and new names.
	if (globals_to_fill) {
		memdelete(globals_to_fill);
	}
	globals_to_fill = memnew(GlobalsToFill);
	ClassDB::get_class_list(&globals_to_fill->classes);
	if (Engine::get_singleton()) {
		Engine::get_singleton()->get_singletons(&globals_to_fill->singletons);
	}
	// Raised after both lists are complete, since the flag is what sends a reader into the fill.
	globals_pending.store(true, std::memory_order_release);
}

void ROVozazuLanguage::get_reserved_words(List<String> *p_words) const {
	static const char *_reserved_words[] = {
		"and", "in", "not", "or", "false", "float", "int", "bool", "null", "PI", "TAU", "INF", "NAN", "self", "true", "void",
		"as", "assert", "breakpoint", "class", "class_name", "extends", "is", "func", "preload", "setget", "signal", "tool",
		"yield", "const", "enum", "export", "onready", "static", "var", "break", "continue", "if", "elif", "else", "for",
		"pass", "return", "match", "while", "remote", "sync", "master", "puppet", "slave", "remotesync", "mastersync",
		"puppetsync", nullptr
	};
	for (int i = 0; _reserved_words[i]; i++) {
		p_words->push_back(_reserved_words[i]);
	}
	// The built-in function names follow the keywords, one for each id from 0 to 82; FUNC_MAX is
	// the count and has no name of its own.
	for (int i = 0; i < ROVozazuFunctions::FUNC_MAX; i++) {
		p_words->push_back(ROVozazuFunctions::get_func_name(ROVozazuFunctions::Function(i)));
	}
}

void ROVozazuLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("#");
}

// Each entry holds the opening and the closing mark with one space between them, hence the doubled
// quotes.
void ROVozazuLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("\" \"");
	p_delimiters->push_back("' '");
	p_delimiters->push_back("\"\"\" \"\"\"");
}

Ref<Script> ROVozazuLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	String script_template = "extends %BASE%\n"
							 "\n"
							 "# Declare member variables here. Examples:\n"
							 "# var a%INT_TYPE% = 2\n"
							 "# var b%STRING_TYPE% = \"text\"\n"
							 "\n"
							 "# Called when the node enters the scene tree for the first time.\n"
							 "func _ready()%VOID_RETURN%:\n"
							 "%TS%pass # Replace with function body.\n"
							 "\n"
							 "# Called every frame. 'delta' is the elapsed time since the previous frame.\n"
							 "#func _process(delta%FLOAT_TYPE%)%VOID_RETURN%:\n"
							 "#%TS%pass\n";
	script_template = _get_processed_template(script_template, p_base_class_name);
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(script_template);
	return script;
}

void ROVozazuLanguage::make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {
	String src = p_script->get_source_code();
	p_script->set_source_code(_get_processed_template(src, p_base_class_name));
}

// The language template carries type placeholders, but here they are replaced by nothing: `func
// _ready()%VOID_RETURN%:` becomes `func _ready():`. %TS% turns into one level of the configured
// indentation.
String ROVozazuLanguage::_get_processed_template(const String &p_template, const String &p_base_class_name) const {
	return p_template.replace("%INT_TYPE%", "").replace("%STRING_TYPE%", "").replace("%FLOAT_TYPE%", "").replace("%VOID_RETURN%", "").replace("%BASE%", p_base_class_name).replace("%TS%", _get_indentation());
}

Script *ROVozazuLanguage::create_script() const {
	return memnew(ROVozazu);
}

// Parses the source and, on failure, hands back the parser's line, column and message. On success
// it can list the functions as `name:line`, with those of a direct inner class written as
// `Inner.run:12`. The error outputs are left untouched on success, and r_functions is left
// untouched on failure.
bool ROVozazuLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions, List<Warning> *r_warnings, Set<int> *r_safe_lines) const {
	ROVozazuParser parser;
	Error err = parser.parse(p_script, p_path.get_base_dir(), true, p_path, false, r_safe_lines);
	if (err) {
		r_line_error = parser.get_error_line();
		r_col_error = parser.get_error_column();
		r_test_error = parser.get_error();
		return false;
	}
	const ROVozazuParser::Node *root = parser.get_parse_tree();
	FAIL_IF_V(root->type != ROVozazuParser::Node::TYPE_CLASS, false);
	const ROVozazuParser::ClassNode *cl = static_cast<const ROVozazuParser::ClassNode *>(root);
	// Keyed by line so that the list comes out in source order, although the outer class and its
	// inner classes are walked separately.
	Map<int, String> funcs;
	for (int i = 0; i < cl->functions.size(); i++) {
		funcs[cl->functions[i]->line] = cl->functions[i]->name;
	}
	for (int i = 0; i < cl->subclasses.size(); i++) {
		for (int j = 0; j < cl->subclasses[i]->functions.size(); j++) {
			funcs[cl->subclasses[i]->functions[j]->line] = String(cl->subclasses[i]->name) + "." + String(cl->subclasses[i]->functions[j]->name);
		}
	}
	if (r_functions) {
		for (Map<int, String>::Element *E = funcs.front(); E; E = E->next()) {
			r_functions->push_back(E->get() + ":" + itos(E->key()));
		}
	}
	return true;
}

// Scans tokens instead of parsing, so it can find a function in code whose later lines don't
// parse. Returns the function's line, or -1 if the end or a tokenizer error comes first.
int ROVozazuLanguage::find_function(const String &p_function, const String &p_code) const {
	ROVozazuTokenizerText tokenizer;
	tokenizer.set_code(p_code);
	int indent = 0;
	while (tokenizer.get_token() != ROVozazuTokenizer::TK_EOF && tokenizer.get_token() != ROVozazuTokenizer::TK_ERROR) {
		if (tokenizer.get_token() == ROVozazuTokenizer::TK_NEWLINE) {
			// The indent changes only at a newline token and holds for the whole line, so `static
			// func run` at the margin still matches, while a method of an indented inner class is
			// passed over.
			indent = tokenizer.get_token_line_indent();
		}
		if (indent == 0 && tokenizer.get_token() == ROVozazuTokenizer::TK_FUNC && tokenizer.get_token(1) == ROVozazuTokenizer::TK_IDENTIFIER) {
			if (String(tokenizer.get_token_identifier(1)) == p_function) {
				return tokenizer.get_token_line();
			}
		}
		tokenizer.advance();
	}
	return -1;
}

String ROVozazuLanguage::make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const {
	String s = "func " + p_name + "(";
	for (int i = 0; i < p_args.size(); i++) {
		if (i > 0) {
			s += ", ";
		}
		// Arguments arrive as `name:type` and the type is cut off: `add` with `a:int` and `b`
		// gives `func add(a, b):`.
		s += p_args[i].get_slice(":", 0);
	}
	s += "):\n" + _get_indentation() + "pass # Replace with function body.\n";
	return s;
}

// Rebuilds indentation from relative widths. The stack holds the widths of the open blocks, and
// its size is the new depth: lines indented by 0, 2, 5 and 2 characters get depths 0, 1, 2 and 1.
// A tab and a space each count as one character.
void ROVozazuLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	Vector<String> lines = p_code.split("\n");
	List<int> indent_stack;
	for (int i = 0; i < lines.size(); i++) {
		String l = lines[i];
		int tc = 0;
		for (int j = 0; j < l.length(); j++) {
			if (l[j] == ' ' || l[j] == '\t') {
				tc++;
			} else {
				break;
			}
		}
		String st = l.substr(tc, l.length()).strip_edges();
		if (st == "" || st.begins_with("#")) {
			// Blank lines and comments keep their text and don't move the stack, so a comment at
			// the margin inside a function doesn't close its block.
			continue;
		}
		if (indent_stack.size() == 0) {
			if (tc > 0) {
				indent_stack.push_back(tc);
			}
		} else if (indent_stack.back()->get() < tc) {
			indent_stack.push_back(tc);
		} else if (indent_stack.back()->get() > tc) {
			while (indent_stack.size() && indent_stack.back()->get() > tc) {
				indent_stack.pop_back();
			}
			// A line may fall back to a width that was never opened. With widths 2 and 6 on the
			// stack and a line at 4, the 6 is popped and 4 pushed, so the line stays at depth 2.
			if (indent_stack.size() && indent_stack.back()->get() < tc) {
				indent_stack.push_back(tc);
			}
		}
		// Lines before the range still pass through the stack above, because the depth of the
		// first rewritten line depends on the blocks they opened.
		if (i >= p_from_line) {
			String indented;
			for (int j = 0; j < indent_stack.size(); j++) {
				indented += _get_indentation();
			}
			lines.write_proxy[i] = indented + st;
		}
		if (i >= p_to_line) {
			break;
		}
	}
	String result;
	for (int i = 0; i < lines.size(); i++) {
		if (i > 0) {
			result += "\n";
		}
		result += lines[i];
	}
	p_code = result;
}

// Nothing records call levels in this run-time; the queries show the one
// level of a parse error being shown, or none.
int ROVozazuLanguage::debug_get_stack_level_count() const {
	return _debug_parse_err_line >= 0 ? 1 : 0;
}

// During a parse error the line is returned for whatever level is asked. Otherwise the level is
// checked against the recorded stack position, and a level outside it is reported and gives -1.
int ROVozazuLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_line;
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	return -1;
}

String ROVozazuLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return "";
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	return "";
}

String ROVozazuLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_file;
	}
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	return "";
}

// No level is recorded, so every level asked outside a parse error is
// outside the stack and told as such; a parse error's one level has no
// variables.
void ROVozazuLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	FAIL_INDEX(p_level, _debug_call_stack_pos);
}

void ROVozazuLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	FAIL_INDEX(p_level, _debug_call_stack_pos);
}

// A parse error has no running object behind it, so asking for one is reported as a failure and
// yields null.
ScriptInstance *ROVozazuLanguage::debug_get_stack_level_instance(int p_level) {
	FAIL_IF_V(_debug_parse_err_line >= 0, nullptr);
	FAIL_INDEX_V(p_level, _debug_call_stack_pos, nullptr);
	return nullptr;
}

// Unlike the level queries, this asks the function class which calls are running now and turns
// each pair of function and line into one entry, keeping the order it receives. The parse error
// fields play no part.
Vector<ScriptLanguage::StackInfo> ROVozazuLanguage::debug_get_current_stack_info() {
	const Vector<Pair<const ROVozazuFunction *, int>> sites = ROVozazuFunction::get_running_call_sites();
	Vector<StackInfo> stack;
	for (int i = 0; i < sites.size(); i++) {
		StackInfo info;
		info.file = sites[i].first->get_source();
		info.function = sites[i].first->get_name();
		info.line = sites[i].second;
		stack.push_back(info);
	}
	return stack;
}

// Lists the globals left after the engine's own names are filtered out: classes, singletons, the
// four number constants and the global constants. Names and values are pushed in pairs, so the two
// lists stay parallel.
void ROVozazuLanguage::debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	_ensure_globals();
	Set<StringName> constants;
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		constants.insert(GlobalConstants::get_global_constant_name(i));
	}
	for (const Map<StringName, int>::Element *E = globals.front(); E; E = E->next()) {
		const StringName &n = E->key();
		if (ClassDB::class_exists(n) || (Engine::get_singleton() && Engine::get_singleton()->has_singleton(n))) {
			continue;
		}
		if (n == StringName("PI") || n == StringName("TAU") || n == StringName("INF") || n == StringName("NAN")) {
			continue;
		}
		const Variant &v = global_array[E->get()];
		// Catches classes stored under a shortened name. `_File` sits in the table as `File`,
		// which the class check by name above can miss, so the value's type is tested as well.
		if (v.get_type() == Variant::OBJECT && Object::cast_to<ROVozazuNativeClass>(v.operator Object *())) {
			continue;
		}
		if (constants.has(n)) {
			continue;
		}
		p_globals->push_back(n);
		p_values->push_back(v);
	}
}

// Enters the debugger for a run-time error. Returns false without doing anything if no debugger is
// present or the caller is not on the main thread.
bool ROVozazuLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	if (!ScriptDebugger::get_singleton() || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	// A line of -1 means no parse error. An earlier parse break leaves its line behind, and the
	// level queries would go on showing it if it weren't reset before the debugger starts asking.
	_debug_parse_err_line = -1;
	_debug_parse_err_file = "";
	_debug_error = p_error;
	ScriptDebugger::get_singleton()->debug(this, p_allow_continue);
	return true;
}

bool ROVozazuLanguage::debug_break_parse(const String &p_file, int p_line, const String &p_error) {
	if (!ScriptDebugger::get_singleton() || Thread::get_caller_id() != Thread::get_main_id()) {
		return false;
	}
	// Set before entering the debugger, which then sees a single stack level at this file and
	// line. The debugger is told that continuing isn't allowed, as the script has not been parsed.
	_debug_parse_err_line = p_line;
	_debug_parse_err_file = p_file;
	_debug_error = p_error;
	ScriptDebugger::get_singleton()->debug(this, false);
	return true;
}

void ROVozazuLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tu");
}

// Lists one description per built-in id and then adds three forms that have no id in the function
// enum, so their signatures are written out by hand.
void ROVozazuLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	for (int i = 0; i < ROVozazuFunctions::FUNC_MAX; i++) {
		p_functions->push_back(ROVozazuFunctions::get_info(ROVozazuFunctions::Function(i)));
	}
	{
		MethodInfo mi;
		mi.name = "preload";
		mi.args.push_back(PropertyInfo(Variant::STRING, "path"));
		mi.return_value = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
		p_functions->push_back(mi);
	}
	{
		MethodInfo mi;
		mi.name = "yield";
		mi.args.push_back(PropertyInfo(Variant::OBJECT, "object"));
		mi.args.push_back(PropertyInfo(Variant::STRING, "signal"));
		// Two defaults for two arguments mean that `yield` may be called with none: the object is
		// then nil and the signal name an empty string.
		mi.default_args.push_back(Variant());
		mi.default_args.push_back(String());
		mi.return_value = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "ROVozazuFunctionState");
		p_functions->push_back(mi);
	}
	{
		MethodInfo mi;
		mi.name = "assert";
		mi.args.push_back(PropertyInfo(Variant::BOOL, "condition"));
		p_functions->push_back(mi);
	}
}

// These four repeat values that the table fill writes separately, so a change to one has to be
// made in both places.
void ROVozazuLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	p_constants->push_back(Pair<String, Variant>("PI", 3.141592653589793));
	p_constants->push_back(Pair<String, Variant>("TAU", 6.283185307179586));
	p_constants->push_back(Pair<String, Variant>("INF", double(INFINITY)));
	p_constants->push_back(Pair<String, Variant>("NAN", double(NAN)));
}

String ROVozazuLanguage::get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path) const {
	return _get_global_class_name(p_path, r_base_type, r_icon_path, 0);
}

// Returns the class name declared in the script at p_path and follows its `extends` through script
// files to find a native base. If a.tu extends b.tu and b.tu extends Node, the base reported for
// a.tu is Node. An unreadable file or a missing class tree gives an empty name and leaves the
// outputs unset, so callers should initialise them.
String ROVozazuLanguage::_get_global_class_name(const String &p_path, String *r_base_type, String *r_icon_path, int p_depth) const {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return String();
	}
	String source = f->get_as_utf8_string();
	// The file is closed before parsing and recursion, so a long chain of base scripts never holds
	// more than one of these files open.
	memdelete(f);

	ROVozazuParser parser;
	parser.parse(source, p_path.get_base_dir(), true, p_path, false, nullptr, true);
	// The parse result is not checked; what counts is whether a class node came out of it.
	const ROVozazuParser::Node *root = parser.get_parse_tree();
	if (!root || root->type != ROVozazuParser::Node::TYPE_CLASS) {
		return String();
	}
	const ROVozazuParser::ClassNode *c = static_cast<const ROVozazuParser::ClassNode *>(root);
	if (r_icon_path) {
		if (c->icon_path.empty() || c->icon_path.is_abs_path()) {
			*r_icon_path = c->icon_path;
		} else if (c->icon_path.is_rel_path()) {
			*r_icon_path = p_path.get_base_dir().plus_file(c->icon_path).simplify_path();
		}
	}
	if (r_base_type) {
		if (!c->extends_used) {
			*r_base_type = "Reference";
		} else if (c->extends_file == StringName()) {
			// Only a plain name such as `Node` is reported. A dotted one such as `A.B` has two
			// parts and leaves the base type as the caller set it.
			if (c->extends_class.size() == 1) {
				*r_base_type = c->extends_class[0];
			}
		} else if (c->extends_class.size() == 0) {
			String base = c->extends_file;
			// Resolved against the script that names it, not the one the search started from,
			// because each step of the recursion passes its own path.
			if (base.is_rel_path()) {
				base = p_path.get_base_dir().plus_file(base).simplify_path();
			}
			// Files that extend each other in a circle end the walk.
			if (p_depth < MAX_BASE_FILE_CHAIN) {
				// Just the base type is wanted from the parent script, so its class name is
				// ignored and no icon is asked for. The depth starts at 0 and grows by one for
				// each base file.
				_get_global_class_name(base, r_base_type, nullptr, p_depth + 1);
			}
		}
	}
	return c->name;
}

ROVozazuLanguage::ROVozazuLanguage() {
	// A second instance is reported and left without a lock or the singleton role, so the first
	// one stays in charge.
	FAIL_IF(singleton);
	singleton = this;
	lock = Mutex::create(true, "the script language's lock");
	if (ProjectSettings::get_singleton()) {
		int max_stack = GLOBAL_DEF("debug/settings/rovozazu/max_call_stack", 1024);
		ProjectSettings::get_singleton()->set_custom_property_info("debug/settings/rovozazu/max_call_stack", PropertyInfo(Variant::INT, "debug/settings/rovozazu/max_call_stack", PROPERTY_HINT_RANGE, "1024,4096,1,or_greater"));
		// A setting of zero or less falls back to 1024, while a small positive value such as 200
		// is taken as it is.
		ROVozazuFunction::max_call_depth = max_stack > 0 ? max_stack : 1024;
	}
}

ROVozazuLanguage::~ROVozazuLanguage() {
	// Still set only if the table was never used after init(); a completed fill has already freed
	// the lists and cleared the pointer.
	if (globals_to_fill) {
		memdelete(globals_to_fill);
	}
	if (lock) {
		memdelete(lock);
	}
	// The check matters for an instance that the constructor turned down: destroying it must not
	// clear the pointer to the real one.
	if (singleton == this) {
		singleton = nullptr;
	}
}
