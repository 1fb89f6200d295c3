// Boolean operations on arbitrary triangle soups: degenerate, coplanar,
// repeated, NaN, infinite and huge corners, every operation value and snap.
// Input: an operation byte, a snap byte, a face-count byte for each brush
// (A, B), then corners as three signed bytes each. A corner byte of -128
// stands for a special value picked by the byte after it (NaN, infinity,
// 1e30, 1e-30, 1e12 offsets). Brushes refuse non-finite corners, so every
// result must be finite; every merge must end.
#include "fuzz_target.h"

#include "modules/csg/csg.h"

#include <cmath>
#include <cstdlib>

namespace {

// Faces a brush; the face-pair search is a plain double loop.
constexpr int CSG_FUZZ_MAX_FACES = 48;

float csg_fuzz_coord(const uint8_t *p_data, size_t p_size, size_t &r_at) {
	auto next = [&]() -> int8_t { return r_at < p_size ? int8_t(p_data[r_at++]) : 0; };
	int8_t v = next();
	if (v != -128) {
		return v / 16.0f;
	}
	switch (uint8_t(next()) % 5) {
		case 0:
			return NAN;
		case 1:
			return INFINITY;
		case 2:
			return 1e30f;
		case 3:
			return 1e-30f;
		default:
			return 1e12f + next();
	}
}

CSGBrush csg_fuzz_brush(const uint8_t *p_data, size_t p_size, size_t &r_at, int p_faces) {
	PoolVector<Vector3> corners;
	for (int i = 0; i < p_faces * 3; i++) {
		float x = csg_fuzz_coord(p_data, p_size, r_at);
		float y = csg_fuzz_coord(p_data, p_size, r_at);
		float z = csg_fuzz_coord(p_data, p_size, r_at);
		corners.push_back(Vector3(x, y, z));
	}
	CSGBrush brush;
	brush.build_from_faces(corners, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return brush;
}

} // namespace

TANDU_FUZZ_TARGET(csg_merge) {
	if (size < 4) {
		return 0;
	}
	int operation = int(data[0] % 4); // 3: not an operation.
	float snap = (data[1] % 64) * 0.002f; // 0 welds at the least snap.
	int faces_a = data[2] % (CSG_FUZZ_MAX_FACES + 1);
	int faces_b = data[3] % (CSG_FUZZ_MAX_FACES + 1);
	size_t at = 4;
	CSGBrush a = csg_fuzz_brush(data, size, at, faces_a);
	CSGBrush b = csg_fuzz_brush(data, size, at, faces_b);

	CSGBrush result;
	CSGBrushOperation().merge_brushes(CSGBrushOperation::Operation(operation), a, b, result, snap);
	for (int i = 0; i < result.faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			const Vector3 &p = result.faces[i].vertices[j];
			if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
				abort();
			}
		}
		if (result.faces[i].material < -1 || result.faces[i].material >= result.materials.size()) {
			abort();
		}
	}
	return 0;
}
