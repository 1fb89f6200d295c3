// The one byte layout in which mesh surfaces cross the rendering interface
// and in which mesh files keep them: offsets and strides of a format word,
// packing value arrays into vertex and index buffers, and unpacking them.
// All multi-byte values are little-endian, as the buffers are written on
// little-endian machines only.

#include "servers/visual_server.h"

#include "core/error_macros.h"

#include <cstdint>
#include <cstring>

// Vertex positions inside this bound are treated as one point when a box is
// started: its first vertex gets this size on each axis.
static const float BOX_START_SIZE = 0.00001;
// Index entries are 16-bit up to this vertex count, 32-bit beyond.
static const int MAX_16_BIT_INDEX_VERTICES = 65535;
// Bone indices above this need the 16-bit bone layout.
static const int MAX_8_BIT_BONE = 255;

// Half-precision packing that cuts the mantissa instead of rounding, as the
// saved meshes were written with it: overflow becomes infinity (NaN keeps a
// NaN), anything below the smallest normal half becomes +0.
static uint16_t _float_to_half(float p_value) {
	// The bits are copied with memcpy because reading a float through an integer pointer would
	// break the aliasing rules.
	uint32_t x;
	memcpy(&x, &p_value, 4);
	// The sign moves from bit 31 to bit 15, where a half keeps it.
	const uint32_t sign = (x >> 16) & 0x8000;
	const uint32_t exponent = (x >> 23) & 0xFF;
	const uint32_t mantissa = x & 0x7FFFFF;
	// A biased exponent of 143 means 2 to the 16th, so values from 65536 up become infinity. Just
	// below that, the cut mantissa gives 65504, the largest finite half.
	if (exponent >= 143) {
		return uint16_t(sign | 0x7C00 | ((exponent == 255 && mantissa) ? 0x3FF : 0));
	}
	// Exponent 113 is 2 to the -14th, the smallest normal half. Anything under it returns plain 0,
	// so the sign is lost too and -0.0 comes back as +0.
	if (exponent <= 112) {
		return 0;
	}
	// The biases are 127 and 15, hence the 112. For 1.5 the exponent is 127 and the mantissa
	// 0x400000, which gives 15 << 10 plus 0x200, or 0x3E00.
	return uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

// Widens a half exactly, since a float can hold every half value. It also handles subnormal
// halves, which _float_to_half does not produce but a loaded buffer may contain.
static float _half_to_float(uint16_t p_half) {
	const uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;
	uint32_t x;
	if (exponent == 0) {
		if (mantissa == 0) {
			x = sign;
		} else {
			// A subnormal half is a normal float: shift the mantissa up
			// until its leading bit becomes the implicit one.
			exponent = 113;
			// For 0x0200 one shift reaches 0x400 and leaves exponent 112, which is 2 to the -15th.
			// The smallest half, 0x0001, takes ten shifts and ends at 103, or 2 to the -24th. The
			// loop ends because a zero mantissa was handled above.
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				exponent--;
			}
			x = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
		}
	} else if (exponent == 31) {
		// A zero mantissa stays infinity and a non-zero one stays NaN, so both special results of
		// the packing survive the way back.
		x = sign | 0x7F800000 | (mantissa << 13);
	} else {
		x = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &x, 4);
	return f;
}

// A unit value in -1..1 as a signed byte of 127ths.
static int8_t _snorm8(float p_value) {
	// The product is capped before the cast because converting an out-of-range double to an
	// integer is undefined. The cast cuts toward zero: 0.5 gives 63.5 and is stored as 63, and
	// -0.5 as -63. An input of -1 is stored as -127; -128 needs an input below about -1.
	const double v = MIN(double(p_value) * 127.0, 127.0);
	if (v < -128.0) {
		return -128;
	}
	return int8_t(int(v));
}

// A colour channel in 0..1 as an unsigned byte of 255ths.
static uint8_t _unorm8(float p_value) {
	// The first clamp only brings the value into int range, and the second sets the real limits
	// after the cut. So 0.5 becomes 127, 1.0 becomes 255 and -0.2 becomes 0.
	const double v = CLAMP(double(p_value) * 255.0, -1.0, 256.0);
	return uint8_t(CLAMP(int(v), 0, 255));
}

// A weight in 0..1 as an unsigned 16-bit value of 65535ths.
static uint16_t _unorm16(float p_value) {
	// As with the bytes, the fraction is cut: 0.5 gives 32767.5 and is stored as 32767. Limits on
	// both sides keep the cast within 16 bits.
	const double v = MIN(double(p_value) * 65535.0, 65535.0);
	if (v < 0) {
		return 0;
	}
	return uint16_t(v);
}

// Copying bytes lets the destination have any alignment, which a direct 16-bit store would not.
// The byte order is that of the running machine.
static void _write_u16(uint8_t *p_dst, uint16_t p_value) {
	memcpy(p_dst, &p_value, 2);
}

static uint16_t _read_u16(const uint8_t *p_src) {
	uint16_t v;
	memcpy(&v, p_src, 2);
	return v;
}

