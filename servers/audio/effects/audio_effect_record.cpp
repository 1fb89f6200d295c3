#include "servers/audio/effects/audio_effect_record.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "servers/audio/effects/resource_importer_wav.h"
#include "servers/audio_server.h"

#include <cmath>

// The sample resource the recordings become belongs to the scene layer;
// it is made by name through the class registry.
static const char *SAMPLE_CLASS = "AudioStreamSample";

void AudioEffectRecordInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i] = p_src_frames[i];
	}
	if (p_frame_count <= 0 || !capturing.load(std::memory_order_acquire)) {
		return;
	}

	uint32_t write_pos = io_write_pos.load(std::memory_order_relaxed);
	uint32_t read_pos = io_read_pos.load(std::memory_order_acquire);
	// Frames the IO thread has not moved yet would be overwritten: the
	// recording stops here rather than return damaged data as a success.
	if (uint64_t(write_pos - read_pos) + uint64_t(p_frame_count) > uint64_t(io_ring_mask) + 1) {
		overran.store(true, std::memory_order_release);
		capturing.store(false, std::memory_order_release);
		return;
	}
	for (int i = 0; i < p_frame_count; i++) {
		io_ring_write[(write_pos + i) & io_ring_mask] = p_src_frames[i];
	}
	io_write_pos.store(write_pos + p_frame_count, std::memory_order_release);
}

void AudioEffectRecordInstance::_io_store_buffer() {
	uint32_t write_pos = io_write_pos.load(std::memory_order_acquire);
	uint32_t read_pos = io_read_pos.load(std::memory_order_relaxed);
	if (write_pos == read_pos) {
		return;
	}
	{
		std::lock_guard<std::mutex> guard(recorded_lock);
		while (read_pos != write_pos) {
			const AudioFrame &f = io_ring[read_pos & io_ring_mask];
			recorded_samples.push_back(f.l);
			recorded_samples.push_back(f.r);
			read_pos++;
		}
	}
	io_read_pos.store(read_pos, std::memory_order_release);
}

void AudioEffectRecordInstance::_io_thread_process() {
	while (true) {
		// Checked before the drain, so all that was in the ring when the
		// stop was seen is kept; a ring overrun stops the capture too.
		bool stopping = !recording_wanted.load(std::memory_order_acquire) || !capturing.load(std::memory_order_acquire);
		if (stopping) {
			capturing.store(false, std::memory_order_release);
		}
		_io_store_buffer();
		if (stopping) {
			break;
		}
		OS::get_singleton()->delay_usec(IO_POLL_USEC);
	}
}

void AudioEffectRecordInstance::_thread_callback(void *p_instance) {
	// The instance outlives this thread: it joins the thread before it goes.
	AudioEffectRecordInstance *self = static_cast<AudioEffectRecordInstance *>(p_instance);
	self->_io_thread_process();
	self->io_thread_running.store(false, std::memory_order_release);
}

void AudioEffectRecordInstance::init() {
	// An instance has one IO thread at a time.
	finish();

	// The reset happens under the driver lock, so no block is being written
	// into the ring meanwhile.
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		server->lock();
	}
	io_write_pos.store(0, std::memory_order_relaxed);
	io_read_pos.store(0, std::memory_order_relaxed);
	overran.store(false, std::memory_order_relaxed);
	{
		std::lock_guard<std::mutex> guard(recorded_lock);
		recorded_samples.clear();
	}
	recording_wanted.store(true, std::memory_order_release);
	capturing.store(true, std::memory_order_release);
	io_thread_running.store(true, std::memory_order_release);
	if (server) {
		server->unlock();
	}

	std::lock_guard<std::mutex> guard(io_thread_lock);
	io_thread = Thread::create(_thread_callback, this);
	if (!io_thread) {
		capturing.store(false, std::memory_order_release);
		io_thread_running.store(false, std::memory_order_release);
		REPORT_ERROR("The recording's IO thread could not be started.");
	}
}

void AudioEffectRecordInstance::stop() {
	recording_wanted.store(false, std::memory_order_release);
}

void AudioEffectRecordInstance::finish() {
	std::lock_guard<std::mutex> guard(io_thread_lock);
	stop();
	if (io_thread) {
		Thread::wait_to_finish(io_thread);
		memdelete(io_thread);
		io_thread = nullptr;
	}
}

AudioEffectRecordInstance::~AudioEffectRecordInstance() {
	// Normally stopped and joined already; an instance let go while it
	// still records (a bus edit, the end of the audio server) waits here.
	finish();
}

uint32_t AudioEffectRecord::_ring_length() {
	return ring_length_above(int64_t(current_mix_rate() * AudioEffectRecordInstance::RING_SECONDS));
}

uint64_t AudioEffectRecord::get_instance_bytes() const {
	return sizeof(AudioEffectRecordInstance) + uint64_t(_ring_length()) * sizeof(AudioFrame);
}

Ref<AudioEffectInstance> AudioEffectRecord::instance() {
	if (!_instance_fits(get_instance_bytes())) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectRecordInstance> fx;
	fx.instance();
	const uint32_t length = _ring_length();
	FAIL_IF_V(fx->io_ring.resize(length) != OK, Ref<AudioEffectInstance>());
	fx->io_ring_write = fx->io_ring.ptrw();
	fx->io_ring_mask = length - 1;

	// Ends the recording of the previous active instance without waiting
	// here, under the audio driver lock: the instance joins its IO thread
	// when it is let go.
	recording_active.store(false, std::memory_order_release);
	if (active_instance.is_valid()) {
		active_instance->stop();
	}
	active_instance = fx;
	return fx;
}

