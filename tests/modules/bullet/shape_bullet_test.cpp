#include "modules/bullet/bt_ray_shape.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/shape_owner_bullet.h"

#include "core/dictionary.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "support/test_os.h"
#include "tests/modules/bullet/bullet_test_util.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

typedef PhysicsServer PS;

// Counts what a shape tells its owners.
class CountingOwner : public ShapeOwnerBullet {
public:
	int changed = 0;
	// Starts at -2, which neither lookup below returns, so a slot nobody reported can't be
	// mistaken for slot 3 or for the -1 that means no more slots.
	int last_slot = -2;
	int find_shape(ShapeBullet *p_shape) const override { return 3; }
	// Presents the shape as sitting in slot 3 alone: a search from below 3 finds it, and the next
	// search from 3 gives -1. A walk over the slots therefore calls shape_changed once, however
	// many uses the owner has registered.
	int find_shape_after(ShapeBullet *p_shape, int p_after) const override { return p_after < 3 ? 3 : -1; }
	void shape_changed(int p_slot) override {
		changed++;
		last_slot = p_slot;
	}
	void reload_shapes() override {}
	void remove_shape_full(ShapeBullet *p_shape) override {}
};

// Dictionaries compare by identity; these compare by what they hold.
bool same(const Variant &p_a, const Variant &p_b) {
	// The type is compared first because unlike types can print the same text, such as a number
	// and a string holding its digits.
	return p_a.get_type() == p_b.get_type() && String(p_a) == String(p_b);
}

PoolVector<real_t> reals(std::initializer_list<real_t> p_values) {
	PoolVector<real_t> out;
	for (real_t v : p_values) {
		out.push_back(v);
	}
	return out;
}

PoolVector<Vector3> points(std::initializer_list<Vector3> p_values) {
	PoolVector<Vector3> out;
	for (const Vector3 &v : p_values) {
		out.push_back(v);
	}
	return out;
}

// Gives each test its own server, so RIDs and bodies don't carry over. The server is initialised
// before any shape is made and finished before its memory is released.
class ShapeServerTest : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		server->init();
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
	}
};

} // namespace

// The ray starts at the origin and runs along +z with length 1 and a margin of 0.04. Only a
// direction with positive z picks the far end here; backwards and sideways directions give the
// origin. The margin is added along +z in all three cases, so even direction (0, 0, -1) gives z =
// 0.04 and not -0.04.
TEST(BulletRayShape, SupportBoxAndInertiaFollowTheCachedLength) {
	btRayShape ray(1);
	EXPECT_STREQ(ray.getName(), "RayZ");
	EXPECT_EQ(ray.getShapeType(), CUSTOM_CONVEX_SHAPE_TYPE);
	struct Case {
		btVector3 dir;
		btVector3 without_margin;
		btVector3 with_margin;
	};
	const Case cases[] = {
		{ btVector3(0, 0, 1), btVector3(0, 0, 1), btVector3(0, 0, 1.04f) },
		{ btVector3(0, 0, -1), btVector3(0, 0, 0), btVector3(0, 0, 0.04f) },
		{ btVector3(1, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0.04f) },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(bullet_test::xyz_eq(ray.localGetSupportingVertexWithoutMargin(c.dir), c.without_margin));
		const btVector3 with = ray.localGetSupportingVertex(c.dir);
		EXPECT_NEAR(with.z(), c.with_margin.z(), 1e-6);
		EXPECT_EQ(with.x(), 0);
	}
	btVector3 min, max;
	// The box grows by 0.1 on each side around the segment from z = 0 to z = 1.04: z runs from
	// -0.1 to 1.04 + 0.1 = 1.14, and y reaches 0.1 though the ray has no width.
	ray.getAabb(btTransform::getIdentity(), min, max);
	EXPECT_NEAR(min.x(), -0.1, 1e-6);
	EXPECT_NEAR(min.z(), -0.1, 1e-6);
	EXPECT_NEAR(max.y(), 0.1, 1e-6);
	EXPECT_NEAR(max.z(), 1.14, 1e-6);
	// Filled with 5 beforehand, so the check fails if the call leaves its output untouched instead
	// of writing zeros.
	btVector3 inertia(5, 5, 5);
	ray.calculateLocalInertia(10, inertia);
	EXPECT_TRUE(bullet_test::xyz_eq(inertia, btVector3(0, 0, 0)));
	// The margin setter does not refresh the far end until a reload.
	ray.setMargin(0.5);
	EXPECT_NEAR(ray.getSupportPoint().getOrigin().z(), 1.04, 1e-6);
	// Rebuilds the far end as length plus the new margin, 1 + 0.5 = 1.5.
	ray.reload_cache();
	EXPECT_NEAR(ray.getSupportPoint().getOrigin().z(), 1.5, 1e-6);
}

