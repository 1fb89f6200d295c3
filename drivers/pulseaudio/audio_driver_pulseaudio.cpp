#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "servers/audio/audio_period.h"

#include <cstring>
#include <pthread.h>
#include <sched.h>

// How long a request to the server may take before the driver gives up on
// it: a server that stopped answering must not hang the caller, which holds
// the driver's lock.
static const uint64_t REPLY_TIMEOUT_USEC = 2000000;
// One blocking wait of the main loop while a reply is pending.
static const int REPLY_POLL_USEC = 100000;
// Length of one capture period.
static const int CAPTURE_PERIOD_MS = 30;
// How often the server's default sink is asked for while following it.
static const uint32_t DEFAULT_SINK_CHECK_MSEC = 1000;
// How long start-up feeds silence to a new stream for the server to begin
// reading it in real time (see _wait_until_playing): a little more than
// the two-second block a null sink commits to while idle.
static const uint64_t STREAM_START_TIMEOUT_USEC = 3000000;
// One blocking wait of the main loop while the stream starts.
static const int STREAM_START_POLL_USEC = 10000;
// The mixing thread's real-time priority: low (1 to 99), below the sound
// server's own threads (5 by default), which must run first to read what it
// writes.
static const int REALTIME_PRIORITY = 3;
// Interpolated timing, automatic timing updates and latency adjustment.
static const pa_stream_flags_t STREAM_FLAGS = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);

void AudioDriverPulseAudio::pa_state_cb(pa_context *c, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;

	switch (pa_context_get_state(c)) {
		case PA_CONTEXT_TERMINATED:
		case PA_CONTEXT_FAILED:
			ad->pa_ready = -1;
			break;
		case PA_CONTEXT_READY:
			ad->pa_ready = 1;
			break;
		default:
			break;
	}
}

void AudioDriverPulseAudio::pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		ad->reply_done = true;
		return;
	}
	ad->pa_map = l->channel_map;
	ad->pa_status++;
}

void AudioDriverPulseAudio::pa_source_info_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		ad->reply_done = true;
		return;
	}
	ad->pa_rec_map = l->channel_map;
	ad->pa_status++;
}

void AudioDriverPulseAudio::pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (i) {
		ad->default_input_device = i->default_source_name ? String::utf8(i->default_source_name) : String();
		ad->default_device = i->default_sink_name ? String::utf8(i->default_sink_name) : String();
		ad->pa_status++;
	}
	ad->reply_done = true;
}

void AudioDriverPulseAudio::pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		ad->reply_done = true;
		return;
	}
	ad->pa_devices.push_back(String::utf8(l->name));
	ad->pa_status++;
}

void AudioDriverPulseAudio::pa_sourcelist_cb(pa_context *c, const pa_source_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)userdata;
	if (eol != 0 || !l) {
		ad->reply_done = true;
		return;
	}
	// Monitors of sinks are not microphones.
	if (l->monitor_of_sink == PA_INVALID_INDEX) {
		ad->pa_rec_devices.push_back(String::utf8(l->name));
	}
	ad->pa_status++;
}

bool AudioDriverPulseAudio::_wait_for(pa_operation *p_operation) {
	uint64_t deadline = OS::get_singleton()->get_ticks_usec() + REPLY_TIMEOUT_USEC;
	while (!reply_done && pa_operation_get_state(p_operation) == PA_OPERATION_RUNNING) {
		if (pa_context_get_state(pa_ctx) != PA_CONTEXT_READY || OS::get_singleton()->get_ticks_usec() > deadline) {
			break;
		}
		// A blocking wait with a limit, so a silent server cannot hold us.
		if (pa_mainloop_prepare(pa_ml, REPLY_POLL_USEC) < 0 || pa_mainloop_poll(pa_ml) < 0 || pa_mainloop_dispatch(pa_ml) < 0) {
			REPORT_ERROR("pa_mainloop_iterate error");
			break;
		}
	}
	pa_operation_unref(p_operation);
	return pa_status > 0;
}

