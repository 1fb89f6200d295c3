#pragma once

// Values for the Bullet server's fuzz targets read from a byte stream. A
// number is two bytes: 0x7FFF NaN, 0x7FFE infinity, 0x7FFD 1e30, 0x7FFC
// -1e30, 0x7FFB 65536, otherwise the signed number / 64. Past the end every
// byte reads 0.

#include "core/math/transform.h"
#include "core/math/vector3.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

struct BulletFuzzInput {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	bool flag() { return byte() & 1; }

	real_t number() {
		const int v = int16_t(byte() | (byte() << 8));
		switch (v) {
			case 0x7FFF: return NAN;
			case 0x7FFE: return INFINITY;
			case 0x7FFD: return 1e30f;
			case 0x7FFC: return -1e30f;
			case 0x7FFB: return 65536;
			default: return real_t(v) / 64;
		}
	}

	Vector3 vector() {
		const real_t x = number();
		const real_t y = number();
		return Vector3(x, y, number());
	}

	// Mostly plain placements; now and then a rotation, a scale or a raw
	// basis.
	Transform transform() {
		Transform t;
		switch (byte() % 4) {
			case 1: {
				const Vector3 axis = vector();
				t.basis = axis.length() > 0 && std::isfinite(axis.length()) ? Basis(axis.normalized(), number()) : Basis();
			} break;
			case 2: t.basis = Basis().scaled(vector()); break;
			case 3: t.basis = Basis(vector(), vector(), vector()); break;
			default: break;
		}
		t.origin = vector();
		return t;
	}
};
