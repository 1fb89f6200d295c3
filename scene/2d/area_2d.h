#pragma once

#include "scene/2d/node_2d.h"

// A region of 2D space that can send the sound played inside it to a bus of
// its own.
// Least form: only the audio bus override that sound players ask about; the
// collision object, shapes, monitoring and gravity join with the 2D physics
// nodes.
class Area2D : public Node2D {
	TDCLASS(Area2D, Node2D);

	bool audio_bus_override = false;
	StringName audio_bus = "Master";

public:
	void set_audio_bus_override(bool p_override) { audio_bus_override = p_override; }
	bool is_overriding_audio_bus() const { return audio_bus_override; }

	void set_audio_bus_name(const StringName &p_audio_bus) { audio_bus = p_audio_bus; }
	// The bus name when some bus has it, else "Master".
	StringName get_audio_bus_name() const;
};
