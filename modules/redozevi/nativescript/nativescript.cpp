/*
 * Lets a class that a native library registers act as the script of an engine object. A
 * NativeScript names a library and a class; get_script_desc() turns the two into the
 * NativeScriptDesc kept in the language's class tables, and lookups walk from there along
 * base_desc, so a derived class's entry hides a base's. instance_create() pairs an object with a
 * NativeScriptInstance, which passes property access, calls and notifications to the library's
 * callbacks together with the library's own userdata. Variants the library returns go through
 * nativescript_take(). The loader and saver at the end keep scripts as text resources.
 */
#include "modules/redozevi/nativescript/nativescript.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/thread.h"
#include "core/reference.h"
#include "modules/redozevi/redozevi_api.h"
#include "scene/resources/resource_format_text.h"

NativeScriptLanguage *NativeScriptLanguage::singleton = nullptr;
// Each script compares this with its cached_generation: code that drops or replaces class
// descriptions must move it on, or scripts would go on using the old pointers.
uint64_t NativeScriptLanguage::class_tables_generation = 1;

// A variant the library returned: copied, then destroyed as the C rules ask.
// False, with nil, for one of no known type (left alone; the caller reports).
static bool nativescript_take(tandu_variant &p_result, Variant &r_value) {
	if (unlikely(!redozevi_variant_type_known(&p_result))) {
		r_value = Variant();
		return false;
	}
	// Known from here on: read and destroyed in place, where the C entries
	// would check the block again on every call.
	Variant &value = *reinterpret_cast<Variant *>(&p_result);
	r_value = value;
	// r_value has its own copy by now. The returned block is plain C storage that no C++ scope
	// cleans up, so its destructor is called by hand, once.
	value.~Variant();
	return true;
}

// Runs one library method and turns its answer into a Variant. The arguments go over uncopied,
// since a tandu_variant holds the engine's value in place; their count and types are not checked
// here. After a refused result the caller gets nil.
static Variant nativescript_call_method(const NativeScriptDesc::Method &p_method, Object *p_owner, void *p_userdata, const Variant **p_args, int p_argcount) {
	tandu_variant result = p_method.callback.method(p_owner, p_method.callback.method_data, p_userdata, p_argcount, reinterpret_cast<tandu_variant **>(const_cast<Variant **>(p_args)));
	Variant value;
	if (!nativescript_take(result, value)) {
		redozevi_refuse_variant(&result, "Native method '" + p_method.info.name + "'");
	}
	return value;
}

// Libraries register modes as plain numbers. Those from RPC_MODE_REMOTE to RPC_MODE_PUPPETSYNC
// pass; all others disable the remote call instead of being cast to an enum value that does not
// exist.
static MultiplayerAPI::RPCMode nativescript_rpc_mode(int p_mode) {
	return p_mode >= int(MultiplayerAPI::RPC_MODE_REMOTE) && p_mode <= int(MultiplayerAPI::RPC_MODE_PUPPETSYNC) ? (MultiplayerAPI::RPCMode)p_mode : MultiplayerAPI::RPC_MODE_DISABLED;
}

// Script.

NativeScript::NativeScript() {
	owners_lock = Mutex::create();
}

NativeScript::~NativeScript() {
	if (NativeScriptLanguage::singleton) {
		NativeScriptLanguage::singleton->unregister_script(this);
	}
	if (owners_lock) {
		memdelete(owners_lock);
	}
}

// Null means there is no language or the library has no class of this name. A found class is kept
// until class_tables_generation moves. A miss is not kept: with cached_desc null the test below
// fails, so the next call searches again and finds a class registered since.
NativeScriptDesc *NativeScript::get_script_desc() const {
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	if (!language) {
		return nullptr;
	}
	if (cached_desc && cached_generation == language->class_tables_generation) {
		return cached_desc;
	}
	// Map's [] adds an empty table for a path it does not know, so a library that has registered
	// nothing needs no case of its own.
	Map<StringName, NativeScriptDesc> &classes = language->library_class_tables[lib_path];
	Map<StringName, NativeScriptDesc>::Element *E = classes.find(class_name_key);
	cached_desc = E ? &E->get() : nullptr;
	cached_generation = language->class_tables_generation;
	return cached_desc;
}