// Element size in a vertex record of each vertex kind under a format word.
static uint32_t _element_size(int p_kind, uint32_t p_format) {
	// Each size here is a multiple of four, so every offset summed from them stays 4-byte aligned.
	// The packing and unpacking code writes and reads exactly these sizes, so a change here has to
	// be made in both of them too.
	switch (p_kind) {
		case DodazoRuzudu::ARRAY_VERTEX:
			if (p_format & DodazoRuzudu::ARRAY_FLAG_USE_2D_VERTICES) {
				return (p_format & DodazoRuzudu::ARRAY_COMPRESS_VERTEX) ? 4 : 8;
			}
			// Compressed 3D positions take four halves, not three; the fourth is filler that keeps
			// the record aligned.
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_VERTEX) ? 8 : 12;
		case DodazoRuzudu::ARRAY_NORMAL:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_NORMAL) ? 4 : 12;
		case DodazoRuzudu::ARRAY_TANGENT:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_TANGENT) ? 4 : 16;
		case DodazoRuzudu::ARRAY_COLOR:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_COLOR) ? 4 : 16;
		case DodazoRuzudu::ARRAY_TEX_UV:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_TEX_UV) ? 4 : 8;
		case DodazoRuzudu::ARRAY_TEX_UV2:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_TEX_UV2) ? 4 : 8;
		case DodazoRuzudu::ARRAY_BONES:
			// Each vertex has four bone slots, of one or two bytes each.
			return (p_format & DodazoRuzudu::ARRAY_FLAG_USE_16_BIT_BONES) ? 8 : 4;
		case DodazoRuzudu::ARRAY_WEIGHTS:
			return (p_format & DodazoRuzudu::ARRAY_COMPRESS_WEIGHTS) ? 8 : 16;
	}
	// Kinds without vertex data, the index kind among them, add nothing to the record.
	return 0;
}

// The layout rule shared by the interface's three operations, by packing and
// by unpacking: r_offsets gets each present vertex kind's offset (0 for an
// absent kind) and, for the index kind, the index entry size.
static uint32_t _make_offsets(uint32_t p_format, int p_vertex_len, int p_index_len, uint32_t *r_offsets) {
	// The running total is both the next kind's offset and, at the end, the stride. With plain 3D
	// positions (12 bytes), compressed normals (4) and compressed UVs (4), the offsets are 0, 12
	// and 16 and the stride is 20.
	uint32_t total = 0;
	for (int i = 0; i < DodazoRuzudu::ARRAY_MAX; i++) {
		r_offsets[i] = 0;
		if (!(p_format & (1 << i))) {
			continue;
		}
		// Indices live in their own buffer, so they do not widen the vertex record. The loop ends
		// at this kind in both branches, and entries of any later kind would stay unset.
		if (i == DodazoRuzudu::ARRAY_INDEX) {
			// The index bit without an index count is reported, but the stride summed so far is
			// still returned. The index entry then holds that stride instead of an entry size.
			if (p_index_len <= 0) {
				REPORT_ERROR("index_array_len==NO_INDEX_ARRAY");
				r_offsets[i] = total;
				break;
			}
			// 65535 vertices still use two bytes and 65536 use four. The highest index in a 16-bit
			// buffer is therefore 65534, and 0xFFFF is not used. The same test is repeated in the
			// packing and the unpacking and must match this one.
			r_offsets[i] = p_vertex_len > MAX_16_BIT_INDEX_VERTICES ? 4 : 2;
			return total;
		}
		r_offsets[i] = total;
		total += _element_size(i, p_format);
	}
	return total;
}

// The caller's p_offsets must have room for ARRAY_MAX entries. The return value is the vertex
// stride in bytes.
uint32_t DodazoRuzudu::mesh_surface_make_offsets_from_format(uint32_t p_format, int p_vertex_count, int p_index_count, uint32_t *p_offsets) const {
	return _make_offsets(p_format, p_vertex_count, p_index_count, p_offsets);
}

uint32_t DodazoRuzudu::mesh_surface_get_format_offset(uint32_t p_format, int p_vertex_count, int p_index_count, int p_array_index) const {
	// Mended: a kind outside the table would read past it.
	FAIL_INDEX_V(p_array_index, ARRAY_MAX, 0);
	// The whole table is built to read one entry, since an offset depends on the kinds before it.
	// For the index kind the answer is an entry size, not an offset, and an absent kind gives 0,
	// which is also the offset of the first present kind.
	uint32_t offsets[ARRAY_MAX];
	mesh_surface_make_offsets_from_format(p_format, p_vertex_count, p_index_count, offsets);
	return offsets[p_array_index];
}

uint32_t DodazoRuzudu::mesh_surface_get_format_stride(uint32_t p_format, int p_vertex_count, int p_index_count) const {
	// The offsets are thrown away; only the returned total is wanted.
	uint32_t offsets[ARRAY_MAX];
	return mesh_surface_make_offsets_from_format(p_format, p_vertex_count, p_index_count, offsets);
}

// Array readers that accept the alternatives the packing allows.
static PoolVector<Vector3> _read_vector3s(const Variant &p_value) {
	// 2D positions gain a z of 0, so code that needs 3D points, such as the bone boxes, can take
	// either type.
	if (p_value.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		PoolVector<Vector2> src = p_value;
		PoolVector<Vector3> dst;
		FAIL_IF_V(dst.resize(src.size()) != OK, PoolVector<Vector3>());
		PoolVector<Vector2>::Read r = src.read();
		PoolVector<Vector3>::Write w = dst.write();
		for (int i = 0; i < src.size(); i++) {
			w[i] = Vector3(r[i].x, r[i].y, 0);
		}
		return dst;
	}
	// Other types go through the Variant's own conversion, so callers that must insist on a type
	// check it beforehand.
	return p_value;
}

