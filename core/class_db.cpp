#include "core/class_db.h"

#include "core/engine.h"
#include "core/os/rw_lock.h"
#include "core/os/spin_rw_lock.h"

HashMap<StringName, ClassDB::ClassInfo> &ClassDB::classes = *new HashMap<StringName, ClassDB::ClassInfo>;
HashMap<StringName, StringName> ClassDB::resource_base_extensions;
HashMap<StringName, StringName> ClassDB::compat_classes;
HashMap<StringName, HashMap<StringName, Variant>> ClassDB::default_values;
RWLock *ClassDB::lock = nullptr;
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;
std::atomic<uint32_t> ClassDB::methods_version{ 0 };

// The record the last method was bound to, by the static name it came with: a
// class binds its methods one after another, so most bindings find their
// record without interning the class's name again. Records never move (see
// HashMap) and go only with the whole registry, which forgets this too.
static const char *last_binding_class = nullptr;
static ClassDB::ClassInfo *last_binding_owner = nullptr;

// Registry lifetime.

void ClassDB::init() {
	// Registration takes the write side some 12,000 times, one binding each,
	// on one thread; queries later are short and rarely meet a writer.
	lock = memnew(SpinRWLock);
}

void ClassDB::cleanup(bool p_leave_records) {
	if (!p_leave_records) {
		const StringName *k = nullptr;
		while ((k = classes.next(k))) {
			ClassInfo &ti = classes[*k];
			const StringName *m = nullptr;
			while ((m = ti.method_map.next(m))) {
				memdelete_allocator<MethodBind, RegistryAllocator>(ti.method_map[*m]);
			}
		}
		classes.clear();
		// Every record made from the registry's blocks is gone with the classes.
		RegistryAllocator::get_singleton().release_all();
		methods_version.fetch_add(1, std::memory_order_acq_rel);
		last_binding_class = nullptr;
		last_binding_owner = nullptr;
	}
	resource_base_extensions.clear();
	compat_classes.clear();
	default_values.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}

void ClassDB::set_current_api(APIType p_api) {
	current_api = p_api;
}

ClassDB::APIType ClassDB::get_current_api() {
	return current_api;
}

// Class records.

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	const StringName &name = p_class;
	bool known;
	bool parent_missing = false;
	{
		RWLockWrite write(lock);
		known = classes.has(name);
		if (!known) {
			// Made in place: the map's insertion gives a new record.
			ClassInfo &ti = classes[name];
			ti.name = name;
			ti.inherits = p_inherits;
			ti.api = current_api;
			ti.inherits_ptr = nullptr;
			if (ti.inherits) {
				// Without its parent the record stays, without a link.
				ClassInfo *parent = classes.getptr(ti.inherits);
				parent_missing = !parent;
				ti.inherits_ptr = parent;
			}
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF(known);
	FAIL_IF(parent_missing);
}

bool ClassDB::_expose_class(const char *p_class, Object *(*p_creation_func)(), const char *p_template) {
	const StringName name = StaticCString::create(p_class);
	ClassInfo *t;
	{
		// Queries and instancing on other threads read these fields.
		RWLockWrite write(lock);
		t = classes.getptr(name);
		if (t) {
			if (p_creation_func) {
				t->creation_func = p_creation_func;
			}
			t->exposed = true;
		}
	}
	// The report names the registration template that was called; made with
	// the registry unlocked, as the others are.
	if (_REPORT_IF_AT(p_template, "core/class_db", !t)) {
		return false;
	}
	return true;
}

void ClassDB::get_class_list(List<StringName> *p_classes) {
	RWLockRead read(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		p_classes->push_back(*k);
	}
	p_classes->sort();
}

void ClassDB::get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes) {
	RWLockRead read(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		if (*k != p_class && _is_parent_class(*k, p_class)) {
			p_classes->push_back(*k);
		}
	}
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti) {
		return StringName();
	}
	return ti->inherits;
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead read(lock);
		ti = classes.getptr(p_class);
		if (ti) {
			return ti->inherits;
		}
	}
	// Reported with the registry readable again: a report handler may ask it.
	FAIL_IF_V(!ti, StringName());
	return StringName();
}

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead read(lock);
	return classes.has(p_class);
}

