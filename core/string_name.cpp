#include "string_name.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <thread>

StaticCString StaticCString::create(const char *p_ptr) {
	StaticCString scs;
	scs.ptr = p_ptr;
	return scs;
}

StringName::Entry **StringName::_table = nullptr;
uint32_t StringName::_table_mask = 0;
uint32_t StringName::_entry_count = 0;
namespace {
// Every intern and every last release takes it (some 24,000 times while the
// classes register, almost always uncontended), for the length of a chain
// walk: a spin lock, whose taking and release cost a few instructions where
// a mutex's cost some fifty. A waiter gives its time slice away rather than
// burn it, since the holder may be growing a large table. Trivially
// destroyed, so names let go during exit find it intact.
class NameTableLock {
	std::atomic<bool> held{ false };

public:
	void lock() {
		while (held.exchange(true, std::memory_order_acquire)) {
			while (held.load(std::memory_order_relaxed)) {
				std::this_thread::yield();
			}
		}
	}
	void unlock() { held.store(false, std::memory_order_release); }
};
NameTableLock name_table_lock;
} // namespace

// Entries come from blocks of some 400 that live until the table's clean-up;
// a released entry's slot goes to a free list for the next name. Start-up
// alone makes 11,000 names, each a malloc of its own before. The blocks are
// taken with malloc, which reports nothing: the table's lock is held. Under
// the address sanitizer each entry is its own allocation again, so that a
// use after release is still caught.
#ifdef __SANITIZE_ADDRESS__
#define STRING_NAME_ENTRY_BLOCKS 0
#else
#define STRING_NAME_ENTRY_BLOCKS 1
#endif

namespace {
struct NameEntryBlock {
	NameEntryBlock *next;
};
struct FreeNameEntry {
	FreeNameEntry *next;
};
constexpr size_t NAME_ENTRY_BLOCK_BYTES = 16384 - 64; // Room for malloc's own header within 16 KiB.
NameEntryBlock *name_entry_blocks = nullptr;
uint8_t *name_entry_cursor = nullptr;
uint8_t *name_entry_end = nullptr;
FreeNameEntry *free_name_entries = nullptr;
} // namespace

StringName::Entry *StringName::_alloc_entry() {
#if STRING_NAME_ENTRY_BLOCKS
	static_assert(sizeof(NameEntryBlock) % alignof(Entry) == 0 && sizeof(Entry) >= sizeof(FreeNameEntry), "a block's slots are aligned entries");
	void *slot;
	if (free_name_entries) {
		slot = free_name_entries;
		free_name_entries = free_name_entries->next;
	} else {
		if (size_t(name_entry_end - name_entry_cursor) < sizeof(Entry)) {
			NameEntryBlock *block = (NameEntryBlock *)malloc(NAME_ENTRY_BLOCK_BYTES);
			if (!block) {
				return nullptr;
			}
			block->next = name_entry_blocks;
			name_entry_blocks = block;
			name_entry_cursor = (uint8_t *)block + sizeof(NameEntryBlock);
			name_entry_end = (uint8_t *)block + NAME_ENTRY_BLOCK_BYTES;
		}
		slot = name_entry_cursor;
		name_entry_cursor += sizeof(Entry);
	}
	return new (slot) Entry;
#else
	return new (std::nothrow) Entry;
#endif
}

void StringName::_free_entry(Entry *p_entry) {
	p_entry->~Entry();
#if STRING_NAME_ENTRY_BLOCKS
	FreeNameEntry *slot = (FreeNameEntry *)(void *)p_entry;
	slot->next = free_name_entries;
	free_name_entries = slot;
#else
	::operator delete((void *)p_entry);
#endif
}

void StringName::_free_entry_blocks() {
#if STRING_NAME_ENTRY_BLOCKS
	while (name_entry_blocks) {
		NameEntryBlock *block = name_entry_blocks;
		name_entry_blocks = block->next;
		free(block);
	}
	name_entry_cursor = nullptr;
	name_entry_end = nullptr;
	free_name_entries = nullptr;
#endif
}
std::atomic<bool> StringName::configured(false);
std::atomic<bool> StringName::cleaned_up(false);

