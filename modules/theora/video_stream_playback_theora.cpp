#include "modules/theora/video_stream_playback_theora.h"

#include "core/image.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "scene/resources/texture.h"
#include "scene/resources/yuv_to_rgba.h"
#include "drivers/unix/system_library.h"
#include "servers/audio_server.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <cstdio>
#include <cstring>

namespace {

const int READ_CHUNK = 4096;
// Sound beyond these plays as no sound.
const int MAX_CHANNELS = 8;
const long MAX_RATE = 192000;
// How far a file of sound alone is decoded ahead of the clock: more than one
// mix step (1024 frames, 23 ms at 44.1 kHz) and a frame or two of updates, so
// the receiver never waits on the next update.
const double SOUND_ONLY_LEAD = 0.1;
// How many seconds of pictures past the frame shown the file is read for its
// sound. Muxers interleave the two within a second or so; a sound track whose
// last pages are lost (no end mark) had the first update past its end read
// the whole rest of the file and hold its pictures.
const double MAX_SOUND_SEARCH_AHEAD = 4.0;

// The Theora decoder is opened by the first video played: its library brings
// cairo and its dependencies along, which no other start-up needs.
#define THEORA_FUNCTIONS(F) \
	F(th_comment_clear)     \
	F(th_comment_init)      \
	F(th_decode_alloc)      \
	F(th_decode_ctl)        \
	F(th_decode_free)       \
	F(th_decode_headerin)   \
	F(th_decode_packetin)   \
	F(th_decode_ycbcr_out)  \
	F(th_granule_time)      \
	F(th_info_clear)        \
	F(th_info_init)         \
	F(th_setup_free)

struct TheoraFunctions {
	THEORA_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { THEORA_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

SystemLibraryFunctions<TheoraFunctions> theora_library("libtheoradec.so.1");

// The first header of a Theora stream: its packet type 0x80 and the codec's
// name. Only such a packet is a video the decoder may call damaged.
bool _is_theora_identification(const ogg_packet &p_packet) {
	return p_packet.bytes >= 7 && p_packet.packet[0] == 0x80 && memcmp(p_packet.packet + 1, "theora", 6) == 0;
}

} // namespace

struct VideoStreamPlaybackTheora::Codec {
	const TheoraFunctions *theora = nullptr;
	ogg_sync_state sync;
	ogg_page page;
	ogg_stream_state audio_stream;
	ogg_stream_state video_stream;
	th_info video_info;
	th_comment video_comment;
	th_dec_ctx *decoder = nullptr;
	vorbis_info audio_info;
	vorbis_dsp_state audio_dsp;
	vorbis_block audio_block;
	vorbis_comment audio_comment;
	bool synthesis_ready = false;
};

VideoStreamPlaybackTheora::VideoStreamPlaybackTheora() {
	texture.instance();
}

VideoStreamPlaybackTheora::~VideoStreamPlaybackTheora() {
	clear();
}

int VideoStreamPlaybackTheora::buffer_data() {
	char *buffer = ogg_sync_buffer(&codec->sync, READ_CHUNK);
	int bytes = file_access->get_buffer(reinterpret_cast<uint8_t *>(buffer), READ_CHUNK);
	ogg_sync_wrote(&codec->sync, bytes);
	return bytes;
}

bool VideoStreamPlaybackTheora::read_pages() {
	const int read = buffer_data();
	bool queued = false;
	while (ogg_sync_pageout(&codec->sync, &codec->page) > 0) {
		queue_page();
		queued = true;
	}
	return read != 0 || queued;
}

// libogg takes a page only into the stream state of its serial number, so
// offering every page to both is the whole demultiplexer.
void VideoStreamPlaybackTheora::queue_page() {
	if (video_headers) {
		ogg_stream_pagein(&codec->video_stream, &codec->page);
		if (codec->video_stream.e_o_s) {
			video_ended = true;
		}
		const ogg_int64_t granule = ogg_page_granulepos(&codec->page);
		if (codec->decoder && granule >= 0 && ogg_page_serialno(&codec->page) == codec->video_stream.serialno) {
			queued_video_time = codec->theora->th_granule_time(codec->decoder, granule);
		}
	}
	if (audio_headers) {
		ogg_stream_pagein(&codec->audio_stream, &codec->page);
		if (codec->audio_stream.e_o_s) {
			audio_ended = true;
		}
	}
}

// Reads the pages that begin streams and then the remaining headers. False,
// with the message written, when the headers are damaged or cut short.
bool VideoStreamPlaybackTheora::open_headers(void **r_setup) {
	th_setup_info **setup = reinterpret_cast<th_setup_info **>(r_setup);
	int skip = audio_track;
	bool begins_done = false;
	while (!begins_done) {
		if (buffer_data() == 0) {
			break;
		}
		while (ogg_sync_pageout(&codec->sync, &codec->page) > 0) {
			if (!ogg_page_bos(&codec->page)) {
				queue_page();
				begins_done = true;
				break;
			}
			ogg_stream_state trial;
			ogg_stream_init(&trial, ogg_page_serialno(&codec->page));
			ogg_stream_pagein(&trial, &codec->page);
			ogg_packet packet;
			// A first page without a whole packet begins no stream we can use.
			if (ogg_stream_packetout(&trial, &packet) != 1) {
				ogg_stream_clear(&trial);
				continue;
			}
			// A Theora identification header that the decoder refuses (no
			// macroblocks, a picture outside the frame, no frame rate) is a
			// damaged video, not some other stream to pass over.
			const bool theora_taken = !video_headers && codec->theora->th_decode_headerin(&codec->video_info, &codec->video_comment, setup, &packet) >= 0;
			if (!video_headers && !theora_taken && _is_theora_identification(packet)) {
				ogg_stream_clear(&trial);
				fprintf(stderr, "Error parsing Theora stream headers; corrupt stream?\n");
				return false;
			}
			if (theora_taken) {
				memcpy(&codec->video_stream, &trial, sizeof(trial));
				video_headers = 1;
			} else if (!audio_headers && vorbis_synthesis_headerin(&codec->audio_info, &codec->audio_comment, &packet) >= 0) {
				if (skip > 0) {
					vorbis_info_clear(&codec->audio_info);
					vorbis_comment_clear(&codec->audio_comment);
					ogg_stream_clear(&trial);
					vorbis_info_init(&codec->audio_info);
					vorbis_comment_init(&codec->audio_comment);
					skip--;
				} else {
					memcpy(&codec->audio_stream, &trial, sizeof(trial));
					audio_headers = 1;
				}
			} else {
				ogg_stream_clear(&trial);
			}
		}
	}

	while ((video_headers && video_headers < 3) || (audio_headers && audio_headers < 3)) {
		ogg_packet packet;
		int result = 0;
		while (video_headers && video_headers < 3 && (result = ogg_stream_packetout(&codec->video_stream, &packet)) != 0) {
			if (result < 0 || codec->theora->th_decode_headerin(&codec->video_info, &codec->video_comment, setup, &packet) <= 0) {
				fprintf(stderr, "Error parsing Theora stream headers; corrupt stream?\n");
				return false;
			}
			video_headers++;
		}
		while (audio_headers && audio_headers < 3 && (result = ogg_stream_packetout(&codec->audio_stream, &packet)) != 0) {
			if (result < 0 || vorbis_synthesis_headerin(&codec->audio_info, &codec->audio_comment, &packet) != 0) {
				fprintf(stderr, "Error parsing Vorbis stream headers; corrupt stream?\n");
				return false;
			}
			audio_headers++;
			if (audio_headers == 3) {
				break;
			}
		}
		if (ogg_sync_pageout(&codec->sync, &codec->page) > 0) {
			queue_page();
		} else if (buffer_data() == 0) {
			fprintf(stderr, "End of file while searching for codec headers.\n");
			return false;
		}
	}
	return true;
}

void VideoStreamPlaybackTheora::set_file(const String &p_file) {
	FAIL_IF(playing);
	file_path = p_file;
	if (file_access) {
		clear();
	}
	FileAccess *file = FileAccess::open(p_file, FileAccess::READ);
	FAIL_IF(!file);
	file_access = file;

	const TheoraFunctions *theora = theora_library.get("Theora videos");
	if (!theora) {
		clear();
		return;
	}
	codec = memnew(Codec);
	codec->theora = theora;
	ogg_sync_init(&codec->sync);
	vorbis_info_init(&codec->audio_info);
	vorbis_comment_init(&codec->audio_comment);
	codec->theora->th_comment_init(&codec->video_comment);
	codec->theora->th_info_init(&codec->video_info);
	video_ended = false;
	audio_ended = false;

	th_setup_info *setup = nullptr;
	if (!open_headers(reinterpret_cast<void **>(&setup))) {
		codec->theora->th_setup_free(setup);
		clear();
		REPORT_ERROR("The video " + p_file + " is not played: its headers are damaged or cut short.");
		return;
	}
	if (!video_headers && !audio_headers) {
		// An empty file, or one of other streams only: nothing would ever
		// play, and the player would wait on it for ever.
		codec->theora->th_setup_free(setup);
		clear();
		REPORT_ERROR("The video " + p_file + " is not played: it holds no Theora or Vorbis stream.");
		return;
	}

	if (video_headers) {
		const th_info &info = codec->video_info;
		int64_t w = int64_t((info.pic_x + info.frame_width + 1) & ~1u) - int64_t(info.pic_x & ~1u);
		int64_t h = int64_t((info.pic_y + info.frame_height + 1) & ~1u) - int64_t(info.pic_y & ~1u);
		if (w < 1 || h < 1 || w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE) {
			codec->theora->th_setup_free(setup);
			clear();
			REPORT_ERROR("Theora frame size out of range: " + itos(w) + "x" + itos(h) + " (1 to " + itos(MAX_PICTURE_SIDE) + " a side).");
			return;
		}
		codec->decoder = codec->theora->th_decode_alloc(&codec->video_info, setup);
		if (!codec->decoder) {
			codec->theora->th_setup_free(setup);
			clear();
			REPORT_ERROR("The Theora decoder refused the stream's headers.");
			return;
		}
		pixel_format = info.pixel_fmt;
		if (pixel_format != TH_PF_420 && pixel_format != TH_PF_422 && pixel_format != TH_PF_444) {
			printf(" video\n  (UNKNOWN Chroma sampling!)\n");
		}
		codec->theora->th_decode_ctl(codec->decoder, TH_DECCTL_SET_PPLEVEL, &postprocess_level, sizeof(postprocess_level));
		width = int(w);
		height = int(h);
		texture->create(width, height, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	} else {
		codec->theora->th_info_clear(&codec->video_info);
		codec->theora->th_comment_clear(&codec->video_comment);
	}
	codec->theora->th_setup_free(setup);

	if (audio_headers && (codec->audio_info.channels > MAX_CHANNELS || codec->audio_info.rate > MAX_RATE || codec->audio_info.rate < 1)) {
		REPORT_ERROR("Vorbis track of " + itos(codec->audio_info.channels) + " channels at " + itos(codec->audio_info.rate) + " Hz not played.");
		ogg_stream_clear(&codec->audio_stream);
		audio_headers = 0;
	}
	if (audio_headers) {
		vorbis_synthesis_init(&codec->audio_dsp, &codec->audio_info);
		vorbis_block_init(&codec->audio_dsp, &codec->audio_block);
		codec->synthesis_ready = true;
	} else {
		vorbis_info_clear(&codec->audio_info);
		vorbis_comment_clear(&codec->audio_comment);
	}
	playing = false;
	time = 0;
	audio_frames_sent = 0;
}

void VideoStreamPlaybackTheora::clear() {
	playing = false;
	if (!file_access) {
		return;
	}
	if (codec) {
		if (audio_headers) {
			ogg_stream_clear(&codec->audio_stream);
		}
		if (codec->synthesis_ready) {
			vorbis_block_clear(&codec->audio_block);
			vorbis_dsp_clear(&codec->audio_dsp);
		}
		vorbis_comment_clear(&codec->audio_comment);
		vorbis_info_clear(&codec->audio_info);
		if (video_headers) {
			ogg_stream_clear(&codec->video_stream);
		}
		if (codec->decoder) {
			codec->theora->th_decode_free(codec->decoder);
		}
		codec->theora->th_comment_clear(&codec->video_comment);
		codec->theora->th_info_clear(&codec->video_info);
		ogg_sync_clear(&codec->sync);
		memdelete(codec);
		codec = nullptr;
	}
	video_headers = 0;
	audio_headers = 0;
	frame_time = 0;
	queued_video_time = 0;
	video_ended = false;
	audio_ended = false;
	memdelete(file_access);
	file_access = nullptr;
}

void VideoStreamPlaybackTheora::stop() {
	if (playing) {
		clear();
		set_file(file_path);
	}
	playing = false;
	time = 0;
}

void VideoStreamPlaybackTheora::play() {
	if (playing) {
		stop();
	} else {
		time = 0;
	}
	// A playback whose file did not open (reported then) has nothing to
	// play: it stays stopped, so that its player finishes at once.
	if (!file_access) {
		return;
	}
	playing = true;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	delay_compensation = settings ? double(settings->get("audio/video_delay_compensation_ms")) * 0.001 : 0.0;
}

bool VideoStreamPlaybackTheora::is_playing() const {
	return playing;
}

void VideoStreamPlaybackTheora::set_paused(bool p_paused) {
	paused = p_paused;
}

bool VideoStreamPlaybackTheora::is_paused() const {
	return paused;
}

void VideoStreamPlaybackTheora::set_loop(bool p_enable) {
}

bool VideoStreamPlaybackTheora::has_loop() const {
	return false;
}

float VideoStreamPlaybackTheora::get_length() const {
	return 0;
}

float VideoStreamPlaybackTheora::get_playback_position() const {
	return float(get_time());
}

void VideoStreamPlaybackTheora::seek(float p_time) {
}

void VideoStreamPlaybackTheora::set_audio_track(int p_idx) {
	audio_track = p_idx;
}

Ref<Texture> VideoStreamPlaybackTheora::get_texture() const {
	return texture;
}

void VideoStreamPlaybackTheora::set_mix_callback(AudioMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_user_data = p_userdata;
}

int VideoStreamPlaybackTheora::get_channels() const {
	return audio_headers ? codec->audio_info.channels : 0;
}

int VideoStreamPlaybackTheora::get_mix_rate() const {
	return audio_headers ? int(codec->audio_info.rate) : 0;
}

String VideoStreamPlaybackTheora::get_stream_name() const {
	return "";
}

int VideoStreamPlaybackTheora::get_loop_count() const {
	return 0;
}

double VideoStreamPlaybackTheora::get_time() const {
	AudioServer *server = AudioServer::get_singleton();
	double output_delay = server ? server->get_output_delay() : 0;
	return time - output_delay - delay_compensation;
}

// Offers the pending sound in chunks of at most 4096 floats; true when the
// receiver was full. Frames it did not take stay pending for the next offer.
bool VideoStreamPlaybackTheora::hand_on_sound(float **p_pcm, int p_pending) {
	const int channels = codec->audio_info.channels;
	float buffer[READ_CHUNK];
	int remaining = p_pending;
	int offset = 0;
	bool full = false;
	while (remaining > 0) {
		int chunk = MIN(READ_CHUNK / channels, remaining);
		for (int i = 0; i < chunk; i++) {
			for (int c = 0; c < channels; c++) {
				buffer[i * channels + c] = p_pcm[c][offset + i];
			}
		}
		int taken = chunk;
		if (mix_callback) {
			// A receiver's answer outside 0..chunk is read as the nearest end.
			int answer = mix_callback(mix_user_data, buffer, chunk);
			taken = CLAMP(answer, 0, chunk);
		}
		remaining -= taken;
		offset += taken;
		if (taken != chunk) {
			full = true;
			break;
		}
	}
	vorbis_synthesis_read(&codec->audio_dsp, p_pending - remaining);
	audio_frames_sent += p_pending - remaining;
	return full;
}

// A file of sound alone has no frame to keep time by: its sound is handed on
// up to SOUND_ONLY_LEAD past the clock, and the playback ends once the whole
// sound is handed on and the clock has reached its end.
void VideoStreamPlaybackTheora::update_sound_only() {
	const double rate = double(codec->audio_info.rate);
	bool exhausted = false;
	while (double(audio_frames_sent) / rate <= time + SOUND_ONLY_LEAD) {
		float **pcm = nullptr;
		int pending = vorbis_synthesis_pcmout(&codec->audio_dsp, &pcm);
		if (pending > 0) {
			if (hand_on_sound(pcm, pending)) {
				return; // The receiver is full until the mixing plays on.
			}
			continue;
		}
		ogg_packet packet;
		if (ogg_stream_packetout(&codec->audio_stream, &packet) > 0) {
			if (vorbis_synthesis(&codec->audio_block, &packet) == 0) {
				vorbis_synthesis_blockin(&codec->audio_dsp, &codec->audio_block);
			}
			continue;
		}
		if (audio_ended) {
			exhausted = true;
			break;
		}
		// A cut file ends without its end-of-stream mark.
		if (!read_pages()) {
			exhausted = true;
			break;
		}
	}
	if (exhausted && double(audio_frames_sent) / rate <= get_time()) {
		stop();
	}
}

void VideoStreamPlaybackTheora::update(float p_delta) {
	if (!file_access || !playing || paused) {
		return;
	}
	time += p_delta;
	if (!video_headers) {
		update_sound_only();
		return;
	}
	if (frame_time > get_time()) {
		return;
	}
	const double rate = audio_headers ? double(codec->audio_info.rate) : 1.0;
	bool audio_done = !audio_headers;
	// A full receiver ends the sound of this update. Its room comes back only
	// as the mixing thread plays what it holds: reading on until it does
	// would hold the main thread for as long as that sound lasts (after a
	// replay, a whole ring), and every player on it in turn.
	bool receiver_full = false;
	bool frame_done = false;
	while (!frame_done || (!audio_done && !audio_ended && !receiver_full)) {
		while (audio_headers && !audio_done && !receiver_full) {
			float **pcm = nullptr;
			int pending = vorbis_synthesis_pcmout(&codec->audio_dsp, &pcm);
			if (pending > 0) {
				bool full = hand_on_sound(pcm, pending);
				audio_done = double(audio_frames_sent) / rate > frame_time;
				if (full) {
					receiver_full = true;
					break;
				}
				continue;
			}
			ogg_packet packet;
			if (ogg_stream_packetout(&codec->audio_stream, &packet) > 0) {
				if (vorbis_synthesis(&codec->audio_block, &packet) == 0) {
					vorbis_synthesis_blockin(&codec->audio_dsp, &codec->audio_block);
				}
				audio_done = double(audio_frames_sent) / rate > frame_time;
				continue;
			}
			break; // More data is needed.
		}

		while (video_headers && !frame_done) {
			ogg_packet packet;
			if (ogg_stream_packetout(&codec->video_stream, &packet) > 0) {
				if (packet.granulepos >= 0) {
					codec->theora->th_decode_ctl(codec->decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
				}
				ogg_int64_t granule = 0;
				if (codec->theora->th_decode_packetin(codec->decoder, &packet, &granule) == 0) {
					frame_time = codec->theora->th_granule_time(codec->decoder, granule);
					if (frame_time >= get_time()) {
						frame_done = true;
					}
				}
				continue;
			}
			if (file_access && video_ended) {
				stop();
				return;
			}
			break;
		}

		if (!frame_done || (!audio_done && !receiver_full)) {
			if (frame_done && queued_video_time - frame_time > MAX_SOUND_SEARCH_AHEAD) {
				break; // The sound is not near: the next updates look on.
			}
			const bool more = read_pages();
			// The file ran out without a due frame or an end-of-stream mark
			// (no Theora stream, a cut file): end as at the end of the video
			// instead of waiting on a read that never gives anything.
			if (!more) {
				if (!frame_done) {
					stop();
					return;
				}
				break;
			}
		}
	}
	video_write();
}

void VideoStreamPlaybackTheora::video_write() {
	th_ycbcr_buffer planes;
	codec->theora->th_decode_ycbcr_out(codec->decoder, planes);
	FAIL_IF(frame_buffer.resize(width * height * 4) != OK);
	{
		PoolVector<uint8_t>::Write w = frame_buffer.write();
		// The image may be up to two pixels wider and taller than the decoded
		// planes (an odd picture offset): only the planes' own area is read.
		int cols = MIN(width, planes[0].width);
		int rows = MIN(height, planes[0].height);
		if (cols < width || rows < height) {
			memset(w.ptr(), 0, size_t(width) * height * 4);
		}
		switch (pixel_format) {
			case TH_PF_420:
				yuv_to_rgba::yuv420_2_rgb8888(w.ptr(), planes[0].data, planes[2].data, planes[1].data, cols, rows, planes[0].stride, planes[1].stride, width * 4);
				break;
			case TH_PF_422:
				yuv_to_rgba::yuv422_2_rgb8888(w.ptr(), planes[0].data, planes[2].data, planes[1].data, cols, rows, planes[0].stride, planes[1].stride, width * 4);
				break;
			case TH_PF_444:
				yuv_to_rgba::yuv444_2_rgb8888(w.ptr(), planes[0].data, planes[2].data, planes[1].data, cols, rows, planes[0].stride, planes[1].stride, width * 4);
				break;
			default:
				break; // Unknown layouts show the buffer as it is.
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(width, height, false, Image::FORMAT_RGBA8, frame_buffer);
	texture->set_data(image);
}