// By parent names, not links: a class counts as its own ancestor even when it
// is not registered. The caller holds the lock; a name without a record ends
// the walk without a report, given back in r_missing when asked for.
bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits, StringName *r_missing) {
	StringName inherits = p_class;
	// A name with text, tested without making a String of it at each step.
	while (inherits) {
		if (inherits == p_inherits) {
			return true;
		}
		ClassInfo *ti = classes.getptr(inherits);
		if (!ti) {
			if (r_missing) {
				*r_missing = inherits;
			}
			return false;
		}
		inherits = ti->inherits;
	}
	return false;
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	StringName missing;
	{
		RWLockRead read(lock);
		if (_is_parent_class(p_class, p_inherits, &missing)) {
			return true;
		}
	}
	if (missing) {
		// The missing ancestor is reported as asking for its parent reports
		// it, once the registry's lock is let go.
		get_parent_class(missing);
	}
	return false;
}

bool ClassDB::can_instance(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead read(lock);
		ti = classes.getptr(p_class);
		if (ti) {
			return (!ti->disabled && ti->creation_func != nullptr);
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF_V(!ti, false);
	return false;
}

Object *(*ClassDB::get_creation_func(const StringName &p_class))() {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	return ti ? ti->creation_func : nullptr;
}

Object *ClassDB::instance(const StringName &p_class) {
	// What the registry holds of the class, copied out so that failures are
	// reported outside the lock: a report takes the global lock, which
	// registration holds while it takes this one.
	struct Found {
		bool disabled = false;
		Object *(*creation_func)() = nullptr;
	} found;
	const Found *ti = nullptr;
	{
		RWLockRead read(lock);
		ClassInfo *info = classes.getptr(p_class);
		if (!info || info->disabled || !info->creation_func) {
			if (compat_classes.has(p_class)) {
				info = classes.getptr(compat_classes[p_class]);
			}
		}
		if (info) {
			found.disabled = info->disabled;
			found.creation_func = info->creation_func;
			ti = &found;
		}
	}
	FAIL_IF_V(!ti, NULL);
	FAIL_IF_V(ti->disabled, NULL);
	FAIL_IF_V(!ti->creation_func, NULL);
	// Outside the lock: constructors may use the registry.
	return ti->creation_func();
}

bool ClassDB::is_singleton_class(const StringName &p_class) {
	const Engine *engine = Engine::get_singleton();
	if (!engine) {
		return false;
	}
	// The class that instance() would make: the fallback of a name that
	// cannot be made itself.
	StringName made = p_class;
	{
		RWLockRead read(lock);
		ClassInfo *ti = classes.getptr(p_class);
		if ((!ti || ti->disabled || !ti->creation_func) && compat_classes.has(p_class)) {
			made = compat_classes[p_class];
			ti = classes.getptr(made);
		}
		if (!ti) {
			return false;
		}
	}
	return engine->is_singleton_class(made);
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead read(lock);
		ti = classes.getptr(p_class);
		if (ti) {
			return ti->api;
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF_V(!ti, API_NONE);
	return API_NONE;
}

uint64_t ClassDB::get_api_hash(APIType p_api) {
	RWLockRead read(lock);
	return 0;
}

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_fallback) {
	RWLockWrite write(lock);
	compat_classes[p_class] = p_fallback;
}

void ClassDB::set_class_enabled(const StringName &p_class, bool p_enable) {
	ClassInfo *ti;
	{
		RWLockWrite write(lock);
		ti = classes.getptr(p_class);
		if (ti) {
			ti->disabled = !p_enable;
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF(!ti);
}

bool ClassDB::is_class_enabled(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead read(lock);
		ti = classes.getptr(p_class);
		if (!ti || !ti->creation_func) {
			if (compat_classes.has(p_class)) {
				ti = classes.getptr(compat_classes[p_class]);
			}
		}
		if (ti) {
			return !ti->disabled;
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF_V(!ti, false);
	return false;
}

bool ClassDB::is_class_exposed(const StringName &p_class) {
	ClassInfo *ti;
	{
		RWLockRead read(lock);
		ti = classes.getptr(p_class);
		if (ti) {
			return ti->exposed;
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF_V(!ti, false);
	return false;
}

StringName ClassDB::get_category(const StringName &p_node) {
	// Reported with the registry unlocked (a report handler may read it),
	// in the words of the check made under the lock.
	bool unknown;
	{
		RWLockRead read(lock);
		unknown = !classes.has(p_node);
	}
	if (unknown) {
		REPORT_ERROR(_ERR_CONDITION_V_TEXT(!classes.has(p_node), StringName()));
	}
	return StringName();
}

// Resource file extensions: the first registration of an extension wins.

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	if (resource_base_extensions.has(p_extension)) {
		return;
	}
	resource_base_extensions[p_extension] = p_class;
}

void ClassDB::get_resource_base_extensions(List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		p_extensions->push_back(*k);
	}
}

void ClassDB::get_extensions_for_type(const StringName &p_class, List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		const StringName &res = resource_base_extensions[*k];
		if (is_parent_class(p_class, res) || is_parent_class(res, p_class)) {
			p_extensions->push_back(*k);
		}
	}
}

// Methods.

ClassDB::ClassInfo *ClassDB::_binding_owner(const char *p_class) {
	if (p_class != last_binding_class || !p_class) {
		ClassInfo *info = p_class ? classes.getptr(StringName(StaticCString::create(p_class))) : nullptr;
		if (!info) {
			return nullptr;
		}
		last_binding_class = p_class;
		last_binding_owner = info;
	}
	return last_binding_owner;
}

ClassDB::ClassInfo *ClassDB::_publish_binding(MethodBind *p_bind, const StringName &p_name, bool &r_taken) {
	RWLockWrite write(lock);
	ClassInfo *type = _binding_owner(p_bind->get_instance_class());
	r_taken = false;
	if (type) {
		// One look-up for the check and the insertion: no binding is ever
		// null, so a null slot is a new one.
		MethodBind *&slot = type->method_map[p_name];
		r_taken = slot != nullptr;
		if (!r_taken) {
			slot = p_bind;
			methods_version.fetch_add(1, std::memory_order_acq_rel);
		}
	}
	return type;
}

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const char *p_name, const Variant **p_defs, int p_defcount) {
	FAIL_IF_V(!p_bind, NULL);
	StringName mdname = StaticCString::create(p_name);

	// The binding is whole before it is published: nobody else sees it yet.
	p_bind->set_name(mdname);
	// Stored last argument first.
	Vector<Variant> defvals;
	if (p_defcount > 0 && defvals.resize(p_defcount) == OK) {
		Variant *w = defvals.ptrw();
		for (int i = 0; i < p_defcount; i++) {
			w[i] = *p_defs[p_defcount - i - 1];
		}
	}
	p_bind->set_default_arguments(defvals);
	p_bind->set_hint_flags(p_flags);

	bool taken;
	ClassInfo *type = _publish_binding(p_bind, mdname, taken);

	// Refusals are reported with the lock released: a report handler may
	// query classes.
	if (!type) {
		REPORT_ERROR("Couldn't bind method '" + String(mdname) + "' for instance: " + String(p_bind->get_instance_class()));
		memdelete_allocator<MethodBind, RegistryAllocator>(p_bind);
		FAIL_NOW_V(NULL);
	}
	if (taken) {
		// The first binding stays.
		memdelete_allocator<MethodBind, RegistryAllocator>(p_bind);
		FAIL_NOW_V(NULL);
	}
	return p_bind;
}

MethodBind *ClassDB::_bind_vararg_method(MethodBind *p_bind, const StringName &p_name, const Vector<Variant> &p_defaults, uint32_t p_flags) {
	// Under the global lock, like the registrations that call it, and the
	// registry's own for the record.
	_global_lock();
	p_bind->set_name(p_name);
	p_bind->set_default_arguments(p_defaults);
	p_bind->set_hint_flags(p_flags);

	bool taken;
	ClassInfo *type = _publish_binding(p_bind, p_name, taken);
	if (!type) {
		memdelete_allocator<MethodBind, RegistryAllocator>(p_bind);
		_global_unlock();
		FAIL_IF_V(!type, NULL);
	}
	if (taken) {
		memdelete_allocator<MethodBind, RegistryAllocator>(p_bind);
		_global_unlock();
		FAIL_NOW_V(NULL);
	}
	_global_unlock();
	return p_bind;
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_name) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		MethodBind **method = type->method_map.getptr(p_name);
		if (method && *method) {
			return *method;
		}
		type = type->inherits_ptr;
	}
	return nullptr;
}

