#include "core/class_db.h"

#include "core/os/rw_lock.h"

HashMap<StringName, ClassDB::ClassInfo> ClassDB::classes;
HashMap<StringName, StringName> ClassDB::resource_base_extensions;
HashMap<StringName, StringName> ClassDB::compat_classes;
RWLock *ClassDB::lock = nullptr;
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;

// Registry lifetime.

void ClassDB::init() {
	lock = RWLock::create();
}

void ClassDB::cleanup() {
	classes.clear();
	resource_base_extensions.clear();
	compat_classes.clear();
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
	RWLockWrite write(lock);

	const StringName &name = p_class;
	FAIL_IF(classes.has(name));

	classes[name] = ClassInfo();
	ClassInfo &ti = classes[name];
	ti.name = name;
	ti.inherits = p_inherits;
	ti.api = current_api;

	if (ti.inherits) {
		FAIL_IF(!classes.has(ti.inherits)); // The record stays, without a link.
		ti.inherits_ptr = &classes[ti.inherits];
	} else {
		ti.inherits_ptr = nullptr;
	}
}

bool ClassDB::_expose_class(const char *p_class, Object *(*p_creation_func)(), const char *p_template) {
	ClassInfo *t = classes.getptr(StringName(StaticCString::create(p_class)));
	if (!t) {
		// The report names the registration template that was called.
		_err_print_error(p_template, "core/class_db", __LINE__, "Condition ' !t ' is true.");
		return false;
	}
	if (p_creation_func) {
		t->creation_func = p_creation_func;
	}
	t->exposed = true;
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
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	FAIL_IF_V(!ti, StringName());
	return ti->inherits;
}

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead read(lock);
	return classes.has(p_class);
}

// By parent names, not links: a class counts as its own ancestor even when it
// is not registered.
bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	StringName inherits = p_class;
	while (inherits.operator String().length()) {
		if (inherits == p_inherits) {
			return true;
		}
		inherits = get_parent_class(inherits);
	}
	return false;
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	RWLockRead read(lock);
	return _is_parent_class(p_class, p_inherits);
}

bool ClassDB::can_instance(const StringName &p_class) {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	FAIL_IF_V(!ti, false);
	return (!ti->disabled && ti->creation_func != nullptr);
}

Object *ClassDB::instance(const StringName &p_class) {
	Object *(*creation_func)() = nullptr;
	{
		RWLockRead read(lock);
		ClassInfo *ti = classes.getptr(p_class);
		if (!ti || ti->disabled || !ti->creation_func) {
			if (compat_classes.has(p_class)) {
				ti = classes.getptr(compat_classes[p_class]);
			}
		}
		FAIL_IF_V(!ti, NULL);
		FAIL_IF_V(ti->disabled, NULL);
		FAIL_IF_V(!ti->creation_func, NULL);
		creation_func = ti->creation_func;
	}
	// Outside the lock: constructors may use the registry.
	return creation_func();
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	FAIL_IF_V(!ti, API_NONE);
	return ti->api;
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
	RWLockWrite write(lock);
	FAIL_IF(!classes.has(p_class));
	classes[p_class].disabled = !p_enable;
}

bool ClassDB::is_class_enabled(const StringName &p_class) {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti || !ti->creation_func) {
		if (compat_classes.has(p_class)) {
			ti = classes.getptr(compat_classes[p_class]);
		}
	}
	FAIL_IF_V(!ti, false);
	return !ti->disabled;
}

bool ClassDB::is_class_exposed(const StringName &p_class) {
	RWLockRead read(lock);
	ClassInfo *ti = classes.getptr(p_class);
	FAIL_IF_V(!ti, false);
	return ti->exposed;
}

StringName ClassDB::get_category(const StringName &p_node) {
	FAIL_IF_V(!classes.has(p_node), StringName());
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

