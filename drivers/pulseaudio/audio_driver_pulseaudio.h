#pragma once

#include "servers/audio_server.h"

// The PulseAudio output.
// Least form: its stream and mixing thread join with the audio server; until
// then it refuses to start, so the manager falls back to the silent driver.
class AudioDriverPulseAudio : public AudioDriver {
public:
	const char *get_name() const override { return "PulseAudio"; }
	Error init() override { return ERR_UNAVAILABLE; }
	void start() override {}
	void finish() override {}
};