void AudioEffectRecord::ensure_thread_stopped() {
	recording_active.store(false, std::memory_order_release);
	if (active_instance.is_valid()) {
		active_instance->finish();
	}
}

void AudioEffectRecord::set_recording_active(bool p_record) {
	if (!p_record) {
		recording_active.store(false, std::memory_order_release);
		if (active_instance.is_valid()) {
			active_instance->stop();
		}
		return;
	}
	if (active_instance.is_null()) {
		REPORT_WARNING("Recording should not be set as active before Tandu has initialized.");
		recording_active.store(false, std::memory_order_release);
		return;
	}
	ensure_thread_stopped();
	recording_active.store(true, std::memory_order_release);
	active_instance->init();
}

bool AudioEffectRecord::is_recording_active() const {
	// A recording the mixing thread stopped (its ring overran) is no longer
	// active.
	if (!recording_active.load(std::memory_order_acquire)) {
		return false;
	}
	return active_instance.is_null() || !active_instance->overran.load(std::memory_order_acquire);
}

void AudioEffectRecord::set_format(int p_format) {
	format = p_format;
}

int AudioEffectRecord::get_format() const {
	return format;
}

// Float to a signed integer of p_scale steps, truncated towards zero and
// clamped as a float first (a NaN is silence).
static int quantise(float p_value, float p_scale, int p_min, int p_max) {
	float v = p_value * p_scale;
	if (!(v >= float(p_min))) {
		return v != v ? 0 : p_min;
	}
	if (v > float(p_max)) {
		return p_max;
	}
	return int(v);
}

Ref<AudioStream> AudioEffectRecord::get_recording() const {
	Vector<float> data;
	if (active_instance.is_valid()) {
		std::lock_guard<std::mutex> guard(active_instance->recorded_lock);
		data = active_instance->recorded_samples;
		if (active_instance->overran.load(std::memory_order_acquire)) {
			REPORT_ERROR("The recording stopped early: the bus made frames faster than they were stored, so only those before were kept.");
		}
	}

	PoolVector<uint8_t> dst_data;
	const float *d = data.ptr();
	int size = data.size();
	switch (format) {
		case FORMAT_8_BITS: {
			FAIL_IF_V(dst_data.resize(size) != OK, Ref<AudioStream>());
			PoolVector<uint8_t>::Write w = dst_data.write();
			for (int i = 0; i < size; i++) {
				w[i] = uint8_t(int8_t(quantise(d[i], 128.0f, -128, 127)));
			}
		} break;
		case FORMAT_16_BITS: {
			FAIL_IF_V(dst_data.resize(size * 2) != OK, Ref<AudioStream>());
			PoolVector<uint8_t>::Write w = dst_data.write();
			for (int i = 0; i < size; i++) {
				int16_t v = int16_t(quantise(d[i], 32768.0f, -32768, 32767));
				w[i * 2] = uint8_t(uint16_t(v) & 0xff);
				w[i * 2 + 1] = uint8_t(uint16_t(v) >> 8);
			}
		} break;
		case FORMAT_IMA_ADPCM: {
			int frames = size / 2;
			Vector<float> left;
			Vector<float> right;
			FAIL_IF_V(left.resize(frames) != OK, Ref<AudioStream>());
			FAIL_IF_V(right.resize(frames) != OK, Ref<AudioStream>());
			for (int i = 0; i < frames; i++) {
				left.ptrw()[i] = d[i * 2];
				right.ptrw()[i] = d[i * 2 + 1];
			}
			PoolVector<uint8_t> bleft;
			PoolVector<uint8_t> bright;
			ResourceImporterWAV::_compress_ima_adpcm(left, bleft);
			ResourceImporterWAV::_compress_ima_adpcm(right, bright);
			int dl = bleft.size();
			FAIL_IF_V(dst_data.resize(dl * 2) != OK, Ref<AudioStream>());
			PoolVector<uint8_t>::Write w = dst_data.write();
			PoolVector<uint8_t>::Read rl = bleft.read();
			PoolVector<uint8_t>::Read rr = bright.read();
			for (int i = 0; i < dl; i++) {
				w[i * 2 + 0] = rl[i];
				w[i * 2 + 1] = rr[i];
			}
		} break;
		default:
			REPORT_ERROR("Format not implemented.");
			break;
	}

	Object *obj = ClassDB::instance(SAMPLE_CLASS);
	Ref<AudioStream> sample(Object::cast_to<AudioStream>(obj));
	FAIL_IF_V_MSG(sample.is_null(), sample, "The sample class is not registered.");
	obj->call("set_data", dst_data);
	obj->call("set_format", format.load());
	obj->call("set_mix_rate", int(current_mix_rate()));
	obj->call("set_loop_mode", 0);
	obj->call("set_loop_begin", 0);
	obj->call("set_loop_end", 0);
	obj->call("set_stereo", true);
	return sample;
}

AudioEffectRecord::~AudioEffectRecord() {
	// The active instance may outlive the effect (a bus still holds it); its
	// recording does not.
	ensure_thread_stopped();
}

void AudioEffectRecord::_bind_methods() {
	ClassDB::bind_method("set_recording_active", &AudioEffectRecord::set_recording_active);
	ClassDB::bind_method("is_recording_active", &AudioEffectRecord::is_recording_active);
	ClassDB::bind_method("set_format", &AudioEffectRecord::set_format);
	ClassDB::bind_method("get_format", &AudioEffectRecord::get_format);
	ClassDB::bind_method("get_recording", &AudioEffectRecord::get_recording);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_ENUM, "8-Bit,16-Bit,IMA-ADPCM"), "set_format", "get_format");
}
