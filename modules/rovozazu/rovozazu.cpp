/*
 * Implements the script resource and the per-object instance that runs it. reload() and
 * load_byte_code() parse and compile a script into a set of class tables, which is swapped in
 * whole; lookups go through tables() and follow base_ptr from the derived class to its bases.
 * Readers open a ROVozazuFunction::ReadScope before touching the tables, because another thread
 * may replace them. The sets of live instances are shared too and are guarded by the language
 * lock. Script code can free the object it runs on, so walks that continue after a call take a
 * Hold and test is_let_go().
 */
#include "modules/rovozazu/rovozazu.h"

#include "core/class_db.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "core/os/pause_points.h"
#include "core/script_debugger.h"
#include "modules/rovozazu/rovozazu_callback_names.h"
#include "modules/rovozazu/rovozazu_compiler.h"
#include "modules/rovozazu/rovozazu_function.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/rovozazu/rovozazu_native_class.h"
#include "modules/rovozazu/rovozazu_parser.h"
#include "modules/rovozazu/rovozazu_script_key.h"

#include <atomic>

// Gives null when there is no language singleton, so scripts can be created or destroyed outside
// the language's lifetime without dereferencing it here.
static Mutex *_language_lock() {
	ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	return language ? language->get_lock() : nullptr;
}

// The tables start as an empty record, not null: a script that was never compiled can be asked for
// its methods, signals or members and simply has none.
ROVozazu::ROVozazu() :
		published_tables(memnew(ROVozazuClassTables)) {
	self_value = Variant(static_cast<Object *>(this));
}

// Inner classes are reference counted and may outlive this script, so their pointer back to it is
// cleared before it dangles.
ROVozazu::~ROVozazu() {
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = tables().subclasses.front(); E; E = E->next()) {
		const_cast<ROVozazu *>(E->get().ptr())->owner_script = nullptr;
	}
	// A call may still run one of the functions (the last count of the
	// script let go of inside it): they go with the tables when it ends.
	_retire_tables(published_tables.exchange(nullptr, std::memory_order_acq_rel));
}

// Collects the functions of a table set and hands them over together with the tables, so both stay
// until no running call needs them. Null is accepted and does nothing.
void ROVozazu::_retire_tables(ROVozazuClassTables *p_tables) {
	if (!p_tables) {
		return;
	}
	Vector<ROVozazuFunction *> functions;
	for (const Map<StringName, ROVozazuFunction *>::Element *E = p_tables->member_functions.front(); E; E = E->next()) {
		functions.push_back(E->get());
	}
	ROVozazuFunction::retire(functions, Vector<Ref<ROVozazu>>(), p_tables);
}

// Replaces the class tables in one atomic step, so a reader sees either the old set or the new
// one, never a mixture. The order is swap, move the epoch, retire: retiring comes last because
// call records of the old epoch can name the old functions until the epoch has moved. Ownership of
// p_tables passes to the script; null is refused and changes nothing.
void ROVozazu::_publish_tables(ROVozazuClassTables *p_tables) {
	FAIL_NULL(p_tables);
	ROVozazuClassTables *old = published_tables.exchange(p_tables, std::memory_order_acq_rel);
	PausePoints::reach(PausePoints::SCRIPT_TABLES_HALF_PUBLISHED, String());
	// Then call records naming the old functions are not used again: a
	// record is stamped with the epoch read before its look-up, so one made
	// under the new epoch found the new tables. Moved before the swap, a
	// look-up between the two would stamp the old functions new, and they
	// would be called from its record after they went.
	ROVozazuFunction::scripts_recompiling();
	_retire_tables(old);
}

// A script kept inside another file (a scene's own script) has no file of
// its own; the path it is known by names it, as its run-time errors do.
String ROVozazu::_error_file() const {
	String file = path;
	if (file == "") {
		file = get_path();
	}
	if (file == "") {
		file = "built-in";
	}
	return file;
}

// The temporary made by utf8() lives until the end of the statement, so the character pointer is
// good for the whole call.
void ROVozazu::_report_error(const char *p_function, int p_line, const String &p_text) const {
	_err_print_error(p_function, _error_file().utf8().get_data(), p_line, p_text, ERR_HANDLER_SCRIPT);
}

// Gives the direct base only, or a null reference for a class without a script base. The read
// scope stands before the first tables() call, here and in the other readers, because a reload on
// another thread may swap and retire the tables at any moment.
Ref<Script> ROVozazu::get_base_script() const {
	const ROVozazuFunction::ReadScope read_scope;
	if (tables().base_ptr) {
		return Ref<ROVozazu>(tables().base_ptr);
	}
	return Ref<Script>();
}

// The class's own native type answers first; otherwise the question passes to the base script. A
// base that is not valid is not asked, and the result is then an empty name.
StringName ROVozazu::get_instance_base_type() const {
	const ROVozazuFunction::ReadScope read_scope;
	if (tables().native.is_valid()) {
		return tables().native->get_name();
	}
	if (tables().base.is_valid() && tables().base->is_valid()) {
		return tables().base->get_instance_base_type();
	}
	return StringName();
}

ScriptLanguage *ROVozazu::get_language() const {
	return ROVozazuLanguage::get_singleton();
}

// Only the text changes here. The compiled tables keep serving the former source until reload()
// runs.
void ROVozazu::set_source_code(const String &p_code) {
	if (source == p_code) {
		return;
	}
	source = p_code;
}

// Looks in this class alone; inherited methods are not found. ROVozazuInstance::has_method() is
// the one that walks the bases.
bool ROVozazu::has_method(const StringName &p_method) const {
	const ROVozazuFunction::ReadScope read_scope;
	return tables().member_functions.has(p_method);
}

// Describes a compiled function with its declared argument and return types, unlike
// ROVozazuInstance::get_method_list(), which lists untyped placeholders.
static MethodInfo _method_info(const ROVozazuFunction *p_func) {
	MethodInfo mi;
	mi.name = p_func->get_name();
	for (int i = 0; i < p_func->get_argument_count(); i++) {
		mi.args.push_back(p_func->get_argument_type(i));
	}
	mi.return_value = p_func->get_return_type();
	return mi;
}

MethodInfo ROVozazu::get_method_info(const StringName &p_method) const {
	const ROVozazuFunction::ReadScope read_scope;
	const Map<StringName, ROVozazuFunction *>::Element *E = tables().member_functions.find(p_method);
	// An unknown name gives an empty MethodInfo, and a method defined only in a base counts as
	// unknown here.
	if (!E) {
		return MethodInfo();
	}
	return _method_info(E->get());
}