void AudioDriverPulseAudio::detect_channels(bool capture) {
	pa_channel_map_init_stereo(capture ? &pa_rec_map : &pa_map);

	String device = capture ? capture_device_name : device_name;
	if (device == "Default") {
		pa_status = 0;
		reply_done = false;
		pa_operation *pa_op = pa_context_get_server_info(pa_ctx, &AudioDriverPulseAudio::pa_server_info_cb, (void *)this);
		if (pa_op) {
			_wait_for(pa_op);
		} else {
			REPORT_ERROR("pa_context_get_server_info error");
		}
	}

	String name = device;
	if (device == "Default") {
		name = capture ? default_input_device : default_device;
	}
	CharString name_utf8 = name.utf8();

	pa_status = 0;
	reply_done = false;
	pa_operation *pa_op;
	if (capture) {
		pa_op = pa_context_get_source_info_by_name(pa_ctx, name_utf8.get_data(), &AudioDriverPulseAudio::pa_source_info_cb, (void *)this);
	} else {
		pa_op = pa_context_get_sink_info_by_name(pa_ctx, name_utf8.get_data(), &AudioDriverPulseAudio::pa_sink_info_cb, (void *)this);
	}
	if (pa_op) {
		if (!_wait_for(pa_op)) {
			// No answer: keep the stereo map.
			pa_channel_map_init_stereo(capture ? &pa_rec_map : &pa_map);
		}
	} else {
		REPORT_ERROR(capture ? "pa_context_get_source_info_by_name error" : "pa_context_get_sink_info_by_name error");
	}
}

Error AudioDriverPulseAudio::init_device() {
	// The list is refreshed, so that a device that went away falls back.
	if (device_name != "Default" && get_device_list().find(device_name) == -1) {
		device_name = "Default";
		new_device = "Default";
	}

	detect_channels();

	switch (pa_map.channels) {
		case 1: // Mono
		case 3: // Surround 2.1
		case 5: // Surround 5.0
		case 7: // Surround 7.0
			channels = pa_map.channels + 1;
			break;
		case 2: // Stereo
		case 4: // Surround 4.0
		case 6: // Surround 5.1
		case 8: // Surround 7.1
			channels = pa_map.channels;
			break;
		default:
			REPORT_WARNING("PulseAudio: Unsupported number of channels: " + itos(pa_map.channels));
			pa_channel_map_init_stereo(&pa_map);
			channels = 2;
			break;
	}

	int latency = GLOBAL_DEF_RST("audio/output_latency", 15);
	buffer_frames = audio_closest_power_of_2(audio_period_frames(mix_rate, latency));
	pa_buffer_size = buffer_frames * pa_map.channels;

	print_verbose("PulseAudio: detected " + itos(pa_map.channels) + " channels");
	print_verbose("PulseAudio: audio buffer frames: " + itos(buffer_frames) + " calculated latency: " + itos(buffer_frames * 1000 / mix_rate) + "ms");

	pa_sample_spec sample_format;
	sample_format.format = PA_SAMPLE_S16LE;
	sample_format.channels = pa_map.channels;
	sample_format.rate = mix_rate;

	pa_str = pa_stream_new(pa_ctx, "Sound", &sample_format, &pa_map);
	if (pa_str == nullptr) {
		REPORT_ERROR("PulseAudio: pa_stream_new error: " + String(pa_strerror(pa_context_errno(pa_ctx))));
		FAIL_NOW_V(ERR_CANT_OPEN);
	}

	pa_buffer_attr attr;
	// Four periods of 16-bit samples on the server.
	attr.tlength = pa_buffer_size * sizeof(int16_t) * 4;
	attr.maxlength = (uint32_t)-1;
	// The server's prebuffering (it picks a level above 0): a stream that ran
	// dry waits at its write index until it is refilled, so what is written
	// after an underrun follows on, every write relative to the last.
	attr.prebuf = (uint32_t)-1;
	attr.minreq = (uint32_t)-1;
	attr.fragsize = (uint32_t)-1;

	CharString device = device_name.utf8();
	int error_code = pa_stream_connect_playback(pa_str, device_name == "Default" ? nullptr : device.get_data(), &attr, STREAM_FLAGS, nullptr, nullptr);
	FAIL_IF_V(error_code < 0, ERR_CANT_OPEN);

	FAIL_IF_V(samples_in.resize(buffer_frames * channels) != OK, ERR_OUT_OF_MEMORY);
	FAIL_IF_V(samples_out.resize(pa_buffer_size) != OK, ERR_OUT_OF_MEMORY);

	// Reset the input ring as well: the capture follows the output's rate.
	input_position = 0;
	input_fill = 0;

	return OK;
}

