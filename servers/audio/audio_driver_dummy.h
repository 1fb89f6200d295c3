#pragma once

#include "core/os/stop_signal.h"
#include "servers/audio_server.h"

#include <atomic>

class Thread;

// The silent driver: no device, a thread that asks for one buffer about as
// often as a device would and throws it away, so mixing, callbacks and
// effects keep their pace without sound. Its init cannot fail, which makes
// it the manager's last resort.
class AudioDriverDummy : public AudioDriver {
	Thread *thread = nullptr;
	Mutex *mutex = nullptr;

	int32_t *samples_in = nullptr;
	unsigned int buffer_frames = 0;
	unsigned int mix_rate = 0;
	SpeakerMode speaker_mode = SPEAKER_MODE_STEREO;
	int channels = 0;

	// Written by the main thread, read by the timing thread.
	std::atomic<bool> active{ false };
	std::atomic<bool> thread_exited{ false };
	// Also the thread's pause between buffers, so finish() need not wait out
	// a period.
	StopSignal exit_thread;

	static void thread_func(void *p_udata);

public:
	const char *get_name() const override { return "Dummy"; }
	Error init() override;
	void start() override;
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override { return speaker_mode; }
	void lock() override;
	void unlock() override;
	void finish() override;

	// The driver is a static object: a process that ends through exit()
	// (the X connection lost, say) destroys it while its thread may still be
	// mixing, so the thread is stopped first.
	~AudioDriverDummy() override { finish(); }

	// Frames per mix request, for tests.
	unsigned int get_buffer_frames() const { return buffer_frames; }
};
