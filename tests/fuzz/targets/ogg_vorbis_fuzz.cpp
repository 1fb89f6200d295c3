// An Ogg Vorbis stream from arbitrary bytes, then played through the
// resampler, looped, sought and replaced while a playback still decodes the
// old file. Layout: loop switch, loop offset and start position (a byte
// each, in sixteenths of a second from -1), then the file's bytes. Nothing
// may crash, hang or read outside the file.
#include "audio_fuzz_util.h"
#include "fuzz_target.h"

#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

#include <cstring>

static const int OGG_MIX_FRAMES = 4096;
static const size_t OGG_HEADER = 3;

TANDU_FUZZ_TARGET(ogg_vorbis) {
	if (size < OGG_HEADER) {
		return 0;
	}
	tandu_fuzz::ScopedFuzzAudio audio;
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	stream->set_loop(data[0] & 1);
	stream->set_loop_offset(float(data[1]) / 16.0f - 1.0f);
	PoolVector<uint8_t> bytes;
	if (bytes.resize(int(size - OGG_HEADER)) != OK) {
		return 0;
	}
	if (size > OGG_HEADER) {
		memcpy(bytes.write().ptr(), data + OGG_HEADER, size - OGG_HEADER);
	}
	stream->set_data(bytes);

	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	if (playback.is_null()) {
		return 0;
	}
	static AudioFrame out[OGG_MIX_FRAMES];
	playback->start(float(data[2]) / 16.0f - 1.0f);
	playback->mix(out, 1.0f, OGG_MIX_FRAMES);
	playback->seek(float(data[2]) / 8.0f);
	stream->clear_data();
	playback->mix(out, 3.0f, OGG_MIX_FRAMES);
	playback->get_playback_position();
	return 0;
}
