#pragma once

#include "servers/audio/audio_stream.h"

// A stream fed with frames by a script.
// Least form: the classes scripts can name; the frame buffer joins with the
// audio server.

class AudioStreamGenerator : public AudioStream {
	TDCLASS(AudioStreamGenerator, AudioStream);
};

class AudioStreamGeneratorPlayback : public AudioStreamPlaybackResampled {
	TDCLASS(AudioStreamGeneratorPlayback, AudioStreamPlaybackResampled);
};
