#include "ref_ptr.h"

#include "core/reference.h"
#include "core/resource.h"

// The held object: the storage is laid out as the object model's counting
// handle, which is a single pointer.
static Reference *&_held(const RefPtr &p_ptr) {
	return *static_cast<Reference **>(p_ptr.get_data());
}

static void _add_reference(Reference *p_ref) {
	p_ref->reference();
}

// The last reference destroys the object as a counting handle does.
static void _release(Reference *p_ref) {
	if (p_ref->unreference()) {
		Reference::release_last(p_ref);
	}
}

static RID _rid_of(Reference *p_ref) {
	Resource *res = Object::cast_to<Resource>(p_ref);
	return res ? res->get_rid() : RID();
}

bool RefPtr::is_null() const {
	return _held(*this) == nullptr;
}

bool RefPtr::operator==(const RefPtr &p_other) const {
	return _held(*this) == _held(p_other);
}

RID RefPtr::get_rid() const {
	Reference *ref = _held(*this);
	if (!ref) {
		return RID();
	}
	return _rid_of(ref);
}

void RefPtr::unref() {
	Reference *ref = _held(*this);
	_held(*this) = nullptr;
	if (ref) {
		_release(ref);
	}
}

RefPtr &RefPtr::operator=(const RefPtr &p_other) {
	if (_held(*this) == _held(p_other)) {
		return *this;
	}
	// The new object is counted before the old goes: the source may live
	// inside the old object.
	Reference *ref = _held(p_other);
	if (ref) {
		_add_reference(ref);
	}
	unref();
	_held(*this) = ref;
	return *this;
}

RefPtr::RefPtr(const RefPtr &p_other) {
	Reference *ref = _held(p_other);
	if (ref) {
		_add_reference(ref);
	}
	_held(*this) = ref;
}

RefPtr::RefPtr() {
	_held(*this) = nullptr;
}

RefPtr::~RefPtr() {
	unref();
}