TEST_F(ShapeServerTest, DataRoundTripsForEveryKind) {
	Dictionary capsule;
	capsule["radius"] = 0.5;
	capsule["height"] = 2.0;
	Dictionary ray;
	ray["length"] = 3.0;
	ray["slips_on_slope"] = true;
	// Four corners of a tetrahedron enclose a volume, while the concave data below is a list of
	// triangles, three points each, so its count must divide by 3.
	const PoolVector<Vector3> convex = points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) });
	const PoolVector<Vector3> faces = points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	struct Case {
		PS::ShapeType type;
		Variant data;
	};
	const Case cases[] = {
		{ PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 2) },
		{ PS::SHAPE_RAY, ray },
		{ PS::SHAPE_SPHERE, 1.5 },
		{ PS::SHAPE_BOX, Vector3(1, 2, 3) },
		{ PS::SHAPE_CAPSULE, capsule },
		{ PS::SHAPE_CYLINDER, capsule },
		{ PS::SHAPE_CONVEX_POLYGON, convex },
		{ PS::SHAPE_CONCAVE_POLYGON, faces },
	};
	for (const Case &c : cases) {
		const RID shape = server->shape_create(c.type);
		EXPECT_EQ(server->shape_get_type(shape), c.type);
		server->shape_set_data(shape, c.data);
		// Streams the type number because the loop has no other label to tell which kind failed.
		EXPECT_TRUE(same(server->shape_get_data(shape), c.data)) << c.type;
		server->free(shape);
	}
	// The height map takes its data but cannot give it back.
	const RID height_map = server->shape_create(PS::SHAPE_HEIGHTMAP);
	Dictionary d;
	d["width"] = 2;
	d["depth"] = 2;
	// Four samples for 2 x 2, since the count has to equal width times depth.
	d["heights"] = reals({ 1, 2, 3, 4 });
	EXPECT_NO_REPORT(server->shape_set_data(height_map, d));
	// The comparison sits inside the report check, so one call proves both the error text and the
	// null result.
	EXPECT_REPORT(EXPECT_EQ(server->shape_get_data(height_map), Variant()), "Method/Function Failed, returning: Variant()");
	server->free(height_map);

	// Unset kinds: a ray of length 1 without slipping, the zero plane.
	const RID new_ray = server->shape_create(PS::SHAPE_RAY);
	Dictionary expected_ray;
	expected_ray["length"] = 1.0;
	expected_ray["slips_on_slope"] = false;
	EXPECT_TRUE(same(server->shape_get_data(new_ray), expected_ray));
	// An empty ray dictionary reads nulls: length 0, no slipping, and the
	// dictionary gains both keys.
	Dictionary empty;
	server->shape_set_data(new_ray, empty);
	// Copies of a Dictionary share their contents, and looking up a missing key for reading
	// through the non-const operator inserts it, so the keys show up in the caller's own variable.
	EXPECT_TRUE(empty.has("length") && empty.has("slips_on_slope"));
	EXPECT_EQ(Dictionary(server->shape_get_data(new_ray))["length"], Variant(0.0));
	server->free(new_ray);
	const RID plane = server->shape_create(PS::SHAPE_PLANE);
	EXPECT_EQ(server->shape_get_data(plane), Variant(Plane(Vector3(), 0)));
	server->free(plane);
}

