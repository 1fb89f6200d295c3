#include "modules/webm/webm_demuxer.h"

#include "core/os/memory.h"
#include "modules/webm/mkv_reader.h"
#include "modules/webm/webm_frame.h"
#include "scene/resources/video_stream.h"

#include <webm/callback.h>
#include <webm/webm_parser.h>

#include <cmath>
#include <cstring>

namespace {

const uint64_t MAX_SIDE = uint64_t(VideoStreamPlayback::MAX_PICTURE_SIDE);
// Sound beyond these plays as no sound.
const uint64_t MAX_CHANNELS = 8;
const double MAX_RATE = 192000;

} // namespace

// Follows the parse: notes the file's time scale, length and tracks, and the
// block being read, and copies the next frame of a chosen track out. After
// one frame it answers "would block" so that the parser pauses there.
struct WebMDemuxer::Events : public webm::Callback {
	webm::WebmParser parser;
	WebMDemuxer *demuxer = nullptr;
	uint64_t file_length = 0;

	int video_tracks_left = 0; // Tracks of the kind still to pass before the chosen one.
	int audio_tracks_left = 0;
	bool video_chosen = false;
	bool audio_chosen = false;
	uint64_t video_track = 0; // Track numbers; 0 names no track.
	uint64_t audio_track = 0;
	bool tracks_read = false;

	uint64_t timecode_scale = 1000000; // Nanoseconds a tick.
	uint64_t cluster_timecode = 0;
	uint64_t block_track = 0;
	int16_t block_timecode = 0;
	bool block_key = false;

	WebMFrame *video_frame = nullptr;
	WebMFrame *audio_frame = nullptr;
	bool delivered = false;

