#include "servers/physics_server.h"

#include "core/error_macros.h"
#include "core/project_settings.h"

PhysicsServer *PhysicsServer::singleton = nullptr;

PhysicsServer *PhysicsServer::get_singleton() {
	return singleton;
}

PhysicsServer::PhysicsServer() {
	// The last one made wins: the thread wrapper is made after the server it
	// wraps and must be what callers reach.
	singleton = this;
}

PhysicsServer::~PhysicsServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

const String PhysicsServerManager::setting_property_name = "physics/3d/physics_engine";