// Lists the derived class first, then each base. An overridden method is listed once for each
// class that defines it: with _ready in both a class and its base there are two entries, the
// derived one first.
void ROVozazu::get_script_method_list(List<MethodInfo> *p_list) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *s = this; s; s = s->tables().base_ptr) {
		for (const Map<StringName, ROVozazuFunction *>::Element *E = s->tables().member_functions.front(); E; E = E->next()) {
			p_list->push_back(_method_info(E->get()));
		}
	}
}

bool ROVozazu::has_script_signal(const StringName &p_signal) const {
	const ROVozazuFunction::ReadScope read_scope;
	if (tables().signals.has(p_signal)) {
		return true;
	}
	if (tables().base.is_valid()) {
		// The base opens a read scope of its own inside this one, so the scopes nest as deep as
		// the inheritance chain.
		return tables().base->has_script_signal(p_signal);
	}
	return false;
}

// Own signals come first, then those of the bases by recursion. The table keeps only argument
// names, so each argument is listed with type NIL.
void ROVozazu::get_script_signal_list(List<MethodInfo> *r_signals) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const Map<StringName, Vector<StringName>>::Element *E = tables().signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->get().size(); i++) {
			mi.args.push_back(PropertyInfo(Variant::NIL, E->get()[i]));
		}
		r_signals->push_back(mi);
	}
	if (tables().base.is_valid()) {
		tables().base->get_script_signal_list(r_signals);
	}
}

// The members of one class in slot order, put in front of r_list.
static void _prepend_members(const ROVozazu *p_script, const Map<StringName, PropertyInfo> &p_info, const Map<StringName, ROVozazu::MemberInfo> &p_indices, List<PropertyInfo> &r_list) {
	// Slot numbers are paired with names because the map is not ordered by slot. A member without
	// an index entry is left out.
	Vector<Pair<int, StringName>> sorted;
	for (const Map<StringName, PropertyInfo>::Element *E = p_info.front(); E; E = E->next()) {
		const Map<StringName, ROVozazu::MemberInfo>::Element *I = p_indices.find(E->key());
		if (!I) {
			continue;
		}
		sorted.push_back(Pair<int, StringName>(I->get().index, E->key()));
	}
	// An exchange sort, ascending by slot index; it is quadratic in the number of members of one
	// class.
	for (int i = 0; i < sorted.size(); i++) {
		for (int j = i + 1; j < sorted.size(); j++) {
			if (sorted[j].first < sorted[i].first) {
				Pair<int, StringName> t = sorted[i];
				sorted.write_proxy[i] = sorted[j];
				sorted.write_proxy[j] = t;
			}
		}
	}
	// Going from the highest slot down while pushing to the front leaves the lowest slot first.
	// For sorted slots 0, 1, 2 the pushes are 2, 1, 0 and the list begins 0, 1, 2. A caller that
	// walks from derived to base therefore ends with the base's members ahead of the derived ones.
	// The find() cannot miss, as each name was taken from p_info.
	for (int i = sorted.size() - 1; i >= 0; i--) {
		r_list.push_front(p_info.find(sorted[i].second)->get());
	}
}

void ROVozazu::get_script_property_list(List<PropertyInfo> *p_list) const {
	const ROVozazuFunction::ReadScope read_scope;
	// Built in a list of its own, since _prepend_members() pushes to the front and would otherwise
	// put members ahead of whatever p_list already holds.
	List<PropertyInfo> props;
	for (const ROVozazu *s = this; s; s = s->tables().base_ptr) {
		_prepend_members(s, s->tables().member_info, s->tables().member_indices, props);
	}
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void ROVozazu::get_constants(Map<StringName, Variant> *p_constants) {
	const ROVozazuFunction::ReadScope read_scope;
	if (!p_constants) {
		return;
	}
	// Constants of this class only, without the bases. A key already in the caller's map is
	// overwritten.
	for (const Map<StringName, Variant>::Element *E = tables().constants.front(); E; E = E->next()) {
		(*p_constants)[E->key()] = E->get();
	}
}

void ROVozazu::get_members(Set<StringName> *p_members) {
	const ROVozazuFunction::ReadScope read_scope;
	if (!p_members) {
		return;
	}
	for (const Set<StringName>::Element *E = tables().members.front(); E; E = E->next()) {
		p_members->insert(E->get());
	}
}

// The reference points into the current tables, or to the static untyped value for an unknown
// name. It lasts no longer than those tables, so a caller that goes on using it needs a read scope
// around the call and the use.
const ROVozazuDataType &ROVozazu::get_member_type(const StringName &p_member) const {
	static const ROVozazuDataType untyped;
	const Map<StringName, MemberInfo>::Element *E = tables().member_indices.find(p_member);
	FAIL_NULL_V(E, untyped);
	return E->get().data_type;
}

// The set is keyed by owner object and changes on other threads, hence the lock. The cast only
// drops const to match the key type; the object is not touched.
bool ROVozazu::instance_has(const Object *p_this) const {
	MutexLock lock(_language_lock());
	return instances.has((Object *)p_this);
}

// Gives an inner class, and the classes nested in it, the path of the enclosing file, which error
// messages fall back on because inner classes have no resource path.
void ROVozazu::_set_subclass_path(Ref<ROVozazu> &p_sc, const String &p_path) {
	p_sc->path = p_path;
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = p_sc->tables().subclasses.front(); E; E = E->next()) {
		_set_subclass_path(const_cast<Ref<ROVozazu> &>(E->get()), p_path);
	}
}