StringName::Entry::Entry() :
		refcount(1),
		hash(0),
		static_text(nullptr),
		prev(nullptr),
		next(nullptr) {
	static_assert(sizeof(void *) != 8 || sizeof(Entry) == 40, "a name's entry fits the allocator's 48-byte blocks");
}

bool StringName::Entry::take_ref() {
	uint32_t count = refcount.load();
	while (true) {
		if (count == 0 || count + 1 == 0) {
			return false;
		}
		if (refcount.compare_exchange_weak(count, count + 1)) {
			return true;
		}
	}
}

bool StringName::Entry::drop_ref() {
	return refcount.fetch_sub(1) == 1;
}

template <class Equal>
StringName::Entry *StringName::_find_and_ref(uint32_t p_hash, Equal p_equal) {
	for (Entry *e = _table[p_hash & _table_mask]; e; e = e->next) {
		if (e->hash != p_hash || !p_equal(e)) {
			continue;
		}
		// The first entry with this text is the live one: a later one can
		// only be an older entry on its way out. If this one is going too,
		// there is none.
		return e->take_ref() ? e : nullptr;
	}
	return nullptr;
}

StringName::Entry *StringName::_link_new(uint32_t p_hash, const char *p_static_text, const String &p_name_text) {
	if (_entry_count > _table_mask && _table_mask < (1u << STRING_TABLE_MAX_BITS) - 1) {
		_grow_table();
	}
	Entry *e = _alloc_entry();
	if (!e) {
		return nullptr;
	}
	e->static_text = p_static_text;
	e->name_text = p_name_text;
	e->hash = p_hash;
	e->prev = nullptr;
	Entry *&head = _table[p_hash & _table_mask];
	e->next = head;
	if (e->next) {
		e->next->prev = e;
	}
	head = e;
	_entry_count++;
	return e;
}

void StringName::_grow_table() {
	const uint32_t old_len = _table_mask + 1;
	const uint32_t new_len = old_len * 2;
	// calloc reports nothing: the lock is held.
	Entry **grown = (Entry **)calloc(new_len, sizeof(Entry *));
	if (!grown) {
		return; // Longer chains, the same names.
	}
	// Each chain keeps its order (the live entry of a text before an older
	// one on its way out): walk it from the tail, pushing at the heads.
	for (uint32_t i = 0; i < old_len; i++) {
		Entry *tail = _table[i];
		while (tail && tail->next) {
			tail = tail->next;
		}
		for (Entry *e = tail; e;) {
			Entry *prev = e->prev;
			Entry *&head = grown[e->hash & (new_len - 1)];
			e->prev = nullptr;
			e->next = head;
			if (head) {
				head->prev = e;
			}
			head = e;
			e = prev;
		}
	}
	free(_table);
	_table = grown;
	_table_mask = new_len - 1;
}

void StringName::setup() {
	// A second set-up keeps the table it has.
	FAIL_IF(configured);
	const uint32_t len = 1u << STRING_TABLE_BITS;
	_table = (Entry **)calloc(len, sizeof(Entry *));
	FAIL_NULL(_table);
	_table_mask = len - 1;
	_entry_count = 0;
	cleaned_up = false;
	configured = true;
}