Error AudioDriverPulseAudio::init() {
	active = false;
	exit_thread = false;

	// A rate of 0 would divide by zero; absurd rates are mistyped settings.
	mix_rate = audio_clamp_mix_rate(int64_t(GLOBAL_DEF_RST("audio/mix_rate", 44100)));

	pa_ml = pa_mainloop_new();
	FAIL_IF_V(pa_ml == nullptr, ERR_CANT_OPEN);

	pa_ctx = pa_context_new(pa_mainloop_get_api(pa_ml), "Tandu");
	FAIL_IF_V(pa_ctx == nullptr, ERR_CANT_OPEN);

	pa_ready = 0;
	pa_context_set_state_callback(pa_ctx, pa_state_cb, (void *)this);

	// No autospawn: a game does not start a sound server of its own; without
	// one it falls back to the silent driver.
	int ret = pa_context_connect(pa_ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
	if (ret < 0) {
		pa_context_unref(pa_ctx);
		pa_mainloop_free(pa_ml);
		pa_ctx = nullptr;
		pa_ml = nullptr;
		return ERR_CANT_OPEN;
	}

	uint64_t deadline = OS::get_singleton()->get_ticks_usec() + REPLY_TIMEOUT_USEC;
	while (pa_ready == 0 && OS::get_singleton()->get_ticks_usec() < deadline) {
		if (pa_mainloop_prepare(pa_ml, REPLY_POLL_USEC) < 0 || pa_mainloop_poll(pa_ml) < 0 || pa_mainloop_dispatch(pa_ml) < 0) {
			break;
		}
	}

	if (pa_ready != 1) {
		pa_context_disconnect(pa_ctx);
		pa_context_unref(pa_ctx);
		pa_mainloop_free(pa_ml);
		pa_ctx = nullptr;
		pa_ml = nullptr;
		return ERR_CANT_OPEN;
	}

	Error err = init_device();
	if (err == OK) {
		_wait_until_playing();
		mutex = Mutex::create(true);
		thread = Thread::create(AudioDriverPulseAudio::thread_func, this);
		if (!thread && mutex) {
			memdelete(mutex);
			mutex = nullptr;
		}
	}

	return OK;
}

// A sink that sat idle has committed its output a whole block ahead (a
// null sink two seconds), and when a stream joins it rewinds no further
// than that stream's own latency: a new low-latency stream is not read
// until the committed block has played out. The mixer runs only as the
// server reads, so a game's first second or two of sound would come that
// late (a generator's ring not drained, a tone played after its scene
// moved on). Start-up therefore feeds the stream silence until the server
// asks for more than the first fill, i.e. reads it in real time.
void AudioDriverPulseAudio::_wait_until_playing() {
	const uint64_t deadline = OS::get_singleton()->get_ticks_usec() + STREAM_START_TIMEOUT_USEC;
	size_t written = 0;
	size_t first_fill = 0;
	while (OS::get_singleton()->get_ticks_usec() < deadline) {
		if (pa_mainloop_prepare(pa_ml, STREAM_START_POLL_USEC) < 0 || pa_mainloop_poll(pa_ml) < 0 || pa_mainloop_dispatch(pa_ml) < 0) {
			return;
		}
		const pa_stream_state_t state = pa_stream_get_state(pa_str);
		if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
			return;
		}
		if (state != PA_STREAM_READY) {
			continue;
		}
		if (!first_fill) {
			const pa_buffer_attr *attr = pa_stream_get_buffer_attr(pa_str);
			first_fill = attr ? attr->tlength : pa_buffer_size * sizeof(int16_t) * 4;
		}
		size_t bytes = pa_stream_writable_size(pa_str);
		if (bytes == 0 || bytes == (size_t)-1) {
			continue;
		}
		// A request beyond the first fill means the server has read some.
		if (written >= first_fill) {
			return;
		}
		bytes = MIN(bytes, first_fill - written);
		void *silence = nullptr;
		if (pa_stream_begin_write(pa_str, &silence, &bytes) < 0 || !silence) {
			return;
		}
		memset(silence, 0, bytes);
		if (pa_stream_write(pa_str, silence, bytes, nullptr, 0LL, PA_SEEK_RELATIVE) < 0) {
			return;
		}
		written += bytes;
	}
	print_verbose("PulseAudio: the server did not start reading the stream in time.");
}

