#include "core/math/octree.h"
#include "math_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

struct Thing {
	int id = 0;
};

typedef Octree<Thing, true> PairTree;
typedef Octree<Thing, false> PlainTree;

// Records pair and unpair callbacks as a set of meeting id pairs.
struct PairLog {
	std::set<std::pair<OctreeElementID, OctreeElementID>> meeting;
	int pair_calls = 0;
	int unpair_calls = 0;
	std::vector<void *> unpaired_user_data;
	std::vector<OctreeElementID> unpair_first;
	intptr_t next_user_data = 100;

	static std::pair<OctreeElementID, OctreeElementID> key(OctreeElementID a, OctreeElementID b) {
		return std::make_pair(std::min(a, b), std::max(a, b));
	}
	static void *pair(void *self, OctreeElementID a, Thing *, int, OctreeElementID b, Thing *, int) {
		PairLog *log = (PairLog *)self;
		EXPECT_TRUE(log->meeting.insert(key(a, b)).second) << "paired twice";
		log->pair_calls++;
		return (void *)log->next_user_data++;
	}
	static void unpair(void *self, OctreeElementID a, Thing *, int, OctreeElementID b, Thing *, int, void *ud) {
		PairLog *log = (PairLog *)self;
		EXPECT_EQ(log->meeting.erase(key(a, b)), 1u) << "unpaired without a pair";
		log->unpair_calls++;
		log->unpaired_user_data.push_back(ud);
		log->unpair_first.push_back(a);
	}
	void attach(PairTree &t) {
		t.set_pair_callback(&PairLog::pair, this);
		t.set_unpair_callback(&PairLog::unpair, this);
	}
};

AABB box(real_t x, real_t y, real_t z, real_t s) {
	return AABB(Vector3(x, y, z), Vector3(s, s, s));
}

bool meet(const AABB &a, const AABB &b) {
	for (int i = 0; i < 3; i++) {
		if (a.position[i] > b.position[i] + b.size[i] || b.position[i] > a.position[i] + a.size[i]) {
			return false;
		}
	}
	return true;
}

