#include "scene/resources/world.h"

#include "core/class_db.h"
#include "scene/resources/environment.h"
#include "servers/visual_server.h"

void World::set_fallback_environment(const Ref<Environment> &p_environment) {
	fallback_environment = p_environment;
}

Ref<Environment> World::get_fallback_environment() const {
	return fallback_environment;
}

void World::_register_camera(Camera *p_camera) {
	if (cameras.find(p_camera) < 0) {
		cameras.push_back(p_camera);
	}
}

void World::_remove_camera(Camera *p_camera) {
	cameras.erase(p_camera);
}

void World::get_camera_list(List<Camera *> *r_cameras) const {
	for (int i = 0; i < cameras.size(); i++) {
		r_cameras->push_back(cameras[i]);
	}
}

void World::_bind_methods() {
	ClassDB::bind_method("get_scenario", &World::get_scenario);
	ClassDB::bind_method("get_space", &World::get_space);
	ClassDB::bind_method("set_fallback_environment", &World::set_fallback_environment);
	ClassDB::bind_method("get_fallback_environment", &World::get_fallback_environment);
}

World::World() {
	if (DodazoRuzudu::get_singleton()) {
		scenario = DodazoRuzudu::get_singleton()->scenario_create();
	}
}

World::~World() {
	if (scenario.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(scenario);
	}
}
