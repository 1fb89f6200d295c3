#pragma once

#include "core/object.h"
#include "core/variant_internal.h"

#include <cstddef>

// An object parameter of a bound method that tells a freed object from no
// object. A script's variable still names an object the script has freed,
// and may pass it; a bound method taking a plain T * gets null for it, as
// for null itself, which is right for nearly every method. One whose report
// differs between the two takes ObjectArgument<T> in its place: the binding
// fills it from the argument's Variant, and the method asks, in the order
// its checks run, `p_object == NULL` (nothing was given) and then
// `ObjectDB::instance_validate(p_object)` (what was given is no live
// object). The freed object itself is never reachable: get(), -> and the
// conversion to T * give null for it.
//
// Native callers pass a T * as before; it is taken as given (live or null),
// as a plain pointer parameter takes it.
template <class T>
class ObjectArgument {
	T *object = nullptr;
	// The freed object as the caller named it, only so that the argument can
	// be handed on as that same freed object (a call queued for later): the
	// address is never read through, and ids are never reused.
	const Object *freed_address = nullptr;
	uint64_t freed_id = 0;

public:
	ObjectArgument() = default;
	ObjectArgument(T *p_object) :
			object(p_object) {}

	// An object of another class than T arrives as null, as for a T *
	// parameter; a freed one of any class arrives as freed.
	static ObjectArgument from_variant(const Variant &p_variant) {
		ObjectArgument argument;
		if (p_variant.get_type() != Variant::OBJECT) {
			return argument;
		}
		Object *live = p_variant;
		if (live) {
			argument.object = Object::cast_to<T>(live);
		} else if (VariantInternal::object_address(p_variant)) {
			argument.freed_address = VariantInternal::object_address(p_variant);
			argument.freed_id = VariantInternal::object_id(p_variant);
		}
		return argument;
	}

	// The argument as a Variant again: the object, null, or the same freed
	// object (which every reader of a Variant takes as null).
	Variant to_variant() const {
		if (!freed_address) {
			return Variant(static_cast<Object *>(object));
		}
		Variant freed;
		VariantInternal::set_plain_object(freed, const_cast<Object *>(freed_address), freed_id);
		return freed;
	}

	_FORCE_INLINE_ T *get() const { return object; }
	_FORCE_INLINE_ T *operator->() const { return object; }
	_FORCE_INLINE_ operator T *() const { return object; }

	// Whether the caller named an object that has since been freed.
	_FORCE_INLINE_ bool is_freed() const { return freed_address != nullptr; }
	// Null only when no object was named at all: a freed object is not null,
	// it is no live object.
	_FORCE_INLINE_ bool operator==(std::nullptr_t) const { return !object && !freed_address; }
	_FORCE_INLINE_ bool operator!=(std::nullptr_t) const { return object || freed_address; }
};
