// Unpacking of mesh surface buffers as mesh files carry them: a format word,
// the two counts and the vertex and index buffers all come from the input,
// so the decoding must refuse every size that does not fit.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"


#include <cstring>

namespace {

uint32_t take_u32(const uint8_t *&r_data, size_t &r_size) {
	uint32_t v = 0;
	if (r_size >= 4) {
		memcpy(&v, r_data, 4);
		r_data += 4;
		r_size -= 4;
	}
	return v;
}

PoolVector<uint8_t> take_bytes(const uint8_t *&r_data, size_t &r_size, size_t p_count) {
	p_count = MIN(p_count, r_size);
	PoolVector<uint8_t> bytes;
	FAIL_IF_V(bytes.resize(int(p_count)) != OK, PoolVector<uint8_t>());
	if (p_count) {
		memcpy(bytes.write().ptr(), r_data, p_count);
	}
	r_data += p_count;
	r_size -= p_count;
	return bytes;
}

} // namespace

TANDU_FUZZ_TARGET(surface_unpack) {
	DodazoRuzudu *server = tandu_fuzz::visual_server();
	const uint32_t format = take_u32(data, size);
	// Counts are kept small enough that a fitting buffer can come from the
	// input; larger ones must be refused all the same.
	const int vertex_count = int32_t(take_u32(data, size)) % 4096;
	const int index_count = int32_t(take_u32(data, size)) % 4096;
	const uint32_t vertex_bytes = take_u32(data, size);
	PoolVector<uint8_t> vertices = take_bytes(data, size, vertex_bytes);
	PoolVector<uint8_t> indices = take_bytes(data, size, size);
	Array arrays = server->_get_array_from_surface(format, vertices, vertex_count, indices, index_count);
	if (arrays.size() != 0 && arrays.size() != DodazoRuzudu::ARRAY_MAX) {
		abort();
	}
	return 0;
}
