#pragma once

#include "core/pool_vector.h"
#include "servers/audio/audio_stream.h"

#include <atomic>
#include <cstdint>

class AudioStreamSample;

// Plays a sample held in memory: a 64-bit position with 13 fraction bits,
// loops, linear interpolation of PCM and IMA-ADPCM decoded on the fly.
class AudioStreamPlaybackSample : public AudioStreamPlayback {
	TDCLASS(AudioStreamPlaybackSample, AudioStreamPlayback);

	enum {
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = (1 << MIX_FRAC_BITS),
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
	};

	struct IMA_ADPCM_State {
		int16_t step_index = 0;
		int32_t predictor = 0;
		int16_t loop_step_index = 0;
		int32_t loop_predictor = 0;
		// Nibble counts: past 2^31 in data over 1 GiB.
		int64_t last_nibble = -1;
		int64_t loop_pos = INT64_MAX;
	} ima_adpcm[2];

	int64_t offset = 0;
	// Whole frames of offset as the last start, seek or mix left it, for the
	// main thread, which must not read offset while the mix moves it (two
	// words on 32-bit machines).
	std::atomic<int64_t> position{ 0 };
	int sign = 1;
	// Ended by the mix, read by the player's step on the main thread.
	std::atomic<bool> active{ false };
	friend class AudioStreamSample;
	Ref<AudioStreamSample> base;

	template <class Depth, bool is_stereo, bool is_ima_adpcm>
	void do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &offset, int32_t &increment, uint32_t amount, IMA_ADPCM_State *ima_adpcm);
	// The kernel for the sample's format over p_amount frames from offset.
	// In the form the mix step read once: a script may change the sample's
	// format and channels while it runs.
	void _resample_chunk(const uint8_t *p_src, AudioFrame *p_dst, int32_t &p_increment, uint32_t p_amount, int p_format, bool p_stereo);

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
};

// A whole sound in memory: signed 8-bit, signed 16-bit or IMA-ADPCM, mono or
// stereo, with a rate and a loop. The data block carries 16 zero bytes on
// each side, so the mixer may read the frame after the last one unchecked.
class AudioStreamSample : public AudioStream {
	TDCLASS(AudioStreamSample, AudioStream);

public:
	// Int-based, as are the loop modes: files and scripts may hand any
	// number, which the mix checks and refuses.
	enum Format : int {
		FORMAT_8_BITS,
		FORMAT_16_BITS,
		FORMAT_IMA_ADPCM
	};

	enum LoopMode : int {
		LOOP_DISABLED,
		LOOP_FORWARD,
		LOOP_PING_PONG,
		LOOP_BACKWARD
	};

private:
	friend class AudioStreamPlaybackSample;

	enum {
		DATA_PAD = 16 // Zero bytes before and after the samples.
	};

	// Scripts set these on the main thread while the mixing thread reads
	// them (once a mix step): atomics, so neither sees a torn value.
	std::atomic<Format> format{ FORMAT_8_BITS };
	std::atomic<LoopMode> loop_mode{ LOOP_DISABLED };
	std::atomic<bool> stereo{ false };
	std::atomic<int> loop_begin{ 0 };
	std::atomic<int> loop_end{ 0 };
	std::atomic<int> mix_rate{ 44100 };
	void *data = nullptr;
	uint32_t data_bytes = 0;

	// Frames of the current data.
	// 64-bit: IMA-ADPCM data over 1 GiB holds more than 2^31 frames.
	int64_t _frames() const { return _frames(format, stereo); }
	int64_t _frames(int p_format, bool p_stereo) const;

protected:
	static void _bind_methods();

public:
	void set_format(Format p_format);
	Format get_format() const;
	void set_loop_mode(LoopMode p_loop_mode);
	LoopMode get_loop_mode() const;
	void set_loop_begin(int p_frame);
	int get_loop_begin() const;
	void set_loop_end(int p_frame);
	int get_loop_end() const;
	void set_mix_rate(int p_hz);
	int get_mix_rate() const;
	void set_stereo(bool p_enable);
	bool is_stereo() const;

	float get_length() const override;

	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;

	// Writes 8- or 16-bit PCM as a WAV file (".wav" is added when missing),
	// through a temporary file renamed into place, so a failed write leaves
	// no half file.
	Error save_to_wav(const String &p_path);

	String get_base_extension() const { return "sample"; }
	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override { return String(); }

	AudioStreamSample();
	~AudioStreamSample();
};
