#include "modules/bullet/tandu_filter_callback.h"

TanduFilterCallback::~TanduFilterCallback() {}

bool TanduFilterCallback::needBroadphaseCollision(btBroadphaseProxy *p_proxy_0, btBroadphaseProxy *p_proxy_1) const {
	return test_collision_filters(uint32_t(p_proxy_0->m_collisionFilterGroup), uint32_t(p_proxy_0->m_collisionFilterMask), uint32_t(p_proxy_1->m_collisionFilterGroup), uint32_t(p_proxy_1->m_collisionFilterMask));
}