static PoolVector<Vector2> _read_vector2s(const Variant &p_value) {
	// The reverse case: z is dropped, which lets 3D arrays serve as UVs or as 2D positions.
	if (p_value.get_type() == Variant::POOL_VECTOR3_ARRAY) {
		PoolVector<Vector3> src = p_value;
		PoolVector<Vector2> dst;
		FAIL_IF_V(dst.resize(src.size()) != OK, PoolVector<Vector2>());
		PoolVector<Vector3>::Read r = src.read();
		PoolVector<Vector2>::Write w = dst.write();
		for (int i = 0; i < src.size(); i++) {
			w[i] = Vector2(r[i].x, r[i].y);
		}
		return dst;
	}
	return p_value;
}

static PoolVector<int> _read_ints(const Variant &p_value) {
	// Bone indices may arrive as floats; the fraction is cut, so 2.9 becomes 2.
	if (p_value.get_type() == Variant::POOL_REAL_ARRAY) {
		PoolVector<float> src = p_value;
		PoolVector<int> dst;
		FAIL_IF_V(dst.resize(src.size()) != OK, PoolVector<int>());
		PoolVector<float>::Read r = src.read();
		PoolVector<int>::Write w = dst.write();
		for (int i = 0; i < src.size(); i++) {
			w[i] = int(r[i]);
		}
		return dst;
	}
	return p_value;
}

// Grows a box to hold a point (the box's size kept as end minus start).
static _FORCE_INLINE_ void _expand_box(AABB &r_box, const Vector3 &p_point) {
	// The end corner is taken before the position changes, because the size is relative to the
	// position. A box from 0 to 1 grown to hold -2 gets start -2, end 1 and size 3; with the old
	// size kept, its end would slip to -1.
	const Vector3 end = r_box.position + r_box.size;
	const Vector3 start(MIN(r_box.position.x, p_point.x), MIN(r_box.position.y, p_point.y), MIN(r_box.position.z, p_point.z));
	r_box.position = start;
	r_box.size = Vector3(MAX(end.x, p_point.x), MAX(end.y, p_point.y), MAX(end.z, p_point.z)) - start;
}

