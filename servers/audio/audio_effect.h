#pragma once

#include "core/resource.h"
#include "servers/audio/audio_frame.h"

class AudioEffectInstance;

// An effect on an audio bus. The server asks it for one instance per channel
// pair of every bus it sits on; each instance keeps its own state.
class AudioEffect : public Resource {
	TDCLASS(AudioEffect, Resource);

public:
	// Least form: the concrete effects do not process yet and make no
	// instance (null), which the mixer passes over; each one brings its
	// instance when the effects land.
	virtual Ref<AudioEffectInstance> instance();
};

// One channel pair's processor of an effect, run on the mixing thread.
class AudioEffectInstance : public Reference {
	TDCLASS(AudioEffectInstance, Reference);

public:
	// Reads p_frame_count frames of p_src and writes as many to p_dst (a
	// different buffer); the server then swaps the two.
	virtual void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) = 0;
	// True to be run even while the channel pair is switched off.
	virtual bool process_silence() const { return false; }
};
