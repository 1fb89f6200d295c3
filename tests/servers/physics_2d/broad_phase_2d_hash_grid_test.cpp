#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Owners are only stored and handed back, never called: any distinct
// addresses serve.
struct GridOwners {
	std::vector<char> storage;
	explicit GridOwners(int p_count) :
			storage(p_count) {}
	CollisionObject2DSW *get(int p_index) { return reinterpret_cast<CollisionObject2DSW *>(&storage[p_index]); }
	int index_of(CollisionObject2DSW *p_owner) const { return int(reinterpret_cast<const char *>(p_owner) - storage.data()); }
};

// Keeps the pairs that stand reported, by (owner index, subindex), and every
// report in order.
struct GridReports {
	GridOwners *owners = nullptr;
	std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> colliding;
	std::vector<std::string> log;
	int bad = 0; // a pair reported twice, or ended without being reported

	static std::pair<std::pair<int, int>, std::pair<int, int>> key(std::pair<int, int> p_a, std::pair<int, int> p_b) {
		return p_a < p_b ? std::make_pair(p_a, p_b) : std::make_pair(p_b, p_a);
	}
	std::pair<int, int> name(CollisionObject2DSW *p_owner, int p_subindex) const { return { owners->index_of(p_owner), p_subindex }; }
	static std::string text(std::pair<int, int> p_name) { return std::to_string(p_name.first) + "." + std::to_string(p_name.second); }

	static void *pair(CollisionObject2DSW *p_a, int p_sub_a, CollisionObject2DSW *p_b, int p_sub_b, void *p_userdata) {
		GridReports *self = static_cast<GridReports *>(p_userdata);
		const auto a = self->name(p_a, p_sub_a);
		const auto b = self->name(p_b, p_sub_b);
		self->bad += !self->colliding.insert(key(a, b)).second;
		self->log.push_back("pair " + text(a) + " " + text(b));
		// The data handed back at the end of the pair.
		return reinterpret_cast<void *>(intptr_t(self->log.size()));
	}

	static void unpair(CollisionObject2DSW *p_a, int p_sub_a, CollisionObject2DSW *p_b, int p_sub_b, void *p_data, void *p_userdata) {
		GridReports *self = static_cast<GridReports *>(p_userdata);
		const auto a = self->name(p_a, p_sub_a);
		const auto b = self->name(p_b, p_sub_b);
		self->bad += self->colliding.erase(key(a, b)) != 1;
		self->log.push_back("unpair " + text(a) + " " + text(b) + " data " + std::to_string(intptr_t(p_data)));
	}

	void attach(BroadPhase2DSW *p_bp) {
		p_bp->set_pair_callback(pair, this);
		p_bp->set_unpair_callback(unpair, this);
	}
};

// The brute-force model of what the grid must report and find.
struct GridModelElement {
	BroadPhase2DSW::ID id = 0;
	int owner = 0;
	int subindex = 0;
	Rect2 box;
	bool is_static = false;
	bool alive = true;
	bool placed() const { return alive && box != Rect2(); }
};

int64_t grid_cell(real_t p_value, int p_cell_size) {
	return int64_t(Math::floor(p_value / real_t(p_cell_size)));
}

struct GridOracleCase {
	const char *name;
	int cell_size;
	int large_threshold;
	int elements;
	int owners;
	real_t span; // boxes lie in [-span, span]
	real_t min_size;
	real_t max_size;
	int large_per_100; // boxes drawn much larger than the rest
	int static_per_100;
};

