#include "modules/webm/video_stream_playback_webm.h"

#include "core/error_macros.h"
#include "core/image.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "modules/webm/mkv_reader.h"
#include "modules/webm/opus_vorbis_decoder.h"
#include "modules/webm/vpx_decoder.h"
#include "modules/webm/webm_demuxer.h"
#include "modules/webm/webm_frame.h"
#include "scene/resources/texture.h"
#include "scene/resources/yuv_to_rgba.h"
#include "servers/audio_server.h"

#include <cstring>

namespace {

// Frames read ahead while waiting for one that is due: a file whose time
// stamps stay behind the clock would otherwise be read whole into memory.
const int MAX_QUEUED_FRAMES = 64;

} // namespace

VideoStreamPlaybackWebm::VideoStreamPlaybackWebm() {
	texture.instance();
}

VideoStreamPlaybackWebm::~VideoStreamPlaybackWebm() {
	delete_pointers();
}

bool VideoStreamPlaybackWebm::open_file(const String &p_file) {
	file_name = p_file;
	webm = memnew(WebMDemuxer(memnew(MkvReader(p_file)), 0, audio_track));
	if (!webm->isOpen()) {
		memdelete(webm);
		webm = nullptr;
		return false;
	}
	OS *os = OS::get_singleton();
	video = memnew(VPXDecoder(*webm, os ? os->get_processor_count() : 1));
	if (!video->isOpen()) {
		memdelete(video);
		video = nullptr;
		memdelete(webm);
		webm = nullptr;
		return false;
	}
	audio = memnew(OpusVorbisDecoder(*webm));
	if (audio->isOpen()) {
		audio_frame = memnew(WebMFrame);
		size_t floats = size_t(audio->getBufferSamples()) * webm->getChannels();
		pcm = static_cast<float *>(Memory::alloc_static(floats * sizeof(float)));
	} else {
		memdelete(audio);
		audio = nullptr;
	}
	// Sides are at most 16384, so the size fits.
	FAIL_IF_V(frame_data.resize(webm->getWidth() * webm->getHeight() * 4) != OK, false);
	texture->create(webm->getWidth(), webm->getHeight(), Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	return true;
}

void VideoStreamPlaybackWebm::delete_pointers() {
	if (pcm) {
		Memory::free_static(pcm);
	}
	if (audio_frame) {
		memdelete(audio_frame);
	}
	if (video_frames) {
		for (int i = 0; i < video_frames_capacity; i++) {
			memdelete(video_frames[i]);
		}
		Memory::free_static(video_frames);
	}
	if (video) {
		memdelete(video);
	}
	if (audio) {
		memdelete(audio);
	}
	if (webm) {
		memdelete(webm);
	}
}

void VideoStreamPlaybackWebm::stop() {
	if (playing) {
		delete_pointers();
		pcm = nullptr;
		audio_frame = nullptr;
		video_frames = nullptr;
		video = nullptr;
		audio = nullptr;
		webm = nullptr;
		// Reading starts again from the top of the file.
		open_file(file_name);
		video_frames_pos = 0;
		video_frames_capacity = 0;
		num_decoded_samples = 0;
		samples_offset = -1;
		video_pos = 0;
	}
	time = 0;
	playing = false;
}

void VideoStreamPlaybackWebm::play() {
	stop();
	// A file that did not open again at the rewind (removed since) leaves
	// nothing to decode: the playback stays stopped, so that its player
	// finishes instead of waiting on it for ever.
	if (!video) {
		return;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	delay_compensation = settings ? double(int(settings->get("audio/video_delay_compensation_ms"))) * 0.001 : 0.0;
	playing = true;
}

bool VideoStreamPlaybackWebm::is_playing() const {
	return playing;
}

void VideoStreamPlaybackWebm::set_paused(bool p_paused) {
	paused = p_paused;
}

bool VideoStreamPlaybackWebm::is_paused() const {
	return paused;
}

void VideoStreamPlaybackWebm::set_loop(bool p_enable) {
}

bool VideoStreamPlaybackWebm::has_loop() const {
	return false;
}

float VideoStreamPlaybackWebm::get_length() const {
	return webm ? float(webm->getLength()) : 0.0f;
}

float VideoStreamPlaybackWebm::get_playback_position() const {
	return float(video_pos);
}

void VideoStreamPlaybackWebm::seek(float p_time) {
}

void VideoStreamPlaybackWebm::set_audio_track(int p_idx) {
	audio_track = p_idx;
}

Ref<Texture> VideoStreamPlaybackWebm::get_texture() const {
	return texture;
}

void VideoStreamPlaybackWebm::set_mix_callback(AudioMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_udata = p_userdata;
}

int VideoStreamPlaybackWebm::get_channels() const {
	return audio ? webm->getChannels() : 0;
}

int VideoStreamPlaybackWebm::get_mix_rate() const {
	return audio ? int(webm->getSampleRate()) : 0;
}

// A frame is due once the clock, with the sound's way to the speakers, has
// reached its time stamp.
double VideoStreamPlaybackWebm::threshold() const {
	AudioServer *server = AudioServer::get_singleton();
	double output_delay = server ? server->get_output_delay() : 0.0;
	return output_delay + (delay_compensation + time);
}

bool VideoStreamPlaybackWebm::has_enough_video_frames() const {
	return video_frames_pos > 0 && video_frames[video_frames_pos - 1]->time >= threshold();
}

bool VideoStreamPlaybackWebm::should_process(WebMFrame &p_video_frame) const {
	return p_video_frame.time >= threshold();
}

// Converts the decoder's next picture into the texture; false when there is
// none, or it does not fit the track's size or a known chroma layout.
bool VideoStreamPlaybackWebm::show_frame() {
	VPXDecoder::Image image;
	if (video->getImage(image) != VPXDecoder::NO_ERROR || image.w != webm->getWidth() || image.h != webm->getHeight()) {
		return false;
	}
	{
		PoolVector<uint8_t>::Write w = frame_data.write();
		uint8_t *dst = w.ptr();
		if (image.cs_w == 1 && image.cs_h == 1) {
			yuv_to_rgba::yuv420_2_rgb8888(dst, image.planes[0], image.planes[2], image.planes[1], image.w, image.h, image.linesize[0], image.linesize[1], image.w * 4);
		} else if (image.cs_w == 1 && image.cs_h == 0) {
			yuv_to_rgba::yuv422_2_rgb8888(dst, image.planes[0], image.planes[2], image.planes[1], image.w, image.h, image.linesize[0], image.linesize[1], image.w * 4);
		} else if (image.cs_w == 0 && image.cs_h == 0) {
			yuv_to_rgba::yuv444_2_rgb8888(dst, image.planes[0], image.planes[2], image.planes[1], image.w, image.h, image.linesize[0], image.linesize[1], image.w * 4);
		} else {
			return false;
		}
	}
	// The image shares the buffer; the next frame's write copies it only if
	// the texture still holds this one.
	Ref<Image> picture;
	picture.instance();
	picture->create(image.w, image.h, false, Image::FORMAT_RGBA8, frame_data);
	texture->set_data(picture);
	return true;
}

// The receiver's answer, read as 0 to the frames offered.
int VideoStreamPlaybackWebm::offer_sound(const float *p_samples, int p_frames) {
	int taken = mix_callback(mix_udata, p_samples, p_frames);
	return taken < 0 ? 0 : (taken > p_frames ? p_frames : taken);
}

void VideoStreamPlaybackWebm::update(float p_delta) {
	if (!playing || paused || !video) {
		return;
	}
	time += p_delta;
	if (video_pos > time) {
		return;
	}

	const int channels = webm->getChannels();
	bool audio_full = false;
	if (samples_offset > -1 && mix_callback) {
		int pending = num_decoded_samples - samples_offset;
		int taken = offer_sound(pcm + size_t(samples_offset) * channels, pending);
		if (taken == pending) {
			samples_offset = -1;
		} else {
			samples_offset += taken;
			audio_full = true;
		}
	}

	const bool has_audio = audio && mix_callback;
	while (true) {
		if (has_audio) {
			if (audio_full || has_enough_video_frames()) {
				break;
			}
			if (audio_frame->isValid() && audio->getPCMF(*audio_frame, pcm, num_decoded_samples) && num_decoded_samples > 0) {
				int taken = offer_sound(pcm, num_decoded_samples);
				if (taken != num_decoded_samples) {
					samples_offset = taken;
					audio_full = true;
				}
			}
		} else if (has_enough_video_frames()) {
			// Read on to the frame that is due, not just one frame an update:
			// with updates slower than the frame rate the video would fall
			// ever further behind and show nothing.
			break;
		}
		if (video_frames_pos >= MAX_QUEUED_FRAMES) {
			break;
		}
		if (video_frames_pos >= video_frames_capacity) {
			WebMFrame **video_frames_new = static_cast<WebMFrame **>(Memory::realloc_static(video_frames, size_t(video_frames_capacity + 1) * sizeof(WebMFrame *)));
			FAIL_IF(!video_frames_new);
			video_frames = video_frames_new;
			video_frames[video_frames_capacity++] = memnew(WebMFrame);
		}
		WebMFrame *video_frame = video_frames[video_frames_pos];
		if (!webm->readFrame(video_frame, audio_frame)) {
			break;
		}
		if (video_frame->isValid()) {
			video_frames_pos++;
		}
	}

	bool shown = false;
	while (video_frames_pos > 0 && !shown) {
		WebMFrame *video_frame = video_frames[0];
		// Every frame goes through the decoder, shown or not: later frames
		// are coded against it.
		if (video->decode(*video_frame) && should_process(*video_frame)) {
			shown = show_frame();
		}
		video_pos = video_frame->time;
		video_frames_pos--;
		memmove(video_frames, video_frames + 1, size_t(video_frames_pos) * sizeof(WebMFrame *));
		video_frames[video_frames_pos] = video_frame;
	}

	if (video_frames_pos == 0 && webm->isEOS()) {
		stop();
	}
}
