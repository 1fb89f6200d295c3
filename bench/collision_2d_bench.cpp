// The 2D collision solver's narrow phase against Box2D's manifold functions
// doing the same job (whether two shapes touch, and their contact points):
// box against box (b2CollidePolygons), hexagon against hexagon, circle
// against box (b2CollidePolygonAndCircle). Each call takes the next of 2^20
// random placements, so neither side is timed on one pair the branch
// predictor has learnt. Aims: 1.5x Box2D on overlapping pairs; pairs that
// stay apart, settled by the axis each remembered from its previous step,
// below 0.3x. Polygons with margins are measured against the same pairs
// without. Each side's quality is what it finds on the first placements of
// its set, solved once more after the timed loop: the pairs touching and the
// contact points.
#include "bench_pair.h"

#include "core/math/random_pcg.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"
#include "tests/support/box2d_transform.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <vector>

namespace {

// Placements per set: more than the caches and the branch predictor hold.
constexpr int COLLISION_2D_PLACEMENTS = 1 << 20;

struct Placement {
	Transform2D xform_A;
	Transform2D xform_B;
	b2Transform b2_A;
	b2Transform b2_B;
};

enum PairKind {
	PAIR_BOX_BOX,
	PAIR_HEXAGON_HEXAGON,
	PAIR_CIRCLE_BOX,
};

// The two sides' shapes of one kind of pair.
struct BenchShapes {
	Shape2DSW *A = nullptr;
	Shape2DSW *B = nullptr;
	b2PolygonShape polygon_A;
	b2PolygonShape polygon_B;
	b2CircleShape circle_A;

	explicit BenchShapes(PairKind p_kind) {
		if (p_kind == PAIR_HEXAGON_HEXAGON) {
			PoolVector<Vector2> points;
			b2Vec2 vertices[6];
			for (int i = 0; i < 6; i++) {
				real_t angle = Math_PI * 2 * i / 6;
				points.push_back(Vector2(std::cos(angle), std::sin(angle)) * 0.5);
				vertices[i].Set(std::cos(angle) * 0.5, std::sin(angle) * 0.5);
			}
			ConvexPolygonShape2DSW *a = new ConvexPolygonShape2DSW;
			a->set_data(points);
			ConvexPolygonShape2DSW *b = new ConvexPolygonShape2DSW;
			b->set_data(points);
			A = a;
			B = b;
			polygon_A.Set(vertices, 6);
			polygon_B.Set(vertices, 6);
		} else {
			if (p_kind == PAIR_CIRCLE_BOX) {
				CircleShape2DSW *circle = new CircleShape2DSW;
				circle->set_data(0.5);
				A = circle;
				circle_A.m_radius = 0.5;
			} else {
				RectangleShape2DSW *box = new RectangleShape2DSW;
				box->set_data(Vector2(0.5, 0.5));
				A = box;
				polygon_A.SetAsBox(0.5, 0.5);
			}
			RectangleShape2DSW *box = new RectangleShape2DSW;
			box->set_data(Vector2(0.5, 0.5));
			B = box;
			polygon_B.SetAsBox(0.5, 0.5);
		}
	}
	~BenchShapes() {
		delete A;
		delete B;
	}

	int b2_collide(const Placement &p_at) const {
		b2Manifold manifold;
		return b2_collide(p_at, manifold);
	}

	int b2_collide(const Placement &p_at, b2Manifold &manifold) const {
		if (A->get_type() == Physics2DServer::SHAPE_CIRCLE) {
			b2CollidePolygonAndCircle(&manifold, &polygon_B, p_at.b2_B, &circle_A, p_at.b2_A);
		} else {
			b2CollidePolygons(&manifold, &polygon_A, p_at.b2_A, &polygon_B, p_at.b2_B);
		}
		return manifold.pointCount;
	}
};

// Random placements of unit-sized shapes: overlapping ones (Box2D finds
// contacts), or ones apart by up to a shape's size.
std::vector<Placement> collision_bench_placements(PairKind p_kind, bool p_overlapping) {
	BenchShapes shapes(p_kind);
	RandomPCG rng(p_kind * 2 + p_overlapping + 1);
	std::vector<Placement> placements;
	placements.reserve(COLLISION_2D_PLACEMENTS);
	while (int(placements.size()) < COLLISION_2D_PLACEMENTS) {
		Placement p;
		p.xform_A = Transform2D(rng.random(-3.2f, 3.2f), Vector2(rng.random(-100.f, 100.f), rng.random(-100.f, 100.f)));
		real_t reach = p_overlapping ? 0.9 : 2.5;
		p.xform_B = Transform2D(rng.random(-3.2f, 3.2f), p.xform_A.get_origin() + Vector2(rng.random(-reach, reach), rng.random(-reach, reach)));
		p.b2_A = tandu_test::box2d_transform(p.xform_A);
		p.b2_B = tandu_test::box2d_transform(p.xform_B);
		bool touching = shapes.b2_collide(p) > 0;
		bool engine_touching = CollisionSolver2DSW::solve(shapes.A, p.xform_A, Vector2(), shapes.B, p.xform_B, Vector2(), nullptr, nullptr);
		if (touching == p_overlapping && engine_touching == p_overlapping) {
			placements.push_back(p);
		}
	}
	return placements;
}

const std::vector<Placement> &collision_bench_set(PairKind p_kind, bool p_overlapping) {
	static std::vector<Placement> sets[3][2];
	std::vector<Placement> &set = sets[p_kind][p_overlapping];
	if (set.empty()) {
		set = collision_bench_placements(p_kind, p_overlapping);
	}
	return set;
}

struct ContactSum {
	Vector2 sum;
	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_userdata) {
		static_cast<ContactSum *>(p_userdata)->sum += p_a + p_b;
	}
};