void expect_grid_matches_model(BroadPhase2DHashGrid &p_bp, const std::vector<GridModelElement> &p_model, const GridReports &p_reports, const GridOracleCase &p_case, std::mt19937 &p_rng, const std::string &p_where) {
	SCOPED_TRACE(p_where);
	ASSERT_EQ(p_reports.bad, 0);
	std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> expected;
	for (size_t i = 0; i < p_model.size(); i++) {
		for (size_t j = i + 1; j < p_model.size(); j++) {
			const GridModelElement &a = p_model[i];
			const GridModelElement &b = p_model[j];
			const bool eligible = a.placed() && b.placed() && a.owner != b.owner && !(a.is_static && b.is_static);
			if (eligible && a.box.intersects(b.box)) {
				expected.insert(GridReports::key({ a.owner, a.subindex }, { b.owner, b.subindex }));
			}
			// The shared count: cells both cover, or 1 when either is large.
			uint32_t rc = 0;
			if (eligible) {
				const auto cells = [&](const Rect2 &p_box, int64_t r[4]) {
					r[0] = grid_cell(p_box.position.x, p_case.cell_size);
					r[1] = grid_cell(p_box.position.y, p_case.cell_size);
					r[2] = grid_cell(p_box.position.x + p_box.size.x, p_case.cell_size);
					r[3] = grid_cell(p_box.position.y + p_box.size.y, p_case.cell_size);
					return (r[2] - r[0] + 1) * (r[3] - r[1] + 1) > p_case.large_threshold;
				};
				int64_t ca[4], cb[4];
				const bool large_a = cells(a.box, ca);
				const bool large_b = cells(b.box, cb);
				if (large_a || large_b) {
					rc = 1;
				} else {
					const int64_t w = std::min(ca[2], cb[2]) - std::max(ca[0], cb[0]) + 1;
					const int64_t h = std::min(ca[3], cb[3]) - std::max(ca[1], cb[1]) + 1;
					rc = w > 0 && h > 0 ? uint32_t(w * h) : 0;
				}
			}
			ASSERT_EQ(p_bp.get_pair_count(a.id, b.id), a.alive && b.alive ? rc : 0u) << "elements " << a.id << " and " << b.id;
		}
	}
	ASSERT_EQ(p_reports.colliding, expected);

	// Culls against the same model: every query box and segment finds
	// exactly the placed elements it meets, each once.
	std::uniform_real_distribution<float> coordinate(-p_case.span, p_case.span);
	std::uniform_real_distribution<float> size(0, p_case.max_size * 3);
	const int room = int(p_model.size()) + 1;
	std::vector<CollisionObject2DSW *> results(room);
	std::vector<int> indices(room);
	for (int q = 0; q < 8; q++) {
		const Rect2 query(coordinate(p_rng), coordinate(p_rng), size(p_rng), size(p_rng));
		const Vector2 from(coordinate(p_rng), coordinate(p_rng));
		// Half the segments short, some along an axis.
		Vector2 to = q % 2 ? Vector2(coordinate(p_rng), coordinate(p_rng)) : from + Vector2(size(p_rng), size(p_rng)) * 0.25f;
		if (q == 4) {
			to.y = from.y;
		}
		if (q == 6) {
			to.x = from.x;
		}
		std::multiset<std::pair<int, int>> want_box, want_segment, got_box, got_segment;
		for (const GridModelElement &e : p_model) {
			if (!e.placed()) {
				continue;
			}
			if (e.box.intersects(query)) {
				want_box.insert({ e.owner, e.subindex });
			}
			if (e.box.intersects_segment(from, to)) {
				want_segment.insert({ e.owner, e.subindex });
			}
		}
		GridOwners *owners = p_reports.owners;
		const int boxes = p_bp.cull_aabb(query, results.data(), room, indices.data());
		for (int k = 0; k < boxes; k++) {
			got_box.insert({ owners->index_of(results[k]), indices[k] });
		}
		const int segments = p_bp.cull_segment(from, to, results.data(), room, indices.data());
		for (int k = 0; k < segments; k++) {
			got_segment.insert({ owners->index_of(results[k]), indices[k] });
		}
		ASSERT_EQ(got_box, want_box) << "query " << String(query).utf8().get_data();
		ASSERT_EQ(got_segment, want_segment) << "segment " << from.x << "," << from.y << " to " << to.x << "," << to.y;
	}
}

TEST(BroadPhase2DHashGrid, PairsAndCullsMatchBruteForceOverRandomChurn) {
	const GridOracleCase cases[] = {
		// name, cell, large, elements, owners, span, sizes, large %, static %
		{ "small boxes crossing cells", 128, 512, 60, 20, 1000, 0, 300, 0, 0 },
		{ "statics and shared owners", 128, 512, 60, 8, 800, 10, 200, 0, 40 },
		{ "large objects among small", 64, 24, 50, 25, 1500, 5, 150, 15, 25 },
		{ "tiny cells, many crossings", 8, 4096, 40, 40, 200, 0, 80, 0, 20 },
		{ "boxes on cell boundaries", 32, 512, 50, 50, 256, 0, 64, 0, 10 },
		{ "threshold 0: everything large", 128, 0, 30, 10, 500, 0, 200, 0, 30 },
	};
	for (const GridOracleCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::mt19937 rng(20261218);
		BroadPhase2DHashGrid bp(4096, c.cell_size, c.large_threshold);
		GridOwners owners(c.owners);
		GridReports reports;
		reports.owners = &owners;
		reports.attach(&bp);

		std::uniform_real_distribution<float> coordinate(-c.span, c.span);
		std::uniform_real_distribution<float> size(c.min_size, c.max_size);
		std::uniform_int_distribution<int> percent(0, 99);
		const bool on_boundaries = std::string(c.name) == "boxes on cell boundaries";
		const auto random_box = [&]() {
			if (on_boundaries) {
				// Edges exactly on cell boundaries: touching boxes, far edges
				// that reach into the next cell.
				std::uniform_int_distribution<int> cell(-8, 8), cells(0, 2);
				return Rect2(real_t(cell(rng) * c.cell_size), real_t(cell(rng) * c.cell_size), real_t(cells(rng) * c.cell_size), real_t(cells(rng) * c.cell_size));
			}
			const real_t grow = percent(rng) < c.large_per_100 ? 12 : 1;
			return Rect2(coordinate(rng), coordinate(rng), size(rng) * grow, size(rng) * grow);
		};

		std::vector<GridModelElement> model;
		std::map<int, int> subindices; // next subindex per owner
		for (int i = 0; i < c.elements; i++) {
			GridModelElement e;
			e.owner = i % c.owners;
			e.subindex = subindices[e.owner]++;
			e.id = bp.create(owners.get(e.owner), e.subindex);
			model.push_back(e);
		}
		for (int round = 0; round < 400; round++) {
			GridModelElement &e = model[rng() % model.size()];
			const int what = percent(rng);
			if (!e.alive) {
				continue;
			}
			if (what < 70) {
				// Most moves are small, staying in or near their cells.
				e.box = percent(rng) < 50 && e.box != Rect2() ? Rect2(e.box.position + Vector2(coordinate(rng), coordinate(rng)) * 0.02f, e.box.size) : random_box();
				bp.move(e.id, e.box);
			} else if (what < 88) {
				e.is_static = percent(rng) < c.static_per_100;
				bp.set_static(e.id, e.is_static);
			} else if (what < 94) {
				e.box = Rect2();
				bp.move(e.id, e.box);
			} else {
				bp.remove(e.id);
				e.alive = false;
				GridModelElement fresh;
				fresh.owner = e.owner;
				fresh.subindex = subindices[e.owner]++;
				fresh.id = bp.create(owners.get(fresh.owner), fresh.subindex);
				model.push_back(fresh);
			}
			if (round % 20 == 19) {
				expect_grid_matches_model(bp, model, reports, c, rng, "round " + std::to_string(round));
				if (::testing::Test::HasFatalFailure()) {
					return;
				}
			}
		}
		for (GridModelElement &e : model) {
			if (e.alive) {
				bp.remove(e.id);
				e.alive = false;
			}
		}
		EXPECT_TRUE(reports.colliding.empty());
		EXPECT_EQ(reports.bad, 0);
	}
}

