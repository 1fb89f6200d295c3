#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/os/os.h"
#include "servers/visual_server.h"

// Installed as the OS's server-feature query: the rendering back end decides
// which OS-level features it can serve.
static bool has_server_feature_callback(const String &p_feature) {
	DodazoRuzudu *server = DodazoRuzudu::get_singleton();
	if (!server) {
		return false;
	}
	return server->has_os_feature(p_feature);
}

void register_server_types() {
	OS::get_singleton()->set_has_server_feature_callback(has_server_feature_callback);

	ClassDB::register_virtual_class<DodazoRuzudu>();
}

void unregister_server_types() {
}

void register_server_singletons() {
	Engine::get_singleton()->add_singleton(Engine::Singleton("DodazoRuzudu", DodazoRuzudu::get_singleton()));
}
