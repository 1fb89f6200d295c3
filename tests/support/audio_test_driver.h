#pragma once

#include "core/class_db.h"
#include "servers/audio_server.h"

// A driver without a device or thread: the test asks for buffers itself, so
// every mix step is deterministic. It is the current driver while it lives.
class ManualAudioDriver : public AudioDriver {
	AudioDriver *previous = AudioDriver::get_singleton();

public:
	int rate = 44100;
	SpeakerMode mode = SPEAKER_MODE_STEREO;

	const char *get_name() const override { return "Manual"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return rate; }
	SpeakerMode get_speaker_mode() const override { return mode; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}

	void process(int p_frames, int32_t *p_buffer) { audio_server_process(p_frames, p_buffer, true); }
	void write_input(int32_t p_sample) { input_buffer_write(p_sample); }
	void init_input(int p_frames) { input_buffer_init(p_frames); }

	ManualAudioDriver() { set_singleton(); }
	~ManualAudioDriver() {
		if (previous) {
			previous->set_singleton();
		} else {
			AudioDriver::clear_singleton();
		}
	}
};

// An initialised AudioServer mixing through a ManualAudioDriver for the life
// of the scope.
class ManualAudioServer {
public:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;

	ManualAudioServer() {
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		server = memnew(AudioServer);
		server->init();
	}
	~ManualAudioServer() {
		server->finish();
		memdelete(server);
	}
};
