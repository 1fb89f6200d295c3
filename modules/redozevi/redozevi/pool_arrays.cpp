// The seven pooled arrays through the C tables, one template for every
// element kind. Element access goes through the engine's read and write
// accesses, which keep the storage alive and lock its size while they are
// open, so a resize under a live access is refused (ERR_LOCKED) rather than
// freeing what the access points at. Indices outside the array are reported.
//
// The access objects a library holds are listed from their making to their
// destroy, with the kind they were made as: a second destroy, a use after
// it, or an end through another kind's function is refused with a report
// instead of freeing, or reading, memory already freed.

#include "core/array.h"
#include "core/color.h"
#include "core/math/vector2.h"
#include "core/map.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include <mutex>

namespace {

// A value from C: scalars by value, the others by pointer to their block.
template <class T, class C>
const T &pool_value_in(const C *p_value) {
	// Yields a reference into the caller's block, with no copy made here. The block has to stay
	// alive until the array call that receives the reference is done.
	return redozevi_value<T>(p_value);
}

template <class T>
T pool_value_in(T p_value) {
	return p_value;
}

// Live access objects and their kinds. Accesses may be made and ended on any
// thread, so the list has a lock of its own.
std::mutex &pool_access_lock() {
	// A function-local static is built on first use, and the language makes that first use
	// thread-aware. The mutex therefore exists even when a library calls in early.
	static std::mutex lock;
	return lock;
}

// Maps the address of an access object to the kind it was made as. The map does no locking of its
// own: hold pool_access_lock() around any use, as the make, look-up and destroy helpers do.
Map<const void *, const void *> &pool_accesses() {
	static Map<const void *, const void *> accesses;
	return accesses;
}

// One address per access class: what an entry of the list records.
template <class A>
const void *pool_access_kind() {
	// Each instantiation of the template has its own static, so the address differs between access
	// classes. The value 0 is not read; the address alone is the tag. Were the static not
	// dependent on A, all kinds would compare equal.
	static const char kind = 0;
	return &kind;
}

// Turns a short-lived access into one that a library can hold. The heap copy stays open after the
// caller's temporary is gone, and its address doubles as the key in the list. The result belongs
// to the library until pool_access_destroy is called with the same class A.
template <class A>
A *pool_access_make(const A &p_from) {
	A *access = memnew(A(p_from));
	// Allocation is done before the lock is taken, so the lock covers just the change to the map.
	std::lock_guard<std::mutex> guard(pool_access_lock());
	// Recorded before the pointer is handed out. An access missing from the list would be refused
	// by the other entries, its destroy included.
	pool_accesses()[access] = pool_access_kind<A>();
	return access;
}

// The access behind a library's pointer, or null (reported) when the pointer
// names no live access of this kind.
template <class A>
A *pool_access_live(const void *p_access) {
	// Null leaves here and does not reach the look-up or the message about ended accesses.
	FAIL_IF_V(p_access == nullptr, nullptr);
	{
		std::lock_guard<std::mutex> guard(pool_access_lock());
		const Map<const void *, const void *>::Element *E = pool_accesses().find(p_access);
		// Both tests are needed. A missing entry means the access has ended or did not come from
		// here; a differing kind means it came from another array type, or is a Write where a Read
		// is wanted. A byte Read passed to an int function is found in the map but fails the
		// second test.
		if (E && E->get() == pool_access_kind<A>()) {
			// The cast back to A relies on the kind test above: the object was created as exactly
			// this class. The constness comes from the C signature, not from the object.
			return static_cast<A *>(const_cast<void *>(p_access));
		}
	}
	// Reached after the inner block has closed, so the lock is already released while the error is
	// reported. std::mutex is not recursive, and a report that led back into these functions would
	// otherwise block.
	REPORT_ERROR("Pooled array access refused: it is no live access of this kind (ended already, or made for another kind).");
	return nullptr;
}

// Ends an access made by pool_access_make. The look-up decides whether there is anything to end,
// the entry is removed, and the object is deleted last.
template <class A>
void pool_access_destroy(const void *p_access) {
	// The look-up takes the list lock itself, so it has to run before the guard below. Calling it
	// with the lock held would deadlock.
	A *access = pool_access_live<A>(p_access);
	// Nothing to report here, since the look-up has done that already.
	if (!access) {
		return;
	}
	{
		std::lock_guard<std::mutex> guard(pool_access_lock());
		// The entry goes before the memory does. In the other order the allocator could give the
		// same address to a new access on another thread, and this erase would then remove the new
		// entry.
		pool_accesses().erase(p_access);
	}
	// Pairs with the memnew in pool_access_make. Deleting the access also closes its hold on the
	// array's storage.
	memdelete(access);
}

} // namespace

// tandu_pool_byte_array

extern "C" void tandu_pool_byte_array_new(tandu_pool_byte_array *r_dest) {
	// r_dest is treated as raw memory. An array already living there would not be destroyed first,
	// so run the destroy entry on it before making a new one.
	FAIL_IF(r_dest == nullptr);
	memnew_placement(r_dest, PoolVector<uint8_t>);
}

extern "C" void tandu_pool_byte_array_new_copy(tandu_pool_byte_array *r_dest, const tandu_pool_byte_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	// The source is tested after the destination, because the macro needs a usable r_dest to work
	// on.
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<uint8_t>, r_dest, p_src == nullptr);
	memnew_placement(r_dest, PoolVector<uint8_t>(redozevi_value<PoolVector<uint8_t>>(p_src)));
}

extern "C" void tandu_pool_byte_array_new_with_array(tandu_pool_byte_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<uint8_t>, r_dest, p_a == nullptr);
	// An empty array is constructed before anything can fail. The early return below therefore
	// leaves a valid object, which the caller can use and must destroy as usual.
	PoolVector<uint8_t> *pool = memnew_placement(r_dest, PoolVector<uint8_t>);
	const Array &array = redozevi_value<Array>(p_a);
	// The full length is set once up front, and the loop then fills slots that exist. For an Array
	// of 3 the pool gets size 3 and i runs through 0, 1 and 2.
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	// Both sizes are read again on each pass, so the loop stops at the shorter of the two. An
	// empty Array skips it altogether.
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// The element leaves the Array as a Variant, and the cast picks its conversion to a byte.
		pool->set(i, (uint8_t)array[i]);
	}
}

