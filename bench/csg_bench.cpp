// Constructive solid geometry: a 64 x 32 sphere minus a box through the
// brush operation, against CGAL's corefinement computing the same difference
// on the same two meshes (a peer: exact predicates, a half-edge mesh); and
// the union of two spheres of 10,000 faces each, against the floor of the
// operation's own face-pair search, the |A| x |B| box tests alone.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "modules/csg/csg.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Corners three a face, outward as the brush winds them.
typedef std::vector<Vector3> CSGSoup;

// A UV sphere whose poles and seam are exact shared points, so both sides
// get one closed mesh.
CSGSoup csg_bench_sphere(const Vector3 &p_center, float p_radius, int p_segments, int p_rings) {
	auto at = [&](int i, int j) {
		if (i == 0 || i == p_rings) {
			return p_center + Vector3(0, i == 0 ? -p_radius : p_radius, 0);
		}
		double lat = Math_PI * (double(i) / p_rings - 0.5);
		double lng = 2 * Math_PI * double(j % p_segments) / p_segments;
		return p_center + Vector3(std::cos(lng) * std::cos(lat), std::sin(lat), std::sin(lng) * std::cos(lat)) * p_radius;
	};
	CSGSoup out;
	for (int i = 1; i <= p_rings; i++) {
		for (int j = p_segments; j >= 1; j--) {
			Vector3 c0 = at(i - 1, j), c1 = at(i, j), c2 = at(i, j - 1), c3 = at(i - 1, j - 1);
			if (i < p_rings) {
				out.insert(out.end(), { c0, c1, c2 });
			}
			if (i > 1) {
				out.insert(out.end(), { c2, c3, c0 });
			}
		}
	}
	return out;
}

CSGSoup csg_bench_box(const Vector3 &p_min, const Vector3 &p_max) {
	Vector3 c = (p_min + p_max) * 0.5, e = (p_max - p_min) * 0.5;
	CSGSoup out;
	for (int s = 0; s < 6; s++) {
		int a0 = s % 3, a1 = (s + 1) % 3, a2 = (s + 2) % 3;
		const Vector3 pos[4] = { Vector3(1, 1, 1), Vector3(1, 1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1) };
		const Vector3 neg[4] = { Vector3(-1, 1, -1), Vector3(-1, 1, 1), Vector3(-1, -1, 1), Vector3(-1, -1, -1) };
		const Vector3 *unit = s < 3 ? pos : neg;
		Vector3 p[4];
		for (int i = 0; i < 4; i++) {
			p[i][a0] = unit[i].x;
			p[i][a1] = unit[i].y;
			p[i][a2] = unit[i].z;
			p[i] = c + p[i] * e;
		}
		for (int i : { 0, 1, 2, 2, 3, 0 }) {
			out.push_back(p[i]);
		}
	}
	return out;
}

CSGBrush csg_bench_brush(const CSGSoup &p_soup) {
	PoolVector<Vector3> corners;
	for (const Vector3 &p : p_soup) {
		corners.push_back(p);
	}
	CSGBrush brush;
	brush.build_from_faces(corners, PoolVector<Vector2>(), PoolVector<bool>(), PoolVector<Ref<Material>>(), PoolVector<bool>());
	return brush;
}

typedef CGAL::Exact_predicates_inexact_constructions_kernel CSGKernel;
typedef CGAL::Surface_mesh<CSGKernel::Point_3> CSGSurfaceMesh;

// The same soup as a half-edge mesh: corners shared by position, faces
// turned counter-clockwise from outside as CGAL orients them.
CSGSurfaceMesh csg_bench_surface_mesh(const CSGSoup &p_soup) {
	std::vector<CSGKernel::Point_3> points;
	std::vector<std::array<std::size_t, 3>> faces;
	std::map<std::tuple<float, float, float>, std::size_t> index;
	auto id = [&](const Vector3 &p) {
		auto key = std::make_tuple(p.x, p.y, p.z);
		auto it = index.find(key);
		if (it != index.end()) {
			return it->second;
		}
		index[key] = points.size();
		points.push_back(CSGKernel::Point_3(p.x, p.y, p.z));
		return points.size() - 1;
	};
	for (size_t i = 0; i < p_soup.size(); i += 3) {
		faces.push_back({ id(p_soup[i]), id(p_soup[i + 2]), id(p_soup[i + 1]) });
	}
	CSGSurfaceMesh mesh;
	CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, faces, mesh);
	return mesh;
}

