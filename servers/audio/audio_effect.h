#pragma once

#include "core/resource.h"
#include "servers/audio/audio_frame.h"

#include <cmath>
#include <cstdint>
#include <cstring>

class AudioEffectInstance;

// An effect on an audio bus. The resource holds the user's parameters; the
// server asks it for one instance per channel pair of every bus it sits on
// and runs that instance on its mixing thread. Parameters are atomic 32-bit
// fields written by any thread without a lock and read by `process` once per
// block (or chunk), so a change lands at the next block, never inside one.
class AudioEffect : public Resource {
	TDCLASS(AudioEffect, Resource);

public:
	// The most one instance may hold: four times the largest at the highest
	// rate a driver runs (a delay at 192 kHz holds 16 MiB), so only a rate
	// no device has reaches it.
	static constexpr uint64_t INSTANCE_BYTES_MAX = uint64_t(64) << 20;

	// Made on the thread that edits the buses, under the audio driver lock;
	// buffers are sized here from the mix rate of that moment. Null, with a
	// report, when its buffers cannot be had.
	virtual Ref<AudioEffectInstance> instance() = 0;
	// The bytes an instance made now would hold (the instance and its
	// buffers), from the same mix rate and parameters that instance() sizes
	// them by, so what a bus layout asks for is known before any is made.
	virtual uint64_t get_instance_bytes() const = 0;

	// The rate the effects run at: the server's, or the driver default when
	// no server exists (an effect made by a tool or a test).
	static float current_mix_rate();

	// 10^(dB / 20) as every effect converts it.
	static _ALWAYS_INLINE_ double db_to_gain(double p_db) { return std::exp(p_db * 0.11512925464970228); }

	// A parameter read on the mixing thread: NaN and infinities would poison
	// every later block of the bus (filter histories, rings), so they are
	// replaced by a value that keeps the effect quiet or neutral.
	static _ALWAYS_INLINE_ float finite_or(float p_value, float p_fallback) { return std::isfinite(p_value) ? p_value : p_fallback; }
	static _ALWAYS_INLINE_ float clamped(float p_value, float p_min, float p_max, float p_nan) {
		if (p_value != p_value) {
			return p_nan;
		}
		return p_value < p_min ? p_min : (p_value > p_max ? p_max : p_value);
	}

	// Zero when a 32-bit float's biased exponent is below 16 (|x| < 2^-111,
	// zeros and subnormals), so decaying tails end in exact zeros.
	// Compared as a magnitude (the same test for every finite value and
	// infinity, NaN kept), which compiles to a mask instead of a branch.
	static _ALWAYS_INLINE_ float flushed(float p_value) {
		return std::fabs(p_value) < 0x1p-111f ? 0.0f : p_value;
	}

	// The smallest power of two strictly greater than p_count (1 for 0 or
	// less): the length of a ring indexed through a mask.
	static uint32_t ring_length_above(int64_t p_count);

protected:
	// False, with a report naming the effect, when an instance of p_bytes
	// would hold more than INSTANCE_BYTES_MAX; asked before any of it is made.
	bool _instance_fits(uint64_t p_bytes) const;
};

// One channel pair's processor of an effect, run on the mixing thread under
// the audio driver lock.
class AudioEffectInstance : public Reference {
	TDCLASS(AudioEffectInstance, Reference);

public:
	// Reads p_frame_count frames of p_src and writes as many to p_dst (a
	// distinct buffer); nothing is written for a count of 0 or less. The
	// server passes its block of 1,024 frames and then swaps the two.
	virtual void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) = 0;
	// True to be run even while the channel pair is switched off.
	virtual bool process_silence() const { return false; }
};