// The three factors of the scale differ so that each expected number shows which axis was used.
// The sphere takes x: 1 * 2 + 0.5 = 2.5. Each Bullet shape is declared after the wrapper that made
// it and is therefore destroyed first.
TEST_F(ShapeServerTest, BulletShapesTakeTheScaleAndExtraEdgeOfTheirUse) {
	const btVector3 scale(2, 3, 4);
	SphereShapeBullet sphere;
	sphere.setup(1);
	std::unique_ptr<btCollisionShape> s(sphere.create_bt_shape(scale, 0.5));
	EXPECT_FLOAT_EQ(static_cast<btSphereShape *>(s.get())->getRadius(), 2.5);

	CapsuleShapeBullet capsule;
	// Height comes before radius. The radius follows x, 1 * 2 + 0.5 = 2.5, and the height follows
	// y, 2 * 3 + 0.5 = 6.5.
	capsule.setup(2, 1);
	std::unique_ptr<btCollisionShape> c(capsule.create_bt_shape(scale, 0.5));
	EXPECT_EQ(c->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
	EXPECT_FLOAT_EQ(static_cast<btCapsuleShapeZ *>(c.get())->getRadius(), 2.5);
	EXPECT_FLOAT_EQ(static_cast<btCapsuleShapeZ *>(c.get())->getHalfHeight() * 2, 6.5);

	CylinderShapeBullet cylinder;
	cylinder.setup(2, 1);
	std::unique_ptr<btCollisionShape> y(cylinder.create_bt_shape(scale, 0.5));
	const btVector3 half = static_cast<btCylinderShape *>(y.get())->getHalfExtentsWithMargin();
	EXPECT_NEAR(half.x(), 2.5, 1e-5);
	// The extra edge is added to the full height before halving: (2 * 3 + 0.5) / 2 = 3.25, so each
	// end gains 0.25 while the radius gains the whole 0.5.
	EXPECT_NEAR(half.y(), 3.25, 1e-5);

	BoxShapeBullet box;
	box.setup(Vector3(1, 1, 1));
	std::unique_ptr<btCollisionShape> b(box.create_bt_shape(scale, 0.5));
	// Here the edge goes onto the half extents, so every side moves out by 0.5: 1 * 2 + 0.5, 1 * 3
	// + 0.5 and 1 * 4 + 0.5.
	EXPECT_TRUE(bullet_test::xyz_eq(static_cast<btBoxShape *>(b.get())->getHalfExtentsWithMargin(), btVector3(2.5, 3.5, 4.5)));
	EXPECT_FLOAT_EQ(b->getMargin(), 0.04f);
	// The user pointer leads from a Bullet shape back to the wrapper that made it.
	EXPECT_EQ(b->getUserPointer(), &box);

	ConcavePolygonShapeBullet concave;
	concave.setup(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }));
	// The mesh is wrapped in a scaled shape instead of being rebuilt, so the scale is found as
	// local scaling. The extra edge isn't added to the margin: the Bullet shape has 0 while the
	// wrapper keeps reporting 0.04.
	std::unique_ptr<btCollisionShape> m(concave.create_bt_shape(scale, 0.5));
	EXPECT_EQ(m->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
	EXPECT_EQ(m->getMargin(), 0);
	EXPECT_TRUE(bullet_test::xyz_eq(m->getLocalScaling(), scale));
	EXPECT_FLOAT_EQ(concave.get_margin(), 0.04f);

	ConvexPolygonShapeBullet convex;
	// Without points there is no hull to build, and the result is an empty shape rather than null,
	// so callers still get an object they can hold.
	std::unique_ptr<btCollisionShape> e(convex.create_bt_shape(scale, 0.5));
	EXPECT_EQ(e->getShapeType(), EMPTY_SHAPE_PROXYTYPE);

	PlaneShapeBullet plane;
	plane.setup(Plane(Vector3(0, 1, 0), 3));
	std::unique_ptr<btCollisionShape> p(plane.create_bt_shape(scale, 0.5));
	// A plane has no size to scale, so the factors passed in leave it at 1.
	EXPECT_TRUE(bullet_test::xyz_eq(p->getLocalScaling(), btVector3(1, 1, 1)));

	RayShapeBullet ray;
	ray.setup(2, true);
	std::unique_ptr<btCollisionShape> r(ray.create_bt_shape(scale, 0.5));
	// The length follows the y factor: 2 * 3 + 0.5 = 6.5.
	EXPECT_FLOAT_EQ(static_cast<btRayShape *>(r.get())->getLength(), 6.5);
	EXPECT_TRUE(static_cast<btRayShape *>(r.get())->getSlipsOnSlope());
}