// A fixture of a grid with recorded reports and a few owners.
struct GridFixture {
	BroadPhase2DHashGrid bp;
	GridOwners owners{ 8 };
	GridReports reports;

	explicit GridFixture(int p_cell_size = 128, int p_large = 512) :
			bp(4096, p_cell_size, p_large) {
		reports.owners = &owners;
		reports.attach(&bp);
	}
	BroadPhase2DSW::ID add(int p_owner, const Rect2 &p_box, bool p_static = false, int p_subindex = 0) {
		const BroadPhase2DSW::ID id = bp.create(owners.get(p_owner), p_subindex);
		bp.set_static(id, p_static);
		bp.move(id, p_box);
		return id;
	}
	std::vector<std::pair<int, int>> cull(const Rect2 &p_box) {
		CollisionObject2DSW *results[16];
		int indices[16];
		const int n = bp.cull_aabb(p_box, results, 16, indices);
		std::vector<std::pair<int, int>> found;
		for (int i = 0; i < n; i++) {
			found.push_back({ owners.index_of(results[i]), indices[i] });
		}
		std::sort(found.begin(), found.end());
		return found;
	}
	std::vector<std::pair<int, int>> cull(const Vector2 &p_from, const Vector2 &p_to) {
		CollisionObject2DSW *results[16];
		int indices[16];
		const int n = bp.cull_segment(p_from, p_to, results, 16, indices);
		std::vector<std::pair<int, int>> found;
		for (int i = 0; i < n; i++) {
			found.push_back({ owners.index_of(results[i]), indices[i] });
		}
		std::sort(found.begin(), found.end());
		return found;
	}
};

TEST(BroadPhase2DHashGrid, SettingsGiveDefaultsAndCorrectUnusableValues) {
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	{
		BroadPhase2DHashGrid bp;
		EXPECT_EQ(bp.get_hash_table_size(), 6151u);
		EXPECT_EQ(bp.get_cell_size(), 128);
		EXPECT_EQ(bp.get_large_object_min_surface(), 512);
	}
	struct Case {
		int64_t table, cell, large;
		uint32_t want_table;
		int want_cell, want_large;
		std::vector<std::string> reports;
	} cases[] = {
		{ 0, 1, 0, 5, 1, 0, {} },
		{ 6151, 7, 20, 12289, 7, 20, {} },
		{ 0, 0, 512, 5, 1, 512, { "Condition ' p_cell_size < 1 ' is true." } },
		{ 16, -64, -3, 23, 1, 0, { "Condition ' p_cell_size < 1 ' is true." } },
		// Past the last prime: still buckets, bounded.
		{ 4000000000LL, 128, 512, 25165843, 128, 512, { "Condition ' p_hash_table_size > BP_HASH_TABLE_SIZE_MAX ' is true." } },
		{ -1, 128, 512, 5, 128, 512, {} },
	};
	ProjectSettings *ps = ProjectSettings::get_singleton();
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.table) + " " + std::to_string(c.cell));
		ps->set("physics/2d/bp_hash_table_size", c.table);
		ps->set("physics/2d/cell_size", c.cell);
		ps->set("physics/2d/large_object_surface_threshold_in_cells", c.large);
		::tandu_test::ReportCapture capture;
		BroadPhase2DSW *bp = BroadPhase2DHashGrid::_create();
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(static_cast<BroadPhase2DHashGrid *>(bp)->get_hash_table_size(), c.want_table);
		EXPECT_EQ(static_cast<BroadPhase2DHashGrid *>(bp)->get_cell_size(), c.want_cell);
		EXPECT_EQ(static_cast<BroadPhase2DHashGrid *>(bp)->get_large_object_min_surface(), c.want_large);
		memdelete(bp);
	}
	ps->set("physics/2d/bp_hash_table_size", 4096);
	ps->set("physics/2d/cell_size", 128);
	ps->set("physics/2d/large_object_surface_threshold_in_cells", 512);
	if (own) {
		memdelete(own);
	}
}

TEST(BroadPhase2DHashGrid, CellsCountedPerSharedCell) {
	struct Case {
		Rect2 a, b;
		uint32_t shared;
	} cases[] = {
		// A far edge on a boundary reaches into the next cell.
		{ Rect2(0, 0, 128, 128), Rect2(0, 0, 255, 255), 4 },
		{ Rect2(0, 0, 127, 127), Rect2(0, 0, 255, 255), 1 },
		{ Rect2(10, 10, 300, 20), Rect2(0, 0, 500, 100), 3 },
		{ Rect2(-1, -1, 2, 2), Rect2(-200, -200, 400, 400), 4 },
		// Sharing a cell without overlapping: partners, never reported.
		{ Rect2(0, 0, 10, 10), Rect2(20, 20, 10, 10), 1 },
		{ Rect2(0, 0, 10, 10), Rect2(300, 300, 10, 10), 0 },
	};
	for (const Case &c : cases) {
		GridFixture f;
		const auto a = f.add(0, c.a);
		const auto b = f.add(1, c.b);
		EXPECT_EQ(f.bp.get_pair_count(a, b), c.shared) << String(c.a).utf8().get_data();
		EXPECT_EQ(f.reports.colliding.size(), size_t(c.a.intersects(c.b)));
	}
}

