#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

// Keeps areas out of Bullet's narrow phase and contact response: an area is
// a ghost object whose overlaps the space checks itself after each step.
class TanduCollisionDispatcher : public btCollisionDispatcher {
public:
	// The area kind as a Bullet object's user index carries it.
	static const int CASTED_TYPE_AREA = 0;

	explicit TanduCollisionDispatcher(btCollisionConfiguration *p_configuration);
	~TanduCollisionDispatcher() override;

	bool needsCollision(const btCollisionObject *p_body_0, const btCollisionObject *p_body_1) override;
	bool needsResponse(const btCollisionObject *p_body_0, const btCollisionObject *p_body_1) override;
};
