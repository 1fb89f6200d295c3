#include "scene/resources/audio_stream_sample.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "servers/audio_server.h"

#include <cstring>

// The published IMA ADPCM tables.
static const int16_t ima_adpcm_step_table[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};

static const int8_t ima_adpcm_index_table[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

void AudioStreamPlaybackSample::start(float p_from_pos) {
	if (base->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		for (int i = 0; i < 2; i++) {
			ima_adpcm[i] = IMA_ADPCM_State();
		}
		offset = 0;
		position.store(0, std::memory_order_relaxed);
	} else {
		seek(p_from_pos);
	}
	sign = 1;
	active = true;
}

void AudioStreamPlaybackSample::stop() {
	active = false;
}

bool AudioStreamPlaybackSample::is_playing() const {
	return active;
}

int AudioStreamPlaybackSample::get_loop_count() const {
	return 0;
}

float AudioStreamPlaybackSample::get_playback_position() const {
	if (base->mix_rate <= 0) {
		return 0;
	}
	return float(position.load(std::memory_order_relaxed)) / base->mix_rate;
}

void AudioStreamPlaybackSample::seek(float p_time) {
	if (base->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		return; // The decoder only moves forward from the start.
	}
	float max = base->get_length();
	// No number counts as the start: as a frame count it has no value.
	if (!(p_time >= 0)) {
		p_time = 0;
	} else if (p_time >= max) {
		p_time = max - 0.001;
	}
	int64_t frame = int64_t(double(p_time) * base->mix_rate);
	offset = (frame < 0 ? 0 : frame) << MIX_FRAC_BITS;
	position.store(offset >> MIX_FRAC_BITS, std::memory_order_relaxed);
}

template <class Depth, bool is_stereo, bool is_ima_adpcm>
void AudioStreamPlaybackSample::do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &offset, int32_t &increment, uint32_t amount, IMA_ADPCM_State *ima_adpcm) {
	// This function is hot: one specialisation per format, no bound tests
	// (the caller's chunking and the zero pad keep every read in the block).
	int32_t final, final_r, next, next_r;
	while (amount) {
		amount--;
		int64_t pos = offset >> MIX_FRAC_BITS;
		if (is_stereo && !is_ima_adpcm) {
			pos <<= 1;
		}

		if (is_ima_adpcm) {
			int64_t sample_pos = pos;
			while (sample_pos > ima_adpcm[0].last_nibble) {
				for (int i = 0; i < (is_stereo ? 2 : 1); i++) {
					// Full width: at the largest steps the summed difference
					// passes 16 bits and would wrap the wrong way.
					int32_t nibble, diff, step;

					ima_adpcm[i].last_nibble++;
					const uint8_t *src_ptr = (const uint8_t *)p_src;
					uint8_t nbb = src_ptr[(ima_adpcm[i].last_nibble >> 1) * (is_stereo ? 2 : 1) + i];
					nibble = (ima_adpcm[i].last_nibble & 1) ? (nbb >> 4) : (nbb & 0xF);
					step = ima_adpcm_step_table[ima_adpcm[i].step_index];

					ima_adpcm[i].step_index += ima_adpcm_index_table[nibble];
					if (ima_adpcm[i].step_index < 0) {
						ima_adpcm[i].step_index = 0;
					}
					if (ima_adpcm[i].step_index > 88) {
						ima_adpcm[i].step_index = 88;
					}

					diff = step >> 3;
					if (nibble & 1) {
						diff += step >> 2;
					}
					if (nibble & 2) {
						diff += step >> 1;
					}
					if (nibble & 4) {
						diff += step;
					}
					if (nibble & 8) {
						diff = -diff;
					}

					ima_adpcm[i].predictor += diff;
					if (ima_adpcm[i].predictor < -0x8000) {
						ima_adpcm[i].predictor = -0x8000;
					} else if (ima_adpcm[i].predictor > 0x7FFF) {
						ima_adpcm[i].predictor = 0x7FFF;
					}

					// Saved at the loop start, so every pass sounds the same.
					if (ima_adpcm[i].last_nibble == ima_adpcm[i].loop_pos) {
						ima_adpcm[i].loop_step_index = ima_adpcm[i].step_index;
						ima_adpcm[i].loop_predictor = ima_adpcm[i].predictor;
					}
				}
			}

			final = ima_adpcm[0].predictor;
			if (is_stereo) {
				final_r = ima_adpcm[1].predictor;
			}
		} else {
			final = p_src[pos];
			if (is_stereo) {
				final_r = p_src[pos + 1];
			}
			if (sizeof(Depth) == 1) { // 8 bits: brought to the 16-bit range.
				final *= 256; // Multiplied: the samples are signed.
				if (is_stereo) {
					final_r *= 256;
				}
			}
			if (is_stereo) {
				next = p_src[pos + 2];
				next_r = p_src[pos + 3];
			} else {
				next = p_src[pos + 1];
			}
			if (sizeof(Depth) == 1) {
				next *= 256;
				if (is_stereo) {
					next_r *= 256;
				}
			}
			int32_t frac = int64_t(offset & MIX_FRAC_MASK);
			final = final + ((next - final) * frac >> MIX_FRAC_BITS);
			if (is_stereo) {
				final_r = final_r + ((next_r - final_r) * frac >> MIX_FRAC_BITS);
			}
		}

		if (!is_stereo) {
			final_r = final; // Mono plays on both sides.
		}

		p_dst->l = final / 32767.0;
		p_dst->r = final_r / 32767.0;
		p_dst++;

		offset += increment;
	}
}

