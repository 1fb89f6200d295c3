// Polyline tessellation of arbitrary points: repeats, reversals, NaN and
// infinite coordinates, any width, joint, cap and texture mode, limits and
// arc precisions. Input: a mode byte (joint, begin cap, end cap, texture
// mode in two bits each), a width byte, a sharp-limit byte, a precision byte,
// then points as pairs of 16-bit coordinates where 0x7FFF stands for NaN and
// 0x7FFE for infinity. Every index must name an emitted vertex, and colours
// and texture coordinates must match the vertices.
#include "fuzz_target.h"

#include "scene/2d/line_builder.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick.
constexpr int MAX_POINTS = 256;

real_t coordinate(const uint8_t *p) {
	int v = int16_t(p[0] | (p[1] << 8));
	if (v == 0x7FFF) {
		return NAN;
	}
	if (v == 0x7FFE) {
		return INFINITY;
	}
	return real_t(v) / 16;
}

} // namespace

TANDU_FUZZ_TARGET(line_builder) {
	if (size < 4) {
		return 0;
	}
	LineBuilder lb;
	lb.joint_mode = Line2D::LineJointMode(data[0] % 3);
	lb.begin_cap_mode = Line2D::LineCapMode((data[0] >> 2) % 3);
	lb.end_cap_mode = Line2D::LineCapMode((data[0] >> 4) % 3);
	lb.texture_mode = Line2D::LineTextureMode((data[0] >> 6) % 3);
	lb.width = data[1] == 255 ? NAN : real_t(data[1]) / 4;
	lb.sharp_limit = real_t(data[2]) / 16;
	// As Line2D keeps it: 1 up to its cap.
	lb.round_precision = 1 + data[3] % Line2D::MAX_ROUND_PRECISION;
	for (size_t i = 4; i + 4 <= size && lb.points.size() < MAX_POINTS; i += 4) {
		lb.points.push_back(Vector2(coordinate(data + i), coordinate(data + i + 2)));
	}
	lb.build();

	const int vertices = lb.vertices.size();
	if (lb.indices.size() % 3 != 0) {
		abort();
	}
	for (int i = 0; i < lb.indices.size(); i++) {
		if (lb.indices[i] < 0 || lb.indices[i] >= vertices) {
			abort();
		}
	}
	if (lb.texture_mode != Line2D::LINE_TEXTURE_NONE && lb.uvs.size() != vertices) {
		abort();
	}
	if (lb.points.size() >= 2 && lb.colors.size() != 1) {
		abort();
	}
	return 0;
}
