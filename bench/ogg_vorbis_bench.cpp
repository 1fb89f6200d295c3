// Thirty seconds of stereo Ogg Vorbis at 44.1 kHz played through a playback
// (decode plus the resampler's cubic step to the 44.1 kHz mix) against
// stb_vorbis decoding the same file to interleaved floats (the peer; aim:
// within 1.2x), and against the decoding library alone (the floor: the price
// of the playback and its resampler).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/pool_vector.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "servers/audio_server.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Encodes a test song in memory once and gives the same bytes to three decoders and to the stream
// opener. bench_file keeps the encoded bytes and bench_stream the engine stream built from them;
// both are made at first use, ahead of the timed loop of the body that asks. The vorbisfile body
// reads the bytes through BenchMemory and its callbacks. The open benches fill their own buffers,
// yet call bench_stream first for the set-up it does.
const int OGG_BENCH_RATE = 44100;
const int OGG_BENCH_SECONDS = 30;
const int OGG_BENCH_STEP = 1024;

// Plays nothing: it reports 44.1 kHz stereo and starts no thread, so lock and unlock have nothing
// to guard here.
class OggBenchAudioDriver : public AudioDriver {
public:
	const char *get_name() const override { return "OggBench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return OGG_BENCH_RATE; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
};

// Encodes two tones with libvorbisenc at quality 0.4, as a music file would be.
std::vector<uint8_t> encode_bench_file() {
	std::vector<uint8_t> file;
	vorbis_info vi;
	vorbis_info_init(&vi);
	vorbis_encode_init_vbr(&vi, 2, OGG_BENCH_RATE, 0.4f);
	vorbis_comment vc;
	vorbis_comment_init(&vc);
	vorbis_dsp_state vd;
	vorbis_analysis_init(&vd, &vi);
	vorbis_block vb;
	vorbis_block_init(&vd, &vb);
	ogg_stream_state os;
	ogg_stream_init(&os, 1);
	ogg_page og;
	ogg_packet op;
	// Header and body are copied at once, because both point into libogg's own buffers, which
	// later calls on the stream reuse.
	auto append_page = [&file](const ogg_page &p_page) {
		file.insert(file.end(), p_page.header, p_page.header + p_page.header_len);
		file.insert(file.end(), p_page.body, p_page.body + p_page.body_len);
	};

	ogg_packet header, header_comment, header_code;
	vorbis_analysis_headerout(&vd, &vc, &header, &header_comment, &header_code);
	ogg_stream_packetin(&os, &header);
	ogg_stream_packetin(&os, &header_comment);
	ogg_stream_packetin(&os, &header_code);
	// Flushing forces the header packets out on pages that are not full, as the Vorbis format
	// wants audio to begin on a fresh page.
	while (ogg_stream_flush(&os, &og)) {
		append_page(og);
	}

	const int total = OGG_BENCH_RATE * OGG_BENCH_SECONDS;
	int done = 0;
	bool eos = false;
	while (!eos) {
		// The 1,323,000 frames go in as 322 chunks of 4096 and one of 4,088; then chunk is 0 and
		// the else branch ends the stream.
		int chunk = std::min(4096, total - done);
		if (chunk > 0) {
			float **buffer = vorbis_analysis_buffer(&vd, chunk);
			for (int i = 0; i < chunk; i++) {
				// Time counts from the start of the file, not of the chunk, so the tones do not
				// jump where chunks meet.
				double t = double(done + i) / OGG_BENCH_RATE;
				buffer[0][i] = float(0.4 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 1230 * t));
				buffer[1][i] = float(0.4 * std::sin(2 * M_PI * 660 * t) + 0.1 * std::sin(2 * M_PI * 97 * t));
			}
			vorbis_analysis_wrote(&vd, chunk);
			done += chunk;
		} else {
			// Writing zero frames marks the end: the last packet then carries the end flag, its
			// page sets eos, and the outer loop stops.
			vorbis_analysis_wrote(&vd, 0);
		}
		while (vorbis_analysis_blockout(&vd, &vb) == 1) {
			vorbis_analysis(&vb, nullptr);
			vorbis_bitrate_addblock(&vb);
			while (vorbis_bitrate_flushpacket(&vd, &op)) {
				ogg_stream_packetin(&os, &op);
				while (ogg_stream_pageout(&os, &og)) {
					append_page(og);
					eos = eos || ogg_page_eos(&og);
				}
			}
		}
	}
	// The block goes before the dsp state it was made from, and vi goes last because vd points to
	// it.
	ogg_stream_clear(&os);
	vorbis_block_clear(&vb);
	vorbis_dsp_clear(&vd);
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
	return file;
}

const std::vector<uint8_t> &bench_file() {
	static const std::vector<uint8_t> file = encode_bench_file();
	return file;
}

Ref<AudioStreamOGGVorbis> bench_stream() {
	static Ref<AudioStreamOGGVorbis> stream;
	if (stream.is_null()) {
		bench_ensure_core();
		if (!AudioServer::get_singleton()) {
			// Static, so that the driver outlives this call, as the server does.
			static OggBenchAudioDriver driver;
			driver.set_singleton();
			memnew(AudioServer)->init();
		}
		if (!ClassDB::class_exists("AudioStreamOGGVorbis")) {
			ClassDB::register_class<AudioStreamOGGVorbis>();
		}
		const std::vector<uint8_t> &file = bench_file();
		PoolVector<uint8_t> bytes;
		FAIL_IF_V(bytes.resize(int(file.size())) != OK, Ref<AudioStreamOGGVorbis>());
		memcpy(bytes.write().ptr(), file.data(), file.size());
		stream.instance();
		stream->set_data(bytes);
	}
	return stream;
}

