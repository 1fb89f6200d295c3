/*
 * Checks AStar on small hand-made graphs and compares path costs on random graphs with a Dijkstra
 * search written in the test. ids() turns a returned path into a std::vector, where empty means
 * that no path was given. EXPECT_REPORT and ReportCapture match each refusal by its exact text, so
 * the conditions in AStar and the strings here have to change together. Two subclasses override
 * _compute_cost: one returns negative costs, the other calls back into the graph during a search,
 * which AStar must refuse while in_search is set.
 */
#include "core/math/a_star.h"

#include "core/array.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace {

std::vector<int> ids(const PoolVector<int> &p_path) {
	std::vector<int> out;
	for (int i = 0; i < p_path.size(); i++) {
		out.push_back(p_path[i]);
	}
	return out;
}

TEST(AStar, PointsAndConnections) {
	Ref<AStar> a;
	a.instance();
	// With no points the first free id is 1, the closest point is -1 and the closest position on a
	// segment is the origin.
	EXPECT_EQ(a->get_available_point_id(), 1);
	EXPECT_EQ(a->get_closest_point(Vector3()), -1);
	EXPECT_EQ(a->get_closest_position_in_segment(Vector3(1, 1, 1)), Vector3());
	a->add_point(3, Vector3(0, 0, 0));
	a->add_point(10, Vector3(1, 0, 0));
	// The free id is one past the largest in use, 10, and the gap between 3 and 10 is not offered.
	EXPECT_EQ(a->get_available_point_id(), 11);
	EXPECT_REPORT(a->add_point(-1, Vector3()), "Condition ' p_id < 0 ' is true.");
	EXPECT_REPORT(a->add_point(4, Vector3(), 0.5), "Condition ' p_weight_scale < 1 ' is true.");
	// The refusal comes before the point is created, so no half-made point stays behind.
	EXPECT_FALSE(a->has_point(4));
	// A NaN scale is not below 1, and is refused all the same.
	EXPECT_REPORT(a->add_point(4, Vector3(), NAN), "Condition ' Math::is_nan(p_weight_scale) ' is true.");
	EXPECT_FALSE(a->has_point(4));
	EXPECT_REPORT(a->set_point_weight_scale(3, NAN), "Condition ' Math::is_nan(p_weight_scale) ' is true.");
	EXPECT_EQ(a->get_point_weight_scale(3), 1);
	// The inner check tests the fallback value and the outer one the report, both from a single
	// call.
	EXPECT_REPORT(EXPECT_EQ(a->get_point_position(7), Vector3()), "Condition ' !points.has(p_id) ' is true. returned: Vector3()");
	EXPECT_REPORT(EXPECT_EQ(a->get_point_weight_scale(7), 0), "Condition ' !points.has(p_id) ' is true. returned: 0");

	// Equal distance: the smaller id.
	EXPECT_EQ(a->get_closest_point(Vector3(0.5, 0, 0)), 3);

	// One way: connected both ways for the query, led one way only.
	a->connect_points(3, 10, false);
	// are_points_connected ignores direction, while get_point_connections lists only the links
	// that lead out of a point. The one-way link 3 to 10 therefore shows in the first and not in
	// the list of 10.
	EXPECT_TRUE(a->are_points_connected(10, 3));
	EXPECT_EQ(a->get_point_connections(10).size(), 0);
	EXPECT_EQ(ids(a->get_id_path(10, 3)), std::vector<int>());
	EXPECT_EQ(ids(a->get_id_path(3, 10)), (std::vector<int>{ 3, 10 }));
	EXPECT_REPORT(a->connect_points(3, 3), "Condition ' p_id == p_with_id ' is true.");
	// The lookup is by segment, so an unknown id is reported as a missing segment and not as a
	// missing point.
	EXPECT_REPORT(a->disconnect_points(3, 99), "Condition ' !segments.has(s) ' is true.");

	// Moving a point keeps its connections.
	a->add_point(10, Vector3(5, 0, 0));
	EXPECT_TRUE(a->are_points_connected(3, 10));
	// Point 10 now stands at x = 5, so the segment runs from (0, 0, 0) to (5, 0, 0) and (2, 3, 0)
	// projects onto (2, 0, 0).
	EXPECT_EQ(a->get_closest_position_in_segment(Vector3(2, 3, 0)), Vector3(2, 0, 0));

	// Removing the target of a one-way connection leaves no trace.
	a->remove_point(10);
	EXPECT_EQ(a->get_point_connections(3).size(), 0);
	EXPECT_FALSE(a->are_points_connected(3, 10));

	// Two points in one place: that place.
	a->add_point(20, Vector3(2, 2, 2));
	a->add_point(21, Vector3(2, 2, 2));
	a->connect_points(20, 21);
	// The segment has no length, so there is no direction to project along; a division by that
	// length would give NaN.
	EXPECT_EQ(a->get_closest_position_in_segment(Vector3(9, 9, 9)), Vector3(2, 2, 2));
	EXPECT_REPORT(a->set_point_disabled(99), "Condition ' !points.has(p_id) ' is true.");
}

