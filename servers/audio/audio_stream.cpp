#include "servers/audio/audio_stream.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/project_settings.h"
#include "servers/audio_server.h"

#include <cmath>

void AudioStream::_bind_methods() {
	ClassDB::bind_method("get_length", &AudioStream::get_length);
}

// --- Resampled playback ---

void AudioStreamPlaybackResampled::_begin_resample() {
	for (int i = 0; i < CUBIC_INTERP_HISTORY; i++) {
		internal_buffer[i] = AudioFrame(0, 0);
	}
	_mix_internal(internal_buffer + CUBIC_INTERP_HISTORY, INTERNAL_BUFFER_LEN);
	mix_offset = 0;
}

uint64_t AudioStreamPlaybackResampled::compute_increment(double p_source_rate, double p_rate_scale, double p_target_rate) {
	if (!(p_target_rate > 0)) {
		return 0;
	}
	double step = p_source_rate * p_rate_scale / p_target_rate * double(FP_LEN);
	// A negative or NaN step (rates that are not positive and finite) would
	// wrap into a meaningless position: hold still instead.
	if (!(step > 0)) {
		return 0;
	}
	// Past MAX_BLOCKS_PER_FRAME source blocks per output frame nothing
	// audible is left, and each block costs a fetch.
	const double max_step = double(uint64_t(MAX_BLOCKS_PER_FRAME * INTERNAL_BUFFER_LEN) << FP_BITS);
	return uint64_t(step < max_step ? step : max_step);
}

void AudioStreamPlaybackResampled::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	float target_mix_rate = AudioServer::get_singleton()->get_mix_rate();
	uint64_t mix_increment = compute_increment(get_stream_sampling_rate(), p_rate_scale, target_mix_rate);
	// No step (a rate that is no positive number, such as a generator's set
	// to 0 while it plays): silence where the playback stands, not its last
	// frame repeated as a constant offset on the bus for as long as it lasts.
	if (mix_increment == 0) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}

	for (int i = 0; i < p_frames; i++) {
		uint32_t idx = CUBIC_INTERP_HISTORY + uint32_t(mix_offset >> FP_BITS);
		float mu = (mix_offset & FP_MASK) / float(FP_LEN);
		AudioFrame y0 = internal_buffer[idx - 3];
		AudioFrame y1 = internal_buffer[idx - 2];
		AudioFrame y2 = internal_buffer[idx - 1];
		AudioFrame y3 = internal_buffer[idx - 0];

		float mu2 = mu * mu;
		AudioFrame a0 = y3 - y2 - y0 + y1;
		AudioFrame a1 = y0 - y1 - a0;
		AudioFrame a2 = y2 - y0;
		AudioFrame a3 = y1;

		p_buffer[i] = (a0 * mu * mu2 + a1 * mu2 + a2 * mu + a3);

		mix_offset += mix_increment;

		while ((mix_offset >> FP_BITS) >= INTERNAL_BUFFER_LEN) {
			internal_buffer[0] = internal_buffer[INTERNAL_BUFFER_LEN + 0];
			internal_buffer[1] = internal_buffer[INTERNAL_BUFFER_LEN + 1];
			internal_buffer[2] = internal_buffer[INTERNAL_BUFFER_LEN + 2];
			internal_buffer[3] = internal_buffer[INTERNAL_BUFFER_LEN + 3];
			if (is_playing()) {
				_mix_internal(internal_buffer + CUBIC_INTERP_HISTORY, INTERNAL_BUFFER_LEN);
			} else {
				for (int j = 0; j < INTERNAL_BUFFER_LEN; ++j) {
					internal_buffer[j + CUBIC_INTERP_HISTORY] = AudioFrame(0, 0);
				}
			}
			mix_offset -= (uint64_t(INTERNAL_BUFFER_LEN) << FP_BITS);
		}
	}
}

// --- Random pitch ---

namespace {
// The random-pitch wrappers above the playback being made on this thread.
thread_local int random_pitch_depth = 0;
} // namespace

