#include "servers/audio_server.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/audio_driver_dummy.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_record.h"

#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE__) || defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// The peak level (dB) at or below which a channel fed by nothing counts as
// silent: well under what a listener hears, above the effects' rounding.
static const int AUDIO_CHANNEL_DISABLE_THRESHOLD_DB = -60;

AudioDriver *AudioDriver::singleton = nullptr;

AudioDriver *AudioDriver::get_singleton() {
	return singleton;
}

void AudioDriver::set_singleton() {
	singleton = this;
}

void AudioDriver::audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time) {
	if (p_update_mix_time) {
		update_mix_time(p_frames);
	}
	if (AudioServer::singleton) {
		AudioServer::singleton->_driver_process(p_frames, p_buffer);
	}
}

void AudioDriver::update_mix_time(int p_frames) {
	mixed_frames += int64_t(p_frames);
	if (OS::get_singleton()) {
		last_mix_time_usec = OS::get_singleton()->get_ticks_usec();
	}
}

double AudioDriver::get_mix_time() const {
	double elapsed = double(OS::get_singleton()->get_ticks_usec() - last_mix_time_usec) * 0.000001;
	double total = double(mixed_frames) / double(get_mix_rate());
	return elapsed + total;
}

void AudioDriver::input_buffer_init(int p_driver_buffer_frames) {
	const int samples_per_frame = 8;
	FAIL_IF(input_buffer.resize(samples_per_frame * p_driver_buffer_frames) != OK);
	input_position = 0;
	input_fill = 0;
}

void AudioDriver::input_buffer_write(int32_t p_sample) {
	if (input_position < input_buffer.size()) {
		input_buffer.ptrw()[input_position++] = p_sample;
		if (input_position >= input_buffer.size()) {
			input_position = 0;
		}
		if (input_fill < input_buffer.size()) {
			input_fill++;
		}
	} else {
		REPORT_WARNING("input_buffer_write: Invalid input_position=" + itos(input_position) + " input_buffer.size()=" + itos(input_buffer.size()));
	}
}

AudioDriver::SpeakerMode AudioDriver::get_speaker_mode_by_total_channels(int p_channels) const {
	switch (p_channels) {
		case 4:
			return SPEAKER_SURROUND_31;
		case 6:
			return SPEAKER_SURROUND_51;
		case 8:
			return SPEAKER_SURROUND_71;
	}
	return SPEAKER_MODE_STEREO;
}

int AudioDriver::get_total_channels_by_speaker_mode(SpeakerMode p_mode) const {
	switch (p_mode) {
		case SPEAKER_MODE_STEREO:
			return 2;
		case SPEAKER_SURROUND_31:
			return 4;
		case SPEAKER_SURROUND_51:
			return 6;
		case SPEAKER_SURROUND_71:
			return 8;
	}
	FAIL_NOW_V(2);
}

Array AudioDriver::get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

String AudioDriver::get_device() {
	return "Default";
}

String AudioDriver::capture_get_device() {
	return "Default";
}

Array AudioDriver::capture_get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

// The silent fallback, registered from the start and always last.
static AudioDriverDummy dummy_driver;

AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS] = { &dummy_driver };
int AudioDriverManager::driver_count = 1;

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	FAIL_IF(driver_count >= MAX_DRIVERS);
	// The silent driver moves up one place and stays last.
	drivers[driver_count] = drivers[driver_count - 1];
	drivers[driver_count - 1] = p_driver;
	driver_count++;
}