// Scripts pass whole 64-bit integers. An id past the int range names no
// point: it was cut to its low 32 bits, so 2^32 + 3 moved, linked or
// removed point 3.
TEST(AStar, IdsPastTheIntRangeNameNoPoint) {
	Ref<AStar> a;
	a.instance();
	a->add_point(3, Vector3(1, 2, 3));
	a->add_point(10, Vector3(5, 0, 0));
	a->connect_points(3, 10);
	// 4294967299, whose low 32 bits are 3. Any narrowing to int before the check would hit the
	// existing point 3.
	const int64_t far = (int64_t(1) << 32) + 3;
	const Variant far_id = far;
	// A null report means that the method must stay silent: has_point and are_points_connected
	// simply answer false.
	const struct {
		const char *method;
		std::vector<Variant> args;
		const char *report;
	} cases[] = {
		{ "add_point", { far_id, Vector3(9, 9, 9) }, "The point id 4294967299 is refused: ids run from 0 to 2147483647." },
		{ "add_point", { int64_t(1) << 62, Vector3(9, 9, 9) }, "The point id 4611686018427387904 is refused: ids run from 0 to 2147483647." },
		{ "add_point", { int64_t(INT32_MAX) + 1, Vector3(9, 9, 9) }, "The point id 2147483648 is refused: ids run from 0 to 2147483647." },
		{ "has_point", { far_id }, nullptr },
		{ "get_point_position", { far_id }, "Condition ' !points.has(p_id) ' is true. returned: Vector3()" },
		{ "set_point_position", { far_id, Vector3(9, 9, 9) }, "Condition ' !points.has(p_id) ' is true." },
		{ "set_point_weight_scale", { far_id, 5 }, "Condition ' !points.has(p_id) ' is true." },
		{ "set_point_disabled", { far_id }, "Condition ' !points.has(p_id) ' is true." },
		{ "connect_points", { far_id, 10 }, "Condition ' !points.has(p_id) ' is true." },
		{ "are_points_connected", { far_id, 10 }, nullptr },
		{ "disconnect_points", { far_id, 10 }, "Condition ' !segments.has(s) ' is true." },
		{ "get_id_path", { far_id, 10 }, "Condition ' !points.has(p_from_id) ' is true. returned: PoolVector<int>()" },
		{ "get_point_connections", { far_id }, "Condition ' !points.has(p_id) ' is true. returned: PoolVector<int>()" },
		{ "remove_point", { far_id }, "Condition ' !points.has(p_id) ' is true." },
	};
	for (const auto &c : cases) {
		// call() takes an array of pointers; they point into the case's own args, which outlive
		// the call.
		std::vector<const Variant *> argp;
		for (const Variant &v : c.args) {
			argp.push_back(&v);
		}
		Variant::CallError ce;
		// Made anew for each case, so the messages belong to this one call.
		tandu_test::ReportCapture capture;
		Variant r = a->call(c.method, argp.data(), int(argp.size()), ce);
		// The call itself succeeds even when the id is refused; the refusal shows only in the
		// report and the returned value.
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.method;
		EXPECT_EQ(capture.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>{}) << c.method;
		if (r.get_type() == Variant::BOOL) {
			EXPECT_FALSE(bool(r)) << c.method;
		}
	}
	// Point 3 is as it was.
	EXPECT_EQ(ids(PoolVector<int>(a->get_points().size() == 2 ? a->get_point_connections(3) : PoolVector<int>())), std::vector<int>{ 10 });
	EXPECT_EQ(a->get_point_position(3), Vector3(1, 2, 3));
	EXPECT_EQ(a->get_point_weight_scale(3), 1);
	EXPECT_FALSE(a->is_point_disabled(3));
	EXPECT_EQ(ids(a->get_id_path(3, 10)), (std::vector<int>{ 3, 10 }));
	// Still one past 10, so none of the large ids was added.
	EXPECT_EQ(a->get_available_point_id(), 11);
}

