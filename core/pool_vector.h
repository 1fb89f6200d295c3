#pragma once

#include "core/error_list.h"
#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

class Mutex;

// The process-wide table of allocation records behind every PoolVector, so
// that pooled arrays are counted and limited in one place. Core start-up sets
// it up before any pooled array gets elements; shutdown cleans it last.
struct MemoryPool {
	struct Alloc {
		// Arrays sharing the record; changed only atomically, and never
		// raised from 0 (a record at 0 is on its way back to the pool).
		std::atomic<uint32_t> refcount;
		// Open Read and Write accesses; resize refuses while any is open.
		std::atomic<uint32_t> lock;
		void *mem;
		int32_t pool_id;
		// In bytes: element count times element size.
		uint32_t size;
		// In bytes: the block behind mem, at least size. Past size it holds
		// no elements.
		uint32_t capacity;
		Alloc *free_list;
		// Sharing arrays plus open accesses: an access keeps the storage
		// alive after its array has gone, and whichever lets go last frees it.
		std::atomic<uint32_t> users;

		Alloc();
	};

	static Alloc *allocs;
	static Alloc *free_list;
	static uint32_t alloc_count;
	static uint32_t allocs_used;
	// Guards free_list and allocs_used; held only while a record is taken or returned.
	static Mutex *alloc_mutex;
	// Read by the engine's memory figures; nothing here changes them.
	static size_t total_memory;
	static size_t max_memory;

	// 65,536 records: the most pooled arrays with elements at one time. The
	// small-limits build reuses freed records within ordinary tests.
#ifndef TANDU_SMALL_LIMITS
	static const uint32_t DEFAULT_MAX_ALLOCS = 65536;
#else
	static const uint32_t DEFAULT_MAX_ALLOCS = 4096;
#endif

	static void setup(uint32_t p_max_allocs = DEFAULT_MAX_ALLOCS);
	// Records still taken are reported; the table then stays until the last
	// of them comes back (arrays that outlive the pool, such as statics).
	static void cleanup();

	// A free record, fresh (one array, one user, no data), or null when none is left.
	static Alloc *take_record();
	// Returns a record whose data has been released to the free list.
	static void return_record(Alloc *p_alloc);

private:
	static bool closing;
	static void _free_table();
};

// The copy-on-write array behind the packed arrays. Copies share one record
// until one of them is written; elements are reached through Read and Write
// accesses, and while any access is open the array refuses to change size.
// Storage is exact-size after a resize or a copy: bulk producers resize
// once and fill one Write. Growing by one element (push_back, insert)
// doubles the block instead, so a run of pushes reallocates a logarithmic
// number of times rather than once per element.
template <class T>
class PoolVector {
	// A record keeps its size as a 32-bit byte count.
	static constexpr uint64_t MAX_BYTES = UINT32_MAX;

	MemoryPool::Alloc *alloc;

	static void _drop_user(MemoryPool::Alloc *p_alloc) {
		if (p_alloc->users.fetch_sub(1) == 1) {
			_release_alloc(p_alloc);
		}
	}

	// Destroys the elements, frees the storage and returns the record.
	static void _release_alloc(MemoryPool::Alloc *p_alloc) {
		if (p_alloc->mem) {
			if (!std::is_trivially_destructible<T>::value) {
				T *elems = static_cast<T *>(p_alloc->mem);
				int count = p_alloc->size / sizeof(T);
				for (int i = 0; i < count; i++) {
					elems[i].~T();
				}
			}
			Memory::free_static(p_alloc->mem);
		}
		p_alloc->mem = nullptr;
		p_alloc->size = 0;
		p_alloc->capacity = 0;
		MemoryPool::return_record(p_alloc);
	}

	static void _init_record(MemoryPool::Alloc *p_alloc, uint32_t p_size) {
		p_alloc->refcount.store(1);
		p_alloc->users.store(1);
		p_alloc->lock.store(0);
		p_alloc->pool_id = -1;
		p_alloc->mem = nullptr;
		p_alloc->size = p_size;
		p_alloc->capacity = 0;
	}