int AudioDriverManager::get_driver_count() {
	return driver_count;
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

void AudioDriverManager::initialize(int p_driver) {
	GLOBAL_DEF_RST("audio/enable_audio_input", false);

	int failed = -1;
	if (p_driver >= 0 && p_driver < driver_count) {
		if (drivers[p_driver]->init() == OK) {
			drivers[p_driver]->set_singleton();
			return;
		}
		failed = p_driver;
	}
	for (int i = 0; i < driver_count; i++) {
		if (i != failed && drivers[i]->init() == OK) {
			drivers[i]->set_singleton();
			break;
		}
	}
	AudioDriver *current = AudioDriver::get_singleton();
	if (driver_count > 1 && current && strcmp(current->get_name(), "Dummy") == 0) {
		REPORT_WARNING("All audio drivers failed, falling back to the dummy driver.");
	}
}

// --- The server ---

AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

int AudioServer::get_channel_count() const {
	switch (get_speaker_mode()) {
		case SPEAKER_MODE_STEREO:
			return 1;
		case SPEAKER_SURROUND_31:
			return 2;
		case SPEAKER_SURROUND_51:
			return 3;
		case SPEAKER_SURROUND_71:
			return 4;
	}
	FAIL_NOW_V(1);
}

// Null (after a report) when the bus's channels cannot be had.
AudioServer::Bus *AudioServer::_make_bus(const StringName &p_name) {
	Bus *bus = memnew(Bus);
	bus->name = p_name;
	bool had = bus->channels.resize(channel_count) == OK;
	for (int j = 0; had && j < channel_count; j++) {
		had = bus->channels.ptrw()[j].mix_buffer.resize(mix_buffer_size) == OK;
	}
	if (!had) {
		memdelete(bus);
		return nullptr;
	}
	return bus;
}

void AudioServer::_delete_bus(Bus *p_bus) {
	memdelete(p_bus);
}

// Takes bus p_bus's name out of the map before the bus goes or is renamed.
// A layout may hold two buses of one name, the map naming the later; when
// the mapped one leaves, the name passes to the last other bus among the
// first p_live_count that still bears it, so sends and players keep it.
void AudioServer::_unmap_bus(int p_bus, int p_live_count) {
	const StringName name = buses[p_bus]->name;
	Map<StringName, Bus *>::Element *E = bus_by_name.find(name);
	if (!E || E->get() != buses[p_bus]) {
		return;
	}
	bus_by_name.erase(E);
	for (int i = p_live_count - 1; i >= 0; i--) {
		if (i != p_bus && buses[i]->name == name) {
			bus_by_name[name] = buses[i];
			return;
		}
	}
}

StringName AudioServer::_new_bus_name(int p_test_count) const {
	String attempt = "New Bus";
	int attempts = 1;
	while (true) {
		bool name_free = true;
		for (int j = 0; j < p_test_count; j++) {
			if (buses[j]->name == StringName(attempt)) {
				name_free = false;
				break;
			}
		}
		if (name_free) {
			return attempt;
		}
		attempts++;
		attempt = "New Bus " + itos(attempts);
	}
}

void AudioServer::init_channels_and_buffers() {
	channel_count = get_channel_count();
	FAIL_IF(effect_scratch_buffers.resize(channel_count) != OK);
	for (int i = 0; i < channel_count; i++) {
		FAIL_IF(effect_scratch_buffers.ptrw()[i].resize(mix_buffer_size) != OK);
	}
	for (int i = 0; i < buses.size(); i++) {
		Bus *bus = buses[i];
		int old_channels = bus->channels.size();
		FAIL_IF(bus->channels.resize(channel_count) != OK);
		for (int j = 0; j < channel_count; j++) {
			FAIL_IF(bus->channels.ptrw()[j].mix_buffer.resize(mix_buffer_size) != OK);
		}
		// New channel pairs need their effect instances before the next step.
		if (channel_count > old_channels && bus->effects.size()) {
			_update_bus_effects(i);
		}
	}
}

void AudioServer::init() {
	channel_disable_threshold_db = GLOBAL_DEF_RST("audio/channel_disable_threshold_db", double(AUDIO_CHANNEL_DISABLE_THRESHOLD_DB));
	// No number is above or below a NaN level, so every channel would count
	// as silent and be cut while loud; an infinite one cuts all or none.
	if (!std::isfinite(channel_disable_threshold_db)) {
		REPORT_WARNING("Setting \"audio/channel_disable_threshold_db\" is not a finite number; the default " + itos(AUDIO_CHANNEL_DISABLE_THRESHOLD_DB) + " is used.");
		channel_disable_threshold_db = AUDIO_CHANNEL_DISABLE_THRESHOLD_DB;
	}
	float disable_time = GLOBAL_DEF_RST("audio/channel_disable_time", 2.0);
	float disable_frames = disable_time * float(AudioDriver::get_singleton() ? AudioDriver::get_singleton()->get_mix_rate() : 44100);
	// The setting is the user's to fill: below 0 or no number is 0, and a
	// time past what the count holds keeps silent channels on. Converted as
	// it came, either would be undefined.
	if (!(disable_frames > 0.0f)) {
		channel_disable_frame_count = 0;
	} else if (disable_frames >= 4294967296.0f) {
		channel_disable_frame_count = UINT32_MAX;
	} else {
		channel_disable_frame_count = uint32_t(disable_frames);
	}
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("audio/channel_disable_time", PropertyInfo(Variant::REAL, "audio/channel_disable_time", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}

	// One mix step; the driver's buffer size is met by slicing and joining.
	mix_buffer_size = 1024;

	init_channels_and_buffers();

	set_bus_count(1);
	set_bus_name(0, "Master");

	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->start();
	}

	GLOBAL_DEF_RST("audio/video_delay_compensation_ms", 0);
}

void AudioServer::finish() {
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
	// A recording still running ends here, its IO thread joined, even when a
	// game still holds the effect: no thread of the audio server outlives it.
	for (int i = 0; i < buses.size(); i++) {
		for (int j = 0; j < buses[i]->effects.size(); j++) {
			Ref<AudioEffect> effect = buses[i]->effects[j].effect;
			if (AudioEffectRecord *record = Object::cast_to<AudioEffectRecord>(effect.ptr())) {
				record->ensure_thread_stopped();
			}
		}
	}
	for (int i = 0; i < buses.size(); i++) {
		_delete_bus(buses[i]);
	}
	buses.clear();
}

void AudioServer::update() {
	// Walked under the lock, as the set changes under it from any thread.
	lock();
	for (Set<CallbackItem>::Element *E = update_callbacks.front(); E; E = E->next()) {
		E->get().callback(E->get().userdata);
	}
	unlock();
}

// Start-up chooses a driver before the server exists; without one (a server
// made on its own) the server mixes in stereo at 44100 Hz, its tables
// guarded by a lock of its own, as nodes on several threads still add and
// remove their callbacks.
static std::recursive_mutex &_driverless_lock() {
	// Never destroyed: players may be freed after the statics at exit.
	static std::recursive_mutex *mutex = new std::recursive_mutex;
	return *mutex;
}

void AudioServer::lock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->lock();
	} else {
		_driverless_lock().lock();
	}
}

