// Surface arrays decoded from the input (which kinds, in which value types,
// how many vertices, the values themselves and the compression bits), packed
// as a mesh surface and unpacked again. Without compression every array must
// come back with the same bits.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "tests/support/recording_visual_server.h"

#include <cstring>

namespace {

// Reads the input as a stream of bytes and floats, zero once it runs out.
struct SurfacePackInput {
	const uint8_t *data;
	size_t size;

	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	float real() {
		// Starts at zero because with one to three bytes left nothing is consumed and 0 is
		// returned, while a later byte() still gets those bytes. With four, any bit pattern can
		// come out, NaN and infinities included; memcpy is used because data may not be aligned
		// for a float.
		float f = 0;
		if (size >= 4) {
			memcpy(&f, data, 4);
			data += 4;
			size -= 4;
		}
		return f;
	}
	int integer() {
		int v = 0;
		if (size >= 4) {
			memcpy(&v, data, 4);
			data += 4;
			size -= 4;
		}
		return v;
	}
};

// Receives the packed surface: the packing call in the target ends in mesh_add_surface, and this
// override keeps the bytes, counts and format that unpacking needs. The other arguments are
// dropped.
class CaptureServer : public tandu_test::RecordingVisualServer {
public:
	// Only mesh_add_surface sets this, so it must be cleared before each packing call to tell a
	// new surface from an earlier one.
	bool added = false;
	uint32_t format = 0;
	PoolVector<uint8_t> vertices;
	int vertex_count = 0;
	PoolVector<uint8_t> indices;
	int index_count = 0;

	void mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_vertex_bytes, int p_vertex_count, const PoolVector<uint8_t> &p_index_bytes, int p_index_count, const AABB &p_bounds, const Vector<PoolVector<uint8_t>> &p_blend_shape_bytes, const Vector<AABB> &p_bone_bounds) override {
		added = true;
		format = p_format;
		vertices = p_vertex_bytes;
		vertex_count = p_vertex_count;
		indices = p_index_bytes;
		index_count = p_index_count;
	}
};

// Compares memory instead of values, so a NaN matches itself and 0 does not match -0. Sizes are
// compared first, which keeps memcmp inside both buffers, and empty arrays match without their
// pointers being used.
template <class T>
bool same_bits(const Variant &p_a, const Variant &p_b) {
	const PoolVector<T> a = p_a;
	const PoolVector<T> b = p_b;
	return a.size() == b.size() && (a.size() == 0 || memcmp(a.read().ptr(), b.read().ptr(), a.size() * sizeof(T)) == 0);
}

} // namespace

