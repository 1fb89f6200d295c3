#pragma once

#include "core/array.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "servers/audio_server.h"

#include <pulse/pulseaudio.h>

#include <atomic>

class Thread;

// The PulseAudio output. A private main loop that the driver's thread
// iterates itself (no library thread); one playback stream of signed 16-bit
// samples to the chosen sink and, while capturing, one record stream whose
// samples feed the capture ring. Between writes the thread applies device
// changes and follows the server's default sink while the device is
// "Default".
class AudioDriverPulseAudio : public AudioDriver {
	Thread *thread = nullptr;
	Mutex *mutex = nullptr;

	pa_mainloop *pa_ml = nullptr;
	pa_context *pa_ctx = nullptr;
	pa_stream *pa_str = nullptr;
	pa_stream *pa_rec_str = nullptr;
	pa_channel_map pa_map;
	pa_channel_map pa_rec_map;

	String device_name = "Default";
	String new_device = "Default";
	String default_device;

	String capture_device_name;
	String capture_new_device;
	String default_input_device;

	Vector<int32_t> samples_in;
	Vector<int16_t> samples_out;

	unsigned int mix_rate = 0;
	unsigned int buffer_frames = 0;
	unsigned int pa_buffer_size = 0;
	int channels = 0;
	int pa_ready = 0;
	// Set by the reply callbacks: an entry counts up, any end of a reply
	// (end of list, error) ends the wait.
	int pa_status = 0;
	bool reply_done = false;
	Array pa_devices;
	Array pa_rec_devices;

	// Read by the driver's thread, written by start/finish on others.
	std::atomic<bool> active{ false };
	std::atomic<bool> exit_thread{ false };

	float latency = 0;

	static void pa_state_cb(pa_context *c, void *userdata);
	static void pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);
	static void pa_source_info_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata);
	static void pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata);
	static void pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);
	static void pa_sourcelist_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata);

	Error init_device();
	void finish_device();

	Error capture_init_device();
	void capture_finish_device();

	void detect_channels(bool capture = false);
	// Feeds a new stream silence until the server reads it in real time.
	void _wait_until_playing();
	// Runs the main loop until the request ends: a reply, an end of list, an
	// error, a failed context or the time limit. False when it did not end
	// with a reply.
	bool _wait_for(pa_operation *p_operation);

	// Asks for real-time scheduling of the calling (mixing) thread.
	static void _request_realtime_scheduling();
	static void thread_func(void *p_udata);

public:
	const char *get_name() const override { return "PulseAudio"; }

	Error init() override;
	void start() override;
	int get_mix_rate() const override;
	SpeakerMode get_speaker_mode() const override;

	Array get_device_list() override;
	String get_device() override;
	void set_device(String p_device) override;

	Array capture_get_device_list() override;
	void capture_set_device(const String &p_name) override;
	String capture_get_device() override;

	void lock() override;
	void unlock() override;
	void finish() override;

	float get_latency() override;

	Error capture_start() override;
	Error capture_stop() override;

	// Frames per period and the channels mixed for the device, for tests.
	unsigned int get_period_frames() const { return buffer_frames; }
	int get_mix_channels() const { return channels; }

	AudioDriverPulseAudio();
	~AudioDriverPulseAudio();
};