bool ClassDB::has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		if (type->method_map.has(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			return false;
		}
		type = type->inherits_ptr;
	}
	return false;
}

void ClassDB::get_method_list(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance, bool p_exclude_from_properties) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		if (!type->disabled) {
			const StringName *k = nullptr;
			while ((k = type->method_map.next(k))) {
				MethodInfo minfo;
				minfo.name = type->method_map[*k]->get_name();
				p_methods->push_back(minfo);
			}
		}
		if (p_no_inheritance) {
			break;
		}
		type = type->inherits_ptr;
	}
}

void ClassDB::set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags) {
	ClassInfo *check;
	bool has_method = false;
	{
		RWLockWrite write(lock);
		check = classes.getptr(p_class);
		if (check) {
			MethodBind **method = check->method_map.getptr(p_method);
			has_method = method;
			if (method) {
				(*method)->set_hint_flags(p_flags);
			}
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF(!check);
	FAIL_IF(!has_method);
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual) {
	const bool known = class_exists(p_class);
	FAIL_IF(!known);
}

void ClassDB::get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance) {
	const bool known = class_exists(p_class);
	FAIL_IF(!known);
}

// Properties.

void ClassDB::add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix) {
	ClassInfo *type;
	{
		RWLockWrite write(lock);
		type = classes.getptr(p_class);
		if (type) {
			type->property_list.push_back(PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, p_prefix, PROPERTY_USAGE_GROUP));
		}
	}
	FAIL_IF(!type);
}

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	ClassInfo *type;
	{
		RWLockWrite write(lock);
		type = classes.getptr(p_class);
		if (type) {
			_add_property(type, p_pinfo, p_setter, p_getter, p_index);
		}
	}
	// Reported with the lock released: a report handler may query classes.
	FAIL_IF(!type);
}