// The placements each side's quality is read on.
constexpr int COLLISION_2D_QUALITY_PLACEMENTS = 1 << 14;

// Every placement of a set touches on both sides or on neither (the sets are
// made so), so the touching pairs must agree exactly. The points differ by
// design (Box2D clips an edge to two points, some above the other shape;
// the engine reports the supports that overlap), so it is the depth of a
// pair's deepest point, meaned over the touching pairs, that must agree:
// within a tenth of a millimetre on shapes of a metre, unless the sides'
// margins differ.
constexpr double COLLISION_2D_DEPTH_BOUND = 1e-4;

void collision_quality(benchmark::State &p_state, int p_touching, double p_depth_sum, double p_depth_bound = COLLISION_2D_DEPTH_BOUND) {
	tandu_bench_quality(p_state, "touching_pairs", p_touching, 0);
	tandu_bench_quality(p_state, "mean_depth_m", p_touching ? p_depth_sum / p_touching : 0.0, p_depth_bound);
}

// The deepest of a pair's contacts: the distance between its two points.
struct ContactDepth {
	real_t deepest = 0;
	static void add(const Vector2 &p_a, const Vector2 &p_b, void *p_userdata) {
		ContactDepth *depth = static_cast<ContactDepth *>(p_userdata);
		depth->deepest = MAX(depth->deepest, p_a.distance_to(p_b));
	}
};

// The engine's quality, each pair solved as its timed loop solves it (with
// its remembered axis when p_axes is given).
void collision_engine_quality(benchmark::State &p_state, const BenchShapes &p_shapes, const std::vector<Placement> &p_set, real_t p_margin, std::vector<Vector2> *p_axes, double p_depth_bound = COLLISION_2D_DEPTH_BOUND) {
	int touching = 0;
	double depth_sum = 0;
	for (int k = 0; k < COLLISION_2D_QUALITY_PLACEMENTS; k++) {
		const Placement &p = p_set[k];
		ContactDepth depth;
		if (CollisionSolver2DSW::solve(p_shapes.A, p.xform_A, Vector2(), p_shapes.B, p.xform_B, Vector2(), ContactDepth::add, &depth, p_axes ? &(*p_axes)[k] : nullptr, p_margin, p_margin)) {
			touching++;
			depth_sum += depth.deepest;
		}
	}
	collision_quality(p_state, touching, depth_sum, p_depth_bound);
}

void collision_engine(benchmark::State &state, PairKind p_kind, bool p_overlapping, real_t p_margin = 0, double p_depth_bound = COLLISION_2D_DEPTH_BOUND) {
	BenchShapes shapes(p_kind);
	const std::vector<Placement> &set = collision_bench_set(p_kind, p_overlapping);
	ContactSum sum;
	int i = 0;
	for (auto _ : state) {
		const Placement &p = set[i];
		i = (i + 1) & (COLLISION_2D_PLACEMENTS - 1);
		benchmark::DoNotOptimize(CollisionSolver2DSW::solve(shapes.A, p.xform_A, Vector2(), shapes.B, p.xform_B, Vector2(), ContactSum::add, &sum, nullptr, p_margin, p_margin));
	}
	benchmark::DoNotOptimize(sum.sum);
	collision_engine_quality(state, shapes, set, p_margin, nullptr, p_depth_bound);
}

void collision_peer(benchmark::State &state, PairKind p_kind, bool p_overlapping) {
	BenchShapes shapes(p_kind);
	const std::vector<Placement> &set = collision_bench_set(p_kind, p_overlapping);
	int i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(shapes.b2_collide(set[i]));
		i = (i + 1) & (COLLISION_2D_PLACEMENTS - 1);
	}
	int touching = 0;
	double depth_sum = 0;
	for (int k = 0; k < COLLISION_2D_QUALITY_PLACEMENTS; k++) {
		b2Manifold manifold;
		if (shapes.b2_collide(set[k], manifold) == 0) {
			continue;
		}
		touching++;
		// Box2D's separations count both shapes' skins (their radii) in;
		// the depth is of the shapes themselves.
		// (a circle's radius is its own size, not a skin).
		b2WorldManifold world;
		real_t skins = shapes.polygon_B.m_radius;
		if (shapes.A->get_type() == Physics2DServer::SHAPE_CIRCLE) {
			world.Initialize(&manifold, set[k].b2_B, shapes.polygon_B.m_radius, set[k].b2_A, shapes.circle_A.m_radius);
		} else {
			world.Initialize(&manifold, set[k].b2_A, shapes.polygon_A.m_radius, set[k].b2_B, shapes.polygon_B.m_radius);
			skins += shapes.polygon_A.m_radius;
		}
		real_t deepest = 0;
		for (int m = 0; m < manifold.pointCount; m++) {
			deepest = MAX(deepest, -(world.separations[m] + skins));
		}
		depth_sum += deepest;
	}
	collision_quality(state, touching, depth_sum);
}