void AudioServer::unlock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->unlock();
	} else {
		_driverless_lock().unlock();
	}
}

AudioServer::SpeakerMode AudioServer::get_speaker_mode() const {
	if (!AudioDriver::get_singleton()) {
		return SPEAKER_MODE_STEREO;
	}
	return AudioServer::SpeakerMode(AudioDriver::get_singleton()->get_speaker_mode());
}

float AudioServer::get_mix_rate() const {
	if (!AudioDriver::get_singleton()) {
		return 44100;
	}
	return float(AudioDriver::get_singleton()->get_mix_rate());
}

// --- Mixing ---

// Float to the driver's 32-bit samples: 20 bits of resolution shifted up, so
// full scale is +-2147481600. NaN, which no clamp stops, becomes silence.
static inline int32_t _sample_to_driver(float p_sample) {
	if (!(p_sample == p_sample)) {
		return 0;
	}
	float x = p_sample < -1.0f ? -1.0f : (p_sample > 1.0f ? 1.0f : p_sample);
	return int32_t(x * 1048575.0f) * 2048;
}

void AudioServer::_driver_process(int p_frames, int32_t *p_buffer) {
#if defined(__SSE__) || defined(__x86_64__) || defined(__i386__)
	// Denormals in effect tails and filters cost hundreds of cycles each on
	// x86; the mixing thread flushes them to zero.
	_mm_setcsr(_mm_getcsr() | 0x8040);
#endif
	if (channel_count != get_channel_count()) {
		init_channels_and_buffers();
	}

	int todo = p_frames;
	while (todo) {
		if (pending_frames == 0) {
			_mix_step();
		}
		int to_copy = MIN(pending_frames, todo);
		int from = int(mix_buffer_size) - pending_frames;
		int to = p_frames - todo;

		Bus *master = buses[0];
		int cs = master->channels.size();
		for (int k = 0; k < cs; k++) {
			const Bus::Channel &channel = master->channels[k];
			int32_t *dest = &p_buffer[to * (cs * 2) + (k * 2)];
			if (channel.active) {
				const AudioFrame *buf = channel.mix_buffer.ptr();
				for (int j = 0; j < to_copy; j++) {
					dest[j * (cs * 2) + 0] = _sample_to_driver(buf[from + j].l);
					dest[j * (cs * 2) + 1] = _sample_to_driver(buf[from + j].r);
				}
			} else {
				for (int j = 0; j < to_copy; j++) {
					dest[j * (cs * 2) + 0] = 0;
					dest[j * (cs * 2) + 1] = 0;
				}
			}
		}
		todo -= to_copy;
		pending_frames -= to_copy;
	}

	if (OS::get_singleton()) {
		uint64_t now = OS::get_singleton()->get_ticks_usec();
		output_latency.store(float(now - last_driver_process_usec) * 0.000001f, std::memory_order_relaxed);
		last_driver_process_usec = now;
	}
}

StringName AudioServer::_get_send(const Bus *p_bus) const {
	MutexLock guard(send_mutex);
	return p_bus->send;
}

int AudioServer::_send_target(const Bus *p_bus) const {
	if (p_bus == buses[0]) {
		return -1;
	}
	StringName send = _get_send(p_bus);
	const Map<StringName, Bus *>::Element *E = bus_by_name.find(send);
	if (E && E->get()->cached_index < p_bus->cached_index) {
		return E->get()->cached_index;
	}
	return 0;
}

// What producers and sends wrote, and what each effect made, is held in range
// before an effect reads it (the output's conversion needs no hold). A sample that is no number (a script's
// generator) would stay in every filter, delay and reverb that kept it and
// silence the bus for good, and so would one near the float limit (a
// generator's, one a bus volume of some 760 dB made, or a chain of gains'),
// which their sums overflow. No number is silence; past 120 dB over full
// scale, which no bus volume in use brings back to the output, a sample is
// clipped.
static const float MIX_SAMPLE_LIMIT = 1048576.0f;

static inline float _sample_in_range(float p_sample) {
	if (!std::isfinite(p_sample)) {
		return 0;
	}
	return p_sample < -MIX_SAMPLE_LIMIT ? -MIX_SAMPLE_LIMIT : (p_sample > MIX_SAMPLE_LIMIT ? MIX_SAMPLE_LIMIT : p_sample);
}

static void _hold_in_range(AudioFrame *p_frames, uint32_t p_count) {
	for (uint32_t i = 0; i < p_count; i++) {
		p_frames[i].l = _sample_in_range(p_frames[i].l);
		p_frames[i].r = _sample_in_range(p_frames[i].r);
	}
}

