/*
 * Plays a video stream in a control, drawing its texture and mixing its sound into an audio bus.
 * Each internal process step feeds elapsed time to the playback, which pushes decoded sound
 * through _audio_mix_callback into the resampler's ring; _mix_audio takes it out on the mixing
 * side. The two sides share the ring, the mix buffer and a few atomics: what the mixer reads is
 * resized, swapped or flushed under the audio server lock, while mixing, volume and bus index pass
 * without it. A run begins in play and ends with one finished signal, unless stop or set_stream
 * cancels it.
 */
#include "scene/gui/video_player.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "scene/audio/audio_playback_requests.h"
#include "scene/resources/texture.h"
#include "scene/resources/video_stream.h"
#include "servers/audio_server.h"

#include <cstring>

// Holds the audio server lock for a scope, so no early return leaves it held.
namespace {
class VideoAudioLock {
public:
	VideoAudioLock() { AudioServer::get_singleton()->lock(); }
	~VideoAudioLock() { AudioServer::get_singleton()->unlock(); }
	// A copy would release the lock a second time, so copying is ruled out.
	VideoAudioLock(const VideoAudioLock &) = delete;
	VideoAudioLock &operator=(const VideoAudioLock &) = delete;
};

// Accepts 1, 2, 4 or 6 channels, at a rate within the player's limits, both ends included. Three
// channels are refused at whatever rate.
bool _video_sound_supported(int p_channels, int p_rate) {
	bool channels_ok = p_channels == 1 || p_channels == 2 || p_channels == 4 || p_channels == 6;
	return channels_ok && p_rate >= VideoPlayer::MIN_SOUND_RATE && p_rate <= VideoPlayer::MAX_SOUND_RATE;
}
} // namespace

// Takes as many frames as the ring has room for and returns that number, which may be less than
// offered. With room for 600 of 1024 frames it copies 600 and returns 600; the rest has not been
// consumed.
int VideoPlayer::_audio_mix_callback(void *p_udata, const float *p_data, int p_frames) {
	FAIL_NULL_V(p_udata, 0);
	VideoPlayer *vp = reinterpret_cast<VideoPlayer *>(p_udata);
	int channels = vp->resampler.get_channel_count();
	if (channels == 0 || p_frames <= 0 || !p_data) {
		return 0;
	}
	int todo = MIN(vp->resampler.get_writer_space(), p_frames);
	if (todo <= 0) {
		return 0;
	}
	float *wb = vp->resampler.get_write_buffer();
	// Counts are in frames, each holding one float per channel, so 600 stereo frames are 4800
	// bytes.
	memcpy(wb, p_data, size_t(todo) * size_t(channels) * sizeof(float));
	vp->resampler.write(todo);
	return todo;
}

// Resamples one buffer of sound, applies the volume and adds it to the bus. Each early return adds
// nothing, which leaves this player silent for that step.
void VideoPlayer::_mix_audio() {
	if (!mixing.load(std::memory_order_acquire)) {
		return;
	}

	AudioFrame *buffer = mix_buffer.ptrw();
	int buffer_size = mix_buffer.size();
	if (buffer_size == 0) {
		return;
	}

	// Wait a step or two for the decoder before fading out what is there.
	if (resampler.get_num_of_ready_frames() < buffer_size && starve_count < STARVE_LIMIT) {
		starve_count++;
		return;
	}
	starve_count = 0;
	if (!resampler.mix(buffer, buffer_size)) {
		return;
	}

	// The volume as set is kept and read back; the gain is bounded as the
	// sound players' is: NaN is silence and no level sends inf into the bus.
	const float vol = AudioPlaybackRequests::bound_gain(volume.load(std::memory_order_acquire));
	for (int i = 0; i < buffer_size; i++) {
		buffer[i] *= vol;
	}

	AudioServer *server = AudioServer::get_singleton();
	int bus = bus_index.load(std::memory_order_acquire);
	if (server->get_speaker_mode() == AudioServer::SPEAKER_MODE_STEREO) {
		AudioFrame *target = server->thread_get_channel_mix_buffer(bus, 0);
		FAIL_IF(!target);
		for (int j = 0; j < buffer_size; j++) {
			// Added and not assigned, since other sources mix into the same bus buffer.
			target[j] += buffer[j];
		}
		return;
	}

	AudioFrame *targets[4];
	int cc = server->get_channel_count();
	// Keeps the count within the four entries of targets.
	cc = CLAMP(cc, 1, 4);
	// All targets are fetched before one is written, so a missing buffer does not leave the sound
	// in some channels and not in others.
	for (int k = 0; k < cc; k++) {
		targets[k] = server->thread_get_channel_mix_buffer(bus, k);
		FAIL_IF(!targets[k]);
	}
	for (int k = 0; k < cc; k++) {
		for (int j = 0; j < buffer_size; j++) {
			targets[k][j] += buffer[j];
		}
	}
}

void VideoPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The callback holds a plain pointer to this player, so it is removed again on leaving
			// the tree with the same pair of arguments.
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (stream.is_valid() && autoplay) {
				play();
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			// The bus name is looked up on each step, so the mixing side needs just an index and
			// follows buses that were moved or renamed.
			bus_index.store(AudioServer::get_singleton()->thread_find_bus_index(bus), std::memory_order_release);
			if (stream.is_null() || paused.load(std::memory_order_relaxed)) {
				return;
			}
			if (playback.is_null() || !playback->is_playing()) {
				// A run that could not start (no playback, or one whose file
				// did not open) ends here, so a game waiting for it goes on.
				_report_finished();
				return;
			}
			// The monotonic clock paces the video, not the frame delta: a
			// video keeps time with its sound whatever the time scale.
			double audio_time = double(OS::get_singleton()->get_ticks_usec()) * 1e-6;
			// A last time of 0 marks the first step after a start, stop or pause, which gets a
			// delta of 0 and just records the clock. From 12.500 to 12.516 seconds the delta is
			// 0.016.
			double delta = last_audio_time == 0 ? 0 : audio_time - last_audio_time;
			last_audio_time = audio_time;
			if (delta == 0) {
				return;
			}
			playback->update(float(delta));
			// The update may have reached the end of the video, so the mixing flag is refreshed
			// before the end is reported.
			_update_mixing();
			if (!playback->is_playing()) {
				_report_finished();
			}
		} break;
		case NOTIFICATION_DRAW: {
			if (texture.is_null() || texture->get_width() == 0) {
				return;
			}
			Size2 s = expand ? get_size() : texture->get_size();
			draw_texture_rect(texture, Rect2(Point2(), s), false);
		} break;
	}
}

// With expand on, the texture is stretched to the control, so it asks for no room; otherwise the
// control needs at least the texture's size.
Size2 VideoPlayer::get_minimum_size() const {
	if (!expand && texture.is_valid()) {
		return texture->get_size();
	}
	return Size2();
}

void VideoPlayer::set_expand(bool p_expand) {
	expand = p_expand;
	update();
	minimum_size_changed();
}

bool VideoPlayer::has_expand() const {
	return expand;
}

// Replaces the stream and its playback and readies the sound path, but does not start playing. The
// audio track and buffering time in force now are the ones used; later changes to them wait for
// the next call.
void VideoPlayer::set_stream(const Ref<VideoStream> &p_stream) {
	stop();
	run_unreported = false;

	AudioServer *server = AudioServer::get_singleton();
	{
		// _mix_audio uses this buffer's pointer and size, so resizing must not overlap a mix.
		VideoAudioLock lock;
		FAIL_IF(mix_buffer.resize(server->thread_get_mix_buffer_size()) != OK);
	}

	Ref<VideoStreamPlayback> new_playback;
	Ref<VideoStream> source = p_stream;
	if (source.is_valid()) {
		// The track is handed over before the playback is created from the stream.
		source->set_audio_track(audio_track);
		new_playback = source->instance_playback();
	}

	// Swap under the lock and release the old ones after it, so the mixing
	// thread never sees a playback being destroyed.
	Ref<VideoStream> old_stream = p_stream;
	mixing.store(false, std::memory_order_release);
	{
		VideoAudioLock lock;
		// old_stream held the new stream until here; after the swaps the two locals hold the old
		// objects, which are released once the lock is gone.
		SWAP(stream, old_stream);
		SWAP(playback, new_playback);
	}
	old_stream.unref();
	new_playback.unref();

	if (playback.is_valid()) {
		// A new playback knows nothing of the player's settings, so looping and pause are passed
		// on to it.
		playback->set_loop(loops);
		playback->set_paused(paused.load(std::memory_order_relaxed));
		texture = playback->get_texture();

		int channels = playback->get_channels();
		int rate = playback->get_mix_rate();
		bool sound = channels > 0 && _video_sound_supported(channels, rate);
		if (channels > 0 && !sound) {
			REPORT_WARNING("Video sound of " + itos(channels) + " channels at " + itos(rate) + " Hz is not supported; the video plays silently.");
		}
		{
			VideoAudioLock lock;
			if (sound) {
				// If the resampler cannot be set up it is cleared, and the video goes on without
				// sound.
				if (resampler.setup(channels, rate, int(server->get_mix_rate()), buffering_ms, 0) != OK) {
					resampler.clear();
					sound = false;
				}
			} else {
				resampler.clear();
			}
		}
		if (sound) {
			// Attached last, once the ring is ready. An unsupported format gets no callback, so
			// nothing is pushed into a cleared ring.
			playback->set_mix_callback(_audio_mix_callback, this);
		}
	} else {
		texture.unref();
		VideoAudioLock lock;
		resampler.clear();
	}

	update();
}

