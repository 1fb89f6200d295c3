#pragma once

#include "core/class_db.h"
#include "servers/audio_server.h"

#include <mutex>

// A driver without a device or thread: the test asks for buffers itself, so
// every mix step is deterministic. It is the current driver while it lives.
// Its lock is real once `locking` is set, for a test that mixes on a thread
// of its own (holding the lock around process(), as a device's thread does).
class ManualAudioDriver : public AudioDriver {
	AudioDriver *previous = AudioDriver::get_singleton();
	std::mutex mix_lock;

public:
	int rate = 44100;
	SpeakerMode mode = SPEAKER_MODE_STEREO;
	bool locking = false;

	const char *get_name() const override { return "Manual"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return rate; }
	SpeakerMode get_speaker_mode() const override { return mode; }
	void lock() override {
		if (locking) {
			mix_lock.lock();
		}
	}
	void unlock() override {
		if (locking) {
			mix_lock.unlock();
		}
	}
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

	explicit ManualAudioServer(AudioDriver::SpeakerMode p_mode = AudioDriver::SPEAKER_MODE_STEREO) {
		driver.mode = p_mode;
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
