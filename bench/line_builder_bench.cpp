// Tessellating a 10,000-point zigzag polyline with round joints and round
// caps against the floor: a loop emitting the plain strip of two vertices a
// point (offset along each segment's normal) and its quad indices, without
// joints, caps or arcs.
#include "bench_pair.h"

#include "scene/2d/line_builder.h"

#include <cmath>
#include <vector>

namespace {

const int POINTS = 10000;

Vector<Vector2> zigzag() {
	Vector<Vector2> points;
	FAIL_IF_V(points.resize(POINTS) != OK, Vector<Vector2>());
	for (int i = 0; i < POINTS; i++) {
		points.write_proxy[i] = Vector2(i * 4.0f, (i % 2) * 6.0f + std::sin(i * 0.05f) * 20.0f);
	}
	return points;
}

void BM_LineBuilderRoundJoints(benchmark::State &state) {
	LineBuilder lb;
	lb.points = zigzag();
	lb.joint_mode = Line2D::LINE_JOINT_ROUND;
	lb.begin_cap_mode = Line2D::LINE_CAP_ROUND;
	lb.end_cap_mode = Line2D::LINE_CAP_ROUND;
	lb.width = 5;
	for (auto _ : state) {
		lb.clear_output();
		lb.build();
		benchmark::DoNotOptimize(lb.indices.ptr());
	}
	state.SetItemsProcessed(state.iterations() * POINTS);
}

void BM_PlainStripFloor(benchmark::State &state) {
	const Vector<Vector2> points = zigzag();
	std::vector<Vector2> vertices;
	std::vector<int> indices;
	const float half = 2.5f;
	for (auto _ : state) {
		vertices.clear();
		indices.clear();
		for (int i = 0; i < POINTS; i++) {
			const Vector2 dir = (i + 1 < POINTS ? points[i + 1] - points[i] : points[i] - points[i - 1]).normalized();
			const Vector2 n(-dir.y * half, dir.x * half);
			vertices.push_back(points[i] + n);
			vertices.push_back(points[i] - n);
			if (i > 0) {
				const int b = (i - 1) * 2;
				indices.insert(indices.end(), { b, b + 1, b + 2, b + 1, b + 3, b + 2 });
			}
		}
		benchmark::DoNotOptimize(indices.data());
	}
	state.SetItemsProcessed(state.iterations() * POINTS);
}

} // namespace

TANDU_BENCH_FLOOR(line_builder_round_joints, BM_LineBuilderRoundJoints, BM_PlainStripFloor);
