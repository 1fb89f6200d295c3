/*
 * Plays video through decoders that native libraries supply as tables of C functions. A library
 * registers its table with VideoDecoderServer, which maps file extensions to decoders; the loader
 * offers those extensions and makes a stream that holds just a path. instance_playback() then
 * picks the decoder, and the playback creates a decoder instance, opens the file and sizes its
 * texture and audio buffer. From there update() drives everything: it advances the clock, passes
 * sound to the mixer and uploads the newest due picture. The decoder reads the file through the C
 * callbacks here.
 */
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "modules/redozevi/redozevi_api.h"

namespace {

// Sound of more channels plays as no sound, as the engine's own decoders do;
// the audio buffer is sized by the count.
const int MAX_CHANNELS = 8;

} // namespace

// Registry.

VideoDecoderServer VideoDecoderServer::instance;

// Keeps the pointer, not a copy of the table, so the table must outlive the server's use of it.
// When two decoders list the same extension, the later one takes it over, as the map entry is
// overwritten.
void VideoDecoderServer::register_decoder_interface(const tandu_videodecoder_interface_redozevi *p_interface) {
	FAIL_IF(p_interface == NULL);
	// Every entry is called without further tests later on.
	const tandu_videodecoder_interface_redozevi *t = p_interface;
	if (!t->constructor || !t->destructor || !t->get_plugin_name || !t->get_supported_extensions || !t->open_file || !t->get_length || !t->get_playback_position || !t->seek || !t->set_audio_track || !t->update || !t->get_videoframe || !t->get_audioframe || !t->get_channels || !t->get_mix_rate || !t->get_texture_size) {
		REPORT_ERROR("Video decoder refused: its interface has a null entry.");
		return;
	}
	VideoDecoderREDozevi *decoder = memnew(VideoDecoderREDozevi);
	decoder->interface = p_interface;
	// The server keeps the decoder until statics are destroyed, long after the library may have
	// been terminated; the hold keeps the code mapped, and is taken before the first call into it.
	decoder->code_hold.hold(redozevi_code_address(p_interface->constructor));
	const char *name = p_interface->get_plugin_name();
	decoder->plugin_name = name ? String::utf8(name) : String();
	int count = 0;
	const char **list = p_interface->get_supported_extensions(&count);
	for (int i = 0; list && i < count; i++) {
		if (list[i]) {
			decoder->supported_extensions.push_back(String::utf8(list[i]));
		}
	}
	// The size before push_back is the place the decoder is about to get: the first decoder maps
	// its extensions to 0, the second to 1.
	const int index = decoders.size();
	for (int i = 0; i < decoder->supported_extensions.size(); i++) {
		extensions[decoder->supported_extensions[i]] = index;
	}
	decoders.push_back(decoder);
}

// The path's extension is lower-cased first, so "clip.WebM" looks up "webm". The result stays
// owned by the server; null means no decoder has that extension.
const VideoDecoderREDozevi *VideoDecoderServer::find_decoder(const String &p_path) const {
	const String extension = p_path.get_extension().to_lower();
	const Map<String, int>::Element *E = extensions.find(extension);
	if (!E) {
		return nullptr;
	}
	return decoders[E->get()];
}

VideoDecoderServer::~VideoDecoderServer() {
	for (int i = 0; i < decoders.size(); i++) {
		memdelete(decoders[i]);
	}
}

// File callbacks handed to decoders: positions are 32-bit, as the files' are.

extern "C" int tandu_videodecoder_file_read(void *p_file, uint8_t *p_buf, int p_size) {
	// Returns the bytes read, or -1 for a null file, a negative size, or a null buffer with a size
	// above 0. A null buffer with size 0 passes and reads nothing.
	FileAccess *file = reinterpret_cast<FileAccess *>(p_file);
	if (!file || (!p_buf && p_size > 0) || p_size < 0) {
		return -1;
	}
	return file->get_buffer(p_buf, p_size);
}

