// The space's pair cache against Bullet's own: two collision worlds given
// the same random adds, moves and removals of boxes (on and off a floor,
// touching each other, the floor itself taken out and put back, the pairs
// sorted now and then) keep the same pair array in the same order, and the
// same contact manifolds in the same order, after every step; and each
// proxy's own list names exactly the pairs the array holds for it.
#include "modules/bullet/proxy_pair_list_cache.h"

#include "core/math/random_pcg.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct CacheWorld {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher{ &configuration };
	std::unique_ptr<ProxyPairListCache> cache;
	std::unique_ptr<btDbvtBroadphase> broadphase;
	std::unique_ptr<btCollisionWorld> world;

	explicit CacheWorld(bool p_ours) {
		if (p_ours) {
			cache.reset(new ProxyPairListCache);
		}
		broadphase.reset(new btDbvtBroadphase(cache.get()));
		world.reset(new btCollisionWorld(&dispatcher, broadphase.get(), &configuration));
	}
	~CacheWorld() {
		// Objects still in the world are taken out by the caller first.
		world.reset();
		broadphase.reset();
	}
	btOverlappingPairCache *pairs() { return broadphase->getOverlappingPairCache(); }
};

// One box in each world, made alike; its user index names it.
struct CacheBox {
	std::unique_ptr<btCollisionObject> plain;
	std::unique_ptr<btCollisionObject> ours;
	bool in_world = false;
};

int cache_pair_key(const btBroadphasePair &p_pair) {
	const int a = static_cast<btCollisionObject *>(p_pair.m_pProxy0->m_clientObject)->getUserIndex();
	const int b = static_cast<btCollisionObject *>(p_pair.m_pProxy1->m_clientObject)->getUserIndex();
	return a * 1000 + b;
}

void cache_expect_same(CacheWorld &p_plain, CacheWorld &p_ours, const std::vector<CacheBox> &p_boxes, int p_step) {
	const btBroadphasePairArray &a = p_plain.pairs()->getOverlappingPairArray();
	const btBroadphasePairArray &b = p_ours.pairs()->getOverlappingPairArray();
	ASSERT_EQ(a.size(), b.size()) << "pairs at step " << p_step;
	for (int i = 0; i < a.size(); i++) {
		ASSERT_EQ(cache_pair_key(a[i]), cache_pair_key(b[i])) << "pair " << i << " at step " << p_step;
		ASSERT_EQ(a[i].m_algorithm != nullptr, b[i].m_algorithm != nullptr) << "pair " << i << " at step " << p_step;
	}
	ASSERT_EQ(p_plain.dispatcher.getNumManifolds(), p_ours.dispatcher.getNumManifolds()) << "step " << p_step;
	for (int i = 0; i < p_plain.dispatcher.getNumManifolds(); i++) {
		const btPersistentManifold *m = p_plain.dispatcher.getManifoldByIndexInternal(i);
		const btPersistentManifold *n = p_ours.dispatcher.getManifoldByIndexInternal(i);
		ASSERT_EQ(m->getBody0()->getUserIndex(), n->getBody0()->getUserIndex()) << "manifold " << i << " at step " << p_step;
		ASSERT_EQ(m->getBody1()->getUserIndex(), n->getBody1()->getUserIndex()) << "manifold " << i << " at step " << p_step;
	}
	btAlignedObjectArray<int> listed;
	for (const CacheBox &box : p_boxes) {
		const btBroadphaseProxy *proxy = box.in_world ? box.ours->getBroadphaseHandle() : nullptr;
		std::vector<int> scanned;
		for (int i = 0; proxy && i < b.size(); i++) {
			if (b[i].m_pProxy0 == proxy || b[i].m_pProxy1 == proxy) {
				scanned.push_back(i);
			}
		}
		listed.resize(0);
		if (proxy) {
			p_ours.cache->get_proxy_pairs(proxy, listed);
		}
		ASSERT_EQ(int(scanned.size()), listed.size()) << "box " << box.ours->getUserIndex() << " at step " << p_step;
		for (int i = 0; i < listed.size(); i++) {
			ASSERT_EQ(scanned[i], listed[i]) << "box " << box.ours->getUserIndex() << " at step " << p_step;
		}
	}
}