// Packs one set of arrays into buffers the caller has already sized: p_stride times
// p_vertex_array_len bytes for vertices and the matching entry size for indices. Records are
// interleaved, so each kind is written at vertex times stride plus its offset. It runs once for
// the surface and once per blend shape, with r_bone_aabb carried between the calls. An error may
// leave the buffers partly filled, and the caller then drops them.
Error DodazoRuzudu::_surface_set_data(Array p_arrays, uint32_t p_format, uint32_t *p_offsets, uint32_t p_stride, PoolVector<uint8_t> &r_vertex_array, int p_vertex_array_len, PoolVector<uint8_t> &r_index_array, int p_index_array_len, AABB &r_aabb, Vector<AABB> &r_bone_aabb) {
	PoolVector<uint8_t>::Write vw = r_vertex_array.write();
	PoolVector<uint8_t>::Write iw;
	// Blend shapes pass an empty index buffer, in which case no write access is taken and iw stays
	// unset. The index case refuses a zero count before it would use iw.
	if (r_index_array.size()) {
		iw = r_index_array.write();
	}
	uint8_t *vertices = vw.ptr();
	// Tracks the highest bone index as stored, after masking or clamping, to size the bone boxes
	// below.
	int max_bone = 0;

	for (int ai = 0; ai < ARRAY_MAX; ai++) {
		if (!(p_format & (1 << ai))) {
			continue;
		}
		const uint32_t offset = p_offsets[ai];

		switch (ai) {
			case ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> array = _read_vector2s(p_arrays[ai]);
					FAIL_IF_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector2>::Read r = array.read();
					Rect2 box;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *dst = &vertices[i * p_stride + offset];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							_write_u16(dst, _float_to_half(r[i].x));
							_write_u16(dst + 2, _float_to_half(r[i].y));
						} else {
							memcpy(dst, &r[i].x, 4);
							memcpy(dst + 4, &r[i].y, 4);
						}
						// The first vertex starts the box, so that the origin is not drawn into it
						// by a default box. The tiny start size keeps a one-vertex surface from
						// having a box with no extent in x and y.
						if (i == 0) {
							box = Rect2(r[i], Vector2(BOX_START_SIZE, BOX_START_SIZE));
						} else {
							box.expand_to(r[i]);
						}
					}
					// A 2D surface gets a flat box at z 0 with no depth.
					r_aabb = AABB(Vector3(box.position.x, box.position.y, 0), Vector3(box.size.x, box.size.y, 0));
				} else {
					PoolVector<Vector3> array = _read_vector3s(p_arrays[ai]);
					FAIL_IF_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
					PoolVector<Vector3>::Read r = array.read();
					AABB box;
					for (int i = 0; i < p_vertex_array_len; i++) {
						uint8_t *dst = &vertices[i * p_stride + offset];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							_write_u16(dst, _float_to_half(r[i].x));
							_write_u16(dst + 2, _float_to_half(r[i].y));
							_write_u16(dst + 4, _float_to_half(r[i].z));
							// 0x3C00 is 1.0 as a half. It fills the fourth component, so
							// compressed positions read as four halves have w equal to 1.
							_write_u16(dst + 6, 0x3C00);
						} else {
							memcpy(dst, &r[i].x, 4);
							memcpy(dst + 4, &r[i].y, 4);
							memcpy(dst + 8, &r[i].z, 4);
						}
						if (i == 0) {
							box = AABB(r[i], Vector3(BOX_START_SIZE, BOX_START_SIZE, BOX_START_SIZE));
						} else {
							_expand_box(box, r[i]);
						}
					}
					r_aabb = box;
				}
			} break;
			case ARRAY_NORMAL: {
				// Unlike positions, this kind must have the exact array type; nothing is
				// converted.
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector3> array = p_arrays[ai];
				FAIL_IF_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector3>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					if (p_format & ARRAY_COMPRESS_NORMAL) {
						// The fourth byte is filler that brings three components up to the 4-byte
						// element size.
						const int8_t packed[4] = { _snorm8(r[i].x), _snorm8(r[i].y), _snorm8(r[i].z), 0 };
						memcpy(dst, packed, 4);
					} else {
						memcpy(dst, &r[i].x, 4);
						memcpy(dst + 4, &r[i].y, 4);
						memcpy(dst + 8, &r[i].z, 4);
					}
				}
			} break;
			case ARRAY_TANGENT: {
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<float> array = p_arrays[ai];
				// Tangents are a flat float array with four values per vertex, so 10 vertices need
				// 40 floats.
				FAIL_IF_V(array.size() != p_vertex_array_len * 4, ERR_INVALID_PARAMETER);
				PoolVector<float>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					const float *src = &r[i * 4];
					if (p_format & ARRAY_COMPRESS_TANGENT) {
						const int8_t packed[4] = { _snorm8(src[0]), _snorm8(src[1]), _snorm8(src[2]), _snorm8(src[3]) };
						memcpy(dst, packed, 4);
					} else {
						memcpy(dst, src, 16);
					}
				}
			} break;
			case ARRAY_COLOR: {
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_COLOR_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Color> array = p_arrays[ai];
				FAIL_IF_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Color>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						const uint8_t packed[4] = { _unorm8(r[i].r), _unorm8(r[i].g), _unorm8(r[i].b), _unorm8(r[i].a) };
						memcpy(dst, packed, 4);
					} else {
						const float values[4] = { r[i].r, r[i].g, r[i].b, r[i].a };
						memcpy(dst, values, 16);
					}
				}
			} break;
			case ARRAY_TEX_UV:
			case ARRAY_TEX_UV2: {
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY && p_arrays[ai].get_type() != Variant::POOL_VECTOR2_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<Vector2> array = _read_vector2s(p_arrays[ai]);
				FAIL_IF_V(array.size() != p_vertex_array_len, ERR_INVALID_PARAMETER);
				PoolVector<Vector2>::Read r = array.read();
				// The two UV sets share one layout and differ only in offset and in which flag
				// compresses them.
				const bool compress = p_format & (ai == ARRAY_TEX_UV ? ARRAY_COMPRESS_TEX_UV : ARRAY_COMPRESS_TEX_UV2);
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					if (compress) {
						_write_u16(dst, _float_to_half(r[i].x));
						_write_u16(dst + 2, _float_to_half(r[i].y));
					} else {
						memcpy(dst, &r[i].x, 4);
						memcpy(dst + 4, &r[i].y, 4);
					}
				}
			} break;
			case ARRAY_BONES: {
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY && p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> array = _read_ints(p_arrays[ai]);
				// Bones, like weights, come as a flat array of ARRAY_WEIGHTS_SIZE entries per
				// vertex.
				FAIL_IF_V(array.size() != p_vertex_array_len * DodazoRuzudu::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
						const int bone = r[i * ARRAY_WEIGHTS_SIZE + j];
						int stored;
						if (p_format & ARRAY_FLAG_USE_16_BIT_BONES) {
							// The wide layout keeps the low 16 bits, so 65537 is stored as 1. The
							// narrow one clamps instead, so 300 is stored as 255 and -1 as 0.
							stored = bone & 0xFFFF;
							_write_u16(dst + j * 2, uint16_t(stored));
						} else {
							stored = CLAMP(bone, 0, MAX_8_BIT_BONE);
							dst[j] = uint8_t(stored);
						}
						max_bone = MAX(max_bone, stored);
					}
				}
			} break;
			case ARRAY_WEIGHTS: {
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_REAL_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<float> array = p_arrays[ai];
				FAIL_IF_V(array.size() != p_vertex_array_len * DodazoRuzudu::ARRAY_WEIGHTS_SIZE, ERR_INVALID_PARAMETER);
				PoolVector<float>::Read r = array.read();
				for (int i = 0; i < p_vertex_array_len; i++) {
					uint8_t *dst = &vertices[i * p_stride + offset];
					const float *src = &r[i * ARRAY_WEIGHTS_SIZE];
					if (p_format & ARRAY_COMPRESS_WEIGHTS) {
						for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
							_write_u16(dst + j * 2, _unorm16(src[j]));
						}
					} else {
						memcpy(dst, src, 16);
					}
				}
			} break;
			case ARRAY_INDEX: {
				// The index bit may only be set together with a positive count. Blend shapes have
				// the bit cleared before they come here, since they reuse the surface's indices.
				FAIL_IF_V(p_index_array_len <= 0, ERR_INVALID_DATA);
				FAIL_IF_V(p_arrays[ai].get_type() != Variant::POOL_INT_ARRAY, ERR_INVALID_PARAMETER);
				PoolVector<int> indices = p_arrays[ai];
				FAIL_IF_V(indices.size() == 0, ERR_INVALID_PARAMETER);
				FAIL_IF_V(indices.size() != p_index_array_len, ERR_INVALID_PARAMETER);
				PoolVector<int>::Read r = indices.read();
				uint8_t *dst = iw.ptr();
				for (int i = 0; i < p_index_array_len; i++) {
					// Mended: an index past the vertices would make the GPU
					// read outside the vertex buffer.
					FAIL_INDEX_V(r[i], p_vertex_array_len, ERR_INVALID_DATA);
					// This must pick the same width as _make_offsets and as the buffer size
					// computed by the caller, or entries would run past the buffer or be read back
					// at the wrong width.
					if (p_vertex_array_len <= MAX_16_BIT_INDEX_VERTICES) {
						_write_u16(dst + i * 2, uint16_t(r[i]));
					} else {
						const uint32_t v = r[i];
						memcpy(dst + i * 4, &v, 4);
					}
				}
			} break;
		}
	}

	if (p_format & ARRAY_FORMAT_BONES) {
		// Boxes are indexed by bone number, so a highest bone of 3 needs four boxes.
		const int total_bones = max_bone + 1;
		// An empty list marks the pass that starts the boxes. A later blend shape pass finds boxes
		// already there and grows them instead.
		const bool first = r_bone_aabb.size() == 0;
		FAIL_IF_V(r_bone_aabb.resize(total_bones) != OK, ERR_OUT_OF_MEMORY);
		if (first) {
			for (int i = 0; i < total_bones; i++) {
				// A negative size marks a bone that no vertex has touched yet, which the loop
				// below tests. Bones left untouched keep this mark in the list passed to
				// mesh_add_surface.
				r_bone_aabb.ptrw()[i].size = Vector3(-1, -1, -1);
			}
		}

		PoolVector<Vector3> positions = _read_vector3s(p_arrays[ARRAY_VERTEX]);
		PoolVector<int> bones = _read_ints(p_arrays[ARRAY_BONES]);
		PoolVector<float> weights = p_arrays[ARRAY_WEIGHTS];
		bool any_valid = false;
		// Boxes are built only if each position has its full set of bones and weights. Otherwise
		// the surface is still packed, just without growing any box.
		if (positions.size() && bones.size() == positions.size() * ARRAY_WEIGHTS_SIZE && weights.size() == bones.size()) {
			PoolVector<Vector3>::Read rv = positions.read();
			PoolVector<int>::Read rb = bones.read();
			PoolVector<float>::Read rw = weights.read();
			AABB *boxes = r_bone_aabb.ptrw();
			for (int i = 0; i < positions.size(); i++) {
				for (int j = 0; j < ARRAY_WEIGHTS_SIZE; j++) {
					const int idx = rb[i * ARRAY_WEIGHTS_SIZE + j];
					// Unused slots often name bone 0 with weight 0. Counting them would stretch
					// that bone's box over vertices it does not move. With bones 5, 0, 0, 0 and
					// weights 1, 0, 0, 0 only box 5 grows.
					if (rw[i * ARRAY_WEIGHTS_SIZE + j] == 0) {
						continue;
					}
					// The raw index is tested, not the stored one. A bone that was masked or
					// clamped while packing lies outside the list, so the surface is refused if
					// that bone carries weight.
					FAIL_INDEX_V(idx, total_bones, ERR_INVALID_DATA);
					if (boxes[idx].size.x < 0) {
						boxes[idx] = AABB(rv[i], Vector3(BOX_START_SIZE, BOX_START_SIZE, BOX_START_SIZE));
						any_valid = true;
					} else {
						_expand_box(boxes[idx], rv[i]);
					}
				}
			}
		}
		// On the first pass, no started box means no bone has weight, and the list is emptied so
		// that it reads as having no bone boxes. Later passes may well start none, because the
		// boxes already exist, so they are left alone.
		if (!any_valid && first) {
			r_bone_aabb.clear();
		}
	}
	return OK;
}

