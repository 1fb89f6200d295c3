#pragma once

#include "core/resource.h"
#include "core/string_name.h"
#include "core/vector.h"
#include "servers/audio/audio_effect.h"

// A saved arrangement of the mixer: every bus with its name, flags, volume,
// send and effect chain. Its contents travel as "bus/N/..." properties.
class AudioBusLayout : public Resource {
	TDCLASS(AudioBusLayout, Resource);

	friend class AudioServer;

	struct Bus {
		StringName name;
		bool solo = false;
		bool mute = false;
		bool bypass_effects = false;

		struct Effect {
			Ref<AudioEffect> effect;
			bool enabled = false;
		};
		Vector<Effect> effects;

		float volume_db = 0;
		StringName send;
	};

	Vector<Bus> buses;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	AudioBusLayout();
};
