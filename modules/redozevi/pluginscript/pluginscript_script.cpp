#include "modules/redozevi/pluginscript/pluginscript_script.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/reference.h"
#include "modules/redozevi/pluginscript/pluginscript_instance.h"
#include "modules/redozevi/pluginscript/pluginscript_language.h"
#include "modules/redozevi/pluginscript/pluginscript_support.h"

#include <cstring>

// A mode key absent or nil is "disabled"; any other value is taken as the
// mode's number, and numbers outside the modes are disabled too.
static MultiplayerAPI::RPCMode pluginscript_rpc_mode(const Dictionary &p_entry, const char *p_key) {
	Variant mode = p_entry.has(p_key) ? p_entry[p_key] : Variant();
	if (mode.get_type() == Variant::NIL) {
		return MultiplayerAPI::RPC_MODE_DISABLED;
	}
	int number = mode;
	return number >= int(MultiplayerAPI::RPC_MODE_REMOTE) && number <= int(MultiplayerAPI::RPC_MODE_PUPPETSYNC) ? (MultiplayerAPI::RPCMode)number : MultiplayerAPI::RPC_MODE_DISABLED;
}

// True when a container of the manifest was made: a made array or
// dictionary always holds its record, so a null block (a manifest returned
// as zero bytes) was never made, and reading it would follow a null record.
template <class C>
static bool pluginscript_made(const C &p_block) {
	static_assert(sizeof(C) == sizeof(void *), "a container block is its record's pointer");
	void *record = nullptr;
	memcpy(&record, &p_block, sizeof(record));
	return record != nullptr;
}

static bool pluginscript_manifest_made(const tandu_pluginscript_script_manifest &p_manifest) {
	return pluginscript_made(p_manifest.member_lines) && pluginscript_made(p_manifest.methods) && pluginscript_made(p_manifest.signals) && pluginscript_made(p_manifest.properties);
}

// Lets go of the values of a manifest once read (or refused); containers
// never made are left alone.
static void pluginscript_release_manifest(tandu_pluginscript_script_manifest &p_manifest) {
	tandu_string_name_destroy(&p_manifest.name);
	tandu_string_name_destroy(&p_manifest.base);
	if (pluginscript_made(p_manifest.member_lines)) {
		tandu_dictionary_destroy(&p_manifest.member_lines);
	}
	if (pluginscript_made(p_manifest.methods)) {
		tandu_array_destroy(&p_manifest.methods);
	}
	if (pluginscript_made(p_manifest.signals)) {
		tandu_array_destroy(&p_manifest.signals);
	}
	if (pluginscript_made(p_manifest.properties)) {
		tandu_array_destroy(&p_manifest.properties);
	}
}

void PluginScript::init(PluginScriptLanguage *p_language) {
	_desc = &p_language->_desc.script_desc;
	_language = p_language;
}

PluginScript::~PluginScript() {
	_release_script_data();
}

void PluginScript::_release_script_data() {
	if (_data) {
		_desc->finish(_data);
		_data = nullptr;
	}
}

bool PluginScript::can_instance() const {
	return _valid || (!_tool && !ScriptServer::is_scripting_enabled());
}

Ref<Script> PluginScript::get_base_script() const {
	if (Object::cast_to<PluginScript>(_ref_base_parent.ptr())) {
		return _ref_base_parent;
	}
	return Ref<Script>();
}

StringName PluginScript::get_instance_base_type() const {
	if (_native_parent != StringName()) {
		return _native_parent;
	}
	if (_ref_base_parent.is_valid()) {
		return _ref_base_parent->get_instance_base_type();
	}
	return StringName();
}

ScriptInstance *PluginScript::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	PluginScriptInstance *instance = memnew(PluginScriptInstance);
	if (instance->init(this, p_owner)) {
		{
			PluginScriptLanguageLock guard(_language);
			_instances.insert(instance->get_owner());
		}
		if (p_argcount > 0) {
			REPORT_WARNING("PluginScript doesn't support arguments in the constructor");
		}
		return instance;
	}
	r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	memdelete(instance);
	FAIL_NOW_V(NULL);
}

// A plug-in script made by hand (PluginScript.new()) and not by its
// language's loader has no library to run it.
static const char *const NO_LANGUAGE_TEXT = "This plug-in script belongs to no language: only a plug-in language's loader makes usable ones.";