// Works out the format word from the arrays given, sizes the buffers, packs the surface and its
// blend shapes with one shared layout, and passes the result to mesh_add_surface. Any failed check
// returns before that call, so the mesh gets no partial surface.
void DodazoRuzudu::mesh_add_surface_from_arrays(RID p_mesh, PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_format) {
	FAIL_INDEX(p_primitive, DodazoRuzudu::PRIMITIVE_MAX);
	// The slot number is the array kind, and a nil slot means the kind is absent, so the list must
	// have its full length even for a surface with positions only.
	FAIL_IF(p_arrays.size() != DodazoRuzudu::ARRAY_MAX);

	uint32_t format = 0;
	int array_len = 0;
	int index_array_len = 0;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL) {
			continue;
		}
		format |= 1 << i;
		if (i == ARRAY_VERTEX) {
			// The position count becomes the vertex count that each other vertex array is measured
			// against.
			array_len = _read_vector3s(p_arrays[i]).size();
			FAIL_IF(array_len == 0);
		} else if (i == ARRAY_INDEX) {
			index_array_len = PoolVector<int>(p_arrays[i]).size();
		}
	}
	FAIL_IF((format & DodazoRuzudu::ARRAY_FORMAT_VERTEX) == 0);

	for (int i = 0; i < p_blend_shapes.size(); i++) {
		const Array shape = p_blend_shapes[i];
		// A shape is packed with the surface's offsets and stride, so it must have exactly the
		// same vertex kinds. The mask keeps the bits below the index bit, which means a shape that
		// brings its own index array is refused.
		uint32_t bsformat = 0;
		for (int j = 0; j < shape.size(); j++) {
			if (shape[j].get_type() != Variant::NIL) {
				bsformat |= 1 << j;
			}
		}
		FAIL_IF((bsformat) != (format & (DodazoRuzudu::ARRAY_FORMAT_INDEX - 1)));
	}

	// The layout follows the arrays where they decide: 2D positions, and
	// 16-bit bones only when an index needs them.
	uint32_t compress = p_compress_format;
	if (format & ARRAY_FORMAT_VERTEX) {
		const Variant::Type type = p_arrays[ARRAY_VERTEX].get_type();
		if (type == Variant::POOL_VECTOR2_ARRAY) {
			// The type of the position array overrides the caller's flag in both directions.
			compress |= ARRAY_FLAG_USE_2D_VERTICES;
		} else if (type == Variant::POOL_VECTOR3_ARRAY) {
			compress &= ~uint32_t(ARRAY_FLAG_USE_2D_VERTICES);
		}
	}
	if (format & ARRAY_FORMAT_BONES) {
		PoolVector<int> bones = _read_ints(p_arrays[ARRAY_BONES]);
		int max_bone = 0;
		PoolVector<int>::Read r = bones.read();
		for (int i = 0; i < bones.size(); i++) {
			max_bone = MAX(max_bone, r[i]);
		}
		// A highest bone of 255 still fits the 4-byte layout; 256 switches every vertex to 8
		// bytes. The caller's own flag is replaced either way.
		if (max_bone > MAX_8_BIT_BONE) {
			compress |= ARRAY_FLAG_USE_16_BIT_BONES;
		} else {
			compress &= ~uint32_t(ARRAY_FLAG_USE_16_BIT_BONES);
		}
	}
	// The low nine bits say which kinds are present and come only from the arrays. The caller's
	// word supplies just the flags above them, so it cannot claim a kind that was not given.
	format |= compress & ~uint32_t(0x1FF);

	uint32_t offsets[ARRAY_MAX];
	const uint32_t stride = _make_offsets(format, array_len, index_array_len, offsets);
	// Zero when there are no indices, which leaves the index buffer empty.
	const int index_size = index_array_len > 0 ? (array_len > MAX_16_BIT_INDEX_VERTICES ? 4 : 2) : 0;

	// The buffers' sizes are ints; the arrays may be past what they count.
	FAIL_IF(uint64_t(stride) * uint64_t(array_len) > uint64_t(INT32_MAX) || int64_t(index_size) * index_array_len > INT32_MAX);
	PoolVector<uint8_t> vertex_array;
	// The product fits an int because of the 64-bit test above. With a stride of 32, 67108864
	// vertices would make exactly 2147483648 bytes and are refused, while one vertex fewer passes.
	FAIL_IF(vertex_array.resize(int(stride) * array_len) != OK);
	PoolVector<uint8_t> index_array;
	FAIL_IF(index_array.resize(index_size * index_array_len) != OK);

	AABB aabb;
	Vector<AABB> bone_aabb;
	Error err = _surface_set_data(p_arrays, format, offsets, stride, vertex_array, array_len, index_array, index_array_len, aabb, bone_aabb);
	FAIL_IF(err != OK);

	Vector<PoolVector<uint8_t>> blend_shape_data;
	for (int i = 0; i < p_blend_shapes.size(); i++) {
		PoolVector<uint8_t> vertex_array_shape;
		FAIL_IF(vertex_array_shape.resize(int(stride) * array_len) != OK);
		PoolVector<uint8_t> no_index;
		AABB shape_aabb;
		// The index bit is cleared and an empty index buffer passed, but the offsets and stride
		// are those of the surface, so every shape buffer has the same layout and size as the main
		// one. The bone boxes go in again and grow to take in the shape's positions.
		Error err2 = _surface_set_data(p_blend_shapes[i], format & ~uint32_t(ARRAY_FORMAT_INDEX), offsets, stride, vertex_array_shape, array_len, no_index, 0, shape_aabb, bone_aabb);
		// The surface's box is widened to cover the shape's own positions as well.
		aabb.merge_with(shape_aabb);
		FAIL_IF(err2 != OK);
		blend_shape_data.push_back(vertex_array_shape);
	}

	// The offsets are not handed on. A reader rebuilds them from the format word and the two
	// counts, which is why the layout rule must give the same answer for both directions.
	mesh_add_surface(p_mesh, format, p_primitive, vertex_array, array_len, index_array, index_array_len, aabb, blend_shape_data, bone_aabb);
}