TEST(Octree, IdsLookupsAndMissingIds) {
	PlainTree tree;
	Thing a, b;
	OctreeElementID ia = tree.create(&a, box(0.2, 0.2, 0.2, 0.5), 7);
	OctreeElementID ib = tree.create(&b, AABB(), 3); // no surface: recorded, not placed
	EXPECT_EQ(ia, 1u);
	EXPECT_EQ(ib, 2u);
	EXPECT_EQ(tree.get(ib), &b);
	EXPECT_EQ(tree.get_subindex(ia), 7);
	tree.erase(ia);
	EXPECT_EQ(tree.create(&a, box(0, 0, 0, 1)), 3u); // ids are not reused

	EXPECT_REPORT(tree.move(99, box(0, 0, 0, 1)), "Condition ' !E ' is true.");
	EXPECT_REPORT(tree.erase(99), "Condition ' !E ' is true.");
	EXPECT_REPORT(tree.set_pairable(99, true), "Condition ' !E ' is true.");
	EXPECT_REPORT(EXPECT_EQ(tree.get(99), nullptr), "Condition ' !E ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_FALSE(tree.is_pairable(99)), "Condition ' !E ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(tree.get_subindex(99), -1), "Condition ' !E ' is true. returned: -1");
}

TEST(Octree, PlacementGrowthAndShrinking) {
	PlainTree tree;
	Thing a, b;
	Thing *out[8];
	EXPECT_EQ(tree.cull_aabb(box(-100, -100, -100, 200), out, 8), 0); // no root yet

	OctreeElementID ia = tree.create(&a, box(0.2, 0.2, 0.2, 0.5));
	EXPECT_EQ(tree.get_octant_count(), 1); // the unit root holds it
	OctreeElementID ib = tree.create(&b, AABB(Vector3(-0.5, 0, 0), Vector3(0.1, 0.1, 0.1)));
	EXPECT_GT(tree.get_octant_count(), 2); // grown upwards, then down to b
	EXPECT_EQ(tree.cull_point(Vector3(-0.45, 0.05, 0.05), out, 8), 1);
	EXPECT_EQ(out[0], &b);

	// Surfaceless and back: unplaced, then placed again.
	tree.move(ib, AABB());
	EXPECT_EQ(tree.cull_point(Vector3(-0.45, 0.05, 0.05), out, 8), 0);
	tree.move(ib, box(3, 3, 3, 0.1));
	EXPECT_EQ(tree.cull_point(Vector3(3.05, 3.05, 3.05), out, 8), 1);

	tree.erase(ia);
	tree.erase(ib);
	EXPECT_EQ(tree.get_octant_count(), 0);
	EXPECT_EQ(tree.cull_aabb(box(-100, -100, -100, 200), out, 8), 0);
}

TEST(Octree, NonFiniteBoxesStayUnplaced) {
	PairTree tree;
	Thing a, b;
	const AABB bad[] = {
		AABB(Vector3(NAN, 0, 0), Vector3(1, 1, 1)),
		AABB(Vector3(0, 0, 0), Vector3(INFINITY, 1, 1)),
		AABB(Vector3(-INFINITY, 0, 0), Vector3(1, 1, 1)),
	};
	OctreeElementID ib = tree.create(&b, box(0, 0, 0, 1), 0, true, 1, 1);
	for (const AABB &x : bad) {
		OctreeElementID id;
		EXPECT_REPORT(id = tree.create(&a, x, 0, true, 1, 1), "An octree element's box is not finite; it is left out of the tree.");
		EXPECT_EQ(tree.get(id), &a);
		EXPECT_REPORT(tree.move(ib, x), "An octree element's box is not finite; it is left out of the tree.");
		tree.move(ib, box(0, 0, 0, 1));
		EXPECT_NO_REPORT(tree.erase(id));
	}
	Thing *out[4];
	EXPECT_EQ(tree.cull_point(Vector3(0.5, 0.5, 0.5), out, 4), 1);
	// Far beyond the growth limit: reported, and every operation returns.
	EXPECT_REPORT(tree.create(&a, AABB(Vector3(1e30, 0, 0), Vector3(1, 1, 1))), "Method/Function Failed.");
}

// A box with some negative edges is refused like a non-finite one, in create
// and in move; every pair made while the boxes met is unmade.
TEST(Octree, NegativeEdgedBoxesStayUnplacedAndPairsBalance) {
	const AABB negative[] = {
		// Small enough to descend, and meeting no child on y.
		AABB(Vector3(0.125, 0.625, 0.125), Vector3(0.125, -0.25, 0.125)),
		AABB(Vector3(0, 0, 0), Vector3(1, -1, 1)),
		AABB(Vector3(0.5, 0.5, 0.5), Vector3(-0.25, 1, 1)),
		AABB(Vector3(-3, 2, 0), Vector3(4, 4, -1e-6)),
		AABB(Vector3(0, 0, 0), Vector3(-1, -1, 2)),
	};
	const char *refused = "An octree element's box has a negative size; it is left out of the tree.";
	for (size_t i = 0; i < sizeof(negative) / sizeof(negative[0]); i++) {
		const AABB &x = negative[i];
		PairTree tree;
		PairLog log;
		log.attach(tree);
		Thing a, b, c;
		OctreeElementID ia = tree.create(&a, box(0, 0, 0, 1), 0, true, 1, 1);
		OctreeElementID ib;
		EXPECT_REPORT(ib = tree.create(&b, x, 0, true, 1, 1), refused);
		EXPECT_EQ(tree.get(ib), &b);
		EXPECT_EQ(tree.get_intersecting_pairs(), 0) << i;

		// Placed, paired, then moved to the refused box: unplaced and unpaired.
		OctreeElementID ic = tree.create(&c, box(0.5, 0.5, 0.5, 1), 0, false, 1, 1);
		EXPECT_EQ(tree.get_intersecting_pairs(), 1);
		EXPECT_REPORT(tree.move(ic, x), refused);
		EXPECT_EQ(tree.get_intersecting_pairs(), 0) << i;
		Thing *out[4];
		EXPECT_EQ(tree.cull_aabb(box(-10, -10, -10, 20), out, 4), 1) << i;
		tree.move(ic, box(0.5, 0.5, 0.5, 1));
		EXPECT_EQ(tree.get_intersecting_pairs(), 1);

		tree.erase(ib);
		tree.erase(ia);
		tree.erase(ic);
		EXPECT_EQ(log.pair_calls, log.unpair_calls) << i;
		EXPECT_TRUE(log.meeting.empty()) << i;
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		EXPECT_EQ(tree.get_octant_count(), 0);
	}
}

// Boxes out at 1e30, where octant bounds lose their precision: erasing both
// elements of a pair still unpairs them, in either order.
TEST(Octree, FarOutPairsEndWithTheirElements) {
	const AABB wide(Vector3(0, -12, 354), Vector3(0.125, 1e30, 1e30));
	const AABB flat(Vector3(0.125, 1e30, 1e30), Vector3(0.109375, 0, 256));
	for (const bool wide_first : { true, false }) {
		SCOPED_TRACE(wide_first);
		PairTree tree;
		PairLog log;
		log.attach(tree);
		Thing a, b;
		const OctreeElementID ia = tree.create(&a, wide, 0, false, 4, 0);
		const OctreeElementID ib = tree.create(&b, flat, 0, true, 2, 6);
		EXPECT_EQ(tree.get_intersecting_pairs(), 1);
		tree.erase(wide_first ? ia : ib);
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		tree.erase(wide_first ? ib : ia);
		EXPECT_EQ(log.pair_calls, log.unpair_calls);
		EXPECT_TRUE(log.meeting.empty());
		EXPECT_EQ(tree.get_octant_count(), 0);
	}
}

TEST(Octree, PairsFollowMeetingBoxes) {
	PairTree tree;
	PairLog log;
	log.attach(tree);
	Thing a, b, c;
	OctreeElementID ia = tree.create(&a, box(0, 0, 0, 1), 0, true, 1, 1);
	OctreeElementID ib = tree.create(&b, box(1, 0, 0, 1), 0, false, 1, 1); // touches a
	EXPECT_EQ(log.meeting.size(), 1u);
	EXPECT_EQ(tree.get_intersecting_pairs(), 1);

	tree.move(ib, box(1.001, 0, 0, 1));
	EXPECT_EQ(log.unpair_calls, 1);
	EXPECT_EQ(log.unpaired_user_data[0], (void *)100);
	tree.move(ib, box(1, 0, 0, 1));
	EXPECT_EQ(log.pair_calls, 2); // a fresh result
	EXPECT_EQ(tree.get_intersecting_pairs(), 1);

	// Same user object never pairs; two non-pairable elements never pair.
	tree.create(&a, box(0.5, 0, 0, 1), 0, true, 1, 1);
	tree.create(&c, box(0.5, 0.5, 0, 1), 0, false, 1, 1);
	EXPECT_EQ(log.meeting.count(PairLog::key(ib, 4)), 0u);
	// Masks that miss each other's type bits never pair.
	tree.create(&c, box(0, 0, 0, 1), 0, true, 2, 4);
	EXPECT_EQ(log.meeting.count(PairLog::key(ia, 5)), 0u);

	// Erasing a meeting element unpairs it, itself named first.
	log.unpair_first.clear();
	tree.erase(ia);
	ASSERT_FALSE(log.unpair_first.empty());
	for (OctreeElementID first : log.unpair_first) {
		EXPECT_EQ(first, ia);
	}
}

TEST(Octree, QueryCapacityMasksAndPoints) {
	PairTree tree;
	Thing t[10];
	for (int i = 0; i < 10; i++) {
		tree.create(&t[i], box(i * 0.1, 0, 0, 0.05), i, i % 2 == 0, i < 5 ? 1 : 2, 0);
	}
	Thing *out[10];
	int sub[10];
	EXPECT_EQ(tree.cull_aabb(box(-1, -1, -1, 3), out, 0), 0);
	EXPECT_EQ(tree.cull_aabb(box(-1, -1, -1, 3), out, 4), 4);
	EXPECT_EQ(tree.cull_aabb(box(-1, -1, -1, 3), out, 10, sub, 2), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_GE(sub[i], 5);
		EXPECT_EQ(out[i], &t[sub[i]]);
	}
	// A point on a face or corner is inside.
	EXPECT_EQ(tree.cull_point(Vector3(0.05, 0.05, 0.05), out, 10, sub), 1);
	EXPECT_EQ(sub[0], 0);
	EXPECT_REPORT(EXPECT_EQ(tree.cull_convex(Vector<Plane>(), out, 10), 0), "Index 0=0 out of size (p_convex.size()=0)");

	// One element spanning many octants is reported once.
	PlainTree plain;
	Thing big, small[64];
	for (int i = 0; i < 64; i++) {
		plain.create(&small[i], box(i % 4, (i / 4) % 4, i / 16, 0.1), i, false, 0, 0);
	}
	plain.create(&big, box(0.5, 0.5, 0.5, 2.2));
	Thing *all[100];
	int n = plain.cull_aabb(box(-1, -1, -1, 10), all, 100, nullptr, 0);
	EXPECT_EQ(n, 65); // the mask is ignored without pairing
	EXPECT_EQ(std::count(all, all + n, &big), 1);
}

// Elements made and erased by the hundred, from the front, the back and
// the middle, and made again where others were: every element left keeps
// its own object, subindex and flag, and a query over the world finds
// exactly those, each once, on both kinds of tree.
template <class Tree>
void check_records_after_churn() {
	Tree tree;
	std::vector<Thing> things(700);
	std::map<OctreeElementID, int> alive; // id -> thing
	int made = 0;
	auto make = [&](int p_count) {
		for (int i = 0; i < p_count; i++, made++) {
			things[made].id = made;
			const OctreeElementID id = tree.create(&things[made], box((made % 20) * 1.5f, (made / 20) * 1.5f, 0, 1), made, made % 3 == 0, 1, made % 3 == 0 ? 1 : 0);
			ASSERT_NE(id, 0u);
			alive[id] = made;
		}
	};
	auto erase_at = [&](size_t p_place) {
		auto it = alive.begin();
		std::advance(it, p_place);
		tree.erase(it->first);
		alive.erase(it);
	};
	make(300);
	for (int i = 0; i < 60; i++) {
		erase_at(0);
		erase_at(alive.size() - 1);
		erase_at(alive.size() / 2);
	}
	make(400);
	for (const auto &a : alive) {
		ASSERT_EQ(tree.get(a.first), &things[a.second]);
		ASSERT_EQ(tree.get_subindex(a.first), a.second);
		ASSERT_EQ(tree.is_pairable(a.first), a.second % 3 == 0);
	}
	std::vector<Thing *> out(things.size() + 1);
	std::vector<int> sub(things.size() + 1);
	const int n = tree.cull_aabb(box(-10, -10, -10, 1000), out.data(), int(out.size()), sub.data());
	ASSERT_EQ(n, int(alive.size()));
	std::set<int> found;
	for (int i = 0; i < n; i++) {
		EXPECT_EQ(out[i], &things[sub[i]]);
		EXPECT_TRUE(found.insert(sub[i]).second) << "found twice: " << sub[i];
	}
	for (const auto &a : alive) {
		EXPECT_EQ(found.count(a.second), 1u) << "lost: " << a.second;
	}
}

TEST(Octree, RecordsHoldThroughChurnFromAnyPlace) {
	check_records_after_churn<PairTree>();
	check_records_after_churn<PlainTree>();
}

// Random creates, moves, re-flags and erases, with every query and the set
// of meeting pairs checked against brute force after each step.
TEST(Octree, RandomOperationsMatchBruteForce) {
	for (int seed = 0; seed < 4; seed++) {
		std::mt19937 rng(seed);
		std::uniform_real_distribution<float> pos(-20, 20);
		std::uniform_real_distribution<float> size(0, seed % 2 ? 8 : 1.5);
		PairTree tree;
		PairLog log;
		log.attach(tree);

		struct Ref {
			AABB box;
			bool pairable;
			uint32_t type, mask;
			Thing *thing;
		};
		std::map<OctreeElementID, Ref> ref;
		std::vector<Thing> things(300);
		for (int i = 0; i < 300; i++) {
			things[i].id = i;
		}

		auto random_box = [&]() {
			if (rng() % 20 == 0) {
				return AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3());
			}
			return AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(size(rng), size(rng), size(rng)));
		};

		for (int step = 0; step < 600; step++) {
			int op = rng() % 10;
			if (op < 4 || ref.empty()) {
				Ref r{ random_box(), rng() % 2 == 0, 1u << (rng() % 3), uint32_t(rng() % 8), &things[rng() % 300] };
				OctreeElementID id = tree.create(r.thing, r.box, 0, r.pairable, r.type, r.mask);
				ref[id] = r;
			} else {
				auto it = ref.begin();
				std::advance(it, rng() % ref.size());
				if (op < 8) {
					AABB b = random_box();
					if (op == 7 && !it->second.box.has_no_surface()) {
						b = it->second.box;
						b.position += Vector3(0.1, -0.1, 0.05); // small moves take the fast path
					}
					tree.move(it->first, b);
					if (b.has_no_surface() != it->second.box.has_no_surface() || !b.has_no_surface()) {
						it->second.box = b.has_no_surface() ? AABB() : b;
					}
				} else if (op == 8) {
					it->second.pairable = !it->second.pairable;
					it->second.mask = rng() % 8;
					tree.set_pairable(it->first, it->second.pairable, it->second.type, it->second.mask);
				} else {
					tree.erase(it->first);
					ref.erase(it);
				}
			}

			// Meeting pairs.
			std::set<std::pair<OctreeElementID, OctreeElementID>> expected;
			for (auto i = ref.begin(); i != ref.end(); ++i) {
				for (auto j = std::next(i); j != ref.end(); ++j) {
					const Ref &A = i->second, &B = j->second;
					if (A.box.has_no_surface() || B.box.has_no_surface() || A.thing == B.thing) {
						continue;
					}
					if (!A.pairable && !B.pairable) {
						continue;
					}
					if (!(A.type & B.mask) && !(B.type & A.mask)) {
						continue;
					}
					if (meet(A.box, B.box)) {
						expected.insert(std::make_pair(i->first, j->first));
					}
				}
			}
			ASSERT_EQ(log.meeting, expected) << "seed " << seed << " step " << step;
			ASSERT_EQ(tree.get_intersecting_pairs(), (int)expected.size());

			if (step % 10 != 0) {
				continue;
			}
			// Queries, with a mask.
			AABB q = random_box();
			q.size += Vector3(3, 3, 3);
			Vector3 from(pos(rng), pos(rng), pos(rng)), to(pos(rng), pos(rng), pos(rng));
			Vector<Plane> planes;
			Vector3 c(pos(rng), pos(rng), pos(rng));
			for (int k = 0; k < 6; k++) {
				Vector3 n = Vector3(pos(rng), pos(rng), pos(rng)).normalized();
				planes.push_back(Plane(n, n.dot(c) + 4));
			}
			uint32_t mask = 1 + rng() % 7;
			std::multiset<Thing *> exp_box, exp_seg, exp_point, exp_convex;
			for (const auto &kv : ref) {
				const Ref &r = kv.second;
				if (r.box.has_no_surface() || !(r.type & mask)) {
					continue;
				}
				if (meet(q, r.box)) {
					exp_box.insert(r.thing);
				}
				if (r.box.intersects_segment(from, to)) {
					exp_seg.insert(r.thing);
				}
				if (meet(AABB(c, Vector3()), r.box)) {
					exp_point.insert(r.thing);
				}
				if (r.box.intersects_convex_planes(planes.ptr(), planes.size())) {
					exp_convex.insert(r.thing);
				}
			}
			std::vector<Thing *> out(400);
			int n = tree.cull_aabb(q, out.data(), 400, nullptr, mask);
			EXPECT_EQ(std::multiset<Thing *>(out.begin(), out.begin() + n), exp_box);
			n = tree.cull_segment(from, to, out.data(), 400, nullptr, mask);
			EXPECT_EQ(std::multiset<Thing *>(out.begin(), out.begin() + n), exp_seg);
			n = tree.cull_point(c, out.data(), 400, nullptr, mask);
			EXPECT_EQ(std::multiset<Thing *>(out.begin(), out.begin() + n), exp_point);
			n = tree.cull_convex(planes, out.data(), 400, mask);
			EXPECT_EQ(std::multiset<Thing *>(out.begin(), out.begin() + n), exp_convex);
		}

		// Erasing everything unpairs everything.
		while (!ref.empty()) {
			tree.erase(ref.begin()->first);
			ref.erase(ref.begin());
		}
		EXPECT_TRUE(log.meeting.empty());
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
	}
}

