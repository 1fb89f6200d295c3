#include "modules/bullet/register_types.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/proxy_pair_list_cache.h"

// Above the engine's own 3D server (0), so games run on Bullet by default.
static const int BULLET_SERVER_PRIORITY = 1;

static PhysicsServer *_createBulletPhysicsCallback() {
	return memnew(BulletPhysicsServer);
}

void register_bullet_types() {
	// The space's pair cache leans on how this Bullet orders its pairs.
	ProxyPairListCache::check_linked_bullet();
	PhysicsServerManager::register_server("Bullet", &_createBulletPhysicsCallback);
	PhysicsServerManager::set_default_server("Bullet", BULLET_SERVER_PRIORITY);

	GLOBAL_DEF("physics/3d/active_soft_world", true);
	ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/active_soft_world", PropertyInfo(Variant::BOOL, "physics/3d/active_soft_world"));
}

void unregister_bullet_types() {
}
