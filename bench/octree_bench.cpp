// Box culling in an octree of 10,000 small boxes, queries hitting about 1%
// of them, against the brute-force test of every box (aim: 10x faster).
#include "bench_pair.h"

#include "core/math/octree.h"

#include <random>
#include <vector>

namespace {

constexpr int BOX_COUNT = 10000;
// The world is WORLD units wide; a query of QUERY_SIZE units meets about 1%
// of the boxes (QUERY_SIZE^3 / WORLD^3, plus the boxes' own size).
constexpr float WORLD = 1000;
constexpr float QUERY_SIZE = 200;

struct Thing {
	AABB box;
};

std::vector<Thing> &things() {
	static std::vector<Thing> t = [] {
		std::mt19937 rng(5);
		std::uniform_real_distribution<float> pos(0, WORLD);
		std::uniform_real_distribution<float> size(1, 10);
		std::vector<Thing> v(BOX_COUNT);
		for (Thing &x : v) {
			x.box = AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(size(rng), size(rng), size(rng)));
		}
		return v;
	}();
	return t;
}

std::vector<AABB> queries() {
	std::mt19937 rng(6);
	std::uniform_real_distribution<float> pos(0, WORLD - QUERY_SIZE);
	std::vector<AABB> q(64);
	for (AABB &b : q) {
		b = AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(QUERY_SIZE, QUERY_SIZE, QUERY_SIZE));
	}
	return q;
}

void octree_cull(benchmark::State &state) {
	Octree<Thing, true> tree;
	for (Thing &t : things()) {
		tree.create(&t, t.box, 0, false, 1, 0);
	}
	std::vector<AABB> q = queries();
	std::vector<Thing *> out(BOX_COUNT);
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(tree.cull_aabb(q[i++ % q.size()], out.data(), BOX_COUNT));
	}
}

void brute_force_cull(benchmark::State &state) {
	std::vector<AABB> q = queries();
	std::vector<Thing *> out(BOX_COUNT);
	size_t i = 0;
	for (auto _ : state) {
		const AABB &b = q[i++ % q.size()];
		int n = 0;
		for (Thing &t : things()) {
			if (b.intersects(t.box)) {
				out[n++] = &t;
			}
		}
		benchmark::DoNotOptimize(n);
	}
}

} // namespace

TANDU_BENCH_FLOOR(octree_cull_10k, octree_cull, brute_force_cull);