// Returns the new position, or -1 when the move is refused, in which case the position is
// unchanged.
extern "C" int64_t tandu_videodecoder_file_seek(void *p_file, int64_t p_offset, int p_whence) {
	FileAccess *file = reinterpret_cast<FileAccess *>(p_file);
	if (!file) {
		return -1;
	}
	const uint64_t length = file->get_len();
	switch (p_whence) {
		case 0: { // From the start.
			// The cast turns a negative offset into a large one: -1 becomes 4294967295 and is
			// refused in any shorter file. An offset equal to the length is allowed.
			const uint32_t offset = (uint32_t)p_offset;
			if (offset > length) {
				return -1;
			}
			file->seek(offset);
		} break;
		case 1: { // From the current position.
			const int32_t offset = (int32_t)p_offset;
			const int64_t position = file->get_position();
			// Widened before it is negated, so the lowest 32-bit value does not overflow. From
			// position 10, -10 goes to 0 and -11 is refused.
			if (offset < 0 && -(int64_t)offset > position) {
				return -1;
			}
			file->seek((size_t)(position + offset));
		} break;
		case 2: { // From the end.
			// An offset of -10 becomes 10 and must not exceed the length. A positive 10 becomes
			// -10, then 4294967286 unsigned, and is refused in any shorter file.
			if ((uint32_t)(-(int32_t)(uint32_t)p_offset) > length) {
				return -1;
			}
			file->seek_end(p_offset);
		} break;
		default:
			// Any other whence value asks for the length and moves nothing.
			return (int64_t)length;
	}
	return (int64_t)file->get_position();
}

extern "C" void tandu_videodecoder_register_decoder(const tandu_videodecoder_interface_redozevi *p_interface) {
	VideoDecoderServer::get_singleton()->register_decoder_interface(p_interface);
}

// Playback.

VideoStreamPlaybackREDozevi::VideoStreamPlaybackREDozevi() {
	texture.instance();
}

VideoStreamPlaybackREDozevi::~VideoStreamPlaybackREDozevi() {
	// The decoder instance goes first, since it was handed the file and may still use it while
	// shutting down. The code hold is a member, so it is given back after this body, once the
	// destructor call has returned.
	if (interface && data_struct) {
		interface->destructor(data_struct);
	}
	free_audio_buffer();
	if (file) {
		file->close();
		memdelete(file);
	}
	texture.unref();
}

void VideoStreamPlaybackREDozevi::free_audio_buffer() {
	if (audio_buffer) {
		Memory::free_static(audio_buffer);
		audio_buffer = nullptr;
	}
	// Also resets the mixing state: a write index of -1 means no frames are waiting. Calling this
	// without a buffer is harmless.
	audio_buffer_frames = 0;
	pcm_write_idx = -1;
	samples_decoded = 0;
}

void VideoStreamPlaybackREDozevi::set_interface(const tandu_videodecoder_interface_redozevi *p_interface) {
	FAIL_IF(p_interface == NULL);
	// The old instance is destroyed while its library is still held, because the hold() below
	// gives the earlier hold back first.
	if (interface) {
		if (data_struct) {
			interface->destructor(data_struct);
		}
		free_audio_buffer();
		time = 0;
		num_channels = -1;
		data_struct = nullptr;
	}
	interface = p_interface;
	code_hold.hold(redozevi_code_address(interface->constructor));
	data_struct = interface->constructor((tandu_object *)this);
}

