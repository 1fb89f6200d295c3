#pragma once

// Values for the mesh fuzz targets read from a byte stream. A number is two
// bytes: 0x7FFF NaN, 0x7FFE infinity, 0x7FFD -infinity, 0x7FFC 1e30, 0x7FFB
// -0, 0x7FFA the smallest subnormal, otherwise the signed number / 64. Past
// the end every byte reads 0.

#include "core/array.h"
#include "core/color.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tandu_fuzz {

struct MeshFuzzInput {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	MeshFuzzInput(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}

	bool done() const { return pos >= size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
	uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
	// Any int, the extremes among them.
	int any_int() {
		switch (byte() % 8) {
			case 0: return std::numeric_limits<int>::min();
			case 1: return std::numeric_limits<int>::max();
			case 2: return int(u32());
			default: return int(int16_t(u16()));
		}
	}

	real_t number() {
		const int v = int16_t(u16());
		switch (v) {
			case 0x7FFF: return NAN;
			case 0x7FFE: return INFINITY;
			case 0x7FFD: return -INFINITY;
			case 0x7FFC: return 1e30f;
			case 0x7FFB: return -0.0f;
			case 0x7FFA: return std::numeric_limits<float>::denorm_min();
			default: return real_t(v) / 64;
		}
	}

	Vector3 vector3() {
		const real_t x = number();
		const real_t y = number();
		return Vector3(x, y, number());
	}
	Vector2 vector2() {
		const real_t x = number();
		return Vector2(x, number());
	}
	Color color() {
		const real_t r = number();
		const real_t g = number();
		const real_t b = number();
		return Color(r, g, b, number());
	}

	PoolVector<uint8_t> bytes(int p_count) {
		PoolVector<uint8_t> out;
		for (int i = 0; i < p_count && !done(); i++) {
			out.push_back(byte());
		}
		return out;
	}

	// Nil or a pool array of any kind and of up to p_max elements.
	Variant pool_array(int p_max) {
		const uint8_t kind = byte();
		const int count = byte() % (p_max + 1);
		switch (kind % 7) {
			case 0: return Variant();
			case 1: {
				PoolVector<Vector3> a;
				for (int i = 0; i < count; i++) {
					a.push_back(vector3());
				}
				return a;
			}
			case 2: {
				PoolVector<Vector2> a;
				for (int i = 0; i < count; i++) {
					a.push_back(vector2());
				}
				return a;
			}
			case 3: {
				PoolVector<real_t> a;
				for (int i = 0; i < count; i++) {
					a.push_back(number());
				}
				return a;
			}
			case 4: {
				PoolVector<int> a;
				for (int i = 0; i < count; i++) {
					a.push_back(byte() & 128 ? any_int() : int(byte() % 8));
				}
				return a;
			}
			case 5: {
				PoolVector<Color> a;
				for (int i = 0; i < count; i++) {
					a.push_back(color());
				}
				return a;
			}
			default: return Array();
		}
	}
};

} // namespace tandu_fuzz