float AudioDriverPulseAudio::get_latency() {
	if (latency == 0) { // Measured once, when the stream is ready.
		lock();
		pa_usec_t palat = 0;
		if (pa_str && pa_stream_get_state(pa_str) == PA_STREAM_READY) {
			int negative = 0;
			if (pa_stream_get_latency(pa_str, &palat, &negative) >= 0) {
				if (negative) {
					palat = 0;
				}
			}
		}
		if (palat > 0) {
			latency = double(palat) / 1000000.0;
		}
		unlock();
	}
	return latency;
}

// The server holds a few tens of milliseconds of the stream; a mixing
// thread that the system leaves waiting longer than that (a busy machine,
// the game's own threads) lets the stream run dry and the rest of the sound
// comes late. Like the server's own threads, this one asks for round-robin
// real-time scheduling at a low priority, undone in children; where the
// system refuses (no privilege, no real-time budget) it runs as before.
void AudioDriverPulseAudio::_request_realtime_scheduling() {
	struct sched_param param;
	memset(&param, 0, sizeof(param));
	param.sched_priority = REALTIME_PRIORITY;
	if (pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
		print_verbose("PulseAudio: the mixing thread runs without real-time scheduling.");
	}
}

void AudioDriverPulseAudio::thread_func(void *p_udata) {
	AudioDriverPulseAudio *ad = (AudioDriverPulseAudio *)p_udata;
	_request_realtime_scheduling();
	unsigned int write_ofs = 0;
	size_t avail_bytes = 0;
	uint32_t default_device_msec = uint32_t(OS::get_singleton()->get_ticks_msec());

	while (!ad->exit_thread.load(std::memory_order_acquire)) {
		size_t read_bytes = 0;
		size_t written_bytes = 0;

		if (avail_bytes == 0) {
			ad->lock();
			if (!ad->active.load(std::memory_order_acquire)) {
				int16_t *out = ad->samples_out.ptrw();
				for (unsigned int i = 0; i < ad->pa_buffer_size; i++) {
					out[i] = 0;
				}
			} else {
				ad->audio_server_process(ad->buffer_frames, ad->samples_in.ptrw());

				const int32_t *in = ad->samples_in.ptr();
				int16_t *out = ad->samples_out.ptrw();
				int device_channels = ad->pa_map.channels;
				if (ad->channels == device_channels) {
					for (unsigned int i = 0; i < ad->pa_buffer_size; i++) {
						out[i] = int16_t(in[i] >> 16);
					}
				} else {
					// Uneven device: the last two mixed channels averaged into its last one.
					unsigned int out_idx = 0;
					for (unsigned int i = 0; i < ad->buffer_frames; i++) {
						for (int j = 0; j < device_channels - 1; j++) {
							out[out_idx++] = int16_t(in[(i * ad->channels) + j] >> 16);
						}
						int32_t l = in[(i * ad->channels) + device_channels - 1] >> 16;
						int32_t r = in[(i * ad->channels) + device_channels] >> 16;
						out[out_idx++] = int16_t((l + r) >> 1);
					}
				}
			}

			avail_bytes = ad->pa_buffer_size * sizeof(int16_t);
			write_ofs = 0;
			ad->unlock();
		}

		ad->lock();

		int ret;
		do {
			ret = pa_mainloop_iterate(ad->pa_ml, 0, nullptr);
		} while (ret > 0);

		if (avail_bytes > 0 && pa_stream_get_state(ad->pa_str) == PA_STREAM_READY) {
			size_t bytes = pa_stream_writable_size(ad->pa_str);
			if (bytes > 0 && bytes != (size_t)-1) {
				size_t bytes_to_write = MIN(bytes, avail_bytes);
				const void *ptr = (const uint8_t *)ad->samples_out.ptr() + write_ofs;
				// Never a seek to the read index after an underrun: the notice
				// comes late, and a period written since then, still waiting in
				// the stream, would be overwritten and never heard.
				ret = pa_stream_write(ad->pa_str, ptr, bytes_to_write, nullptr, 0LL, PA_SEEK_RELATIVE);
				if (ret != 0) {
					REPORT_ERROR("PulseAudio: pa_stream_write error: " + String(pa_strerror(ret)));
				} else {
					avail_bytes -= bytes_to_write;
					write_ofs += bytes_to_write;
					written_bytes += bytes_to_write;
				}
			}
		}

		// The output device changed.
		if (ad->device_name != ad->new_device) {
			ad->device_name = ad->new_device;
			ad->finish_device();

			Error err = ad->init_device();
			if (err != OK) {
				REPORT_ERROR("PulseAudio: init_device error");
				ad->device_name = "Default";
				ad->new_device = "Default";

				err = ad->init_device();
				if (err != OK) {
					ad->active = false;
					ad->exit_thread = true;
					ad->unlock();
					return;
				}
			}

			avail_bytes = 0;
			write_ofs = 0;
		}

		// Follow the server's default sink while playing on "Default".
		if (ad->device_name == "Default") {
			uint32_t msec = uint32_t(OS::get_singleton()->get_ticks_msec());
			if (msec > (default_device_msec + DEFAULT_SINK_CHECK_MSEC)) {
				String old_default_device = ad->default_device;

				default_device_msec = msec;

				ad->pa_status = 0;
				ad->reply_done = false;
				pa_operation *pa_op = pa_context_get_server_info(ad->pa_ctx, &AudioDriverPulseAudio::pa_server_info_cb, (void *)ad);
				if (pa_op) {
					ad->_wait_for(pa_op);
				} else {
					REPORT_ERROR("pa_context_get_server_info error");
				}

				if (old_default_device != ad->default_device) {
					ad->finish_device();

					Error err = ad->init_device();
					if (err != OK) {
						REPORT_ERROR("PulseAudio: init_device error");
						ad->active = false;
						ad->exit_thread = true;
						ad->unlock();
						return;
					}

					avail_bytes = 0;
					write_ofs = 0;
				}
			}
		}

		if (ad->pa_rec_str && pa_stream_get_state(ad->pa_rec_str) == PA_STREAM_READY) {
			size_t bytes = pa_stream_readable_size(ad->pa_rec_str);
			if (bytes > 0 && bytes != (size_t)-1) {
				const void *ptr = nullptr;
				size_t maxbytes = size_t(ad->input_buffer.size()) * sizeof(int16_t);

				bytes = MIN(bytes, maxbytes);
				ret = pa_stream_peek(ad->pa_rec_str, &ptr, &bytes);
				if (ret != 0) {
					REPORT_ERROR("pa_stream_peek error");
				} else if (bytes > 0) {
					// A hole (no data, a length) is dropped unread.
					if (ptr) {
						const int16_t *srcptr = (const int16_t *)ptr;
						for (size_t i = bytes >> 1; i > 0; i--) {
							// A multiplication: shifting a negative sample left is undefined.
							int32_t sample = int32_t(*srcptr++) * 65536;
							ad->input_buffer_write(sample);
							if (ad->pa_rec_map.channels == 1) {
								// Mono becomes stereo.
								ad->input_buffer_write(sample);
							}
						}
						read_bytes += bytes;
					}
					ret = pa_stream_drop(ad->pa_rec_str);
					if (ret != 0) {
						REPORT_ERROR("pa_stream_drop error");
					}
				}
			}

			// The capture device changed.
			if (ad->capture_device_name != ad->capture_new_device) {
				ad->capture_device_name = ad->capture_new_device;
				ad->capture_finish_device();

				Error err = ad->capture_init_device();
				if (err != OK) {
					REPORT_ERROR("PulseAudio: capture_init_device error");
					ad->capture_device_name = "Default";
					ad->capture_new_device = "Default";

					err = ad->capture_init_device();
					if (err != OK) {
						ad->active = false;
						ad->exit_thread = true;
						ad->unlock();
						return;
					}
				}
			}
		}

		ad->unlock();

		if (read_bytes == 0 && written_bytes == 0) {
			OS::get_singleton()->delay_usec(1000);
		}
	}
}

