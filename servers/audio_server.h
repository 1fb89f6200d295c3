#pragma once

#include "core/array.h"
#include "core/error_list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/vector.h"
#include "servers/audio/audio_frame.h"

#include <atomic>

class AudioEffect;
class AudioEffectInstance;
class AudioBusLayout;
class Mutex;

// An audio output. It owns the device, a thread that asks the server for one
// buffer at a time (audio_server_process, under the driver's lock) and the
// ring of captured input samples the microphone stream reads.
class AudioDriver {
	static AudioDriver *singleton;

	uint64_t last_mix_time_usec = 0;
	uint64_t mixed_frames = 0;

protected:
	// Captured samples, interleaved left/right, the 16-bit value in the upper
	// half. Written by the driver's thread, read inside the mix; both hold the
	// driver's lock.
	Vector<int32_t> input_buffer;
	int input_position = 0;
	int input_fill = 0;

	// Mixes p_frames frames of interleaved 32-bit samples into p_buffer; the
	// caller holds the driver's lock.
	void audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time = true);
	void update_mix_time(int p_frames);
	void input_buffer_init(int p_driver_buffer_frames);
	void input_buffer_write(int32_t p_sample);

public:
	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	// The driver in use, null before AudioDriverManager::initialize.
	static AudioDriver *get_singleton();
	void set_singleton();
	// No driver in use (a driver that goes away before the process ends).
	static void clear_singleton() { singleton = nullptr; }

	double get_mix_time() const;

	virtual const char *get_name() const = 0;
	// Opens the output; a driver that cannot run returns an error and is
	// passed over. Until start() its thread writes silence.
	virtual Error init() = 0;
	virtual void start() = 0;
	virtual int get_mix_rate() const = 0;
	virtual SpeakerMode get_speaker_mode() const = 0;
	virtual Array get_device_list();
	virtual String get_device();
	virtual void set_device(String p_device) {}
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// Stops and releases the output; nothing when it was never opened.
	virtual void finish() = 0;

	virtual Error capture_start() { return FAILED; }
	virtual Error capture_stop() { return FAILED; }
	virtual void capture_set_device(const String &p_name) {}
	virtual String capture_get_device();
	virtual Array capture_get_device_list();

	virtual float get_latency() { return 0; }

	SpeakerMode get_speaker_mode_by_total_channels(int p_channels) const;
	int get_total_channels_by_speaker_mode(SpeakerMode p_mode) const;

	// The capture ring, for the microphone stream (read under lock()).
	const Vector<int32_t> &get_input_buffer() const { return input_buffer; }
	int get_input_fill() const { return input_fill; }
	int get_input_position() const { return input_position; }

	virtual ~AudioDriver() {}
};

// The registered drivers in order of preference, the silent driver always last.
class AudioDriverManager {
	// Enough for every output a platform offers, with room to spare.
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS];
	static int driver_count;

public:
	// Registers a driver before the silent one; the caller keeps ownership.
	static void add_driver(AudioDriver *p_driver);
	// Chooses the driver at the index when its init succeeds, else the first
	// other one, in order, whose init does.
	static void initialize(int p_driver);
	static int get_driver_count();
	// The driver at the index; an index error and null outside the list.
	static AudioDriver *get_driver(int p_driver);
};

// The mixer. It owns the buses (bus 0 is the master, the only one that
// reaches the driver) and mixes in steps of mix_buffer_size frames on the
// driver's thread: the registered mix callbacks add into bus channel
// buffers, then each bus, last to first, runs its effects, volume, solo and
// mute, meters, switches silent channels off and sends into a lower bus.
//
// Threads: the mix runs with the driver's lock held. Changes of the bus
// list, a bus's channels or effect slots and the callback sets are made under
// lock(); plain value setters are single-word writes the next step picks up.
class AudioServer : public Object {
	TDCLASS(AudioServer, Object);

public:
	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	// Every bus index fits in one byte; a layout or script asking for more is
	// refused rather than growing the list without bound. A layout file keeps
	// no more effects on a bus than MAX_EFFECTS_PER_BUS, and the mixer holds
	// no more than a layout keeps, so a saved layout brings back all of it.
	enum {
		MAX_BUSES = 256,
		MAX_EFFECTS_PER_BUS = 64
	};
	// What the effect instances of one bus layout may hold in all: sixteen
	// delays at 192 kHz, about sixty at 44.1 kHz, far more than a mix uses,
	// while a layout file of a few kilobytes that fills every slot could ask
	// for tens of gigabytes. Effects past it are left out of the layout.
	static constexpr uint64_t BUS_LAYOUT_EFFECT_BYTES_MAX = uint64_t(256) << 20;

	typedef void (*AudioCallback)(void *p_userdata);

private:
	static AudioServer *singleton;

	uint32_t mix_buffer_size = 0;
	uint64_t mix_frame_count = 0;
	float channel_disable_threshold_db = 0;
	uint32_t channel_disable_frame_count = 0;
	int channel_count = 0;
	int pending_frames = 0;

	Vector<Vector<AudioFrame>> effect_scratch_buffers;

	struct Bus {
		StringName name;
		// Written by the main thread, read by the mix.
		std::atomic<bool> solo{ false };
		std::atomic<bool> mute{ false };
		std::atomic<bool> bypass_effects{ false };
		bool in_solo_chain = false;

		struct Channel {
			bool written = false;
			bool active = false;
			AudioFrame peak_volume_db;
			Vector<AudioFrame> mix_buffer;
			Vector<Ref<AudioEffectInstance>> effect_instances;
			uint64_t last_audible_mix = 0;
		};
		Vector<Channel> channels;

