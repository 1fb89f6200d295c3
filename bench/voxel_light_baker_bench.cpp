// Voxelising a sphere of about 100,000 triangles into a 64-leaf octree
// against the floor of a plain loop doing the same triangle/box tests (the
// descent through every overlapping octant and the 16 sample columns of each
// leaf) without creating cells or sampling materials (aim: at most 2x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "scene/3d/voxel_light_baker.h"
#include "support/raw_arrays_mesh.h"

#include <vector>

namespace {

// Seven levels mean six halvings from the root: the 8-unit box gives leaves 8 / 64 = 0.125 wide.
// The rings and segments give 160 * 320 * 2 = 102,400 triangles, including the 640 at the poles
// that shrink to almost nothing.
const int VOXEL_BENCH_LEVELS = 7;
const int VOXEL_BENCH_RINGS = 160;
const int VOXEL_BENCH_SEGMENTS = 320;

struct VoxelBenchFixture {
	Ref<tandu_test::RawArraysMesh> mesh;
	// Three corners per triangle in the order of the mesh's index array, so both sides test the
	// same triangles.
	std::vector<Vector3> triangles;
	AABB bounds = AABB(Vector3(), Vector3(8, 8, 8));

	VoxelBenchFixture() {
		bench_ensure_core();
		PoolVector<Vector3> v;
		PoolVector<Vector3> n;
		PoolVector<int> idx;
		const Vector3 centre(4.01f, 3.98f, 4.03f);
		for (int r = 0; r <= VOXEL_BENCH_RINGS; r++) {
			const float lat = Math_PI * r / VOXEL_BENCH_RINGS;
			for (int s = 0; s <= VOXEL_BENCH_SEGMENTS; s++) {
				const float lon = Math_TAU * s / VOXEL_BENCH_SEGMENTS;
				const Vector3 dir(Math::sin(lat) * Math::cos(lon), Math::cos(lat), Math::sin(lat) * Math::sin(lon));
				// Radius 3.5 around this centre spans about 0.48 to 7.53 on the axes, which keeps
				// the sphere inside the bounds.
				v.push_back(centre + dir * 3.5f);
				n.push_back(dir);
			}
		}
		// Each ring stores its first position again at the end, so s + 1 needs no wrap: the quad
		// at r = 1, s = 0 starts at vertex 321, with 642 below it.
		const int row = VOXEL_BENCH_SEGMENTS + 1;
		for (int r = 0; r < VOXEL_BENCH_RINGS; r++) {
			for (int s = 0; s < VOXEL_BENCH_SEGMENTS; s++) {
				const int a = r * row + s;
				for (int i : { a, a + row, a + 1, a + 1, a + row, a + row + 1 }) {
					idx.push_back(i);
					triangles.push_back(v[i]);
				}
			}
		}
		mesh.instance();
		FAIL_IF(mesh->arrays.resize(Mesh::ARRAY_MAX) != OK);
		mesh->arrays[Mesh::ARRAY_VERTEX] = v;
		mesh->arrays[Mesh::ARRAY_NORMAL] = n;
		mesh->arrays[Mesh::ARRAY_INDEX] = idx;
		mesh->format = Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_NORMAL | Mesh::ARRAY_FORMAT_INDEX;
	}
};

VoxelBenchFixture &voxel_bench_fixture() {
	// Built on the first call, which both benchmarks make before their timed loop.
	static VoxelBenchFixture fixture;
	return fixture;
}

void BM_VoxelLightBakerPlotMesh(benchmark::State &state) {
	VoxelBenchFixture &f = voxel_bench_fixture();
	for (auto _ : state) {
		// A new baker per pass starts from an empty octree; its construction and destruction are
		// timed too.
		VoxelLightBaker baker;
		baker.begin_bake(VOXEL_BENCH_LEVELS, f.bounds);
		baker.plot_mesh(Transform(), f.mesh, Vector<Ref<Material>>(), Ref<Material>());
		benchmark::DoNotOptimize(baker.get_cells().size());
	}
	state.SetItemsProcessed(state.iterations() * int64_t(f.triangles.size() / 3));
}

// The descent's overlap tests alone.
int voxel_floor_descend(const Vector3 *p_tri, const AABB &p_box, int p_level) {
	if (p_level == VOXEL_BENCH_LEVELS - 1) {
		int hits = 0;
		const float step = p_box.size.x / 4;
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				// A column is a quarter of the leaf wide in x and y and its full depth in z: half
				// extents 0.015625, 0.015625 and 0.0625.
				const Vector3 half(step * 0.5f, step * 0.5f, p_box.size.z * 0.5f);
				const Vector3 from = p_box.position + Vector3(step * i, step * j, 0);
				hits += VoxelLightBaker::fast_tri_box_overlap(from + half, half, p_tri);
			}
		}
		return hits + 1;
	}
	int hits = 0;
	for (int o = 0; o < 8; o++) {
		AABB child = p_box;
		child.size *= 0.5f;
		// The bits of o pick the upper half per axis: o = 5 shifts x and z but not y. The size is
		// halved first because the shift is the child's size.
		child.position += Vector3((o & 1) ? child.size.x : 0, (o & 2) ? child.size.y : 0, (o & 4) ? child.size.z : 0);
		if (VoxelLightBaker::fast_tri_box_overlap(child.position + child.size * 0.5f, child.size * 0.5f, p_tri)) {
			hits += voxel_floor_descend(p_tri, child, p_level + 1);
		}
	}
	return hits;
}

void BM_VoxelLightBakerPlotFloor(benchmark::State &state) {
	VoxelBenchFixture &f = voxel_bench_fixture();
	for (auto _ : state) {
		int hits = 0;
		for (size_t t = 0; t + 2 < f.triangles.size(); t += 3) {
			// The root box is tested here because the descent starts with its children.
			if (VoxelLightBaker::fast_tri_box_overlap(f.bounds.position + f.bounds.size * 0.5f, f.bounds.size * 0.5f, &f.triangles[t])) {
				hits += voxel_floor_descend(&f.triangles[t], f.bounds, 0);
			}
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * int64_t(f.triangles.size() / 3));
}

} // namespace

TANDU_BENCH_FLOOR(voxel_light_baker_plot_100k, BM_VoxelLightBakerPlotMesh, BM_VoxelLightBakerPlotFloor)->Unit(benchmark::kMillisecond);