TEST(BroadPhase2DHashGrid, PairsReportOnceAndOnlyWhenOverlapChanges) {
	GridFixture f;
	const auto a = f.add(0, Rect2(0, 0, 300, 20));
	// Touching along an edge: not overlapping.
	const auto b = f.add(1, Rect2(0, 20, 300, 20));
	EXPECT_TRUE(f.reports.log.empty());
	f.bp.move(b, Rect2(0, 19, 300, 20));
	EXPECT_EQ(f.reports.log, (std::vector<std::string>{ "pair 1.0 0.0" }));
	// Moving inside the same cells, still overlapping: nothing.
	f.bp.move(b, Rect2(1, 18, 290, 20));
	f.bp.move(a, Rect2(2, 1, 290, 20));
	EXPECT_EQ(f.reports.log.size(), 1u);
	// Apart but still sharing cells: ended, the pair kept.
	f.bp.move(b, Rect2(1, 60, 290, 20));
	EXPECT_EQ(f.reports.log.back(), "unpair 1.0 0.0 data 1");
	EXPECT_EQ(f.bp.get_pair_count(a, b), 3u);
	f.bp.move(a, Rect2(2, 61, 290, 20));
	EXPECT_EQ(f.reports.log.back(), "pair 0.0 1.0");
	// Removing reports the end of its colliding pairs, the removed one first.
	f.bp.remove(b);
	EXPECT_EQ(f.reports.log.back(), "unpair 1.0 0.0 data 3");
	EXPECT_EQ(f.reports.log.size(), 4u);
	EXPECT_EQ(f.bp.get_pair_count(a, b), 0u);
}

TEST(BroadPhase2DHashGrid, StaticPairsAndOneOwnerNeverPair) {
	GridFixture f;
	const auto s1 = f.add(0, Rect2(0, 0, 50, 50), true);
	const auto s2 = f.add(1, Rect2(10, 10, 50, 50), true);
	const auto same = f.add(0, Rect2(10, 10, 50, 50), false, 1);
	EXPECT_EQ(f.bp.get_pair_count(s1, s2), 0u);
	EXPECT_EQ(f.bp.get_pair_count(s1, same), 0u);
	EXPECT_EQ(f.reports.colliding.size(), 1u); // same (owner 0) with s2
	// Turning static ends its pair with the other static.
	f.bp.set_static(same, true);
	EXPECT_TRUE(f.reports.colliding.empty());
	EXPECT_TRUE(f.bp.is_static(same));
	f.bp.set_static(s2, false);
	EXPECT_EQ(f.reports.colliding.size(), 2u);
}

TEST(BroadPhase2DHashGrid, LargeBoxesLeaveTheGridAndPairWithEveryone) {
	GridFixture f;
	const auto small_a = f.add(1, Rect2(5000, 5000, 10, 10));
	const auto small_s = f.add(2, Rect2(100, 100, 10, 10), true);
	// 2,900 units cover 23 x 23 = 529 cells, past 512.
	const auto large = f.add(0, Rect2(0, 0, 2900, 2900));
	EXPECT_EQ(f.bp.get_pair_count(large, small_a), 1u);
	EXPECT_EQ(f.bp.get_pair_count(large, small_s), 1u);
	EXPECT_EQ(f.reports.colliding.size(), 1u); // only the static inside it overlaps
	// 2,800 at the origin cover 22 x 22 = 484 cells: a normal box again.
	f.bp.move(large, Rect2(0, 0, 2800, 2800));
	EXPECT_EQ(f.bp.get_pair_count(large, small_a), 0u);
	EXPECT_EQ(f.bp.get_pair_count(large, small_s), 1u);
	// A static large box does not pair with statics.
	f.bp.move(large, Rect2(0, 0, 2900, 2900));
	f.bp.set_static(large, true);
	EXPECT_EQ(f.bp.get_pair_count(large, small_s), 0u);
	EXPECT_EQ(f.bp.get_pair_count(large, small_a), 1u);
	// Found by both culls through the large list.
	EXPECT_EQ(f.cull(Rect2(2000, 2000, 5, 5)), (std::vector<std::pair<int, int>>{ { 0, 0 } }));
	EXPECT_EQ(f.cull(Vector2(2000, 2000), Vector2(2001, 2002)), (std::vector<std::pair<int, int>>{ { 0, 0 } }));
	// Long and thin is large too: judged by the cells it covers, not its area.
	const auto thin = f.add(3, Rect2(-100000, 4, 200000, 1));
	EXPECT_EQ(f.bp.get_pair_count(thin, small_a), 1u);
}

TEST(BroadPhase2DHashGrid, UnplacedElementsAreNeitherPairedNorFound) {
	GridFixture f;
	const auto never = f.bp.create(f.owners.get(0), 0);
	const auto zero = f.add(1, Rect2(0, 0, 50, 50));
	const auto other = f.add(2, Rect2(-10, -10, 30, 30));
	EXPECT_EQ(f.reports.colliding.size(), 1u);
	f.bp.move(zero, Rect2());
	EXPECT_TRUE(f.reports.colliding.empty());
	EXPECT_EQ(f.bp.get_pair_count(zero, other), 0u);
	EXPECT_EQ(f.bp.get_pair_count(never, other), 0u);
	EXPECT_EQ(f.cull(Rect2(-5, -5, 10, 10)), (std::vector<std::pair<int, int>>{ { 2, 0 } }));
	EXPECT_EQ(f.cull(Vector2(-5, -5), Vector2(5, 5)), (std::vector<std::pair<int, int>>{ { 2, 0 } }));
	// A box of no size away from the origin is placed.
	f.bp.move(zero, Rect2(1, 1, 0, 0));
	EXPECT_EQ(f.bp.get_pair_count(zero, other), 1u);
}

