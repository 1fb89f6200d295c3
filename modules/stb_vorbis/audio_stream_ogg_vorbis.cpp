/*
 * Keeps a compressed Ogg Vorbis file in one reference-counted block of the audio server's memory
 * and makes playbacks that decode from it. set_data tries the file with a temporary decoder, notes
 * its channels, rate and length beside a copy of the bytes, and swaps the new block in.
 * instance_playback gives a playback its own reference and decoder, so replacing the data leaves
 * running sounds on the old block until they let go of it.
 */
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

#include "core/class_db.h"
#include "modules/stb_vorbis/audio_stream_playback_ogg_vorbis.h"
#include "modules/stb_vorbis/ogg_vorbis_decoder.h"
#include "servers/audio_server.h"

#include <cstring>
#include <new>

AudioStreamOGGVorbis::FileData *AudioStreamOGGVorbis::FileData::reference(FileData *p_data) {
	if (p_data) {
		p_data->refs.ref();
	}
	return p_data;
}

void AudioStreamOGGVorbis::FileData::release(FileData *p_data) {
	if (!p_data || !p_data->refs.unref()) {
		return;
	}
	AudioServer *server = AudioServer::get_singleton();
	FAIL_NULL(server); // Its blocks went with it.
	// The block was filled by placement new, so the destructor is called by hand and the memory
	// goes back to the server that gave it.
	p_data->~FileData();
	server->audio_data_free(p_data);
}

AudioStreamOGGVorbis::~AudioStreamOGGVorbis() {
	clear_data();
}

void AudioStreamOGGVorbis::set_data(const PoolVector<uint8_t> &p_data) {
	uint32_t length = uint32_t(p_data.size());
	PoolVector<uint8_t>::Read r = p_data.read();
	const uint8_t *bytes = length ? r.ptr() : nullptr;

	// A probe over the caller's bytes, before anything is copied: a file the
	// library refuses leaves the stream as it was.
	const OggVorbisDecoder::Pages pages = OggVorbisDecoder::find_pages(bytes, length);
	const uint32_t pages_end = uint32_t(pages.end);
	// Declared after r, so it is destroyed first and closes before the read access to its bytes
	// ends.
	OggVorbisDecoder probe;
	OggVorbisDecoder *ogg_stream = probe.open(bytes, pages_end) ? &probe : NULL;
	FAIL_IF(ogg_stream == NULL);
	if (pages.cut) {
		REPORT_WARNING("Ogg Vorbis data: the " + itos(int64_t(length - pages_end)) + " bytes after byte " + itos(int64_t(pages_end)) + " are left out: a stream of its own starts there after more than 65536 bytes that hold no page.");
	}
	if (pages.damaged) {
		REPORT_WARNING("Ogg Vorbis data holds " + itos(int64_t(pages.damaged)) + " page(s) whose checksum fails: the sound they carry is skipped.");
	}
	AudioServer *server = AudioServer::get_singleton();
	FAIL_NULL(server);
	// The file's bytes follow the struct directly, where bytes() looks for them: 1000 bytes of
	// data ask for sizeof(FileData) + 1000.
	void *block = server->audio_data_alloc(uint32_t(sizeof(FileData)) + length);
	FAIL_NULL(block);
	FileData *file = new (block) FileData;
	// The count starts with the stream's own reference, which clear_data gives up.
	file->refs.init();
	// The full length is kept beside pages_end, so get_data returns the file as it was given even
	// when decoders see less of it.
	file->length = length;
	file->pages_end = pages_end;
	file->channels = probe.get_channels();
	file->sample_rate = float(probe.get_sample_rate());
	file->seconds = float(probe.get_length());
	memcpy(file->bytes(), bytes, length);

	// The old block is dropped only now, so a failed allocation above also leaves the stream as it
	// was.
	clear_data();
	data = file;
}

PoolVector<uint8_t> AudioStreamOGGVorbis::get_data() const {
	PoolVector<uint8_t> copy;
	if (data && data->length) {
		FAIL_IF_V(copy.resize(int(data->length)) != OK, PoolVector<uint8_t>());
		PoolVector<uint8_t>::Write w = copy.write();
		memcpy(w.ptr(), data->bytes(), data->length);
	}
	return copy;
}

void AudioStreamOGGVorbis::clear_data() {
	FileData *old = data;
	data = nullptr;
	FileData::release(old);
}

// A playback asks for this when it reaches the end of the file, so a change also affects sounds
// already playing.
void AudioStreamOGGVorbis::set_loop(bool p_enable) {
	loop = p_enable;
}

bool AudioStreamOGGVorbis::has_loop() const {
	return loop;
}

// Stored unchecked: the playback's seek starts from 0 when the offset is negative, not finite or
// not before the end.
void AudioStreamOGGVorbis::set_loop_offset(float p_seconds) {
	loop_offset = p_seconds;
}

float AudioStreamOGGVorbis::get_loop_offset() const {
	return loop_offset;
}

int AudioStreamOGGVorbis::get_channels() const {
	return data ? data->channels : 1;
}

float AudioStreamOGGVorbis::get_sample_rate() const {
	return data ? data->sample_rate : 1.0f;
}

Ref<AudioStreamPlayback> AudioStreamOGGVorbis::instance_playback() {
	Ref<AudioStreamPlaybackOGGVorbis> ovs;
	FAIL_IF_V(data == NULL, ovs);
	ovs.instance();
	ovs->vorbis_stream = Ref<AudioStreamOGGVorbis>(this);
	// This reference is released by the playback's destructor, which also covers the return below
	// when the decoder fails to open.
	ovs->file = FileData::reference(data);
	if (ovs->decoder.open(ovs->file->bytes(), ovs->file->pages_end)) {
		ovs->ogg_stream = &ovs->decoder;
	}
	FAIL_IF_V(!ovs->ogg_stream, Ref<AudioStreamPlaybackOGGVorbis>());
	return ovs;
}

String AudioStreamOGGVorbis::get_stream_name() const {
	return "";
}

float AudioStreamOGGVorbis::get_length() const {
	return data ? data->seconds : 0;
}

String AudioStreamOGGVorbis::get_base_extension() const {
	return "oggstr";
}

void AudioStreamOGGVorbis::_bind_methods() {
	ClassDB::bind_method("set_data", &AudioStreamOGGVorbis::set_data);
	ClassDB::bind_method("get_data", &AudioStreamOGGVorbis::get_data);
	ClassDB::bind_method("set_loop", &AudioStreamOGGVorbis::set_loop);
	ClassDB::bind_method("has_loop", &AudioStreamOGGVorbis::has_loop);
	ClassDB::bind_method("set_loop_offset", &AudioStreamOGGVorbis::set_loop_offset);
	ClassDB::bind_method("get_loop_offset", &AudioStreamOGGVorbis::get_loop_offset);

	// The accessors are given by name and must match the methods bound above.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_data", "get_data");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "loop_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_loop_offset", "get_loop_offset");
}
