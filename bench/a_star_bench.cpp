// Removing every point of an AStar chain one by one against clearing the
// same chain at once. Each removal should cost about what its own links
// cost, so the ratio stays small and does not grow with the chain (it
// looked at every point for each removal: quadratic).
#include "bench_pair.h"

#include "core/math/a_star.h"

namespace {

constexpr int CHAIN = 20000;

Ref<AStar> make_chain() {
	Ref<AStar> a;
	a.instance();
	for (int i = 0; i < CHAIN; i++) {
		a->add_point(i, Vector3(i, 0, 0));
		if (i > 0) {
			a->connect_points(i - 1, i, i % 2 == 0);
		}
	}
	return a;
}

void astar_remove_each(benchmark::State &state) {
	for (auto _ : state) {
		Ref<AStar> a = make_chain();
		for (int i = 0; i < CHAIN; i++) {
			a->remove_point(i);
		}
		benchmark::DoNotOptimize(a->get_points().size());
	}
}

void astar_clear_all(benchmark::State &state) {
	for (auto _ : state) {
		Ref<AStar> a = make_chain();
		a->clear();
		benchmark::DoNotOptimize(a->get_points().size());
	}
}

} // namespace

TANDU_BENCH_PATHS(astar_remove_20000_each_vs_clear, astar_remove_each, astar_clear_all);