TEST(BroadPhase2DHashGrid, UnusableBoxesAreLeftUnplacedWithAReport) {
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t huge = std::numeric_limits<real_t>::max();
	const Rect2 refused[] = {
		Rect2(nan, 0, 10, 10),
		Rect2(0, 0, nan, 10),
		Rect2(inf, 0, 10, 10),
		Rect2(0, -inf, 10, 10),
		Rect2(0, 0, 10, inf),
		// Finite, but its far edge is not.
		Rect2(huge, 0, huge, 10),
	};
	for (const Rect2 &box : refused) {
		GridFixture f;
		const auto a = f.add(0, Rect2(0, 0, 20, 20));
		const auto b = f.add(1, Rect2(5, 5, 20, 20));
		EXPECT_REPORT(f.bp.move(b, box), "Condition ' !_bp_is_finite_box(p_aabb) ' is true.");
		EXPECT_TRUE(f.reports.colliding.empty());
		EXPECT_EQ(f.bp.get_pair_count(a, b), 0u);
		EXPECT_EQ(f.cull(Rect2(-1e6, -1e6, 2e6, 2e6)), (std::vector<std::pair<int, int>>{ { 0, 0 } }));
		// Back to a usable box, it pairs again.
		f.bp.move(b, Rect2(5, 5, 20, 20));
		EXPECT_EQ(f.reports.colliding.size(), 1u);
	}
	// Queries with such values find nothing.
	GridFixture f;
	f.add(0, Rect2(0, 0, 20, 20));
	CollisionObject2DSW *results[4];
	int indices[4];
	EXPECT_REPORT(EXPECT_EQ(f.bp.cull_aabb(Rect2(nan, 0, 1, 1), results, 4, indices), 0), "Condition ' !_bp_is_finite_box(p_aabb) ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(f.bp.cull_segment(Vector2(0, 0), Vector2(inf, 1), results, 4, indices), 0), "Condition ' !_bp_is_finite_point(p_from) || !_bp_is_finite_point(p_to) ' is true. returned: 0");
}

TEST(BroadPhase2DHashGrid, FarAndHugeBoxesStayBounded) {
	// Boxes past the range of cell coordinates share the edge cells; huge
	// boxes are large; queries spanning the world test the elements: each
	// finishes at once and finds the same as a brute-force test.
	GridFixture f(1, 512);
	const auto far_a = f.add(0, Rect2(1e12f, 1e12f, 1e6f, 1e6f));
	const auto far_b = f.add(1, Rect2(1e12f + 2e5f, 1e12f, 1e6f, 1e6f));
	const auto far_c = f.add(2, Rect2(-1e12f, -1e12f, 1e6f, 1e6f));
	const auto huge = f.add(3, Rect2(-1e30f, -1e30f, 2e30f, 2e30f));
	const auto near = f.add(4, Rect2(0, 0, 3, 3));
	EXPECT_EQ(f.reports.colliding.size(), 5u); // far_a with far_b, huge with each of the others
	EXPECT_EQ(f.bp.get_pair_count(far_a, far_b), 1u);
	EXPECT_EQ(f.bp.get_pair_count(far_a, far_c), 0u);
	EXPECT_EQ(f.bp.get_pair_count(huge, near), 1u);
	EXPECT_EQ(f.bp.get_pair_count(far_b, near), 0u);
	EXPECT_EQ(f.cull(Rect2(-1e6f, -1e6f, 2e6f, 2e6f)), (std::vector<std::pair<int, int>>{ { 3, 0 }, { 4, 0 } }));
	EXPECT_EQ(f.cull(Vector2(-1e31f, 1), Vector2(1e31f, 1)), (std::vector<std::pair<int, int>>{ { 3, 0 }, { 4, 0 } }));
	EXPECT_EQ(f.cull(Vector2(1e12f + 1e5f, 1e12f + 1e5f), Vector2(1e12f + 3e5f, 1e12f + 4e5f)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 }, { 3, 0 } }));
	f.bp.remove(huge);
	f.bp.remove(far_b);
	EXPECT_TRUE(f.reports.colliding.empty());
}

TEST(BroadPhase2DHashGrid, CullsGiveEachElementOnceWithinTheirRoom) {
	GridFixture f(16, 4096);
	f.add(0, Rect2(0, 0, 200, 200)); // 169 cells
	f.add(1, Rect2(50, 50, 10, 10));
	f.add(2, Rect2(100, 10, 10, 10));
	EXPECT_EQ(f.cull(Rect2(-10, -10, 300, 300)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 }, { 2, 0 } }));
	EXPECT_EQ(f.cull(Vector2(1, 1), Vector2(199, 199)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 } }));
	CollisionObject2DSW *results[2];
	int indices[2];
	EXPECT_EQ(f.bp.cull_aabb(Rect2(-10, -10, 300, 300), results, 0, indices), 0);
	EXPECT_EQ(f.bp.cull_aabb(Rect2(-10, -10, 300, 300), results, 2, indices), 2);
	EXPECT_EQ(f.bp.cull_segment(Vector2(1, 1), Vector2(199, 199), results, 1, indices), 1);
	EXPECT_EQ(f.bp.cull_segment(Vector2(5, 5), Vector2(5, 5), results, 2, indices), 0);
	// Along an axis, in one row and one column.
	EXPECT_EQ(f.cull(Vector2(-5, 55), Vector2(250, 55)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 } }));
	EXPECT_EQ(f.cull(Vector2(105, 300), Vector2(105, -5)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 2, 0 } }));
	// Both ends in one cell.
	EXPECT_EQ(f.cull(Vector2(101, 11), Vector2(102, 12)), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 2, 0 } }));
}

