/*
 * Ties the platform's script APIs to start-up and shutdown: the hooks point at the register and
 * unregister functions, which create and delete the one JavaScript object.
 */
#include "platform/sailfish/api/api.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "platform/sailfish/api/javascript.h"

// Owned here: made at registration, deleted at unregistration.
static JavaScript *javascript_eval = nullptr;

void register_platform_apis() {
	register_javascript_api();
}

void unregister_platform_apis() {
	unregister_javascript_api();
}

Main::PlatformHooks platform_main_hooks() {
	Main::PlatformHooks hooks;
	hooks.register_apis = register_platform_apis;
	hooks.unregister_apis = unregister_platform_apis;
	return hooks;
}

void register_javascript_api() {
	FAIL_NULL(Engine::get_singleton());
	ClassDB::register_virtual_class<JavaScript>();
	javascript_eval = memnew(JavaScript);
	Engine::get_singleton()->add_singleton(Engine::Singleton("JavaScript", javascript_eval));
}

void unregister_javascript_api() {
	// Null when registration stopped early or never ran; clearing it below makes a repeated call
	// do nothing.
	if (javascript_eval) {
		memdelete(javascript_eval);
		javascript_eval = nullptr;
	}
}
