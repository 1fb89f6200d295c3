#include "ref_ptr.h"

class Reference;

// The held object: the storage is laid out as the object model's counting
// handle, which is a single pointer.
static Reference *&_held(const RefPtr &p_ptr) {
	return *static_cast<Reference **>(p_ptr.get_data());
}

// The three calls into the object model. Reference, Resource and the deletion
// hooks do not exist yet, so no object can be put in a RefPtr; when they
// land, these become:
//   _add_reference: p_ref->reference(), result ignored;
//   _release: when p_ref->unreference() says so, delete the object as
//     memdelete does (predelete_handler, destructor, free without header);
//   _rid_of: the resource's get_rid() when the object casts to Resource,
//     else the empty RID.
static void _add_reference(Reference *p_ref) {
}

static void _release(Reference *p_ref) {
}

static RID _rid_of(Reference *p_ref) {
	return RID();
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
	unref();
	Reference *ref = _held(p_other);
	if (ref) {
		_add_reference(ref);
	}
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