// Elements crowded into a few units, so that each shares its octants with
// dozens and leaves dozens of pairs when it goes (its partners' pair arrays
// fill with gaps and close them while it leaves), made, erased, moved and
// re-flagged at random: the meeting pairs stay those of a brute-force list,
// an erased element is never named by a callback again, and once all are
// erased no pair is left, meeting or not.
TEST(Octree, CrowdedElementsLeavingTheirPairsMatchBruteForce) {
	for (int seed = 0; seed < 3; seed++) {
		SCOPED_TRACE(seed);
		std::mt19937 rng(seed);
		std::uniform_real_distribution<float> pos(-3, 3);
		std::uniform_real_distribution<float> size(0.1f, seed == 2 ? 3.0f : 0.8f);
		PairTree tree;
		PairLog log;
		log.attach(tree);
		std::vector<Thing> things(1500); // one a creation: never two on one object
		int made = 0;
		struct Ref {
			AABB box;
			bool pairable;
		};
		std::map<OctreeElementID, Ref> ref;
		for (int step = 0; step < 1500; step++) {
			const int op = rng() % 10;
			if (op < 4 || ref.size() < 10) {
				const Ref r{ AABB(Vector3(pos(rng), pos(rng), pos(rng)), Vector3(size(rng), size(rng), size(rng))), rng() % 4 != 0 };
				const OctreeElementID id = tree.create(&things[made++], r.box, 0, r.pairable, 1, r.pairable ? 1 : 0);
				ref[id] = r;
			} else {
				auto it = ref.begin();
				std::advance(it, rng() % ref.size());
				if (op < 7) {
					const size_t unpairs = log.unpair_first.size();
					tree.erase(it->first);
					// Each end it caused names the erased element first.
					for (size_t k = unpairs; k < log.unpair_first.size(); k++) {
						ASSERT_EQ(log.unpair_first[k], it->first);
					}
					ref.erase(it);
				} else if (op < 9) {
					it->second.box.position += Vector3(pos(rng), pos(rng), pos(rng)) * (op == 7 ? 0.05f : 0.5f);
					tree.move(it->first, it->second.box);
				} else {
					it->second.pairable = !it->second.pairable;
					tree.set_pairable(it->first, it->second.pairable, 1, it->second.pairable ? 1 : 0);
				}
			}
			std::set<std::pair<OctreeElementID, OctreeElementID>> expected;
			for (auto i = ref.begin(); i != ref.end(); ++i) {
				for (auto j = std::next(i); j != ref.end(); ++j) {
					if ((i->second.pairable || j->second.pairable) && meet(i->second.box, j->second.box)) {
						expected.insert(std::make_pair(i->first, j->first));
					}
				}
			}
			ASSERT_EQ(log.meeting, expected) << "step " << step;
			ASSERT_EQ(tree.get_intersecting_pairs(), int(expected.size()));
		}
		while (!ref.empty()) {
			tree.erase(ref.begin()->first);
			ref.erase(ref.begin());
		}
		EXPECT_TRUE(log.meeting.empty());
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		EXPECT_EQ(tree.get_pair_count(), 0);
	}
}