// The reverse of _surface_set_data: rebuilds the list of arrays from the buffers, with one slot
// per kind. Compressed values come back as the nearest stored step, so a packed and unpacked array
// can differ slightly from the original.
Array DodazoRuzudu::_get_array_from_surface(uint32_t p_format, PoolVector<uint8_t> p_vertex_data, int p_vertex_len, PoolVector<uint8_t> p_index_data, int p_index_len) const {
	uint32_t offsets[ARRAY_MAX];
	const uint32_t stride = _make_offsets(p_format, p_vertex_len, p_index_len, offsets);

	// Mended: mesh files carry these buffers, so their sizes are checked
	// against the format and counts before anything is read.
	FAIL_IF_V(p_vertex_len < 0 || p_index_len < 0, Array());
	// The product is taken in 64 bits so that a large count cannot wrap and pass the test. Extra
	// bytes at the end are accepted.
	FAIL_IF_V(uint64_t(p_vertex_data.size()) < uint64_t(stride) * uint64_t(p_vertex_len), Array());
	// An index bit with a zero count is treated as having no indices, so the index buffer is not
	// read.
	const bool has_index = (p_format & ARRAY_FORMAT_INDEX) && p_index_len > 0;
	const uint32_t index_size = p_vertex_len > MAX_16_BIT_INDEX_VERTICES ? 4 : 2;
	FAIL_IF_V(has_index && uint64_t(p_index_data.size()) < uint64_t(index_size) * uint64_t(p_index_len), Array());

	// Slots of absent kinds stay nil, the same convention mesh_add_surface_from_arrays uses.
	Array ret;
	FAIL_IF_V(ret.resize(ARRAY_MAX) != OK, Array());
	PoolVector<uint8_t>::Read rv = p_vertex_data.read();
	const uint8_t *vertices = rv.ptr();

	for (int i = 0; i < ARRAY_MAX; i++) {
		if (!(p_format & (1 << i))) {
			continue;
		}
		const uint32_t offset = offsets[i];

		switch (i) {
			case ARRAY_VERTEX: {
				if (p_format & ARRAY_FLAG_USE_2D_VERTICES) {
					PoolVector<Vector2> arr;
					FAIL_IF_V(arr.resize(p_vertex_len) != OK, Array());
					PoolVector<Vector2>::Write w = arr.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *src = &vertices[j * stride + offset];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							// Halves cut on packing show here: 0.1 was stored as 0x2E66 and comes
							// back as about 0.09998.
							w[j] = Vector2(_half_to_float(_read_u16(src)), _half_to_float(_read_u16(src + 2)));
						} else {
							memcpy(&w[j].x, src, 4);
							memcpy(&w[j].y, src + 4, 4);
						}
					}
					// Write access is given up before the array is shared with the result. The
					// other kinds follow the same order.
					w = PoolVector<Vector2>::Write();
					ret[i] = arr;
				} else {
					PoolVector<Vector3> arr;
					FAIL_IF_V(arr.resize(p_vertex_len) != OK, Array());
					PoolVector<Vector3>::Write w = arr.write();
					for (int j = 0; j < p_vertex_len; j++) {
						const uint8_t *src = &vertices[j * stride + offset];
						if (p_format & ARRAY_COMPRESS_VERTEX) {
							// The fourth half, the filler, is skipped.
							w[j] = Vector3(_half_to_float(_read_u16(src)), _half_to_float(_read_u16(src + 2)), _half_to_float(_read_u16(src + 4)));
						} else {
							memcpy(&w[j].x, src, 4);
							memcpy(&w[j].y, src + 4, 4);
							memcpy(&w[j].z, src + 8, 4);
						}
					}
					w = PoolVector<Vector3>::Write();
					ret[i] = arr;
				}
			} break;
			case ARRAY_NORMAL: {
				PoolVector<Vector3> arr;
				FAIL_IF_V(arr.resize(p_vertex_len) != OK, Array());
				PoolVector<Vector3>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					if (p_format & ARRAY_COMPRESS_NORMAL) {
						const float scale = 1.0f / 127.0f;
						// The bytes are read as unsigned, so the cast is what restores negative
						// values: 0x81 is -127 and gives -1, where without it the result would be
						// above 1. A stored 63 gives about 0.496.
						w[j] = Vector3(int8_t(src[0]) * scale, int8_t(src[1]) * scale, int8_t(src[2]) * scale);
					} else {
						memcpy(&w[j].x, src, 4);
						memcpy(&w[j].y, src + 4, 4);
						memcpy(&w[j].z, src + 8, 4);
					}
				}
				w = PoolVector<Vector3>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_TANGENT: {
				PoolVector<float> arr;
				FAIL_IF_V(arr.resize(p_vertex_len * 4) != OK, Array());
				PoolVector<float>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					if (p_format & ARRAY_COMPRESS_TANGENT) {
						for (int k = 0; k < 4; k++) {
							// All four components use the signed scale, so a fourth value of 1 or
							// -1 returns with its sign.
							w[j * 4 + k] = float(int8_t(src[k]) * (1.0 / 127.0));
						}
					} else {
						memcpy(&w[j * 4], src, 16);
					}
				}
				w = PoolVector<float>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_COLOR: {
				PoolVector<Color> arr;
				FAIL_IF_V(arr.resize(p_vertex_len) != OK, Array());
				PoolVector<Color>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					if (p_format & ARRAY_COMPRESS_COLOR) {
						// 255 returns exactly to 1, and a 0.5 stored as 127 returns as about
						// 0.498.
						w[j] = Color(src[0] * (1.0 / 255.0), src[1] * (1.0 / 255.0), src[2] * (1.0 / 255.0), src[3] * (1.0 / 255.0));
					} else {
						float values[4];
						memcpy(values, src, 16);
						w[j] = Color(values[0], values[1], values[2], values[3]);
					}
				}
				w = PoolVector<Color>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_TEX_UV:
			case ARRAY_TEX_UV2: {
				const bool compress = p_format & (i == ARRAY_TEX_UV ? ARRAY_COMPRESS_TEX_UV : ARRAY_COMPRESS_TEX_UV2);
				PoolVector<Vector2> arr;
				FAIL_IF_V(arr.resize(p_vertex_len) != OK, Array());
				PoolVector<Vector2>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					if (compress) {
						w[j] = Vector2(_half_to_float(_read_u16(src)), _half_to_float(_read_u16(src + 2)));
					} else {
						memcpy(&w[j].x, src, 4);
						memcpy(&w[j].y, src + 4, 4);
					}
				}
				w = PoolVector<Vector2>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_BONES: {
				PoolVector<int> arr;
				FAIL_IF_V(arr.resize(p_vertex_len * ARRAY_WEIGHTS_SIZE) != OK, Array());
				PoolVector<int>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					for (int k = 0; k < ARRAY_WEIGHTS_SIZE; k++) {
						// Both widths are unsigned and come back as plain ints, so no stored bone
						// is negative.
						w[j * ARRAY_WEIGHTS_SIZE + k] = (p_format & ARRAY_FLAG_USE_16_BIT_BONES) ? _read_u16(src + k * 2) : src[k];
					}
				}
				w = PoolVector<int>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_WEIGHTS: {
				PoolVector<float> arr;
				FAIL_IF_V(arr.resize(p_vertex_len * ARRAY_WEIGHTS_SIZE) != OK, Array());
				PoolVector<float>::Write w = arr.write();
				for (int j = 0; j < p_vertex_len; j++) {
					const uint8_t *src = &vertices[j * stride + offset];
					if (p_format & ARRAY_COMPRESS_WEIGHTS) {
						for (int k = 0; k < ARRAY_WEIGHTS_SIZE; k++) {
							// 65535 returns to 1. Each weight was cut separately when packed, so
							// four that summed to 1 may now sum to slightly less.
							w[j * ARRAY_WEIGHTS_SIZE + k] = float(_read_u16(src + k * 2) * (1.0 / 65535.0));
						}
					} else {
						memcpy(&w[j * ARRAY_WEIGHTS_SIZE], src, 16);
					}
				}
				w = PoolVector<float>::Write();
				ret[i] = arr;
			} break;
			case ARRAY_INDEX: {
				// If the format has the index bit but no indices are available, the slot receives
				// this empty array instead of staying nil.
				PoolVector<int> arr;
				if (has_index) {
					FAIL_IF_V(arr.resize(p_index_len) != OK, Array());
					PoolVector<uint8_t>::Read ri = p_index_data.read();
					PoolVector<int>::Write w = arr.write();
					for (int j = 0; j < p_index_len; j++) {
						// The width comes from the vertex count, not from the size of the index
						// buffer, following the rule used when it was written.
						if (index_size == 2) {
							w[j] = _read_u16(&ri[j * 2]);
						} else {
							uint32_t v;
							memcpy(&v, &ri[j * 4], 4);
							w[j] = int(v);
						}
					}
				}
				ret[i] = arr;
			} break;
		}
	}
	return ret;
}

