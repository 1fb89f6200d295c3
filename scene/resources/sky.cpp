/*
 * Gives sky panoramas to DodazoRuzudu, either a texture set by the user or an image computed from
 * colours, curves and a sun. A new radiance size goes through _radiance_changed, with which each
 * kind sends its texture again. In the procedural kind a setter stores its parameter and queues a
 * deferred _update_sky. The first image is generated right there, later ones on a worker thread
 * that reports back through a deferred _thread_done. update_queued and regen_queued gather the
 * changes that arrive meanwhile into one further run.
 */
#include "scene/resources/sky.h"

#include "core/class_db.h"
#include "core/math/basis.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/os/thread.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

#include <cmath>
#include <cstring>

void Sky::set_radiance_size(RadianceSize p_size) {
	FAIL_INDEX(p_size, RADIANCE_SIZE_MAX);
	// Stored before the call below, because the kinds read it back through get_radiance_size().
	radiance_size = p_size;
	_radiance_changed();
}

void Sky::_bind_methods() {
	ClassDB::bind_method("set_radiance_size", &Sky::set_radiance_size);
	ClassDB::bind_method("get_radiance_size", &Sky::get_radiance_size);

	// The hint names the enum values in order, so a new size has to be added at the same place in
	// both.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radiance_size", PROPERTY_HINT_ENUM, "32,64,128,256,512,1024,2048"), "set_radiance_size", "get_radiance_size");

	BIND_ENUM_CONSTANT(RADIANCE_SIZE_32);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_64);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_128);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_256);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_512);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_1024);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_2048);
	BIND_ENUM_CONSTANT(RADIANCE_SIZE_MAX);
}

// Panorama sky.

void PanoramaSky::_radiance_changed() {
	// Without a panorama nothing is sent; the size goes out with the next set_panorama.
	if (panorama.is_valid()) {
		DodazoRuzudu::get_singleton()->sky_set_texture(sky, panorama->get_rid(), radiance_pixels(get_radiance_size()));
	}
}

void PanoramaSky::set_panorama(const Ref<Texture> &p_panorama) {
	panorama = p_panorama;
	if (panorama.is_valid()) {
		_radiance_changed();
	} else {
		// The empty RID takes the old panorama off the sky; _radiance_changed would send nothing
		// for a null one.
		DodazoRuzudu::get_singleton()->sky_set_texture(sky, RID(), 0);
	}
}

Ref<Texture> PanoramaSky::get_panorama() const {
	return panorama;
}

void PanoramaSky::_bind_methods() {
	ClassDB::bind_method("set_panorama", &PanoramaSky::set_panorama);
	ClassDB::bind_method("get_panorama", &PanoramaSky::get_panorama);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "panorama", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_panorama", "get_panorama");
}

PanoramaSky::PanoramaSky() {
	// Unlike a Shader, a sky needs DodazoRuzudu to exist from its constructor to its destructor.
	sky = DodazoRuzudu::get_singleton()->sky_create();
}

PanoramaSky::~PanoramaSky() {
	DodazoRuzudu::get_singleton()->free(sky);
}

// Procedural sky.

// Panorama widths by texture size; the height is half.
static const int PROCEDURAL_SKY_WIDTHS[ProceduralSky::TEXTURE_SIZE_MAX] = { 256, 512, 1024, 2048, 4096 };
// The largest value a shared-exponent pixel holds.
static const float RGBE9995_MAX = 65408.0f;

// A channel within what a pixel holds; one that is no number counts as 0.
static float _rgbe9995_channel(float p_value) {
	return p_value > 0.0f ? MIN(p_value, RGBE9995_MAX) : 0.0f;
}

// Packs a colour into 32 bits: three 9-bit mantissas, red lowest, under one 5-bit exponent set by
// the largest channel. For (1, 0.5, 0) the exponent is 16 and the scale 256, so the mantissas are
// 256, 128 and 0 and the pixel is 0x80010100. Alpha is dropped.
uint32_t ProceduralSky::encode_rgbe9995(const Color &p_color) {
	const float r = _rgbe9995_channel(p_color.r);
	const float g = _rgbe9995_channel(p_color.g);
	const float b = _rgbe9995_channel(p_color.b);
	const float m = MAX(r, MAX(g, b));
	if (m == 0.0f) {
		return 0; // The logarithm below has no value for black.
	}
	// The exponent is stored with 16 added, and the lower bound of -16 keeps it from going below 0
	// for very dark colours.
	const int exp_shared_p = MAX(-16, int(std::floor(std::log2(m)))) + 16;
	// The mantissa the largest channel would get with this exponent, rounded to the nearest whole
	// number.
	const int q = int(std::floor(m / std::pow(2.0f, float(exp_shared_p - 24)) + 0.5f));
	// Rounding can reach 512, which 9 bits cannot hold. For 0.9999 the exponent 15 gives 512, so
	// 16 is taken and the mantissa becomes 256.
	const int exp_shared = (q >= 0 && q < 512) ? exp_shared_p : exp_shared_p + 1;
	const float scale = std::pow(2.0f, float(24 - exp_shared));
	const uint32_t rm = uint32_t(std::floor(r * scale + 0.5f)) & 511;
	const uint32_t gm = uint32_t(std::floor(g * scale + 0.5f)) & 511;
	const uint32_t bm = uint32_t(std::floor(b * scale + 0.5f)) & 511;
	return rm | (gm << 9) | (bm << 18) | (uint32_t(exp_shared) << 27);
}

