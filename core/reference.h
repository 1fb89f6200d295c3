#pragma once

#include "core/object.h"
#include "core/ref_ptr.h"

#include <atomic>

// The base of every object whose lifetime is a reference count instead of
// explicit deletion. A new object has count 1 and an initial-reference mark;
// the first handle consumes the mark and so owns the construction's count.
// Moves of the count at or below 2 are told to the object's script instance
// and language bindings, which may veto the destruction.
class Reference : public Object {
	TDCLASS(Reference, Object);

	std::atomic<uint32_t> refcount;
	std::atomic<uint32_t> refcount_init;
	// Counts a script added with reference() (or init_ref) by hand: the only
	// ones its unreference() may take back. Every other count belongs to a
	// handle (a variable, a container, the engine), whose own release would
	// then find the object freed.
	std::atomic<uint32_t> refcount_by_hand;

	// The script-facing forms of init_ref, reference and unreference.
	bool _init_ref_by_hand();
	bool _reference_by_hand();
	bool _unreference_by_hand();

protected:
	static void _bind_methods();

public:
	// Takes the first handle's count; false when the object is already
	// being destroyed.
	bool init_ref();
	// init_ref for an object the calling thread has just made and handed to
	// no one: with no script side watching, the construction's count is
	// taken with plain steps, since no other thread can be taking the mark.
	bool init_ref_made();
	// Adds one count; false, with no change, when the count is 0.
	bool reference();
	// Drops one count; true when the caller must now destroy the object,
	// which it does with release_last.
	bool unreference();
	// Destroys p_ref, whose last count the caller has just dropped. An
	// object's destruction releases what it holds, which may be destroyed in
	// turn: past MAX_NESTED_RELEASES (reference.cpp) levels the object waits
	// for the outermost release on the thread, which destroys the waiting
	// ones after its own, so a long chain of objects each holding the next
	// is destroyed without nesting as deep as the chain is long.
	static void release_last(Reference *p_ref);
	int reference_get_count() const { return refcount.load(); }
	// Whether counting handles hold the object: the first one has taken it
	// and the count has not run out.
	bool is_held_by_handles() const { return refcount_init.load() == 0 && refcount.load() > 0; }

	Reference();
	~Reference();
};

// The counting handle over a Reference descendant T. A non-empty handle owns
// exactly one count of its object; the last handle to let go destroys it.
template <class T>
class Ref {
	T *reference = nullptr;

	// Lets go of one count of p_ref, destroying it when that was the last.
	static void _release(T *p_ref) {
		if (p_ref && p_ref->unreference()) {
			Reference::release_last(p_ref);
		}
	}

	// Every assignment counts the new object before letting go of the old:
	// the source may live inside the old object (`node = node->next`) and go
	// with it.
	void ref(const Ref &p_from) {
		if (p_from.reference == reference) {
			return;
		}
		T *old = reference;
		reference = p_from.reference;
		if (reference) {
			reference->reference();
		}
		_release(old);
	}

	void ref_pointer(T *p_ref) {
		FAIL_NULL(p_ref);
		if (p_ref->init_ref()) {
			reference = p_ref;
		}
	}

	// Takes a count on the object that a type-erased holder designates, when
	// it is a T; leaves the handle empty otherwise.
	void _take_from(const RefPtr &p_refptr) {
		Reference *refb = *static_cast<Reference **>(p_refptr.get_data());
		T *r = Object::cast_to<T>(refb);
		if (r && r->reference()) {
			reference = r;
		}
	}

public:
	_FORCE_INLINE_ bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	_FORCE_INLINE_ bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	_FORCE_INLINE_ bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }
	_FORCE_INLINE_ bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	_FORCE_INLINE_ bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	_FORCE_INLINE_ T *operator->() { return reference; }
	_FORCE_INLINE_ T *operator*() { return reference; }
	_FORCE_INLINE_ const T *operator->() const { return reference; }
	_FORCE_INLINE_ const T *ptr() const { return reference; }
	_FORCE_INLINE_ T *ptr() { return reference; }
	_FORCE_INLINE_ const T *operator*() const { return reference; }

	// A type-erased holder with its own count of the object.
	RefPtr get_ref_ptr() const {
		RefPtr refptr;
		Reference *r = reference;
		if (r && r->reference()) {
			*static_cast<Reference **>(refptr.get_data()) = r;
		}
		return refptr;
	}

	// An Object value holding its own count; an empty handle gives an
	// Object value that holds no object, not Nil.
	operator Variant() const { return Variant(get_ref_ptr()); }

	void operator=(const Ref &p_from) { ref(p_from); }

	template <class T_Other>
	void operator=(const Ref<T_Other> &p_from) {
		T *old = reference;
		reference = nullptr;
		Reference *refb = const_cast<Reference *>(static_cast<const Reference *>(p_from.ptr()));
		T *r = Object::cast_to<T>(refb);
		if (r && r->reference()) {
			reference = r;
		}
		_release(old);
	}

	void operator=(const RefPtr &p_refptr) {
		T *old = reference;
		reference = nullptr;
		_take_from(p_refptr);
		_release(old);
	}

	void operator=(const Variant &p_variant) {
		T *old = reference;
		reference = nullptr;
		_take_from(p_variant);
		_release(old);
	}

	Ref(const Ref &p_from) { ref(p_from); }

	template <class T_Other>
	Ref(const Ref<T_Other> &p_from) {
		Reference *refb = const_cast<Reference *>(static_cast<const Reference *>(p_from.ptr()));
		T *r = Object::cast_to<T>(refb);
		if (r && r->reference()) {
			reference = r;
		}
	}

	Ref(T *p_reference) {
		if (p_reference) {
			ref_pointer(p_reference);
		}
	}

	Ref(const Variant &p_variant) { _take_from(p_variant); }
	Ref(const RefPtr &p_refptr) { _take_from(p_refptr); }

	inline bool is_valid() const { return reference != nullptr; }
	inline bool is_null() const { return reference == nullptr; }

	// Releases the object (destroying it when this was the last count and no
	// script side vetoes) and empties the handle.
	void unref() {
		T *old = reference;
		reference = nullptr;
		_release(old);
	}

	// Creates a new T and holds it with the construction's count (taken
	// directly: through a temporary handle it would be raised and dropped).
	void instance() {
		unref();
		T *made = memnew(T);
		FAIL_NULL(made);
		if (made->init_ref_made()) {
			reference = made;
		}
	}

	Ref() {}
	~Ref() { unref(); }
};

typedef Ref<Reference> REF;

// Names an object by its instance id without keeping it alive.
class WeakRef : public Reference {
	TDCLASS(WeakRef, Reference);

	ObjectID ref = 0;

protected:
	static void _bind_methods();

public:
	// Nil once the object is gone; the object itself (with a count when it
	// is a Reference) while it lives.
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const REF &p_ref);
};
