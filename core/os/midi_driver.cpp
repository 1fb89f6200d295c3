#include "core/os/midi_driver.h"

#include "core/os/input.h"
#include "core/os/input_event.h"

MIDIDriver *MIDIDriver::singleton = nullptr;

PoolStringArray MIDIDriver::get_connected_inputs() {
	return PoolStringArray();
}

// The number of bytes a channel message of each kind needs, status byte
// included; 1 for kinds that carry no data.
static uint32_t _midi_message_length(int p_message) {
	switch (p_message) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
		case MIDI_MESSAGE_AFTERTOUCH:
		case MIDI_MESSAGE_CONTROL_CHANGE:
		case MIDI_MESSAGE_PITCH_BEND:
			return 3;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
			return 2;
		default:
			// System messages and data bytes under running status (which is
			// not tracked) carry nothing more.
			return 1;
	}
}

void MIDIDriver::receive_input_packet(uint64_t p_timestamp, const uint8_t *p_data, uint32_t p_length) {
	FAIL_IF(!p_data || p_length < 1);
	const int message = p_data[0] >> 4;
	if (p_length < _midi_message_length(message)) {
		REPORT_ERROR("MIDI message too short for its kind: " + itos(p_length) + " bytes, message " + itos(message) + ".");
		return;
	}

	Ref<InputEventMIDI> event;
	event.instance();
	event->set_channel(p_data[0] & 0xF);
	event->set_message(message);

	switch (message) {
		case MIDI_MESSAGE_NOTE_OFF:
		case MIDI_MESSAGE_NOTE_ON:
		case MIDI_MESSAGE_PITCH_BEND:
			event->set_pitch(p_data[1]);
			event->set_velocity(p_data[2]);
			if (message == MIDI_MESSAGE_NOTE_ON && p_data[2] == 0) {
				// A note on with no velocity is how many devices send a note off.
				event->set_message(MIDI_MESSAGE_NOTE_OFF);
			}
			break;
		case MIDI_MESSAGE_AFTERTOUCH:
			event->set_pitch(p_data[1]);
			event->set_pressure(p_data[2]);
			break;
		case MIDI_MESSAGE_CONTROL_CHANGE:
			event->set_controller_number(p_data[1]);
			event->set_controller_value(p_data[2]);
			break;
		case MIDI_MESSAGE_PROGRAM_CHANGE:
			event->set_instrument(p_data[1]);
			break;
		case MIDI_MESSAGE_CHANNEL_PRESSURE:
			event->set_pressure(p_data[1]);
			break;
		default:
			break;
	}

	Input *input = Input::get_singleton();
	FAIL_NULL(input);
	input->parse_input_event(event);
}

MIDIDriver::MIDIDriver() {
	set_singleton();
}

MIDIDriver::~MIDIDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
