// Gathering the light of lightmap texels from a lit octree, for each quality
// and mode: the baker's own loop, which starts one worker thread per
// processor for the lightmap and runs its rows one after the other, each
// with index 0 on the calling thread, against the same texels gathered by a
// pool of as many threads made once, handing out texels of the whole grid
// with no pause between rows (aim: at most 1.2x). Reported as wall time per
// texel.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/os/thread_process_array.h"
#include "scene/3d/voxel_light_baker.h"
#include "scene/resources/spatial_material.h"
#include "support/headless_os.h"
#include "support/raw_arrays_mesh.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Rows of 256 texels, a common lightmap width, 32 of them over a floor, in
// an octree of 32 leaves a side.
const int LIGHTMAP_BENCH_WIDTH = 256;
const int LIGHTMAP_BENCH_HEIGHT = 32;
const int LIGHTMAP_BENCH_LEVELS = 6;

// The platform as the Unix one answers it: every configured processor.
class LightmapBenchOS : public tandu_test::HeadlessOS {
public:
	LightmapBenchOS() :
			HeadlessOS("LightmapBench") {}
	int get_processor_count() const override { return int(sysconf(_SC_NPROCESSORS_CONF)); }
	static OS *swap_in(OS *p_os) {
		OS *previous = singleton;
		singleton = p_os;
		return previous;
	}
};

Ref<tandu_test::RawArraysMesh> lightmap_bench_quad(const Vector3 *p_corners) {
	PoolVector<Vector3> v;
	for (int i : { 0, 1, 2, 0, 2, 3 }) {
		v.push_back(p_corners[i]);
	}
	Ref<tandu_test::RawArraysMesh> mesh;
	mesh.instance();
	FAIL_IF_V(mesh->arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<tandu_test::RawArraysMesh>());
	mesh->arrays[Mesh::ARRAY_VERTEX] = v;
	return mesh;
}

// A floor and two walls, lit from above and the side; the texels cover the
// floor.
struct LightmapBenchScene {
	VoxelLightBaker baker;
	std::vector<VoxelLightBaker::LightMap> texels;
	std::vector<uint32_t> seeds;

	LightmapBenchScene(VoxelLightBaker::BakeQuality p_quality, VoxelLightBaker::BakeMode p_mode) {
		bench_ensure_core();
		baker.begin_bake(LIGHTMAP_BENCH_LEVELS, AABB(Vector3(), Vector3(8, 8, 8)));
		Ref<SpatialMaterial> mat;
		mat.instance();
		mat->set_albedo(Color(0.8, 0.7, 0.6));
		const Vector3 floor[4] = { Vector3(0.2, 1, 0.2), Vector3(7.8, 1, 0.2), Vector3(7.8, 1, 7.8), Vector3(0.2, 1, 7.8) };
		const Vector3 wall_x[4] = { Vector3(7, 1, 0.2), Vector3(7, 7, 0.2), Vector3(7, 7, 7.8), Vector3(7, 1, 7.8) };
		const Vector3 wall_z[4] = { Vector3(0.2, 1, 7), Vector3(7.8, 1, 7), Vector3(7.8, 7, 7), Vector3(0.2, 7, 7) };
		for (const Vector3 *q : { floor, wall_x, wall_z }) {
			baker.plot_mesh(Transform(), lightmap_bench_quad(q), Vector<Ref<Material>>(), mat);
		}
		baker.begin_bake_light(p_quality, p_mode);
		baker.plot_light_directional(Vector3(0.5, -1, 0.3).normalized(), Color(1, 1, 1), 1, 1, true);
		baker.end_bake();

		texels.resize(LIGHTMAP_BENCH_WIDTH * LIGHTMAP_BENCH_HEIGHT);
		const Transform xform = baker.get_to_cell_space_xform();
		const Vector2 uv[2][3] = { { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1) }, { Vector2(0, 0), Vector2(1, 1), Vector2(0, 1) } };
		const int corner[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
		for (int t = 0; t < 2; t++) {
			Vector3 pos[3], nrm[3];
			for (int k = 0; k < 3; k++) {
				pos[k] = xform.xform(floor[corner[t][k]]);
				nrm[k] = Vector3(0, 1, 0);
			}
			VoxelLightBaker::_plot_triangle(uv[t], pos, nrm, texels.data(), LIGHTMAP_BENCH_WIDTH, LIGHTMAP_BENCH_HEIGHT);
		}
		seeds.resize(texels.size());
		uint32_t s = 1;
		for (uint32_t &seed : seeds) {
			seed = VoxelLightBaker::xorshift32(&s);
		}
	}

	VoxelLightBaker::LightMapRow row(int p_row) {
		VoxelLightBaker::LightMapRow r;
		r.texels = &texels[p_row * LIGHTMAP_BENCH_WIDTH];
		r.seeds = &seeds[p_row * LIGHTMAP_BENCH_WIDTH];
		return r;
	}
};

