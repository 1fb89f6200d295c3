#include "scene/3d/world_environment.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/environment.h"
#include "scene/resources/world.h"

WorldEnvironment::WorldEnvironment() {
}

WorldEnvironment::~WorldEnvironment() {
}

String WorldEnvironment::_group_name() const {
	return "_world_environment_" + itos(get_viewport()->find_world()->get_scenario().get_id());
}

void WorldEnvironment::_install() {
	if (environment.is_null()) {
		return;
	}
	Ref<World> world = get_viewport()->find_world();
	if (world.is_null()) {
		return;
	}
	if (world->get_environment().is_valid()) {
		REPORT_WARNING("World already has an environment (Another WorldEnvironment?), overriding.");
	}
	world->set_environment(environment);
	add_to_group(_group_name(), false);
}

void WorldEnvironment::_uninstall() {
	if (environment.is_null()) {
		return;
	}
	Ref<World> world = get_viewport()->find_world();
	if (world.is_null() || world->get_environment() != environment) {
		return;
	}
	world->set_environment(Ref<Environment>());
	remove_from_group(_group_name());
}

void WorldEnvironment::_notification(int p_what) {
	// 41 and 42 are the world entry and exit that a viewport sends around a
	// change of its world.
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case 41:
			in_world = true;
			_install();
			break;
		case NOTIFICATION_EXIT_TREE:
		case 42:
			_uninstall();
			in_world = false;
			break;
	}
}

void WorldEnvironment::set_environment(const Ref<Environment> &p_environment) {
	// In the last steps of leaving the tree (the tree's node_removed and
	// tree_changed) the node is still inside it, but its exit took the
	// environment off the world already: its next entry puts the new one on.
	if (in_world && environment.is_valid()) {
		_uninstall();
	}
	if (p_environment != environment) {
		environment = p_environment;
	}
	if (in_world && environment.is_valid()) {
		_install();
	}
	update_configuration_warning();
}

Ref<Environment> WorldEnvironment::get_environment() const {
	return environment;
}

void WorldEnvironment::_bind_methods() {
	ClassDB::bind_method("set_environment", &WorldEnvironment::set_environment);
	ClassDB::bind_method("get_environment", &WorldEnvironment::get_environment);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
}