// Compiles the current source and puts the result in place: parse, compile, mark valid, pass the
// path to inner classes, warn about near-miss callback names, then fit live instances. Without
// p_keep_state it refuses with ERR_ALREADY_IN_USE while any instance exists, since their member
// slots would not be carried over to the new layout.
Error ROVozazu::reload(bool p_keep_state) {
	bool has_instances;
	{
		MutexLock lock(_language_lock());
		// The answer is copied out so that the lock is not held during parsing and compiling.
		has_instances = instances.size();
	}
	FAIL_IF_V(!p_keep_state && has_instances, ERR_ALREADY_IN_USE);

	String basedir = path;
	if (basedir == "") {
		basedir = get_path();
	}
	if (basedir != "") {
		basedir = basedir.get_base_dir();
	}
	// The text still holds a placeholder and would not parse. OK is returned with valid and the
	// tables left as they were.
	if (source.find("%BASE%") != -1) {
		return OK; // A template, not a class.
	}

	// The class stays valid while it compiles: its old tables serve the
	// calls (and new()) of other threads until the new ones replace them.
	ROVozazuParser parser;
	Error err = parser.parse(source, basedir, false, path);
	if (err) {
		// The old tables stay published, so existing instances keep running their former code,
		// while _new() sees valid unset and makes no more.
		valid = false;
		if (ScriptDebugger::get_singleton()) {
			ROVozazuLanguage::get_singleton()->debug_break_parse(get_path(), parser.get_error_line(), "Parser Error: " + parser.get_error());
		}
		_report_error("ROVozazu::reload", parser.get_error_line(), "Parse Error: " + parser.get_error());
		FAIL_NOW_V(ERR_PARSE_ERROR);
	}

	// Decides only whether a compile error is reported. Where scripting is disabled and the script
	// is not a tool, the error is returned quietly, but valid is cleared all the same.
	bool can_run = ScriptServer::is_scripting_enabled() || parser.is_tool_script();

	ROVozazuCompiler compiler;
	err = compiler.compile(&parser, this, p_keep_state);
	if (err) {
		valid = false;
		if (can_run) {
			if (ScriptDebugger::get_singleton()) {
				ROVozazuLanguage::get_singleton()->debug_break_parse(get_path(), compiler.get_error_line(), "Parser Error: " + compiler.get_error());
			}
			_report_error("ROVozazu::reload", compiler.get_error_line(), "Compile Error: " + compiler.get_error());
			FAIL_NOW_V(ERR_COMPILATION_FAILED);
		}
		return err;
	}
	valid = true;
	// Done after the compile because the inner classes found in the tables now are the ones it
	// produced.
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = tables().subclasses.front(); E; E = E->next()) {
		_set_subclass_path(const_cast<Ref<ROVozazu> &>(E->get()), path);
	}
	// The node type is tested before the static cast, which does no check of its own.
	if (parser.get_parse_tree() && parser.get_parse_tree()->type == ROVozazuParser::Node::TYPE_CLASS) {
		rovozazu_warn_near_callbacks(static_cast<const ROVozazuParser::ClassNode *>(parser.get_parse_tree()), this, source, path.empty() ? get_path() : path);
	}
	// This needs the new tables, from which slot counts and member types are read.
	if (p_keep_state) {
		_carry_members();
	}
	return OK;
}

void ROVozazu::_carry_members() {
	// Live instances gain slots for members the reload added, the class's
	// and its inner classes'; a member's value stays in its slot, which a
	// reload keeps for its name.
	{
		MutexLock lock(_language_lock());
		// By the instances' own records: an owner being freed on another
		// thread clears its instance field before its instance leaves.
		for (Set<ROVozazuInstance *>::Element *E = instance_records.front(); E; E = E->next()) {
			// Growing comes first: fit_member_types() passes over a slot that does not exist yet,
			// so an added member would not get its type's default.
			E->get()->reload_members();
			E->get()->fit_member_types();
		}
	}
	// The lock above is already released here; each inner class takes it again for its own
	// instances.
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = tables().subclasses.front(); E; E = E->next()) {
		const_cast<ROVozazu *>(E->get().ptr())->_carry_members();
	}
}

// Reads and decodes the text but does not compile it; the caller runs reload() afterwards. source
// and path are assigned only after every check has passed, so a failed load leaves both unchanged.
Error ROVozazu::load_source_code(const String &p_path) {
	Error err;
	FileAccessOwner f(FileAccess::open(p_path, FileAccess::READ, &err));
	FAIL_IF_V(err, err);
	int64_t len = f->get_len();
	Vector<uint8_t> buffer;
	// One byte more than the file holds, for the terminating zero that parse_utf8() needs when it
	// is given no length. A 5-byte file gets 6 bytes, with the zero at index 5.
	FAIL_IF_V(buffer.resize(int(len) + 1) != OK, ERR_OUT_OF_MEMORY);
	int64_t r = f->get_buffer(buffer.ptrw(), len);
	// The file is closed before the result is checked, as the data is already in the buffer.
	f.reset();
	// A short read is an error, so a truncated script is never taken for a complete one.
	FAIL_IF_V(r != len, ERR_CANT_OPEN);
	buffer.write_proxy[int(len)] = 0;
	String s;
	// parse_utf8() returns true on failure, so this branch is the one for malformed text.
	if (s.parse_utf8((const char *)buffer.ptr())) {
		FAIL_NOW_V(ERR_INVALID_DATA);
	}
	source = s;
	path = p_path;
	return OK;
}

