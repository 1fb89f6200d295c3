// Mesh tools against peers doing the same work:
// - welding a soup of 10,000 and of 1,000,000 vertices (every grid corner
//   repeated by the triangles around it) with SurfaceTool::index against
//   meshoptimizer's meshopt_generateVertexRemap over the same attributes as
//   plain floats (aim: at most 2x, linear in the vertex count);
// - tangents of a 256 x 256 grid through SurfaceTool::generate_tangents (the
//   engine's own tangent kit) against assimp's tangent step on the same mesh
//   (aim: at most 2x);
// - smooth normals of the same grid, indexed, through
//   SurfaceTool::generate_normals against assimp's smooth normal step
//   (aim: at most 2x);
// - regenerating the default sphere (arrays and the server upload through
//   the recording back end) against the floor of writing its position,
//   normal, tangent, UV and index arrays in a plain loop.
#include "bench_engine.h"
#include "bench_pair.h"

#include "scene/resources/material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/surface_tool.h"
#include "tests/support/recording_visual_server.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The attributes both weld over: position, normal, binormal, tangent, both
// UVs and the colour, as the tool compares them.
struct WeldVertex {
	float v[3], n[3], b[3], t[3], uv[2], uv2[2], c[4];
};

// A grid of side s: each quad's two triangles take their corners fresh, so
// every inner corner appears six times.
std::vector<WeldVertex> weld_soup(int p_vertices) {
	const int quads = p_vertices / 6;
	const int side = int(std::sqrt(double(quads))) + 1;
	std::vector<WeldVertex> soup;
	soup.reserve(p_vertices);
	for (int q = 0; int(soup.size()) + 6 <= p_vertices; q++) {
		const int x = q % side, y = q / side;
		const int corners[6][2] = { { x, y }, { x + 1, y }, { x + 1, y + 1 }, { x, y }, { x + 1, y + 1 }, { x, y + 1 } };
		for (const auto &c : corners) {
			WeldVertex w = {};
			w.v[0] = c[0];
			w.v[1] = c[1];
			w.n[2] = 1;
			w.uv[0] = c[0] / float(side);
			w.uv[1] = c[1] / float(side);
			w.c[3] = 1;
			soup.push_back(w);
		}
	}
	return soup;
}

Array weld_arrays(const std::vector<WeldVertex> &p_soup) {
	PoolVector<Vector3> v, n;
	PoolVector<Vector2> uv;
	for (const WeldVertex &w : p_soup) {
		v.push_back(Vector3(w.v[0], w.v[1], w.v[2]));
		n.push_back(Vector3(w.n[0], w.n[1], w.n[2]));
		uv.push_back(Vector2(w.uv[0], w.uv[1]));
	}
	Array a;
	FAIL_IF_V(a.resize(Mesh::ARRAY_MAX) != OK, Array());
	a[Mesh::ARRAY_VERTEX] = v;
	a[Mesh::ARRAY_NORMAL] = n;
	a[Mesh::ARRAY_TEX_UV] = uv;
	return a;
}