void ClassDB::add_property(const StaticCString &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	// One hold of the lock for the owner, both accessors and the record:
	// registration adds some 3,000 properties.
	ClassInfo *type;
	{
		RWLockWrite write(lock);
		type = _binding_owner(p_class.ptr);
		if (type) {
			_add_property(type, p_pinfo, p_setter, p_getter, p_index);
		}
	}
	FAIL_IF(!type);
}

MethodBind *ClassDB::_find_method(ClassInfo *p_type, const StringName &p_name) {
	for (ClassInfo *type = p_type; type; type = type->inherits_ptr) {
		MethodBind **method = type->method_map.getptr(p_name);
		if (method && *method) {
			return *method;
		}
	}
	return nullptr;
}

void ClassDB::_add_property(ClassInfo *p_type, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	p_type->property_list.push_back(p_pinfo);

	// Written in place, every field (a property named again is replaced whole).
	PropertySetGet &psg = p_type->property_setget[StringName(p_pinfo.name)];
	psg.setter = p_setter;
	psg.getter = p_getter;
	psg._setptr = p_setter ? _find_method(p_type, p_setter) : nullptr;
	psg._getptr = p_getter ? _find_method(p_type, p_getter) : nullptr;
	psg.index = p_index;
	psg.type = p_pinfo.type;
	psg.value_type = (p_pinfo.usage & PROPERTY_USAGE_INTERNAL) ? Variant::NIL : p_pinfo.type;
	psg.name = p_pinfo.name;
}

void ClassDB::get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	RWLockRead read(lock);
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		for (const List<PropertyInfo, RegistryAllocator>::Element *E = check->property_list.front(); E; E = E->next()) {
			if (p_validator) {
				PropertyInfo pi = E->get();
				p_validator->_validate_property(pi);
				p_list->push_back(pi);
			} else {
				p_list->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			return;
		}
		check = check->inherits_ptr;
	}
}

bool ClassDB::get_listed_property(const StringName &p_class, const StringName &p_property, PropertyInfo *r_info) {
	const String name = p_property;
	RWLockRead read(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		for (const List<PropertyInfo, RegistryAllocator>::Element *E = check->property_list.front(); E; E = E->next()) {
			if (E->get().name == name) {
				*r_info = E->get();
				return true;
			}
		}
	}
	return false;
}

const ClassDB::PropertySetGet *ClassDB::get_property_accessors(const StringName &p_class, const StringName &p_property, bool p_for_get) {
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg;
		}
		if (p_for_get && check->constant_map.has(p_property)) {
			return nullptr;
		}
	}
	return nullptr;
}