// Reads compiled tokens, decrypting them first for a "tue" file, then parses and compiles in the
// same call; no reload() is needed after it. Unlike reload(), it reports compile errors whether or
// not scripting is enabled.
Error ROVozazu::load_byte_code(const String &p_path) {
	Vector<uint8_t> bytecode;
	if (p_path.ends_with("tue")) {
		FileAccessOwner fa(FileAccess::open(p_path, FileAccess::READ));
		FAIL_IF_V(!fa, ERR_CANT_OPEN);
		ScopedOwner<FileAccessEncrypted *, MemdeletePolicy<FileAccessEncrypted>> fae(memnew(FileAccessEncrypted));
		Vector<uint8_t> key;
		FAIL_IF_V(key.resize(32) != OK, ERR_OUT_OF_MEMORY);
		for (int i = 0; i < 32; i++) {
			key.write_proxy[i] = script_encryption_key[i];
		}
		Error err = fae->open_and_parse(fa.get(), key, FileAccessEncrypted::MODE_READ);
		// Until this check passes, fa still owns the plain file and closes it on the early return.
		// Releasing it sooner would leak it on failure, and not releasing it at all would close it
		// twice.
		FAIL_IF_V(err, err);
		// The encrypted file closes the plain one from here on.
		fa.release();
		// The length comes from the encrypted file object, so it is that of the decrypted content
		// and not of the file on disk.
		FAIL_IF_V(bytecode.resize(int(fae->get_len())) != OK, ERR_OUT_OF_MEMORY);
		fae->get_buffer(bytecode.ptrw(), bytecode.size());
		fae->close();
	} else {
		bytecode = FileAccess::get_file_as_array(p_path);
	}
	// Catches an empty file, and also a plain file that could not be read, which arrives here as
	// an empty array.
	FAIL_IF_V(bytecode.size() == 0, ERR_PARSE_ERROR);
	path = p_path;

	String basedir = path;
	if (basedir == "") {
		basedir = get_path();
	}
	if (basedir != "") {
		basedir = basedir.get_base_dir();
	}
	// Cleared before the work starts, so both error returns below leave a script that refuses
	// new(). reload() instead keeps the class valid while it compiles.
	valid = false;
	ROVozazuParser parser;
	Error err = parser.parse_bytecode(bytecode, basedir, get_path());
	if (err) {
		_report_error("ROVozazu::load_byte_code", parser.get_error_line(), "Parse Error: " + parser.get_error());
		FAIL_NOW_V(ERR_PARSE_ERROR);
	}
	ROVozazuCompiler compiler;
	err = compiler.compile(&parser, this);
	if (err) {
		_report_error("ROVozazu::load_byte_code", compiler.get_error_line(), "Compile Error: " + compiler.get_error());
		FAIL_NOW_V(ERR_COMPILATION_FAILED);
	}
	valid = true;
	for (const Map<StringName, Ref<ROVozazu>>::Element *E = tables().subclasses.front(); E; E = E->next()) {
		_set_subclass_path(const_cast<Ref<ROVozazu> &>(E->get()), path);
	}
	if (parser.get_parse_tree() && parser.get_parse_tree()->type == ROVozazuParser::Node::TYPE_CLASS) {
		rovozazu_warn_near_callbacks(static_cast<const ROVozazuParser::ClassNode *>(parser.get_parse_tree()), this, source, path.empty() ? get_path() : path);
	}
	return OK;
}

// Tokenizes the source text as it stands now, not the compiled tables, so edits that were not
// reloaded yet are included.
Vector<uint8_t> ROVozazu::get_as_byte_code() const {
	return ROVozazuTokenizerBuffer::parse_code_string(source);
}

// Calls on the script itself, as opposed to an instance, reach static functions. The nearest class
// that defines the name decides: if its function is not static the call fails there, and no base
// is tried. Names no class defines go to Script::call(), which finds bound methods such as new().
Variant ROVozazu::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const ROVozazuFunction::ReadScope read_scope;
	for (ROVozazu *top = this; top; top = top->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *E = top->tables().member_functions.find(p_method);
		if (E) {
			FAIL_IF_V(!E->get()->is_static(), Variant());
			return E->get()->call(nullptr, p_args, p_argcount, r_error);
		}
	}
	return Script::call(p_method, p_args, p_argcount, r_error);
}

// Makes constants and inner classes readable as properties of the script. At each level constants
// are tried before inner classes, and a derived class hides the same name in its base.
// "script/source" is tested last, and false tells the caller that the name is unknown here.
bool ROVozazu::_get(const StringName &p_name, Variant &r_ret) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *top = this; top; top = top->tables().base_ptr) {
		const Map<StringName, Variant>::Element *E = top->tables().constants.find(p_name);
		if (E) {
			r_ret = E->get();
			return true;
		}
		const Map<StringName, Ref<ROVozazu>>::Element *SE = top->tables().subclasses.find(p_name);
		if (SE) {
			r_ret = SE->get();
			return true;
		}
	}
	if (p_name == StringName("script/source")) {
		r_ret = get_source_code();
		return true;
	}
	return false;
}

// Setting the source compiles it at once, without keeping state, so the reload is refused while
// instances exist. The new text is stored even then: true means that the name was recognized, not
// that the compile succeeded.
bool ROVozazu::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == StringName("script/source")) {
		set_source_code(p_value);
		reload();
		return true;
	}
	return false;
}

void ROVozazu::_get_property_list(List<PropertyInfo> *p_properties) const {
	// PROPERTY_USAGE_NOEDITOR lets the source be stored with the resource while keeping it out of
	// the inspector.
	p_properties->push_back(PropertyInfo(Variant::STRING, "script/source", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | (1 << 20)));
}

void ROVozazu::_bind_methods() {
	// Bound as vararg because the arguments go on to the script's own initializer, whose count
	// differs from class to class.
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &ROVozazu::_new, MethodInfo(Variant::OBJECT, "new"));
	ClassDB::bind_method("get_as_byte_code", &ROVozazu::get_as_byte_code);
}

// --- Instances ---

ROVozazuInstance *ROVozazu::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error, bool p_report_failure) {
	// Builds the instance, attaches it to p_owner, registers it and runs the initializer, undoing
	// these steps if that fails. The caller keeps ownership of p_owner in every case.
	// p_report_failure is false for a caller that writes its own message.
	const ROVozazuFunction::ReadScope read_scope;
	ROVozazuInstance *instance = memnew(ROVozazuInstance);
	instance->base_ref = p_is_ref_counted;
	// Slots are made before any script code can run. On failure the instance is not attached to
	// anything yet, so it can be deleted directly.
	if (instance->members.grow_to(tables().member_slot_count) != OK) {
		memdelete(instance);
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return nullptr;
	}
	// The reference keeps the script alive for as long as the instance uses it.
	instance->script = Ref<ROVozazu>(this);
	instance->owner = p_owner;
	instance->owner_class_key = p_owner->get_class_name().data_unique_pointer();
	instance->owner_id = p_owner->get_instance_id();
	// Attached before the initializer runs, so that script code reached from it finds the object
	// already carrying its script.
	instance->owner->set_script_instance(instance);
	{
		// Also registered before the initializer, so instance_has() answers true during _init()
		// and a reload started there finds this instance.
		MutexLock lock(_language_lock());
		instances.insert(instance->owner);
		instance_records.insert(instance);
	}
	// The initializer may free the owner, and the instance with it: the free
	// waits for this scope, and for the caller's, which keeps using both
	// (Object::set_script, new()).
	const Object::CallOutScope call_out(p_owner);
	tables().initializer->call(instance, p_args, p_argcount, r_error);
	if (r_error.error != Variant::CallError::CALL_OK) {
		// The script reference goes first: an owner_lets_go() that follows finds no script and
		// leaves the two sets alone. They are cleaned up just below, where the instance pointer
		// serves only as a key and p_owner is used in place of instance->owner, as the instance
		// may be gone by then.
		instance->script = Ref<ROVozazu>();
		instance->owner->set_script_instance(nullptr);
		{
			MutexLock lock(_language_lock());
			instances.erase(p_owner);
			instance_records.erase(instance);
		}
		if (p_report_failure) {
			FAIL_IF_V(r_error.error != Variant::CallError::CALL_OK, nullptr);
		}
		return nullptr;
	}
	return instance;
}