// Binds the script to its library once: after that a call only warns and changes nothing. Passing
// null to a script that has no library leaves it open, so a real one can still be set later.
void NativeScript::set_library(Ref<REDozeviLibrary> p_library) {
	if (library.is_valid()) {
		REPORT_WARNING("library on NativeScript already set. Do nothing.");
		return;
	}
	if (p_library.is_null()) {
		// A script without a library: it has no class.
		return;
	}
	library = p_library;
	lib_path = library->get_current_library_path();
	NativeScriptLanguage *language = NativeScriptLanguage::singleton;
	if (!language) {
		return;
	}
	// Only the main thread initialises the library and registers the script at once. From another
	// thread both are handed to the language for later, so can_instance() may be false for a while
	// after this returns.
	if (Thread::get_caller_id() == Thread::get_main_id()) {
		language->init_library(library);
		language->register_script(this);
	} else {
		language->defer_init_library(library, this);
	}
}

bool NativeScript::can_instance() const {
	return get_script_desc() != nullptr;
}

// Makes a new script object on each call, so two results are never the same object. The base is
// not looked up: if the library has no class of that name, the script returned is valid but its
// can_instance() is false.
Ref<Script> NativeScript::get_base_script() const {
	NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		return Ref<Script>();
	}
	Ref<NativeScript> base = Ref<NativeScript>(static_cast<NativeScript *>(NativeScriptLanguage::singleton->create_script()));
	// The name goes in before the library, because set_library() may register the script with the
	// language at once.
	base->set_class_name(desc->base_name);
	base->set_library(library);
	return base;
}

StringName NativeScript::get_instance_base_type() const {
	NativeScriptDesc *desc = get_script_desc();
	return desc ? desc->native_base : StringName();
}

// Makes the instance but does not attach it; that is the caller's part, as in _new(). With
// scripting disabled the library's create_func is not run and userdata stays as the new instance
// had it.
ScriptInstance *NativeScript::instance_create(Object *p_this) {
	NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		return nullptr;
	}
	NativeScriptInstance *instance = memnew(NativeScriptInstance);
	instance->owner = p_this;
	instance->script = Ref<NativeScript>(this);
	if (ScriptServer::is_scripting_enabled()) {
		// Only this class's own create_func is called, not those of its bases. What it returns is
		// what later callbacks receive as p_user_data.
		instance->userdata = desc->constructor.create_func(p_this, desc->constructor.method_data);
	}
	// Taken only after create_func, so that library code does not run under the lock. The
	// instance's destructor takes the same lock to remove the entry.
	MutexLock lock(owners_lock);
	owners.insert(p_this);
	return instance;
}

bool NativeScript::instance_has(const Object *p_this) const {
	return owners.has(const_cast<Object *>(p_this));
}

bool NativeScript::has_method(const StringName &p_method) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		if (desc->methods.has(p_method)) {
			return true;
		}
	}
	return false;
}

MethodInfo NativeScript::get_method_info(const StringName &p_method) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find(p_method);
		if (E) {
			return E->get().info;
		}
	}
	return MethodInfo();
}

bool NativeScript::is_tool() const {
	NativeScriptDesc *desc = get_script_desc();
	return desc ? desc->tool : false;
}

ScriptLanguage *NativeScript::get_language() const {
	return NativeScriptLanguage::singleton;
}

bool NativeScript::has_script_signal(const StringName &p_signal) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		if (desc->signals.has(p_signal)) {
			return true;
		}
	}
	return false;
}

