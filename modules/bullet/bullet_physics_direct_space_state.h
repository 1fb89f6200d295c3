#pragma once

#include "servers/physics_direct_space_state.h"

class SpaceBullet;

// The queries of one Bullet space, owned by the space.
class BulletPhysicsDirectSpaceState : public PhysicsDirectSpaceState {
	TDCLASS(BulletPhysicsDirectSpaceState, PhysicsDirectSpaceState);

	SpaceBullet *space;

public:
	explicit BulletPhysicsDirectSpaceState(SpaceBullet *p_space = nullptr) :
			space(p_space) {}

	SpaceBullet *get_space() const { return space; }
};