void AudioDriverPulseAudio::start() {
	active.store(true, std::memory_order_release);
}

int AudioDriverPulseAudio::get_mix_rate() const {
	return mix_rate;
}

AudioDriver::SpeakerMode AudioDriverPulseAudio::get_speaker_mode() const {
	return get_speaker_mode_by_total_channels(channels);
}

Array AudioDriverPulseAudio::get_device_list() {
	pa_devices.clear();
	pa_devices.push_back("Default");

	if (pa_ctx == nullptr) {
		return pa_devices;
	}

	lock();
	pa_status = 0;
	reply_done = false;
	pa_operation *pa_op = pa_context_get_sink_info_list(pa_ctx, pa_sinklist_cb, (void *)this);
	if (pa_op) {
		_wait_for(pa_op);
	} else {
		REPORT_ERROR("pa_context_get_server_info error");
	}
	unlock();

	return pa_devices;
}

String AudioDriverPulseAudio::get_device() {
	// The mixing thread renames the device when it switches or falls back.
	lock();
	String name = device_name;
	unlock();
	return name;
}

void AudioDriverPulseAudio::set_device(String p_device) {
	lock();
	new_device = p_device;
	unlock();
}

// The lock exists exactly while the mixing thread may run: it is made before
// the thread starts, so the thread's first lock() never finds it missing (the
// thread handle itself is stored only after the thread has started).
void AudioDriverPulseAudio::lock() {
	if (!mutex) {
		return;
	}
	mutex->lock();
}

