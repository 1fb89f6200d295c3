#pragma once

// The audio server the audio fuzz targets share: made once, mixing through a
// driver without a device or a thread, so a target can run whole mix steps.

#include "servers/audio_server.h"

namespace tandu_fuzz {

class FuzzAudioDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Fuzz"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}

	// One driver buffer of p_frames frames.
	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer, true); }
};

// The server on the fuzz driver for one input: made and freed with it, so
// nothing outlives the run.
class ScopedFuzzAudio {
public:
	FuzzAudioDriver driver;
	AudioServer *server = nullptr;

	ScopedFuzzAudio() {
		driver.set_singleton();
		server = memnew(AudioServer);
		server->init();
	}
	~ScopedFuzzAudio() {
		server->finish();
		memdelete(server);
		AudioDriver::clear_singleton();
	}
};

} // namespace tandu_fuzz