// Bodies using one shape unscaled (a level's crates) share one Bullet shape;
// a scaled or disabled use has its own. A change of data gives every user
// the new one, and the last user to leave, in whatever order they leave,
// takes it along: those left read it whole (and ASan finds any freed early).
TEST_F(ShapeServerTest, UnscaledUsesShareOneBulletShapeUntilTheLastLeaves) {
	struct Use {
		const char *what;
		Transform body;
		Transform shape;
		bool disabled;
		bool shared;
		real_t half; // the Bullet box's half extent at data 0.5
	};
	// Moving the body or the shape keeps a use shared; scaling either one ends that. The half
	// extents follow from 0.5: times 2 is 1, times 3 is 1.5. The 0 of the disabled use is never
	// compared, because its check stops at the empty shape type.
	const Use uses[] = {
		{ "plain", Transform(), Transform(), false, true, 0.5 },
		{ "placed off the body's origin", Transform(), Transform(Basis(), Vector3(1, 2, 3)), false, true, 0.5 },
		{ "on a moved body", Transform(Basis(), Vector3(5, 0, 0)), Transform(), false, true, 0.5 },
		{ "scaled shape", Transform(), Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3()), false, false, 1 },
		{ "scaled body", Transform(Basis().scaled(Vector3(3, 3, 3)), Vector3()), Transform(), false, false, 1.5 },
		{ "disabled", Transform(), Transform(), true, false, 0 },
		{ "plain again", Transform(), Transform(), false, true, 0.5 },
	};
	const int count = int(sizeof(uses) / sizeof(uses[0]));
	// Taken before the box exists, so the later checks count only what this test adds.
	const int alive_before = ShapeBullet::shared_bt_shapes_alive;
	const RID box = server->shape_create(PS::SHAPE_BOX);
	server->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	std::vector<RID> bodies;
	PhysicsServer *ps = server;
	for (const Use &use : uses) {
		const RID body = ps->body_create();
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, use.body);
		ps->body_add_shape(body, box, use.shape);
		ps->body_set_shape_disabled(body, 0, use.disabled);
		bodies.push_back(body);
	}
	// Looks the pointer up at each call, because a change of data or of the disabled flag can
	// replace the Bullet shape. The body must not have been freed yet.
	auto bt_shape = [&](int p_use) { return server->get_rigid_body(bodies[p_use])->get_bt_shape(0); };
	// Every use still there holds the Bullet shape it should, at p_scale of
	// its size at data 0.5.
	auto expect_uses = [&](const std::vector<bool> &p_there, real_t p_scale) {
		// Set by the first shared use met; later shared uses must hold the same pointer. If it is
		// still null at the end, no shared use is left and the live count must be back at its
		// starting value.
		btCollisionShape *shared = nullptr;
		for (int i = 0; i < count; i++) {
			if (!p_there[i]) {
				continue;
			}
			SCOPED_TRACE(uses[i].what);
			btCollisionShape *held = bt_shape(i);
			// A failed ASSERT leaves this lambda only, not the test, and the lambda must return
			// nothing for it to compile.
			ASSERT_NE(held, nullptr);
			if (uses[i].disabled) {
				EXPECT_EQ(held->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
				continue;
			}
			ASSERT_EQ(held->getShapeType(), BOX_SHAPE_PROXYTYPE);
			// With the box at 0.75 the factor is 1.5, so the scaled body's 1.5 becomes 2.25.
			const real_t half = uses[i].half * p_scale;
			EXPECT_TRUE(bullet_test::xyz_eq(static_cast<btBoxShape *>(held)->getHalfExtentsWithMargin(), btVector3(half, half, half)));
			if (uses[i].shared) {
				EXPECT_TRUE(shared == nullptr || held == shared);
				shared = held;
			}
			for (int j = 0; j < count; j++) {
				// Two shared uses are skipped since they must be equal, and every other pair must
				// differ. The disabled use never gets here as i, but is met as j.
				if (j != i && p_there[j] && !(uses[i].shared && uses[j].shared)) {
					EXPECT_NE(held, bt_shape(j)) << uses[j].what;
				}
			}
		}
		EXPECT_EQ(ShapeBullet::shared_bt_shapes_alive - alive_before, shared ? 1 : 0);
	};
	std::vector<bool> there(count, true);
	expect_uses(there, 1);
	// 0.75 is 1.5 times the first size, hence the factor passed below.
	server->shape_set_data(box, Vector3(0.75, 0.75, 0.75));
	expect_uses(there, 1.5);
	// The disabled use enabled shares too; disabled again, it has its own.
	server->body_set_shape_disabled(bodies[5], 0, false);
	EXPECT_EQ(bt_shape(5), bt_shape(0));
	server->body_set_shape_disabled(bodies[5], 0, true);
	expect_uses(there, 1.5);
	// From the middle, the front, the back, then the rest.
	for (int i : { 3, 1, 0, 6, 2, 4 }) {
		server->free(bodies[i]);
		there[i] = false;
		expect_uses(there, 1.5);
	}
	EXPECT_EQ(ShapeBullet::shared_bt_shapes_alive, alive_before);
	// A body left when the shape goes loses its entry, shared or not.
	server->body_set_shape_disabled(bodies[5], 0, false);
	EXPECT_EQ(ShapeBullet::shared_bt_shapes_alive - alive_before, 1);
	server->free(box);
	EXPECT_EQ(server->body_get_shape_count(bodies[5]), 0);
	EXPECT_EQ(ShapeBullet::shared_bt_shapes_alive, alive_before);
	server->free(bodies[5]);
}