// Goes through a set, from the class up to its bases, so that records comparing equal are listed
// once, the derived class's being the one kept. The result follows the set's order, not that of
// registration.
void NativeScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	Set<MethodInfo> signals;
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		for (const Map<StringName, NativeScriptDesc::Signal>::Element *E = desc->signals.front(); E; E = E->next()) {
			if (!signals.has(E->get().info)) {
				signals.insert(E->get().info);
			}
		}
	}
	for (const Set<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		r_signals->push_back(E->get());
	}
}

bool NativeScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_property);
		if (P) {
			r_value = P.get().default_value;
			return true;
		}
	}
	return false;
}

void NativeScript::get_script_method_list(List<MethodInfo> *p_list) const {
	Set<MethodInfo> methods;
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		for (const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.front(); E; E = E->next()) {
			if (!methods.has(E->get().info)) {
				methods.insert(E->get().info);
			}
		}
	}
	for (const Set<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void NativeScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	// Each class's properties go in one run right after what the list held
	// at the start: base classes' runs end up before derived ones'.
	List<PropertyInfo>::Element *anchor = p_list->back();
	Set<StringName> seen;
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		List<PropertyInfo>::Element *after = anchor;
		for (OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.front(); P; P = P.next()) {
			if (seen.has(P.key())) {
				continue;
			}
			seen.insert(P.key());
			if (anchor) {
				// Example: the list holds x, the class has a and b, its base has c. The class's
				// pass gives x, a, b; the base's pass starts behind x again and gives x, c, a, b.
				after = p_list->insert_after(after, P.get().info);
			} else {
				p_list->push_back(P.get().info);
			}
		}
	}
}

String NativeScript::get_class_documentation() const {
	NativeScriptDesc *desc = get_script_desc();
	if (!desc) {
		FAIL_NOW_V("");
	}
	return desc->documentation;
}

// The nearest class that has the method answers, even if its text is empty; a base's text is not
// tried in its place. An unknown name is an error and gives an empty string. Signals and
// properties below work the same way.
String NativeScript::get_method_documentation(const StringName &p_method) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find(p_method);
		if (E) {
			return E->get().documentation;
		}
	}
	FAIL_NOW_V("");
}

String NativeScript::get_signal_documentation(const StringName &p_signal_name) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		const Map<StringName, NativeScriptDesc::Signal>::Element *E = desc->signals.find(p_signal_name);
		if (E) {
			return E->get().documentation;
		}
	}
	FAIL_NOW_V("");
}

String NativeScript::get_property_documentation(const StringName &p_path) const {
	for (const NativeScriptDesc *desc = get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_path);
		if (P) {
			return P.get().documentation;
		}
	}
	FAIL_NOW_V("");
}

Variant NativeScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	NativeScriptDesc *desc = (lib_path.empty() || class_name.empty() || library.is_null()) ? nullptr : get_script_desc();
	if (!desc) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	Object *owner = desc->native_base == StringName() ? memnew(Reference) : ClassDB::instance(desc->native_base);
	if (!owner) {
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		return Variant();
	}
	Reference *reference = Object::cast_to<Reference>(owner);
	Ref<Reference> ref;
	if (reference) {
		// Held before create_func runs: a library that takes a reference and drops it again would
		// otherwise bring the count to zero and free the object. It also releases the object on
		// the early returns below.
		ref = Ref<Reference>(reference);
	}
	// A constructor that frees the object it makes leaves nothing to hand
	// back: the free waits for this scope, and the caller gets null. The
	// instance is the object's all the same, so that the free takes it
	// (and its destructor runs).
	const Object::CallOutScope call_out(owner);
	ScriptInstance *instance = instance_create(owner);
	if (!instance) {
		if (!reference) {
			// A Reference goes when ref does; any other object has no owner yet and must be
			// deleted here.
			memdelete(owner);
		}
		return Variant();
	}
	owner->set_script_instance(instance);
	if (call_out.freed()) {
		REPORT_ERROR("The object made by new() of class '" + class_name + "' was freed as it was made.");
		return Variant();
	}
	if (reference) {
		return ref;
	}
	return owner;
}