// A removed point leaves no trace in the points that led to it or that it
// led to, one way or both, also after earlier disconnections; the same id
// added again starts with no links.
TEST(AStar, RemovedPointsLeaveNoLinksEitherWay) {
	Ref<AStar> a;
	a.instance();
	for (int i = 1; i <= 6; i++) {
		a->add_point(i, Vector3(i, 0, 0));
	}
	a->connect_points(1, 2, false); // in
	a->connect_points(2, 3, false); // out
	a->connect_points(2, 4); // both
	a->connect_points(5, 2, false);
	a->connect_points(2, 5, false); // both, made one way at a time
	a->connect_points(6, 2, false);
	a->disconnect_points(6, 2);
	// By now 1, 4 and 5 lead to point 2, and 2 leads to 3, 4 and 5. The link from 6 is already
	// cut, so the removal must not expect to find it.
	a->remove_point(2);
	for (int i : { 1, 3, 4, 5, 6 }) {
		EXPECT_EQ(ids(a->get_point_connections(i)), std::vector<int>()) << i;
		EXPECT_FALSE(a->are_points_connected(i, 2)) << i;
	}
	// Every segment had point 2 at one end, so none is left and the answer is the origin.
	EXPECT_EQ(a->get_closest_position_in_segment(Vector3(2, 5, 0)), Vector3());
	// A link left behind in point 1 would come back to life with the reused id and make the path
	// from 1 to 2 possible.
	a->add_point(2, Vector3(2, 0, 0));
	EXPECT_EQ(ids(a->get_point_connections(2)), std::vector<int>());
	EXPECT_EQ(ids(a->get_id_path(1, 2)), std::vector<int>());
	// Points that were linked to the removed one go without touching it.
	a->connect_points(6, 2, false);
	a->disconnect_points(6, 2);
	// 6 and 2 were linked and then unlinked, and now both go. Neither removal may follow a stale
	// entry to the other, and the graph must still take new links.
	a->remove_point(6);
	a->remove_point(2);
	a->connect_points(3, 4);
	EXPECT_EQ(ids(a->get_id_path(3, 4)), (std::vector<int>{ 3, 4 }));
}

TEST(AStar, PathsWeightsAndDisabledPoints) {
	Ref<AStar> a;
	a.instance();
	a->add_point(1, Vector3(0, 0, 0));
	a->add_point(2, Vector3(1, 0, 0));
	a->add_point(3, Vector3(2, 0, 0));
	a->connect_points(1, 2);
	a->connect_points(2, 3);
	EXPECT_EQ(ids(a->get_id_path(1, 3)), (std::vector<int>{ 1, 2, 3 }));
	// The distance is multiplied by the weight of the point entered, so going through 2 costs 1 *
	// 10 + 1 * 1 = 11, while the direct link added next costs 2.
	a->set_point_weight_scale(2, 10);
	a->connect_points(1, 3);
	EXPECT_EQ(ids(a->get_id_path(1, 3)), (std::vector<int>{ 1, 3 }));

	a->set_point_disabled(1);
	EXPECT_EQ(a->get_point_path(1, 1).size(), 1); // a point to itself, disabled or not
	EXPECT_EQ(ids(a->get_id_path(1, 1)), std::vector<int>{ 1 });
	EXPECT_EQ(ids(a->get_id_path(1, 3)), (std::vector<int>{ 1, 3 })); // from a disabled point
	EXPECT_EQ(ids(a->get_id_path(3, 1)), std::vector<int>()); // to a disabled point
	a->set_point_disabled(1, false);
	// Without the direct link the only route runs through 2, which is then disabled.
	a->disconnect_points(1, 3);
	a->set_point_disabled(2);
	EXPECT_EQ(ids(a->get_id_path(1, 3)), std::vector<int>()); // the middle is avoided
	EXPECT_REPORT(a->get_point_path(1, 9), "Condition ' !points.has(p_to_id) ' is true. returned: PoolVector<Vector3>()");
}