void AudioServer::_mix_step() {
	bool solo_mode = false;

	for (int i = 0; i < buses.size(); i++) {
		Bus *bus = buses[i];
		bus->cached_index = i;
		for (int k = 0; k < bus->channels.size(); k++) {
			bus->channels.ptrw()[k].written = false;
		}
		if (!bus->solo.load(std::memory_order_relaxed)) {
			bus->in_solo_chain = false;
			continue;
		}
		solo_mode = true;
		bus->in_solo_chain = true;
		// Everything on the soloed bus's way to the master stays audible.
		Bus *current = bus;
		while (current != buses[0]) {
			int target = _send_target(current);
			current = buses[target < 0 ? 0 : target];
			current->in_solo_chain = true;
		}
	}

	for (Set<CallbackItem>::Element *E = callbacks.front(); E; E = E->next()) {
		E->get().callback(E->get().userdata);
	}

	for (int i = buses.size() - 1; i >= 0; i--) {
		Bus *bus = buses[i];
		Bus::Channel *channels = bus->channels.ptrw();
		// The channels (a speaker mode's few) whose buffer holds samples not
		// yet held in range: held only when an effect is about to read them,
		// so a bus without effects never walks its buffers for it.
		uint32_t unheld = 0;

		for (int k = 0; k < bus->channels.size(); k++) {
			if (channels[k].active && !channels[k].written) {
				AudioFrame *buf = channels[k].mix_buffer.ptrw();
				for (uint32_t j = 0; j < mix_buffer_size; j++) {
					buf[j] = AudioFrame(0, 0);
				}
			} else if (channels[k].written) {
				unheld |= 1u << k;
			}
		}

		if (!bus->bypass_effects.load(std::memory_order_relaxed)) {
			for (int j = 0; j < bus->effects.size(); j++) {
				if (!bus->effects[j].enabled) {
					continue;
				}
				for (int k = 0; k < bus->channels.size(); k++) {
					Bus::Channel &channel = channels[k];
					if (j >= channel.effect_instances.size() || channel.effect_instances[j].is_null()) {
						continue;
					}
					AudioEffectInstance *instance = const_cast<AudioEffectInstance *>(channel.effect_instances[j].ptr());
					if (!(channel.active || instance->process_silence())) {
						continue;
					}
					if (unheld & (1u << k)) {
						_hold_in_range(channel.mix_buffer.ptrw(), mix_buffer_size);
					}
					Vector<AudioFrame> &scratch = effect_scratch_buffers.ptrw()[k];
					instance->process(channel.mix_buffer.ptr(), scratch.ptrw(), mix_buffer_size);
					// The output becomes the channel's buffer; no copy. Each
					// effect stays finite, but a chain of gains can still
					// overflow: the next effect holds what this one made.
					Vector<AudioFrame> swapped = channel.mix_buffer;
					channel.mix_buffer = scratch;
					scratch = swapped;
					unheld |= 1u << k;
				}
			}
		}

		int send_target = _send_target(bus);

		// Converted once per step, not per frame. A NaN volume is silence, and
		// so is one past about 770 dB, whose gain overflows to inf: sends and
		// effects downstream would see inf (and NaN from inf - inf) for good.
		float volume_db = bus->volume_db.load(std::memory_order_relaxed);
		float bus_gain = Math::db2linear(volume_db);
		if (!std::isfinite(bus_gain)) {
			bus_gain = 0;
		}
		if (solo_mode) {
			if (!bus->in_solo_chain) {
				bus_gain = 0;
			}
		} else if (bus->mute.load(std::memory_order_relaxed)) {
			bus_gain = 0;
		}
		float threshold = Math::db2linear(channel_disable_threshold_db);

		for (int k = 0; k < bus->channels.size(); k++) {
			Bus::Channel &channel = channels[k];
			if (!channel.active) {
				continue;
			}
			AudioFrame *buf = channel.mix_buffer.ptrw();
			AudioFrame peak;
			for (uint32_t j = 0; j < mix_buffer_size; j++) {
				buf[j] *= bus_gain;
				float l = std::fabs(buf[j].l);
				float r = std::fabs(buf[j].r);
				if (l > peak.l) {
					peak.l = l;
				}
				if (r > peak.r) {
					peak.r = r;
				}
			}
			channel.peak_volume_db = AudioFrame(Math::linear2db(peak.l + 0.0000000001f), Math::linear2db(peak.r + 0.0000000001f));

			if (!channel.written) {
				if (MAX(peak.l, peak.r) > threshold) {
					channel.last_audible_mix = mix_frame_count;
				} else if (mix_frame_count - channel.last_audible_mix > channel_disable_frame_count) {
					channel.active = false;
					continue;
				}
			}

			if (send_target >= 0) {
				AudioFrame *target = thread_get_channel_mix_buffer(send_target, k);
				for (uint32_t j = 0; j < mix_buffer_size; j++) {
					target[j] += buf[j];
				}
			}
		}
	}

	mix_frame_count += mix_buffer_size;
	pending_frames = mix_buffer_size;
}

int AudioServer::thread_find_bus_index(const StringName &p_name) {
	const Map<StringName, Bus *>::Element *E = bus_by_name.find(p_name);
	if (E) {
		return E->get()->cached_index;
	}
	return 0;
}

bool AudioServer::thread_has_channel_mix_buffer(int p_bus, int p_buffer) const {
	if (p_bus < 0 || p_bus >= buses.size()) {
		return false;
	}
	return p_buffer >= 0 && p_buffer < buses[p_bus]->channels.size();
}