// Makes a fresh object of the native class at the root of the inheritance chain, then attaches an
// instance of this script to it.
Variant ROVozazu::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const ROVozazuFunction::ReadScope read_scope;
	if (!valid) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	// Only the root's native type is used. For C extending B extending A, with A on Node, the
	// object made is a Node.
	ROVozazu *_baseptr = this;
	while (_baseptr->tables().base_ptr) {
		_baseptr = _baseptr->tables().base_ptr;
	}
	FAIL_IF_V(_baseptr->tables().native.is_null(), Variant());
	Object *owner = ClassDB::instance(_baseptr->tables().native->get_name());
	FAIL_IF_V(!owner, Variant());
	Reference *r = Object::cast_to<Reference>(owner);
	REF ref;
	// The reference is taken before the initializer runs. Without it, script code that takes and
	// drops a reference to the new object would bring the count to zero and free it inside its own
	// _init().
	if (r) {
		ref = REF(r);
	}
	// An _init that frees the object it makes leaves nothing to hand back:
	// the free waits for this scope, and the caller gets null.
	const Object::CallOutScope call_out(owner);
	ROVozazuInstance *instance = _create_instance(p_args, p_argcount, owner, r != nullptr, r_error);
	// Tested before the instance pointer, since after a free neither owner nor instance may be
	// used.
	if (call_out.freed()) {
		const String which = get_path().empty() ? String("built-in") : get_path();
		REPORT_ERROR("The object made by new() of script '" + which + "' was freed by its _init().");
		return Variant();
	}
	if (!instance) {
		// The initializer failed and the object is still here. A reference-counted one goes when
		// ref leaves scope; any other has to be deleted by hand.
		if (ref.is_null()) {
			memdelete(owner);
		}
		return Variant();
	}
	// A reference-counted object is returned through its reference, so the result holds a count
	// before ref lets go. Otherwise the plain pointer is returned, and whoever called new() has to
	// free the object.
	if (ref.is_valid()) {
		return ref;
	}
	return owner;
}

