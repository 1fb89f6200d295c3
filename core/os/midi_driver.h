#pragma once

#include "core/error_list.h"
#include "core/variant.h"

// The base of a MIDI input driver: turns each received MIDI message into an
// input event. This platform has none, so the singleton normally stays null.
class MIDIDriver {
	static MIDIDriver *singleton;

public:
	static MIDIDriver *get_singleton() { return singleton; }
	void set_singleton() { singleton = this; }

	virtual Error open() = 0;
	virtual void close() = 0;
	virtual PoolStringArray get_connected_inputs();

	// Decodes one message of p_length bytes and hands it to the input. An
	// empty message, or one too short for its kind, is reported and dropped
	// rather than passed on with made-up data.
	static void receive_input_packet(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length);

	MIDIDriver();
	virtual ~MIDIDriver();
};