// The sRGB curve: a straight line (1 / 12.92) near black and a power of 2.4 above it. 0.5 becomes
// about 0.214.
static float _srgb_to_linear(float c) {
	return c < 0.04045 ? c * 0.07739938080495357 : std::pow((c + 0.055) * 0.9478672985781991, 2.4);
}

static Color _linear(const Color &p_color) {
	return Color(_srgb_to_linear(p_color.r), _srgb_to_linear(p_color.g), _srgb_to_linear(p_color.b), p_color.a);
}

// Computes the whole panorama from p alone and touches no sky object, so it can run on the worker
// thread as well as on the main one. Returns null when there is no memory for the pixels.
Ref<Image> ProceduralSky::generate_image(const Parameters &p) {
	// The clamp keeps a size outside the enum from reading past the table.
	const int w = PROCEDURAL_SKY_WIDTHS[CLAMP(int(p.texture_size), 0, TEXTURE_SIZE_MAX - 1)];
	const int h = w / 2;
	PoolVector<uint8_t> imgdata;
	// Four bytes a pixel: 1024 by 512 takes 2097152 bytes.
	FAIL_IF_V(imgdata.resize(w * h * 4) != OK, Ref<Image>());
	{
		// Ends with the inner block, before imgdata is handed to the Image.
		PoolVector<uint8_t>::Write dataw = imgdata.write();
		uint8_t *out = dataw.ptr();

		// Converted once before the loops, since the blending below works on linear values.
		const Color sky_top_linear = _linear(p.sky_top_color);
		const Color sky_horizon_linear = _linear(p.sky_horizon_color);
		const Color ground_bottom_linear = _linear(p.ground_bottom_color);
		const Color ground_horizon_linear = _linear(p.ground_horizon_color);
		const Color sun_linear(p.sun_color.r * p.sun_energy, p.sun_color.g * p.sun_energy, p.sun_color.b * p.sun_energy);

		Vector3 sun(0, 0, -1);
		// Latitude has to come before longitude. Turned by 90 degrees first, the sun would lie on
		// the X axis, and a turn about that axis would no longer move it. The factor turns degrees
		// into radians.
		sun = Basis(Vector3(1, 0, 0), p.sun_latitude * 0.017453292519943295).xform(sun);
		sun = Basis(Vector3(0, 1, 0), p.sun_longitude * 0.017453292519943295).xform(sun);
		sun.normalize();

		for (int i = 0; i < w; i++) {
			// Runs from 0 to 1 with both ends included, so the first and the last column look in
			// the same direction, -Z at the horizon.
			const float u = float(i) * (1.0f / float(w - 1));
			const float phi = u * 2.0 * Math_PI;
			for (int j = 0; j < h; j++) {
				// The top row looks straight up and the bottom row straight down.
				const float v = float(j) * (1.0f / float(h - 1));
				const float theta = v * Math_PI;
				Vector3 normal(-std::sin(phi) * std::sin(theta), std::cos(theta), -std::cos(phi) * std::sin(theta));
				normal.normalize();
				// The angle from straight up: 0 at the top, half of pi at the horizon. The clamp
				// matters because rounding can push normal.y just past 1, where acos has no value.
				const float v_angle = std::acos(CLAMP(normal.y, -1.0f, 1.0f));

				Color color;
				if (normal.y < 0) {
					// Ground; no sun below the horizon.
					const float c = (v_angle - (Math_PI * 0.5)) / (Math_PI * 0.5);
					// c runs from 0 at the horizon to 1 straight down, so the horizon colour comes
					// first in the blend.
					color = ground_horizon_linear.linear_interpolate(ground_bottom_linear, Math::ease(c, p.ground_curve));
					color.r *= p.ground_energy;
					color.g *= p.ground_energy;
					color.b *= p.ground_energy;
				} else {
					// Here c is 0 straight up and 1 at the horizon, the reverse of the ground,
					// hence the 1.0 - c below. Halfway up, both are 0.5.
					const float c = v_angle / (Math_PI * 0.5);
					color = sky_horizon_linear.linear_interpolate(sky_top_linear, Math::ease(1.0 - c, p.sky_curve));
					color.r *= p.sky_energy;
					color.g *= p.sky_energy;
					color.b *= p.sky_energy;

					// In degrees, as are sun_angle_min and sun_angle_max.
					const float sun_angle = std::acos(CLAMP(sun.dot(normal), -1.0f, 1.0f)) * 57.29577951308232;
					// Inside the inner angle the sun replaces the sky colour altogether; between
					// the two angles it fades into it.
					if (sun_angle < p.sun_angle_min) {
						color = sun_linear;
					} else if (sun_angle < p.sun_angle_max) {
						// Reached only when sun_angle_max is above sun_angle_min, so the divisor
						// is above 0. With 1 and 101 as the limits, an angle of 51 gives 0.5.
						const float c2 = (sun_angle - p.sun_angle_min) / (p.sun_angle_max - p.sun_angle_min);
						color = sun_linear.linear_interpolate(color, Math::ease(c2, p.sun_curve));
					}
				}

				const uint32_t pixel = encode_rgbe9995(color);
				// The image is filled column by column but stored row by row, so the offset is
				// worked out for each pixel.
				uint8_t *at = out + (j * w + i) * 4;
				// Lowest byte first, whatever the byte order of the machine.
				at[0] = pixel & 0xff;
				at[1] = (pixel >> 8) & 0xff;
				at[2] = (pixel >> 16) & 0xff;
				at[3] = (pixel >> 24) & 0xff;
			}
		}
	}
	return memnew(Image(w, h, false, Image::FORMAT_RGBE9995, imgdata));
}

