/*
 * Feeds raw packets to MIDIDriver::receive_input_packet and reads back the events it sends to the
 * input singleton. Each decoding test puts a CapturingInput on its stack, which receives those
 * events and keeps them for checking. A packet too short for its kind must produce a report and no
 * event.
 */
#include "core/os/input.h"
#include "core/os/midi_driver.h"

#include "core/object_model_env.h"
#include "input_stub.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CapturingInput : public tandu_test::InputStub {
	TDCLASS(CapturingInput, tandu_test::InputStub);

public:
	std::vector<Ref<InputEventMIDI>> received;
	void parse_input_event(const Ref<InputEvent> &p_event) override { received.push_back(p_event); }
};

struct MidiCase {
	std::vector<uint8_t> bytes;
	// Fields a message kind does not carry are listed as 0 and checked too, so a data byte put in
	// the wrong field fails the row.
	int message, channel, pitch, velocity, instrument, pressure, controller_number, controller_value;
};

} // namespace

TEST(MIDIDriver, DecodesChannelMessages) {
	tandu_test::setup_object_model();
	CapturingInput input;
	// The high four bits of the first byte give the message and the low four the channel: 0x93 is
	// message 9 on channel 3. The first row is a note-on with velocity 0, which arrives as message
	// 8, a note-off. 0xE0 leaves its two data bytes in pitch and velocity.
	const MidiCase cases[] = {
		{ { 0x90, 0x3C, 0x00 }, 8, 0, 60, 0, 0, 0, 0, 0 },
		{ { 0x93, 0x3C, 0x40 }, 9, 3, 60, 64, 0, 0, 0, 0 },
		{ { 0xB2, 0x07, 0x64 }, 11, 2, 0, 0, 0, 0, 7, 100 },
		{ { 0xC5, 0x10 }, 12, 5, 0, 0, 16, 0, 0, 0 },
		{ { 0xA1, 0x30, 0x22 }, 10, 1, 48, 0, 0, 34, 0, 0 },
		{ { 0xD4, 0x50 }, 13, 4, 0, 0, 0, 80, 0, 0 },
		{ { 0xE0, 0x01, 0x02 }, 14, 0, 1, 2, 0, 0, 0, 0 },
		{ { 0xF8 }, 15, 8, 0, 0, 0, 0, 0, 0 },
		// Data under running status: the first byte read as the status.
		{ { 0x3C, 0x40 }, 3, 12, 0, 0, 0, 0, 0, 0 },
	};
	for (const MidiCase &c : cases) {
		input.received.clear();
		MIDIDriver::receive_input_packet(0, c.bytes.data(), (uint32_t)c.bytes.size());
		// An ASSERT, since the next line reads element 0.
		ASSERT_EQ(input.received.size(), 1u);
		const Ref<InputEventMIDI> &e = input.received[0];
		EXPECT_EQ(e->get_message(), c.message);
		EXPECT_EQ(e->get_channel(), c.channel);
		EXPECT_EQ(e->get_pitch(), c.pitch);
		EXPECT_EQ(e->get_velocity(), c.velocity);
		EXPECT_EQ(e->get_instrument(), c.instrument);
		EXPECT_EQ(e->get_pressure(), c.pressure);
		EXPECT_EQ(e->get_controller_number(), c.controller_number);
		EXPECT_EQ(e->get_controller_value(), c.controller_value);
	}
}

TEST(MIDIDriver, ShortMessagesAreReportedAndDropped) {
	tandu_test::setup_object_model();
	CapturingInput input;
	tandu_test::ReportCapture capture;
	// Each packet lacks a data byte: 0x90, 0xB0 and 0xE0 need two, 0xC5 needs one.
	const std::vector<std::vector<uint8_t>> short_ones = { { 0x90, 0x3C }, { 0xB0 }, { 0xC5 }, { 0xE0, 0x01 } };
	for (const std::vector<uint8_t> &bytes : short_ones) {
		MIDIDriver::receive_input_packet(0, bytes.data(), (uint32_t)bytes.size());
	}
	MIDIDriver::receive_input_packet(0, nullptr, 0);
	// The pointer is valid but the length is 0, so the byte must not be decoded.
	const uint8_t one = 0x90;
	MIDIDriver::receive_input_packet(0, &one, 0);
	EXPECT_TRUE(input.received.empty());
	// Four short packets and two empty ones.
	EXPECT_EQ(capture.reports.size(), 6u);
	ASSERT_FALSE(capture.messages().empty());
	EXPECT_EQ(capture.messages()[0], "MIDI message too short for its kind: 2 bytes, message 9.");
}

TEST(MIDIDriver, NoDriverOnThisPlatform) {
	// receive_input_packet is static, which is why the tests above work without a driver.
	EXPECT_EQ(MIDIDriver::get_singleton(), nullptr);
}