// Two large elements that paired while they had few partners, then gain
// dozens of small ones inside both and lose them again (past the count of
// partners at which pairs are also found by key, and back), each stage
// ended by moving one large element away and back: every pair is made
// once, the meeting pairs stay those of a brute-force list, and nothing is
// left once all are erased.
TEST(Octree, CrowdedElementsKeepTheirPairsAsPartnersComeAndGo) {
	PairTree tree;
	PairLog log;
	log.attach(tree);
	std::vector<Thing> things(400);
	int made = 0;
	struct Ref {
		AABB box;
		bool pairable;
	};
	std::map<OctreeElementID, Ref> ref;
	auto make = [&](const AABB &p_box, bool p_pairable) {
		const OctreeElementID id = tree.create(&things[made++], p_box, 0, p_pairable, 1, p_pairable ? 1 : 0);
		ref[id] = Ref{ p_box, p_pairable };
		return id;
	};
	auto check = [&](const char *p_stage) {
		std::set<std::pair<OctreeElementID, OctreeElementID>> expected;
		for (auto i = ref.begin(); i != ref.end(); ++i) {
			for (auto j = std::next(i); j != ref.end(); ++j) {
				if ((i->second.pairable || j->second.pairable) && meet(i->second.box, j->second.box)) {
					expected.insert(std::make_pair(i->first, j->first));
				}
			}
		}
		ASSERT_EQ(log.meeting, expected) << p_stage;
		ASSERT_EQ(tree.get_intersecting_pairs(), int(expected.size())) << p_stage;
	};
	auto away_and_back = [&](OctreeElementID p_id, const char *p_stage) {
		const AABB home = ref[p_id].box;
		ref[p_id].box = box(60, 60, 60, 6);
		tree.move(p_id, ref[p_id].box);
		check(p_stage);
		ref[p_id].box = home;
		tree.move(p_id, home);
		check(p_stage);
	};
	const OctreeElementID a = make(box(0, 0, 0, 6), true);
	const OctreeElementID b = make(box(1, 1, 1, 6), true);
	check("two alone");
	std::vector<OctreeElementID> small;
	for (int round = 0; round < 3; round++) {
		for (int i = 0; i < 50; i++) {
			const real_t x = 1.5f + (i % 7) * 0.6f, y = 1.5f + (i / 7) * 0.6f;
			small.push_back(make(box(x, y, 2 + round * 0.5f, 0.3f), false));
		}
		check("crowded");
		away_and_back(round % 2 ? a : b, "crowded, moved");
		// Back below the count, from the front.
		while (small.size() > 20) {
			tree.erase(small.front());
			ref.erase(small.front());
			small.erase(small.begin());
		}
		check("thinned");
		away_and_back(round % 2 ? b : a, "thinned, moved");
	}
	while (!ref.empty()) {
		tree.erase(ref.begin()->first);
		ref.erase(ref.begin());
	}
	EXPECT_TRUE(log.meeting.empty());
	EXPECT_EQ(tree.get_pair_count(), 0);
}

} // namespace