void AudioDriverPulseAudio::unlock() {
	if (!mutex) {
		return;
	}
	mutex->unlock();
}

void AudioDriverPulseAudio::finish_device() {
	if (pa_str) {
		pa_stream_disconnect(pa_str);
		pa_stream_unref(pa_str);
		pa_str = nullptr;
	}
}

void AudioDriverPulseAudio::finish() {
	if (!thread) {
		return;
	}

	exit_thread.store(true, std::memory_order_release);
	Thread::wait_to_finish(thread);

	finish_device();
	capture_finish_device();

	if (pa_ctx) {
		pa_context_disconnect(pa_ctx);
		pa_context_unref(pa_ctx);
		pa_ctx = nullptr;
	}

	if (pa_ml) {
		pa_mainloop_free(pa_ml);
		pa_ml = nullptr;
	}

	memdelete(thread);
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}

	thread = nullptr;
}

Error AudioDriverPulseAudio::capture_init_device() {
	// The list is refreshed, so that a device that went away falls back.
	if (capture_device_name != "Default" && capture_get_device_list().find(capture_device_name) == -1) {
		capture_device_name = "Default";
		capture_new_device = "Default";
	}

	detect_channels(true);
	switch (pa_rec_map.channels) {
		case 1: // Mono
		case 2: // Stereo
			break;
		default:
			REPORT_WARNING("PulseAudio: Unsupported number of input channels: " + itos(pa_rec_map.channels));
			pa_channel_map_init_stereo(&pa_rec_map);
			break;
	}

	unsigned int input_buffer_frames = audio_closest_power_of_2(audio_period_frames(mix_rate, CAPTURE_PERIOD_MS));
	unsigned int input_buffer_size = input_buffer_frames * pa_rec_map.channels;

	if (pa_rec_str) {
		capture_finish_device();
	}

	pa_sample_spec sample_format;
	sample_format.format = PA_SAMPLE_S16LE;
	sample_format.channels = pa_rec_map.channels;
	sample_format.rate = mix_rate;

	pa_rec_str = pa_stream_new(pa_ctx, "Record", &sample_format, &pa_rec_map);
	if (pa_rec_str == nullptr) {
		REPORT_ERROR("PulseAudio: pa_stream_new error: " + String(pa_strerror(pa_context_errno(pa_ctx))));
		FAIL_NOW_V(ERR_CANT_OPEN);
	}

	pa_buffer_attr attr;
	attr.fragsize = input_buffer_size * sizeof(int16_t);
	attr.maxlength = (uint32_t)-1;
	attr.tlength = (uint32_t)-1;
	attr.prebuf = (uint32_t)-1;
	attr.minreq = (uint32_t)-1;

	CharString device = capture_device_name.utf8();
	int error_code = pa_stream_connect_record(pa_rec_str, capture_device_name == "Default" ? nullptr : device.get_data(), &attr, STREAM_FLAGS);
	if (error_code < 0) {
		REPORT_ERROR("PulseAudio: pa_stream_connect_record error: " + String(pa_strerror(error_code)));
		FAIL_NOW_V(ERR_CANT_OPEN);
	}

	input_buffer_init(input_buffer_frames);

	print_verbose("PulseAudio: detected " + itos(pa_rec_map.channels) + " input channels");
	print_verbose("PulseAudio: input buffer frames: " + itos(input_buffer_frames) + " calculated latency: " + itos(input_buffer_frames * 1000 / mix_rate) + "ms");

	return OK;
}

