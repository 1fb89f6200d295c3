#pragma once

#include "core/resource.h"

class Texture;
class VideoStreamPlayback;

// A video file as a resource. Concrete streams keep the file's path and make
// playbacks of it; the stream itself decodes nothing.
class VideoStream : public Resource {
	TDCLASS(VideoStream, Resource);

public:
	// Chooses the audio track (0-based, in the file's order) for playbacks
	// made afterwards.
	virtual void set_audio_track(int p_track) = 0;
	// A new, independent playback stopped at the start, or null (or a
	// playback that stays closed) when the file cannot be opened.
	virtual Ref<VideoStreamPlayback> instance_playback() = 0;
};

// One playing instance of a video stream, driven from the main thread by its
// player: update() advances the clock, writes the frame that is due into the
// texture and hands decoded sound to the mix callback.
//
// Sound contract: the callback runs only inside update(), on the caller's
// thread, with interleaved frames of get_channels() floats. It returns how
// many of the offered frames it took; the playback offers the rest again,
// first and in order, the next time it has sound. Frames are neither
// repeated nor skipped. Without a callback the sound is dropped.
class VideoStreamPlayback : public Resource {
	TDCLASS(VideoStreamPlayback, Resource);

public:
	typedef int (*AudioMixCallback)(void *p_udata, const float *p_data, int p_frames);

	// The largest picture side a playback decodes, checked against what a
	// file's headers claim before anything is allocated for it: the largest
	// texture side the renderers take, and already 256 MiB of RGBA a frame.
	static const int MAX_PICTURE_SIDE = 8192;

	virtual void stop() = 0;
	virtual void play() = 0;
	virtual bool is_playing() const = 0;
	virtual void set_paused(bool p_paused) = 0;
	virtual bool is_paused() const = 0;
	virtual void set_loop(bool p_enable) = 0;
	virtual bool has_loop() const = 0;
	// Seconds; 0 when unknown.
	virtual float get_length() const = 0;
	virtual float get_playback_position() const = 0;
	virtual void seek(float p_time) = 0;
	virtual void set_audio_track(int p_idx) = 0;
	// The same texture for the playback's whole life.
	virtual Ref<Texture> get_texture() const = 0;
	virtual void update(float p_delta) = 0;
	virtual void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) = 0;
	// Interleaved channels of the pushed sound; 0 without sound.
	virtual int get_channels() const = 0;
	virtual int get_mix_rate() const = 0;
};