	// The one body of both resizes (reports name it "resize"). p_spare:
	// a block that must grow takes room for as many elements again.
	[[nodiscard]] Error resize(int p_size, bool p_initialise, bool p_spare = false);

	// Gives this array a record of its own. False (after a report) when no
	// record or no storage could be had: the array then stays shared and
	// must not be written.
	bool _copy_on_write() {
		if (!alloc || alloc->refcount.load() == 1) {
			return true;
		}

		MemoryPool::Alloc *new_alloc = MemoryPool::take_record();
		if (!new_alloc) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed.");
			return false;
		}
		_init_record(new_alloc, alloc->size);
		new_alloc->mem = Memory::alloc_static(alloc->size);
		if (!new_alloc->mem) {
			new_alloc->size = 0;
			MemoryPool::return_record(new_alloc);
			return false;
		}
		new_alloc->capacity = alloc->size;

		{
			Write w;
			w._ref(new_alloc);
			Read r;
			r._ref(alloc);
			int count = alloc->size / sizeof(T);
			if (std::is_trivially_copyable<T>::value) {
				// Image data and the like: one block copy, not one element at a time.
				if (count) {
					memcpy((void *)w.ptr(), (const void *)r.ptr(), count * sizeof(T));
				}
			} else {
				for (int i = 0; i < count; i++) {
					new (&w[i]) T(r[i]);
				}
			}
		}

		MemoryPool::Alloc *old_alloc = alloc;
		alloc = new_alloc;
		old_alloc->refcount.fetch_sub(1);
		_drop_user(old_alloc);
		return true;
	}

	void _reference(const PoolVector &p_pool_vector) {
		if (alloc == p_pool_vector.alloc) {
			return;
		}
		_unreference();
		MemoryPool::Alloc *other = p_pool_vector.alloc;
		if (!other) {
			return;
		}
		uint32_t count = other->refcount.load();
		while (count != 0) {
			if (other->refcount.compare_exchange_weak(count, count + 1)) {
				other->users.fetch_add(1);
				alloc = other;
				return;
			}
		}
	}

	void _unreference() {
		if (!alloc) {
			return;
		}
		MemoryPool::Alloc *old_alloc = alloc;
		alloc = nullptr;
		old_alloc->refcount.fetch_sub(1);
		_drop_user(old_alloc);
	}