// Two adds and one remove leave one use, so the owner stays registered. Setting the margin to the
// value it already has still notifies. The last remove passes true, which drops both remaining
// uses at once.
TEST(BulletShapeOwners, CountedUsesAndNotificationOnEveryChange) {
	SphereShapeBullet sphere;
	CountingOwner owner;
	sphere.add_owner(&owner);
	sphere.add_owner(&owner);
	sphere.remove_owner(&owner);
	EXPECT_TRUE(sphere.is_owner(&owner));
	sphere.set_margin(sphere.get_margin());
	EXPECT_EQ(owner.changed, 1);
	EXPECT_EQ(owner.last_slot, 3);
	sphere.setup(2);
	EXPECT_EQ(owner.changed, 2);
	sphere.add_owner(&owner);
	sphere.remove_owner(&owner, true);
	EXPECT_FALSE(sphere.is_owner(&owner));
}

// A shape shared by many bodies, as bullets or a level's crates share one,
// losing them in an order unlike the one they came in: each keeps its own
// count of uses, and a change reaches each one still there exactly once.
TEST(BulletShapeOwners, ManyOwnersLeaveInAnyOrder) {
	const int count = 600;
	SphereShapeBullet sphere;
	// Sized once and never grown afterwards, because the shape stores the addresses of these
	// elements.
	std::vector<CountingOwner> owners(count);
	for (int i = 0; i < count; i++) {
		// Gives owner i one, two or three uses: i = 0 gets one, i = 1 two and i = 2 three.
		for (int use = 0; use <= i % 3; use++) {
			sphere.add_owner(&owners[i]);
		}
	}
	// Counts distinct owners, not uses: 600 entries for 1200 uses.
	EXPECT_EQ(sphere.get_owners().size(), count);
	// One use fewer for those of one or two (the first leave), every seventh
	// for good whatever its uses, from the back.
	for (int i = count - 1; i >= 0; i--) {
		if (i % 7 == 0) {
			sphere.remove_owner(&owners[i], true);
		} else if (i % 3 != 2) {
			// Owners of one use leave here, owners of two keep one, and owners of three aren't
			// touched.
			sphere.remove_owner(&owners[i]);
		}
	}
	sphere.set_margin(0.1);
	int held = 0;
	for (int i = 0; i < count; i++) {
		// Owner 1 stays with one of its two uses, owner 3 has lost its only one, and owner 7 was
		// removed whole. That leaves 343 of the 600.
		const bool stays = i % 7 != 0 && i % 3 != 0;
		EXPECT_EQ(sphere.is_owner(&owners[i]), stays) << i;
		EXPECT_EQ(owners[i].changed, stays ? 1 : 0) << i;
		held += stays;
	}
	EXPECT_EQ(sphere.get_owners().size(), held);
}

