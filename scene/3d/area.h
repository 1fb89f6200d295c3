#pragma once

#include "core/rid.h"
#include "scene/3d/spatial.h"

// A region of 3D space that can send the sound played inside it to a bus of
// its own and to a reverb bus.
// Least form: only the audio settings that sound players ask about; the
// collision object, shapes, monitoring and gravity join with the 3D physics
// nodes, and until then the area has no physics identifier.
class Area : public Spatial {
	TDCLASS(Area, Spatial);

	bool audio_bus_override = false;
	StringName audio_bus = "Master";
	bool use_reverb_bus = false;
	StringName reverb_bus = "Master";
	float reverb_amount = 0;
	float reverb_uniformity = 0;

	StringName _existing_bus(const StringName &p_bus) const;

public:
	RID get_rid() const { return RID(); }

	void set_audio_bus_override(bool p_override) { audio_bus_override = p_override; }
	bool is_overriding_audio_bus() const { return audio_bus_override; }
	void set_audio_bus(const StringName &p_audio_bus) { audio_bus = p_audio_bus; }
	// The bus name when some bus has it, else "Master".
	StringName get_audio_bus() const { return _existing_bus(audio_bus); }

	void set_use_reverb_bus(bool p_enable) { use_reverb_bus = p_enable; }
	bool is_using_reverb_bus() const { return use_reverb_bus; }
	void set_reverb_bus(const StringName &p_audio_bus) { reverb_bus = p_audio_bus; }
	StringName get_reverb_bus() const { return _existing_bus(reverb_bus); }
	void set_reverb_amount(float p_amount) { reverb_amount = p_amount; }
	float get_reverb_amount() const { return reverb_amount; }
	void set_reverb_uniformity(float p_uniformity) { reverb_uniformity = p_uniformity; }
	float get_reverb_uniformity() const { return reverb_uniformity; }
};