// Attaches the script to an object that already exists. No arguments can be passed on this path,
// so a script whose _init() requires some cannot be attached.
ScriptInstance *ROVozazu::instance_create(Object *p_this) {
	const ROVozazuFunction::ReadScope read_scope;
	ROVozazu *top = this;
	while (top->tables().base_ptr) {
		top = top->tables().base_ptr;
	}
	if (top->tables().native.is_valid()) {
		// The object's class must be the script's native type or derive from it. A script on
		// Node2D fits a Sprite, which is a Node2D, but is refused on a plain Node.
		if (!ClassDB::is_parent_class(p_this->get_class_name(), top->tables().native->get_name())) {
			if (ScriptDebugger::get_singleton()) {
				ROVozazuLanguage::get_singleton()->debug_break_parse(get_path(), 0, "Script inherits from native type '" + String(top->tables().native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'");
			}
			const String which = get_path().empty() ? path : get_path();
			REPORT_ERROR("Script inherits from native type '" + String(top->tables().native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'" + (which.empty() ? String() : " (script " + which + ")"));
			FAIL_NOW_V(nullptr);
		}
	}
	Variant::CallError ce;
	// Failure reporting is turned off here, because the message below names the script and the
	// reason.
	ScriptInstance *instance = _create_instance(nullptr, 0, p_this, Object::cast_to<Reference>(p_this) != nullptr, ce, false);
	if (!instance) {
		// The object is left without the script; the caller only sees that.
		// An inner class has no resource path, but its file's.
		String which = get_path().empty() ? path : get_path();
		if (which.empty()) {
			which = "built-in";
		}
		// For too few arguments, ce.argument carries the required count, which goes into the text;
		// any other error gets the general wording.
		const String why = ce.error == Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS
				? "its _init() takes " + itos(ce.argument) + " arguments without defaults, and a script attached to an existing object is made with none"
				: String("its initializer failed");
		REPORT_ERROR("Script '" + which + "' is not attached to an object of class " + p_this->get_class() + ": " + why + ".");
	}
	return instance;
}

// The source of instance serials. fetch_add returns the former value, so the constructor adds 1:
// the first instance gets 1, the second 2, and 0 marks no instance. Relaxed order is enough
// because the numbers need only be distinct.
static std::atomic<uint64_t> last_instance_serial{ 0 };

ROVozazuInstance::ROVozazuInstance() :
		serial(last_instance_serial.fetch_add(1, std::memory_order_relaxed) + 1) {}

ROVozazuInstance::~ROVozazuInstance() {}

// Ends the owner's hold on the instance. It leaves the script's sets at once, but its storage goes
// only when no call is running on it: here if there is none, otherwise at the end of the last one.
void ROVozazuInstance::owner_lets_go() {
	// What the game sees of the owner's end happens now, whatever runs.
	ROVozazuFunction::instance_freeing(script);
	if (script.is_valid() && owner) {
		// Taken off the sets under the same lock that _carry_members() holds during its walk, so a
		// reload on another thread cannot reach an instance that is about to go.
		MutexLock lock(_language_lock());
		script->instances.erase(owner);
		script->instance_records.erase(this);
	}
	// The main thread's running calls count as one in hold_state from now
	// on, so that the last call on any thread destroys the instance. Only
	// the main thread marks them: freeing an object on another thread while
	// the main thread runs its script is not safe (Object's reference says
	// so), and there the storage is kept rather than freed under it.
	const uint32_t main_running = main_calls.load(std::memory_order_acquire);
	// The mark tells the main thread's outermost call, when it ends, that the owner has let go.
	if (main_running && holds_plainly()) {
		main_calls.store(main_running | MAIN_CALLS_LET_GO, std::memory_order_relaxed);
	}
	// fetch_add returns the state from before the addition. With no calls anywhere that is 0, and
	// the instance is deleted here. With three nested main-thread calls, one HOLD_ONE_CALL is
	// added for all of them, and _main_calls_ended() gives it back once. A call on another thread
	// makes the former value nonzero, so deletion is left to whichever call ends last.
	if (hold_state.fetch_add(HOLD_LET_GO + (main_running ? HOLD_ONE_CALL : 0), std::memory_order_acq_rel) == 0 && !main_running) {
		memdelete(this);
	}
}

// Returns the single hold that owner_lets_go() added for the main thread. If the former state was
// exactly that hold plus HOLD_LET_GO, nobody else is running and the instance is destroyed; a call
// still running on another thread leaves more in the state, and deletion is then up to that call.
void ROVozazuInstance::_main_calls_ended() {
	main_calls.store(0, std::memory_order_relaxed);
	if (hold_state.fetch_sub(HOLD_ONE_CALL, std::memory_order_acq_rel) == HOLD_ONE_CALL + HOLD_LET_GO) {
		_destroy();
	}
}

// Works out whether the calling thread is the main one, which may count its calls without atomic
// read-modify-write steps. An id of 0 means that no main thread is known, and then no thread
// qualifies. The answer is kept along with the main id it was worked out for.
bool ROVozazuInstance::_find_plain_holds() {
	const Thread::ID main = Thread::get_main_id();
	holds_plainly_here = main != 0 && Thread::get_caller_id() == main;
	holds_checked_under = main;
	return holds_plainly_here;
}

// Deletes the object it runs on, so callers must make it their last step and touch no member
// afterwards.
void ROVozazuInstance::_destroy() {
	memdelete(this);
}

// Slots are added but never removed: with 3 slots, a new count of 5 adds two and a new count of 2
// changes nothing. If growing fails, the error is reported and the old slots stay usable.
void ROVozazuInstance::reload_members() {
	const ROVozazuFunction::ReadScope read_scope;
	if (script.is_valid() && members.size() < script->tables().member_slot_count) {
		FAIL_IF(members.grow_to(script->tables().member_slot_count) != OK);
	}
}

// Brings stored values in line with member types that a reload may have changed. script must be
// set, as its tables are read without a test.
void ROVozazuInstance::fit_member_types() {
	const ROVozazuFunction::ReadScope read_scope;
	const ROVozazuClassTables &tables = script->tables();
	for (const Map<StringName, ROVozazu::MemberInfo>::Element *E = tables.member_indices.front(); E; E = E->next()) {
		const ROVozazuDataType &type = E->get().data_type;
		Variant *slot = members.get(E->get().index);
		// Nothing to do for an untyped member, for a slot that is missing, or for a value that
		// already fits without conversion.
		if (!type.has_type || !slot || type.is_type(*slot)) {
			continue;
		}
		// A value that converts is kept converted (an int member made float);
		// one that does not takes the type's default, said once, as the game
		// would otherwise meet a value its code cannot hold.
		if (type.kind == ROVozazuDataType::BUILTIN && type.is_type(*slot, true)) {
			// For example, an int 3 in a member that is now a float becomes 3.0. If the
			// construction reports an error, the value falls through to the default below.
			const Variant *arg = slot;
			Variant::CallError ce;
			Variant converted = Variant::construct(type.builtin_type, &arg, 1, ce);
			if (ce.error == Variant::CallError::CALL_OK) {
				*slot = converted;
				continue;
			}
		}
		// Described before the slot is overwritten, because the warning tells what the member
		// held. The default is an empty construction for built-in types, such as 0 for int, and
		// null for the others.
		const String given = slot->get_type() == Variant::OBJECT ? String("an object of another class") : String("a value of type ") + Variant::get_type_name(slot->get_type());
		Variant::CallError ce;
		*slot = type.kind == ROVozazuDataType::BUILTIN ? Variant::construct(type.builtin_type, nullptr, 0, ce) : Variant();
		REPORT_WARNING("Member '" + String(E->key()) + "' of script '" + script->_error_file() + "' held " + given + " that its new type does not take: the reload set it to the type's default.");
	}
}

// Fetches a slot that may have been added by a reload after this instance was made, growing the
// slots first. Null with r_error filled in means that the index is beyond the current layout as
// well.
Variant *ROVozazuInstance::added_member(int p_index, String &r_error) {
	reload_members();
	Variant *slot = members.get(p_index);
	if (!slot) {
		r_error = "Member slot out of range.";
	}
	return slot;
}

// Tries a declared member first, then the _set hooks from the derived class to the bases. False
// means that nobody took the value. Only the instance's own script is searched for the member, not
// each base in turn.
bool ROVozazuInstance::set(const StringName &p_name, const Variant &p_value) {
	const ROVozazuFunction::ReadScope read_scope;
	const Map<StringName, ROVozazu::MemberInfo>::Element *E = script->tables().member_indices.find(p_name);
	if (E) {
		const ROVozazu::MemberInfo &member = E->get();
		// The setter is called by name through call(), so a derived class's override is the one
		// that runs. The result is true even if the setter reports an error, since the property
		// does exist; its raw slot is not written here.
		if (member.setter) {
			const Variant *val = &p_value;
			Variant::CallError err;
			call(member.setter, &val, 1, err);
			return true;
		}
		// A value of another type is refused, whatever it would convert
		// to: the member keeps its value.
		if (!member.data_type.is_type(p_value)) {
			return false;
		}
		// The instance may have fewer slots than the current tables after a reload, so they are
		// grown before the index is used.
		reload_members();
		Variant *slot = members.get(member.index);
		FAIL_IF_V(!slot, false);
		*slot = p_value;
		return true;
	}
	// A hook may free the owner: the walk ends where the instance went.
	const Hold hold(this);
	for (ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *F = sptr->tables().member_functions.find("_set");
		if (F) {
			Variant name = p_name;
			const Variant *args[2] = { &name, &p_value };
			Variant::CallError err;
			Variant ret = F->get()->call(this, args, 2, err);
			// Only a boolean true counts as handled. A hook that returns nothing, or another type,
			// passes the value on to the base's _set.
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::BOOL && ret.operator bool()) {
				return true;
			}
			if (is_let_go()) {
				return false;
			}
		}
	}
	return false;
}

// The order is declared member, constants of the whole chain, then the _get hooks of the whole
// chain. A base's constant therefore wins over a derived class's _get for the same name.
bool ROVozazuInstance::get(const StringName &p_name, Variant &r_ret) const {
	const ROVozazuFunction::ReadScope read_scope;
	// A getter or a hook may free the owner: what follows it reads the
	// instance only while it stays.
	ROVozazuInstance *const self = const_cast<ROVozazuInstance *>(this);
	const Hold hold(self);
	const ROVozazu *sptr = script.ptr();
	const Map<StringName, ROVozazu::MemberInfo>::Element *E = sptr->tables().member_indices.find(p_name);
	if (E) {
		if (E->get().getter) {
			Variant::CallError err;
			r_ret = self->call(E->get().getter, nullptr, 0, err);
			// Once the getter has freed the owner, the slots must not be read, so its result
			// stands. If it failed and the instance is still there, the raw slot is read instead.
			if (err.error == Variant::CallError::CALL_OK || is_let_go()) {
				return true;
			}
		}
		int index = E->get().index;
		// A slot that is not there yet reads as null; reading does not grow the slots as set()
		// does.
		const Variant *slot = members.get(index);
		r_ret = slot ? *slot : Variant();
		return true;
	}
	for (; sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, Variant>::Element *C = sptr->tables().constants.find(p_name);
		if (C) {
			r_ret = C->get();
			return true;
		}
	}
	for (sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *F = sptr->tables().member_functions.find("_get");
		if (F) {
			Variant name = p_name;
			const Variant *args[1] = { &name };
			Variant::CallError err;
			Variant ret = F->get()->call(self, args, 1, err);
			// Null from a hook means "not mine" and the walk goes on to the base. A hook therefore
			// cannot report a property whose value is null.
			if (err.error == Variant::CallError::CALL_OK && ret.get_type() != Variant::NIL) {
				r_ret = ret;
				return true;
			}
			if (is_let_go()) {
				return false;
			}
		}
	}
	return false;
}

// An untyped member and an unknown name can both give NIL; *r_is_valid tells them apart. The
// pointer may be null when the caller does not care.
Variant::Type ROVozazuInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, PropertyInfo>::Element *E = sptr->tables().member_info.find(p_name);
		if (E) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return E->get().type;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

void ROVozazuInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	const ROVozazuFunction::ReadScope read_scope;
	// Both lists are kept apart from p_properties until the walk is done, so an early return
	// leaves the caller's list untouched. Declared members come out base first, followed by the
	// hooks' entries, derived class first.
	List<PropertyInfo> props;
	List<PropertyInfo> hooked;
	// A hook may free the owner: the listing then ends with nothing.
	const Hold hold(const_cast<ROVozazuInstance *>(this));
	for (const ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *F = sptr->tables().member_functions.find("_get_property_list");
		if (F) {
			Variant::CallError err;
			Variant ret = F->get()->call(const_cast<ROVozazuInstance *>(this), nullptr, 0, err);
			if (is_let_go()) {
				return;
			}
			if (err.error == Variant::CallError::CALL_OK) {
				// A hook that returns something other than an array ends the whole listing,
				// declared members included, and not just its own part.
				if (ret.get_type() != Variant::ARRAY) {
					REPORT_ERROR("Method/Function Failed.");
					return;
				}
				Array arr = ret;
				for (int i = 0; i < arr.size(); i++) {
					Dictionary d = arr[i];
					// An entry needs a name and a type. One that lacks either, has a type outside
					// the range from 0 up to but not including VARIANT_MAX, or has an empty name
					// is skipped, and the rest are still taken.
					CONTINUE_IF(!d.has("name"));
					CONTINUE_IF(!d.has("type"));
					PropertyInfo pinfo;
					pinfo.type = Variant::Type(int(d["type"]));
					CONTINUE_IF(pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX);
					pinfo.name = d["name"];
					CONTINUE_IF(pinfo.name == "");
					// The optional keys override the PropertyInfo defaults only when they are
					// present.
					if (d.has("hint")) {
						pinfo.hint = PropertyHint(d["hint"].operator int());
					}
					if (d.has("hint_string")) {
						pinfo.hint_string = d["hint_string"];
					}
					if (d.has("usage")) {
						pinfo.usage = d["usage"];
					}
					hooked.push_back(pinfo);
				}
			}
		}
		_prepend_members(sptr, sptr->tables().member_info, sptr->tables().member_indices, props);
	}
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_properties->push_back(E->get());
	}
	for (List<PropertyInfo>::Element *E = hooked.front(); E; E = E->next()) {
		p_properties->push_back(E->get());
	}
}

void ROVozazuInstance::get_method_list(List<MethodInfo> *p_list) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		for (const Map<StringName, ROVozazuFunction *>::Element *E = sptr->tables().member_functions.front(); E; E = E->next()) {
			MethodInfo mi;
			mi.name = E->key();
			mi.flags |= METHOD_FLAG_FROM_SCRIPT;
			for (int i = 0; i < E->get()->get_argument_count(); i++) {
				// Argument names and types are not looked up: a function with two arguments is
				// listed with untyped "arg0" and "arg1". Overridden methods appear once for each
				// class that defines them, derived first.
				mi.args.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
			}
			p_list->push_back(mi);
		}
	}
}