AudioFrame *AudioServer::thread_get_channel_mix_buffer(int p_bus, int p_buffer) {
	FAIL_INDEX_V(p_bus, buses.size(), nullptr);
	FAIL_INDEX_V(p_buffer, buses[p_bus]->channels.size(), nullptr);

	Bus::Channel &channel = buses[p_bus]->channels.ptrw()[p_buffer];
	AudioFrame *data = channel.mix_buffer.ptrw();
	if (!channel.written) {
		for (uint32_t i = 0; i < mix_buffer_size; i++) {
			data[i] = AudioFrame(0, 0);
		}
		channel.written = true;
		channel.active = true;
		channel.last_audible_mix = mix_frame_count;
	}
	return data;
}

// --- Buses ---

void AudioServer::set_bus_count(int p_count) {
	FAIL_IF(p_count < 1);
	// The bound spelled out so that the report names the number itself.
	static_assert(MAX_BUSES == 256, "set_bus_count's bound is MAX_BUSES");
	FAIL_INDEX(p_count, 256);

	lock();
	int cb = buses.size();
	if (p_count < buses.size()) {
		for (int i = p_count; i < buses.size(); i++) {
			_unmap_bus(i, p_count);
			_delete_bus(buses[i]);
		}
	}
	if (p_count < cb) {
		buses.resize_shrink(p_count);
	} else if (buses.resize(p_count) != OK) {
		unlock();
		return;
	}
	for (int i = cb; i < buses.size(); i++) {
		Bus *bus = _make_bus(_new_bus_name(i));
		if (!bus) {
			buses.resize_shrink(i); // The buses made so far.
			break;
		}
		bus->cached_index = i;
		if (i > 0) {
			bus->send = "Master";
		}
		bus_by_name[bus->name] = bus;
		buses.ptrw()[i] = bus;
	}
	unlock();

	emit_signal("bus_layout_changed");
}

int AudioServer::get_bus_count() const {
	return buses.size();
}

void AudioServer::set_bus_name(int p_bus, const String &p_name) {
	FAIL_INDEX(p_bus, buses.size());
	if (p_bus == 0 && p_name != "Master") {
		return; // The master keeps its name.
	}

	lock();
	if (buses[p_bus]->name == StringName(p_name)) {
		unlock();
		return;
	}
	String attempt = p_name;
	int attempts = 1;
	while (true) {
		bool name_free = true;
		for (int i = 0; i < buses.size(); i++) {
			if (buses[i]->name == StringName(attempt)) {
				name_free = false;
				break;
			}
		}
		if (name_free) {
			break;
		}
		attempts++;
		attempt = p_name + " " + itos(attempts);
	}
	_unmap_bus(p_bus, buses.size());
	buses[p_bus]->name = attempt;
	bus_by_name[attempt] = buses[p_bus];
	unlock();

	emit_signal("bus_layout_changed");
}

String AudioServer::get_bus_name(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), String());
	return buses[p_bus]->name;
}

int AudioServer::get_bus_index(const StringName &p_bus_name) const {
	for (int i = 0; i < buses.size(); ++i) {
		if (buses[i]->name == p_bus_name) {
			return i;
		}
	}
	return -1;
}

int AudioServer::get_bus_channels(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->channels.size();
}

void AudioServer::remove_bus(int p_index) {
	FAIL_INDEX(p_index, buses.size());
	FAIL_IF(p_index == 0);

	lock();
	_unmap_bus(p_index, buses.size());
	_delete_bus(buses[p_index]);
	buses.remove(p_index);
	unlock();

	emit_signal("bus_layout_changed");
}

void AudioServer::add_bus(int p_pos) {
	if (p_pos >= buses.size()) {
		p_pos = -1;
	} else if (p_pos == 0) {
		p_pos = buses.size() > 1 ? 1 : -1;
	} else if (p_pos < -1) {
		// The report names the position as the script interface does.
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_pos, buses.size() + 1, "p_pos", "size() + 1");
		return;
	}

	// No more than a layout keeps (see MAX_BUSES).
	FAIL_IF(buses.size() >= MAX_BUSES);

	StringName name = _new_bus_name(buses.size());

	lock();
	Bus *bus = _make_bus(name);
	if (!bus) {
		unlock();
		return;
	}
	bus->cached_index = p_pos == -1 ? buses.size() : p_pos;
	bus_by_name[name] = bus;
	if (p_pos == -1) {
		buses.push_back(bus);
	} else {
		buses.insert(p_pos, bus);
	}
	unlock();

	emit_signal("bus_layout_changed");
}

void AudioServer::move_bus(int p_bus, int p_to_pos) {
	FAIL_IF(p_bus < 1 || p_bus >= buses.size());
	FAIL_IF(p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()));

	if (p_bus == p_to_pos) {
		return;
	}

	lock();
	Bus *bus = buses[p_bus];
	buses.remove(p_bus);
	if (p_to_pos == -1) {
		buses.push_back(bus);
	} else if (p_to_pos < p_bus) {
		buses.insert(p_to_pos, bus);
	} else {
		buses.insert(p_to_pos - 1, bus);
	}
	unlock();

	emit_signal("bus_layout_changed");
}

void AudioServer::set_bus_volume_db(int p_bus, float p_volume_db) {
	FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->volume_db.store(p_volume_db, std::memory_order_relaxed);
}