	webm::Status OnElementBegin(const webm::ElementMetadata &p_metadata, webm::Action *r_action) override {
		*r_action = webm::Action::kRead;
		// Sizes beyond the end of the file would have the parser reserve room
		// for bytes that cannot come. A segment or cluster of a cut file may
		// overrun: its children are checked one by one.
		if (p_metadata.id == webm::Id::kSegment || p_metadata.id == webm::Id::kCluster || p_metadata.size == webm::kUnknownElementSize) {
			return webm::Status(webm::Status::kOkCompleted);
		}
		if (p_metadata.position > file_length || p_metadata.size > file_length - p_metadata.position) {
			return webm::Status(webm::Status::kInvalidElementSize);
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnInfo(const webm::ElementMetadata &p_metadata, const webm::Info &p_info) override {
		if (p_info.timecode_scale.value() > 0) {
			timecode_scale = p_info.timecode_scale.value();
		}
		double duration = p_info.duration.value() * double(timecode_scale) / 1e9;
		if (p_info.duration.is_present() && std::isfinite(duration) && duration > 0) {
			demuxer->length = duration;
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnTrackEntry(const webm::ElementMetadata &p_metadata, const webm::TrackEntry &p_track) override {
		// Encoded (compressed or encrypted) tracks hold no plain packets.
		bool plain = !p_track.content_encodings.is_present() || p_track.content_encodings.value().encodings.empty();
		if (p_track.track_type.value() == webm::TrackType::kVideo && !video_chosen) {
			if (video_tracks_left-- > 0) {
				return webm::Status(webm::Status::kOkCompleted);
			}
			video_chosen = true;
			const std::string &codec = p_track.codec_id.value();
			const webm::Video &video = p_track.video.value();
			uint64_t w = video.pixel_width.value();
			uint64_t h = video.pixel_height.value();
			if (!plain || p_track.track_number.value() == 0 || w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) {
				return webm::Status(webm::Status::kOkCompleted);
			}
			if (codec == "V_VP8") {
				demuxer->video_codec = VIDEO_VP8;
			} else if (codec == "V_VP9") {
				demuxer->video_codec = VIDEO_VP9;
			} else {
				return webm::Status(webm::Status::kOkCompleted);
			}
			video_track = p_track.track_number.value();
			demuxer->width = int(w);
			demuxer->height = int(h);
		} else if (p_track.track_type.value() == webm::TrackType::kAudio && !audio_chosen) {
			if (audio_tracks_left-- > 0) {
				return webm::Status(webm::Status::kOkCompleted);
			}
			audio_chosen = true;
			const std::string &codec = p_track.codec_id.value();
			const webm::Audio &audio = p_track.audio.value();
			uint64_t count = audio.channels.value();
			double rate = audio.sampling_frequency.value();
			if (!plain || p_track.track_number.value() == 0 || count == 0 || count > MAX_CHANNELS || !(rate >= 1 && rate <= MAX_RATE)) {
				return webm::Status(webm::Status::kOkCompleted);
			}
			if (codec == "A_VORBIS") {
				demuxer->audio_codec = AUDIO_VORBIS;
			} else if (codec == "A_OPUS") {
				demuxer->audio_codec = AUDIO_OPUS;
			} else {
				return webm::Status(webm::Status::kOkCompleted);
			}
			audio_track = p_track.track_number.value();
			demuxer->channels = int(count);
			demuxer->sample_rate = rate;
			const std::vector<uint8_t> &extradata = p_track.codec_private.value();
			FAIL_IF_V(demuxer->audio_extradata.resize(int(extradata.size())) != OK, webm::Status(webm::Status::kInvalidElementSize));
			if (!extradata.empty()) {
				memcpy(demuxer->audio_extradata.ptrw(), extradata.data(), extradata.size());
			}
		}
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnClusterBegin(const webm::ElementMetadata &p_metadata, const webm::Cluster &p_cluster, webm::Action *r_action) override {
		// The tracks come before the first cluster: pause there once, so
		// opening reads only the headers.
		if (!tracks_read) {
			tracks_read = true;
			return webm::Status(webm::Status::kWouldBlock);
		}
		cluster_timecode = p_cluster.timecode.value();
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnSimpleBlockBegin(const webm::ElementMetadata &p_metadata, const webm::SimpleBlock &p_block, webm::Action *r_action) override {
		block_track = p_block.track_number;
		block_timecode = p_block.timecode;
		block_key = p_block.is_key_frame;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnBlockBegin(const webm::ElementMetadata &p_metadata, const webm::Block &p_block, webm::Action *r_action) override {
		block_track = p_block.track_number;
		block_timecode = p_block.timecode;
		block_key = false;
		*r_action = webm::Action::kRead;
		return webm::Status(webm::Status::kOkCompleted);
	}

	webm::Status OnFrame(const webm::FrameMetadata &p_metadata, webm::Reader *p_reader, std::uint64_t *r_bytes_remaining) override {
		WebMFrame *target = nullptr;
		if (video_track && block_track == video_track) {
			target = video_frame;
		} else if (audio_track && block_track == audio_track) {
			target = audio_frame;
		}
		if (!target) {
			return webm::Callback::OnFrame(p_metadata, p_reader, r_bytes_remaining);
		}
		if (delivered) {
			// Resumed by the next read, which is handed this frame.
			return webm::Status(webm::Status::kWouldBlock);
		}
		uint64_t size = *r_bytes_remaining;
		uint64_t position = p_reader->Position();
		if (size == 0 || position > file_length || size > file_length - position || !target->reserve(size)) {
			return webm::Status(webm::Status::kInvalidElementSize);
		}
		uint64_t done = 0;
		while (done < size) {
			uint64_t got = 0;
			webm::Status status = p_reader->Read(std::size_t(size - done), target->buffer + done, &got);
			done += got;
			*r_bytes_remaining -= got;
			if (!status.ok()) {
				return status;
			}
		}
		target->bufferSize = long(size);
		target->time = double(int64_t(cluster_timecode) + block_timecode) * double(timecode_scale) / 1e9;
		target->key = block_key;
		delivered = true;
		return webm::Status(webm::Status::kOkCompleted);
	}
};

WebMDemuxer::WebMDemuxer(MkvReader *p_reader, int p_video_track, int p_audio_track) :
		reader(p_reader), events(new Events) {
	events->demuxer = this;
	events->video_tracks_left = p_video_track;
	events->audio_tracks_left = p_audio_track;
	long long total = 0;
	if (reader->Length(&total, nullptr) != 0) {
		eos = true;
		return;
	}
	events->file_length = uint64_t(total);
	webm::Status status = events->parser.Feed(events.get(), reader);
	if (status.code != webm::Status::kWouldBlock) {
		// The file ended, or broke, before its first cluster.
		eos = true;
	}
	if (!events->tracks_read) {
		video_codec = VIDEO_NONE;
	}
}

WebMDemuxer::~WebMDemuxer() {
	// The parser goes before the reader it reads through.
	events.reset();
	if (reader) {
		memdelete(reader);
	}
}

bool WebMDemuxer::isOpen() const {
	return video_codec != VIDEO_NONE;
}

bool WebMDemuxer::readFrame(WebMFrame *p_video_frame, WebMFrame *p_audio_frame) {
	if (p_video_frame) {
		p_video_frame->bufferSize = 0;
	}
	if (p_audio_frame) {
		p_audio_frame->bufferSize = 0;
	}
	if (eos) {
		return false;
	}
	if (parsed) {
		eos = true;
		return false;
	}
	events->video_frame = p_video_frame;
	events->audio_frame = p_audio_frame;
	events->delivered = false;
	webm::Status status = events->parser.Feed(events.get(), reader);
	if (status.code != webm::Status::kWouldBlock) {
		// The end is reported by the read after the last packet, so the
		// last picture is shown for its time like the others.
		parsed = true;
	}
	if (!events->delivered) {
		eos = true;
	}
	return events->delivered;
}
