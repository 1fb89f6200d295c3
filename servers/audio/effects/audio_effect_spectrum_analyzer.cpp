#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio_server.h"

#include <cmath>

// The ring of spectra is written by the mixing thread while queries read it:
// each value is stored and loaded whole, without ordering (relaxed), which
// costs plain moves.
static _ALWAYS_INLINE_ void store_relaxed(float *p_at, float p_value) {
	__atomic_store(p_at, &p_value, __ATOMIC_RELAXED);
}

static _ALWAYS_INLINE_ float load_relaxed(const float *p_at) {
	float value;
	__atomic_load(p_at, &value, __ATOMIC_RELAXED);
	return value;
}

static const int BIN_COUNTS[AudioEffectSpectrumAnalyzer::FFT_SIZE_MAX] = { 256, 512, 1024, 2048, 4096 };

void AudioEffectSpectrumAnalyzerInstance::process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) {
	uint64_t time = OS::get_singleton()->get_ticks_usec();

	for (int i = 0; i < p_frame_count; i++) {
		p_dst_frames[i] = p_src_frames[i];
	}

	float *fftw = capture.ptrw();
	const int points = bin_count * 2;
	int todo = p_frame_count;
	while (todo > 0) {
		int to_fill = MIN(points - capture_pos, todo);
		float *left = &fftw[capture_pos * 2];
		float *right = &fftw[capture_pos * 2 + bin_count * 4];
		for (int i = 0; i < to_fill; i++) {
			left[i * 2] = p_src_frames->l;
			left[i * 2 + 1] = 0;
			right[i * 2] = p_src_frames->r;
			right[i * 2 + 1] = 0;
			p_src_frames++;
		}
		todo -= to_fill;
		capture_pos += to_fill;

		if (capture_pos == points) {
			DAXPitchShift::daxFft(fftw, points, -1);
			DAXPitchShift::daxFft(&fftw[bin_count * 4], points, -1);
			int next = (history_pos.load(std::memory_order_relaxed) + 1) % history_size;
			AudioFrame *spectrum = history_write + size_t(next) * bin_count;
			for (int i = 0; i < bin_count; i++) {
				float lr = fftw[i * 2];
				float li = fftw[i * 2 + 1];
				float rr = fftw[i * 2 + bin_count * 4];
				float ri = fftw[i * 2 + 1 + bin_count * 4];
				store_relaxed(&spectrum[i].l, std::sqrt(lr * lr + li * li) / bin_count);
				store_relaxed(&spectrum[i].r, std::sqrt(rr * rr + ri * ri) / bin_count);
			}
			// Released: a query that reads this index sees the whole spectrum.
			history_pos.store(next, std::memory_order_release);
			capture_pos = 0;
		}
	}

	// The time of the newest complete block: the frames still waiting were
	// captured just now.
	last_capture_time.store(time - uint64_t(double(capture_pos) / mix_rate * 1000000.0), std::memory_order_relaxed);
}

Vector2 AudioEffectSpectrumAnalyzerInstance::get_magnitude_for_frequency_range(float p_begin, float p_end, MagnitudeMode p_mode) const {
	return magnitude_at_time(OS::get_singleton()->get_ticks_usec(), p_begin, p_end, p_mode);
}

Vector2 AudioEffectSpectrumAnalyzerInstance::magnitude_at_time(uint64_t p_now_usec, float p_begin, float p_end, MagnitudeMode p_mode) const {
	uint64_t last = last_capture_time.load(std::memory_order_relaxed);
	if (last == 0) {
		return Vector2();
	}
	// Signed, and no earlier than the capture: the mixing thread may store a
	// capture time after this thread read the clock, which in unsigned terms
	// is 584,000 years ago.
	double elapsed = p_now_usec > last ? double(p_now_usec - last) * 0.000001 : 0.0;
	double diff = double(float(elapsed + base->get_tap_back_pos()));
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		diff -= server->get_output_delay();
	}
	double step = double(bin_count) / mix_rate;

	// Back by whole spectra at once (a long idle time is one division, not
	// a loop per spectrum), never more than the ring holds.
	int index = history_pos.load(std::memory_order_acquire);
	if (diff > step) {
		double back = std::ceil(diff / step) - 1.0;
		int entries = back >= history_size ? history_size : int(back);
		index = ((index - entries) % history_size + history_size) % history_size;
	}

	// Frequencies to bins, clamped before the conversion (a NaN is bin 0).
	double half_rate = mix_rate * 0.5;
	double begin_bin = double(p_begin) * bin_count / half_rate;
	double end_bin = double(bin_count) * p_end / half_rate;
	begin_bin = begin_bin >= 0 ? MIN(begin_bin, double(bin_count - 1)) : 0.0;
	end_bin = end_bin >= 0 ? MIN(end_bin, double(bin_count - 1)) : 0.0;
	int begin_pos = int(begin_bin);
	int end_pos = int(end_bin);
	if (begin_pos > end_pos) {
		SWAP(begin_pos, end_pos);
	}

	const AudioFrame *r = history.ptr() + size_t(index) * bin_count;
	if (p_mode == MAGNITUDE_AVERAGE) {
		Vector2 avg;
		for (int i = begin_pos; i <= end_pos; i++) {
			avg += Vector2(load_relaxed(&r[i].l), load_relaxed(&r[i].r));
		}
		avg /= float(end_pos - begin_pos + 1);
		return avg;
	}
	Vector2 max;
	for (int i = begin_pos; i <= end_pos; i++) {
		max.x = MAX(max.x, load_relaxed(&r[i].l));
		max.y = MAX(max.y, load_relaxed(&r[i].r));
	}
	return max;
}