float AudioServer::get_bus_volume_db(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->volume_db.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_send(int p_bus, const StringName &p_send) {
	FAIL_INDEX(p_bus, buses.size());
	MutexLock guard(send_mutex);
	buses[p_bus]->send = p_send;
}

StringName AudioServer::get_bus_send(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), StringName());
	return _get_send(buses[p_bus]);
}

void AudioServer::set_bus_solo(int p_bus, bool p_enable) {
	FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->solo.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_solo(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->solo.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_mute(int p_bus, bool p_enable) {
	FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->mute.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_mute(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->mute.load(std::memory_order_relaxed);
}

void AudioServer::set_bus_bypass_effects(int p_bus, bool p_enable) {
	FAIL_INDEX(p_bus, buses.size());
	buses[p_bus]->bypass_effects.store(p_enable, std::memory_order_relaxed);
}

bool AudioServer::is_bus_bypassing_effects(int p_bus) const {
	FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->bypass_effects.load(std::memory_order_relaxed);
}

void AudioServer::_update_bus_effects(int p_bus) {
	Bus *bus = buses[p_bus];
	for (int i = 0; i < bus->channels.size(); i++) {
		Bus::Channel &channel = bus->channels.ptrw()[i];
		FAIL_IF(channel.effect_instances.resize(bus->effects.size()) != OK);
		for (int j = 0; j < bus->effects.size(); j++) {
			Ref<AudioEffectInstance> fx = bus->effects.ptrw()[j].effect->instance();
			if (AudioEffectCompressorInstance *compressor = Object::cast_to<AudioEffectCompressorInstance>(fx.ptr())) {
				compressor->channel_index = i;
			}
			channel.effect_instances.ptrw()[j] = fx;
		}
	}
}

void AudioServer::add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos) {
	FAIL_IF(p_effect.is_null());
	FAIL_INDEX(p_bus, buses.size());
	FAIL_IF(buses[p_bus]->effects.size() >= MAX_EFFECTS_PER_BUS);

	lock();
	Bus::Effect fx;
	fx.effect = p_effect;
	fx.enabled = true;
	Bus *bus = buses[p_bus];
	if (p_at_pos >= bus->effects.size() || p_at_pos < 0) {
		bus->effects.push_back(fx);
	} else {
		bus->effects.insert(p_at_pos, fx);
	}
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::remove_bus_effect(int p_bus, int p_effect) {
	FAIL_INDEX(p_bus, buses.size());

	lock();
	buses[p_bus]->effects.remove(p_effect);
	_update_bus_effects(p_bus);
	unlock();
}

int AudioServer::get_bus_effect_count(int p_bus) {
	FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->effects.size();
}

Ref<AudioEffectInstance> AudioServer::get_bus_effect_instance(int p_bus, int p_effect, int p_channel) {
	FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffectInstance>());
	FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), Ref<AudioEffectInstance>());
	FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), Ref<AudioEffectInstance>());
	return buses[p_bus]->channels[p_channel].effect_instances[p_effect];
}

Ref<AudioEffect> AudioServer::get_bus_effect(int p_bus, int p_effect) {
	FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffect>());
	FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), Ref<AudioEffect>());
	return buses[p_bus]->effects[p_effect].effect;
}

void AudioServer::swap_bus_effects(int p_bus, int p_effect, int p_by_effect) {
	FAIL_INDEX(p_bus, buses.size());
	FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	FAIL_INDEX(p_by_effect, buses[p_bus]->effects.size());

	lock();
	Bus::Effect *effects = buses[p_bus]->effects.ptrw();
	Bus::Effect held = effects[p_effect];
	effects[p_effect] = effects[p_by_effect];
	effects[p_by_effect] = held;
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled) {
	FAIL_INDEX(p_bus, buses.size());
	FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	buses[p_bus]->effects.ptrw()[p_effect].enabled = p_enabled;
}

bool AudioServer::is_bus_effect_enabled(int p_bus, int p_effect) const {
	FAIL_INDEX_V(p_bus, buses.size(), false);
	FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), false);
	return buses[p_bus]->effects[p_effect].enabled;
}

float AudioServer::get_bus_peak_volume_left_db(int p_bus, int p_channel) const {
	FAIL_INDEX_V(p_bus, buses.size(), 0);
	FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_volume_db.l;
}

float AudioServer::get_bus_peak_volume_right_db(int p_bus, int p_channel) const {
	FAIL_INDEX_V(p_bus, buses.size(), 0);
	FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_volume_db.r;
}

bool AudioServer::is_bus_channel_active(int p_bus, int p_channel) const {
	FAIL_INDEX_V(p_bus, buses.size(), false);
	FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), false);
	return buses[p_bus]->channels[p_channel].active;
}

// --- Callbacks and audio data ---

void AudioServer::add_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	CallbackItem ci = { p_callback, p_userdata };
	callbacks.insert(ci);
	unlock();
}

void AudioServer::remove_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	CallbackItem ci = { p_callback, p_userdata };
	callbacks.erase(ci);
	unlock();
}

void AudioServer::add_update_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	CallbackItem ci = { p_callback, p_userdata };
	update_callbacks.insert(ci);
	unlock();
}