Array DodazoRuzudu::mesh_surface_get_arrays(RID p_mesh, int p_surface) const {
	PoolVector<uint8_t> vertex_data = mesh_surface_get_array(p_mesh, p_surface);
	// A surface without vertex bytes gives an empty list, not a list of ARRAY_MAX nil slots.
	FAIL_IF_V(vertex_data.size() == 0, Array());
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);
	return _get_array_from_surface(format, vertex_data, vertex_len, index_data, index_len);
}

Array DodazoRuzudu::mesh_surface_get_blend_shape_arrays(RID p_mesh, int p_surface) const {
	Vector<PoolVector<uint8_t>> blend_shape_data = mesh_surface_get_blend_shapes(p_mesh, p_surface);
	// Having no blend shapes is an ordinary case, so it returns an empty list without reporting
	// anything.
	if (blend_shape_data.size() == 0) {
		return Array();
	}
	const int vertex_len = mesh_surface_get_array_len(p_mesh, p_surface);
	PoolVector<uint8_t> index_data = mesh_surface_get_index_array(p_mesh, p_surface);
	const int index_len = mesh_surface_get_array_index_len(p_mesh, p_surface);
	const uint32_t format = mesh_surface_get_format(p_mesh, p_surface);

	Array blend_shape_array;
	FAIL_IF_V(blend_shape_array.resize(blend_shape_data.size()) != OK, Array());
	for (int i = 0; i < blend_shape_data.size(); i++) {
		// Shape buffers share the surface's format and vertex count, so the same unpacking serves
		// them. The full format and the index buffer are passed, so each shape's list also holds
		// the surface's indices. A shape that cannot be unpacked leaves an empty list in its slot,
		// and the others are still read.
		blend_shape_array[i] = _get_array_from_surface(format, blend_shape_data[i], vertex_len, index_data, index_len);
	}
	return blend_shape_array;
}