void AudioDriverPulseAudio::capture_finish_device() {
	if (pa_rec_str) {
		int ret = pa_stream_disconnect(pa_rec_str);
		if (ret != 0) {
			REPORT_ERROR("PulseAudio: pa_stream_disconnect error: " + String(pa_strerror(ret)));
		}
		pa_stream_unref(pa_rec_str);
		pa_rec_str = nullptr;
	}
}

Error AudioDriverPulseAudio::capture_start() {
	lock();
	Error err = capture_init_device();
	unlock();
	return err;
}

Error AudioDriverPulseAudio::capture_stop() {
	lock();
	capture_finish_device();
	unlock();
	return OK;
}

void AudioDriverPulseAudio::capture_set_device(const String &p_name) {
	lock();
	capture_new_device = p_name;
	unlock();
}

Array AudioDriverPulseAudio::capture_get_device_list() {
	pa_rec_devices.clear();
	pa_rec_devices.push_back("Default");

	if (pa_ctx == nullptr) {
		return pa_rec_devices;
	}

	lock();
	pa_status = 0;
	reply_done = false;
	pa_operation *pa_op = pa_context_get_source_info_list(pa_ctx, pa_sourcelist_cb, (void *)this);
	if (pa_op) {
		_wait_for(pa_op);
	} else {
		REPORT_ERROR("pa_context_get_server_info error");
	}
	unlock();

	return pa_rec_devices;
}

String AudioDriverPulseAudio::capture_get_device() {
	lock();
	String name = capture_device_name;
	unlock();
	return name;
}

AudioDriverPulseAudio::AudioDriverPulseAudio() {
	samples_in.clear();
	samples_out.clear();
	pa_channel_map_init_stereo(&pa_map);
	pa_channel_map_init_stereo(&pa_rec_map);
}

AudioDriverPulseAudio::~AudioDriverPulseAudio() {
}
