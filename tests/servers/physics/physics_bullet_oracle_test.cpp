// The 3D server's ray queries against Bullet's on one scene description that
// builds both worlds: random static boxes and spheres, random rays starting
// outside every shape; each ray must hit the same collider or miss in both.
// Bullet casts rays against convex shapes iteratively and rounds a box's
// edges by its collision margin (0.04), so its distances are compared within
// that margin and a little more, 0.05;
// ours are checked exactly against the shapes themselves (the hit point lies
// on the surface within 1e-4). Bullet is a test peer only.
#include "servers/physics/physics_server_sw.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace physics_bullet_oracle_test {

typedef PhysicsServer PS;

// One scene description: what each world is built from.
struct SceneShape {
	bool sphere;
	Vector3 extents; // half extents, or the radius in x
	Transform transform;
};

// A Bullet collision world holding static objects, with what it owns.
struct BulletWorld {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btCollisionWorld world{ &dispatcher, &broadphase, &configuration };
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btCollisionObject>> objects;

	void add(const SceneShape &p_shape, int p_index) {
		std::unique_ptr<btCollisionShape> shape;
		if (p_shape.sphere) {
			shape.reset(new btSphereShape(p_shape.extents.x));
		} else {
			// Bullet keeps its margin inside the given half extents.
			shape.reset(new btBoxShape(btVector3(p_shape.extents.x, p_shape.extents.y, p_shape.extents.z)));
		}
		std::unique_ptr<btCollisionObject> object(new btCollisionObject);
		const Basis &b = p_shape.transform.basis;
		btTransform t;
		t.setBasis(btMatrix3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]));
		t.setOrigin(btVector3(p_shape.transform.origin.x, p_shape.transform.origin.y, p_shape.transform.origin.z));
		object->setWorldTransform(t);
		object->setCollisionShape(shape.get());
		object->setUserIndex(p_index);
		world.addCollisionObject(object.get());
		shapes.push_back(std::move(shape));
		objects.push_back(std::move(object));
	}

	~BulletWorld() {
		for (auto &object : objects) {
			world.removeCollisionObject(object.get());
		}
	}
};

TEST(PhysicsBulletOracle, RaysHitTheSameColliderAtTheSameDistance) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	PS *ps = server;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);

	RandomPCG rng(58);
	std::vector<SceneShape> scene;
	for (int i = 0; i < 60; i++) {
		SceneShape s;
		s.sphere = i % 3 == 0;
		s.extents = Vector3(rng.random(0.3f, 2.0f), rng.random(0.3f, 2.0f), rng.random(0.3f, 2.0f));
		const Vector3 axis = Vector3(rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f), rng.random(-1.0f, 1.0f)).normalized();
		s.transform = Transform(axis == Vector3() ? Basis() : Basis(axis, rng.random(0.0f, 3.0f)), Vector3(rng.random(-20.0f, 20.0f), rng.random(-20.0f, 20.0f), rng.random(-20.0f, 20.0f)));
		scene.push_back(s);
	}

	BulletWorld bullet;
	std::vector<RID> bodies, shapes;
	for (int i = 0; i < int(scene.size()); i++) {
		const SceneShape &s = scene[i];
		const RID shape = ps->shape_create(s.sphere ? PS::SHAPE_SPHERE : PS::SHAPE_BOX);
		ps->shape_set_data(shape, s.sphere ? Variant(s.extents.x) : Variant(s.extents));
		const RID body = ps->body_create(PS::BODY_MODE_STATIC);
		ps->body_add_shape(body, shape);
		ps->body_set_state(body, PS::BODY_STATE_TRANSFORM, s.transform);
		ps->body_set_space(body, space);
		bodies.push_back(body);
		shapes.push_back(shape);
		bullet.add(s, i);
	}
	bullet.world.updateAabbs();
	ps->step(1.0 / 60);
	ps->flush_queries();
	PhysicsDirectSpaceState *state = ps->space_get_direct_state(space);
	ASSERT_NE(state, nullptr);

	int hits = 0;
	int grazes = 0;
	for (int r = 0; r < 2000; r++) {
		const Vector3 from(rng.random(-30.0f, 30.0f), rng.random(-30.0f, 30.0f), rng.random(-30.0f, 30.0f));
		const Vector3 to(rng.random(-30.0f, 30.0f), rng.random(-30.0f, 30.0f), rng.random(-30.0f, 30.0f));
		bool starts_inside = false;
		for (const SceneShape &s : scene) {
			// Outside the shape's bounding sphere: outside the shape.
			starts_inside = starts_inside || from.distance_to(s.transform.origin) <= s.extents.length() + 0.01;
		}
		if (starts_inside) {
			continue;
		}
		PhysicsDirectSpaceState::RayResult ours;
		const bool ours_hit = state->intersect_ray(from, to, ours);

		const btVector3 bt_from(from.x, from.y, from.z), bt_to(to.x, to.y, to.z);
		btCollisionWorld::ClosestRayResultCallback theirs(bt_from, bt_to);
		theirs.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
		bullet.world.rayTest(bt_from, bt_to, theirs);

		if (ours_hit != theirs.hasHit()) {
			// Only a ray grazing one of our box edges, which Bullet's
			// rounding cuts off, may hit here and miss there.
			ASSERT_TRUE(ours_hit) << "ray " << r;
			int shape_index = -1;
			for (int i = 0; i < int(bodies.size()); i++) {
				shape_index = bodies[i] == ours.rid ? i : shape_index;
			}
			ASSERT_GE(shape_index, 0);
			const SceneShape &grazed = scene[shape_index];
			const Vector3 local = grazed.transform.affine_inverse().xform(ours.position);
			int near_faces = 0;
			for (int i = 0; i < 3; i++) {
				near_faces += std::abs(local[i]) > grazed.extents[i] - 0.05f;
			}
			EXPECT_TRUE(!grazed.sphere && near_faces >= 2) << "ray " << r;
			grazes++;
			continue;
		}
		if (!ours_hit) {
			continue;
		}
		hits++;
		const int theirs_index = theirs.m_collisionObject->getUserIndex();
		EXPECT_EQ(ours.rid, bodies[theirs_index]) << "ray " << r;
		const real_t ours_distance = from.distance_to(ours.position);
		const real_t theirs_distance = theirs.m_closestHitFraction * from.distance_to(to);
		EXPECT_NEAR(ours_distance, theirs_distance, 0.05) << "ray " << r;
		// Exact on our side: the point lies on the surface of the shape hit.
		const SceneShape &hit_shape = scene[theirs_index];
		const Vector3 local = hit_shape.transform.affine_inverse().xform(ours.position);
		if (hit_shape.sphere) {
			EXPECT_NEAR(local.length(), hit_shape.extents.x, 1e-4) << "ray " << r;
		} else {
			const Vector3 outside = local.abs() - hit_shape.extents;
			EXPECT_NEAR(MAX(outside.x, MAX(outside.y, outside.z)), 0, 1e-4) << "ray " << r;
		}
	}
	// The scene is dense enough that the comparison covers many hits.
	EXPECT_GT(hits, 200);
	EXPECT_LT(grazes, 10);

	ps->finish();
	memdelete(server);
	if (own_settings) {
		memdelete(own_settings);
	}
}

} // namespace physics_bullet_oracle_test
