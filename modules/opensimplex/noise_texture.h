#pragma once

#include "scene/resources/texture.h"

#include <atomic>

class OpenSimplexNoise;
class Thread;

// A texture whose pixels come from an OpenSimplexNoise: a greyscale image,
// plain or tiling, optionally turned into a normal map. Every change of a
// setting, and every change its noise announces, regenerates the image. The
// first generation runs on the main thread (the texture cannot be drawn
// without it); later ones run on one worker thread at a time and come back
// through the message queue.
//
// Threads: setters, updates, hand-offs and every rendering-server call run
// on the main thread; a change of the noise made on another thread reaches
// the texture through the message queue too (a deferred connection). The
// worker reads a copy of the settings, and of the noise, taken when it
// starts, and touches nothing else of the texture.
class NoiseTexture : public Texture {
	TDCLASS(NoiseTexture, Texture);

public:
	// What one generation reads: copied for a worker, so a setter running
	// meanwhile cannot tear it; the regeneration the setter queues follows.
	struct Settings {
		Ref<OpenSimplexNoise> noise;
		int width = 512;
		int height = 512;
		bool seamless = false;
		bool as_normalmap = false;
		float bump_strength = 8.0f;
	};

private:
	Ref<Image> data;
	Thread *noise_thread = nullptr;
	bool first_time = true;
	std::atomic<bool> update_queued{ false };
	bool regen_queued = false;
	RID texture;
	uint32_t flags = FLAGS_DEFAULT;
	Settings settings;

	void _queue_update();
	void _start_worker();
	void _set_texture_data(const Ref<Image> &p_image);
	// Refuses sizes the image cannot have, with a report.
	bool _size_ok(int p_size, const char *p_name) const;
	static Ref<Image> _generate(const Settings &p_settings);
	static void _worker_body(void *p_job);

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &property) const override;

public:
	void set_width(int p_width);
	void set_height(int p_height);
	void set_noise(const Ref<OpenSimplexNoise> &p_noise);
	Ref<OpenSimplexNoise> get_noise() const;
	void set_seamless(bool p_seamless);
	bool get_seamless() const;
	void set_as_normalmap(bool p_as_normalmap);
	bool is_normalmap() const;
	void set_bump_strength(float p_strength);
	float get_bump_strength() const;

	void _update_texture();
	Ref<Image> _generate_texture();
	void _thread_done(const Ref<Image> &p_image);

	int get_width() const override;
	int get_height() const override;
	RID get_rid() const override;
	bool has_alpha() const override;
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	Ref<Image> get_data() const override;

	NoiseTexture();
	~NoiseTexture();
};