void AudioServer::remove_update_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	CallbackItem ci = { p_callback, p_userdata };
	update_callbacks.erase(ci);
	unlock();
}

void *AudioServer::audio_data_alloc(uint32_t p_bytes, const uint8_t *p_source) {
	void *ad = Memory::alloc_static(p_bytes);
	FAIL_NULL_V(ad, nullptr);
	if (p_source) {
		memcpy(ad, p_source, p_bytes);
	}
	MutexLock guard(audio_data_mutex);
	audio_data_blocks[ad] = p_bytes;
	audio_data_total_memory += p_bytes;
	audio_data_max_memory = MAX(audio_data_total_memory, audio_data_max_memory);
	return ad;
}

void AudioServer::audio_data_free(void *p_data) {
	{
		MutexLock guard(audio_data_mutex);
		Map<void *, uint32_t>::Element *E = audio_data_blocks.find(p_data);
		if (E) {
			audio_data_total_memory -= E->get();
			audio_data_blocks.erase(E);
			Memory::free_static(p_data);
			return;
		}
	}
	FAIL_NOW();
}

size_t AudioServer::audio_data_get_total_memory_usage() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_total_memory;
}

size_t AudioServer::audio_data_get_max_memory_usage() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_max_memory;
}

// --- Devices ---

Array AudioServer::get_device_list() {
	return AudioDriver::get_singleton()->get_device_list();
}

String AudioServer::get_device() {
	return AudioDriver::get_singleton()->get_device();
}

void AudioServer::set_device(String p_device) {
	AudioDriver::get_singleton()->set_device(p_device);
}

Array AudioServer::capture_get_device_list() {
	return AudioDriver::get_singleton()->capture_get_device_list();
}

String AudioServer::capture_get_device() {
	return AudioDriver::get_singleton()->capture_get_device();
}

void AudioServer::capture_set_device(const String &p_name) {
	AudioDriver::get_singleton()->capture_set_device(p_name);
}

// --- Layouts ---

Ref<AudioBusLayout> AudioServer::generate_bus_layout() const {
	Ref<AudioBusLayout> state;
	state.instance();
	FAIL_IF_V(state->buses.resize(buses.size()) != OK, Ref<AudioBusLayout>());
	for (int i = 0; i < buses.size(); i++) {
		AudioBusLayout::Bus &out = state->buses.ptrw()[i];
		const Bus *bus = buses[i];
		out.name = bus->name;
		out.send = _get_send(bus);
		out.mute = bus->mute.load(std::memory_order_relaxed);
		out.solo = bus->solo.load(std::memory_order_relaxed);
		out.bypass_effects = bus->bypass_effects.load(std::memory_order_relaxed);
		out.volume_db = bus->volume_db.load(std::memory_order_relaxed);
		for (int j = 0; j < bus->effects.size(); j++) {
			AudioBusLayout::Bus::Effect fx;
			fx.effect = bus->effects[j].effect;
			fx.enabled = bus->effects[j].enabled;
			out.effects.push_back(fx);
		}
	}
	return state;
}

void AudioServer::set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout) {
	FAIL_IF(p_bus_layout.is_null() || p_bus_layout->buses.size() == 0);
	// The property interface refuses more, but a layout built in code is
	// held to the same limit as set_bus_count.
	FAIL_INDEX(p_bus_layout->buses.size() - 1, int(MAX_BUSES));

	lock();
	// The list of the new count first: without it the buses stay as they were.
	Vector<Bus *> made;
	if (made.resize(p_bus_layout->buses.size()) != OK) {
		unlock();
		return;
	}
	for (int i = 0; i < buses.size(); i++) {
		_delete_bus(buses[i]);
	}
	buses = made;
	made.clear(); // The list is the server's alone, written below without a copy.
	bus_by_name.clear();
	// What the instances placed so far hold, told by each effect before any
	// instance is made; never above the budget.
	uint64_t effect_bytes = 0;
	for (int i = 0; i < p_bus_layout->buses.size(); i++) {
		const AudioBusLayout::Bus &in = p_bus_layout->buses[i];
		Bus *bus = _make_bus(i == 0 ? StringName("Master") : in.name);
		if (!bus) {
			buses.resize_shrink(i); // The buses made so far.
			break;
		}
		if (i != 0) {
			bus->send = in.send;
		}
		bus->solo = in.solo;
		bus->mute = in.mute;
		bus->bypass_effects = in.bypass_effects;
		bus->volume_db = in.volume_db;
		bus->cached_index = i;
		for (int j = 0; j < in.effects.size(); j++) {
			const Ref<AudioEffect> &effect = in.effects[j].effect;
			if (effect.is_null()) {
				continue;
			}
			const uint64_t bytes = uint64_t(bus->channels.size()) * effect->get_instance_bytes();
			if (bytes > BUS_LAYOUT_EFFECT_BYTES_MAX - effect_bytes) {
				const String layout = p_bus_layout->get_path().empty() ? String("A bus layout") : "Bus layout " + p_bus_layout->get_path();
				REPORT_ERROR(layout + ": effect " + itos(j) + " (" + effect->get_class() + ") of bus \"" + String(bus->name) + "\" left out: the layout's effects would hold more than " + itos(int64_t(BUS_LAYOUT_EFFECT_BYTES_MAX >> 20)) + " MiB.");
				continue;
			}
			effect_bytes += bytes;
			Bus::Effect fx;
			fx.effect = effect;
			fx.enabled = in.effects[j].enabled;
			bus->effects.push_back(fx);
		}
		bus_by_name[bus->name] = bus;
		buses.ptrw()[i] = bus;
		_update_bus_effects(i);
	}
	unlock();
}

