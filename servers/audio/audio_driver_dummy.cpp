/*
 * Runs a thread that asks for a mix of buffer_frames each period and drops the result. init sets
 * up what the thread reads before creating it, start lets the mixing begin, and finish stops and
 * joins the thread before freeing the buffer and mutex it uses.
 */
#include "servers/audio/audio_driver_dummy.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "servers/audio/audio_period.h"

Error AudioDriverDummy::init() {
	active = false;
	thread_exited = false;
	exit_thread.clear();
	samples_in = nullptr;

	mix_rate = 44100;
	speaker_mode = SPEAKER_MODE_STEREO;
	channels = 2;

	int latency = GLOBAL_DEF_RST("audio/output_latency", 15);
	buffer_frames = audio_closest_power_of_2(audio_period_frames(mix_rate, latency));

	if (buffer_frames * channels > 0) {
		samples_in = memnew_arr(int32_t, buffer_frames * channels);
	}

	mutex = Mutex::create(true);
	thread = Thread::create(AudioDriverDummy::thread_func, this);

	return OK;
}

void AudioDriverDummy::thread_func(void *p_udata) {
	AudioDriverDummy *ad = (AudioDriverDummy *)p_udata;

	// The length of one buffer in microseconds: 1024 frames at 44100 Hz give 23219. It is slept
	// after mixing, so a full cycle also includes the mixing time.
	uint64_t usdelay = uint64_t((long double)ad->buffer_frames / (long double)ad->mix_rate * 1000000.0L);

	while (!ad->exit_thread.is_raised()) {
		if (ad->active.load(std::memory_order_acquire)) {
			ad->lock();
			ad->audio_server_process(ad->buffer_frames, ad->samples_in);
			ad->unlock();
		}
		if (ad->exit_thread.sleep_usec(usdelay)) {
			break;
		}
	}

	ad->thread_exited.store(true, std::memory_order_release);
}

void AudioDriverDummy::start() {
	active.store(true, std::memory_order_release);
}

void AudioDriverDummy::lock() {
	if (!thread || !mutex) {
		return;
	}
	mutex->lock();
}

void AudioDriverDummy::unlock() {
	if (!thread || !mutex) {
		return;
	}
	mutex->unlock();
}

void AudioDriverDummy::finish() {
	if (!thread) {
		return;
	}
	// The caller must not hold lock() here: the thread could be waiting for that mutex, and the
	// join would never end.
	exit_thread.raise();
	Thread::wait_to_finish(thread);

	if (samples_in) {
		memdelete_arr(samples_in);
		samples_in = nullptr;
	}
	memdelete(thread);
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
	thread = nullptr;
}