// Pairs that stay apart, each with the axis that separated it at its
// previous step (the body pairs of a space keep one each).
void collision_engine_cached(benchmark::State &state, PairKind p_kind) {
	BenchShapes shapes(p_kind);
	const std::vector<Placement> &set = collision_bench_set(p_kind, false);
	std::vector<Vector2> axes(set.size());
	for (size_t k = 0; k < set.size(); k++) {
		CollisionSolver2DSW::solve(shapes.A, set[k].xform_A, Vector2(), shapes.B, set[k].xform_B, Vector2(), nullptr, nullptr, &axes[k]);
	}
	ContactSum sum;
	int i = 0;
	for (auto _ : state) {
		const Placement &p = set[i];
		benchmark::DoNotOptimize(CollisionSolver2DSW::solve(shapes.A, p.xform_A, Vector2(), shapes.B, p.xform_B, Vector2(), ContactSum::add, &sum, &axes[i]));
		i = (i + 1) & (COLLISION_2D_PLACEMENTS - 1);
	}
	benchmark::DoNotOptimize(sum.sum);
	collision_engine_quality(state, shapes, set, 0, &axes);
}

void collision_box_box_engine(benchmark::State &state) { collision_engine(state, PAIR_BOX_BOX, true); }
void collision_box_box_peer(benchmark::State &state) { collision_peer(state, PAIR_BOX_BOX, true); }
void collision_hexagons_engine(benchmark::State &state) { collision_engine(state, PAIR_HEXAGON_HEXAGON, true); }
void collision_hexagons_peer(benchmark::State &state) { collision_peer(state, PAIR_HEXAGON_HEXAGON, true); }
void collision_circle_box_engine(benchmark::State &state) { collision_engine(state, PAIR_CIRCLE_BOX, true); }
void collision_circle_box_peer(benchmark::State &state) { collision_peer(state, PAIR_CIRCLE_BOX, true); }

void collision_box_box_apart_engine(benchmark::State &state) { collision_engine_cached(state, PAIR_BOX_BOX); }
void collision_box_box_apart_peer(benchmark::State &state) { collision_peer(state, PAIR_BOX_BOX, false); }
void collision_hexagons_apart_engine(benchmark::State &state) { collision_engine_cached(state, PAIR_HEXAGON_HEXAGON); }
void collision_hexagons_apart_peer(benchmark::State &state) { collision_peer(state, PAIR_HEXAGON_HEXAGON, false); }
void collision_circle_box_apart_engine(benchmark::State &state) { collision_engine_cached(state, PAIR_CIRCLE_BOX); }
void collision_circle_box_apart_peer(benchmark::State &state) { collision_peer(state, PAIR_CIRCLE_BOX, false); }

// The margin form adds an axis for every vertex pair; the margins make each
// pair deeper by up to their sum.
constexpr real_t COLLISION_2D_MARGIN = 0.01;
constexpr double COLLISION_2D_MARGIN_DEPTH_BOUND = 2 * COLLISION_2D_MARGIN + COLLISION_2D_DEPTH_BOUND;
void collision_hexagons_margin(benchmark::State &state) { collision_engine(state, PAIR_HEXAGON_HEXAGON, true, COLLISION_2D_MARGIN, COLLISION_2D_MARGIN_DEPTH_BOUND); }
void collision_hexagons_no_margin(benchmark::State &state) { collision_engine(state, PAIR_HEXAGON_HEXAGON, true, 0, COLLISION_2D_MARGIN_DEPTH_BOUND); }

} // namespace

TANDU_BENCH_PEER(collision_2d_box_box, collision_box_box_engine, collision_box_box_peer);
TANDU_BENCH_PEER(collision_2d_hexagons, collision_hexagons_engine, collision_hexagons_peer);
TANDU_BENCH_PEER(collision_2d_circle_box, collision_circle_box_engine, collision_circle_box_peer);
TANDU_BENCH_PEER(collision_2d_box_box_apart_cached_axis, collision_box_box_apart_engine, collision_box_box_apart_peer);
TANDU_BENCH_PEER(collision_2d_hexagons_apart_cached_axis, collision_hexagons_apart_engine, collision_hexagons_apart_peer);
TANDU_BENCH_PEER(collision_2d_circle_box_apart_cached_axis, collision_circle_box_apart_engine, collision_circle_box_apart_peer);
TANDU_BENCH_PATHS(collision_2d_hexagons_margin, collision_hexagons_margin, collision_hexagons_no_margin);
