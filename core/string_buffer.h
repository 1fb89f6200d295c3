#pragma once

#include "core/ustring.h"

#include <string.h>

// An append buffer of wide characters that lives in an inline array of
// SHORT_BUFFER_SIZE characters and moves to a heap String only once the text
// outgrows it, so short texts (tokens, identifiers) cost no allocation.
// The text is not kept terminated between appends; reading it writes the 0.
// Belongs to one thread at a time.
template <int SHORT_BUFFER_SIZE = 64>
class StringBuffer {
	wchar_t short_buffer[SHORT_BUFFER_SIZE];
	String buffer;
	int char_count = 0;

	// The current storage, taken for writing: a heap buffer shared with a
	// string returned earlier is copied first.
	wchar_t *current_buffer_ptr() {
		return buffer.empty() ? short_buffer : buffer.ptrw();
	}

	StringBuffer &_append_grown(wchar_t p_char);
	// Room for p_size characters; false (after a report, the text as it
	// was) when the heap array cannot be had, and nothing may be appended.
	bool _reserve(int p_size);

public:
	// Most texts stay in the inline array: one store, in the caller's loop.
	// (A string without a block is empty, so the text is inline.)
	_FORCE_INLINE_ StringBuffer &append(wchar_t p_char) {
		if (likely(char_count + 2 < SHORT_BUFFER_SIZE && !buffer.ptr())) {
			short_buffer[char_count++] = p_char;
			return *this;
		}
		return _append_grown(p_char);
	}
	StringBuffer &append(const String &p_string);
	StringBuffer &append(const char *p_str);
	StringBuffer &append(const wchar_t *p_chars, int p_length);

	// Room for p_size characters, the terminator included.
	StringBuffer &reserve(int p_size);

	String as_string();
	double as_double();
	int64_t as_int();

	// The text so far, not terminated: read in place, it costs no string.
	const wchar_t *ptr() const { return buffer.empty() ? short_buffer : buffer.c_str(); }
	int length() const { return char_count; }
	// Starts again in the inline array (reserve() takes any text shorter than
	// it to be there).
	void clear() {
		if (buffer.ptr()) {
			buffer = String();
		}
		char_count = 0;
	}
};

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::_append_grown(wchar_t p_char) {
	if (!_reserve(char_count + 2)) {
		return *this;
	}
	current_buffer_ptr()[char_count++] = p_char;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(const String &p_string) {
	const wchar_t *src = p_string.c_str();
	int len = 0;
	while (src[len]) {
		len++;
	}
	if (!_reserve(char_count + len + 1)) {
		return *this;
	}
	memcpy(current_buffer_ptr() + char_count, src, len * sizeof(wchar_t));
	char_count += len;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(const char *p_str) {
	const int len = (int)strlen(p_str);
	if (!_reserve(char_count + len + 1)) {
		return *this;
	}
	wchar_t *dst = current_buffer_ptr() + char_count;
	// 8-bit text widens with its sign, as String does with C strings.
	for (int i = 0; i < len; i++) {
		dst[i] = (wchar_t)(signed char)p_str[i];
	}
	char_count += len;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::append(const wchar_t *p_chars, int p_length) {
	if (!_reserve(char_count + p_length + 1)) {
		return *this;
	}
	memcpy(current_buffer_ptr() + char_count, p_chars, p_length * sizeof(wchar_t));
	char_count += p_length;
	return *this;
}

template <int SHORT_BUFFER_SIZE>
StringBuffer<SHORT_BUFFER_SIZE> &StringBuffer<SHORT_BUFFER_SIZE>::reserve(int p_size) {
	_reserve(p_size);
	return *this;
}

template <int SHORT_BUFFER_SIZE>
bool StringBuffer<SHORT_BUFFER_SIZE>::_reserve(int p_size) {
	if (p_size < SHORT_BUFFER_SIZE || p_size < buffer.size()) {
		return true;
	}
	const bool need_copy = char_count > 0 && buffer.empty();
	// Powers of two keep appending amortised constant per character.
	uint32_t size = (uint32_t)p_size - 1;
	size |= size >> 1;
	size |= size >> 2;
	size |= size >> 4;
	size |= size >> 8;
	size |= size >> 16;
	size++;
	FAIL_IF_V(buffer.resize((int)size) != OK, false);
	if (need_copy) {
		memcpy(buffer.ptrw(), short_buffer, char_count * sizeof(wchar_t));
	}
	return true;
}

template <int SHORT_BUFFER_SIZE>
String StringBuffer<SHORT_BUFFER_SIZE>::as_string() {
	current_buffer_ptr()[char_count] = 0;
	if (buffer.empty()) {
		return String(short_buffer);
	}
	// Drop the spare room; the result shares the heap block.
	buffer.resize_shrink(char_count + 1);
	return buffer;
}

template <int SHORT_BUFFER_SIZE>
double StringBuffer<SHORT_BUFFER_SIZE>::as_double() {
	current_buffer_ptr()[char_count] = 0;
	return String::to_double(current_buffer_ptr(), nullptr);
}

template <int SHORT_BUFFER_SIZE>
int64_t StringBuffer<SHORT_BUFFER_SIZE>::as_int() {
	current_buffer_ptr()[char_count] = 0;
	return String::to_int(current_buffer_ptr(), -1);
}