TEST(BroadPhase2DHashGrid, MissingIdsAreReported) {
	GridFixture f;
	EXPECT_REPORT(f.bp.move(7, Rect2(0, 0, 1, 1)), "Condition ' !E ' is true.");
	EXPECT_REPORT(f.bp.set_static(7, true), "Condition ' !E ' is true.");
	EXPECT_REPORT(f.bp.remove(7), "Condition ' !E ' is true.");
	EXPECT_REPORT(EXPECT_EQ(f.bp.get_object(7), nullptr), "Condition ' !E ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_FALSE(f.bp.is_static(7)), "Condition ' !E ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(f.bp.get_subindex(7), -1), "Condition ' !E ' is true. returned: -1");
	const auto id = f.bp.create(f.owners.get(3), 5);
	EXPECT_EQ(id, 1u);
	EXPECT_EQ(f.bp.get_object(id), f.owners.get(3));
	EXPECT_EQ(f.bp.get_subindex(id), 5);
	f.bp.remove(id);
	EXPECT_REPORT(f.bp.remove(id), "Condition ' !E ' is true.");
	EXPECT_EQ(f.bp.create(f.owners.get(3), 0), 2u); // never reused
}

// The same calls give the same reports in the same order whatever the
// addresses of the owners and of the grid's own records.
std::vector<std::string> grid_run(bool p_reverse_owners, int p_junk) {
	std::vector<std::unique_ptr<char[]>> junk;
	for (int i = 0; i < p_junk; i++) {
		junk.emplace_back(new char[16 + i % 64]);
	}
	const int count = 24;
	GridOwners owners(count);
	GridReports reports;
	reports.owners = &owners;
	// Owner names are by index; their addresses run the other way round in
	// one of the runs.
	const auto owner = [&](int p_i) { return owners.get(p_reverse_owners ? count - 1 - p_i : p_i); };
	std::unique_ptr<BroadPhase2DHashGrid> bp(new BroadPhase2DHashGrid(64, 32, 40));
	reports.attach(bp.get());
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> coordinate(-200, 200), size(1, 120);
	std::vector<BroadPhase2DSW::ID> ids;
	for (int i = 0; i < count; i++) {
		ids.push_back(bp->create(owner(i), 0));
		junk.emplace_back(new char[1 + rng() % 200]);
	}
	for (int round = 0; round < 300; round++) {
		const int i = int(rng() % count);
		if (rng() % 5 == 0) {
			bp->set_static(ids[i], rng() % 2);
		} else {
			const real_t grow = rng() % 10 == 0 ? 20 : 1;
			bp->move(ids[i], Rect2(coordinate(rng), coordinate(rng), size(rng) * grow, size(rng)));
		}
	}
	CollisionObject2DSW *results[count];
	int indices[count];
	const int n = bp->cull_aabb(Rect2(-100, -100, 200, 200), results, count, indices);
	for (int i = 0; i < n; i++) {
		reports.log.push_back("cull " + std::to_string(owners.index_of(results[i])));
	}
	for (int i = 0; i < count; i++) {
		bp->remove(ids[i]);
	}
	// Named by creation, whatever the address.
	if (p_reverse_owners) {
		for (std::string &line : reports.log) {
			std::string out;
			size_t k = 0;
			while (k < line.size()) {
				if (isdigit(line[k]) && (k == 0 || line[k - 1] == ' ')) {
					size_t end = k;
					while (end < line.size() && isdigit(line[end])) {
						end++;
					}
					const bool is_owner = end < line.size() ? line[end] == '.' : line.compare(0, 4, "cull") == 0;
					const int value = std::stoi(line.substr(k, end - k));
					out += std::to_string(is_owner ? count - 1 - value : value);
					k = end;
				} else {
					out += line[k++];
				}
			}
			line = out;
		}
	}
	return reports.log;
}

TEST(BroadPhase2DHashGrid, ReportsFollowCreationOrderNotAddresses) {
	const std::vector<std::string> plain = grid_run(false, 0);
	ASSERT_GT(plain.size(), 100u);
	EXPECT_EQ(grid_run(true, 0), plain);
	EXPECT_EQ(grid_run(false, 333), plain);
	EXPECT_EQ(grid_run(true, 1000), plain);
}

} // namespace

