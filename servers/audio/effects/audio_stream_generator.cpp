/*
 * Carries frames pushed by a script through a power-of-two ring to the resampler, filling with
 * silence when the ring runs short. instance_playback() sizes the ring from the stream's settings;
 * the push methods copy frames in and then publish the write index, while _mix_internal() copies
 * frames out and then publishes the read index. One slot stays free, so equal indices mean empty
 * and never full. clear_buffer() moves both indices and is therefore refused while playing.
 */
#include "servers/audio/effects/audio_stream_generator.h"

#include "core/class_db.h"

void AudioStreamGenerator::set_mix_rate(float p_mix_rate) {
	mix_rate = p_mix_rate;
}

float AudioStreamGenerator::get_mix_rate() const {
	return mix_rate;
}

void AudioStreamGenerator::set_buffer_length(float p_seconds) {
	buffer_len = p_seconds;
}

float AudioStreamGenerator::get_buffer_length() const {
	return buffer_len;
}

// The ring's size is fixed here, so a later set_buffer_length() affects new playbacks only. The
// mix rate, by contrast, is read from the generator again during playback.
Ref<AudioStreamPlayback> AudioStreamGenerator::instance_playback() {
	Ref<AudioStreamGeneratorPlayback> playback;
	playback.instance();
	playback->generator = Ref<AudioStreamGenerator>(this);

	// The smallest power of two above the target, so that the target fits
	// with the one slot that stays free.
	double target_frames = double(mix_rate) * double(buffer_len);
	// A target below one frame, or a NaN, leaves bits at 0: a ring of one slot that has no room
	// for a frame.
	int bits = 0;
	if (target_frames >= 1) {
		// The default 44,100 Hz times 0.5 s is 22,050 frames; its highest set bit is 14, so bits
		// becomes 15 and the ring 32,768 slots. The cap is one below a power of two, so that its
		// highest bit is 20 and bits stays at MAX_RING_BITS.
		uint32_t target = target_frames < double(1u << AudioStreamGeneratorPlayback::MAX_RING_BITS) ? uint32_t(target_frames) : (1u << AudioStreamGeneratorPlayback::MAX_RING_BITS) - 1;
		for (int i = 30; i >= 0; i--) {
			if (target & (1u << i)) {
				bits = i + 1;
				break;
			}
		}
	}
	FAIL_IF_V(playback->ring.resize(1 << bits) != OK, Ref<AudioStreamPlayback>());
	playback->ring_mask = (1u << bits) - 1;
	playback->read_pos = 0;
	playback->write_pos = 0;
	return playback;
}

void AudioStreamGenerator::_bind_methods() {
	ClassDB::bind_method("set_mix_rate", &AudioStreamGenerator::set_mix_rate);
	ClassDB::bind_method("get_mix_rate", &AudioStreamGenerator::get_mix_rate);
	ClassDB::bind_method("set_buffer_length", &AudioStreamGenerator::set_buffer_length);
	ClassDB::bind_method("get_buffer_length", &AudioStreamGenerator::get_buffer_length);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mix_rate", PROPERTY_HINT_RANGE, "20,192000,1"), "set_mix_rate", "get_mix_rate");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "buffer_length", PROPERTY_HINT_RANGE, "0.01,10,0.01"), "set_buffer_length", "get_buffer_length");
}

// With 8 slots, read 2 and write 5 leave 8 - 3 - 1 = 4 free, and read 5 and write 2 leave 5 - 2 -
// 1 = 2. Both threads call this; the other side's index may move meanwhile, but that only adds
// room for the producer or frames for the mixer, so a stale answer errs on the low side.
int AudioStreamGeneratorPlayback::_space_left() const {
	uint32_t r = read_pos.load(std::memory_order_acquire);
	uint32_t w = write_pos.load(std::memory_order_acquire);
	uint32_t size = ring_mask + 1;
	if (r == w) {
		return int(size - 1);
	} else if (r > w) {
		return int(r - w - 1);
	}
	return int(size - (w - r) - 1);
}

// ring_mask is also the capacity, one less than the slot count: of 8 slots with 4 free, 7 - 4 = 3
// frames wait.
int AudioStreamGeneratorPlayback::_frames_waiting() const {
	return int(ring_mask) - _space_left();
}