		struct Effect {
			Ref<AudioEffect> effect;
			bool enabled = false;
		};
		Vector<Effect> effects;

		std::atomic<float> volume_db{ 0 };
		// The send is a name; the main thread may replace it while the mix
		// reads it, so both sides take send_lock (never held for long).
		StringName send;
		int cached_index = 0;
	};

	Vector<Bus *> buses;
	Map<StringName, Bus *> bus_by_name;

	Map<void *, uint32_t> audio_data_blocks;
	size_t audio_data_total_memory = 0;
	size_t audio_data_max_memory = 0;
	Mutex *audio_data_mutex = nullptr;
	// Guards the send names, read by the mix and written by set_bus_send.
	Mutex *send_mutex = nullptr;

	std::atomic<float> output_latency{ 0 };
	uint64_t last_driver_process_usec = 0;

	struct CallbackItem {
		AudioCallback callback;
		void *userdata;
		bool operator<(const CallbackItem &p_item) const {
			return (callback == p_item.callback ? userdata < p_item.userdata : callback < p_item.callback);
		}
		bool operator==(const CallbackItem &p_item) const { return callback == p_item.callback && userdata == p_item.userdata; }
	};
	Set<CallbackItem> callbacks;
	Set<CallbackItem> update_callbacks;

	Bus *_make_bus(const StringName &p_name);
	void _delete_bus(Bus *p_bus);
	void _unmap_bus(int p_bus, int p_live_count);
	StringName _new_bus_name(int p_test_count) const;
	// The bus a bus sends to: the named one when it exists and lies at a lower
	// index, else the master. -1 for the master itself.
	int _send_target(const Bus *p_bus) const;
	StringName _get_send(const Bus *p_bus) const;
	void _mix_step();
	void _update_bus_effects(int p_bus);

	friend class AudioDriver;
	void _driver_process(int p_frames, int32_t *p_buffer);

protected:
	static void _bind_methods();

public:
	static AudioServer *get_singleton();

	// Channel pairs per bus for the driver's speaker mode.
	int get_channel_count() const;
	void init_channels_and_buffers();

	virtual void init();
	// Once, before the server is deleted: finishes every driver, then
	// deletes the buses.
	virtual void finish();
	// Once a frame, on the main thread: the update callbacks.
	virtual void update();
	virtual void load_default_bus_layout();

	virtual void lock();
	virtual void unlock();
	virtual SpeakerMode get_speaker_mode() const;
	virtual float get_mix_rate() const;
	virtual float read_output_peak_db() const { return 0; }
	virtual double get_mix_time() const { return 0; }
	virtual double get_output_delay() const { return 0; }

	// Buses.
	void set_bus_count(int p_count);
	int get_bus_count() const;
	void remove_bus(int p_index);
	void add_bus(int p_pos = -1);
	void move_bus(int p_bus, int p_to_pos);
	void set_bus_name(int p_bus, const String &p_name);
	String get_bus_name(int p_bus) const;
	int get_bus_index(const StringName &p_bus_name) const;
	int get_bus_channels(int p_bus) const;
	void set_bus_volume_db(int p_bus, float p_volume_db);
	float get_bus_volume_db(int p_bus) const;
	void set_bus_send(int p_bus, const StringName &p_send);
	StringName get_bus_send(int p_bus) const;
	void set_bus_solo(int p_bus, bool p_enable);
	bool is_bus_solo(int p_bus) const;
	void set_bus_mute(int p_bus, bool p_enable);
	bool is_bus_mute(int p_bus) const;
	void set_bus_bypass_effects(int p_bus, bool p_enable);
	bool is_bus_bypassing_effects(int p_bus) const;

	void add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos = -1);
	void remove_bus_effect(int p_bus, int p_effect);
	int get_bus_effect_count(int p_bus);
	Ref<AudioEffect> get_bus_effect(int p_bus, int p_effect);
	Ref<AudioEffectInstance> get_bus_effect_instance(int p_bus, int p_effect, int p_channel = 0);
	void swap_bus_effects(int p_bus, int p_effect, int p_by_effect);
	void set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled);
	bool is_bus_effect_enabled(int p_bus, int p_effect) const;

	float get_bus_peak_volume_left_db(int p_bus, int p_channel) const;
	float get_bus_peak_volume_right_db(int p_bus, int p_channel) const;
	bool is_bus_channel_active(int p_bus, int p_channel) const;

	// Producers, from mix callbacks only (on the mixing thread, no lock).
	int thread_get_mix_buffer_size() const { return mix_buffer_size; }
	int thread_find_bus_index(const StringName &p_name);
	bool thread_has_channel_mix_buffer(int p_bus, int p_buffer) const;
	AudioFrame *thread_get_channel_mix_buffer(int p_bus, int p_buffer);

	void add_callback(AudioCallback p_callback, void *p_userdata);
	void remove_callback(AudioCallback p_callback, void *p_userdata);
	void add_update_callback(AudioCallback p_callback, void *p_userdata);
	void remove_update_callback(AudioCallback p_callback, void *p_userdata);

	// Heap blocks of audio data with a running total.
	void *audio_data_alloc(uint32_t p_bytes, const uint8_t *p_source = nullptr);
	void audio_data_free(void *p_data);
	size_t audio_data_get_total_memory_usage() const;
	size_t audio_data_get_max_memory_usage() const;

	float get_output_latency() const { return output_latency.load(std::memory_order_relaxed); }

	Array get_device_list();
	String get_device();
	void set_device(String p_device);
	Array capture_get_device_list();
	String capture_get_device();
	void capture_set_device(const String &p_name);

	Ref<AudioBusLayout> generate_bus_layout() const;
	void set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout);

	AudioServer();
	~AudioServer();
};
