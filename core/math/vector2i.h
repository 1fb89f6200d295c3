#pragma once

#include "core/typedefs.h"

#include <stdint.h>

// The integer twin of Vector2, for pixel and cell coordinates.
//
// Division truncates toward zero. A zero divisor has no quotient, so such a
// division answers the default value (0, 0) instead of trapping; INT32_MIN / -1
// wraps to INT32_MIN for the same reason.
struct Vector2i {
	int32_t x = 0;
	int32_t y = 0;

	Vector2i() {}
	Vector2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}

	int32_t &operator[](int p_idx) { return p_idx ? y : x; }
	const int32_t &operator[](int p_idx) const { return p_idx ? y : x; }

	Vector2i operator+(const Vector2i &p_v) const { return Vector2i(x + p_v.x, y + p_v.y); }
	void operator+=(const Vector2i &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	Vector2i operator-(const Vector2i &p_v) const { return Vector2i(x - p_v.x, y - p_v.y); }
	void operator-=(const Vector2i &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	Vector2i operator*(const Vector2i &p_v) const { return Vector2i(x * p_v.x, y * p_v.y); }
	Vector2i operator*(int32_t p_s) const { return Vector2i(x * p_s, y * p_s); }
	void operator*=(int32_t p_s) {
		x *= p_s;
		y *= p_s;
	}
	Vector2i operator/(const Vector2i &p_v) const {
		if (p_v.x == 0 || p_v.y == 0) {
			return Vector2i();
		}
		return Vector2i(_div(x, p_v.x), _div(y, p_v.y));
	}
	Vector2i operator/(int32_t p_s) const {
		if (p_s == 0) {
			return Vector2i();
		}
		return Vector2i(_div(x, p_s), _div(y, p_s));
	}
	void operator/=(int32_t p_s) { *this = *this / p_s; }
	Vector2i operator-() const { return Vector2i(-x, -y); }

	bool operator==(const Vector2i &p_v) const { return x == p_v.x && y == p_v.y; }
	bool operator!=(const Vector2i &p_v) const { return x != p_v.x || y != p_v.y; }

private:
	// A non-zero divisor; -1 is done as a wrapping negation, which the
	// hardware division would trap on for INT32_MIN.
	static int32_t _div(int32_t p_a, int32_t p_b) {
		return p_b == -1 ? (int32_t)(0u - (uint32_t)p_a) : p_a / p_b;
	}
};

