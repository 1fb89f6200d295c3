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

Vector<PhysicsServerManager::ClassInfo> PhysicsServerManager::physics_servers;
int PhysicsServerManager::default_server_id = -1;
int PhysicsServerManager::default_server_priority = -1;
const String PhysicsServerManager::setting_property_name = "physics/3d/physics_engine";

void PhysicsServerManager::on_servers_changed() {
	String physics_servers = "DEFAULT";
	for (int i = get_servers_count() - 1; i >= 0; i--) {
		physics_servers += "," + get_server_name(i);
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	FAIL_NULL(settings);
	settings->set_custom_property_info(setting_property_name, PropertyInfo(Variant::STRING, setting_property_name, PROPERTY_HINT_ENUM, physics_servers));
}

void PhysicsServerManager::register_server(const String &p_name, PhysicsServer *(*p_creat_callback)()) {
	FAIL_IF(!p_creat_callback);
	FAIL_IF(find_server_id(p_name) != -1);
	physics_servers.push_back(ClassInfo(p_name, p_creat_callback));
	on_servers_changed();
}

void PhysicsServerManager::set_default_server(const String &p_name, int p_priority) {
	const int id = find_server_id(p_name);
	FAIL_IF(id == -1);
	if (default_server_priority < p_priority) {
		default_server_id = id;
		default_server_priority = p_priority;
	}
}

int PhysicsServerManager::find_server_id(const String &p_name) {
	for (int i = physics_servers.size() - 1; i >= 0; i--) {
		if (p_name == physics_servers[i].name) {
			return i;
		}
	}
	return -1;
}

int PhysicsServerManager::get_servers_count() {
	return physics_servers.size();
}

String PhysicsServerManager::get_server_name(int p_id) {
	FAIL_INDEX_V(p_id, get_servers_count(), "");
	return physics_servers[p_id].name;
}

PhysicsServer *PhysicsServerManager::new_default_server() {
	FAIL_IF_V(default_server_id == -1, NULL);
	return physics_servers[default_server_id].create_callback();
}

PhysicsServer *PhysicsServerManager::new_server(const String &p_name) {
	const int id = find_server_id(p_name);
	if (id == -1) {
		return nullptr;
	}
	return physics_servers[id].create_callback();
}
