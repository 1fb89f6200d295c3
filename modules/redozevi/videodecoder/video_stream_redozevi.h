#pragma once

// Video decoders supplied by native libraries: the process-wide registry of
// their C tables by file extension, the stream resource of a file with such
// an extension, its loader, and the playback that drives one decoder object.

#include "core/io/resource_loader.h"
#include "core/map.h"
#include "core/vector.h"
#include "modules/redozevi/include/tandu_native.h"
#include "modules/redozevi/redozevi_code_hold.h"
#include "scene/resources/texture.h"
#include "scene/resources/video_stream.h"

class FileAccess;

struct VideoDecoderREDozevi {
	const tandu_videodecoder_interface_redozevi *interface = nullptr;
	String plugin_name;
	Vector<String> supported_extensions;
	// Registered for the process: the library stays mapped as long.
	REDozeviCodeHold code_hold;
};

class VideoDecoderServer {
	Vector<VideoDecoderREDozevi *> decoders;
	Map<String, int> extensions;

	static VideoDecoderServer instance;

public:
	static VideoDecoderServer *get_singleton() { return &instance; }

	const Map<String, int> &get_extensions() const { return extensions; }
	// Decoders registered later win an extension; the table stays the library's.
	void register_decoder_interface(const tandu_videodecoder_interface_redozevi *p_interface);
	// The decoder for a path's lower-cased extension, or null.
	const VideoDecoderREDozevi *find_decoder(const String &p_path) const;

	~VideoDecoderServer();
};

class VideoStreamPlaybackREDozevi : public VideoStreamPlayback {
	TDCLASS(VideoStreamPlaybackREDozevi, VideoStreamPlayback);

	Ref<ImageTexture> texture;
	bool playing = false;
	bool paused = false;
	Vector2 texture_size;

	void *mix_udata = nullptr;
	AudioMixCallback mix_callback = nullptr;

	int num_channels = -1;
	float time = 0;
	int mix_rate = 0;

	float *audio_buffer = nullptr;
	int audio_buffer_frames = 0;
	int pcm_write_idx = -1;
	int samples_decoded = 0;

	FileAccess *file = nullptr;

	const tandu_videodecoder_interface_redozevi *interface = nullptr;
	void *data_struct = nullptr;
	// A playback outlives the registry at exit, so it holds the code too.
	REDozeviCodeHold code_hold;

	void free_audio_buffer();
	void mix_pending();

protected:
	static void _bind_methods() {}

public:
	// Audio frames asked of the decoder per update.
	enum { AUDIO_BUFFER_FRAMES = 1024 };

	void set_interface(const tandu_videodecoder_interface_redozevi *p_interface);
	bool open_file(const String &p_file);

	void stop() override;
	void play() override;
	bool is_playing() const override { return playing; }
	void set_paused(bool p_paused) override { paused = p_paused; }
	bool is_paused() const override { return paused; }
	void set_loop(bool p_enable) override {}
	bool has_loop() const override { return false; }
	float get_length() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void set_audio_track(int p_idx) override;
	Ref<Texture> get_texture() const override;
	void update(float p_delta) override;
	void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) override;
	int get_channels() const override;
	int get_mix_rate() const override;

	VideoStreamPlaybackREDozevi();
	~VideoStreamPlaybackREDozevi() override;
};

class VideoStreamREDozevi : public VideoStream {
	TDCLASS(VideoStreamREDozevi, VideoStream);

	String file;
	int audio_track = 0;

protected:
	static void _bind_methods();

public:
	void set_file(const String &p_file) { file = p_file; }
	String get_file() const { return file; }
	void set_audio_track(int p_track) override { audio_track = p_track; }
	Ref<VideoStreamPlayback> instance_playback() override;
};

class ResourceFormatLoaderVideoStreamREDozevi : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