void ClassDB::set_property_through(Object *p_object, const PropertySetGet &p_accessors, const Variant &p_value, bool *r_valid) {
	if (!p_accessors.setter) {
		if (r_valid) {
			*r_valid = false;
		}
		return; // A read-only property: nothing is set.
	}
	if (unlikely(!p_accessors.takes_as_is(p_value))) {
		_check_value_type(p_object, p_accessors, p_value);
	}
	// An object of another class than the setter takes is named here, by
	// the property, and given as the null it would become.
	const Variant *value = &p_value;
	if (p_value.get_type() == Variant::OBJECT && p_accessors._setptr && _check_value_class(p_object, p_accessors, p_value)) {
		value = &_nil_value();
	}
	Variant index = p_accessors.index;
	const Variant *arg[2] = { &index, value };
	const Variant **args = p_accessors.index >= 0 ? arg : &arg[1];
	int argcount = p_accessors.index >= 0 ? 2 : 1;

	Variant::CallError ce;
	if (p_accessors._setptr) {
		p_accessors._setptr->call(p_object, args, argcount, ce);
	} else {
		// Not bound at registration: a script or a late binding may serve it.
		p_object->call(p_accessors.setter, args, argcount, ce);
	}
	if (r_valid) {
		*r_valid = ce.error == Variant::CallError::CALL_OK;
	}
}

void ClassDB::get_property_through(Object *p_object, const PropertySetGet &p_accessors, Variant &r_value) {
	if (!p_accessors.getter) {
		return; // A write-only property.
	}
	Variant::CallError ce;
	if (p_accessors.index >= 0) {
		Variant index = p_accessors.index;
		const Variant *arg[1] = { &index };
		r_value = p_object->call(p_accessors.getter, arg, 1, ce);
	} else if (p_accessors._getptr) {
		r_value = p_accessors._getptr->call(p_object, nullptr, 0, ce);
	} else {
		r_value = p_object->call(p_accessors.getter, nullptr, 0, ce);
	}
}

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	const PropertySetGet *psg = get_property_accessors(p_object->get_class_name(), p_property, false);
	if (!psg) {
		return false;
	}
	set_property_through(p_object, *psg, p_value, r_valid);
	return true;
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	ClassInfo *check = classes.getptr(p_object->get_class_name());
	while (check) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			get_property_through(p_object, *psg, r_value);
			return true;
		}
		const int *c = check->constant_map.getptr(p_property);
		if (c) {
			r_value = *c;
			return true;
		}
		check = check->inherits_ptr;
	}
	return false;
}

int ClassDB::get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return psg->index;
		}
		check = check->inherits_ptr;
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return -1;
}

Variant::Type ClassDB::get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return psg->type;
		}
		check = check->inherits_ptr;
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

StringName ClassDB::get_property_setter(const StringName &p_class, const StringName &p_property) {
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg->setter;
		}
		check = check->inherits_ptr;
	}
	return StringName();
}

StringName ClassDB::get_property_getter(const StringName &p_class, const StringName &p_property) {
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg->getter;
		}
		check = check->inherits_ptr;
	}
	return StringName();
}

bool ClassDB::has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance) {
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		if (check->property_setget.has(p_property)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
		check = check->inherits_ptr;
	}
	return false;
}

Variant ClassDB::class_get_default_property_value(const StringName &p_class, const StringName &p_property) {
	if (!default_values.has(p_class)) {
		// The empty entry comes first, so that a class that cannot be created
		// is asked (and reported) only once.
		default_values[p_class] = HashMap<StringName, Variant>();
		if (can_instance(p_class)) {
			Object *c = instance(p_class);
			if (c) {
				List<PropertyInfo> plist;
				c->get_property_list(&plist);
				HashMap<StringName, Variant> &values = default_values[p_class];
				for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
					if (E->get().usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR)) {
						values[E->get().name] = c->get(E->get().name);
					}
				}
				// Reference-counted or not, the throwaway object goes now.
				memdelete(c);
			}
		}
	}

	const HashMap<StringName, Variant> &values = default_values[p_class];
	const Variant *v = values.getptr(p_property);
	return v ? *v : Variant();
}

// Signals.

void ClassDB::add_signal(const StringName &p_class, const MethodInfo &p_signal) {
	ClassInfo *type;
	{
		RWLockWrite write(lock);
		type = classes.getptr(p_class);
		if (type) {
			type->signal_map[p_signal.name] = p_signal;
		}
	}
	FAIL_IF(!type);
}