TEST(BulletShapeData, RefusedDataChangesNothingAndNotifiesNobody) {
	Dictionary no_radius;
	no_radius["height"] = 1;
	Dictionary nothing;
	struct Case {
		const char *name;
		PS::ShapeType type;
		Variant data;
		const char *message;
	};
	// The messages also fix the order of the checks: an empty dictionary lacks both keys, yet
	// radius is the one reported.
	const Case cases[] = {
		{ "capsule without radius", PS::SHAPE_CAPSULE, nothing, "Condition ' !d.has(\"radius\") ' is true." },
		{ "cylinder without radius", PS::SHAPE_CYLINDER, no_radius, "Condition ' !d.has(\"radius\") ' is true." },
	};
	for (const Case &c : cases) {
		// Both branches are cast to the base pointer because a conditional expression needs one
		// common type.
		std::unique_ptr<ShapeBullet> shape(c.type == PS::SHAPE_CAPSULE ? (ShapeBullet *)new CapsuleShapeBullet : (ShapeBullet *)new CylinderShapeBullet);
		CountingOwner owner;
		shape->add_owner(&owner);
		const Variant before = shape->get_data();
		EXPECT_REPORT(shape->set_data(c.data), c.message);
		// Compares with the data from before the refused call, so a value half taken over would
		// show.
		EXPECT_TRUE(same(shape->get_data(), before)) << c.name;
		EXPECT_EQ(owner.changed, 0) << c.name;
	}
	Dictionary radius_only;
	radius_only["radius"] = 1;
	CapsuleShapeBullet capsule;
	// With radius present the first check passes, which lets the one for height be reached.
	EXPECT_REPORT(capsule.set_data(radius_only), "Condition ' !d.has(\"height\") ' is true.");
}

