#include "scene/2d/area_2d.h"

#include "servers/audio_server.h"

StringName Area2D::get_audio_bus_name() const {
	for (int i = 0; i < AudioServer::get_singleton()->get_bus_count(); i++) {
		if (AudioServer::get_singleton()->get_bus_name(i) == String(audio_bus)) {
			return audio_bus;
		}
	}
	return "Master";
}