namespace {

// Elements crowding one cell without touching hold no pair: entering and
// leaving such a cell makes and frees nothing, and only boxes that overlap
// are paired, however the overlap came and went.
TEST(BroadPhase2DHashGrid, ElementsSharingACellArePairedOnlyWhileTheyOverlap) {
	GridFixture f(1024, 512);
	// 64 boxes of 8 px, 16 px apart, all in the cell (0, 0).
	std::vector<BroadPhase2DSW::ID> ids;
	GridOwners owners(64);
	f.reports.owners = &owners;
	for (int i = 0; i < 64; i++) {
		const BroadPhase2DSW::ID id = f.bp.create(owners.get(i), 0);
		f.bp.move(id, Rect2((i % 8) * 16 + 1, (i / 8) * 16 + 1, 8, 8));
		ids.push_back(id);
	}
	for (int i = 0; i < 64; i++) {
		for (int j = 0; j < 64; j++) {
			ASSERT_FALSE(f.bp.is_paired(ids[i], ids[j])) << i << " " << j;
		}
		ASSERT_EQ(f.bp.get_pair_count(ids[i], ids[(i + 1) % 64]), 1u); // the cell they share
	}
	EXPECT_TRUE(f.reports.log.empty());
	// Box 0 grows over its right neighbour: one pair, on both sides.
	f.bp.move(ids[0], Rect2(1, 1, 20, 8));
	EXPECT_TRUE(f.bp.is_paired(ids[0], ids[1]));
	EXPECT_TRUE(f.bp.is_paired(ids[1], ids[0]));
	EXPECT_FALSE(f.bp.is_paired(ids[0], ids[8]));
	// Freeing the neighbour ends that pair with the data it began with; the
	// other 62 freed end nothing.
	f.bp.remove(ids[1]);
	for (int i = 2; i < 64; i++) {
		f.bp.remove(ids[i]);
	}
	EXPECT_FALSE(f.bp.is_paired(ids[0], ids[1]));
	EXPECT_EQ(f.reports.log, (std::vector<std::string>{ "pair 0.0 1.0", "unpair 1.0 0.0 data 1" }));
	EXPECT_EQ(f.reports.bad, 0);
}

// Pairs recorded against a brute-force list of overlaps after every one of
// hundreds of operations, most of them removals and additions: an element
// removed and another added in its place at once, moves into and out of a
// crowded cell, statics and large boxes among them. Each pair ends with the
// data it began with, no pair ends that never began, the grid keeps a pair
// exactly while it may report one, and no cull finds what was removed.
TEST(BroadPhase2DHashGrid, RemovalsAndAdditionsInPlaceKeepPairsExactlyTheOverlaps) {
	struct Churn {
		const char *name;
		int cell_size;
		int large_threshold;
		real_t span;
		real_t max_size;
	};
	const Churn cases[] = {
		{ "one crowded cell", 512, 512, 200, 40 },
		{ "boxes across many cells", 16, 512, 200, 40 },
		{ "large boxes among them", 16, 12, 200, 80 },
	};
	for (const Churn &c : cases) {
		SCOPED_TRACE(c.name);
		std::mt19937 rng(20270102);
		BroadPhase2DHashGrid bp(64, c.cell_size, c.large_threshold);
		const int owner_count = 40;
		GridOwners owners(owner_count);
		// (owner, subindex) pairs standing reported, with their data.
		std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, intptr_t> standing;
		int bad = 0;
		intptr_t next_data = 1;
		struct Hooks {
			GridOwners *owners;
			std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, intptr_t> *standing;
			int *bad;
			intptr_t *next_data;
		} hooks{ &owners, &standing, &bad, &next_data };
		bp.set_pair_callback([](CollisionObject2DSW *p_a, int p_sa, CollisionObject2DSW *p_b, int p_sb, void *p_ud) -> void * {
			Hooks *h = static_cast<Hooks *>(p_ud);
			const auto key = GridReports::key({ h->owners->index_of(p_a), p_sa }, { h->owners->index_of(p_b), p_sb });
			const intptr_t data = (*h->next_data)++;
			*h->bad += !h->standing->insert({ key, data }).second;
			return reinterpret_cast<void *>(data);
		},
				&hooks);
		bp.set_unpair_callback([](CollisionObject2DSW *p_a, int p_sa, CollisionObject2DSW *p_b, int p_sb, void *p_data, void *p_ud) {
			Hooks *h = static_cast<Hooks *>(p_ud);
			const auto key = GridReports::key({ h->owners->index_of(p_a), p_sa }, { h->owners->index_of(p_b), p_sb });
			auto it = h->standing->find(key);
			// Ended without beginning, or with another pair's data.
			*h->bad += it == h->standing->end() || it->second != intptr_t(p_data);
			if (it != h->standing->end()) {
				h->standing->erase(it);
			}
		},
				&hooks);

		std::uniform_real_distribution<float> coordinate(-c.span, c.span);
		std::uniform_real_distribution<float> size(1, c.max_size);
		std::uniform_int_distribution<int> percent(0, 99);
		std::vector<GridModelElement> model;
		int next_subindex = 0;
		const auto add = [&](int p_owner, const Rect2 &p_box, bool p_static) {
			GridModelElement e;
			e.owner = p_owner;
			e.subindex = next_subindex++;
			e.is_static = p_static;
			e.box = p_box;
			e.id = bp.create(owners.get(p_owner), e.subindex);
			bp.set_static(e.id, p_static);
			bp.move(e.id, p_box);
			model.push_back(e);
		};
		for (int i = 0; i < 60; i++) {
			add(i % owner_count, Rect2(coordinate(rng), coordinate(rng), size(rng), size(rng)), percent(rng) < 15);
		}
		for (int round = 0; round < 600; round++) {
			const size_t index = rng() % model.size();
			if (!model[index].alive) {
				continue;
			}
			const int what = percent(rng);
			if (what < 45) {
				// Freed, and another made in its place in the same breath.
				GridModelElement gone = model[index];
				bp.remove(gone.id);
				model[index].alive = false;
				add(int(rng() % owner_count), gone.box, percent(rng) < 15);
			} else if (what < 55) {
				bp.remove(model[index].id);
				model[index].alive = false;
				add(int(rng() % owner_count), Rect2(coordinate(rng), coordinate(rng), size(rng), size(rng)), false);
			} else if (what < 85) {
				GridModelElement &e = model[index];
				e.box = percent(rng) < 10 ? Rect2() : Rect2(coordinate(rng), coordinate(rng), size(rng) * (percent(rng) < 10 ? 6 : 1), size(rng));
				bp.move(e.id, e.box);
			} else {
				GridModelElement &e = model[index];
				e.is_static = !e.is_static;
				bp.set_static(e.id, e.is_static);
			}
			ASSERT_EQ(bad, 0) << "round " << round;
			std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> expected, got;
			for (size_t i = 0; i < model.size(); i++) {
				for (size_t j = i + 1; j < model.size(); j++) {
					const GridModelElement &a = model[i];
					const GridModelElement &b = model[j];
					const bool overlap = a.placed() && b.placed() && a.owner != b.owner && !(a.is_static && b.is_static) && a.box.intersects(b.box);
					if (overlap) {
						expected.insert(GridReports::key({ a.owner, a.subindex }, { b.owner, b.subindex }));
					}
					if (a.alive && b.alive) {
						ASSERT_EQ(bp.is_paired(a.id, b.id), overlap) << "round " << round << ", elements " << a.id << " and " << b.id;
						ASSERT_EQ(bp.is_paired(b.id, a.id), overlap) << "round " << round << ", elements " << b.id << " and " << a.id;
					}
				}
			}
			for (const auto &pair : standing) {
				got.insert(pair.first);
			}
			ASSERT_EQ(got, expected) << "round " << round;
			CollisionObject2DSW *results[256];
			int indices[256];
			const int found = bp.cull_aabb(Rect2(-2 * c.span, -2 * c.span, 4 * c.span, 4 * c.span), results, 256, indices);
			std::multiset<std::pair<int, int>> culled, placed;
			for (int k = 0; k < found; k++) {
				culled.insert({ owners.index_of(results[k]), indices[k] });
			}
			for (const GridModelElement &e : model) {
				if (e.placed()) {
					placed.insert({ e.owner, e.subindex });
				}
			}
			ASSERT_EQ(culled, placed) << "round " << round;
		}
		for (GridModelElement &e : model) {
			if (e.alive) {
				bp.remove(e.id);
			}
		}
		EXPECT_TRUE(standing.empty());
		EXPECT_EQ(bad, 0);
	}
}

} // namespace