void ProceduralSky::_radiance_changed() {
	if (update_queued) {
		return; // The pending update sends the same.
	}
	DodazoRuzudu::get_singleton()->sky_set_texture(sky, texture, radiance_pixels(get_radiance_size()));
}

void ProceduralSky::_upload(const Ref<Image> &p_image) {
	// No image (no memory for one): the sky keeps what it shows.
	if (p_image.is_null()) {
		return;
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	// Allocated anew for each image, since texture_size may have changed since the last one; the
	// data can only follow after that.
	vs->texture_allocate(texture, p_image->get_width(), p_image->get_height(), 0, Image::FORMAT_RGBE9995, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER | DodazoRuzudu::TEXTURE_FLAG_REPEAT);
	vs->texture_set_data(texture, p_image);
	// Hands the texture to the sky again, unless another update is pending, which will do it after
	// its own upload.
	_radiance_changed();
}

// Runs as a deferred call. Only the first image is made on the calling thread, so the sky has
// something to show before any worker is started.
void ProceduralSky::_update_sky() {
	if (first_time) {
		first_time = false;
		// The flag goes as the parameters are taken, so any later change
		// asks for another generation.
		update_queued = false;
		// _upload ends in _radiance_changed, which would return early with update_queued still set
		// and leave the sky without its texture.
		_upload(generate_image(params));
		return;
	}
	if (sky_thread) {
		// One worker at a time: _thread_done starts the next run. update_queued stays set until
		// then, so further setters only change params, which that run copies.
		regen_queued = true;
		return;
	}
	_start_worker();
}

// Call only when sky_thread is null, as the pointer is overwritten here. Both flags are cleared
// because the copy below takes in each change made so far.
void ProceduralSky::_start_worker() {
	update_queued = false;
	regen_queued = false;
	// The worker reads this copy only, never the fields the main thread
	// keeps changing.
	worker_params = params;
	sky_thread = Thread::create(_thread_function, this);
}

// Runs on the worker thread. It reads worker_params, which stays unchanged until _thread_done has
// collected this thread.
void ProceduralSky::_thread_function(void *p_ud) {
	ProceduralSky *psky = (ProceduralSky *)p_ud;
	const Ref<Image> image = generate_image(psky->worker_params);
	// The upload and the thread's clean-up are left to the deferred call, since a thread cannot
	// wait for its own end.
	psky->call_deferred("_thread_done", image);
}

void ProceduralSky::_thread_done(const Ref<Image> &p_image) {
	// A null image leaves the old picture, but the thread below is still collected.
	_upload(p_image);
	if (sky_thread) {
		// The thread may still be returning from its function, so it is waited for before its
		// object is deleted.
		Thread::wait_to_finish(sky_thread);
		memdelete(sky_thread);
		// Null tells _update_sky that a new worker may start.
		sky_thread = nullptr;
	}
	// Parameters changed while the worker ran, so the image just uploaded is already out of date.
	if (regen_queued) {
		_start_worker();
	}
}

// Joins changes: ten setters called in a row lead to one deferred update, which reads the
// parameters as they are by then.
void ProceduralSky::_queue_update() {
	if (update_queued) {
		return;
	}
	update_queued = true;
	call_deferred("_update_sky");
}

// Values that are no number are refused: a NaN channel or curve blackened
// whole stretches of the panorama.
#define PROCEDURAL_SKY_SETTER(m_name, m_type)          \
	void ProceduralSky::set_##m_name(m_type p_value) { \
		FAIL_IF(!is_finite(p_value));                  \
		params.m_name = p_value;                       \
		_queue_update();                               \
	}