void StringName::cleanup() {
	if (!configured) {
		return;
	}

	// The entries are taken off the table under the lock and reported and
	// freed after it: a print handler may intern a name, which takes the
	// lock again (its names go to the now empty table, and go with it).
	// Kept in the table's order: bucket by bucket, each chain from its head.
	Entry *orphans = nullptr;
	Entry **orphans_end = &orphans;
	{
		std::lock_guard<NameTableLock> guard(name_table_lock);
		for (uint32_t i = 0; i <= _table_mask; i++) {
			if (_table[i]) {
				*orphans_end = _table[i];
				Entry *last = _table[i];
				while (last->next) {
					last = last->next;
				}
				orphans_end = &last->next;
				_table[i] = nullptr;
			}
		}
		_entry_count = 0;
	}

	int lost_strings = 0;
	const bool verbose = OS::get_singleton()->is_stdout_verbose();
	while (orphans) {
		Entry *e = orphans;
		orphans = e->next;
		lost_strings++;
		if (verbose) {
			print_line("Orphan StringName: " + e->get_text());
		}
		std::lock_guard<NameTableLock> guard(name_table_lock);
		_free_entry(e);
	}
	if (lost_strings) {
		print_verbose("StringName: " + itos(lost_strings) + " unclaimed string names at exit.");
	}

	{
		std::lock_guard<NameTableLock> guard(name_table_lock);
		for (uint32_t i = 0; i <= _table_mask; i++) {
			while (_table[i]) {
				Entry *e = _table[i];
				_table[i] = e->next;
				_free_entry(e);
			}
		}
		_free_entry_blocks();
		free(_table);
		_table = nullptr;
		_table_mask = 0;
		_entry_count = 0;
		// Names still alive (statics destroyed after this) now point to
		// freed entries: from here on they only forget them.
		configured = false;
		cleaned_up = true;
	}
}

void StringName::unref() {
	if (!configured && cleaned_up) {
		_data = nullptr;
		return;
	}
	FAIL_IF(!configured);

	if (_data && _data->drop_ref()) {
		bool misplaced = false;
		{
			std::lock_guard<NameTableLock> guard(name_table_lock);
			if (_data->prev) {
				_data->prev->next = _data->next;
			} else {
				Entry *&head = _table[_data->hash & _table_mask];
				misplaced = head != _data;
				head = _data->next;
			}
			if (_data->next) {
				_data->next->prev = _data->prev;
			}
			_entry_count--;
			_free_entry(_data);
		}
		// Reported with the lock released: a report handler may intern names.
		if (misplaced) {
			REPORT_ERROR("BUG!");
		}
	}
	_data = nullptr;
}

bool StringName::operator==(const String &p_name) const {
	if (!_data) {
		return p_name.empty();
	}
	return _data->get_text() == p_name;
}

bool StringName::operator==(const char *p_name) const {
	if (!_data) {
		return !p_name || !p_name[0];
	}
	if (!p_name) {
		return false; // A name's text is never empty.
	}
	return _data->get_text() == p_name;
}

bool StringName::operator!=(const String &p_name) const {
	return !(operator==(p_name));
}

void StringName::operator=(const StringName &p_name) {
	if (this == &p_name) {
		return;
	}
	// Most names assigned to are empty (fresh records): those cost no call.
	if (_data) {
		unref();
	}
	// After cleanup the other name's entry is gone: nothing to share.
	if (configured && p_name._data && p_name._data->take_ref()) {
		_data = p_name._data;
	}
}

StringName::StringName(const StringName &p_name) {
	_data = nullptr;
	FAIL_IF(!configured);
	if (p_name._data && p_name._data->take_ref()) {
		_data = p_name._data;
	}
}

StringName::StringName(const char *p_name) {
	_data = nullptr;
	FAIL_IF(!configured);
	if (!p_name || p_name[0] == 0) {
		return;
	}

	{
		std::lock_guard<NameTableLock> guard(name_table_lock);
		uint32_t hash = String::hash(p_name);
		_data = _find_and_ref(hash, [p_name](const Entry *e) {
			return e->static_text ? (e->static_text == p_name || strcmp(e->static_text, p_name) == 0) : e->name_text == p_name;
		});
		if (!_data) {
			_data = _link_new(hash, nullptr, String(p_name));
		}
	}
	// Reported with the lock released: the entry's memory could not be had.
	FAIL_NULL(_data);
}

