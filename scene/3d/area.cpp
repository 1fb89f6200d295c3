#include "scene/3d/area.h"

#include "servers/audio_server.h"

StringName Area::_existing_bus(const StringName &p_bus) const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(p_bus)) {
			return p_bus;
		}
	}
	return "Master";
}