// Each line makes one setter. The ranges in the property hints are not enforced here: any finite
// value is stored. Setting an unchanged value asks for a new image too.
PROCEDURAL_SKY_SETTER(sky_top_color, const Color &)
PROCEDURAL_SKY_SETTER(sky_horizon_color, const Color &)
PROCEDURAL_SKY_SETTER(sky_curve, float)
PROCEDURAL_SKY_SETTER(sky_energy, float)
PROCEDURAL_SKY_SETTER(ground_bottom_color, const Color &)
PROCEDURAL_SKY_SETTER(ground_horizon_color, const Color &)
PROCEDURAL_SKY_SETTER(ground_curve, float)
PROCEDURAL_SKY_SETTER(ground_energy, float)
PROCEDURAL_SKY_SETTER(sun_color, const Color &)
PROCEDURAL_SKY_SETTER(sun_latitude, float)
PROCEDURAL_SKY_SETTER(sun_longitude, float)
PROCEDURAL_SKY_SETTER(sun_angle_min, float)
PROCEDURAL_SKY_SETTER(sun_angle_max, float)
PROCEDURAL_SKY_SETTER(sun_curve, float)
PROCEDURAL_SKY_SETTER(sun_energy, float)

void ProceduralSky::set_texture_size(TextureSize p_size) {
	// Refused outside the enum, since the value later picks an entry of the width table.
	FAIL_INDEX(p_size, TEXTURE_SIZE_MAX);
	params.texture_size = p_size;
	_queue_update();
}

