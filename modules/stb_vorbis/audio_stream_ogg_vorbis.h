#pragma once

#include "core/pool_vector.h"
#include "core/safe_refcount.h"
#include "servers/audio/audio_stream.h"

// Music and long sounds: one whole Ogg Vorbis file held in memory, decoded by
// each playback on the mixing thread at the file's own rate.
class AudioStreamOGGVorbis : public AudioStream {
	TDCLASS(AudioStreamOGGVorbis, AudioStream);

public:
	// One file's bytes and what its headers say, in one audio data block. The
	// stream and every playback decoding it hold a reference, so replacing the
	// stream's data never frees bytes a decoder is still reading.
	struct FileData {
		SafeRefCount refs;
		uint32_t length = 0;
		// Where the file's last page ends: what the decoders are given.
		uint32_t pages_end = 0;
		int channels = 1;
		float sample_rate = 1.0;
		float seconds = 0;

		const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(this + 1); }
		uint8_t *bytes() { return reinterpret_cast<uint8_t *>(this + 1); }
		static FileData *reference(FileData *p_data);
		static void release(FileData *p_data);
	};

private:
	FileData *data = nullptr;
	bool loop = false;
	float loop_offset = 0;

protected:
	static void _bind_methods();

public:
	~AudioStreamOGGVorbis();

	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;
	void clear_data();

	void set_loop(bool p_enable);
	bool has_loop() const;
	void set_loop_offset(float p_seconds);
	float get_loop_offset() const;

	int get_channels() const;
	float get_sample_rate() const;

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	float get_length() const override;
	String get_base_extension() const override;
};