void AudioStreamPlaybackSample::_resample_chunk(const uint8_t *p_src, AudioFrame *p_dst, int32_t &p_increment, uint32_t p_amount, int p_format, bool p_stereo) {
	const bool is_stereo = p_stereo;
	switch (p_format) {
		case AudioStreamSample::FORMAT_8_BITS: {
			if (is_stereo) {
				do_resample<int8_t, true, false>((const int8_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			} else {
				do_resample<int8_t, false, false>((const int8_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			}
		} break;
		case AudioStreamSample::FORMAT_16_BITS: {
			if (is_stereo) {
				do_resample<int16_t, true, false>((const int16_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			} else {
				do_resample<int16_t, false, false>((const int16_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			}
		} break;
		case AudioStreamSample::FORMAT_IMA_ADPCM: {
			if (is_stereo) {
				do_resample<int8_t, true, true>((const int8_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			} else {
				do_resample<int8_t, false, true>((const int8_t *)p_src, p_dst, offset, p_increment, p_amount, ima_adpcm);
			}
		} break;
	}
}

void AudioStreamPlaybackSample::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	const AudioStreamSample *sample = base.ptr();
	// Read once: the form of the data may change under a running step (plain
	// stores, no lock), and a step that read the length in one form and the
	// frames in another would read far past the block.
	const int format = sample->format;
	const bool is_stereo = sample->stereo;
	bool known_format = format == AudioStreamSample::FORMAT_8_BITS || format == AudioStreamSample::FORMAT_16_BITS || format == AudioStreamSample::FORMAT_IMA_ADPCM;
	if (!sample->data || !active || !known_format || p_frames <= 0) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}

	int64_t len = sample->_frames(format, is_stereo);
	int loop_format = sample->loop_mode;
	// Likewise the loop: checked and used as one pair.
	const int loop_begin = sample->loop_begin;
	const int loop_end = sample->loop_end;
	if (loop_format < AudioStreamSample::LOOP_DISABLED || loop_format > AudioStreamSample::LOOP_BACKWARD) {
		loop_format = AudioStreamSample::LOOP_DISABLED;
	}
	// A loop the data cannot hold plays as no loop: the kernel reads only
	// inside 0 <= begin < end <= length.
	if (loop_format != AudioStreamSample::LOOP_DISABLED && !(loop_begin >= 0 && loop_begin < loop_end && loop_end <= len)) {
		loop_format = AudioStreamSample::LOOP_DISABLED;
	}

	// Multiplied, not shifted: a loop point read from a file may be negative.
	int64_t loop_begin_fp = int64_t(loop_begin) * MIX_FRAC_LEN;
	int64_t loop_end_fp = int64_t(loop_end) * MIX_FRAC_LEN;
	int64_t length_fp = int64_t(len) * MIX_FRAC_LEN;
	// Not 0 while a loop plays (begin < end).
	int64_t loop_length_fp = loop_end_fp - loop_begin_fp;
	int64_t begin_limit = (loop_format != AudioStreamSample::LOOP_DISABLED) ? loop_begin_fp : 0;
	int64_t end_limit = (loop_format != AudioStreamSample::LOOP_DISABLED) ? loop_end_fp : length_fp;

	// Positions outside the data (a shorter sample set since) end the play.
	if (offset < 0 || offset > length_fp) {
		offset = length_fp;
	}

	if (loop_format == AudioStreamSample::LOOP_BACKWARD) {
		sign = -1;
	}

	float base_rate = AudioServer::get_singleton()->get_mix_rate();
	double step = double(p_rate_scale) * double(sample->mix_rate) / double(base_rate) * MIX_FRAC_LEN;
	// A step below one unit never advances (and would divide by zero below);
	// NaN and absurd rates likewise end the play.
	if (!(step >= 1) || !(step < 2147483647.0)) {
		active = false;
		position.store(offset >> MIX_FRAC_BITS, std::memory_order_relaxed);
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}
	int32_t increment = int32_t(step) * sign;

	if (format == AudioStreamSample::FORMAT_IMA_ADPCM && loop_format != AudioStreamSample::LOOP_DISABLED) {
		ima_adpcm[0].loop_pos = loop_begin;
		ima_adpcm[1].loop_pos = loop_begin;
		loop_format = AudioStreamSample::LOOP_FORWARD;
	}

	AudioFrame *dst_buff = p_buffer;
	int todo = p_frames;
	const uint8_t *data = (const uint8_t *)sample->data + AudioStreamSample::DATA_PAD;

	// PCM data whose length is not a whole number of frames: the kernel
	// reads the frame after the last whole one from the stray bytes, not the
	// zero pad. Positions that read it use a copy of the last whole frame
	// followed by silence (two frames, as the kernel reads one past).
	int64_t tail_fp = INT64_MAX;
	alignas(4) uint8_t tail[16] = {};
	if (format != AudioStreamSample::FORMAT_IMA_ADPCM) {
		const int frame_bytes = (format == AudioStreamSample::FORMAT_16_BITS ? 2 : 1) * (is_stereo ? 2 : 1);
		if (int64_t(sample->data_bytes) != int64_t(len) * frame_bytes) {
			tail_fp = int64_t(len - 1) * MIX_FRAC_LEN;
			if (len > 0) {
				memcpy(tail, data + int64_t(len - 1) * frame_bytes, frame_bytes);
			}
		}
	}

	while (todo > 0) {
		int64_t limit = 0;
		if (increment < 0) {
			// Going backward.
			if (loop_format != AudioStreamSample::LOOP_DISABLED && offset < loop_begin_fp) {
				// Folded by the loop's length: a step longer than the loop
				// would otherwise land outside it, before the data.
				if (loop_format == AudioStreamSample::LOOP_PING_PONG) {
					offset = loop_begin_fp + (loop_begin_fp - offset) % loop_length_fp;
					increment = -increment;
					sign *= -1;
				} else {
					// Below the end, which lies outside the loop.
					offset = loop_end_fp - 1 - (loop_begin_fp - offset - 1) % loop_length_fp;
				}
			} else if (offset < 0) {
				active = false;
				break;
			}
		} else {
			// Going forward.
			if (loop_format != AudioStreamSample::LOOP_DISABLED && offset >= loop_end_fp) {
				// Folded likewise, so it cannot land past the data.
				const int64_t over = (offset - loop_end_fp) % loop_length_fp;
				if (loop_format == AudioStreamSample::LOOP_PING_PONG) {
					offset = loop_end_fp - over;
					increment = -increment;
					sign *= -1;
				} else if (format == AudioStreamSample::FORMAT_IMA_ADPCM) {
					for (int i = 0; i < 2; i++) {
						ima_adpcm[i].step_index = ima_adpcm[i].loop_step_index;
						ima_adpcm[i].predictor = ima_adpcm[i].loop_predictor;
						ima_adpcm[i].last_nibble = loop_begin;
					}
					offset = loop_begin_fp;
				} else {
					offset = loop_begin_fp + over;
				}
			} else if (offset >= length_fp) {
				active = false;
				break;
			}
		}

		limit = increment < 0 ? begin_limit : end_limit;

		// A forward loop wraps before its end frame: that frame lies outside
		// the loop (past the data it is the zero pad, a click each pass).
		int64_t reach = limit - offset;
		if (increment > 0 && loop_format != AudioStreamSample::LOOP_DISABLED) {
			reach -= 1;
		}
		int64_t aux64 = reach / increment + 1;
		int32_t target = int32_t(aux64 < todo ? aux64 : todo);
		if (target <= 0) {
			active = false;
			break;
		}
		todo -= target;

		if (tail_fp == INT64_MAX) {
			_resample_chunk(data, dst_buff, increment, target, format, is_stereo);
		} else {
			// Positions from tail_fp on read the frame after the last whole
			// one, which here holds the stray bytes: those frames come from
			// the copy, in which it is silence.
			int32_t from_data;
			if (increment > 0) {
				const int64_t before = offset < tail_fp ? (tail_fp - offset + increment - 1) / increment : 0;
				from_data = int32_t(MIN(before, int64_t(target)));
			} else {
				const int64_t in_tail = offset >= tail_fp ? (offset - tail_fp) / -increment + 1 : 0;
				from_data = target - int32_t(MIN(in_tail, int64_t(target)));
			}
			const int32_t from_tail = target - from_data;
			AudioFrame *tail_dst = increment > 0 ? dst_buff + from_data : dst_buff;
			if (increment > 0) {
				_resample_chunk(data, dst_buff, increment, from_data, format, is_stereo);
			}
			offset -= tail_fp;
			_resample_chunk(tail, tail_dst, increment, from_tail, format, is_stereo);
			offset += tail_fp;
			if (increment < 0) {
				_resample_chunk(data, dst_buff + from_tail, increment, from_data, format, is_stereo);
			}
		}

		dst_buff += target;
	}

	position.store(offset >> MIX_FRAC_BITS, std::memory_order_relaxed);

	if (todo) {
		// Bit of silence at the end of the buffer.
		for (int i = 0; i < todo; i++) {
			dst_buff[i] = AudioFrame(0, 0);
		}
	}
}

// --- The sample ---

int64_t AudioStreamSample::_frames(int p_format, bool p_stereo) const {
	int64_t len = data_bytes;
	switch (p_format) {
		case FORMAT_8_BITS:
			break;
		case FORMAT_16_BITS:
			len /= 2;
			break;
		case FORMAT_IMA_ADPCM:
			len *= 2;
			break;
		default:
			return 0;
	}
	if (p_stereo) {
		len /= 2;
	}
	return len;
}

void AudioStreamSample::set_format(Format p_format) {
	format = p_format;
}

AudioStreamSample::Format AudioStreamSample::get_format() const {
	return format;
}

void AudioStreamSample::set_loop_mode(LoopMode p_loop_mode) {
	loop_mode = p_loop_mode;
}

AudioStreamSample::LoopMode AudioStreamSample::get_loop_mode() const {
	return loop_mode;
}

void AudioStreamSample::set_loop_begin(int p_frame) {
	loop_begin = p_frame;
}

int AudioStreamSample::get_loop_begin() const {
	return loop_begin;
}

void AudioStreamSample::set_loop_end(int p_frame) {
	loop_end = p_frame;
}

int AudioStreamSample::get_loop_end() const {
	return loop_end;
}

void AudioStreamSample::set_mix_rate(int p_hz) {
	mix_rate = p_hz;
}

int AudioStreamSample::get_mix_rate() const {
	return mix_rate;
}

void AudioStreamSample::set_stereo(bool p_enable) {
	stereo = p_enable;
}

bool AudioStreamSample::is_stereo() const {
	return stereo;
}

float AudioStreamSample::get_length() const {
	if (mix_rate <= 0) {
		return 0;
	}
	return float(_frames()) / mix_rate;
}

void AudioStreamSample::set_data(const PoolVector<uint8_t> &p_data) {
	AudioServer *server = AudioServer::get_singleton();
	FAIL_NULL(server); // The data lives in the server's blocks.
	server->lock();
	if (data) {
		server->audio_data_free(data);
		data = nullptr;
		data_bytes = 0;
	}

	int datalen = p_data.size();
	if (datalen) {
		PoolVector<uint8_t>::Read r = p_data.read();
		uint32_t alloc_len = uint32_t(datalen) + DATA_PAD * 2;
		void *block = server->audio_data_alloc(alloc_len);
		if (block) {
			memset(block, 0, alloc_len);
			memcpy((uint8_t *)block + DATA_PAD, r.ptr(), datalen);
			data = block;
			data_bytes = datalen;
		}
	}
	server->unlock();
}

PoolVector<uint8_t> AudioStreamSample::get_data() const {
	PoolVector<uint8_t> pv;
	if (data) {
		FAIL_IF_V(pv.resize(data_bytes) != OK, PoolVector<uint8_t>());
		PoolVector<uint8_t>::Write w = pv.write();
		memcpy(w.ptr(), (const uint8_t *)data + DATA_PAD, data_bytes);
	}
	return pv;
}

Error AudioStreamSample::save_to_wav(const String &p_path) {
	if (format == FORMAT_IMA_ADPCM) {
		REPORT_WARNING("Saving IMA_ADPC samples are not supported yet");
		return ERR_UNAVAILABLE;
	}

	uint32_t sub_chunk_2_size = data_bytes;
	int format_code = 1; // PCM
	int n_channels = stereo ? 2 : 1;
	long sample_rate = mix_rate;
	int byte_pr_sample = format == FORMAT_16_BITS ? 2 : 1;

	String file_path = p_path;
	if (!(file_path.substr(file_path.length() - 4, 4) == ".wav")) {
		file_path += ".wav";
	}

	// A full disk or a failed write leaves any earlier file as it was.
	FileAccess *file = FileAccess::open_replacing(file_path);
	FAIL_IF_V(!file, ERR_FILE_CANT_WRITE);

	file->store_string("RIFF");
	file->store_32(sub_chunk_2_size + 36);
	file->store_string("WAVE");
	file->store_string("fmt ");
	file->store_32(16);
	file->store_16(format_code);
	file->store_16(n_channels);
	file->store_32(sample_rate);
	file->store_32(sample_rate * n_channels * byte_pr_sample);
	file->store_16(n_channels * byte_pr_sample);
	file->store_16(byte_pr_sample * 8);
	file->store_string("data");
	file->store_32(sub_chunk_2_size);

	const uint8_t *read_data = (const uint8_t *)data + DATA_PAD;
	if (data) {
		if (format == FORMAT_8_BITS) {
			// Signed samples become unsigned ones.
			for (unsigned int i = 0; i < data_bytes; i++) {
				file->store_8(uint8_t(read_data[i] + 128));
			}
		} else {
			file->store_buffer(read_data, data_bytes);
		}
	}

	file->close();
	const Error err = file->get_error();
	memdelete(file);
	FAIL_IF_V(err != OK, ERR_FILE_CANT_WRITE);
	return OK;
}

Ref<AudioStreamPlayback> AudioStreamSample::instance_playback() {
	Ref<AudioStreamPlaybackSample> sample;
	sample.instance();
	sample->base = Ref<AudioStreamSample>(this);
	return sample;
}

void AudioStreamSample::_bind_methods() {
	ClassDB::bind_method("set_data", &AudioStreamSample::set_data);
	ClassDB::bind_method("get_data", &AudioStreamSample::get_data);
	ClassDB::bind_method("set_format", &AudioStreamSample::set_format);
	ClassDB::bind_method("get_format", &AudioStreamSample::get_format);
	ClassDB::bind_method("set_loop_mode", &AudioStreamSample::set_loop_mode);
	ClassDB::bind_method("get_loop_mode", &AudioStreamSample::get_loop_mode);
	ClassDB::bind_method("set_loop_begin", &AudioStreamSample::set_loop_begin);
	ClassDB::bind_method("get_loop_begin", &AudioStreamSample::get_loop_begin);
	ClassDB::bind_method("set_loop_end", &AudioStreamSample::set_loop_end);
	ClassDB::bind_method("get_loop_end", &AudioStreamSample::get_loop_end);
	ClassDB::bind_method("set_mix_rate", &AudioStreamSample::set_mix_rate);
	ClassDB::bind_method("get_mix_rate", &AudioStreamSample::get_mix_rate);
	ClassDB::bind_method("set_stereo", &AudioStreamSample::set_stereo);
	ClassDB::bind_method("is_stereo", &AudioStreamSample::is_stereo);
	ClassDB::bind_method("save_to_wav", &AudioStreamSample::save_to_wav);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_data", "get_data");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_ENUM, "8-Bit,16-Bit,IMA-ADPCM"), "set_format", "get_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_mode", PROPERTY_HINT_ENUM, "Disabled,Forward,Ping-Pong,Backward"), "set_loop_mode", "get_loop_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_begin"), "set_loop_begin", "get_loop_begin");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_end"), "set_loop_end", "get_loop_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_rate"), "set_mix_rate", "get_mix_rate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stereo"), "set_stereo", "is_stereo");

	BIND_ENUM_CONSTANT(FORMAT_8_BITS);
	BIND_ENUM_CONSTANT(FORMAT_16_BITS);
	BIND_ENUM_CONSTANT(FORMAT_IMA_ADPCM);

	BIND_ENUM_CONSTANT(LOOP_DISABLED);
	BIND_ENUM_CONSTANT(LOOP_FORWARD);
	BIND_ENUM_CONSTANT(LOOP_PING_PONG);
	BIND_ENUM_CONSTANT(LOOP_BACKWARD);
}

AudioStreamSample::AudioStreamSample() {
}

AudioStreamSample::~AudioStreamSample() {
	if (data && AudioServer::get_singleton()) {
		AudioServer::get_singleton()->audio_data_free(data);
		data = nullptr;
		data_bytes = 0;
	}
}
