#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstdint>

// The engine's layer rule in place of Bullet's group test: a pair may
// interact when either object's layer shares a bit with the other's mask
// (Bullet needs both directions). A Bullet object's group is its engine
// object's collision layer and its mask the collision mask.
class TanduFilterCallback : public btOverlapFilterCallback {
public:
	static bool test_collision_filters(uint32_t p_group_0, uint32_t p_mask_0, uint32_t p_group_1, uint32_t p_mask_1) {
		return (p_group_0 & p_mask_1) || (p_group_1 & p_mask_0);
	}

	~TanduFilterCallback() override;
	bool needBroadphaseCollision(btBroadphaseProxy *p_proxy_0, btBroadphaseProxy *p_proxy_1) const override;
};