ScriptInstance *PluginScript::instance_create(Object *p_this) {
	if (!_tool && !ScriptServer::is_scripting_enabled()) {
		return nullptr;
	}
	StringName base_type = get_instance_base_type();
	if (base_type != StringName() && !ClassDB::is_parent_class(p_this->get_class_name(), base_type)) {
		FAIL_NOW_V(NULL);
	}
	Variant::CallError unchecked_error;
	return _create_instance(nullptr, 0, p_this, unchecked_error);
}

Variant PluginScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (!_valid) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	StringName base_type = get_instance_base_type();
	Object *owner = nullptr;
	if (base_type == StringName()) {
		owner = memnew(Reference);
	} else {
		owner = ClassDB::instance(base_type);
	}
	if (!owner) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	Reference *reference = Object::cast_to<Reference>(owner);
	Ref<Reference> ref;
	if (reference) {
		ref = Ref<Reference>(reference);
	}
	if (!_create_instance(p_args, p_argcount, owner, r_error)) {
		if (!reference) {
			memdelete(owner);
		}
		return Variant();
	}
	if (reference) {
		return ref;
	}
	return owner;
}

bool PluginScript::instance_has(const Object *p_this) const {
	if (!_language) {
		// Nothing can have been made from it.
		return false;
	}
	PluginScriptLanguageLock guard(_language);
	return _instances.has(const_cast<Object *>(p_this));
}

bool PluginScript::has_source_code() const {
	return !_source.empty();
}

String PluginScript::get_source_code() const {
	return _source;
}

void PluginScript::set_source_code(const String &p_code) {
	if (_source == p_code) {
		return;
	}
	_source = p_code;
}

Error PluginScript::reload(bool p_keep_state) {
	FAIL_IF_V_MSG(!_language, ERR_UNCONFIGURED, NO_LANGUAGE_TEXT);
	{
		PluginScriptLanguageLock guard(_language);
		FAIL_IF_V(!p_keep_state && _instances.size(), ERR_ALREADY_IN_USE);
	}

	_valid = false;
	_release_script_data();

	tandu_error err = OK;
	tandu_pluginscript_script_manifest manifest = _desc->init(_language->_data, pluginscript_c(_path), pluginscript_c(_source), &err);
	if (err != OK) {
		// The manifest's values are the engine's whatever the answer, so they
		// are released here too. Its data is not finished: a library that
		// failed keeps (or has already freed) whatever it made.
		pluginscript_release_manifest(manifest);
		return (Error)err;
	}
	if (!pluginscript_manifest_made(manifest)) {
		// The library answered well: its data is ours to finish.
		if (manifest.data) {
			_desc->finish(manifest.data);
		}
		pluginscript_release_manifest(manifest);
		REPORT_ERROR("Plug-in script refused: its manifest's member lines, methods, signals or properties were never made.");
		return ERR_INVALID_DATA;
	}

	const StringName &base = redozevi_value<StringName>(&manifest.base);
	if (base != StringName()) {
		if (ClassDB::class_exists(base)) {
			_native_parent = base;
		} else {
			Ref<Script> base_script = ResourceLoader::load(String(base), "");
			if (base_script.is_null()) {
				// The library answered well: its data is ours to finish.
				if (manifest.data) {
					_desc->finish(manifest.data);
				}
				pluginscript_release_manifest(manifest);
				FAIL_NOW_V(ERR_PARSE_ERROR);
			}
			// A base whose chain reaches this script would close it into a
			// ring: every question about the base would never end.
			for (Ref<Script> chain = base_script; chain.is_valid(); chain = chain->get_base_script()) {
				if (chain.ptr() == this) {
					if (manifest.data) {
						_desc->finish(manifest.data);
					}
					pluginscript_release_manifest(manifest);
					_ref_base_parent.unref();
					REPORT_ERROR("Plug-in script refused: its base script leads back to it.");
					return ERR_CYCLIC_LINK;
				}
			}
			_ref_base_parent = base_script;
		}
	}

	_valid = true;
	_data = manifest.data;
	_tool = manifest.is_tool;

	const Array &methods = redozevi_value<Array>(&manifest.methods);
	for (int i = 0; i < methods.size(); i++) {
		Dictionary entry = methods[i];
		MethodInfo info = MethodInfo::from_dict(entry);
		_methods_info[info.name] = info;
		_methods_rpc_mode[info.name] = pluginscript_rpc_mode(entry, "rpc_mode");
	}
	const Array &signals = redozevi_value<Array>(&manifest.signals);
	for (int i = 0; i < signals.size(); i++) {
		MethodInfo info = MethodInfo::from_dict(signals[i]);
		_signals_info[info.name] = info;
	}
	const Array &properties = redozevi_value<Array>(&manifest.properties);
	for (int i = 0; i < properties.size(); i++) {
		Dictionary entry = properties[i];
		PropertyInfo info = PropertyInfo::from_dict(entry);
		if (info.type < 0 || info.type >= Variant::VARIANT_MAX) {
			// Only value types name a property's type.
			info.type = Variant::NIL;
		}
		_properties_info[info.name] = info;
		_variables_rset_mode[info.name] = pluginscript_rpc_mode(entry, "rset_mode");
	}

	pluginscript_release_manifest(manifest);
	return OK;
}