void lightmap_bench_counters(benchmark::State &state) {
	state.counters["per_texel"] = benchmark::Counter(double(LIGHTMAP_BENCH_WIDTH * LIGHTMAP_BENCH_HEIGHT), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baker's loop: workers made for the lightmap, rows in turn.
template <VoxelLightBaker::BakeQuality Q, VoxelLightBaker::BakeMode M>
void BM_LightmapGatherRowByRow(benchmark::State &state) {
	LightmapBenchScene scene(Q, M);
	static LightmapBenchOS os_instance;
	OS *previous = LightmapBenchOS::swap_in(&os_instance);
	for (auto _ : state) {
		ThreadArrayWorkers workers;
		for (int i = 0; i < LIGHTMAP_BENCH_HEIGHT; i++) {
			thread_process_array(LIGHTMAP_BENCH_WIDTH, &scene.baker, &VoxelLightBaker::_lightmap_bake_point, scene.row(i), &workers);
		}
		benchmark::DoNotOptimize(scene.texels[LIGHTMAP_BENCH_WIDTH * 10 + 10].light);
	}
	LightmapBenchOS::swap_in(previous);
	lightmap_bench_counters(state);
}

// The reference: as many threads as the baker's, made once and kept, each
// taking texels of the whole grid from one counter per pass.
class LightmapBenchPool {
	std::vector<std::thread> threads;
	std::mutex lock;
	std::condition_variable wake, done;
	int generation = 0;
	int running = 0;
	bool quit = false;
	std::atomic<uint32_t> next{ 0 };
	LightmapBenchScene *scene = nullptr;

	void work() {
		int seen = 0;
		while (true) {
			{
				std::unique_lock<std::mutex> guard(lock);
				wake.wait(guard, [&] { return quit || generation != seen; });
				if (quit) {
					return;
				}
				seen = generation;
			}
			const uint32_t count = uint32_t(scene->texels.size());
			for (uint32_t i = next++; i < count; i = next++) {
				scene->baker._lightmap_bake_point(i % LIGHTMAP_BENCH_WIDTH, scene->row(i / LIGHTMAP_BENCH_WIDTH));
			}
			std::lock_guard<std::mutex> guard(lock);
			if (--running == 0) {
				done.notify_one();
			}
		}
	}

public:
	explicit LightmapBenchPool(int p_threads) {
		for (int i = 0; i < p_threads; i++) {
			threads.emplace_back([this] { work(); });
		}
	}
	~LightmapBenchPool() {
		{
			std::lock_guard<std::mutex> guard(lock);
			quit = true;
		}
		wake.notify_all();
		for (std::thread &t : threads) {
			t.join();
		}
	}
	void run(LightmapBenchScene *p_scene) {
		std::unique_lock<std::mutex> guard(lock);
		scene = p_scene;
		next = 0;
		running = int(threads.size());
		generation++;
		wake.notify_all();
		done.wait(guard, [&] { return running == 0; });
	}
};

template <VoxelLightBaker::BakeQuality Q, VoxelLightBaker::BakeMode M>
void BM_LightmapGatherPersistentPool(benchmark::State &state) {
	LightmapBenchScene scene(Q, M);
	LightmapBenchPool pool(int(sysconf(_SC_NPROCESSORS_CONF)));
	for (auto _ : state) {
		pool.run(&scene);
		benchmark::DoNotOptimize(scene.texels[LIGHTMAP_BENCH_WIDTH * 10 + 10].light);
	}
	lightmap_bench_counters(state);
}

} // namespace

// Both sides in wall time: the work is on the worker threads.
#define LIGHTMAP_BENCH_CASE(name, q, m)                                                                     \
	BENCHMARK((BM_LightmapGatherRowByRow<VoxelLightBaker::q, VoxelLightBaker::m>))                      \
			->Name(#name "/engine")                                                                         \
			->Unit(benchmark::kMillisecond)                                                                 \
			->UseRealTime();                                                                                \
	BENCHMARK((BM_LightmapGatherPersistentPool<VoxelLightBaker::q, VoxelLightBaker::m>))                     \
			->Name(#name "/floor")                                                                          \
			->Unit(benchmark::kMillisecond)                                                                 \
			->UseRealTime()

LIGHTMAP_BENCH_CASE(lightmap_gather_cone_low, BAKE_QUALITY_LOW, BAKE_MODE_CONE_TRACE);
LIGHTMAP_BENCH_CASE(lightmap_gather_cone_medium, BAKE_QUALITY_MEDIUM, BAKE_MODE_CONE_TRACE);
LIGHTMAP_BENCH_CASE(lightmap_gather_cone_high, BAKE_QUALITY_HIGH, BAKE_MODE_CONE_TRACE);
LIGHTMAP_BENCH_CASE(lightmap_gather_ray_low, BAKE_QUALITY_LOW, BAKE_MODE_RAY_TRACE);
LIGHTMAP_BENCH_CASE(lightmap_gather_ray_medium, BAKE_QUALITY_MEDIUM, BAKE_MODE_RAY_TRACE);
LIGHTMAP_BENCH_CASE(lightmap_gather_ray_high, BAKE_QUALITY_HIGH, BAKE_MODE_RAY_TRACE);
