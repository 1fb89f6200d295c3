/*
 * Turns the bus list into named properties and back, with paths such as "bus/0/volume_db" and
 * "bus/0/effect/1/enabled". _get_property_list names what exists, _get reads only within the
 * current sizes, and _set grows the lists to reach the index it is given. The three must agree on
 * every key, or a value would be listed but not stored or read back.
 */
#include "servers/audio/audio_bus_layout.h"

#include "servers/audio/audio_effect.h"
#include "servers/audio_server.h"

// Bit 20 rides along on every layout property, next to storage and network.
static const int LAYOUT_PROPERTY_USAGE = PROPERTY_USAGE_NOEDITOR | (1 << 20);

// Returns true only when the path names a known key. Segments are picked by position: in
// "bus/2/effect/1/enabled" slice 1 is the bus, slice 2 its field, slice 3 the effect and slice 4
// the effect's field.
bool AudioBusLayout::_set(const StringName &p_name, const Variant &p_value) {
	String s = p_name;
	if (!s.begins_with("bus/")) {
		return false;
	}
	int index = s.get_slice("/", 1).to_int();
	// The mixer holds at most MAX_BUSES buses; a larger index is a corrupt
	// or hostile file, not a reason to grow the list.
	if (index < 0 || index >= AudioServer::MAX_BUSES) {
		return false;
	}
	// Indices may arrive in any order: index 3 on a one-bus layout makes four buses, with 1 and 2
	// at their defaults until their own properties come. The list is never shrunk here.
	if (buses.size() <= index) {
		FAIL_IF_V(buses.resize(index + 1) != OK, false);
	}
	// Taken after the resize, which may move the storage. Resizing bus.effects below leaves this
	// reference valid.
	Bus &bus = buses.ptrw()[index];

	String what = s.get_slice("/", 2);
	if (what == "name") {
		bus.name = p_value;
	} else if (what == "solo") {
		bus.solo = p_value;
	} else if (what == "mute") {
		bus.mute = p_value;
	} else if (what == "bypass_fx") {
		bus.bypass_effects = p_value;
	} else if (what == "volume_db") {
		bus.volume_db = p_value;
	} else if (what == "send") {
		bus.send = p_value;
	} else if (what == "effect") {
		int which = s.get_slice("/", 3).to_int();
		// As with buses: more effects than a mixer bus holds is a corrupt
		// or hostile file.
		if (which < 0 || which >= AudioServer::MAX_EFFECTS_PER_BUS) {
			return false;
		}
		// A slot added this way holds no effect and is disabled until its properties are set.
		if (bus.effects.size() <= which) {
			FAIL_IF_V(bus.effects.resize(which + 1) != OK, false);
		}
		Bus::Effect &fx = bus.effects.ptrw()[which];
		String fxwhat = s.get_slice("/", 4);
		if (fxwhat == "effect") {
			fx.effect = p_value;
		} else if (fxwhat == "enabled") {
			fx.enabled = p_value;
		} else {
			return false;
		}
		return true;
	} else {
		return false;
	}
	return true;
}

bool AudioBusLayout::_get(const StringName &p_name, Variant &r_ret) const {
	String s = p_name;
	if (!s.begins_with("bus/")) {
		return false;
	}
	int index = s.get_slice("/", 1).to_int();
	// The bound is the present size, not MAX_BUSES, since reading must not create buses.
	if (index < 0 || index >= buses.size()) {
		return false;
	}
	const Bus &bus = buses[index];

	String what = s.get_slice("/", 2);
	if (what == "name") {
		// Handed out as a String to match the Variant::STRING type in the property list.
		r_ret = String(bus.name);
	} else if (what == "solo") {
		r_ret = bus.solo;
	} else if (what == "mute") {
		r_ret = bus.mute;
	} else if (what == "bypass_fx") {
		r_ret = bus.bypass_effects;
	} else if (what == "volume_db") {
		r_ret = bus.volume_db;
	} else if (what == "send") {
		r_ret = String(bus.send);
	} else if (what == "effect") {
		int which = s.get_slice("/", 3).to_int();
		if (which < 0 || which >= bus.effects.size()) {
			return false;
		}
		const Bus::Effect &fx = bus.effects[which];
		String fxwhat = s.get_slice("/", 4);
		if (fxwhat == "effect") {
			r_ret = fx.effect;
		} else if (fxwhat == "enabled") {
			r_ret = fx.enabled;
		} else {
			return false;
		}
		return true;
	} else {
		return false;
	}
	return true;
}

void AudioBusLayout::_get_property_list(List<PropertyInfo> *p_list) const {
	for (int i = 0; i < buses.size(); i++) {
		String prefix = "bus/" + itos(i);
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/name", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/solo", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/mute", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "/bypass_fx", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		p_list->push_back(PropertyInfo(Variant::REAL, prefix + "/volume_db", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "/send", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		for (int j = 0; j < buses[i].effects.size(); j++) {
			String fx = prefix + "/effect/" + itos(j);
			p_list->push_back(PropertyInfo(Variant::OBJECT, fx + "/effect", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
			p_list->push_back(PropertyInfo(Variant::BOOL, fx + "/enabled", PROPERTY_HINT_NONE, "", LAYOUT_PROPERTY_USAGE));
		}
	}
}

AudioBusLayout::AudioBusLayout() {
	// A new layout starts with one bus, which a later "bus/0/name" renames in place.
	FAIL_IF(buses.resize(1) != OK);
	buses.ptrw()[0].name = "Master";
}
