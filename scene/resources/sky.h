#pragma once

#include "core/color.h"
#include "core/image.h"
#include "core/resource.h"

class Texture;
class Thread;

// What an environment draws behind the world and takes its ambient and
// reflected light from; the server builds that radiance at the size kept
// here.
class Sky : public Resource {
	TDCLASS(Sky, Resource);

public:
	enum RadianceSize : uint32_t {
		RADIANCE_SIZE_32,
		RADIANCE_SIZE_64,
		RADIANCE_SIZE_128,
		RADIANCE_SIZE_256,
		RADIANCE_SIZE_512,
		RADIANCE_SIZE_1024,
		RADIANCE_SIZE_2048,
		RADIANCE_SIZE_MAX,
	};

	// Pixels of each radiance size: 32 shifted left by its value.
	static int radiance_pixels(RadianceSize p_size) { return 32 << int(p_size); }

private:
	RadianceSize radiance_size = RADIANCE_SIZE_512;

protected:
	static void _bind_methods();
	// Sends the sky's texture and radiance size to the server again.
	virtual void _radiance_changed() = 0;

public:
	void set_radiance_size(RadianceSize p_size);
	RadianceSize get_radiance_size() const { return radiance_size; }
};

// A sky made from an equirectangular panorama texture.
class PanoramaSky : public Sky {
	TDCLASS(PanoramaSky, Sky);

	RID sky;
	Ref<Texture> panorama;

protected:
	static void _bind_methods();
	void _radiance_changed() override;

public:
	void set_panorama(const Ref<Texture> &p_panorama);
	Ref<Texture> get_panorama() const;

	RID get_rid() const override { return sky; }

	PanoramaSky();
	~PanoramaSky();
};

// A sky whose panorama is made from a sky and a ground gradient and a sun
// with its glow, as a shared-exponent image in a server texture it owns.
//
// Every change queues one deferred update; the first generation runs on the
// main thread, later ones on one worker at a time, each from a copy of the
// parameters taken on the main thread when it starts. Uploads, joins and new
// workers happen only on the main thread.
class ProceduralSky : public Sky {
	TDCLASS(ProceduralSky, Sky);

public:
	enum TextureSize : uint32_t {
		TEXTURE_SIZE_256,
		TEXTURE_SIZE_512,
		TEXTURE_SIZE_1024,
		TEXTURE_SIZE_2048,
		TEXTURE_SIZE_4096,
		TEXTURE_SIZE_MAX,
	};

	// What one generation reads.
	struct Parameters {
		Color sky_top_color = Color::hex(0xa5d6f1ff);
		Color sky_horizon_color = Color::hex(0xd6eafaff);
		float sky_curve = 0.09;
		float sky_energy = 1.0;
		Color ground_bottom_color = Color::hex(0x282f36ff);
		Color ground_horizon_color = Color::hex(0x6c655fff);
		float ground_curve = 0.02;
		float ground_energy = 1.0;
		Color sun_color = Color(1, 1, 1);
		float sun_latitude = 35.0;
		float sun_longitude = 0.0;
		float sun_angle_min = 1.0;
		float sun_angle_max = 100.0;
		float sun_curve = 0.05;
		float sun_energy = 1.0;
		TextureSize texture_size = TEXTURE_SIZE_1024;
	};

	// The panorama of p_params: W x W / 2 pixels, row 0 straight up.
	static Ref<Image> generate_image(const Parameters &p_params);
	// One pixel's shared-exponent bits.
	static uint32_t encode_rgbe9995(const Color &p_color);

private:
	Parameters params;
	Parameters worker_params;
	Thread *sky_thread = nullptr;
	RID sky;
	RID texture;
	bool update_queued = false;
	bool regen_queued = false;
	bool first_time = true;

	void _queue_update();
	void _start_worker();
	void _upload(const Ref<Image> &p_image);
	static void _thread_function(void *p_ud);

protected:
	static void _bind_methods();
	void _radiance_changed() override;

public:
	void _update_sky();
	void _thread_done(const Ref<Image> &p_image);

	void set_sky_top_color(const Color &p_value);
	Color get_sky_top_color() const { return params.sky_top_color; }
	void set_sky_horizon_color(const Color &p_value);
	Color get_sky_horizon_color() const { return params.sky_horizon_color; }
	void set_sky_curve(float p_value);
	float get_sky_curve() const { return params.sky_curve; }
	void set_sky_energy(float p_value);
	float get_sky_energy() const { return params.sky_energy; }
	void set_ground_bottom_color(const Color &p_value);
	Color get_ground_bottom_color() const { return params.ground_bottom_color; }
	void set_ground_horizon_color(const Color &p_value);
	Color get_ground_horizon_color() const { return params.ground_horizon_color; }
	void set_ground_curve(float p_value);
	float get_ground_curve() const { return params.ground_curve; }
	void set_ground_energy(float p_value);
	float get_ground_energy() const { return params.ground_energy; }
	void set_sun_color(const Color &p_value);
	Color get_sun_color() const { return params.sun_color; }
	void set_sun_latitude(float p_value);
	float get_sun_latitude() const { return params.sun_latitude; }
	void set_sun_longitude(float p_value);
	float get_sun_longitude() const { return params.sun_longitude; }
	void set_sun_angle_min(float p_value);
	float get_sun_angle_min() const { return params.sun_angle_min; }
	void set_sun_angle_max(float p_value);
	float get_sun_angle_max() const { return params.sun_angle_max; }
	void set_sun_curve(float p_value);
	float get_sun_curve() const { return params.sun_curve; }
	void set_sun_energy(float p_value);
	float get_sun_energy() const { return params.sun_energy; }
	void set_texture_size(TextureSize p_size);
	TextureSize get_texture_size() const { return params.texture_size; }

	bool is_generating() const { return sky_thread != nullptr; }
	RID get_rid() const override { return sky; }
	RID get_texture_rid() const { return texture; }

	ProceduralSky();
	~ProceduralSky();
};