void BM_WeldEngine(benchmark::State &state) {
	// With a recording server kept for the whole run, which the default
	// theme's textures are freed on at exit.
	bench_ensure_gui();
	const Array arrays = weld_arrays(weld_soup(state.range(0)));
	Ref<SurfaceTool> st = memnew(SurfaceTool);
	for (auto _ : state) {
		state.PauseTiming();
		st->create_from_triangle_arrays(arrays);
		state.ResumeTiming();
		st->index();
		benchmark::DoNotOptimize(st->get_vertex_array().size());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WeldPeer(benchmark::State &state) {
	const std::vector<WeldVertex> soup = weld_soup(state.range(0));
	std::vector<unsigned int> remap(soup.size());
	for (auto _ : state) {
		const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, soup.size(), soup.data(), soup.size(), sizeof(WeldVertex));
		benchmark::DoNotOptimize(unique);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

const int TANGENT_GRID = 256;

// The grid as OBJ text: positions with a gentle wave, normals up, UVs.
std::string tangent_grid_obj() {
	std::string obj;
	const int n = TANGENT_GRID;
	for (int y = 0; y <= n; y++) {
		for (int x = 0; x <= n; x++) {
			obj += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(std::sin(x * 0.1) * 0.5) + "\n";
			obj += "vn 0 0 1\n";
			obj += "vt " + std::to_string(x / double(n)) + " " + std::to_string(y / double(n)) + "\n";
		}
	}
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			const int a = y * (n + 1) + x + 1;
			const int b = a + 1, c = a + n + 2, d = a + n + 1;
			const int tris[2][3] = { { a, b, c }, { a, c, d } };
			for (const auto &t : tris) {
				obj += "f";
				for (int k = 0; k < 3; k++) {
					obj += " " + std::to_string(t[k]) + "/" + std::to_string(t[k]) + "/" + std::to_string(t[k]);
				}
				obj += "\n";
			}
		}
	}
	return obj;
}

Array tangent_grid_arrays() {
	const int n = TANGENT_GRID;
	PoolVector<Vector3> v, nor;
	PoolVector<Vector2> uv;
	PoolVector<int> ix;
	for (int y = 0; y <= n; y++) {
		for (int x = 0; x <= n; x++) {
			v.push_back(Vector3(x, y, std::sin(x * 0.1) * 0.5));
			nor.push_back(Vector3(0, 0, 1));
			uv.push_back(Vector2(x / float(n), y / float(n)));
		}
	}
	for (int y = 0; y < n; y++) {
		for (int x = 0; x < n; x++) {
			const int a = y * (n + 1) + x;
			for (int k : { a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 }) {
				ix.push_back(k);
			}
		}
	}
	Array a;
	FAIL_IF_V(a.resize(Mesh::ARRAY_MAX) != OK, Array());
	a[Mesh::ARRAY_VERTEX] = v;
	a[Mesh::ARRAY_NORMAL] = nor;
	a[Mesh::ARRAY_TEX_UV] = uv;
	a[Mesh::ARRAY_INDEX] = ix;
	return a;
}

void BM_TangentsEngine(benchmark::State &state) {
	// With a recording server kept for the whole run, which the default
	// theme's textures are freed on at exit.
	bench_ensure_gui();
	const Array arrays = tangent_grid_arrays();
	Ref<SurfaceTool> st = memnew(SurfaceTool);
	for (auto _ : state) {
		state.PauseTiming();
		st->create_from_triangle_arrays(arrays);
		state.ResumeTiming();
		st->generate_tangents();
		benchmark::DoNotOptimize(st->get_format());
	}
}

void BM_TangentsPeer(benchmark::State &state) {
	const std::string obj = tangent_grid_obj();
	Assimp::Importer importer;
	for (auto _ : state) {
		state.PauseTiming();
		importer.ReadFileFromMemory(obj.data(), obj.size(), 0, "obj");
		state.ResumeTiming();
		const aiScene *scene = importer.ApplyPostProcessing(aiProcess_CalcTangentSpace);
		benchmark::DoNotOptimize(scene);
	}
}

void BM_SphereEngine(benchmark::State &state) {
	// With a recording server kept for the whole run, which the default
	// theme's textures are freed on at exit.
	bench_ensure_gui();
	Ref<SphereMesh> sphere = memnew(SphereMesh);
	sphere->get_aabb();
	for (auto _ : state) {
		sphere->set_radius(1.0f);
	}
	state.counters["vertices"] = sphere->surface_get_array_len(0);
}

// Smooth normals of the same grid, indexed: the tool from the grid's
// positions and UVs with one smooth group, against assimp's smooth normal
// step over the grid's OBJ (aim: at most 2x; the tool took a copy of every
// vertex per corner before).
void BM_NormalsEngine(benchmark::State &state) {
	bench_ensure_gui();
	const Array arrays = tangent_grid_arrays();
	const PoolVector<Vector3> positions = arrays[Mesh::ARRAY_VERTEX];
	const PoolVector<Vector2> uvs = arrays[Mesh::ARRAY_TEX_UV];
	const PoolVector<int> indices = arrays[Mesh::ARRAY_INDEX];
	Ref<SurfaceTool> st = memnew(SurfaceTool);
	for (auto _ : state) {
		state.PauseTiming();
		st->begin(Mesh::PRIMITIVE_TRIANGLES);
		st->add_smooth_group(true);
		for (int i = 0; i < positions.size(); i++) {
			st->add_uv(uvs[i]);
			st->add_vertex(positions[i]);
		}
		for (int i = 0; i < indices.size(); i++) {
			st->add_index(indices[i]);
		}
		state.ResumeTiming();
		st->generate_normals();
		benchmark::DoNotOptimize(st->get_format());
	}
}

void BM_NormalsPeer(benchmark::State &state) {
	const std::string obj = tangent_grid_obj();
	Assimp::Importer importer;
	for (auto _ : state) {
		state.PauseTiming();
		importer.ReadFileFromMemory(obj.data(), obj.size(), 0, "obj");
		state.ResumeTiming();
		const aiScene *scene = importer.ApplyPostProcessing(aiProcess_GenSmoothNormals | aiProcess_ForceGenNormals);
		benchmark::DoNotOptimize(scene);
	}
}

// Writes the default sphere's arrays (65 x 34 vertices) into arrays made
// once.
void BM_SphereFloor(benchmark::State &state) {
	const int n = 64, r = 32;
	std::vector<float> pos((r + 2) * (n + 1) * 3), nor(pos.size()), tan((r + 2) * (n + 1) * 4), uv((r + 2) * (n + 1) * 2);
	std::vector<int> ix(6 * (r + 1) * n);
	for (auto _ : state) {
		int p = 0, k = 0;
		for (int j = 0; j <= r + 1; j++) {
			const float v = j / (r + 1.0f);
			const float w = std::sin(M_PI * v);
			const float y = std::cos(M_PI * v);
			for (int i = 0; i <= n; i++) {
				const float u = i / float(n);
				const float x = std::sin(u * M_PI * 2), z = std::cos(u * M_PI * 2);
				const float px = x * w, pz = z * w;
				const float len = std::sqrt(px * px + y * y + pz * pz);
				pos[p * 3] = px, pos[p * 3 + 1] = y, pos[p * 3 + 2] = pz;
				nor[p * 3] = px / len, nor[p * 3 + 1] = y / len, nor[p * 3 + 2] = pz / len;
				tan[p * 4] = z, tan[p * 4 + 1] = 0, tan[p * 4 + 2] = -x, tan[p * 4 + 3] = 1;
				uv[p * 2] = u, uv[p * 2 + 1] = v;
				if (i > 0 && j > 0) {
					const int prev = (j - 1) * (n + 1), cur = j * (n + 1);
					const int t[6] = { prev + i - 1, prev + i, cur + i - 1, prev + i, cur + i, cur + i - 1 };
					for (int q : t) {
						ix[k++] = q;
					}
				}
				p++;
			}
		}
		benchmark::DoNotOptimize(pos.data());
		benchmark::DoNotOptimize(ix.data());
	}
}

} // namespace

BENCHMARK(BM_WeldEngine)->Name("mesh_weld/engine")->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldPeer)->Name("mesh_weld/peer")->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TangentsEngine)->Name("mesh_tangents/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TangentsPeer)->Name("mesh_tangents/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalsEngine)->Name("mesh_smooth_normals/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalsPeer)->Name("mesh_smooth_normals/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereEngine)->Name("mesh_sphere_regen/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereFloor)->Name("mesh_sphere_regen/floor")->Unit(benchmark::kMicrosecond);