Ref<AudioStreamPlayback> AudioStreamRandomPitch::_instance_inner(int p_depth) {
	if (audio_stream.is_null()) {
		return Ref<AudioStreamPlayback>();
	}
	// Each wrapper's playback plays the next one's inside its own, on the
	// mixing thread: a chain without end ran the stack out there.
	if (p_depth >= MAX_CHAIN_DEPTH && Object::cast_to<AudioStreamRandomPitch>(audio_stream.ptr())) {
		REPORT_ERROR("A chain of more than " + itos(MAX_CHAIN_DEPTH) + " random-pitch streams, each playing the next, plays silence.");
		return Ref<AudioStreamPlayback>();
	}
	const int outer_depth = random_pitch_depth;
	random_pitch_depth = p_depth;
	Ref<AudioStreamPlayback> made = audio_stream->instance_playback();
	random_pitch_depth = outer_depth;
	return made;
}

bool AudioStreamRandomPitch::_holds(const AudioStream *p_stream) const {
	// Each wrapper on the way was let in only when it did not hold the one
	// wrapping it, so the walk ends.
	for (const AudioStream *inner = p_stream; inner;) {
		if (inner == this) {
			return true;
		}
		const AudioStreamRandomPitch *wrapper = Object::cast_to<AudioStreamRandomPitch>(inner);
		inner = wrapper ? wrapper->audio_stream.ptr() : nullptr;
	}
	return false;
}

void AudioStreamRandomPitch::set_audio_stream(const Ref<AudioStream> &p_audio_stream) {
	// A stream that holds this one, itself or through other wrappers, would
	// make each playback inside the next one without end.
	if (_holds(p_audio_stream.ptr())) {
		REPORT_ERROR("A random-pitch stream cannot play a stream that holds it.");
		return;
	}
	// The mixing thread starts playbacks with the prepared inner ones: they
	// are replaced while it is kept out.
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		server->lock();
	}
	audio_stream = p_audio_stream;
	if (audio_stream.is_valid()) {
		for (Set<AudioStreamPlaybackRandomPitch *>::Element *E = playbacks.front(); E; E = E->next()) {
			E->get()->playback = _instance_inner(E->get()->depth);
		}
	}
	if (server) {
		server->unlock();
	}
}

Ref<AudioStream> AudioStreamRandomPitch::get_audio_stream() const {
	return audio_stream;
}

void AudioStreamRandomPitch::set_random_pitch(float p_pitch) {
	// Also catches NaN, which compares false.
	if (!(p_pitch >= 1)) {
		p_pitch = 1;
	}
	random_pitch = p_pitch;
}

float AudioStreamRandomPitch::get_random_pitch() const {
	return random_pitch;
}

Ref<AudioStreamPlayback> AudioStreamRandomPitch::instance_playback() {
	Ref<AudioStreamPlaybackRandomPitch> playback;
	playback.instance();
	playback->depth = random_pitch_depth + 1;
	playback->playback = _instance_inner(playback->depth);
	playbacks.insert(playback.ptr());
	playback->random_pitch = Ref<AudioStreamRandomPitch>(this);
	return playback;
}

String AudioStreamRandomPitch::get_stream_name() const {
	if (audio_stream.is_valid()) {
		return "Random: " + audio_stream->get_name();
	}
	return "RandomPitch";
}

float AudioStreamRandomPitch::get_length() const {
	// Down the chain of wrappers by a loop: a long one would run the stack
	// out asked in turn.
	const AudioStream *inner = audio_stream.ptr();
	while (const AudioStreamRandomPitch *wrapper = Object::cast_to<AudioStreamRandomPitch>(inner)) {
		inner = wrapper->audio_stream.ptr();
	}
	return inner ? inner->get_length() : 0;
}

void AudioStreamRandomPitch::_bind_methods() {
	ClassDB::bind_method("set_audio_stream", &AudioStreamRandomPitch::set_audio_stream);
	ClassDB::bind_method("get_audio_stream", &AudioStreamRandomPitch::get_audio_stream);
	ClassDB::bind_method("set_random_pitch", &AudioStreamRandomPitch::set_random_pitch);
	ClassDB::bind_method("get_random_pitch", &AudioStreamRandomPitch::get_random_pitch);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "audio_stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_audio_stream", "get_audio_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "random_pitch", PROPERTY_HINT_RANGE, "1,16,0.01"), "set_random_pitch", "get_random_pitch");
}

