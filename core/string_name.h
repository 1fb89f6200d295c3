#pragma once

#include "core/typedefs.h"
#include "core/ustring.h"

#include <atomic>

class Mutex;

// Text that outlives every name made from it (a string literal): a name made
// over it keeps the pointer instead of copying the characters.
struct StaticCString {
	const char *ptr;
	static StaticCString create(const char *p_ptr);
};

// The engine's interned name. Each distinct text made into a name exists
// once, in one process-wide table; a StringName is a pointer to that entry,
// so equality, ordering and hashing never touch the characters.
//
// Names may be made, copied and dropped on any thread. The table exists from
// setup() to cleanup(); names still alive after cleanup() (statics) only
// forget their entries when they go.
class StringName {
	// The table starts at 16,384 buckets (128 KiB of heads), above the
	// 11,000-odd names the engine's own classes, methods, properties and
	// signals make at start-up, so registration never stops to move every
	// entry; it doubles whenever the names outnumber the buckets, so that a
	// file bringing a million distinct names finds each in a short chain. It
	// stops growing at 2^24 buckets (128 MiB of heads); chains only lengthen
	// past that.
	enum {
		STRING_TABLE_BITS = 14,
		STRING_TABLE_MAX_BITS = 24,
	};

	struct Entry {
		// Names pointing here. Taking a reference never raises a count of 0:
		// an entry whose count fell to 0 is being removed and is not revived.
		std::atomic<uint32_t> refcount;
		// Beside the count, where the pointers' alignment would leave a hole:
		// an entry of 40 bytes takes a 48-byte block from the allocator, one
		// of 48 a 64-byte block, and a process holds some 11,000 names.
		uint32_t hash;
		// The literal the entry was made over, or null: then name_text holds the text.
		const char *static_text;
		String name_text;
		Entry *prev;
		Entry *next;

		// Takes a reference; false when the count was 0 or would wrap to 0.
		bool take_ref();
		// True when this dropped the last reference.
		bool drop_ref();
		String get_text() const { return static_text ? String(static_text) : name_text; }
		Entry();
	};

	// The buckets (a power of two of them), the mask of a hash's bucket and
	// the entries linked in; all under the table's lock (a spin lock in
	// string_name.cpp, not recursive: nothing made while it is held reports,
	// prints or interns a name, so it is never taken twice by one thread).
	static Entry **_table;
	static uint32_t _table_mask;
	static uint32_t _entry_count;
	// Read by names on any thread, also by a thread that lets its last names
	// go while the core shuts down.
	static std::atomic<bool> configured;
	// Set by cleanup(): the entries are gone, and names still alive only forget theirs.
	static std::atomic<bool> cleaned_up;

	Entry *_data;

	void unref();

	// The entry of the given hash whose text equals the text, with a
	// reference taken, or null. Called with the lock held.
	template <class Equal>
	static Entry *_find_and_ref(uint32_t p_hash, Equal p_equal);
	// Links a new entry for the text at the head of its bucket, with one
	// reference. Called with the lock held.
	static Entry *_link_new(uint32_t p_hash, const char *p_static_text, const String &p_name_text);
	// A new entry's memory, constructed; null when none could be had. Its
	// release; the blocks' release at the clean-up. Called with the lock held.
	static Entry *_alloc_entry();
	static void _free_entry(Entry *p_entry);
	static void _free_entry_blocks();
	// Twice the buckets, every entry moved to its bucket in the new table.
	// Called with the lock held.
	static void _grow_table();

	StringName(Entry *p_data) { _data = p_data; }

public:
	static void setup();
	static void cleanup();

	// Whether the name has an entry with non-empty text.
	operator const void *() const { return (_data && (_data->static_text || !_data->name_text.empty())) ? (void *)1 : nullptr; }

	bool operator==(const String &p_name) const;
	bool operator==(const char *p_name) const;
	bool operator!=(const String &p_name) const;
	bool operator<(const StringName &p_name) const {
		return (uintptr_t)_data < (uintptr_t)p_name._data;
	}
	bool operator==(const StringName &p_name) const {
		return _data == p_name._data;
	}
	uint32_t hash() const {
		return _data ? _data->hash : 0;
	}
	const void *data_unique_pointer() const {
		return (void *)_data;
	}
	bool operator!=(const StringName &p_name) const {
		return _data != p_name._data;
	}

	operator String() const {
		if (_data) {
			return _data->get_text();
		}
		return String();
	}

	// The existing name for a text, or the empty name when it was never
	// interned; never creates an entry.
	static StringName search(const char *p_name);
	static StringName search(const CharType *p_name);
	static StringName search(const String &p_name);

	// Alphabetical order by character codes, for sorting lists of names.
	struct AlphCompare {
		bool operator()(const StringName &l, const StringName &r) const;
	};

	void operator=(const StringName &p_name);
	StringName(const char *p_name);
	StringName(const StringName &p_name);
	StringName(const String &p_name);
	StringName(const StaticCString &p_static_string);
	StringName();
	// Most names destroyed hold nothing (defaults in records and arguments):
	// those cost no call.
	~StringName() {
		if (_data) {
			unref();
		}
	}
};

// A name over a string literal, for fixed names made in hot code and in
// class registration; empty text gives the empty name.
StringName _scs_create(const char *p_chr);