void NativeScript::_bind_methods() {
	ClassDB::bind_method("set_class_name", &NativeScript::set_class_name);
	ClassDB::bind_method("get_class_name", &NativeScript::get_class_name);
	ClassDB::bind_method("set_library", &NativeScript::set_library);
	ClassDB::bind_method("get_library", &NativeScript::get_library);
	ClassDB::bind_method("set_script_class_name", &NativeScript::set_script_class_name);
	ClassDB::bind_method("get_script_class_name", &NativeScript::get_script_class_name);
	ClassDB::bind_method("set_script_class_icon_path", &NativeScript::set_script_class_icon_path);
	ClassDB::bind_method("get_script_class_icon_path", &NativeScript::get_script_class_icon_path);
	ClassDB::bind_method("get_class_documentation", &NativeScript::get_class_documentation);
	ClassDB::bind_method("get_method_documentation", &NativeScript::get_method_documentation);
	ClassDB::bind_method("get_signal_documentation", &NativeScript::get_signal_documentation);
	ClassDB::bind_method("get_property_documentation", &NativeScript::get_property_documentation);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "class_name"), "set_class_name", "get_class_name");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "library", PROPERTY_HINT_RESOURCE_TYPE, "REDozeviLibrary"), "set_library", "get_library");
	ADD_GROUP("Script Class", "script_class_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "script_class_name"), "set_script_class_name", "get_script_class_name");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "script_class_icon_path", PROPERTY_HINT_FILE), "set_script_class_icon_path", "get_script_class_icon_path");

	MethodInfo info("new");
	info.return_value = PropertyInfo(Variant::OBJECT, "");
	// Bound as vararg, so any number of arguments is accepted and _new() fills in r_error itself;
	// info supplies the signature that binding cannot derive.
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &NativeScript::_new, info);
}

// Instance.

// A method may free the object it runs on, and this instance with it: the
// walks along the chain then stop, touching nothing of the instance. Under a
// CallOutScope of the caller (a get or a listing holds one) the free waits,
// and the object says so.
static bool nativescript_owner_freed(const Object *p_owner, ObjectID p_id) {
	// The id is looked up first: after a free the address may belong to another object, and
	// p_owner may be read only while the id still leads to it. A null owner counts as not freed.
	return p_owner && (ObjectDB::get_instance(p_id) != p_owner || p_owner->_is_freed_under_call_out());
}

// In each class the registered property is tried before _set, and only then the base. So for a
// name that only the base registers, the derived class's _set is asked first and may take it.
// False tells the caller that no class took the name.
bool NativeScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	// Kept on the stack because the instance, and its owner field with it, may be gone once a
	// library call returns.
	const Object *held = owner;
	const ObjectID id = held ? held->get_instance_id() : 0;
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_name);
		if (P) {
			// A property registered without a setter is read-only.
			if (!P.get().setter.set_func) {
				REPORT_ERROR("Native property '" + String(script->get_class_name()) + "." + String(p_name) + "' cannot be set: its library gave no setter.");
				return false;
			}
			// The setter receives a pointer it can write through, so it gets a copy and the
			// caller's value stays as it was.
			Variant value = p_value;
			P.get().setter.set_func(owner, P.get().setter.method_data, userdata, reinterpret_cast<tandu_variant *>(&value));
			return true;
		}
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find("_set");
		if (E) {
			Variant name = p_name;
			const Variant *args[2] = { &name, &p_value };
			// Freed by it: answered, the object has nothing more to set.
			if ((bool)nativescript_call_method(E->get(), owner, userdata, args, 2) || nativescript_owner_freed(held, id)) {
				return true;
			}
		}
	}
	return false;
}