public:
	class Access {
		friend class PoolVector;

	protected:
		MemoryPool::Alloc *alloc;
		T *mem;

		void _ref(MemoryPool::Alloc *p_alloc) {
			alloc = p_alloc;
			if (alloc) {
				alloc->users.fetch_add(1);
				alloc->lock.fetch_add(1);
				mem = static_cast<T *>(alloc->mem);
			}
		}

		void _unref() {
			if (alloc) {
				MemoryPool::Alloc *old_alloc = alloc;
				alloc = nullptr;
				mem = nullptr;
				old_alloc->lock.fetch_sub(1);
				_drop_user(old_alloc);
			}
		}

		void _assign(const Access &p_other) {
			if (alloc == p_other.alloc) {
				return;
			}
			_unref();
			_ref(p_other.alloc);
		}

		Access() :
				alloc(nullptr), mem(nullptr) {}

	public:
		virtual ~Access() {
			_unref();
		}
	};

	// Read-only elements, unchecked indexing. Keeps the storage alive (and
	// its array from resizing) while open.
	class Read : public Access {
	public:
		const T &operator[](int p_index) const { return this->mem[p_index]; }
		const T *ptr() const { return this->mem; }

		Read &operator=(const Read &p_read) {
			this->_assign(p_read);
			return *this;
		}
		Read(const Read &p_read) { this->_ref(p_read.alloc); }
		Read() {}
	};

	// Writable elements, unchecked indexing. Empty (a null ptr()) when the
	// array has no elements or could not be made unshared.
	class Write : public Access {
	public:
		T &operator[](int p_index) const { return this->mem[p_index]; }
		T *ptr() const { return this->mem; }

		Write &operator=(const Write &p_write) {
			this->_assign(p_write);
			return *this;
		}
		Write(const Write &p_write) { this->_ref(p_write.alloc); }
		Write() {}
	};

	Read read() const {
		Read r;
		r._ref(alloc);
		return r;
	}

	// Copies first when the storage is shared.
	Write write() {
		Write w;
		if (alloc && _copy_on_write()) {
			w._ref(alloc);
		}
		return w;
	}

	int size() const {
		return alloc ? alloc->size / sizeof(T) : 0;
	}

	// Fails (after a report, the array as it was) when the memory or a
	// record cannot be had or an access is open: callers whose size comes
	// from data check it; a dropped result does not compile.
	[[nodiscard]] Error resize(int p_size);
	// Drops the elements past p_size (at most size()). Needs no memory when
	// the storage is this array's alone: it shrinks in place and stays larger
	// should the allocator refuse. Shared storage is copied first; should the
	// copy not be had, or an access be open, the array keeps its elements
	// after a report, so it never holds fewer than the caller kept.
	void resize_shrink(int p_size) {
		FATAL_IF(p_size < 0 || p_size > size());
		if (p_size < size() && resize(p_size) != OK) {
			return; // Reported by resize.
		}
	}
	void clear() { resize_shrink(0); }
	// As resize, but elements it adds hold whatever the block held: for a
	// producer that writes every one of them next (a decoder filling its
	// rows), which would otherwise pay to clear the block first.
	[[nodiscard]] Error resize_for_overwrite(int p_size) {
		static_assert(std::is_trivially_copyable<T>::value, "only plain elements may start unset");
		return resize(p_size, false);
	}

	// A copy of element p_index; out of range it reports and gives T(),
	// for readers whose index comes from a script.
	T get(int p_index) const {
		FAIL_INDEX_V(p_index, size(), T());
		Read r = read();
		return r[p_index];
	}

	// A copy of element p_index; out of range stops the program.
	T operator[](int p_index) const {
		FATAL_INDEX(p_index, size());
		Read r = read();
		return r[p_index];
	}

	void set(int p_index, const T &p_val) {
		FAIL_IF(p_index < 0 || p_index >= size());
		Write w = write();
		if (w.ptr()) {
			w[p_index] = p_val;
		}
	}

	void push_back(const T &p_val) {
		if (resize(size() + 1, true, true) != OK) {
			return;
		}
		set(size() - 1, p_val);
	}

	void append(const T &p_val) {
		push_back(p_val);
	}

	void append_array(const PoolVector<T> &p_arr) {
		int ds = p_arr.size();
		if (ds == 0) {
			return;
		}
		int bs = size();
		if (resize(bs + ds) != OK) {
			return;
		}
		// Read after the resize: an array appended to itself copies the
		// elements it had before.
		Write w = write();
		Read r = p_arr.read();
		if (!w.ptr()) {
			return;
		}
		for (int i = 0; i < ds; i++) {
			w[bs + i] = r[i];
		}
	}

	Error insert(int p_pos, const T &p_val) {
		int s = size();
		FAIL_INDEX_V(p_pos, s + 1, ERR_INVALID_PARAMETER);
		Error err = resize(s + 1, true, true);
		if (err != OK) {
			return err;
		}
		Write w = write();
		if (!w.ptr()) {
			return ERR_OUT_OF_MEMORY;
		}
		for (int i = s; i > p_pos; i--) {
			w[i] = w[i - 1];
		}
		w[p_pos] = p_val;
		return OK;
	}

	void remove(int p_index) {
		int s = size();
		FAIL_INDEX(p_index, s);
		// The shrink after the move would be refused under an open access,
		// leaving the last element twice: refused before anything moves.
		FAIL_IF(alloc->lock > 0);
		{
			Write w = write();
			if (!w.ptr()) {
				return;
			}
			for (int i = p_index; i < s - 1; i++) {
				w[i] = w[i + 1];
			}
		}
		resize_shrink(s - 1);
	}

	void invert() {
		int s = size();
		if (s < 2) {
			return;
		}
		Write w = write();
		if (!w.ptr()) {
			return;
		}
		for (int i = 0; i < s / 2; i++) {
			T temp = w[i];
			w[i] = w[s - 1 - i];
			w[s - 1 - i] = temp;
		}
	}

	// Elements p_from to p_to inclusive; negative indices count from the end.
	PoolVector<T> subarray(int p_from, int p_to) const {
		if (p_from < 0) {
			p_from = size() + p_from;
		}
		if (p_to < 0) {
			p_to = size() + p_to;
		}
		FATAL_INDEX(p_from, size());
		FATAL_INDEX(p_to, size());
		FAIL_IF_V(p_to < p_from, PoolVector<T>());

		PoolVector<T> slice;
		int span = 1 + p_to - p_from;
		if (slice.resize(span) != OK) {
			return PoolVector<T>();
		}
		Read r = read();
		Write w = slice.write();
		for (int i = 0; i < span; i++) {
			w[i] = r[p_from + i];
		}
		return slice;
	}

	// For arrays of strings: the elements with the delimiter between them.
	String join(const String &p_delimiter) const {
		String result;
		Read r = read();
		int s = size();
		for (int i = 0; i < s; i++) {
			if (i > 0) {
				result += p_delimiter;
			}
			result += r[i];
		}
		return result;
	}

	void operator=(const PoolVector &p_pool_vector) {
		_reference(p_pool_vector);
	}
	PoolVector() :
			alloc(nullptr) {}
	PoolVector(const PoolVector &p_pool_vector) :
			alloc(nullptr) {
		_reference(p_pool_vector);
	}
	~PoolVector() {
		_unreference();
	}
};

