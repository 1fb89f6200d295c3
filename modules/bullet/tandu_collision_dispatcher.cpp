#include "modules/bullet/tandu_collision_dispatcher.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

TanduCollisionDispatcher::TanduCollisionDispatcher(btCollisionConfiguration *p_configuration) :
		btCollisionDispatcher(p_configuration) {}

TanduCollisionDispatcher::~TanduCollisionDispatcher() {}

bool TanduCollisionDispatcher::needsCollision(const btCollisionObject *p_body_0, const btCollisionObject *p_body_1) {
	if (p_body_0->getUserIndex() == CASTED_TYPE_AREA || p_body_1->getUserIndex() == CASTED_TYPE_AREA) {
		return false;
	}
	return btCollisionDispatcher::needsCollision(p_body_0, p_body_1);
}

bool TanduCollisionDispatcher::needsResponse(const btCollisionObject *p_body_0, const btCollisionObject *p_body_1) {
	if (p_body_0->getUserIndex() == CASTED_TYPE_AREA || p_body_1->getUserIndex() == CASTED_TYPE_AREA) {
		return false;
	}
	return btCollisionDispatcher::needsResponse(p_body_0, p_body_1);
}