// Needs set_interface() first. On false the playback is not usable and the caller drops it; the
// destructor then closes whatever was opened.
bool VideoStreamPlaybackREDozevi::open_file(const String &p_file) {
	FAIL_IF_V(interface == NULL, false);
	if (file) {
		file->close();
		memdelete(file);
	}
	file = FileAccess::open(p_file, FileAccess::READ);
	// Without a file the playback would never advance nor end, whatever the
	// decoder answered: its player would wait on it for ever.
	if (!file) {
		REPORT_ERROR("Video file cannot be opened: " + p_file);
		return false;
	}
	// The decoder gets the FileAccess as an opaque pointer and gives it back to the read and seek
	// callbacks. The playback still owns it.
	if (!interface->open_file(data_struct, file)) {
		return false;
	}
	const tandu_vector2 size = interface->get_texture_size(data_struct);
	const float width = size._opaque[0];
	const float height = size._opaque[1];
	// Checked before the texture is sized (NaN fails both tests).
	if (!(width >= 0 && width <= VideoStreamPlayback::MAX_PICTURE_SIDE && height >= 0 && height <= VideoStreamPlayback::MAX_PICTURE_SIDE)) {
		REPORT_ERROR("Video decoder picture of " + rtos(width) + "x" + rtos(height) + " refused: its sides must be 0 to " + itos(VideoStreamPlayback::MAX_PICTURE_SIDE) + ".");
		return false;
	}
	texture_size = Vector2(width, height);
	num_channels = interface->get_channels(data_struct);
	mix_rate = interface->get_mix_rate(data_struct);
	if (num_channels > MAX_CHANNELS) {
		REPORT_ERROR("Video decoder sound of " + itos(num_channels) + " channels is not played: at most " + itos(MAX_CHANNELS) + ".");
		num_channels = 0;
	}

	// The old buffer was sized for the previous channel count. With no channels, none is
	// allocated, and update() then skips sound altogether.
	free_audio_buffer();
	if (num_channels > 0) {
		audio_buffer_frames = AUDIO_BUFFER_FRAMES;
		// The count is in frames, each with one float per channel: stereo needs twice
		// AUDIO_BUFFER_FRAMES floats.
		audio_buffer = (float *)Memory::alloc_static(sizeof(float) * (size_t)num_channels * AUDIO_BUFFER_FRAMES);
		memset(audio_buffer, 0, sizeof(float) * (size_t)num_channels * AUDIO_BUFFER_FRAMES);
	}
	texture->create((int)texture_size.x, (int)texture_size.y, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	return true;
}

// Needs a buffer, a callback and a write index of 0 or more. Of 1000 stereo frames, a callback
// that takes 600 leaves the index at 600 and 400 waiting; the next offer starts at float 600 * 2 =
// 1200. Once all are taken the index returns to -1.
void VideoStreamPlaybackREDozevi::mix_pending() {
	// Frames the callback did not take are offered again first, in order.
	const int taken = mix_callback(mix_udata, audio_buffer + (size_t)pcm_write_idx * num_channels, samples_decoded);
	if (taken >= samples_decoded) {
		pcm_write_idx = -1;
		samples_decoded = 0;
	} else if (taken > 0) {
		pcm_write_idx += taken;
		samples_decoded -= taken;
	}
}

void VideoStreamPlaybackREDozevi::update(float p_delta) {
	if (!playing || paused || !file) {
		return;
	}
	time += p_delta;
	FAIL_IF(interface == NULL);
	interface->update(data_struct, p_delta);

	if (audio_buffer && mix_callback) {
		// New sound is decoded only when nothing is waiting, as the decoder writes from the
		// buffer's start and would overwrite frames not yet mixed.
		if (pcm_write_idx >= 0) {
			mix_pending();
		} else {
			int frames = interface->get_audioframe(data_struct, audio_buffer, audio_buffer_frames);
			// A decoder may not claim more than the buffer it was handed.
			frames = CLAMP(frames, 0, audio_buffer_frames);
			if (frames > 0) {
				pcm_write_idx = 0;
				samples_decoded = frames;
				mix_pending();
			}
		}
	} else if (audio_buffer && num_channels > 0) {
		// Nobody mixes: the decoded sound is dropped.
		interface->get_audioframe(data_struct, audio_buffer, audio_buffer_frames);
	}

	// Frames that fell due since the last update: only the newest is shown.
	const int width = (int)texture_size.x;
	const int height = (int)texture_size.y;
	PoolVector<uint8_t> shown;
	bool have_frame = false;
	// With the clock at 0.10 and a decoder that steps 0.04 from 0, frames are fetched at 0, 0.04
	// and 0.08; the position is then 0.12, the loop ends and the third is shown.
	float position = interface->get_playback_position(data_struct);
	while (position < time && playing) {
		tandu_pool_byte_array *frame = interface->get_videoframe(data_struct);
		if (!frame) {
			// A null frame marks the end of the video. A frame fetched earlier in this loop is
			// still shown below.
			playing = false;
			break;
		}
		// The opaque C type is read as the engine's own byte pool. The assignment keeps this frame
		// when the decoder moves on to the next.
		shown = *reinterpret_cast<PoolVector<uint8_t> *>(frame);
		have_frame = true;
		// A decoder whose position stays put would keep this loop fetching
		// for ever: the catch-up goes on at the next update.
		const float next = interface->get_playback_position(data_struct);
		// The negated test also ends the loop when the decoder returns NaN.
		if (!(next > position)) {
			break;
		}
		position = next;
	}
	if (have_frame && width > 0 && height > 0) {
		// The cast makes the whole product 64-bit. A 640x480 picture needs 640 * 480 * 4 = 1228800
		// bytes, and a frame of another size is not uploaded, so the texture keeps its last
		// picture.
		const int64_t expected = (int64_t)width * height * 4;
		if (shown.size() != expected) {
			REPORT_ERROR("Video frame of " + itos(shown.size()) + " bytes refused: " + itos(width) + "x" + itos(height) + " RGBA8 needs " + itos(expected) + ".");
			return;
		}
		Ref<Image> image = memnew(Image(width, height, false, Image::FORMAT_RGBA8, shown));
		texture->set_data(image);
	}
}

void VideoStreamPlaybackREDozevi::stop() {
	if (playing) {
		seek(0);
	}
	playing = false;
}

// Goes through stop(), so a playback already running starts again from 0.
void VideoStreamPlaybackREDozevi::play() {
	stop();
	playing = true;
}

float VideoStreamPlaybackREDozevi::get_length() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_length(data_struct);
}