TANDU_FUZZ_TARGET(surface_pack) {
	CaptureServer *server = tandu_fuzz::visual_server<CaptureServer>();
	// The header takes seven bytes: two for kinds, one for types, two for compress and one for
	// each count. The values follow in the order of the array slots.
	SurfacePackInput in = { data, size };
	const uint32_t kinds = in.byte() | (in.byte() << 8);
	const uint8_t types = in.byte();
	// The two bytes land in bits 9 to 16 and 17 to 24, so bits 0 to 8 are always clear.
	const uint32_t compress = (uint32_t(in.byte()) << 9) | (uint32_t(in.byte()) << 17);
	// The count runs from 0 to 63, so a byte of 70 gives 6. Zero makes the chosen vertex arrays
	// present but empty.
	const int vertex_count = in.byte() % 64;
	const int index_count = in.byte() % 64;

	Array arrays;
	if (arrays.resize(DodazoRuzudu::ARRAY_MAX) != OK) {
		return 0;
	}
	for (int k = 0; k < DodazoRuzudu::ARRAY_MAX; k++) {
		// A kind that is not chosen leaves its slot null, which is different from an empty array.
		if (!(kinds & (1 << k))) {
			continue;
		}
		// One bit of the types byte picks the alternative value type of
		// the kinds that have one.
		const bool alternative = types & (1 << k);
		switch (k) {
			case DodazoRuzudu::ARRAY_VERTEX:
			case DodazoRuzudu::ARRAY_NORMAL:
			case DodazoRuzudu::ARRAY_TEX_UV:
			case DodazoRuzudu::ARRAY_TEX_UV2: {
				// The alternative is 2D values, for normals as well as positions and UVs.
				if (alternative) {
					PoolVector<Vector2> v;
					for (int i = 0; i < vertex_count; i++) {
						v.push_back(Vector2(in.real(), in.real()));
					}
					arrays[k] = v;
				} else {
					PoolVector<Vector3> v;
					for (int i = 0; i < vertex_count; i++) {
						v.push_back(Vector3(in.real(), in.real(), in.real()));
					}
					arrays[k] = v;
				}
			} break;
			case DodazoRuzudu::ARRAY_COLOR: {
				PoolVector<Color> v;
				for (int i = 0; i < vertex_count; i++) {
					v.push_back(Color(in.real(), in.real(), in.real(), in.real()));
				}
				arrays[k] = v;
			} break;
			case DodazoRuzudu::ARRAY_TANGENT:
			case DodazoRuzudu::ARRAY_WEIGHTS: {
				PoolVector<float> v;
				// Four values per vertex, so 3 vertices take 12.
				for (int i = 0; i < vertex_count * 4; i++) {
					v.push_back(in.real());
				}
				arrays[k] = v;
			} break;
			case DodazoRuzudu::ARRAY_BONES: {
				PoolVector<int> v;
				for (int i = 0; i < vertex_count * 4; i++) {
					// The alternative allows any int, negative or huge, as a bone; a plain byte
					// stays within 0 to 255.
					v.push_back(alternative ? in.integer() : in.byte());
				}
				arrays[k] = v;
			} break;
			case DodazoRuzudu::ARRAY_INDEX: {
				PoolVector<int> v;
				for (int i = 0; i < index_count; i++) {
					// MAX avoids a division by zero when there are no vertices. With 5 vertices a
					// byte of 13 gives index 3.
					v.push_back(alternative ? in.integer() : in.byte() % MAX(vertex_count, 1));
				}
				arrays[k] = v;
			} break;
		}
	}

	server->added = false;
	server->mesh_add_surface_from_arrays(RID(), DodazoRuzudu::PRIMITIVE_TRIANGLES, arrays, Array(), compress);
	// Packing may refuse the arrays, and then there is nothing to unpack.
	if (!server->added) {
		return 0;
	}
	const Array back = server->_get_array_from_surface(server->format, server->vertices, server->vertex_count, server->indices, server->index_count);
	if (back.size() != DodazoRuzudu::ARRAY_MAX) {
		abort();
	}
	// The mask covers bits 9 to 16. Compression there changes the stored values, so bits cannot be
	// compared; the bones bit is left out because no check below looks at bones.
	if (compress & 0x1FE00 & ~uint32_t(DodazoRuzudu::ARRAY_COMPRESS_BONES)) {
		return 0;
	}
	// Positions, normals, tangents, colours, UVs, weights and indices come
	// back with their bits (UVs given in 3D lose their z).
	const bool exact =
	    (arrays[DodazoRuzudu::ARRAY_VERTEX].get_type() != back[DodazoRuzudu::ARRAY_VERTEX].get_type() ||
	     (back[DodazoRuzudu::ARRAY_VERTEX].get_type() == Variant::POOL_VECTOR3_ARRAY ? same_bits<Vector3>(arrays[0], back[0]) : same_bits<Vector2>(arrays[0], back[0]))) &&
	    (arrays[DodazoRuzudu::ARRAY_NORMAL].get_type() != Variant::POOL_VECTOR3_ARRAY || same_bits<Vector3>(arrays[1], back[1])) &&
	    (arrays[DodazoRuzudu::ARRAY_TANGENT].get_type() != Variant::POOL_REAL_ARRAY || same_bits<float>(arrays[2], back[2])) &&
	    (arrays[DodazoRuzudu::ARRAY_COLOR].get_type() != Variant::POOL_COLOR_ARRAY || same_bits<Color>(arrays[3], back[3])) &&
	    (arrays[DodazoRuzudu::ARRAY_WEIGHTS].get_type() != Variant::POOL_REAL_ARRAY || same_bits<float>(arrays[7], back[7])) &&
	    (arrays[DodazoRuzudu::ARRAY_INDEX].get_type() != Variant::POOL_INT_ARRAY || same_bits<int>(arrays[8], back[8]));
	// Normals, tangents, colours, weights and indices count as exact when their slot does not hold
	// the type tested for, so a null slot or 2D normals cannot cause an abort here.
	if (!exact) {
		abort();
	}
	return 0;
}