const CSGSoup &csg_bench_sphere_64() {
	static CSGSoup soup = csg_bench_sphere(Vector3(), 1, 64, 32);
	return soup;
}

const CSGSoup &csg_bench_cutter() {
	static CSGSoup soup = csg_bench_box(Vector3(0.31, -0.43, -0.37), Vector3(1.7, 0.52, 0.61));
	return soup;
}

void BM_CSGSphereMinusBox(benchmark::State &state) {
	bench_ensure_core();
	CSGBrush a = csg_bench_brush(csg_bench_sphere_64());
	CSGBrush b = csg_bench_brush(csg_bench_cutter());
	for (auto _ : state) {
		CSGBrush result;
		CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_SUBTRACTION, a, b, result, 0.001);
		benchmark::DoNotOptimize(result.faces.size());
	}
}

void BM_CGALSphereMinusBox(benchmark::State &state) {
	CSGSurfaceMesh a = csg_bench_surface_mesh(csg_bench_sphere_64());
	CSGSurfaceMesh b = csg_bench_surface_mesh(csg_bench_cutter());
	for (auto _ : state) {
		// Corefinement edits its inputs: each run starts from fresh copies.
		CSGSurfaceMesh ca = a, cb = b, out;
		bool ok = CGAL::Polygon_mesh_processing::corefine_and_compute_difference(ca, cb, out);
		benchmark::DoNotOptimize(ok);
		benchmark::DoNotOptimize(out.number_of_faces());
	}
}

// Two 10,000-face spheres overlapping by a third of their width.
const CSGSoup &csg_bench_sphere_10k(float p_x) {
	static CSGSoup left = csg_bench_sphere(Vector3(0, 0, 0), 1, 100, 51);
	static CSGSoup right = csg_bench_sphere(Vector3(1.3, 0.1, 0.05), 1, 100, 51);
	return p_x == 0 ? left : right;
}

void BM_CSGUnion10k(benchmark::State &state) {
	bench_ensure_core();
	CSGBrush a = csg_bench_brush(csg_bench_sphere_10k(0));
	CSGBrush b = csg_bench_brush(csg_bench_sphere_10k(1));
	for (auto _ : state) {
		CSGBrush result;
		CSGBrushOperation().merge_brushes(CSGBrushOperation::OPERATION_UNION, a, b, result, 0.001);
		benchmark::DoNotOptimize(result.faces.size());
	}
	state.counters["faces_a"] = a.faces.size();
	state.counters["faces_b"] = b.faces.size();
}

// The operation's face-pair search alone: every pair's cached boxes.
void BM_CSGUnion10kBoxTests(benchmark::State &state) {
	bench_ensure_core();
	CSGBrush a = csg_bench_brush(csg_bench_sphere_10k(0));
	CSGBrush b = csg_bench_brush(csg_bench_sphere_10k(1));
	for (auto _ : state) {
		int overlapping = 0;
		for (int i = 0; i < a.faces.size(); i++) {
			const AABB &box = a.faces[i].aabb;
			for (int j = 0; j < b.faces.size(); j++) {
				overlapping += box.intersects(b.faces[j].aabb);
			}
		}
		benchmark::DoNotOptimize(overlapping);
	}
}

} // namespace

TANDU_BENCH_PEER(csg_sphere_64x32_minus_box, BM_CSGSphereMinusBox, BM_CGALSphereMinusBox);
TANDU_BENCH_FLOOR(csg_union_two_10k_spheres, BM_CSGUnion10k, BM_CSGUnion10kBoxTests);