StringName::StringName(const StaticCString &p_static_string) {
	_data = nullptr;
	FAIL_IF(!configured);
	FAIL_IF(!p_static_string.ptr || !p_static_string.ptr[0]);

	{
		std::lock_guard<NameTableLock> guard(name_table_lock);
		const char *text = p_static_string.ptr;
		uint32_t hash = String::hash(text);
		// The linker merges equal literals, so the entry made over a literal is
		// often found by its very pointer, without reading the text.
		_data = _find_and_ref(hash, [text](const Entry *e) {
			return e->static_text ? (e->static_text == text || strcmp(e->static_text, text) == 0) : e->name_text == text;
		});
		if (!_data) {
			_data = _link_new(hash, text, String());
		}
	}
	// Reported with the lock released: the entry's memory could not be had.
	FAIL_NULL(_data);
}

StringName::StringName(const String &p_name) {
	_data = nullptr;
	FAIL_IF(!configured);
	if (p_name.empty()) {
		return;
	}

	{
		std::lock_guard<NameTableLock> guard(name_table_lock);
		uint32_t hash = p_name.hash();
		// A literal's entry is compared in place, without making its text.
		_data = _find_and_ref(hash, [&p_name](const Entry *e) {
			return e->static_text ? p_name == e->static_text : e->name_text == p_name;
		});
		if (!_data) {
			_data = _link_new(hash, nullptr, p_name);
		}
	}
	// Reported with the lock released: the entry's memory could not be had.
	FAIL_NULL(_data);
}

StringName StringName::search(const char *p_name) {
	FAIL_IF_V(!configured, StringName());
	FAIL_IF_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}

	std::lock_guard<NameTableLock> guard(name_table_lock);
	uint32_t hash = String::hash(p_name);
	return StringName(_find_and_ref(hash, [p_name](const Entry *e) {
		return e->static_text ? strcmp(e->static_text, p_name) == 0 : e->name_text == p_name;
	}));
}

StringName StringName::search(const CharType *p_name) {
	FAIL_IF_V(!configured, StringName());
	FAIL_IF_V(!p_name, StringName());
	if (!p_name[0]) {
		return StringName();
	}

	std::lock_guard<NameTableLock> guard(name_table_lock);
	uint32_t hash = String::hash(p_name);
	return StringName(_find_and_ref(hash, [p_name](const Entry *e) {
		return e->get_text() == p_name;
	}));
}

StringName StringName::search(const String &p_name) {
	FAIL_IF_V(!configured, StringName());
	FAIL_IF_V(p_name == "", StringName());

	std::lock_guard<NameTableLock> guard(name_table_lock);
	uint32_t hash = p_name.hash();
	return StringName(_find_and_ref(hash, [&p_name](const Entry *e) {
		return e->get_text() == p_name;
	}));
}

bool StringName::AlphCompare::operator()(const StringName &l, const StringName &r) const {
	// Both sides as character codes: 8-bit text widened with its sign, wide
	// text as signed 32-bit values; the empty name is the empty text.
	const char *l_static = l._data ? l._data->static_text : "";
	const char *r_static = r._data ? r._data->static_text : "";
	const CharType *l_wide = (l._data && !l_static) ? l._data->name_text.c_str() : nullptr;
	const CharType *r_wide = (r._data && !r_static) ? r._data->name_text.c_str() : nullptr;

	for (int i = 0;; i++) {
		int32_t lc = l_wide ? (int32_t)l_wide[i] : (int32_t)(signed char)l_static[i];
		int32_t rc = r_wide ? (int32_t)r_wide[i] : (int32_t)(signed char)r_static[i];
		if (lc == 0 || rc == 0) {
			// The text that ends first sorts first; equal texts are not less.
			return lc == 0 && rc != 0;
		}
		if (lc != rc) {
			return lc < rc;
		}
	}
}

StringName::StringName() {
	_data = nullptr;
}

StringName _scs_create(const char *p_chr) {
	return (p_chr[0] ? StringName(StaticCString::create(p_chr)) : StringName());
}