bool NativeScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Object *held = owner;
	const ObjectID id = held ? held->get_instance_id() : 0;
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_name);
		if (P) {
			if (!P.get().getter.get_func) {
				REPORT_ERROR("Native property '" + String(script->get_class_name()) + "." + String(p_name) + "' cannot be read: its library gave no getter.");
				return false;
			}
			tandu_variant result = P.get().getter.get_func(owner, P.get().getter.method_data, userdata);
			if (!nativescript_take(result, r_ret)) {
				redozevi_refuse_variant(&result, "Native property '" + String(script->get_class_name()) + "." + String(p_name) + "'");
			}
			// A refused result still counts as an answer: the property exists, and r_ret is nil.
			return true;
		}
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find("_get");
		if (E) {
			Variant name = p_name;
			const Variant *args[1] = { &name };
			r_ret = nativescript_call_method(E->get(), owner, userdata, args, 1);
			// Nil is "not mine": the object's class may have it, unless the
			// method freed the object.
			if (r_ret.get_type() != Variant::NIL || nativescript_owner_freed(held, id)) {
				return true;
			}
		}
	}
	return false;
}

void NativeScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	script->get_script_property_list(p_properties);
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find("_get_property_list");
		if (!E) {
			continue;
		}
		Variant result = nativescript_call_method(E->get(), owner, userdata, nullptr, 0);
		// Anything but an array ends the whole listing, bases included; the entries added so far
		// stay in the list.
		if (result.get_type() != Variant::ARRAY) {
			FAIL_NOW();
		}
		Array list = result;
		for (int i = 0; i < list.size(); i++) {
			Dictionary d = list[i];
			CONTINUE_IF(!d.has("name"));
			CONTINUE_IF(!d.has("type"));
			PropertyInfo info;
			info.type = (Variant::Type)(int)d["type"];
			// The type is a number chosen by the library, so it is checked before the engine sees
			// it: -1 or VARIANT_MAX drops this entry alone, and the loop goes on with the next.
			CONTINUE_IF(info.type < 0 || info.type >= Variant::VARIANT_MAX);
			info.name = d["name"];
			CONTINUE_IF(info.name == "");
			if (d.has("hint")) {
				info.hint = (PropertyHint)(int)d["hint"];
			}
			if (d.has("hint_string")) {
				info.hint_string = d["hint_string"];
			}
			if (d.has("usage")) {
				info.usage = (int)d["usage"];
			}
			p_properties->push_back(info);
		}
	}
}

// r_is_valid is written only when the property is found, so a caller that reads it must set it to
// false beforehand.
Variant::Type NativeScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_name);
		if (P) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return P.get().info.type;
		}
	}
	return Variant::NIL;
}

void NativeScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	script->get_script_method_list(p_list);
}

bool NativeScriptInstance::has_method(const StringName &p_method) const {
	return script->has_method(p_method);
}

// Tries one class only; walking the bases is left to the callers. False means that the class has
// no such method, not that the call failed. Nothing of the instance may be read after the library
// returns, as the method may have freed it.
bool NativeScriptInstance::_call_in(const NativeScriptDesc *p_desc, const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret) const {
	const Map<StringName, NativeScriptDesc::Method>::Element *E = p_desc->methods.find(p_method);
	if (!E) {
		return false;
	}
	// The library may free objects the engine code that called holds.
	const Object::ScriptCallMark call_mark;
	Variant result = nativescript_call_method(E->get(), owner, userdata, p_args, p_argcount);
	if (r_ret) {
		*r_ret = result;
	}
	return true;
}

// Only the most derived class that has the method runs it. CALL_OK says just that the method was
// found: a native method has no means of reporting an error of its own.
Variant NativeScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		Variant ret;
		if (_call_in(desc, p_method, p_args, p_argcount, &ret)) {
			r_error.error = Variant::CallError::CALL_OK;
			return ret;
		}
	}
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

void NativeScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	const Object *held = owner;
	const ObjectID id = held ? held->get_instance_id() : 0;
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		if (_call_in(desc, p_method, p_args, p_argcount, nullptr) && nativescript_owner_freed(held, id)) {
			return;
		}
	}
}

void NativeScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	// base_desc leads only from derived to base, so the chain is collected first and then walked
	// backwards: with A derived from B and B from C it holds A, B, C, and the calls go C, B, A.
	Vector<const NativeScriptDesc *> chain;
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		chain.push_back(desc);
	}
	const Object *held = owner;
	const ObjectID id = held ? held->get_instance_id() : 0;
	for (int i = chain.size() - 1; i >= 0; i--) {
		if (_call_in(chain[i], p_method, p_args, p_argcount, nullptr) && nativescript_owner_freed(held, id)) {
			return;
		}
	}
}

// Each class in the chain that has a _notification method gets the number, the derived one first;
// the others are passed over without an error.
void NativeScriptInstance::notification(int p_notification) {
	Variant what = p_notification;
	const Variant *args[1] = { &what };
	call_multilevel("_notification", args, 1);
}

void NativeScriptInstance::refcount_incremented() {
	Variant::CallError error;
	call("_refcount_incremented", nullptr, 0, error);
}

// The error code tells a missing hook from one that answered nil: without a hook the result is
// true, while a nil answer comes with CALL_OK and converts to false.
bool NativeScriptInstance::refcount_decremented() {
	Variant::CallError error;
	Variant ret = call("_refcount_decremented", nullptr, 0, error);
	if (error.error == Variant::CallError::CALL_ERROR_INVALID_METHOD) {
		return true;
	}
	return ret;
}

Ref<Script> NativeScriptInstance::get_script() const {
	return script;
}

// The first class that has the method decides, even if its mode is disabled; a base's mode for the
// same name is then not consulted.
MultiplayerAPI::RPCMode NativeScriptInstance::get_rpc_mode(const StringName &p_method) const {
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		const Map<StringName, NativeScriptDesc::Method>::Element *E = desc->methods.find(p_method);
		if (E) {
			return nativescript_rpc_mode(E->get().rpc_mode);
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

MultiplayerAPI::RPCMode NativeScriptInstance::get_rset_mode(const StringName &p_variable) const {
	for (const NativeScriptDesc *desc = script->get_script_desc(); desc; desc = desc->base_desc) {
		OrderedHashMap<StringName, NativeScriptDesc::Property>::ConstElement P = desc->properties.find(p_variable);
		if (P) {
			return nativescript_rpc_mode(P.get().rset_mode);
		}
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

ScriptLanguage *NativeScriptInstance::get_language() {
	return NativeScriptLanguage::singleton;
}

NativeScriptInstance::~NativeScriptInstance() {
	NativeScriptDesc *desc = script.is_valid() ? script->get_script_desc() : nullptr;
	if (!desc) {
		return;
	}
	// As with create_func, only the class's own destroy_func is called, not those of its bases. It
	// runs before the owner leaves the set, so instance_has() still answers true for the object
	// meanwhile.
	desc->destructor.destroy_func(owner, desc->destructor.method_data, userdata);
	if (owner) {
		MutexLock lock(script->owners_lock);
		script->owners.erase(owner);
	}
}

// Files.

Ref<Resource> ResourceFormatLoaderNativeScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// A script file is an ordinary text resource, so the text loader does all the work and sets
	// r_error; its singleton must exist by then.
	return ResourceFormatLoaderText::singleton->load(p_path, p_original_path, r_error);
}

void ResourceFormatLoaderNativeScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tuns");
}

bool ResourceFormatLoaderNativeScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "NativeScript";
}

String ResourceFormatLoaderNativeScript::get_resource_type(const String &p_path) const {
	// The extension is compared in lower case, so a.TUNS counts too; any other file gets an empty
	// type.
	return p_path.get_extension().to_lower() == "tuns" ? "NativeScript" : "";
}

Error ResourceFormatSaverNativeScript::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	ResourceFormatSaverText saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverNativeScript::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<NativeScript>(*p_resource) != nullptr;
}

void ResourceFormatSaverNativeScript::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	// Other resources get no extension from here, which keeps them from being offered this format.
	if (Object::cast_to<NativeScript>(*p_resource)) {
		p_extensions->push_back("tuns");
	}
}