void ProceduralSky::_bind_methods() {
	// Bound because _queue_update calls it by name through call_deferred.
	ClassDB::bind_method("_update_sky", &ProceduralSky::_update_sky);

	ClassDB::bind_method("set_sky_top_color", &ProceduralSky::set_sky_top_color);
	ClassDB::bind_method("get_sky_top_color", &ProceduralSky::get_sky_top_color);
	ClassDB::bind_method("set_sky_horizon_color", &ProceduralSky::set_sky_horizon_color);
	ClassDB::bind_method("get_sky_horizon_color", &ProceduralSky::get_sky_horizon_color);
	ClassDB::bind_method("set_sky_curve", &ProceduralSky::set_sky_curve);
	ClassDB::bind_method("get_sky_curve", &ProceduralSky::get_sky_curve);
	ClassDB::bind_method("set_sky_energy", &ProceduralSky::set_sky_energy);
	ClassDB::bind_method("get_sky_energy", &ProceduralSky::get_sky_energy);
	ClassDB::bind_method("set_ground_bottom_color", &ProceduralSky::set_ground_bottom_color);
	ClassDB::bind_method("get_ground_bottom_color", &ProceduralSky::get_ground_bottom_color);
	ClassDB::bind_method("set_ground_horizon_color", &ProceduralSky::set_ground_horizon_color);
	ClassDB::bind_method("get_ground_horizon_color", &ProceduralSky::get_ground_horizon_color);
	ClassDB::bind_method("set_ground_curve", &ProceduralSky::set_ground_curve);
	ClassDB::bind_method("get_ground_curve", &ProceduralSky::get_ground_curve);
	ClassDB::bind_method("set_ground_energy", &ProceduralSky::set_ground_energy);
	ClassDB::bind_method("get_ground_energy", &ProceduralSky::get_ground_energy);
	ClassDB::bind_method("set_sun_color", &ProceduralSky::set_sun_color);
	ClassDB::bind_method("get_sun_color", &ProceduralSky::get_sun_color);
	ClassDB::bind_method("set_sun_latitude", &ProceduralSky::set_sun_latitude);
	ClassDB::bind_method("get_sun_latitude", &ProceduralSky::get_sun_latitude);
	ClassDB::bind_method("set_sun_longitude", &ProceduralSky::set_sun_longitude);
	ClassDB::bind_method("get_sun_longitude", &ProceduralSky::get_sun_longitude);
	ClassDB::bind_method("set_sun_angle_min", &ProceduralSky::set_sun_angle_min);
	ClassDB::bind_method("get_sun_angle_min", &ProceduralSky::get_sun_angle_min);
	ClassDB::bind_method("set_sun_angle_max", &ProceduralSky::set_sun_angle_max);
	ClassDB::bind_method("get_sun_angle_max", &ProceduralSky::get_sun_angle_max);
	ClassDB::bind_method("set_sun_curve", &ProceduralSky::set_sun_curve);
	ClassDB::bind_method("get_sun_curve", &ProceduralSky::get_sun_curve);
	ClassDB::bind_method("set_sun_energy", &ProceduralSky::set_sun_energy);
	ClassDB::bind_method("get_sun_energy", &ProceduralSky::get_sun_energy);
	ClassDB::bind_method("set_texture_size", &ProceduralSky::set_texture_size);
	ClassDB::bind_method("get_texture_size", &ProceduralSky::get_texture_size);
	// Bound for the worker's deferred call, which finds it by this name.
	ClassDB::bind_method("_thread_done", &ProceduralSky::_thread_done);

	// The group's prefix has to match the start of the property names that follow it.
	ADD_GROUP("Sky", "sky_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "sky_top_color"), "set_sky_top_color", "get_sky_top_color");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "sky_horizon_color"), "set_sky_horizon_color", "get_sky_horizon_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sky_curve", PROPERTY_HINT_EXP_EASING), "set_sky_curve", "get_sky_curve");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sky_energy", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_sky_energy", "get_sky_energy");
	ADD_GROUP("Ground", "ground_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "ground_bottom_color"), "set_ground_bottom_color", "get_ground_bottom_color");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "ground_horizon_color"), "set_ground_horizon_color", "get_ground_horizon_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ground_curve", PROPERTY_HINT_EXP_EASING), "set_ground_curve", "get_ground_curve");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ground_energy", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_ground_energy", "get_ground_energy");
	ADD_GROUP("Sun", "sun_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "sun_color"), "set_sun_color", "get_sun_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_latitude", PROPERTY_HINT_RANGE, "-180,180,0.01"), "set_sun_latitude", "get_sun_latitude");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_longitude", PROPERTY_HINT_RANGE, "-180,180,0.01"), "set_sun_longitude", "get_sun_longitude");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_angle_min", PROPERTY_HINT_RANGE, "0,360,0.01"), "set_sun_angle_min", "get_sun_angle_min");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_angle_max", PROPERTY_HINT_RANGE, "0,360,0.01"), "set_sun_angle_max", "get_sun_angle_max");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_curve", PROPERTY_HINT_EXP_EASING), "set_sun_curve", "get_sun_curve");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sun_energy", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_sun_energy", "get_sun_energy");
	ADD_GROUP("Texture", "texture_");
	// The names follow the enum's order, as do the entries of PROCEDURAL_SKY_WIDTHS; the three
	// have to change together.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "texture_size", PROPERTY_HINT_ENUM, "256,512,1024,2048,4096"), "set_texture_size", "get_texture_size");

	BIND_ENUM_CONSTANT(TEXTURE_SIZE_256);
	BIND_ENUM_CONSTANT(TEXTURE_SIZE_512);
	BIND_ENUM_CONSTANT(TEXTURE_SIZE_1024);
	BIND_ENUM_CONSTANT(TEXTURE_SIZE_2048);
	BIND_ENUM_CONSTANT(TEXTURE_SIZE_4096);
	BIND_ENUM_CONSTANT(TEXTURE_SIZE_MAX);
}

ProceduralSky::ProceduralSky() {
	sky = DodazoRuzudu::get_singleton()->sky_create();
	texture = DodazoRuzudu::get_singleton()->texture_create();
	// The texture has no image until the deferred update runs. Setters called before that, as when
	// a sky is loaded, join this first generation.
	_queue_update();
}

ProceduralSky::~ProceduralSky() {
	// The worker reads worker_params and makes its deferred call through this object, so it has to
	// end before the object goes.
	if (sky_thread) {
		Thread::wait_to_finish(sky_thread);
		memdelete(sky_thread);
		sky_thread = nullptr;
	}
	// The sky was given the texture, so it is freed first.
	DodazoRuzudu::get_singleton()->free(sky);
	DodazoRuzudu::get_singleton()->free(texture);
}