bool PluginScript::has_method(const StringName &p_method) const {
	return _methods_info.has(p_method);
}

MethodInfo PluginScript::get_method_info(const StringName &p_method) const {
	OrderedHashMap<StringName, MethodInfo>::ConstElement E = _methods_info.find(p_method);
	return E ? E.get() : MethodInfo();
}

ScriptLanguage *PluginScript::get_language() const {
	return _language;
}

bool PluginScript::has_script_signal(const StringName &p_signal) const {
	return _signals_info.has(p_signal);
}

void PluginScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (OrderedHashMap<StringName, MethodInfo>::ConstElement E = _signals_info.front(); E; E = E.next()) {
		r_signals->push_back(E.get());
	}
}

void PluginScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (OrderedHashMap<StringName, MethodInfo>::ConstElement E = _methods_info.front(); E; E = E.next()) {
		p_list->push_back(E.get());
	}
}

void PluginScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	for (OrderedHashMap<StringName, PropertyInfo>::ConstElement E = _properties_info.front(); E; E = E.next()) {
		p_list->push_back(E.get());
	}
}

bool PluginScript::has_property(const StringName &p_name) const {
	return _properties_info.has(p_name);
}

PropertyInfo PluginScript::get_property_info(const StringName &p_name) const {
	OrderedHashMap<StringName, PropertyInfo>::ConstElement E = _properties_info.find(p_name);
	return E ? E.get() : PropertyInfo();
}

MultiplayerAPI::RPCMode PluginScript::get_rpc_mode(const StringName &p_method) const {
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *E = _methods_rpc_mode.find(p_method);
	return E ? E->get() : MultiplayerAPI::RPC_MODE_DISABLED;
}

MultiplayerAPI::RPCMode PluginScript::get_rset_mode(const StringName &p_variable) const {
	const Map<StringName, MultiplayerAPI::RPCMode>::Element *E = _variables_rset_mode.find(p_variable);
	return E ? E->get() : MultiplayerAPI::RPC_MODE_DISABLED;
}

Error PluginScript::load_source_code(const String &p_path) {
	Error err = OK;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	FAIL_IF_V(err, err);
	FAIL_NULL_V(file, ERR_CANT_OPEN);
	FileAccessOwner holder(file);

	// Lengths are 64-bit here, and bounded before anything is allocated.
	uint64_t len = file->get_len();
	if (len > MAX_SOURCE_SIZE) {
		FAIL_NOW_V_MSG(ERR_FILE_CORRUPT, vformat("Source file \"%s\" is larger than %d bytes.", p_path, (int)MAX_SOURCE_SIZE));
	}
	Vector<uint8_t> buffer;
	FAIL_IF_V(buffer.resize(len + 1) != OK, ERR_OUT_OF_MEMORY);
	uint64_t r = len ? file->get_buffer(buffer.ptrw(), (int)len) : 0;
	// A length past 32 bits comes back cut short: a file that goes on after
	// what it claimed is too large as well.
	file->get_8();
	const bool longer = r == len && !file->eof_reached();
	holder.reset();
	FAIL_IF_V(r != len, ERR_CANT_OPEN);
	if (longer) {
		FAIL_NOW_V_MSG(ERR_FILE_CORRUPT, vformat("Source file \"%s\" is larger than %d bytes.", p_path, (int)MAX_SOURCE_SIZE));
	}
	buffer.ptrw()[len] = 0;

	String source;
	if (source.parse_utf8((const char *)buffer.ptr(), (int)len)) {
		FAIL_NOW_V(ERR_INVALID_DATA);
	}
	_source = source;
	_path = p_path;
	return OK;
}

void PluginScript::_bind_methods() {
	MethodInfo info("new");
	info.return_value = PropertyInfo(Variant::OBJECT, "");
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &PluginScript::_new, info);
}