// Random graphs: the path found costs what Dijkstra's shortest path costs.
TEST(AStar, RandomGraphsMatchDijkstra) {
	std::mt19937 rng(12);
	std::uniform_real_distribution<float> coord(0, 100);
	for (int round = 0; round < 20; round++) {
		Ref<AStar> a;
		a.instance();
		const int n = 60;
		std::vector<Vector3> pos(n);
		std::vector<float> weight(n);
		for (int i = 0; i < n; i++) {
			pos[i] = Vector3(coord(rng), coord(rng), 0);
			// Weights are 1, 1.5 or 2. As none is below 1, the straight-line distance never
			// exceeds the cost of the way left, which an estimate based on it needs for the
			// cheapest path to be found.
			weight[i] = 1 + (rng() % 3) * 0.5f;
			a->add_point(i, pos[i], weight[i]);
		}
		std::vector<std::vector<int>> out(n);
		// Up to 180 random links. A repeated pair only adds a duplicate to out, which cannot
		// change a shortest distance.
		for (int e = 0; e < n * 3; e++) {
			int i = rng() % n, j = rng() % n;
			if (i == j) {
				continue;
			}
			// About one link in four is one-way, so an error in direction shows up as a wrong cost
			// or a step that does not exist.
			bool both = rng() % 4 != 0;
			a->connect_points(i, j, both);
			out[i].push_back(j);
			if (both) {
				out[j].push_back(i);
			}
		}
		// Charges the weight of the point entered, not of the one left, so the two directions of a
		// link can differ in cost.
		auto cost = [&](int i, int j) { return double(pos[i].distance_to(pos[j])) * weight[j]; };
		for (int q = 0; q < 10; q++) {
			int from = rng() % n, to = rng() % n;
			if (from == to) {
				continue;
			}
			std::vector<double> dist(n, std::numeric_limits<double>::infinity());
			typedef std::pair<double, int> Item;
			// std::greater turns the queue into a min-heap, so the nearest open point comes out
			// first.
			std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
			dist[from] = 0;
			queue.push({ 0, from });
			while (!queue.empty()) {
				Item it = queue.top();
				queue.pop();
				// A point is pushed again whenever its distance drops; older, longer entries are
				// skipped here and never removed from the queue.
				if (it.first > dist[it.second]) {
					continue;
				}
				for (int j : out[it.second]) {
					double d = it.first + cost(it.second, j);
					if (d < dist[j]) {
						dist[j] = d;
						queue.push({ d, j });
					}
				}
			}
			std::vector<int> path = ids(a->get_id_path(from, to));
			// An infinite distance means that the reference never reached the goal, so the path
			// must be empty.
			if (std::isinf(dist[to])) {
				EXPECT_TRUE(path.empty());
				continue;
			}
			ASSERT_FALSE(path.empty()) << "round " << round;
			EXPECT_EQ(path.front(), from);
			EXPECT_EQ(path.back(), to);
			double total = 0;
			for (size_t k = 1; k < path.size(); k++) {
				// Each step has to use a link in its own direction; the total alone would not
				// reveal a jump between unlinked points.
				EXPECT_NE(std::find(out[path[k - 1]].begin(), out[path[k - 1]].end(), path[k]), out[path[k - 1]].end());
				total += cost(path[k - 1], path[k]);
			}
			// Costs are compared, not routes, because different paths can tie. The hook returns
			// float while the reference sums doubles, hence a tolerance with a relative part and a
			// fixed part for short paths.
			EXPECT_NEAR(total, dist[to], 1e-3 * dist[to] + 1e-3) << "round " << round;
		}
	}
}

} // namespace