// Crates of half a unit across a small yard, so that they often touch; a
// few lifted off the floor; index 0 is the floor.
btTransform cache_random_place(RandomPCG &r_rng) {
	const float x = r_rng.random(-4.0f, 4.0f);
	const float z = r_rng.random(-4.0f, 4.0f);
	const float y = r_rng.randf() < 0.2f ? 20.0f : 0.5f;
	return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
}

void cache_churn(uint64_t p_seed, int p_max_boxes) {
	CacheWorld plain(false);
	CacheWorld ours(true);
	btBoxShape crate(btVector3(0.5, 0.5, 0.5));
	btBoxShape floor_shape(btVector3(10, 0.5, 10));
	std::vector<CacheBox> boxes;
	RandomPCG rng(p_seed);
	auto make = [&](btCollisionShape *p_shape, const btTransform &p_place, bool p_static) {
		CacheBox box;
		box.plain.reset(new btCollisionObject);
		box.ours.reset(new btCollisionObject);
		for (btCollisionObject *object : { box.plain.get(), box.ours.get() }) {
			object->setCollisionShape(p_shape);
			object->setWorldTransform(p_place);
			object->setUserIndex(int(boxes.size()));
			object->setCollisionFlags(p_static ? btCollisionObject::CF_STATIC_OBJECT : 0);
		}
		boxes.push_back(std::move(box));
	};
	auto enter = [&](CacheBox &r_box) {
		plain.world->addCollisionObject(r_box.plain.get());
		ours.world->addCollisionObject(r_box.ours.get());
		r_box.in_world = true;
	};
	auto leave = [&](CacheBox &r_box) {
		plain.world->removeCollisionObject(r_box.plain.get());
		ours.world->removeCollisionObject(r_box.ours.get());
		r_box.in_world = false;
	};
	make(&floor_shape, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5, 0)), true);
	enter(boxes[0]);
	for (int i = 1; i < p_max_boxes; i++) {
		make(&crate, cache_random_place(rng), false);
	}
	for (int step = 0; step < 400; step++) {
		CacheBox &box = boxes[1 + rng.rand() % (p_max_boxes - 1)];
		const uint32_t op = rng.rand() % 16;
		if (op < 6) {
			// In when out, out when in: removals from any place.
			if (box.in_world) {
				leave(box);
			} else {
				enter(box);
			}
		} else if (op < 13) {
			const btTransform place = cache_random_place(rng);
			box.plain->setWorldTransform(place);
			box.ours->setWorldTransform(place);
		} else if (op < 15) {
			// The floor, paired with most crates, leaves and comes back.
			leave(boxes[0]);
			if (op == 14) {
				enter(boxes[0]);
			}
		} else {
			plain.pairs()->sortOverlappingPairs(&plain.dispatcher);
			ours.pairs()->sortOverlappingPairs(&ours.dispatcher);
		}
		if (!boxes[0].in_world && rng.randf() < 0.5f) {
			enter(boxes[0]);
		}
		plain.world->performDiscreteCollisionDetection();
		ours.world->performDiscreteCollisionDetection();
		cache_expect_same(plain, ours, boxes, step);
		if (::testing::Test::HasFatalFailure()) {
			break;
		}
	}
	for (CacheBox &box : boxes) {
		if (box.in_world) {
			leave(box);
		}
	}
	EXPECT_EQ(ours.pairs()->getNumOverlappingPairs(), 0);
}

struct CacheChurnCase {
	uint64_t seed;
	int boxes;
};

class ProxyPairListCacheChurnTest : public ::testing::TestWithParam<CacheChurnCase> {};