void ogg_playback_engine(benchmark::State &state) {
	Ref<AudioStreamOGGVorbis> stream = bench_stream();
	std::vector<AudioFrame> out(OGG_BENCH_STEP);
	// Whole steps only: 1,323,000 / 1024 gives 1,291, which leaves the last 1,016 frames unmixed.
	const int steps = OGG_BENCH_RATE * OGG_BENCH_SECONDS / OGG_BENCH_STEP;
	for (auto _ : state) {
		// A new playback each round starts from the beginning, and its making is timed, as opening
		// the decoder is in the other two bodies.
		Ref<AudioStreamPlayback> playback = stream->instance_playback();
		playback->start(0);
		for (int s = 0; s < steps; s++) {
			playback->mix(out.data(), 1.0f, OGG_BENCH_STEP);
		}
		benchmark::DoNotOptimize(out.data());
	}
}

void ogg_decode_stb(benchmark::State &state) {
	const std::vector<uint8_t> &file = bench_file();
	std::vector<float> out(OGG_BENCH_STEP * 2);
	for (auto _ : state) {
		int error = 0;
		stb_vorbis *decoder = stb_vorbis_open_memory(file.data(), int(file.size()), &error, nullptr);
		// The size counts floats, not frames: 2,048 floats hold 1,024 stereo frames. The result is
		// frames per channel, and 0 ends the loop.
		while (stb_vorbis_get_samples_float_interleaved(decoder, 2, out.data(), OGG_BENCH_STEP * 2) > 0) {
			benchmark::DoNotOptimize(out.data());
		}
		stb_vorbis_close(decoder);
	}
}

// A read cursor over bytes it does not own, standing in for a file; position stays between 0 and
// the file's size.
struct BenchMemory {
	const std::vector<uint8_t> *file;
	size_t position;
};

size_t bench_read(void *p_dst, size_t p_size, size_t p_count, void *p_source) {
	BenchMemory *m = static_cast<BenchMemory *>(p_source);
	// Clamping to what is left gives fread's behaviour: with 100 bytes left, a request for 4096
	// single bytes returns 100, and the next returns 0, the end.
	size_t bytes = std::min(p_size * p_count, m->file->size() - m->position);
	memcpy(p_dst, m->file->data() + m->position, bytes);
	m->position += bytes;
	return p_size ? bytes / p_size : 0;
}

int bench_seek(void *p_source, ogg_int64_t p_offset, int p_whence) {
	BenchMemory *m = static_cast<BenchMemory *>(p_source);
	int64_t base = p_whence == SEEK_SET ? 0 : (p_whence == SEEK_CUR ? int64_t(m->position) : int64_t(m->file->size()));
	// Worked out in signed 64 bits, so a target before the start shows as negative and is refused
	// with the position unchanged.
	int64_t to = base + p_offset;
	if (to < 0 || to > int64_t(m->file->size())) {
		return -1;
	}
	m->position = size_t(to);
	return 0;
}

long bench_tell(void *p_source) {
	return long(static_cast<BenchMemory *>(p_source)->position);
}

void ogg_decode_vorbisfile(benchmark::State &state) {
	BenchMemory memory = { &bench_file(), 0 };
	std::vector<AudioFrame> out(OGG_BENCH_STEP);
	for (auto _ : state) {
		// The last round left the cursor where its reading stopped, so it is rewound before the
		// file is opened again.
		memory.position = 0;
		OggVorbis_File vf;
		// The order is read, seek, close, tell; close is null because ov_clear has nothing to
		// release in memory.
		ov_callbacks callbacks = { bench_read, bench_seek, nullptr, bench_tell };
		ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks);
		for (;;) {
			float **pcm = nullptr;
			int link = 0;
			// May return fewer frames than asked for, in the library's own per-channel buffers, so
			// the copy below runs to got and not to the step.
			long got = ov_read_float(&vf, &pcm, OGG_BENCH_STEP, &link);
			if (got <= 0) {
				break;
			}
			for (long i = 0; i < got; i++) {
				out[i].l = pcm[0][i];
				out[i].r = pcm[1][i];
			}
			benchmark::DoNotOptimize(out.data());
		}
		ov_clear(&vf);
	}
}

// A stream made from the file followed by 32 MiB of zeros (which hold no Ogg
// page) against one made from the file alone: opening must stay linear in
// the bytes, not search the zeros again at each step back from the end.
void ogg_open_with_trailing_zeros(benchmark::State &state, size_t p_zeros) {
	// Called for its set-up alone: the core, the audio server and the registered class. The stream
	// it returns is not used.
	bench_stream();
	const std::vector<uint8_t> &file = bench_file();
	PoolVector<uint8_t> bytes;
	FAIL_IF(bytes.resize(int(file.size() + p_zeros)) != OK);
	{
		// Write access ends with this block, before set_data is given the bytes.
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), file.data(), file.size());
		memset(w.ptr() + file.size(), 0, p_zeros);
	}
	for (auto _ : state) {
		Ref<AudioStreamOGGVorbis> stream;
		stream.instance();
		stream->set_data(bytes);
		benchmark::DoNotOptimize(stream->get_length());
	}
}

void ogg_open_padded(benchmark::State &state) {
	ogg_open_with_trailing_zeros(state, size_t(32) << 20);
}

void ogg_open_plain(benchmark::State &state) {
	ogg_open_with_trailing_zeros(state, 0);
}

} // namespace

TANDU_BENCH_PATHS(ogg_open_32mib_of_zeros_after_vs_none, ogg_open_padded, ogg_open_plain);
TANDU_BENCH_PEER(ogg_playback_vs_stb_vorbis, ogg_playback_engine, ogg_decode_stb);
TANDU_BENCH_FLOOR(ogg_playback_vs_raw_decode, ogg_playback_engine, ogg_decode_vorbisfile);