namespace {

// Costs that a script could return: negative ones can make the search's
// links form a cycle; the walk back must still end.
class NegativeCostAStar : public AStar {
protected:
	// Each step lowers the total, so going round in a circle looks better every time and a point's
	// predecessor can be rewritten after it was reached.
	float _compute_cost(int p_from_id, int p_to_id) override { return -10; }
	float _estimate_cost(int p_from_id, int p_to_id) override { return 0; }
};

TEST(AStar, NegativeCostsCannotLoopTheWalk) {
	Ref<NegativeCostAStar> a;
	a.instance();
	for (int i = 0; i < 5; i++) {
		a->add_point(i, Vector3(i, 0, 0));
	}
	// Links every pair both ways, which gives the search as many cycles as five points allow.
	for (int i = 0; i < 5; i++) {
		for (int j = i + 1; j < 5; j++) {
			a->connect_points(i, j);
		}
	}
	tandu_test::ReportCapture capture;
	PoolVector<int> path = a->get_id_path(0, 4);
	// Both outcomes are accepted: no path with exactly one report, or a path from 0 to 4. With
	// five points in the graph, a longer path would have to repeat one.
	if (path.size() == 0) {
		ASSERT_EQ(capture.messages().size(), 1u);
		EXPECT_EQ(capture.messages()[0], "The path's links form a cycle (negative costs?); no path is given.");
	} else {
		EXPECT_EQ(path[0], 0);
		EXPECT_EQ(path[path.size() - 1], 4);
		EXPECT_LE(path.size(), 5);
	}
}

} // namespace

namespace {

// A cost hook that tries to change the graph in the middle of the search,
// as a script's _compute_cost could.
class MeddlingAStar : public AStar {
public:
	// Runs at most once, from the first cost asked for after it is set.
	std::function<void(MeddlingAStar *)> meddle;

	void meddle_once() {
		if (meddle) {
			// The function is copied and the member cleared before the call, so a nested search
			// that reached the cost hook could not start the action again, and the running
			// function is not the object being reset.
			std::function<void(MeddlingAStar *)> f = meddle;
			meddle = nullptr;
			f(this);
		}
	}

protected:
	float _compute_cost(int p_from_id, int p_to_id) override {
		meddle_once();
		// The ordinary cost is returned, so the hook's presence does not change which path is the
		// cheapest.
		return AStar::_compute_cost(p_from_id, p_to_id);
	}
};

TEST(AStar, CostHooksCannotChangeTheGraphMidSearch) {
	const struct {
		const char *what;
		std::function<void(MeddlingAStar *)> meddle;
		const char *report;
	} cases[] = {
		{ "clear", [](MeddlingAStar *a) { a->clear(); }, "Condition ' in_search ' is true." },
		{ "remove the goal", [](MeddlingAStar *a) { a->remove_point(2); }, "Condition ' in_search ' is true." },
		{ "remove the start", [](MeddlingAStar *a) { a->remove_point(0); }, "Condition ' in_search ' is true." },
		{ "disconnect", [](MeddlingAStar *a) { a->disconnect_points(1, 2); }, "Condition ' in_search ' is true." },
		{ "connect", [](MeddlingAStar *a) { a->connect_points(0, 2); }, "Condition ' in_search ' is true." },
		{ "search again", [](MeddlingAStar *a) { EXPECT_EQ(a->get_id_path(0, 2).size(), 0); }, "Condition ' in_search ' is true. returned: PoolVector<int>()" },
		{ "search positions", [](MeddlingAStar *a) { EXPECT_EQ(a->get_point_path(0, 2).size(), 0); }, "Condition ' in_search ' is true. returned: PoolVector<Vector3>()" },
	};
	for (const auto &c : cases) {
		Ref<MeddlingAStar> a;
		a.instance();
		for (int i = 0; i < 3; i++) {
			a->add_point(i, Vector3(i, 0, 0));
		}
		a->connect_points(0, 1);
		a->connect_points(1, 2);
		// Set only after the graph is built, so that the action can run only from inside the
		// search below.
		a->meddle = c.meddle;
		std::vector<int> path;
		EXPECT_REPORT(path = ids(a->get_id_path(0, 2)), c.report);
		// The refused action must not disturb the outer search, which still finds the path it
		// would have found without it.
		EXPECT_EQ(path, (std::vector<int>{ 0, 1, 2 })) << c.what;
		// Untouched, and usable once the search is over.
		EXPECT_EQ(a->get_points().size(), 3) << c.what;
		EXPECT_TRUE(a->are_points_connected(1, 2)) << c.what;
		EXPECT_FALSE(a->are_points_connected(0, 2)) << c.what;
		// This change is accepted only if in_search was cleared when the search ended. Cutting the
		// link from 1 to 2 then leaves no way to point 2.
		a->disconnect_points(1, 2);
		EXPECT_EQ(a->get_id_path(0, 2).size(), 0) << c.what;
	}
}

} // namespace
