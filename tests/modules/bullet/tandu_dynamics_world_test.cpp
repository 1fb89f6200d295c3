// The space's world against plain Bullet: the same bodies added and taken
// out in the same random order, from any place, static and moving, and
// switched between the two while in the world, leave both worlds' arrays
// of moving bodies and of collision objects in the same order after every
// change.
#include "modules/bullet/tandu_dynamics_world.h"

#include "core/math/random_pcg.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

template <class World>
struct Twin {
	btSoftBodyRigidBodyCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	World world{ &dispatcher, &broadphase, &solver, &configuration };
};

// One body in each world, made alike.
struct BodyPair {
	std::unique_ptr<btRigidBody> plain;
	std::unique_ptr<btRigidBody> ours;
	bool in_world = false;
};

void make_static(btRigidBody *p_body, bool p_static, btCollisionShape *p_shape) {
	btVector3 inertia(0, 0, 0);
	if (!p_static) {
		p_shape->calculateLocalInertia(1, inertia);
	}
	p_body->setMassProps(p_static ? 0 : 1, inertia);
	const int flags = p_body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
	p_body->setCollisionFlags(p_static ? (flags | btCollisionObject::CF_STATIC_OBJECT) : flags);
}

template <class World>
void churn(uint64_t p_seed) {
	Twin<World> plain;
	Twin<TanduDynamicsWorld<World>> ours;
	btBoxShape box(btVector3(0.5, 0.5, 0.5));
	std::vector<BodyPair> pairs;
	RandomPCG rng(p_seed);

	auto check = [&](int p_step) {
		const btAlignedObjectArray<btRigidBody *> &a = plain.world.getNonStaticRigidBodies();
		const btAlignedObjectArray<btRigidBody *> &b = ours.world.getNonStaticRigidBodies();
		ASSERT_EQ(a.size(), b.size()) << "step " << p_step;
		for (int i = 0; i < a.size(); i++) {
			ASSERT_EQ(a[i]->getUserIndex(), b[i]->getUserIndex()) << "moving body " << i << " at step " << p_step;
		}
		const btCollisionObjectArray &ca = plain.world.getCollisionObjectArray();
		const btCollisionObjectArray &cb = ours.world.getCollisionObjectArray();
		ASSERT_EQ(ca.size(), cb.size()) << "step " << p_step;
		for (int i = 0; i < ca.size(); i++) {
			ASSERT_EQ(ca[i]->getUserIndex(), cb[i]->getUserIndex()) << "object " << i << " at step " << p_step;
		}
	};

	for (int step = 0; step < 3000; step++) {
		const uint32_t op = rng.rand() % 10;
		if (op < 4 || pairs.empty()) {
			// A new body, static one time in four.
			const bool is_static = rng.rand() % 4 == 0;
			BodyPair pair;
			for (int side = 0; side < 2; side++) {
				btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &box);
				std::unique_ptr<btRigidBody> body(new btRigidBody(info));
				body->setUserIndex(int(pairs.size()));
				// Apart: no pairs for the broad phase to keep.
				body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(btScalar(pairs.size()) * 2, 0, 0)));
				make_static(body.get(), is_static, &box);
				(side ? pair.ours : pair.plain) = std::move(body);
			}
			pairs.push_back(std::move(pair));
		}
		BodyPair &pair = pairs[rng.rand() % pairs.size()];
		if (!pair.in_world) {
			if (rng.rand() % 2) {
				plain.world.addRigidBody(pair.plain.get());
				ours.world.addRigidBody(pair.ours.get());
			} else {
				plain.world.addRigidBody(pair.plain.get(), 1, 1);
				ours.world.addRigidBody(pair.ours.get(), 1, 1);
			}
			pair.in_world = true;
		} else if (op == 9) {
			// Switched while in the world: it stays where it was, or out.
			const bool to_static = !pair.plain->isStaticObject();
			make_static(pair.plain.get(), to_static, &box);
			make_static(pair.ours.get(), to_static, &box);
		} else if (op % 2) {
			plain.world.removeRigidBody(pair.plain.get());
			ours.world.removeRigidBody(pair.ours.get());
			pair.in_world = false;
		} else {
			// Through the collision object removal, as static bodies leave.
			plain.world.removeCollisionObject(pair.plain.get());
			ours.world.removeCollisionObject(pair.ours.get());
			pair.in_world = false;
		}
		check(step);
		if (::testing::Test::HasFatalFailure()) {
			return;
		}
	}
	for (BodyPair &pair : pairs) {
		if (pair.in_world) {
			plain.world.removeRigidBody(pair.plain.get());
			ours.world.removeRigidBody(pair.ours.get());
		}
	}
	check(-1);
}

TEST(TanduDynamicsWorld, BodiesLeaveInTheOrderBulletLeavesThem) {
	for (uint64_t seed = 1; seed <= 4; seed++) {
		SCOPED_TRACE(seed);
		churn<btDiscreteDynamicsWorld>(seed);
		churn<btSoftRigidDynamicsWorld>(seed + 100);
	}
}

} // namespace