template <class T>
Error PoolVector<T>::resize(int p_size) {
	return resize(p_size, true);
}

template <class T>
Error PoolVector<T>::resize(int p_size, bool p_initialise, bool p_spare) {
	FAIL_IF_V(p_size < 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V((uint64_t)p_size * sizeof(T) > MAX_BYTES, ERR_OUT_OF_MEMORY);

	if (!alloc) {
		if (p_size == 0) {
			return OK;
		}
		alloc = MemoryPool::take_record();
		if (!alloc) {
			FAIL_NOW_V(ERR_OUT_OF_MEMORY);
		}
		_init_record(alloc, 0);
	} else {
		FAIL_IF_V(alloc->lock > 0, ERR_LOCKED);
	}

	uint32_t new_size = sizeof(T) * p_size;
	if (alloc->size == new_size) {
		return OK;
	}
	if (p_size == 0) {
		_unreference();
		return OK;
	}
	// Resizing storage that others share would change their arrays too.
	if (!_copy_on_write()) {
		return ERR_OUT_OF_MEMORY;
	}

	int cur_elements = alloc->size / sizeof(T);
	if (p_size > cur_elements) {
		if (new_size > alloc->capacity) {
			uint64_t room = new_size;
			if (p_spare) {
				// Whole elements, within what a record can count.
				const uint64_t most = MAX_BYTES / sizeof(T) * sizeof(T);
				room = MIN(MAX(room, uint64_t(alloc->size) * 2), most);
			}
			void *mem = alloc->mem ? Memory::realloc_static(alloc->mem, room) : Memory::alloc_static(room);
			if (!mem) {
				if (!alloc->mem) {
					_unreference(); // The record taken above: back to the pool.
				}
				return ERR_OUT_OF_MEMORY;
			}
			alloc->mem = mem;
			alloc->capacity = uint32_t(room);
		}
		alloc->size = new_size;
		// New elements are value-initialised: numbers start at 0.
		if (p_initialise) {
			T *elems = static_cast<T *>(alloc->mem);
			for (int i = cur_elements; i < p_size; i++) {
				new (&elems[i]) T();
			}
		}
	} else {
		T *elems = static_cast<T *>(alloc->mem);
		if (!std::is_trivially_destructible<T>::value) {
			for (int i = p_size; i < cur_elements; i++) {
				elems[i].~T();
			}
		}
		// Shrinking in place cannot lose data; should the allocator refuse,
		// the larger block simply stays.
		void *mem = Memory::realloc_static(alloc->mem, new_size);
		if (mem) {
			alloc->mem = mem;
			alloc->capacity = new_size;
		}
		alloc->size = new_size;
	}
	return OK;
}