Ref<VideoStream> VideoPlayer::get_stream() const {
	return stream;
}

// Emits at most once per run. The flag drops before the signal, so a handler that calls play
// starts a new run whose end will be reported in turn.
void VideoPlayer::_report_finished() {
	if (!run_unreported) {
		return;
	}
	run_unreported = false;
	emit_signal("finished");
}

void VideoPlayer::play() {
	FAIL_IF(!is_inside_tree());
	if (stream.is_null()) {
		return;
	}
	run_unreported = true;
	if (playback.is_null()) {
		// The stream made no playback (reported as it failed): the next
		// step ends the run.
		set_process_internal(true);
		return;
	}
	// Stopped first, so that play on a running video starts it anew.
	playback->stop();
	{
		// A run that played to its end leaves its last sound in the ring
		// (nothing mixes it once the playback stops): it would be heard
		// before the new run's, and its room would come back only as it
		// played, the new run's first updates waiting on it.
		VideoAudioLock lock;
		resampler.flush();
	}
	playback->play();
	set_process_internal(true);
	last_audio_time = 0;
	_update_mixing();
}

// Recomputes from scratch whether sound should be mixed. Call it after each change to playback or
// pause; the release store pairs with the acquire load in _mix_audio.
void VideoPlayer::_update_mixing() {
	bool active = stream.is_valid() && playback.is_valid() && playback->is_playing() && !paused.load(std::memory_order_relaxed);
	mixing.store(active, std::memory_order_release);
}

// Ends the run without a finished signal. Outside the tree, or without a playback, just that flag
// is cleared.
void VideoPlayer::stop() {
	run_unreported = false;
	if (!is_inside_tree() || playback.is_null()) {
		return;
	}
	playback->stop();
	_update_mixing();
	{
		VideoAudioLock lock;
		// Flushed after the mixing flag has dropped, so sound left in the ring is not heard when
		// playback resumes.
		resampler.flush();
	}
	set_process_internal(false);
	last_audio_time = 0;
}

bool VideoPlayer::is_playing() const {
	if (playback.is_null()) {
		return false;
	}
	return playback->is_playing();
}

void VideoPlayer::set_paused(bool p_paused) {
	paused.store(p_paused, std::memory_order_release);
	if (playback.is_valid()) {
		playback->set_paused(p_paused);
		set_process_internal(!p_paused);
	}
	// Forgets the clock, so time spent paused is not fed to the video: after a ten second pause
	// the first step has a delta of 0, not 10.
	last_audio_time = 0;
	_update_mixing();
}

bool VideoPlayer::is_paused() const {
	return paused.load(std::memory_order_relaxed);
}

void VideoPlayer::set_buffering_msec(int p_msec) {
	// No time would size a ring that holds no frame: every push would be
	// refused, and a decoder that waits for room would wait for ever.
	if (p_msec < 1) {
		REPORT_ERROR("Video buffering of " + itos(p_msec) + " ms refused: it must be at least 1 ms.");
		return;
	}
	buffering_ms = p_msec;
}

int VideoPlayer::get_buffering_msec() const {
	return buffering_ms;
}

void VideoPlayer::set_audio_track(int p_track) {
	audio_track = p_track;
}

int VideoPlayer::get_audio_track() const {
	return audio_track;
}

void VideoPlayer::set_volume(float p_vol) {
	volume.store(p_vol, std::memory_order_release);
}

float VideoPlayer::get_volume() const {
	return volume.load(std::memory_order_relaxed);
}

void VideoPlayer::set_volume_db(float p_db) {
	// Levels below -79 dB become exact silence, and get_volume_db reports silence as -80, since
	// the logarithm of 0 is not finite. So -80 reads back as -80, while -79 is stored as about
	// 0.00011.
	if (p_db < -79) {
		set_volume(0);
	} else {
		set_volume(Math::db2linear(p_db));
	}
}

float VideoPlayer::get_volume_db() const {
	float vol = get_volume();
	if (vol == 0) {
		return -80;
	}
	return Math::linear2db(vol);
}

String VideoPlayer::get_stream_name() const {
	if (stream.is_null()) {
		return "<No Stream>";
	}
	return stream->get_name();
}

float VideoPlayer::get_stream_position() const {
	if (playback.is_null()) {
		return 0;
	}
	return playback->get_playback_position();
}

void VideoPlayer::set_stream_position(float p_position) {
	if (playback.is_valid()) {
		playback->seek(p_position);
	}
}

Ref<Texture> VideoPlayer::get_video_texture() const {
	if (playback.is_valid()) {
		return playback->get_texture();
	}
	return Ref<Texture>();
}

void VideoPlayer::set_autoplay(bool p_enable) {
	autoplay = p_enable;
}

bool VideoPlayer::has_autoplay() const {
	return autoplay;
}