bool AudioStreamGeneratorPlayback::push_frame(const Vector2 &p_frame) {
	if (_space_left() < 1) {
		return false;
	}
	uint32_t w = write_pos.load(std::memory_order_relaxed);
	ring.ptrw()[w] = AudioFrame(p_frame.x, p_frame.y);
	// Stored after the frame, with release order, so a mixer that sees the new index also sees the
	// frame.
	write_pos.store((w + 1) & ring_mask, std::memory_order_release);
	return true;
}

bool AudioStreamGeneratorPlayback::can_push_buffer(int p_frames) const {
	return _space_left() >= p_frames;
}

bool AudioStreamGeneratorPlayback::push_buffer(const PoolVector2Array &p_frames) {
	int to_write = p_frames.size();
	// All or nothing: a block that does not fit whole is refused and nothing is written. A block
	// larger than the ring's capacity never fits, however long the caller waits.
	if (_space_left() < to_write) {
		return false;
	}
	PoolVector2Array::Read r = p_frames.read();
	uint32_t w = write_pos.load(std::memory_order_relaxed);
	AudioFrame *data = ring.ptrw();
	for (int i = 0; i < to_write; i++) {
		data[(w + i) & ring_mask] = AudioFrame(r[i].x, r[i].y);
	}
	write_pos.store((w + to_write) & ring_mask, std::memory_order_release);
	return true;
}

int AudioStreamGeneratorPlayback::get_frames_available() const {
	return _space_left();
}

int AudioStreamGeneratorPlayback::get_skips() const {
	return skips.load(std::memory_order_relaxed);
}

void AudioStreamGeneratorPlayback::clear_buffer() {
	// The flag read whole (an ordered load), so the report names it as
	// scripts know it.
	FAIL_IF(active);
	read_pos = 0;
	write_pos = 0;
	mixed = 0;
}

void AudioStreamGeneratorPlayback::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	// With 300 frames waiting and 512 asked for, 300 are copied, 212 become silence and one skip
	// is counted.
	int read_amount = MIN(_frames_waiting(), p_frames);
	uint32_t r = read_pos.load(std::memory_order_relaxed);
	const AudioFrame *data = ring.ptr();
	for (int i = 0; i < read_amount; i++) {
		p_buffer[i] = data[(r + i) & ring_mask];
	}
	// Released only after the copy, because from here on the producer may overwrite those slots.
	read_pos.store((r + read_amount) & ring_mask, std::memory_order_release);

	if (read_amount < p_frames) {
		for (int i = read_amount; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		// Counts short mix calls, not missing frames.
		skips.fetch_add(1, std::memory_order_relaxed);
	}

	float rate = generator->get_mix_rate();
	// A rate that is not positive would make the position infinite.
	if (rate > 0) {
		// Seconds of output, silence included: 441 frames at 44,100 Hz add 0.01.
		mixed.store(mixed.load(std::memory_order_relaxed) + p_frames / rate, std::memory_order_relaxed);
	}
}

float AudioStreamGeneratorPlayback::get_stream_sampling_rate() {
	return generator->get_mix_rate();
}

void AudioStreamGeneratorPlayback::start(float p_from_pos) {
	// Tested before the reset below; a zero here means nothing has been mixed since the last start
	// or clear.
	if (mixed.load(std::memory_order_relaxed) == 0.0f) {
		_begin_resample();
	}
	skips = 0;
	active.store(true, std::memory_order_release);
	mixed = 0.0f;
}

// Frames still in the ring stay there, and clear_buffer() is accepted from now on.
void AudioStreamGeneratorPlayback::stop() {
	active.store(false, std::memory_order_release);
}

bool AudioStreamGeneratorPlayback::is_playing() const {
	return active.load(std::memory_order_acquire);
}

float AudioStreamGeneratorPlayback::get_playback_position() const {
	return mixed.load(std::memory_order_relaxed);
}

void AudioStreamGeneratorPlayback::_bind_methods() {
	ClassDB::bind_method("push_frame", &AudioStreamGeneratorPlayback::push_frame);
	ClassDB::bind_method("can_push_buffer", &AudioStreamGeneratorPlayback::can_push_buffer);
	ClassDB::bind_method("push_buffer", &AudioStreamGeneratorPlayback::push_buffer);
	ClassDB::bind_method("get_frames_available", &AudioStreamGeneratorPlayback::get_frames_available);
	ClassDB::bind_method("get_skips", &AudioStreamGeneratorPlayback::get_skips);
	ClassDB::bind_method("clear_buffer", &AudioStreamGeneratorPlayback::clear_buffer);
}
