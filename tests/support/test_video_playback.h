#pragma once

#include "core/error_macros.h"
#include "core/image.h"
#include "scene/resources/texture.h"
#include "scene/resources/video_stream.h"

#include <cmath>
#include <vector>

// A playback with a known picture and sound: each update writes the number
// of updates so far into the red byte of a 1x1 texture, and makes the sine
// frames that fell due (440 Hz, amplitude 0.5, channel k scaled by 1/(k+1)),
// offering them to the mix callback and keeping what it does not take.
class TestVideoPlayback : public VideoStreamPlayback {
	TDCLASS(TestVideoPlayback, VideoStreamPlayback);

public:
	int channels = 2;
	int rate = 44100;
	float length = 10.0f;

	bool playing = false;
	bool paused = false;
	bool loop = false;
	float position = 0;
	int updates = 0;
	int64_t frames_made = 0;
	std::vector<float> pending; // Interleaved frames not taken yet.
	std::vector<int> offered; // Frames offered at each call.
	std::vector<int> taken; // Frames the receiver took at each call.
	Ref<Texture> texture;
	AudioMixCallback mix_callback = nullptr;
	void *mix_udata = nullptr;

	static float sample(int64_t p_frame, int p_channel, int p_rate) {
		return 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(p_frame) / double(p_rate))) / float(p_channel + 1);
	}

	void _write_counter() {
		Ref<ImageTexture> it = texture;
		if (it.is_null()) {
			return;
		}
		PoolVector<uint8_t> bytes;
		// Shared by the tests and the libFuzzer build, which has no test
		// framework: a failed resize is reported through the engine.
		FAIL_IF(bytes.resize(4) != OK);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			w[0] = uint8_t(updates & 0xff);
			w[1] = 0;
			w[2] = 0;
			w[3] = 255;
		}
		Ref<Image> img;
		img.instance();
		img->create(1, 1, false, Image::FORMAT_RGBA8, bytes);
		if (it->get_width() == 0) {
			it->create_from_image(img);
		} else {
			it->set_data(img);
		}
	}

	void stop() override {
		playing = false;
		position = 0;
		frames_made = 0;
		pending.clear();
	}
	// False for a playback whose file did not open: it stays stopped.
	bool can_play = true;
	void play() override {
		stop();
		playing = can_play;
	}
	bool is_playing() const override { return playing; }
	void set_paused(bool p_paused) override { paused = p_paused; }
	bool is_paused() const override { return paused; }
	void set_loop(bool p_enable) override { loop = p_enable; }
	bool has_loop() const override { return loop; }
	float get_length() const override { return length; }
	float get_playback_position() const override { return position; }
	void seek(float p_time) override { position = p_time; }
	void set_audio_track(int) override {}
	Ref<Texture> get_texture() const override { return texture; }
	void set_mix_callback(AudioMixCallback p_callback, void *p_userdata) override {
		mix_callback = p_callback;
		mix_udata = p_userdata;
	}
	int get_channels() const override { return channels; }
	int get_mix_rate() const override { return rate; }

	void update(float p_delta) override {
		if (!playing || paused) {
			return;
		}
		position += p_delta;
		updates++;
		_write_counter();
		if (channels > 0 && rate > 0) {
			int64_t due = int64_t(double(position) * rate);
			for (; frames_made < due; frames_made++) {
				for (int c = 0; c < channels; c++) {
					pending.push_back(sample(frames_made, c, rate));
				}
			}
			if (mix_callback && !pending.empty()) {
				int frames = int(pending.size()) / channels;
				int took = mix_callback(mix_udata, pending.data(), frames);
				offered.push_back(frames);
				taken.push_back(took);
				pending.erase(pending.begin(), pending.begin() + size_t(took) * size_t(channels));
			} else if (!mix_callback) {
				pending.clear();
			}
		}
		if (position >= length) {
			playing = false;
		}
	}

	TestVideoPlayback() {
		Ref<ImageTexture> it;
		it.instance();
		texture = it;
	}
};

// Makes TestVideoPlayback objects with the stream's settings and keeps the
// last one for the test to look at.
class TestVideoStream : public VideoStream {
	TDCLASS(TestVideoStream, VideoStream);

public:
	int channels = 2;
	int rate = 44100;
	float length = 10.0f;
	bool use_image_texture = true;
	// What a file that does not open gives: no playback, or one that
	// stays stopped.
	bool makes_playback = true;
	bool playback_plays = true;
	int audio_track = -1;
	int instanced = 0;
	Ref<TestVideoPlayback> last;

	void set_audio_track(int p_track) override { audio_track = p_track; }
	Ref<VideoStreamPlayback> instance_playback() override {
		instanced++;
		if (!makes_playback) {
			last.unref();
			return Ref<VideoStreamPlayback>();
		}
		Ref<TestVideoPlayback> pb;
		pb.instance();
		pb->can_play = playback_plays;
		pb->channels = channels;
		pb->rate = rate;
		pb->length = length;
		if (!use_image_texture) {
			// A texture that is not an ImageTexture: the player draws nothing.
			Ref<GradientTexture> other;
			other.instance();
			pb->texture = other;
		}
		last = pb;
		return pb;
	}
};