// Changes the name alone; the mixing side moves to the new bus once the next internal process step
// has looked up its index.
void VideoPlayer::set_bus(const StringName &p_bus) {
	VideoAudioLock lock;
	bus = p_bus;
}

// Answers "Master" when no bus has the stored name. The stored name is not changed, so it is
// reported again once such a bus exists.
StringName VideoPlayer::get_bus() const {
	AudioServer *server = AudioServer::get_singleton();
	for (int i = 0; i < server->get_bus_count(); i++) {
		if (server->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	return "Master";
}

int VideoPlayer::get_ring_capacity() const {
	if (resampler.get_channel_count() == 0) {
		return 0;
	}
	// A ring keeps one slot empty to tell full from empty, hence the extra 1: 1000 free and 23
	// waiting frames make a capacity of 1024.
	return resampler.get_writer_space() + resampler.get_reader_space() + 1;
}

// Fills the choices for the bus property from the buses that exist now, for example
// "Master,Music"; the property is registered with an empty list.
void VideoPlayer::_validate_property(PropertyInfo &property) const {
	if (property.name == "bus") {
		AudioServer *server = AudioServer::get_singleton();
		String options;
		for (int i = 0; i < server->get_bus_count(); i++) {
			if (i > 0) {
				options += ",";
			}
			options += String(server->get_bus_name(i));
		}
		property.hint_string = options;
	}
}

void VideoPlayer::_bind_methods() {
	Resource::add_named_value_check(get_class_static(), &AudioPlaybackRequests::describe_unknown_bus);
	ClassDB::bind_method("set_stream", &VideoPlayer::set_stream);
	ClassDB::bind_method("get_stream", &VideoPlayer::get_stream);
	ClassDB::bind_method("play", &VideoPlayer::play);
	ClassDB::bind_method("stop", &VideoPlayer::stop);
	ClassDB::bind_method("is_playing", &VideoPlayer::is_playing);
	ClassDB::bind_method("set_paused", &VideoPlayer::set_paused);
	ClassDB::bind_method("is_paused", &VideoPlayer::is_paused);
	ClassDB::bind_method("set_volume", &VideoPlayer::set_volume);
	ClassDB::bind_method("get_volume", &VideoPlayer::get_volume);
	ClassDB::bind_method("set_volume_db", &VideoPlayer::set_volume_db);
	ClassDB::bind_method("get_volume_db", &VideoPlayer::get_volume_db);
	ClassDB::bind_method("set_audio_track", &VideoPlayer::set_audio_track);
	ClassDB::bind_method("get_audio_track", &VideoPlayer::get_audio_track);
	ClassDB::bind_method("get_stream_name", &VideoPlayer::get_stream_name);
	ClassDB::bind_method("set_stream_position", &VideoPlayer::set_stream_position);
	ClassDB::bind_method("get_stream_position", &VideoPlayer::get_stream_position);
	ClassDB::bind_method("set_autoplay", &VideoPlayer::set_autoplay);
	ClassDB::bind_method("has_autoplay", &VideoPlayer::has_autoplay);
	ClassDB::bind_method("set_expand", &VideoPlayer::set_expand);
	ClassDB::bind_method("has_expand", &VideoPlayer::has_expand);
	ClassDB::bind_method("set_buffering_msec", &VideoPlayer::set_buffering_msec);
	ClassDB::bind_method("get_buffering_msec", &VideoPlayer::get_buffering_msec);
	ClassDB::bind_method("set_bus", &VideoPlayer::set_bus);
	ClassDB::bind_method("get_bus", &VideoPlayer::get_bus);
	ClassDB::bind_method("get_video_texture", &VideoPlayer::get_video_texture);

	ADD_SIGNAL(MethodInfo("finished"));

	// Registered ahead of stream, since set_stream reads the track: properties set in this order
	// get the right one.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "audio_track", PROPERTY_HINT_RANGE, "0,128,1"), "set_audio_track", "get_audio_track");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "VideoStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24,0.01"), "set_volume_db", "get_volume_db");
	// Usage 0 keeps this out of saved scenes and the inspector; volume_db carries the same setting
	// there.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume", PROPERTY_HINT_EXP_RANGE, "0,15,0.01", 0), "set_volume", "get_volume");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "has_autoplay");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused"), "set_paused", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand"), "set_expand", "has_expand");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "buffering_msec", PROPERTY_HINT_RANGE, "10,1000"), "set_buffering_msec", "get_buffering_msec");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "stream_position", PROPERTY_HINT_RANGE, "0,1280000,0.1", 0), "set_stream_position", "get_stream_position");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");
}

VideoPlayer::VideoPlayer() {
}

VideoPlayer::~VideoPlayer() {
	// The resampler frees its buffers itself; the mix callback is gone since
	// the player left the tree.
}