bool ROVozazuInstance::has_method(const StringName &p_method) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		if (sptr->tables().member_functions.has(p_method)) {
			return true;
		}
	}
	return false;
}

// The nearest class that defines the method runs it, which is how overriding works; its error is
// passed out and no base is tried. Nothing of the instance is read after the call, so no Hold is
// needed even if the method frees the owner.
Variant ROVozazuInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const ROVozazuFunction::ReadScope read_scope;
	for (ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *E = sptr->tables().member_functions.find(p_method);
		if (E) {
			return E->get()->call(this, p_args, p_argcount, r_error);
		}
	}
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

// Out of line, as is _call_each_level: the name tests that choose between
// them then save no registers, and each loop keeps only what its calls need.
template <ROVozazuFunction *ROVozazuClassTables::*FUNCTION>
_NO_INLINE_ void ROVozazuInstance::_call_frame_function_from(ROVozazu *p_script, const Variant **p_args, int p_argcount) {
	// A level may free the owner: the walk ends where the instance went.
	const Hold hold(this);
	for (ROVozazu *sptr = p_script; sptr; sptr = sptr->tables().base_ptr) {
		// FUNCTION selects which field of the tables is read, so no name is looked up per level. A
		// class without that function is skipped.
		ROVozazuFunction *function = sptr->tables().*FUNCTION;
		if (function) {
			Variant::CallError ce;
			function->call(this, p_args, p_argcount, ce);
			if (is_let_go()) {
				return;
			}
		}
	}
}

