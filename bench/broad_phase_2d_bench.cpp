// The 2D broad phase's move of 4,000 boxes, each shifted a little every round
// (as bodies move in a step), against a floor: a plain loop that computes
// every box's cells and hashes them, with no cell sets, counts or pairs.
// The quality of both sides is the pairs of boxes overlapping at one round
// after the timed ones (the same on both sides, whatever their iterations):
// those the broad phase holds once its boxes are moved there, and on the
// floor's side those a test of every two boxes finds.
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"

#include <random>
#include <vector>

namespace {

constexpr int BP_BOX_COUNT = 4000;
// 4,000 boxes of 8 to 32 units over 4,000 x 4,000 units: a few touch, as in a
// scene of scattered bodies; 128-unit cells as the default setting has them.
constexpr float BP_WORLD = 4000;
constexpr int BP_CELL = 128;
constexpr int BP_ROUNDS = 8; // distinct shifts, cycled
constexpr int BP_QUALITY_ROUND = BP_ROUNDS - 1;

struct BroadPhaseScene {
	std::vector<Rect2> boxes;
	std::vector<Vector2> shifts; // BP_ROUNDS per box

	BroadPhaseScene() {
		std::mt19937 rng(11);
		std::uniform_real_distribution<float> pos(0, BP_WORLD), size(8, 32), shift(-3, 3);
		for (int i = 0; i < BP_BOX_COUNT; i++) {
			boxes.push_back(Rect2(pos(rng), pos(rng), size(rng), size(rng)));
			for (int r = 0; r < BP_ROUNDS; r++) {
				shifts.push_back(Vector2(shift(rng), shift(rng)));
			}
		}
	}
	Rect2 at(int p_box, int p_round) const {
		Rect2 box = boxes[p_box];
		box.position += shifts[p_box * BP_ROUNDS + p_round % BP_ROUNDS];
		return box;
	}
};

const BroadPhaseScene &bp_scene() {
	static const BroadPhaseScene scene;
	return scene;
}

void *bp_bench_pair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *p_count) {
	++*static_cast<int *>(p_count);
	return nullptr;
}

void bp_bench_unpair(CollisionObject2DSW *, int, CollisionObject2DSW *, int, void *, void *p_count) {
	--*static_cast<int *>(p_count);
}

// Boxes that share an edge do not overlap, as in the broad phase.
bool bp_overlap(const Rect2 &p_a, const Rect2 &p_b) {
	return p_a.position.x < p_b.position.x + p_b.size.x && p_b.position.x < p_a.position.x + p_a.size.x && p_a.position.y < p_b.position.y + p_b.size.y && p_b.position.y < p_a.position.y + p_a.size.y;
}

void bp_quality(benchmark::State &p_state, int p_pairs) {
	tandu_bench_quality(p_state, "pairs_overlapping", p_pairs, 0);
}

void broad_phase_move(benchmark::State &state) {
	const BroadPhaseScene &scene = bp_scene();
	BroadPhase2DHashGrid bp(4096, BP_CELL, 512);
	int pairs = 0;
	bp.set_pair_callback(bp_bench_pair, &pairs);
	bp.set_unpair_callback(bp_bench_unpair, &pairs);
	std::vector<BroadPhase2DSW::ID> ids;
	std::vector<char> owners(BP_BOX_COUNT);
	for (int i = 0; i < BP_BOX_COUNT; i++) {
		ids.push_back(bp.create(reinterpret_cast<CollisionObject2DSW *>(&owners[i]), 0));
		bp.move(ids.back(), scene.boxes[i]);
	}
	int round = 0;
	for (auto _ : state) {
		for (int i = 0; i < BP_BOX_COUNT; i++) {
			bp.move(ids[i], scene.at(i, round));
		}
		round++;
	}
	benchmark::DoNotOptimize(pairs);
	state.SetItemsProcessed(state.iterations() * BP_BOX_COUNT);
	for (int i = 0; i < BP_BOX_COUNT; i++) {
		bp.move(ids[i], scene.at(i, BP_QUALITY_ROUND));
	}
	bp.update();
	bp_quality(state, pairs);
}

void broad_phase_move_floor(benchmark::State &state) {
	const BroadPhaseScene &scene = bp_scene();
	uint64_t sum = 0;
	int round = 0;
	for (auto _ : state) {
		for (int i = 0; i < BP_BOX_COUNT; i++) {
			const Rect2 box = scene.at(i, round);
			const int x0 = int(Math::floor(box.position.x / BP_CELL));
			const int y0 = int(Math::floor(box.position.y / BP_CELL));
			const int x1 = int(Math::floor((box.position.x + box.size.x) / BP_CELL));
			const int y1 = int(Math::floor((box.position.y + box.size.y) / BP_CELL));
			for (int x = x0; x <= x1; x++) {
				for (int y = y0; y <= y1; y++) {
					uint64_t key = uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32);
					key = (key << 18) - key - 1;
					key ^= key >> 31;
					key *= 21;
					key ^= key >> 11;
					key += key << 6;
					key ^= key >> 22;
					sum += uint32_t(key) % 6151;
				}
			}
		}
		round++;
	}
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * BP_BOX_COUNT);
	std::vector<Rect2> last;
	for (int i = 0; i < BP_BOX_COUNT; i++) {
		last.push_back(scene.at(i, BP_QUALITY_ROUND));
	}
	int pairs = 0;
	for (int i = 0; i < BP_BOX_COUNT; i++) {
		for (int j = i + 1; j < BP_BOX_COUNT; j++) {
			pairs += bp_overlap(last[i], last[j]);
		}
	}
	bp_quality(state, pairs);
}

} // namespace

TANDU_BENCH_FLOOR(broad_phase_2d_move_4000, broad_phase_move, broad_phase_move_floor);
