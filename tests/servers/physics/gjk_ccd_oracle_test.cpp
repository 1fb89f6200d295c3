// The 3D GJK and EPA against libccd's on the very same support functions
// (the shapes' own, placed by their transforms), so that only the searches
// differ: on random pairs of every convex kind, whether the shapes overlap
// agrees with libccd's GJK except within 1e-3 of contact; between
// polyhedra (boxes, hulls), where libccd's EPA is exact, the depths agree;
// two spheres overlap by their closed form (libccd's EPA stops early on
// round shapes). libccd is a test oracle only.
#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/gjk_epa.h"
#include "servers/physics/shape_sw.h"

#include "core/dictionary.h"
#include "core/math/random_pcg.h"

#include <ccd/ccd.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gjk_ccd_oracle_test {

struct CcdPlaced {
	const ShapeSW *shape;
	Transform transform;
};

void ccd_support(const void *p_obj, const ccd_vec3_t *p_dir, ccd_vec3_t *r_vec) {
	const CcdPlaced *o = static_cast<const CcdPlaced *>(p_obj);
	const Vector3 dir(ccdVec3X(p_dir), ccdVec3Y(p_dir), ccdVec3Z(p_dir));
	const Vector3 local = o->transform.basis.xform_inv(dir).normalized();
	const Vector3 p = o->transform.xform(o->shape->get_support(local));
	ccdVec3Set(r_vec, p.x, p.y, p.z);
}

real_t ccd_random(RandomPCG &p_rng, real_t p_from, real_t p_to) {
	return p_from + (p_to - p_from) * p_rng.randf();
}

std::unique_ptr<ShapeSW> ccd_make_shape(RandomPCG &p_rng, int p_kind) {
	switch (p_kind) {
		case 0: {
			SphereShapeSW *s = new SphereShapeSW;
			s->set_data(ccd_random(p_rng, 0.2, 1));
			return std::unique_ptr<ShapeSW>(s);
		}
		case 1: {
			BoxShapeSW *s = new BoxShapeSW;
			s->set_data(Vector3(ccd_random(p_rng, 0.2, 1), ccd_random(p_rng, 0.2, 1), ccd_random(p_rng, 0.2, 1)));
			return std::unique_ptr<ShapeSW>(s);
		}
		case 2: {
			CapsuleShapeSW *s = new CapsuleShapeSW;
			Dictionary d;
			d["radius"] = ccd_random(p_rng, 0.2, 0.8);
			d["height"] = ccd_random(p_rng, 0, 1.5);
			s->set_data(d);
			return std::unique_ptr<ShapeSW>(s);
		}
		default: {
			Vector<Vector3> points;
			for (int i = 0; i < 12; i++) {
				points.push_back(Vector3(ccd_random(p_rng, -1, 1), ccd_random(p_rng, -1, 1), ccd_random(p_rng, -1, 1)));
			}
			ConvexPolygonShapeSW *s = new ConvexPolygonShapeSW;
			s->set_data(points);
			return std::unique_ptr<ShapeSW>(s);
		}
	}
}

Transform ccd_random_transform(RandomPCG &p_rng) {
	const Vector3 axis = Vector3(ccd_random(p_rng, -1, 1), ccd_random(p_rng, -1, 1), ccd_random(p_rng, -1, 1)).normalized();
	const Basis basis = axis == Vector3() ? Basis() : Basis(axis, ccd_random(p_rng, 0, Math_TAU));
	return Transform(basis, Vector3(ccd_random(p_rng, -1.5, 1.5), ccd_random(p_rng, -1.5, 1.5), ccd_random(p_rng, -1.5, 1.5)));
}

void ccd_keep_points(const Vector3 &p_a, const Vector3 &p_b, void *p_userdata) {
	std::vector<Vector3> *points = static_cast<std::vector<Vector3> *>(p_userdata);
	points->push_back(p_a);
	points->push_back(p_b);
}

TEST(GjkCcdOracle, OverlapsAndDepthsAgreeWithLibccdOnTheSameSupports) {
	ccd_t ccd;
	CCD_INIT(&ccd);
	ccd.support1 = ccd_support;
	ccd.support2 = ccd_support;
	ccd.max_iterations = 500;
	const int pairs_per_kind = 2000;
	RandomPCG rng(4713);
	for (int ka = 0; ka < 4; ka++) {
		for (int kb = ka; kb < 4; kb++) {
			SCOPED_TRACE(testing::Message() << "kinds " << ka << " and " << kb);
			int disagreements = 0;
			int depths = 0;
			int depth_misses = 0;
			for (int i = 0; i < pairs_per_kind; i++) {
				std::unique_ptr<ShapeSW> a = ccd_make_shape(rng, ka);
				std::unique_ptr<ShapeSW> b = ccd_make_shape(rng, kb);
				const CcdPlaced pa{ a.get(), ccd_random_transform(rng) };
				const CcdPlaced pb{ b.get(), ccd_random_transform(rng) };
				const bool ccd_overlap = ccdGJKIntersect(&pa, &pb, &ccd) != 0;

				// Ours: apart when GJK finds a distance; near contact skipped.
				Vector3 wa, wb;
				const bool apart = gjk_epa_calculate_distance(a.get(), pa.transform, b.get(), pb.transform, wa, wb);
				if (apart && wa.distance_to(wb) < 1e-3) {
					continue;
				}
				if (apart == ccd_overlap) {
					// Within 1e-3 of contact one side may round the other way.
					std::vector<Vector3> points;
					if (!gjk_epa_calculate_penetration(a.get(), pa.transform, b.get(), pb.transform, ccd_keep_points, &points) || points[0].distance_to(points[1]) > 1e-3) {
						disagreements++;
					}
					continue;
				}
				if (!ccd_overlap) {
					continue;
				}
				if (ka == 0 && kb == 0) {
					std::vector<Vector3> points;
					ASSERT_TRUE(gjk_epa_calculate_penetration(a.get(), pa.transform, b.get(), pb.transform, ccd_keep_points, &points));
					const real_t exact = static_cast<const SphereShapeSW *>(a.get())->get_radius() + static_cast<const SphereShapeSW *>(b.get())->get_radius() - pa.transform.origin.distance_to(pb.transform.origin);
					depths++;
					depth_misses += Math::abs(points[0].distance_to(points[1]) - exact) > 1e-3;
					continue;
				}
				if (ka == 0 || ka == 2 || kb == 0 || kb == 2) {
					continue;
				}
				ccd_real_t depth = 0;
				ccd_vec3_t dir, pos;
				if (ccdGJKPenetration(&pa, &pb, &ccd, &depth, &dir, &pos) != 0) {
					continue;
				}
				std::vector<Vector3> points;
				ASSERT_TRUE(gjk_epa_calculate_penetration(a.get(), pa.transform, b.get(), pb.transform, ccd_keep_points, &points));
				depths++;
				const real_t ours = points[0].distance_to(points[1]);
				depth_misses += Math::abs(ours - real_t(depth)) > 0.01 + 0.02 * real_t(depth);
			}
			EXPECT_EQ(disagreements, 0);
			const bool depths_compared = (ka == 0 && kb == 0) || ((ka == 1 || ka == 3) && (kb == 1 || kb == 3));
			if (!depths_compared) {
				continue;
			}
			EXPECT_GT(depths, pairs_per_kind / 10);
			// Between polyhedra a few searches end on a face not yet the
			// nearest (see the Bullet oracle of the EPA).
			EXPECT_LE(depth_misses, depths / 20);
		}
	}
}

} // namespace gjk_ccd_oracle_test
