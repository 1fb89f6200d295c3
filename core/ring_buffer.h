#pragma once

#include "core/vector.h"

#include <cstring>

// A ring of 2^p plain (memcpy-able) elements over a growable array; one slot always stays free,
// so it holds at most 2^p - 1. Positions wrap with a mask. A new ring has one
// slot and so no room.
template <typename T>
class RingBuffer {
	Vector<T> data;
	int read_pos = 0;
	int write_pos = 0;
	int size_mask = 0;

	int inc(int &p_var, int p_size) const {
		int ret = p_var;
		p_var = (p_var + p_size) & size_mask;
		return ret;
	}

public:
	int data_left() const { return (write_pos - read_pos) & size_mask; }
	int space_left() const { return size_mask - data_left(); }
	int size() const { return data.size(); }

	// Copies up to p_size elements out (fewer when fewer are queued).
	int read(T *p_buf, int p_size, bool p_advance = true) {
		int left = data_left();
		p_size = MIN(left, p_size);
		int pos = read_pos;
		int to_read = p_size;
		int dst = 0;
		while (to_read) {
			int end = pos + to_read;
			end = MIN(end, size());
			int total = end - pos;
			if (p_buf) {
				memcpy(p_buf + dst, data.ptr() + pos, sizeof(T) * size_t(total));
			}
			to_read -= total;
			dst += total;
			pos = (pos + total) & size_mask;
		}
		if (p_advance) {
			inc(read_pos, p_size);
		}
		return p_size;
	}

	int write(const T &p_v) {
		if (space_left() < 1) {
			return 0;
		}
		data.ptrw()[inc(write_pos, 1)] = p_v;
		return 1;
	}

	// Writes up to p_size elements (fewer when there is less room).
	int write(const T *p_buf, int p_size) {
		int left = space_left();
		p_size = MIN(left, p_size);
		int pos = write_pos;
		int to_write = p_size;
		int src = 0;
		T *w = data.ptrw();
		while (to_write) {
			int end = pos + to_write;
			end = MIN(end, size());
			int total = end - pos;
			memcpy(w + pos, p_buf + src, sizeof(T) * size_t(total));
			to_write -= total;
			src += total;
			pos = (pos + total) & size_mask;
		}
		inc(write_pos, p_size);
		return p_size;
	}

	// Gives back the last p_n elements written.
	int decrease_write(int p_n) {
		p_n = MIN(p_n, data_left());
		inc(write_pos, size_mask + 1 - p_n);
		return p_n;
	}

	// 2^p_power slots. Elements queued are kept when they fit. A ring whose
	// array cannot be had stays as it was.
	[[nodiscard]] Error resize(int p_power) {
		int old_size = size();
		int new_size = 1 << p_power;
		int mask = new_size - 1;
		const Error err = data.resize(new_size);
		if (err != OK) {
			return err;
		}
		if (old_size < new_size && read_pos > write_pos) {
			for (int i = 0; i < write_pos; i++) {
				data.ptrw()[(old_size + i) & mask] = data[i];
			}
			write_pos = (old_size + write_pos) & mask;
		} else {
			read_pos = read_pos & mask;
			write_pos = write_pos & mask;
		}
		size_mask = mask;
		return OK;
	}

	void clear() {
		read_pos = 0;
		write_pos = 0;
	}

	// A ring whose array cannot be had (after a report) keeps no slot, and so
	// takes nothing.
	RingBuffer(int p_power = 0) {
		if (resize(p_power) != OK) {
			size_mask = 0;
		}
	}
};