extern "C" void tandu_pool_byte_array_append(tandu_pool_byte_array *p_self, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	// Same body as the push_back entry below: two names in the C table for one operation.
	redozevi_value<PoolVector<uint8_t>>(p_self).push_back((uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_append_array(tandu_pool_byte_array *p_self, const tandu_pool_byte_array *p_array) {
	// Both arrays are tested together, so with a null p_array the target is left as it was.
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).append_array(redozevi_value<PoolVector<uint8_t>>(p_array));
}

extern "C" tandu_error tandu_pool_byte_array_insert(tandu_pool_byte_array *p_self, const tandu_int p_idx, uint8_t p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	// The engine's own error code is passed back, which tells the caller whether the byte went in.
	// The index is not checked here.
	return redozevi_value<PoolVector<uint8_t>>(p_self).insert(p_idx, (uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_invert(tandu_pool_byte_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Works on p_self itself and returns nothing. Make a copy first if the old order is still
	// needed.
	redozevi_value<PoolVector<uint8_t>>(p_self).invert();
}

extern "C" void tandu_pool_byte_array_push_back(tandu_pool_byte_array *p_self, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<uint8_t>>(p_self).push_back((uint8_t)p_data);
}

extern "C" void tandu_pool_byte_array_remove(tandu_pool_byte_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	// The index is passed on unchecked, and the array judges whether it lies inside.
	redozevi_value<PoolVector<uint8_t>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_byte_array_resize(tandu_pool_byte_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// The outcome is not passed to the caller, since the C signature returns nothing. After a
	// refused resize, for example one made under an open access, the size is the old one, so read
	// it back when it matters.
	if (redozevi_value<PoolVector<uint8_t>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_byte_array_read_access * tandu_pool_byte_array_read(const tandu_pool_byte_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// read() gives a temporary that ends with this statement. pool_access_make copies it to the
	// heap first, so the hold on the storage passes over without a gap. The C type is just a label
	// for that heap object.
	return reinterpret_cast<tandu_pool_byte_array_read_access *>(pool_access_make(PoolVector<uint8_t>::Read(redozevi_value<PoolVector<uint8_t>>(p_self).read())));
}

extern "C" tandu_pool_byte_array_write_access * tandu_pool_byte_array_write(tandu_pool_byte_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Recorded under the Write class, so the read_access functions refuse this pointer even though
	// the element type is the same.
	return reinterpret_cast<tandu_pool_byte_array_write_access *>(pool_access_make(PoolVector<uint8_t>::Write(redozevi_value<PoolVector<uint8_t>>(p_self).write())));
}

extern "C" void tandu_pool_byte_array_set(tandu_pool_byte_array *p_self, const tandu_int p_idx, uint8_t p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<uint8_t> &pool = redozevi_value<PoolVector<uint8_t>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, (uint8_t)p_data);
}

extern "C" uint8_t tandu_pool_byte_array_get(const tandu_pool_byte_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<uint8_t> &pool = redozevi_value<PoolVector<uint8_t>>(p_self);
	// For a size of 3 the indices 0 to 2 pass, while -1 and 3 return 0. A stored byte can be 0 as
	// well, so compare with the size first when the difference matters.
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	// The access opened by read() closes at the end of this statement. The byte is copied out
	// before that, and no lock on the array's size remains.
	uint8_t value = pool.read()[p_idx];
	return (uint8_t)value;
}

extern "C" tandu_int tandu_pool_byte_array_size(const tandu_pool_byte_array *p_self) {
	// Null and an empty array both give 0.
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<uint8_t>>(p_self).size();
}

extern "C" void tandu_pool_byte_array_destroy(tandu_pool_byte_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// An explicit destructor call, since the object was built with placement new. The caller's
	// block is not freed, and using it as an array again needs one of the makers.
	redozevi_value<PoolVector<uint8_t>>(p_self).~PoolVector<uint8_t>();
}

extern "C" tandu_pool_byte_array_read_access * tandu_pool_byte_array_read_access_copy(const tandu_pool_byte_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	// The look-up checks the pointer against the list before the object is read, which is why a
	// stale pointer can be answered with null.
	const PoolVector<uint8_t>::Read *other = pool_access_live<PoolVector<uint8_t>::Read>(p_other);
	// The copy is a separate access with its own list entry. Ending one leaves the other open, so
	// both need their own destroy.
	return other ? reinterpret_cast<tandu_pool_byte_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const uint8_t * tandu_pool_byte_array_read_access_ptr(const tandu_pool_byte_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<uint8_t>::Read *access = pool_access_live<PoolVector<uint8_t>::Read>(p_read);
	// The bytes belong to the array and are merely lent. Drop the pointer once the access is
	// ended, since the access is what keeps the storage in place.
	return access ? reinterpret_cast<const uint8_t *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_byte_array_read_access_operator_assign(tandu_pool_byte_array_read_access *p_read, tandu_pool_byte_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<uint8_t>::Read *access = pool_access_live<PoolVector<uint8_t>::Read>(p_read);
	// Both pointers are looked up even if the first one fails, so two bad pointers give two
	// reports.
	const PoolVector<uint8_t>::Read *other = pool_access_live<PoolVector<uint8_t>::Read>(p_other);
	// Assigns when both are live and otherwise changes nothing. The objects keep their addresses
	// and kinds, so the list needs no update and both must still be ended.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_byte_array_read_access_destroy(tandu_pool_byte_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	// The template argument names the kind. A Write passed here is refused and stays open.
	pool_access_destroy<PoolVector<uint8_t>::Read>(p_read);
}

extern "C" tandu_pool_byte_array_write_access * tandu_pool_byte_array_write_access_copy(const tandu_pool_byte_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<uint8_t>::Write *other = pool_access_live<PoolVector<uint8_t>::Write>(p_other);
	// The second Write is listed separately. The array's size stays locked until the original and
	// the copy have both ended.
	return other ? reinterpret_cast<tandu_pool_byte_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" uint8_t * tandu_pool_byte_array_write_access_ptr(const tandu_pool_byte_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<uint8_t>::Write *access = pool_access_live<PoolVector<uint8_t>::Write>(p_write);
	// Writable even through a const access pointer: the const covers the access object, not the
	// bytes it gives out.
	return access ? reinterpret_cast<uint8_t *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_byte_array_write_access_operator_assign(tandu_pool_byte_array_write_access *p_write, tandu_pool_byte_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<uint8_t>::Write *access = pool_access_live<PoolVector<uint8_t>::Write>(p_write);
	const PoolVector<uint8_t>::Write *other = pool_access_live<PoolVector<uint8_t>::Write>(p_other);
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_byte_array_write_access_destroy(tandu_pool_byte_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// Ends the Write and frees its heap object. Pointers taken from it with the ptr entry must be
	// out of use by now.
	pool_access_destroy<PoolVector<uint8_t>::Write>(p_write);
}


// tandu_pool_int_array

extern "C" void tandu_pool_int_array_new(tandu_pool_int_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// The block holds just the array object. The elements are in storage managed by the
	// PoolVector, so the block's size does not depend on their number.
	memnew_placement(r_dest, PoolVector<int>);
}

extern "C" void tandu_pool_int_array_new_copy(tandu_pool_int_array *r_dest, const tandu_pool_int_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<int>, r_dest, p_src == nullptr);
	// Builds on top of raw memory, like the empty maker. Source and destination must be different
	// blocks, since the destination is not a live array yet.
	memnew_placement(r_dest, PoolVector<int>(redozevi_value<PoolVector<int>>(p_src)));
}

extern "C" void tandu_pool_int_array_new_with_array(tandu_pool_int_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<int>, r_dest, p_a == nullptr);
	// The empty array comes first so that a failed resize still leaves something the destroy entry
	// can end.
	PoolVector<int> *pool = memnew_placement(r_dest, PoolVector<int>);
	const Array &array = redozevi_value<Array>(p_a);
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	// The pool's own size is part of the condition, so a slot beyond it is not addressed even if
	// the lengths come to differ.
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// A Variant converts to int here, one element at a time and in the Array's order.
		pool->set(i, (int)array[i]);
	}
}

extern "C" void tandu_pool_int_array_append(tandu_pool_int_array *p_self, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	// Narrows from the C integer type to the int that the array stores. If tandu_int is wider on a
	// platform, values outside int do not survive.
	redozevi_value<PoolVector<int>>(p_self).push_back((int)p_data);
}

extern "C" void tandu_pool_int_array_append_array(tandu_pool_int_array *p_self, const tandu_pool_int_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<int>>(p_self).append_array(redozevi_value<PoolVector<int>>(p_array));
}

extern "C" tandu_error tandu_pool_int_array_insert(tandu_pool_int_array *p_self, const tandu_int p_idx, tandu_int p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	// Two different integers are in play: p_idx is the position and p_data the value. Swapping
	// them would still compile.
	return redozevi_value<PoolVector<int>>(p_self).insert(p_idx, (int)p_data);
}

extern "C" void tandu_pool_int_array_invert(tandu_pool_int_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<int>>(p_self).invert();
}

extern "C" void tandu_pool_int_array_push_back(tandu_pool_int_array *p_self, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	// Grows the array by one, so an open access on it gets in the way as it does for a resize.
	redozevi_value<PoolVector<int>>(p_self).push_back((int)p_data);
}

extern "C" void tandu_pool_int_array_remove(tandu_pool_int_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	// Elements after the removed one move down: removing index 1 from 5, 6, 7 leaves 5, 7. When
	// removing several by index, go from the highest to the lowest.
	redozevi_value<PoolVector<int>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_int_array_resize(tandu_pool_int_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// The test consumes the error code without acting on it, because both paths end the function.
	if (redozevi_value<PoolVector<int>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_int_array_read_access * tandu_pool_int_array_read(const tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// The nested temporaries close at the semicolon; the heap copy is what keeps the access open.
	// Pair it with the int array's read_access_destroy.
	return reinterpret_cast<tandu_pool_int_array_read_access *>(pool_access_make(PoolVector<int>::Read(redozevi_value<PoolVector<int>>(p_self).read())));
}

extern "C" tandu_pool_int_array_write_access * tandu_pool_int_array_write(tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Needs a non-const array, unlike the read entry, because the elements can be changed through
	// the result.
	return reinterpret_cast<tandu_pool_int_array_write_access *>(pool_access_make(PoolVector<int>::Write(redozevi_value<PoolVector<int>>(p_self).write())));
}

extern "C" void tandu_pool_int_array_set(tandu_pool_int_array *p_self, const tandu_int p_idx, tandu_int p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<int> &pool = redozevi_value<PoolVector<int>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, (int)p_data);
}

extern "C" tandu_int tandu_pool_int_array_get(const tandu_pool_int_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<int> &pool = redozevi_value<PoolVector<int>>(p_self);
	// Keeps a bad index away from the raw element access on the next line.
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	// Copies the int out while the temporary access is still open.
	int value = pool.read()[p_idx];
	return (tandu_int)value;
}

extern "C" tandu_int tandu_pool_int_array_size(const tandu_pool_int_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<int>>(p_self).size();
}

extern "C" void tandu_pool_int_array_destroy(tandu_pool_int_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Accesses are listed apart from the array block, so destroying the array does not remove
	// their entries. End them with their own destroy functions.
	redozevi_value<PoolVector<int>>(p_self).~PoolVector<int>();
}

extern "C" tandu_pool_int_array_read_access * tandu_pool_int_array_read_access_copy(const tandu_pool_int_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	// An access of another element type is refused here even if it is still open, because the kind
	// is part of the look-up.
	const PoolVector<int>::Read *other = pool_access_live<PoolVector<int>::Read>(p_other);
	return other ? reinterpret_cast<tandu_pool_int_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_int * tandu_pool_int_array_read_access_ptr(const tandu_pool_int_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<int>::Read *access = pool_access_live<PoolVector<int>::Read>(p_read);
	// The cast relabels the pointer and converts no element. It is right just as long as tandu_int
	// has the size of int: with an 8-byte tandu_int, index 1 would land on the third int.
	return access ? reinterpret_cast<const tandu_int *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_int_array_read_access_operator_assign(tandu_pool_int_array_read_access *p_read, tandu_pool_int_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<int>::Read *access = pool_access_live<PoolVector<int>::Read>(p_read);
	const PoolVector<int>::Read *other = pool_access_live<PoolVector<int>::Read>(p_other);
	// With one side refused, the other keeps the array it was opened on.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_int_array_read_access_destroy(tandu_pool_int_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<int>::Read>(p_read);
}

extern "C" tandu_pool_int_array_write_access * tandu_pool_int_array_write_access_copy(const tandu_pool_int_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<int>::Write *other = pool_access_live<PoolVector<int>::Write>(p_other);
	// Null from here means that the source was refused and that no new access was made, so there
	// is nothing to destroy.
	return other ? reinterpret_cast<tandu_pool_int_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_int * tandu_pool_int_array_write_access_ptr(const tandu_pool_int_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<int>::Write *access = pool_access_live<PoolVector<int>::Write>(p_write);
	// Same size rule as for the read pointer, with more at stake: a wider tandu_int would write
	// across neighbouring elements.
	return access ? reinterpret_cast<tandu_int *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_int_array_write_access_operator_assign(tandu_pool_int_array_write_access *p_write, tandu_pool_int_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<int>::Write *access = pool_access_live<PoolVector<int>::Write>(p_write);
	const PoolVector<int>::Write *other = pool_access_live<PoolVector<int>::Write>(p_other);
	// After the assignment p_write refers to what p_other refers to. Pointers taken from p_write
	// earlier belong to its former storage and must be fetched anew.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_int_array_write_access_destroy(tandu_pool_int_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// A second call with the same pointer finds no entry and is refused, so the object is deleted
	// once.
	pool_access_destroy<PoolVector<int>::Write>(p_write);
}


// tandu_pool_real_array

extern "C" void tandu_pool_real_array_new(tandu_pool_real_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Elements are stored as real_t, the engine's own choice of floating type, and tandu_real is
	// the C side's name for a number.
	memnew_placement(r_dest, PoolVector<real_t>);
}

extern "C" void tandu_pool_real_array_new_copy(tandu_pool_real_array *r_dest, const tandu_pool_real_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	// Must come before the source is turned into a reference on the next line.
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<real_t>, r_dest, p_src == nullptr);
	memnew_placement(r_dest, PoolVector<real_t>(redozevi_value<PoolVector<real_t>>(p_src)));
}

extern "C" void tandu_pool_real_array_new_with_array(tandu_pool_real_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<real_t>, r_dest, p_a == nullptr);
	// The returned pointer and r_dest name the same address. pool is the typed view used for
	// filling.
	PoolVector<real_t> *pool = memnew_placement(r_dest, PoolVector<real_t>);
	const Array &array = redozevi_value<Array>(p_a);
	// On failure the caller gets an empty array and no error code. Comparing its size with the
	// Array's shows whether the fill took place.
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// Whole numbers in the Array are turned into reals by the Variant conversion that the cast
		// selects.
		pool->set(i, (real_t)array[i]);
	}
}

extern "C" void tandu_pool_real_array_append(tandu_pool_real_array *p_self, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	// The cast matters if the two real types differ in width; a double squeezed into a float loses
	// digits.
	redozevi_value<PoolVector<real_t>>(p_self).push_back((real_t)p_data);
}

extern "C" void tandu_pool_real_array_append_array(tandu_pool_real_array *p_self, const tandu_pool_real_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	// p_array is const and keeps its contents, and p_self grows by its size: 2 elements plus 3
	// give 5.
	redozevi_value<PoolVector<real_t>>(p_self).append_array(redozevi_value<PoolVector<real_t>>(p_array));
}

extern "C" tandu_error tandu_pool_real_array_insert(tandu_pool_real_array *p_self, const tandu_int p_idx, tandu_real p_data) {
	FAIL_IF_V(p_self == nullptr, ERR_INVALID_PARAMETER);
	// On a null array the result is ERR_INVALID_PARAMETER; otherwise it is whatever the engine's
	// insert returns.
	return redozevi_value<PoolVector<real_t>>(p_self).insert(p_idx, (real_t)p_data);
}

extern "C" void tandu_pool_real_array_invert(tandu_pool_real_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).invert();
}

extern "C" void tandu_pool_real_array_push_back(tandu_pool_real_array *p_self, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<real_t>>(p_self).push_back((real_t)p_data);
}

extern "C" void tandu_pool_real_array_remove(tandu_pool_real_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	// Shifts the later elements down by one, so indices kept from before the call are stale past
	// p_idx.
	redozevi_value<PoolVector<real_t>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_real_array_resize(tandu_pool_real_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// Resizing to a smaller length drops elements from the end. The caller is not told of a
	// refusal.
	if (redozevi_value<PoolVector<real_t>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_real_array_read_access * tandu_pool_real_array_read(const tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// While this access is open the array can still be read by index, but calls that change its
	// size are refused.
	return reinterpret_cast<tandu_pool_real_array_read_access *>(pool_access_make(PoolVector<real_t>::Read(redozevi_value<PoolVector<real_t>>(p_self).read())));
}

extern "C" tandu_pool_real_array_write_access * tandu_pool_real_array_write(tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// The Write is copied into the listed heap object, and the temporary's own hold ends with the
	// statement.
	return reinterpret_cast<tandu_pool_real_array_write_access *>(pool_access_make(PoolVector<real_t>::Write(redozevi_value<PoolVector<real_t>>(p_self).write())));
}

extern "C" void tandu_pool_real_array_set(tandu_pool_real_array *p_self, const tandu_int p_idx, tandu_real p_data) {
	FAIL_IF(p_self == nullptr);
	PoolVector<real_t> &pool = redozevi_value<PoolVector<real_t>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, (real_t)p_data);
}

extern "C" tandu_real tandu_pool_real_array_get(const tandu_pool_real_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, 0);
	const PoolVector<real_t> &pool = redozevi_value<PoolVector<real_t>>(p_self);
	// The fallback of 0 is also a valid element, so it is no proof of a bad index.
	FAIL_INDEX_V(p_idx, pool.size(), 0);
	// One access is opened and closed for a single element. For a long run of reads, a held read
	// access and its pointer do this once.
	real_t value = pool.read()[p_idx];
	return (tandu_real)value;
}

extern "C" tandu_int tandu_pool_real_array_size(const tandu_pool_real_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<real_t>>(p_self).size();
}

extern "C" void tandu_pool_real_array_destroy(tandu_pool_real_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Has to match the element type the block was made with, since the destructor run here is the
	// one for real_t arrays.
	redozevi_value<PoolVector<real_t>>(p_self).~PoolVector<real_t>();
}

extern "C" tandu_pool_real_array_read_access * tandu_pool_real_array_read_access_copy(const tandu_pool_real_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<real_t>::Read *other = pool_access_live<PoolVector<real_t>::Read>(p_other);
	// Works from the listed object, so the array block is not needed for making a second access.
	return other ? reinterpret_cast<tandu_pool_real_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_real * tandu_pool_real_array_read_access_ptr(const tandu_pool_real_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<real_t>::Read *access = pool_access_live<PoolVector<real_t>::Read>(p_read);
	// Elements lie next to each other and are indexed as tandu_real, so that type has to match
	// real_t in width. With 8-byte elements and a 4-byte view, index 1 would be the second half of
	// element 0.
	return access ? reinterpret_cast<const tandu_real *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_real_array_read_access_operator_assign(tandu_pool_real_array_read_access *p_read, tandu_pool_real_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<real_t>::Read *access = pool_access_live<PoolVector<real_t>::Read>(p_read);
	const PoolVector<real_t>::Read *other = pool_access_live<PoolVector<real_t>::Read>(p_other);
	// Assignment replaces what the access refers to, not the numbers in the array.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_real_array_read_access_destroy(tandu_pool_real_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<real_t>::Read>(p_read);
}

extern "C" tandu_pool_real_array_write_access * tandu_pool_real_array_write_access_copy(const tandu_pool_real_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<real_t>::Write *other = pool_access_live<PoolVector<real_t>::Write>(p_other);
	// Two writers then share one array. Nothing here orders their writes, so callers on different
	// threads must arrange that.
	return other ? reinterpret_cast<tandu_pool_real_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_real * tandu_pool_real_array_write_access_ptr(const tandu_pool_real_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<real_t>::Write *access = pool_access_live<PoolVector<real_t>::Write>(p_write);
	// Changes made through this pointer go straight to the storage, with no index check. Take the
	// bound from the size entry.
	return access ? reinterpret_cast<tandu_real *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_real_array_write_access_operator_assign(tandu_pool_real_array_write_access *p_write, tandu_pool_real_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<real_t>::Write *access = pool_access_live<PoolVector<real_t>::Write>(p_write);
	const PoolVector<real_t>::Write *other = pool_access_live<PoolVector<real_t>::Write>(p_other);
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_real_array_write_access_destroy(tandu_pool_real_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// Once the last open access on the array has ended, calls that change the size are accepted
	// again.
	pool_access_destroy<PoolVector<real_t>::Write>(p_write);
}


// tandu_pool_string_array

extern "C" void tandu_pool_string_array_new(tandu_pool_string_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Unlike the number arrays, this one holds String objects with constructors and destructors of
	// their own, which matters for anyone who writes through raw pointers.
	memnew_placement(r_dest, PoolVector<String>);
}

extern "C" void tandu_pool_string_array_new_copy(tandu_pool_string_array *r_dest, const tandu_pool_string_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<String>, r_dest, p_src == nullptr);
	// The source is read through a const view and remains the caller's to destroy, separately from
	// the new array.
	memnew_placement(r_dest, PoolVector<String>(redozevi_value<PoolVector<String>>(p_src)));
}

extern "C" void tandu_pool_string_array_new_with_array(tandu_pool_string_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<String>, r_dest, p_a == nullptr);
	// Constructed empty so that the failure path returns a block on which a destructor may run.
	PoolVector<String> *pool = memnew_placement(r_dest, PoolVector<String>);
	const Array &array = redozevi_value<Array>(p_a);
	// Resizing creates the String elements, so that set below replaces existing objects instead of
	// writing into raw memory.
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// Goes through the Variant's conversion to String, not through a cast of the block.
		pool->set(i, (String)array[i]);
	}
}

extern "C" void tandu_pool_string_array_append(tandu_pool_string_array *p_self, const tandu_string * p_data) {
	// Strings come by pointer, so p_data is tested too. The byte, int and real versions have no
	// such test because they take their value directly.
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// The reference points into the caller's tandu_string, which the caller still owns and
	// destroys after the call.
	redozevi_value<PoolVector<String>>(p_self).push_back(pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_append_array(tandu_pool_string_array *p_self, const tandu_pool_string_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<String>>(p_self).append_array(redozevi_value<PoolVector<String>>(p_array));
}

extern "C" tandu_error tandu_pool_string_array_insert(tandu_pool_string_array *p_self, const tandu_int p_idx, const tandu_string * p_data) {
	// A null string gives the same error as a null array and does not insert an empty one.
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	return redozevi_value<PoolVector<String>>(p_self).insert(p_idx, pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_invert(tandu_pool_string_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<String>>(p_self).invert();
}

extern "C" void tandu_pool_string_array_push_back(tandu_pool_string_array *p_self, const tandu_string * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// To add an empty string, pass a block holding one; null is refused.
	redozevi_value<PoolVector<String>>(p_self).push_back(pool_value_in<String>(p_data));
}

extern "C" void tandu_pool_string_array_remove(tandu_pool_string_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	// The removed String is ended by the array. A pointer to it taken earlier through an access
	// must not be used.
	redozevi_value<PoolVector<String>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_string_array_resize(tandu_pool_string_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	if (redozevi_value<PoolVector<String>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_string_array_read_access * tandu_pool_string_array_read(const tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// The access covers the whole array, not one string. Single elements can be fetched with the
	// get entry instead.
	return reinterpret_cast<tandu_pool_string_array_read_access *>(pool_access_make(PoolVector<String>::Read(redozevi_value<PoolVector<String>>(p_self).read())));
}

extern "C" tandu_pool_string_array_write_access * tandu_pool_string_array_write(tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Opened on the array's String objects; the pointer from write_access_ptr then reaches them as
	// tandu_string blocks.
	return reinterpret_cast<tandu_pool_string_array_write_access *>(pool_access_make(PoolVector<String>::Write(redozevi_value<PoolVector<String>>(p_self).write())));
}

extern "C" void tandu_pool_string_array_set(tandu_pool_string_array *p_self, const tandu_int p_idx, const tandu_string * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<String> &pool = redozevi_value<PoolVector<String>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, pool_value_in<String>(p_data));
}

extern "C" tandu_string tandu_pool_string_array_get(const tandu_pool_string_array *p_self, const tandu_int p_idx) {
	// Both failure paths build a fresh empty String, so the caller gets a block it can handle like
	// a normal result.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	const PoolVector<String> &pool = redozevi_value<PoolVector<String>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_string>(String()));
	// Takes a String of its own before the temporary access closes. A reference here would outlive
	// the access that keeps the element in place.
	String value = pool.read()[p_idx];
	// The block returned belongs to the caller, and changing it does not alter the element in the
	// array.
	return redozevi_result<tandu_string>(value);
}

extern "C" tandu_int tandu_pool_string_array_size(const tandu_pool_string_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<String>>(p_self).size();
}

extern "C" void tandu_pool_string_array_destroy(tandu_pool_string_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Also ends the String objects in storage that no one else holds, so strings lent out through
	// pointers go with it.
	redozevi_value<PoolVector<String>>(p_self).~PoolVector<String>();
}

extern "C" tandu_pool_string_array_read_access * tandu_pool_string_array_read_access_copy(const tandu_pool_string_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	// The list is keyed by address alone, so the pointer must be exactly the one returned when the
	// access was made.
	const PoolVector<String>::Read *other = pool_access_live<PoolVector<String>::Read>(p_other);
	return other ? reinterpret_cast<tandu_pool_string_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_string * tandu_pool_string_array_read_access_ptr(const tandu_pool_string_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<String>::Read *access = pool_access_live<PoolVector<String>::Read>(p_read);
	// Treats the run of String objects as tandu_string blocks. That needs both to have the same
	// size, or index 1 would start in the middle of an object. The strings are lent, so the caller
	// must not destroy them.
	return access ? reinterpret_cast<const tandu_string *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_string_array_read_access_operator_assign(tandu_pool_string_array_read_access *p_read, tandu_pool_string_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<String>::Read *access = pool_access_live<PoolVector<String>::Read>(p_read);
	const PoolVector<String>::Read *other = pool_access_live<PoolVector<String>::Read>(p_other);
	// If p_other is refused, p_read stays open on its old array and remains usable.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_string_array_read_access_destroy(tandu_pool_string_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<String>::Read>(p_read);
}

extern "C" tandu_pool_string_array_write_access * tandu_pool_string_array_write_access_copy(const tandu_pool_string_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<String>::Write *other = pool_access_live<PoolVector<String>::Write>(p_other);
	// The look-up asks for the Write class, so a string Read can't be turned into a writer this
	// way.
	return other ? reinterpret_cast<tandu_pool_string_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_string * tandu_pool_string_array_write_access_ptr(const tandu_pool_string_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<String>::Write *access = pool_access_live<PoolVector<String>::Write>(p_write);
	// These are live strings. Overwriting a block's raw bytes would skip the old String's
	// destructor, so change elements through string operations that treat them as constructed
	// objects.
	return access ? reinterpret_cast<tandu_string *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_string_array_write_access_operator_assign(tandu_pool_string_array_write_access *p_write, tandu_pool_string_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<String>::Write *access = pool_access_live<PoolVector<String>::Write>(p_write);
	const PoolVector<String>::Write *other = pool_access_live<PoolVector<String>::Write>(p_other);
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_string_array_write_access_destroy(tandu_pool_string_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// Ends the access, not the strings: what was written stays in the array.
	pool_access_destroy<PoolVector<String>::Write>(p_write);
}


// tandu_pool_vector2_array

extern "C" void tandu_pool_vector2_array_new(tandu_pool_vector2_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Starts with no elements, so set has nothing to write to until the array is resized or
	// something is appended.
	memnew_placement(r_dest, PoolVector<Vector2>);
}

extern "C" void tandu_pool_vector2_array_new_copy(tandu_pool_vector2_array *r_dest, const tandu_pool_vector2_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	// Covers a null source in a maker that returns nothing and so can't hand back an error.
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Vector2>, r_dest, p_src == nullptr);
	memnew_placement(r_dest, PoolVector<Vector2>(redozevi_value<PoolVector<Vector2>>(p_src)));
}

extern "C" void tandu_pool_vector2_array_new_with_array(tandu_pool_vector2_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Vector2>, r_dest, p_a == nullptr);
	// From here on the block is a real array, whatever happens to the resize.
	PoolVector<Vector2> *pool = memnew_placement(r_dest, PoolVector<Vector2>);
	const Array &array = redozevi_value<Array>(p_a);
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	// i is an int and the sizes are compared as signed numbers, so a size of 0 ends the loop at
	// once.
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// Each element converts from Variant to Vector2 by itself, so one entry does not affect
		// how the next is read.
		pool->set(i, (Vector2)array[i]);
	}
}

extern "C" void tandu_pool_vector2_array_append(tandu_pool_vector2_array *p_self, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// The vector is read from the caller's block during the call. A block on the caller's stack is
	// enough.
	redozevi_value<PoolVector<Vector2>>(p_self).push_back(pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_append_array(tandu_pool_vector2_array *p_self, const tandu_pool_vector2_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	// Passing the vectors as one array saves a C call for each element.
	redozevi_value<PoolVector<Vector2>>(p_self).append_array(redozevi_value<PoolVector<Vector2>>(p_array));
}

extern "C" tandu_error tandu_pool_vector2_array_insert(tandu_pool_vector2_array *p_self, const tandu_int p_idx, const tandu_vector2 * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	// At an index inside the array, the element there and those after it move up by one: inserting
	// at 1 into a, b gives a, new, b.
	return redozevi_value<PoolVector<Vector2>>(p_self).insert(p_idx, pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_invert(tandu_pool_vector2_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).invert();
}

extern "C" void tandu_pool_vector2_array_push_back(tandu_pool_vector2_array *p_self, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).push_back(pool_value_in<Vector2>(p_data));
}

extern "C" void tandu_pool_vector2_array_remove(tandu_pool_vector2_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Vector2>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_vector2_array_resize(tandu_pool_vector2_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// Growing adds elements, and giving them their values is left to the caller, with set or
	// through a write access.
	if (redozevi_value<PoolVector<Vector2>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_vector2_array_read_access * tandu_pool_vector2_array_read(const tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Hands the library a pointer it must return to the vector2 read_access_destroy. Passing it to
	// the C library's free would bypass both the list and the destructor.
	return reinterpret_cast<tandu_pool_vector2_array_read_access *>(pool_access_make(PoolVector<Vector2>::Read(redozevi_value<PoolVector<Vector2>>(p_self).read())));
}

extern "C" tandu_pool_vector2_array_write_access * tandu_pool_vector2_array_write(tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector2_array_write_access *>(pool_access_make(PoolVector<Vector2>::Write(redozevi_value<PoolVector<Vector2>>(p_self).write())));
}

extern "C" void tandu_pool_vector2_array_set(tandu_pool_vector2_array *p_self, const tandu_int p_idx, const tandu_vector2 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// A reference, not a copy: set has to act on the caller's array.
	PoolVector<Vector2> &pool = redozevi_value<PoolVector<Vector2>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, pool_value_in<Vector2>(p_data));
}

extern "C" tandu_vector2 tandu_pool_vector2_array_get(const tandu_pool_vector2_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector2>(Vector2()));
	const PoolVector<Vector2> &pool = redozevi_value<PoolVector<Vector2>>(p_self);
	// The default Vector2 returned for a bad index looks like a stored one, so check the size when
	// that matters.
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_vector2>(Vector2()));
	// Both components are copied under one access, so they come from the same read.
	Vector2 value = pool.read()[p_idx];
	return redozevi_result<tandu_vector2>(value);
}

extern "C" tandu_int tandu_pool_vector2_array_size(const tandu_pool_vector2_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<Vector2>>(p_self).size();
}

extern "C" void tandu_pool_vector2_array_destroy(tandu_pool_vector2_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// The block is dead after this call. Even size must not be asked of it until it is made again.
	redozevi_value<PoolVector<Vector2>>(p_self).~PoolVector<Vector2>();
}

extern "C" tandu_pool_vector2_array_read_access * tandu_pool_vector2_array_read_access_copy(const tandu_pool_vector2_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Vector2>::Read *other = pool_access_live<PoolVector<Vector2>::Read>(p_other);
	// If the look-up fails, null is returned without calling pool_access_make, so the list does
	// not change.
	return other ? reinterpret_cast<tandu_pool_vector2_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_vector2 * tandu_pool_vector2_array_read_access_ptr(const tandu_pool_vector2_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<Vector2>::Read *access = pool_access_live<PoolVector<Vector2>::Read>(p_read);
	// Indexing steps by the size of tandu_vector2. With two 4-byte reals that is 8 bytes, so
	// element 3 starts at byte 24; a block of any other size would drift away from the Vector2
	// elements.
	return access ? reinterpret_cast<const tandu_vector2 *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_vector2_array_read_access_operator_assign(tandu_pool_vector2_array_read_access *p_read, tandu_pool_vector2_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<Vector2>::Read *access = pool_access_live<PoolVector<Vector2>::Read>(p_read);
	const PoolVector<Vector2>::Read *other = pool_access_live<PoolVector<Vector2>::Read>(p_other);
	// p_read lets go of its former array, whose size is then no longer held by this access.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_vector2_array_read_access_destroy(tandu_pool_vector2_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<Vector2>::Read>(p_read);
}

extern "C" tandu_pool_vector2_array_write_access * tandu_pool_vector2_array_write_access_copy(const tandu_pool_vector2_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Vector2>::Write *other = pool_access_live<PoolVector<Vector2>::Write>(p_other);
	// Copies the access, not the vectors, so the cost does not grow with the array's length.
	return other ? reinterpret_cast<tandu_pool_vector2_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_vector2 * tandu_pool_vector2_array_write_access_ptr(const tandu_pool_vector2_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<Vector2>::Write *access = pool_access_live<PoolVector<Vector2>::Write>(p_write);
	// Null means the access was refused. Test for it before writing through the result.
	return access ? reinterpret_cast<tandu_vector2 *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_vector2_array_write_access_operator_assign(tandu_pool_vector2_array_write_access *p_write, tandu_pool_vector2_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<Vector2>::Write *access = pool_access_live<PoolVector<Vector2>::Write>(p_write);
	const PoolVector<Vector2>::Write *other = pool_access_live<PoolVector<Vector2>::Write>(p_other);
	// Requires both to be Writes of this element type; a Read on either side stops the assignment.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_vector2_array_write_access_destroy(tandu_pool_vector2_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	pool_access_destroy<PoolVector<Vector2>::Write>(p_write);
}


// tandu_pool_vector3_array

extern "C" void tandu_pool_vector3_array_new(tandu_pool_vector3_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Has to run before the first use: the other entries view the block as a finished PoolVector.
	memnew_placement(r_dest, PoolVector<Vector3>);
}

extern "C" void tandu_pool_vector3_array_new_copy(tandu_pool_vector3_array *r_dest, const tandu_pool_vector3_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Vector3>, r_dest, p_src == nullptr);
	// Constructs from the viewed source. A block filled by copying the source's raw bytes would
	// miss this constructor, and two destructors would later run on one object's state.
	memnew_placement(r_dest, PoolVector<Vector3>(redozevi_value<PoolVector<Vector3>>(p_src)));
}

extern "C" void tandu_pool_vector3_array_new_with_array(tandu_pool_vector3_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Vector3>, r_dest, p_a == nullptr);
	PoolVector<Vector3> *pool = memnew_placement(r_dest, PoolVector<Vector3>);
	const Array &array = redozevi_value<Array>(p_a);
	// The Array's size is used as it stands, so nil entries take up a slot too and positions match
	// between the two.
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	// The index serves both containers, which keeps element i of the Array at element i of the
	// pool.
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		pool->set(i, (Vector3)array[i]);
	}
}

extern "C" void tandu_pool_vector3_array_append(tandu_pool_vector3_array *p_self, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// No pointer to the caller's vector is returned or listed, so its block can be reused for the
	// next append.
	redozevi_value<PoolVector<Vector3>>(p_self).push_back(pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_append_array(tandu_pool_vector3_array *p_self, const tandu_pool_vector3_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	// With an empty p_array there is nothing to add; that is different from null, which is refused
	// above.
	redozevi_value<PoolVector<Vector3>>(p_self).append_array(redozevi_value<PoolVector<Vector3>>(p_array));
}

extern "C" tandu_error tandu_pool_vector3_array_insert(tandu_pool_vector3_array *p_self, const tandu_int p_idx, const tandu_vector3 * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	// The sole changing call on this array that reports its outcome to the caller; the others
	// return nothing.
	return redozevi_value<PoolVector<Vector3>>(p_self).insert(p_idx, pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_invert(tandu_pool_vector3_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Afterwards old index i is found at size - 1 - i: with 4 elements, index 0 becomes 3.
	redozevi_value<PoolVector<Vector3>>(p_self).invert();
}

extern "C" void tandu_pool_vector3_array_push_back(tandu_pool_vector3_array *p_self, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	redozevi_value<PoolVector<Vector3>>(p_self).push_back(pool_value_in<Vector3>(p_data));
}

extern "C" void tandu_pool_vector3_array_remove(tandu_pool_vector3_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	// Changes the array's size by one, so it falls under the same lock as a resize while an access
	// is open.
	redozevi_value<PoolVector<Vector3>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_vector3_array_resize(tandu_pool_vector3_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// End open accesses before calling this, because the refusal is reported but not returned.
	if (redozevi_value<PoolVector<Vector3>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_vector3_array_read_access * tandu_pool_vector3_array_read(const tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return reinterpret_cast<tandu_pool_vector3_array_read_access *>(pool_access_make(PoolVector<Vector3>::Read(redozevi_value<PoolVector<Vector3>>(p_self).read())));
}

extern "C" tandu_pool_vector3_array_write_access * tandu_pool_vector3_array_write(tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// One Write can serve many element changes. Keep it no longer than needed, because resizing is
	// refused until it ends.
	return reinterpret_cast<tandu_pool_vector3_array_write_access *>(pool_access_make(PoolVector<Vector3>::Write(redozevi_value<PoolVector<Vector3>>(p_self).write())));
}

extern "C" void tandu_pool_vector3_array_set(tandu_pool_vector3_array *p_self, const tandu_int p_idx, const tandu_vector3 * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<Vector3> &pool = redozevi_value<PoolVector<Vector3>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, pool_value_in<Vector3>(p_data));
}

extern "C" tandu_vector3 tandu_pool_vector3_array_get(const tandu_pool_vector3_array *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_vector3>(Vector3()));
	const PoolVector<Vector3> &pool = redozevi_value<PoolVector<Vector3>>(p_self);
	// Tested against the size at this moment, so the caller need not have asked for it.
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_vector3>(Vector3()));
	// A full Vector3 is taken before the access closes, and the conversion on the next line works
	// from that copy.
	Vector3 value = pool.read()[p_idx];
	return redozevi_result<tandu_vector3>(value);
}

extern "C" tandu_int tandu_pool_vector3_array_size(const tandu_pool_vector3_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	// Counts vectors, not numbers: two vectors give 2, although they hold six components.
	return redozevi_value<PoolVector<Vector3>>(p_self).size();
}

extern "C" void tandu_pool_vector3_array_destroy(tandu_pool_vector3_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// The destructor runs on the block whether or not it was made, so call this once for each
	// successful making.
	redozevi_value<PoolVector<Vector3>>(p_self).~PoolVector<Vector3>();
}

extern "C" tandu_pool_vector3_array_read_access * tandu_pool_vector3_array_read_access_copy(const tandu_pool_vector3_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Vector3>::Read *other = pool_access_live<PoolVector<Vector3>::Read>(p_other);
	// Dereferenced just when the look-up returned an object; a refused pointer is not read.
	return other ? reinterpret_cast<tandu_pool_vector3_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_vector3 * tandu_pool_vector3_array_read_access_ptr(const tandu_pool_vector3_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<Vector3>::Read *access = pool_access_live<PoolVector<Vector3>::Read>(p_read);
	// With three 4-byte reals, element 2 starts at byte 24. A C block padded to four numbers would
	// put it at 32, so tandu_vector3 must not be larger than Vector3.
	return access ? reinterpret_cast<const tandu_vector3 *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_vector3_array_read_access_operator_assign(tandu_pool_vector3_array_read_access *p_read, tandu_pool_vector3_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<Vector3>::Read *access = pool_access_live<PoolVector<Vector3>::Read>(p_read);
	const PoolVector<Vector3>::Read *other = pool_access_live<PoolVector<Vector3>::Read>(p_other);
	// Both list entries remain, so the later destroy calls are still two.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_vector3_array_read_access_destroy(tandu_pool_vector3_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<Vector3>::Read>(p_read);
}

extern "C" tandu_pool_vector3_array_write_access * tandu_pool_vector3_array_write_access_copy(const tandu_pool_vector3_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Vector3>::Write *other = pool_access_live<PoolVector<Vector3>::Write>(p_other);
	// The new pointer differs from p_other, and the library must keep both in order to end both.
	return other ? reinterpret_cast<tandu_pool_vector3_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_vector3 * tandu_pool_vector3_array_write_access_ptr(const tandu_pool_vector3_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<Vector3>::Write *access = pool_access_live<PoolVector<Vector3>::Write>(p_write);
	// Valid for as many elements as the array has. Writing at index size goes past the storage,
	// with no report as set would give.
	return access ? reinterpret_cast<tandu_vector3 *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_vector3_array_write_access_operator_assign(tandu_pool_vector3_array_write_access *p_write, tandu_pool_vector3_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<Vector3>::Write *access = pool_access_live<PoolVector<Vector3>::Write>(p_write);
	const PoolVector<Vector3>::Write *other = pool_access_live<PoolVector<Vector3>::Write>(p_other);
	// Moves p_write to p_other's storage without a destroy and a new open, so its pointer stays
	// the same for the library.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_vector3_array_write_access_destroy(tandu_pool_vector3_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// The array can be destroyed or kept after this; ending the access does not end the array.
	pool_access_destroy<PoolVector<Vector3>::Write>(p_write);
}


// tandu_pool_color_array

extern "C" void tandu_pool_color_array_new(tandu_pool_color_array *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Holds Color objects next to each other, which is what lets the ptr entries hand them out as
	// a run of tandu_color blocks.
	memnew_placement(r_dest, PoolVector<Color>);
}

extern "C" void tandu_pool_color_array_new_copy(tandu_pool_color_array *r_dest, const tandu_pool_color_array *p_src) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Color>, r_dest, p_src == nullptr);
	// The copy needs its own destroy entry, independent of when the source is ended.
	memnew_placement(r_dest, PoolVector<Color>(redozevi_value<PoolVector<Color>>(p_src)));
}

extern "C" void tandu_pool_color_array_new_with_array(tandu_pool_color_array *r_dest, const tandu_array *p_a) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(PoolVector<Color>, r_dest, p_a == nullptr);
	// Stays a valid empty array if the next step fails, in keeping with the other six makers of
	// this form.
	PoolVector<Color> *pool = memnew_placement(r_dest, PoolVector<Color>);
	const Array &array = redozevi_value<Array>(p_a);
	if (pool->resize(array.size()) != OK) {
		return; // Reported by the array.
	}
	for (int i = 0; i < array.size() && i < pool->size(); i++) {
		// The conversion to Color is chosen by the cast. Without it, set would be handed the
		// Variant itself.
		pool->set(i, (Color)array[i]);
	}
}

extern "C" void tandu_pool_color_array_append(tandu_pool_color_array *p_self, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// Takes the channels as they are in the block. tandu_color's makers or setters can prepare the
	// value beforehand.
	redozevi_value<PoolVector<Color>>(p_self).push_back(pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_append_array(tandu_pool_color_array *p_self, const tandu_pool_color_array *p_array) {
	FAIL_IF(p_self == nullptr || p_array == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).append_array(redozevi_value<PoolVector<Color>>(p_array));
}

extern "C" tandu_error tandu_pool_color_array_insert(tandu_pool_color_array *p_self, const tandu_int p_idx, const tandu_color * p_data) {
	FAIL_IF_V(p_self == nullptr || p_data == nullptr, ERR_INVALID_PARAMETER);
	// Returns before touching the array when the colour is null, so the array is unchanged in that
	// case.
	return redozevi_value<PoolVector<Color>>(p_self).insert(p_idx, pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_invert(tandu_pool_color_array *p_self) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).invert();
}

extern "C" void tandu_pool_color_array_push_back(tandu_pool_color_array *p_self, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	// Repeated calls add in call order, so the newest colour is at index size - 1.
	redozevi_value<PoolVector<Color>>(p_self).push_back(pool_value_in<Color>(p_data));
}

extern "C" void tandu_pool_color_array_remove(tandu_pool_color_array *p_self, const tandu_int p_idx) {
	FAIL_IF(p_self == nullptr);
	redozevi_value<PoolVector<Color>>(p_self).remove(p_idx);
}

extern "C" void tandu_pool_color_array_resize(tandu_pool_color_array *p_self, const tandu_int p_size) {
	FAIL_IF(p_self == nullptr);
	// A size of 0 empties the array but leaves it constructed, so it still needs its destroy.
	if (redozevi_value<PoolVector<Color>>(p_self).resize(p_size) != OK) {
		return; // Reported by the array.
	}
}

extern "C" tandu_pool_color_array_read_access * tandu_pool_color_array_read(const tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Several reads can be held at once, each with its own pointer and its own entry in the list.
	return reinterpret_cast<tandu_pool_color_array_read_access *>(pool_access_make(PoolVector<Color>::Read(redozevi_value<PoolVector<Color>>(p_self).read())));
}

extern "C" tandu_pool_color_array_write_access * tandu_pool_color_array_write(tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	// Recorded as a Write on colours, the one kind that the color write_access functions accept.
	return reinterpret_cast<tandu_pool_color_array_write_access *>(pool_access_make(PoolVector<Color>::Write(redozevi_value<PoolVector<Color>>(p_self).write())));
}

extern "C" void tandu_pool_color_array_set(tandu_pool_color_array *p_self, const tandu_int p_idx, const tandu_color * p_data) {
	FAIL_IF(p_self == nullptr || p_data == nullptr);
	PoolVector<Color> &pool = redozevi_value<PoolVector<Color>>(p_self);
	// The pooled array refuses an index outside itself, in its own words.
	pool.set(p_idx, pool_value_in<Color>(p_data));
}

extern "C" tandu_color tandu_pool_color_array_get(const tandu_pool_color_array *p_self, const tandu_int p_idx) {
	// The null and bad-index results are default Colors, the same fallback the single-colour
	// entries give.
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_color>(Color()));
	const PoolVector<Color> &pool = redozevi_value<PoolVector<Color>>(p_self);
	FAIL_INDEX_V(p_idx, pool.size(), redozevi_result<tandu_color>(Color()));
	// The whole colour is copied before the access ends, so a later change to the array does not
	// reach the returned block.
	Color value = pool.read()[p_idx];
	return redozevi_result<tandu_color>(value);
}

extern "C" tandu_int tandu_pool_color_array_size(const tandu_pool_color_array *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<PoolVector<Color>>(p_self).size();
}

extern "C" void tandu_pool_color_array_destroy(tandu_pool_color_array *p_self) {
	FAIL_IF(p_self == nullptr);
	// Comes last for this block; any colour still wanted should have been fetched with get before.
	redozevi_value<PoolVector<Color>>(p_self).~PoolVector<Color>();
}

extern "C" tandu_pool_color_array_read_access * tandu_pool_color_array_read_access_copy(const tandu_pool_color_array_read_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Color>::Read *other = pool_access_live<PoolVector<Color>::Read>(p_other);
	// Lets two parts of a library hold the same storage and let go at different times.
	return other ? reinterpret_cast<tandu_pool_color_array_read_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" const tandu_color * tandu_pool_color_array_read_access_ptr(const tandu_pool_color_array_read_access *p_read) {
	FAIL_IF_V(p_read == nullptr, nullptr);
	const PoolVector<Color>::Read *access = pool_access_live<PoolVector<Color>::Read>(p_read);
	// The view as tandu_color needs the same channel layout and size as Color: with four 4-byte
	// numbers, element 2 starts at byte 32.
	return access ? reinterpret_cast<const tandu_color *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_color_array_read_access_operator_assign(tandu_pool_color_array_read_access *p_read, tandu_pool_color_array_read_access *p_other) {
	FAIL_IF(p_read == nullptr || p_other == nullptr);
	PoolVector<Color>::Read *access = pool_access_live<PoolVector<Color>::Read>(p_read);
	const PoolVector<Color>::Read *other = pool_access_live<PoolVector<Color>::Read>(p_other);
	// The former target of p_read is released by the assignment, so its pointer must be asked for
	// again with the ptr entry.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_color_array_read_access_destroy(tandu_pool_color_array_read_access *p_read) {
	FAIL_IF(p_read == nullptr);
	pool_access_destroy<PoolVector<Color>::Read>(p_read);
}

extern "C" tandu_pool_color_array_write_access * tandu_pool_color_array_write_access_copy(const tandu_pool_color_array_write_access *p_other) {
	FAIL_IF_V(p_other == nullptr, nullptr);
	const PoolVector<Color>::Write *other = pool_access_live<PoolVector<Color>::Write>(p_other);
	return other ? reinterpret_cast<tandu_pool_color_array_write_access *>(pool_access_make(*other)) : nullptr;
}

extern "C" tandu_color * tandu_pool_color_array_write_access_ptr(const tandu_pool_color_array_write_access *p_write) {
	FAIL_IF_V(p_write == nullptr, nullptr);
	const PoolVector<Color>::Write *access = pool_access_live<PoolVector<Color>::Write>(p_write);
	// Ask for the pointer after opening the access and stop using it before the destroy; the order
	// is open, ptr, write, end.
	return access ? reinterpret_cast<tandu_color *>(access->ptr()) : nullptr;
}

extern "C" void tandu_pool_color_array_write_access_operator_assign(tandu_pool_color_array_write_access *p_write, tandu_pool_color_array_write_access *p_other) {
	FAIL_IF(p_write == nullptr || p_other == nullptr);
	PoolVector<Color>::Write *access = pool_access_live<PoolVector<Color>::Write>(p_write);
	const PoolVector<Color>::Write *other = pool_access_live<PoolVector<Color>::Write>(p_other);
	// A refused operand has already been reported by its look-up, so there is no else branch here.
	if (access && other) {
		*access = *other;
	}
}

extern "C" void tandu_pool_color_array_write_access_destroy(tandu_pool_color_array_write_access *p_write) {
	FAIL_IF(p_write == nullptr);
	// Null is stopped above. A pointer already ended, or one from another array type, is refused
	// inside this call without being freed.
	pool_access_destroy<PoolVector<Color>::Write>(p_write);
}