TEST(BulletShapeData, HeightMapsAreCheckedBeforeTheyAreTaken) {
	// Takes Variants so that a case can put a wrong type into a field, such as text for the
	// heights.
	auto map = [](Variant p_width, Variant p_depth, Variant p_heights) {
		Dictionary d;
		d["width"] = p_width;
		d["depth"] = p_depth;
		d["heights"] = p_heights;
		return d;
	};
	Dictionary only_min = map(2, 2, reals({ 1, 2, 3, 4 }));
	// A minimum alone is enough for a refusal when the maximum it is compared with lies below 5.
	only_min["min_height"] = 5;
	Dictionary nan_range = map(2, 2, reals({ 1, 2, 3, 4 }));
	// Comparisons with NaN are false, so the test for minimum above maximum would let this
	// through; it needs the separate finite check.
	nan_range["max_height"] = NAN;
	Dictionary missing_depth;
	missing_depth["width"] = 1;
	missing_depth["heights"] = reals({ 1 });
	struct Case {
		const char *name;
		Variant data;
		const char *message;
	};
	// Several cases would slip past the count check alone: a width of 0 times 2 matches an empty
	// array. The sides must therefore be checked before their product is used.
	const Case cases[] = {
		{ "not a dictionary", 5, "Condition ' p_data.get_type() != Variant::DICTIONARY ' is true." },
		{ "no depth", missing_depth, "Condition ' !d.has(\"depth\") ' is true." },
		{ "min above max", only_min, "Condition ' l_min_height > l_max_height ' is true." },
		{ "non-finite range", nan_range, "Condition ' !std::isfinite(l_min_height) || !std::isfinite(l_max_height) ' is true." },
		{ "heights of a wrong type", map(2, 2, "abcd"), "Method/Function Failed." },
		{ "zero width", map(0, 2, reals({})), "Condition ' l_width <= 0 ' is true." },
		{ "negative depth", map(2, -1, reals({ 1 })), "Condition ' l_depth <= 0 ' is true." },
		// 65,536 squared wraps to 0 in 32 bits: the empty array must not pass.
		{ "sides that wrap", map(65536, 65536, reals({})), "Condition ' l_width > MAX_SIDE || l_depth > MAX_SIDE ' is true." },
		{ "count mismatch", map(2, 2, reals({ 1, 2, 3 })), "Condition ' l_heights.size() != (l_width * l_depth) ' is true." },
		{ "nan sample", map(2, 1, reals({ 1, NAN })), "Condition ' !std::isfinite(r[i]) ' is true." },
		{ "infinite sample", map(1, 1, reals({ INFINITY })), "Condition ' !std::isfinite(r[i]) ' is true." },
	};
	for (const Case &c : cases) {
		HeightMapShapeBullet shape;
		CountingOwner owner;
		shape.add_owner(&owner);
		EXPECT_REPORT(shape.set_data(c.data), c.message);
		// A width of 0 and an empty Bullet shape show that nothing of the refused map was stored,
		// and the owner hears nothing.
		EXPECT_EQ(shape.get_width(), 0) << c.name;
		EXPECT_EQ(owner.changed, 0) << c.name;
		std::unique_ptr<btCollisionShape> bt(shape.create_bt_shape(btVector3(1, 1, 1), 0));
		EXPECT_EQ(bt->getShapeType(), EMPTY_SHAPE_PROXYTYPE) << c.name;
	}
}

TEST(BulletShapeData, HeightMapRangesAndImages) {
	struct Case {
		const char *name;
		PoolVector<real_t> heights;
		real_t min;
		real_t max;
	};
	// The range found from the samples also takes in 0: heights 1 to 4 give 0 to 4, and -1 to -4
	// give -4 to 0. Only the mixed case has both ends among its samples.
	const Case cases[] = {
		{ "positive", reals({ 1, 2, 3, 4 }), 0, 4 },
		{ "negative", reals({ -1, -2, -3, -4 }), -4, 0 },
		{ "mixed", reals({ 3, -2, 5, -7 }), -7, 5 },
	};
	for (const Case &c : cases) {
		HeightMapShapeBullet shape;
		Dictionary d;
		d["width"] = 2;
		d["depth"] = 2;
		d["heights"] = c.heights;
		EXPECT_NO_REPORT(shape.set_data(d));
		EXPECT_EQ(shape.get_min_height(), c.min) << c.name;
		EXPECT_EQ(shape.get_max_height(), c.max) << c.name;
		std::unique_ptr<btCollisionShape> bt(shape.create_bt_shape(btVector3(1, 2, 1), 0));
		EXPECT_EQ(bt->getShapeType(), TERRAIN_SHAPE_PROXYTYPE) << c.name;
		btVector3 aabb_min, aabb_max;
		// For the mixed case the range of -7 to 5 is 12 high, doubled to 24 by the scale, with one
		// margin added above and one below.
		bt->getAabb(btTransform::getIdentity(), aabb_min, aabb_max);
		// Centred between the range's ends, scaled by 2 in y.
		EXPECT_NEAR(aabb_max.y() - aabb_min.y(), (c.max - c.min) * 2 + 2 * bt->getMargin(), 1e-4) << c.name;
	}

	// An image of 3 x 2 floats is 6 samples, whatever "width" and "depth" say
	// of its shape.
	PoolVector<uint8_t> bytes;
	const float samples[6] = { 1, 2, 3, 4, 5, 6 };
	ASSERT_EQ(bytes.resize(sizeof(samples)), OK);
	{
		// The inner block ends this write access before the array is handed to the image.
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), samples, sizeof(samples));
	}
	Ref<Image> image;
	image.instance();
	image->create(3, 2, false, Image::FORMAT_RF, bytes);
	HeightMapShapeBullet shape;
	Dictionary d;
	// 2 x 3 swaps the image's sides, yet the product is still 6, and that count is what has to
	// match.
	d["width"] = 2;
	d["depth"] = 3;
	d["heights"] = image;
	EXPECT_NO_REPORT(shape.set_data(d));
	EXPECT_EQ(shape.get_max_height(), 6);

	Ref<Image> rgb;
	rgb.instance();
	rgb->create(2, 2, false, Image::FORMAT_RGB8);
	d["heights"] = rgb;
	// A fresh shape, so the map accepted above plays no part. The 2 x 2 image doesn't match the 2
	// x 3 sides either, but the format is what gets reported.
	HeightMapShapeBullet refused;
	EXPECT_REPORT(refused.set_data(d), "Condition ' l_image->get_format() != Image::FORMAT_RF ' is true.");
}