// A class without a script base, the common case, makes one call and keeps
// nothing across it, so it saves no registers for the chain's loop.
template <ROVozazuFunction *ROVozazuClassTables::*FUNCTION>
_NO_INLINE_ void ROVozazuInstance::_call_frame_function(const Variant **p_args, int p_argcount) {
	ROVozazu *sptr = script.ptr();
	// A null script takes this way too; the loop there then has nothing to walk.
	if (unlikely(!sptr || sptr->tables().base_ptr)) {
		_call_frame_function_from<FUNCTION>(sptr, p_args, p_argcount);
		return;
	}
	ROVozazuFunction *function = sptr->tables().*FUNCTION;
	// The instance is not used after this call, so the function may free the owner without a Hold
	// here.
	if (function) {
		Variant::CallError ce;
		function->call(this, p_args, p_argcount, ce);
	}
}

_NO_INLINE_ void ROVozazuInstance::_call_each_level(const StringName &p_method, const Variant **p_args, int p_argcount) {
	const Hold hold(this);
	for (ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		// Each level is searched by name, and each definition found is run, derived class first;
		// the results are dropped.
		const Map<StringName, ROVozazuFunction *>::Element *E = sptr->tables().member_functions.find(p_method);
		if (E) {
			Variant::CallError ce;
			E->get()->call(this, p_args, p_argcount, ce);
			if (is_let_go()) {
				return;
			}
		}
	}
}

// Runs a method at every level that defines it, unlike call(), which stops at the first. The two
// per-frame names are recognized here and skip the lookup by name.
void ROVozazuInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	const ROVozazuFunction::ReadScope read_scope;
	// The per-frame calls take each class's function from its record.
	const ROVozazuLanguage *language = ROVozazuLanguage::get_singleton();
	if (p_method == language->process_name) {
		_call_frame_function<&ROVozazuClassTables::process_function>(p_args, p_argcount);
	} else if (p_method == language->physics_process_name) {
		_call_frame_function<&ROVozazuClassTables::physics_process_function>(p_args, p_argcount);
	} else {
		_call_each_level(p_method, p_args, p_argcount);
	}
}

// Recurses to the root before running anything, so levels run from base to derived: for C
// extending B extending A the order is A, B, C. The caller must have a Hold on the instance, since
// is_let_go() is read after a level may have freed the owner.
void ROVozazuInstance::_ml_call_reversed(ROVozazu *p_script, const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_script->tables().base_ptr) {
		_ml_call_reversed(p_script->tables().base_ptr, p_method, p_args, p_argcount);
		// A base level freed the owner (a pickup whose base `_ready` frees
		// it): the derived levels have no object to run on.
		if (is_let_go()) {
			return;
		}
	}
	const Map<StringName, ROVozazuFunction *>::Element *E = p_script->tables().member_functions.find(p_method);
	if (E) {
		Variant::CallError ce;
		E->get()->call(this, p_args, p_argcount, ce);
	}
}

void ROVozazuInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	const ROVozazuFunction::ReadScope read_scope;
	if (script.ptr()) {
		// One Hold covers the whole recursion, so the levels need none of their own.
		const Hold hold(this);
		_ml_call_reversed(script.ptr(), p_method, p_args, p_argcount);
	}
}

_NO_INLINE_ Went ROVozazuInstance::_notify_from(ROVozazu *p_script, int p_notification) {
	// Made once and shared by all the levels. The argument array points at this local, which
	// outlives each of the calls.
	Variant value = p_notification;
	const Variant *args[1] = { &value };
	// A notification function may free this instance (a script change, also
	// while the owner is being deleted): the walk stops once it is gone.
	const Hold hold(this);
	for (ROVozazu *sptr = p_script; sptr; sptr = sptr->tables().base_ptr) {
		if (sptr->tables().notification_function) {
			Variant::CallError err;
			sptr->tables().notification_function->call(this, args, 1, err);
			if (is_let_go()) {
				return Went::FREED;
			}
		}
	}
	return Went::ON;
}

void ROVozazuInstance::notification(int p_notification) {
	const ROVozazuFunction::ReadScope read_scope;
	// Every notification of the owner comes here (each process pass sends
	// one per node), and most scripts have no notification function: the
	// argument is made only for a class that has one.
	for (ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		if (sptr->tables().notification_function) {
			// After FREED the Hold inside _notify_from() has ended and the instance may be
			// destroyed, so owner_class_key below must not be written.
			if (_notify_from(sptr, p_notification) == Went::FREED) {
				return;
			}
			// _notify_from() has already gone through the remaining bases; carrying on here would
			// notify them a second time.
			break;
		}
	}
	if (p_notification == Object::NOTIFICATION_PREDELETE) {
		// The owner's class name goes back to the classes' own once this
		// returns (see owner_class_key).
		owner_class_key = nullptr;
	}
}

// Makes the same test as notification(): false means that no class in the chain has a function for
// it to call.
bool ROVozazuInstance::takes_notifications() const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *sptr = script.ptr(); sptr; sptr = sptr->tables().base_ptr) {
		if (sptr->tables().notification_function) {
			return true;
		}
	}
	return false;
}

Ref<Script> ROVozazuInstance::get_script() const {
	return script;
}

ScriptLanguage *ROVozazuInstance::get_language() {
	return ROVozazuLanguage::get_singleton();
}

// The nearest definition with a mode other than disabled decides. A derived override left at
// disabled does not hide the base: if the base's version has a mode set, that one is returned.
// Unknown methods count as disabled.
MultiplayerAPI::RPCMode ROVozazuInstance::get_rpc_mode(const StringName &p_method) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *cscript = script.ptr(); cscript; cscript = cscript->tables().base_ptr) {
		const Map<StringName, ROVozazuFunction *>::Element *E = cscript->tables().member_functions.find(p_method);
		if (E && E->get()->get_rpc_mode() != MultiplayerAPI::RPC_MODE_DISABLED) {
			return MultiplayerAPI::RPCMode(E->get()->get_rpc_mode());
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

// Follows the same rule for members: an entry whose mode is zero is passed over and the search
// goes on in the base.
MultiplayerAPI::RPCMode ROVozazuInstance::get_rset_mode(const StringName &p_property) const {
	const ROVozazuFunction::ReadScope read_scope;
	for (const ROVozazu *cscript = script.ptr(); cscript; cscript = cscript->tables().base_ptr) {
		const Map<StringName, ROVozazu::MemberInfo>::Element *E = cscript->tables().member_indices.find(p_property);
		if (E && E->get().rpc_mode) {
			return MultiplayerAPI::RPCMode(E->get().rpc_mode);
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}