namespace {

// Removed elements' records are handed to the next ones made. Removals from
// the front, the middle and the back, and records reused in a different
// order, must lose no element, keep every walk over all of them in id order
// (a box covering more cells than there are elements, a large box pairing),
// and never let an old id reach the element now in its record.
TEST(BroadPhase2DHashGrid, ReusedRecordsKeepEveryElementInIdOrder) {
	const int count = 40;
	GridOwners owners(count + 16);
	GridReports reports;
	reports.owners = &owners;
	BroadPhase2DHashGrid bp(4096, 16, 512);
	reports.attach(&bp);
	// Owner index i+1 for the i-th element made, so owners follow ids.
	std::vector<std::pair<BroadPhase2DSW::ID, int>> alive;
	std::vector<BroadPhase2DSW::ID> gone;
	int made = 0;
	const auto make = [&]() {
		const int owner = ++made;
		const BroadPhase2DSW::ID id = bp.create(owners.get(owner), owner % 3);
		bp.move(id, Rect2(real_t(owner * 40), real_t((owner % 5) * 40), 10, 10));
		if (!alive.empty()) {
			EXPECT_GT(id, alive.back().first);
		}
		alive.push_back({ id, owner });
	};
	const auto drop = [&](size_t p_at) {
		bp.remove(alive[p_at].first);
		gone.push_back(alive[p_at].first);
		alive.erase(alive.begin() + p_at);
	};
	for (int i = 0; i < count; i++) {
		make();
	}
	const size_t drops[] = { 0, 19, 37, 0, 10, 30, 5, 1 }; // front, middle, back, ...
	for (size_t at : drops) {
		drop(at);
	}
	for (int i = 0; i < 5; i++) {
		make();
	}
	drop(alive.size() - 1);
	drop(3);
	for (int i = 0; i < 4; i++) {
		make();
	}

	std::vector<int> want;
	for (const auto &e : alive) {
		SCOPED_TRACE(e.first);
		EXPECT_EQ(bp.get_object(e.first), owners.get(e.second));
		EXPECT_EQ(bp.get_subindex(e.first), e.second % 3);
		want.push_back(e.second);
	}
	for (BroadPhase2DSW::ID id : gone) {
		SCOPED_TRACE(id);
		EXPECT_REPORT(EXPECT_EQ(bp.get_object(id), nullptr), "Condition ' !E ' is true. returned: __null");
	}
	// Spanning more cells than there are elements: every element is tested
	// in turn, and comes out in id order.
	CollisionObject2DSW *results[64];
	int indices[64];
	const int n = bp.cull_aabb(Rect2(-100, -100, 4000, 400), results, 64, indices);
	std::vector<int> found;
	for (int i = 0; i < n; i++) {
		found.push_back(owners.index_of(results[i]));
	}
	EXPECT_EQ(found, want);
	// A large box meets every element: its pairs begin in id order.
	reports.log.clear();
	const BroadPhase2DSW::ID large = bp.create(owners.get(0), 0);
	bp.move(large, Rect2(-100, -100, 4000, 400));
	std::vector<std::string> pairs;
	for (int owner : want) {
		pairs.push_back("pair 0.0 " + std::to_string(owner) + "." + std::to_string(owner % 3));
	}
	EXPECT_EQ(reports.log, pairs);
	bp.remove(large);
	while (!alive.empty()) {
		drop(alive.size() / 2);
	}
	EXPECT_EQ(bp.cull_aabb(Rect2(-100, -100, 4000, 400), results, 64, indices), 0);
	EXPECT_TRUE(reports.colliding.empty());
	EXPECT_EQ(reports.bad, 0);
}

} // namespace