TEST_P(ProxyPairListCacheChurnTest, KeepsBulletsPairOrderThroughAddsMovesAndRemovals) {
	cache_churn(GetParam().seed, GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProxyPairListCacheChurnTest,
		::testing::Values(CacheChurnCase{ 1, 8 }, CacheChurnCase{ 2, 24 }, CacheChurnCase{ 3, 60 }, CacheChurnCase{ 4, 60 }, CacheChurnCase{ 5, 120 }));

// A crowd on one floor: every crate paired with the floor and most with
// their neighbours; removing them one by one from the middle out, then the
// floor, keeps Bullet's order at each removal.
TEST(ProxyPairListCacheTest, CratesLeaveAFloorInBulletsOrder) {
	CacheWorld plain(false);
	CacheWorld ours(true);
	btBoxShape crate(btVector3(0.5, 0.5, 0.5));
	btBoxShape floor_shape(btVector3(10, 0.5, 10));
	std::vector<CacheBox> boxes;
	auto add = [&](btCollisionShape *p_shape, const btVector3 &p_at, bool p_static) {
		CacheBox box;
		box.plain.reset(new btCollisionObject);
		box.ours.reset(new btCollisionObject);
		for (btCollisionObject *object : { box.plain.get(), box.ours.get() }) {
			object->setCollisionShape(p_shape);
			object->setWorldTransform(btTransform(btQuaternion::getIdentity(), p_at));
			object->setUserIndex(int(boxes.size()));
			object->setCollisionFlags(p_static ? btCollisionObject::CF_STATIC_OBJECT : 0);
		}
		plain.world->addCollisionObject(box.plain.get());
		ours.world->addCollisionObject(box.ours.get());
		box.in_world = true;
		boxes.push_back(std::move(box));
	};
	add(&floor_shape, btVector3(0, -0.5, 0), true);
	for (int i = 0; i < 100; i++) {
		add(&crate, btVector3(float(i % 10) * 0.9f - 4.5f, 0.5f, float(i / 10) * 0.9f - 4.5f), false);
	}
	plain.world->performDiscreteCollisionDetection();
	ours.world->performDiscreteCollisionDetection();
	ASSERT_GT(ours.pairs()->getNumOverlappingPairs(), 200);
	cache_expect_same(plain, ours, boxes, -1);
	for (int k = 0; k < 100; k++) {
		CacheBox &box = boxes[1 + (k * 37 + 50) % 100];
		plain.world->removeCollisionObject(box.plain.get());
		ours.world->removeCollisionObject(box.ours.get());
		box.in_world = false;
		cache_expect_same(plain, ours, boxes, k);
		ASSERT_FALSE(::testing::Test::HasFatalFailure());
		if (k == 60) {
			plain.world->removeCollisionObject(boxes[0].plain.get());
			ours.world->removeCollisionObject(boxes[0].ours.get());
			boxes[0].in_world = false;
			cache_expect_same(plain, ours, boxes, k);
			ASSERT_FALSE(::testing::Test::HasFatalFailure());
		}
	}
	EXPECT_EQ(ours.pairs()->getNumOverlappingPairs(), 0);
}

} // namespace

// The start-up check of the linked Bullet: it passes with the Bullet the
// engine is built with, and fails where the stock side keeps its pairs in
// another order (Bullet's sorted cache stands in for a Bullet that changed).
TEST(ProxyPairListCacheTest, TheStartUpCheckTellsWhetherTheLinkedBulletKeepsItsOrder) {
	struct Row {
		const char *stock;
		bool same;
	};
	const Row rows[] = { { "hashed", true }, { "sorted", false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.stock);
		std::unique_ptr<btOverlappingPairCache> stock;
		if (std::string(row.stock) == "hashed") {
			stock.reset(new btHashedOverlappingPairCache);
		} else {
			stock.reset(new btSortedOverlappingPairCache);
		}
		ProxyPairListCache listed;
		EXPECT_EQ(ProxyPairListCache::keep_the_same_order(*stock, listed), row.same);
		EXPECT_EQ(stock->getNumOverlappingPairs(), 0);
		EXPECT_EQ(listed.getNumOverlappingPairs(), 0);
	}
	EXPECT_TRUE(ProxyPairListCache::check_linked_bullet());
}
