#pragma once

#include "core/resource.h"

// Sound sources and their playbacks.
// Least form: the classes scripts can name; streaming, mixing and resampling
// join with the audio server.

class AudioStream : public Resource {
	TDCLASS(AudioStream, Resource);
};

class AudioStreamPlayback : public Reference {
	TDCLASS(AudioStreamPlayback, Reference);
};

class AudioStreamPlaybackResampled : public AudioStreamPlayback {
	TDCLASS(AudioStreamPlaybackResampled, AudioStreamPlayback);
};

class AudioStreamMicrophone : public AudioStream {
	TDCLASS(AudioStreamMicrophone, AudioStream);
};

class AudioStreamRandomPitch : public AudioStream {
	TDCLASS(AudioStreamRandomPitch, AudioStream);
};