void AudioStreamPlaybackRandomPitch::start(float p_from_pos) {
	playing = playback;
	float range_from = 1.0 / random_pitch->random_pitch;
	float range_to = random_pitch->random_pitch;
	pitch_scale = range_from + Math::randf() * (range_to - range_from);
	if (playing.is_valid()) {
		playing->start(p_from_pos);
	}
}

void AudioStreamPlaybackRandomPitch::stop() {
	if (playing.is_valid()) {
		playing->stop();
	}
}

bool AudioStreamPlaybackRandomPitch::is_playing() const {
	return playing.is_valid() && playing->is_playing();
}

int AudioStreamPlaybackRandomPitch::get_loop_count() const {
	return playing.is_valid() ? playing->get_loop_count() : 0;
}

float AudioStreamPlaybackRandomPitch::get_playback_position() const {
	return playing.is_valid() ? playing->get_playback_position() : 0;
}

void AudioStreamPlaybackRandomPitch::seek(float p_time) {
	if (playing.is_valid()) {
		playing->seek(p_time);
	}
}

void AudioStreamPlaybackRandomPitch::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	if (playing.is_valid()) {
		playing->mix(p_buffer, p_rate_scale * pitch_scale, p_frames);
	} else {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
	}
}

AudioStreamPlaybackRandomPitch::~AudioStreamPlaybackRandomPitch() {
	if (random_pitch.is_valid()) {
		random_pitch->playbacks.erase(this);
	}
}

// --- Microphone ---

Ref<AudioStreamPlayback> AudioStreamMicrophone::instance_playback() {
	Ref<AudioStreamPlaybackMicrophone> playback;
	playback.instance();
	playback->microphone = Ref<AudioStreamMicrophone>(this);
	playback->active = false;
	return playback;
}

void AudioStreamPlaybackMicrophone::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	AudioDriver *driver = AudioDriver::get_singleton();
	driver->lock();

	const Vector<int32_t> &buf = driver->get_input_buffer();
	const int32_t *samples = buf.ptr();
	int size = buf.size();
	unsigned int input_size = driver->get_input_fill();
	int mix_rate = driver->get_mix_rate();
	// 50 ms of stereo samples, at most half the ring, behind the writer.
	unsigned int input_delay = MIN(int(2 * (mix_rate / 20)), size / 2);

	if (input_delay > input_size) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		input_ofs = 0;
	} else {
		for (int i = 0; i < p_frames; i++) {
			if (input_size > input_ofs && int(input_ofs) < size) {
				float l = (samples[input_ofs++] >> 16) / 32768.f;
				if (int(input_ofs) >= size) {
					input_ofs = 0;
				}
				float r = (samples[input_ofs++] >> 16) / 32768.f;
				if (int(input_ofs) >= size) {
					input_ofs = 0;
				}
				p_buffer[i] = AudioFrame(l, r);
			} else {
				p_buffer[i] = AudioFrame(0, 0);
			}
		}
	}

	driver->unlock();
}

float AudioStreamPlaybackMicrophone::get_stream_sampling_rate() {
	return AudioDriver::get_singleton()->get_mix_rate();
}

void AudioStreamPlaybackMicrophone::start(float p_from_pos) {
	if (active) {
		return;
	}
	if (!bool(ProjectSettings::get_singleton()->get("audio/enable_audio_input"))) {
		REPORT_WARNING("Need to enable Project settings > Audio > Enable Audio Input option to use capturing.");
		return;
	}
	input_ofs = 0;
	if (AudioDriver::get_singleton()->capture_start() == OK) {
		active = true;
		_begin_resample();
	}
}

void AudioStreamPlaybackMicrophone::stop() {
	if (active) {
		AudioDriver::get_singleton()->capture_stop();
		active = false;
	}
}

AudioStreamPlaybackMicrophone::~AudioStreamPlaybackMicrophone() {
	stop();
}