TEST(BulletShapeData, ConcaveMeshesKeepTheirTrianglesWhenRefused) {
	ConcavePolygonShapeBullet shape;
	CountingOwner owner;
	shape.add_owner(&owner);
	const PoolVector<Vector3> triangle = points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	shape.setup(triangle);
	EXPECT_TRUE(shape.has_mesh());
	EXPECT_EQ(owner.changed, 1);
	// Four corners are no whole triangle: the shape keeps the one it had,
	// its mesh over it, and its owners' Bullet shapes.
	for (const int count : { 1, 2, 4, 5, 7 }) {
		SCOPED_TRACE(count);
		// Built anew each round because resize cuts it down to the count under test.
		PoolVector<Vector3> bad = points({ Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 1, 1), Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(2, 2, 2) });
		ASSERT_EQ(bad.resize(count), OK);
		EXPECT_REPORT(shape.set_data(bad), "Condition ' src_face_count % 3 ' is true.");
		EXPECT_TRUE(shape.has_mesh());
		EXPECT_EQ(PoolVector<Vector3>(shape.get_data()).size(), 3);
		// Still the one notification from the first setup: a refusal must not make owners rebuild.
		EXPECT_EQ(owner.changed, 1);
	}
	std::unique_ptr<btCollisionShape> bt(shape.create_bt_shape(btVector3(1, 1, 1), 0));
	EXPECT_NE(bt->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
	// An empty array has remainder 0 and so passes the triangle check. Unlike the refusals above
	// it takes effect: the error is reported, but the mesh is dropped and the owner is told,
	// bringing its count to 2.
	EXPECT_REPORT(shape.set_data(PoolVector<Vector3>()), "The faces count are 0, the mesh shape cannot be created");
	EXPECT_FALSE(shape.has_mesh());
	EXPECT_EQ(owner.changed, 2);
}

TEST(BulletShapeData, SmoothTrimeshSettingAttachesEdgeInformation) {
	// Makes the settings only when none exist yet, and remembers them so that only an object made
	// here is deleted at the end.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("physics/3d/smooth_trimesh_collision", true);
	ConcavePolygonShapeBullet smooth;
	// The two triangles share the edge from (1, 0, 0) to (0, 0, 1), so there is an inner edge to
	// hold information about. The setting is already on when the mesh is built.
	smooth.setup(points({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1) }));
	std::unique_ptr<btCollisionShape> bt(smooth.create_bt_shape(btVector3(1, 1, 1), 0));
	// The edge information hangs on the mesh inside, not on the scaled shape around it, hence the
	// step through the child.
	EXPECT_NE(static_cast<btScaledBvhTriangleMeshShape *>(bt.get())->getChildShape()->getTriangleInfoMap(), nullptr);
	// The settings can outlive this test when they existed before it, so the switch must not stay
	// on for others that build meshes.
	ProjectSettings::get_singleton()->set("physics/3d/smooth_trimesh_collision", false);
	if (own_settings) {
		memdelete(own_settings);
	}
}