bool ClassDB::has_signal(const StringName &p_class, const StringName &p_signal) {
	RWLockRead read(lock);
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		if (check->signal_map.has(p_signal)) {
			return true;
		}
		check = check->inherits_ptr;
	}
	return false;
}

bool ClassDB::get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal) {
	RWLockRead read(lock);
	ClassInfo *check = classes.getptr(p_class);
	while (check) {
		const MethodInfo *mi = check->signal_map.getptr(p_signal);
		if (mi) {
			if (r_signal) {
				*r_signal = *mi;
			}
			return true;
		}
		check = check->inherits_ptr;
	}
	return false;
}

void ClassDB::get_signal_list(const StringName &p_class, List<MethodInfo> *p_signals, bool p_no_inheritance) {
	ClassInfo *type;
	{
		RWLockRead read(lock);
		type = classes.getptr(p_class);
		for (ClassInfo *check = type; check; check = p_no_inheritance ? nullptr : check->inherits_ptr) {
			const StringName *k = nullptr;
			while ((k = check->signal_map.next(k))) {
				p_signals->push_back(check->signal_map[*k]);
			}
		}
	}
	// Reported with the registry unlocked: a report handler may read it.
	FAIL_IF(!type);
}

// Integer constants and enumerations.

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant) {
	ClassInfo *type;
	bool bound = false;
	{
		RWLockWrite write(lock);
		type = classes.getptr(p_class);
		bound = type && _bind_integer_constant(type, p_enum, p_name, p_constant);
	}
	FAIL_IF(!type);
	if (!bound) {
		FAIL_NOW(); // The first value stays.
	}
}

void ClassDB::bind_integer_constant(const StaticCString &p_class, const StringName &p_enum, const StringName &p_name, int p_constant) {
	ClassInfo *type;
	bool bound = false;
	{
		RWLockWrite write(lock);
		type = _binding_owner(p_class.ptr);
		bound = type && _bind_integer_constant(type, p_enum, p_name, p_constant);
	}
	FAIL_IF(!type);
	if (!bound) {
		FAIL_NOW(); // The first value stays.
	}
}

bool ClassDB::_bind_integer_constant(ClassInfo *p_type, const StringName &p_enum, const StringName &p_name, int p_constant) {
	if (p_type->constant_map.has(p_name)) {
		return false;
	}
	p_type->constant_map[p_name] = p_constant;

	String enum_name = p_enum;
	if (enum_name != String()) {
		// "Class.Enum" lists the constant under the enumeration's own name.
		if (enum_name.find(".") != -1) {
			enum_name = enum_name.get_slicec('.', 1);
		}
		StringName enum_key = enum_name;
		p_type->enum_map[enum_key].push_back(p_name);
	}
	return true;
}

void ClassDB::get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		const StringName *k = nullptr;
		while ((k = type->constant_map.next(k))) {
			p_constants->push_back(*k);
		}
		if (p_no_inheritance) {
			break;
		}
		type = type->inherits_ptr;
	}
}

int ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		const int *constant = type->constant_map.getptr(p_name);
		if (constant) {
			if (p_success) {
				*p_success = true;
			}
			return *constant;
		}
		type = type->inherits_ptr;
	}
	if (p_success) {
		*p_success = false;
	}
	return 0;
}

StringName ClassDB::get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		const StringName *k = nullptr;
		while ((k = type->enum_map.next(k))) {
			List<StringName, RegistryAllocator> &constants = type->enum_map[*k];
			if (constants.find(p_name)) {
				return *k;
			}
		}
		if (p_no_inheritance) {
			break;
		}
		type = type->inherits_ptr;
	}
	return StringName();
}

void ClassDB::get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		const StringName *k = nullptr;
		while ((k = type->enum_map.next(k))) {
			p_enums->push_back(*k);
		}
		if (p_no_inheritance) {
			break;
		}
		type = type->inherits_ptr;
	}
}

void ClassDB::get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance) {
	RWLockRead read(lock);
	ClassInfo *type = classes.getptr(p_class);
	while (type) {
		const List<StringName, RegistryAllocator> *constants = type->enum_map.getptr(p_enum);
		if (constants) {
			for (const List<StringName, RegistryAllocator>::Element *E = constants->front(); E; E = E->next()) {
				p_constants->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			break;
		}
		type = type->inherits_ptr;
	}
}