float VideoStreamPlaybackREDozevi::get_playback_position() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_playback_position(data_struct);
}

void VideoStreamPlaybackREDozevi::seek(float p_time) {
	FAIL_IF(interface == NULL);
	interface->seek(data_struct, p_time);
}

void VideoStreamPlaybackREDozevi::set_audio_track(int p_idx) {
	FAIL_IF(interface == NULL);
	interface->set_audio_track(data_struct, p_idx);
}

Ref<Texture> VideoStreamPlaybackREDozevi::get_texture() const {
	return texture;
}

void VideoStreamPlaybackREDozevi::set_mix_callback(AudioMixCallback p_callback, void *p_userdata) {
	mix_callback = p_callback;
	mix_udata = p_userdata;
}

int VideoStreamPlaybackREDozevi::get_channels() const {
	FAIL_IF_V(interface == NULL, 0);
	// The count is -1 until a file is opened; callers see that as 0, no sound.
	return num_channels > 0 ? num_channels : 0;
}

int VideoStreamPlaybackREDozevi::get_mix_rate() const {
	FAIL_IF_V(interface == NULL, 0);
	return mix_rate;
}

// Stream resource.

void VideoStreamREDozevi::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamREDozevi::set_file);
	ClassDB::bind_method("get_file", &VideoStreamREDozevi::get_file);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_file", "get_file");
}

// Returns a null reference when no decoder knows the extension or the file cannot be opened; the
// unused playback then frees itself and what it holds.
Ref<VideoStreamPlayback> VideoStreamREDozevi::instance_playback() {
	Ref<VideoStreamPlaybackREDozevi> playback;
	playback.instance();
	const VideoDecoderREDozevi *decoder = VideoDecoderServer::get_singleton()->find_decoder(file);
	if (!decoder) {
		return Ref<VideoStreamPlayback>();
	}
	playback->set_interface(decoder->interface);
	// Set before open_file(), so the decoder already knows the track when it opens the file. It
	// needs the instance that set_interface() creates.
	playback->set_audio_track(audio_track);
	if (!playback->open_file(file)) {
		return Ref<VideoStreamPlayback>();
	}
	return playback;
}

// Loader.

Ref<Resource> ResourceFormatLoaderVideoStreamREDozevi::load(const String &p_path, const String &p_original_path, Error *r_error) {
	// Opened just to learn whether it can be; the contents are not looked at. A file the decoder
	// cannot read therefore loads here and fails later, in instance_playback().
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}
	f->close();
	memdelete(f);
	Ref<VideoStreamREDozevi> stream;
	stream.instance();
	stream->set_file(p_path);
	if (r_error) {
		*r_error = OK;
	}
	return stream;
}

void ResourceFormatLoaderVideoStreamREDozevi::get_recognized_extensions(List<String> *p_extensions) const {
	// Read from the registry at each call, so decoders registered after this loader was added are
	// included.
	const Map<String, int> &extensions = VideoDecoderServer::get_singleton()->get_extensions();
	for (const Map<String, int>::Element *E = extensions.front(); E; E = E->next()) {
		p_extensions->push_back(E->key());
	}
}

bool ResourceFormatLoaderVideoStreamREDozevi::handles_type(const String &p_type) const {
	return p_type == "VideoStream" || ClassDB::is_parent_class(p_type, "VideoStream");
}

String ResourceFormatLoaderVideoStreamREDozevi::get_resource_type(const String &p_path) const {
	const Map<String, int> &extensions = VideoDecoderServer::get_singleton()->get_extensions();
	// An empty string tells the caller that no registered decoder takes this extension.
	return extensions.has(p_path.get_extension().to_lower()) ? String("VideoStreamREDozevi") : String();
}