// An element sent beyond the tree's reach and brought back is placed and
// paired again where it came back to.
TEST(Octree, ElementsBroughtBackFromBeyondTheReachArePlacedAgain) {
	const AABB far_boxes[] = {
		box(1e30, 0, 0, 1),
		box(1e30, 1e30, -1e30, 1),
		box(1e16, 3, 0, 1),
		AABB(Vector3(0, 3, 0), Vector3(1e30, 1, 1)),
	};
	for (const AABB &far : far_boxes) {
		SCOPED_TRACE(far.position.x);
		PairTree tree;
		PairLog log;
		log.attach(tree);
		Thing a, b;
		const OctreeElementID ia = tree.create(&a, box(0, 3, 0, 1), 0, true, 1, 1);
		const OctreeElementID ib = tree.create(&b, box(0, 0, 0, 1), 0, true, 1, 1);
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		// Told once, when it leaves the reach, not at every move out there.
		EXPECT_REPORT({
			tree.move(ia, far);
			tree.move(ia, AABB(far.position + Vector3(1e29, 0, 0), far.size));
		},
				"Method/Function Failed.");
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		Thing *out[4];
		EXPECT_EQ(tree.cull_point(Vector3(0.5, 3.5, 0.5), out, 4), 0);
		EXPECT_NO_REPORT(tree.move(ia, box(0, 0.5, 0, 1)));
		EXPECT_EQ(tree.get_intersecting_pairs(), 1);
		EXPECT_EQ(tree.cull_point(Vector3(0.5, 1.2, 0.5), out, 4), 1);
		EXPECT_NO_REPORT(tree.move(ia, box(0, 3, 0, 1)));
		EXPECT_EQ(tree.get_intersecting_pairs(), 0);
		tree.erase(ia);
		tree.erase(ib);
		EXPECT_EQ(log.pair_calls, log.unpair_calls);
		EXPECT_EQ(tree.get_octant_count(), 0);
	}
}