void AudioEffectSpectrumAnalyzerInstance::_bind_methods() {
	ClassDB::bind_method("get_magnitude_for_frequency_range", &AudioEffectSpectrumAnalyzerInstance::get_magnitude_for_frequency_range, int(MAGNITUDE_MAX));
	BIND_ENUM_CONSTANT(MAGNITUDE_AVERAGE);
	BIND_ENUM_CONSTANT(MAGNITUDE_MAX);
}

void AudioEffectSpectrumAnalyzer::_history_shape(int64_t &r_spectra, int &r_bins) const {
	r_bins = BIN_COUNTS[fft_size.load()];
	float seconds = MIN(buffer_length.load(), MAX_BUFFER_LENGTH);
	double entries = double(seconds) / r_bins * current_mix_rate() + 1.0;
	// At least one spectrum: the ring is indexed modulo its size.
	r_spectra = entries >= 1.0 ? int64_t(entries) : 1;
}

// The instance, its history and its capture window.
static uint64_t spectrum_instance_bytes(int64_t p_spectra, int p_bins) {
	return sizeof(AudioEffectSpectrumAnalyzerInstance) + uint64_t(p_spectra) * p_bins * sizeof(AudioFrame) + uint64_t(p_bins) * 8 * sizeof(float);
}

uint64_t AudioEffectSpectrumAnalyzer::get_instance_bytes() const {
	int64_t spectra = 0;
	int bins = 0;
	_history_shape(spectra, bins);
	return spectrum_instance_bytes(spectra, bins);
}

Ref<AudioEffectInstance> AudioEffectSpectrumAnalyzer::instance() {
	// The shape checked is the shape made: a script may change the length
	// or the size meanwhile.
	int64_t spectra = 0;
	int bins = 0;
	_history_shape(spectra, bins);
	if (!_instance_fits(spectrum_instance_bytes(spectra, bins))) {
		return Ref<AudioEffectInstance>();
	}
	Ref<AudioEffectSpectrumAnalyzerInstance> fx;
	fx.instance();
	fx->base = Ref<AudioEffectSpectrumAnalyzer>(this);
	fx->bin_count = bins;
	fx->mix_rate = current_mix_rate();
	fx->history_size = int(spectra);
	fx->history_pos.store(0, std::memory_order_relaxed);
	fx->last_capture_time.store(0, std::memory_order_relaxed);
	FAIL_IF_V(fx->history.resize(fx->history_size * fx->bin_count) != OK || fx->capture.resize(fx->bin_count * 8) != OK, Ref<AudioEffectInstance>());
	fx->history_write = fx->history.ptrw();
	for (int i = 0; i < fx->history_size * fx->bin_count; i++) {
		fx->history_write[i] = AudioFrame(0, 0);
	}
	float *capture = fx->capture.ptrw();
	for (int i = 0; i < fx->bin_count * 8; i++) {
		capture[i] = 0;
	}
	fx->capture_pos = 0;
	return fx;
}

void AudioEffectSpectrumAnalyzer::set_buffer_length(float p_seconds) {
	// A length of 0 or less (or NaN) leaves no spectrum to keep.
	FAIL_IF(!(p_seconds > 0));
	buffer_length = p_seconds;
}

float AudioEffectSpectrumAnalyzer::get_buffer_length() const {
	return buffer_length;
}

void AudioEffectSpectrumAnalyzer::set_tap_back_pos(float p_seconds) {
	tapback_pos.store(p_seconds, std::memory_order_relaxed);
}

float AudioEffectSpectrumAnalyzer::get_tap_back_pos() const {
	return tapback_pos.load(std::memory_order_relaxed);
}

void AudioEffectSpectrumAnalyzer::set_fft_size(FFT_Size p_fft_size) {
	FAIL_INDEX(p_fft_size, FFT_SIZE_MAX);
	fft_size = p_fft_size;
}

AudioEffectSpectrumAnalyzer::FFT_Size AudioEffectSpectrumAnalyzer::get_fft_size() const {
	return fft_size;
}

void AudioEffectSpectrumAnalyzer::_bind_methods() {
	ClassDB::bind_method("set_buffer_length", &AudioEffectSpectrumAnalyzer::set_buffer_length);
	ClassDB::bind_method("get_buffer_length", &AudioEffectSpectrumAnalyzer::get_buffer_length);
	ClassDB::bind_method("set_tap_back_pos", &AudioEffectSpectrumAnalyzer::set_tap_back_pos);
	ClassDB::bind_method("get_tap_back_pos", &AudioEffectSpectrumAnalyzer::get_tap_back_pos);
	ClassDB::bind_method("set_fft_size", &AudioEffectSpectrumAnalyzer::set_fft_size);
	ClassDB::bind_method("get_fft_size", &AudioEffectSpectrumAnalyzer::get_fft_size);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "buffer_length", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_buffer_length", "get_buffer_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "tap_back_pos", PROPERTY_HINT_RANGE, "0.1,4,0.1"), "set_tap_back_pos", "get_tap_back_pos");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fft_size", PROPERTY_HINT_ENUM, "256,512,1024,2048,4096"), "set_fft_size", "get_fft_size");

	BIND_ENUM_CONSTANT(FFT_SIZE_256);
	BIND_ENUM_CONSTANT(FFT_SIZE_512);
	BIND_ENUM_CONSTANT(FFT_SIZE_1024);
	BIND_ENUM_CONSTANT(FFT_SIZE_2048);
	BIND_ENUM_CONSTANT(FFT_SIZE_4096);
	BIND_ENUM_CONSTANT(FFT_SIZE_MAX);
}