void AudioServer::load_default_bus_layout() {
	const String path = "res://default_bus_layout.tres";
	if (!ResourceLoader::exists(path)) {
		return;
	}
	Ref<AudioBusLayout> default_layout = ResourceLoader::load(path);
	if (default_layout.is_valid()) {
		set_bus_layout(default_layout);
	}
}

void AudioServer::_bind_methods() {
	ClassDB::bind_method("set_bus_count", &AudioServer::set_bus_count);
	ClassDB::bind_method("get_bus_count", &AudioServer::get_bus_count);
	ClassDB::bind_method("remove_bus", &AudioServer::remove_bus);
	ClassDB::bind_method("add_bus", &AudioServer::add_bus, -1);
	ClassDB::bind_method("move_bus", &AudioServer::move_bus);
	ClassDB::bind_method("set_bus_name", &AudioServer::set_bus_name);
	ClassDB::bind_method("get_bus_name", &AudioServer::get_bus_name);
	ClassDB::bind_method("get_bus_index", &AudioServer::get_bus_index);
	ClassDB::bind_method("get_bus_channels", &AudioServer::get_bus_channels);
	ClassDB::bind_method("set_bus_volume_db", &AudioServer::set_bus_volume_db);
	ClassDB::bind_method("get_bus_volume_db", &AudioServer::get_bus_volume_db);
	ClassDB::bind_method("set_bus_send", &AudioServer::set_bus_send);
	ClassDB::bind_method("get_bus_send", &AudioServer::get_bus_send);
	ClassDB::bind_method("set_bus_solo", &AudioServer::set_bus_solo);
	ClassDB::bind_method("is_bus_solo", &AudioServer::is_bus_solo);
	ClassDB::bind_method("set_bus_mute", &AudioServer::set_bus_mute);
	ClassDB::bind_method("is_bus_mute", &AudioServer::is_bus_mute);
	ClassDB::bind_method("set_bus_bypass_effects", &AudioServer::set_bus_bypass_effects);
	ClassDB::bind_method("is_bus_bypassing_effects", &AudioServer::is_bus_bypassing_effects);
	ClassDB::bind_method("add_bus_effect", &AudioServer::add_bus_effect, -1);
	ClassDB::bind_method("remove_bus_effect", &AudioServer::remove_bus_effect);
	ClassDB::bind_method("get_bus_effect_count", &AudioServer::get_bus_effect_count);
	ClassDB::bind_method("get_bus_effect", &AudioServer::get_bus_effect);
	ClassDB::bind_method("get_bus_effect_instance", &AudioServer::get_bus_effect_instance, 0);
	ClassDB::bind_method("swap_bus_effects", &AudioServer::swap_bus_effects);
	ClassDB::bind_method("set_bus_effect_enabled", &AudioServer::set_bus_effect_enabled);
	ClassDB::bind_method("is_bus_effect_enabled", &AudioServer::is_bus_effect_enabled);
	ClassDB::bind_method("get_bus_peak_volume_left_db", &AudioServer::get_bus_peak_volume_left_db);
	ClassDB::bind_method("get_bus_peak_volume_right_db", &AudioServer::get_bus_peak_volume_right_db);
	ClassDB::bind_method("lock", &AudioServer::lock);
	ClassDB::bind_method("unlock", &AudioServer::unlock);
	ClassDB::bind_method("get_speaker_mode", &AudioServer::get_speaker_mode);
	ClassDB::bind_method("get_mix_rate", &AudioServer::get_mix_rate);
	ClassDB::bind_method("get_device_list", &AudioServer::get_device_list);
	ClassDB::bind_method("get_device", &AudioServer::get_device);
	ClassDB::bind_method("set_device", &AudioServer::set_device);
	ClassDB::bind_method("capture_get_device_list", &AudioServer::capture_get_device_list);
	ClassDB::bind_method("capture_get_device", &AudioServer::capture_get_device);
	ClassDB::bind_method("capture_set_device", &AudioServer::capture_set_device);
	ClassDB::bind_method("set_bus_layout", &AudioServer::set_bus_layout);
	ClassDB::bind_method("generate_bus_layout", &AudioServer::generate_bus_layout);

	ADD_SIGNAL(MethodInfo("bus_layout_changed"));

	BIND_CONSTANT(SPEAKER_MODE_STEREO);
	BIND_CONSTANT(SPEAKER_SURROUND_31);
	BIND_CONSTANT(SPEAKER_SURROUND_51);
	BIND_CONSTANT(SPEAKER_SURROUND_71);
}

AudioServer::AudioServer() {
	singleton = this;
	audio_data_mutex = Mutex::create(true, "the audio server's data");
	send_mutex = Mutex::create(false);
}

AudioServer::~AudioServer() {
	if (audio_data_mutex) {
		memdelete(audio_data_mutex);
	}
	if (send_mutex) {
		memdelete(send_mutex);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
