#include "modules/opensimplex/noise_texture.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/image.h"
#include "core/message_queue.h"
#include "core/os/thread.h"
#include "modules/opensimplex/open_simplex_noise.h"
#include "servers/visual_server.h"

#include <cmath>

namespace {

// What a worker takes with it: the settings and whom to hand the image to.
struct WorkerJob {
	NoiseTexture::Settings settings;
	ObjectID owner = 0;
};

} // namespace

NoiseTexture::NoiseTexture() {
	texture = DodazoRuzudu::get_singleton()->texture_create();
	_queue_update();
}

NoiseTexture::~NoiseTexture() {
	// The hand-off the worker queued finds the texture gone and is dropped.
	if (noise_thread) {
		Thread::wait_to_finish(noise_thread);
		memdelete(noise_thread);
		noise_thread = nullptr;
	}
	DodazoRuzudu::get_singleton()->free(texture);
}

void NoiseTexture::_queue_update() {
	if (update_queued.exchange(true)) {
		return;
	}
	call_deferred("_update_texture");
}

bool NoiseTexture::_size_ok(int p_size, const char *p_name) const {
	if (p_size < 1 || p_size > Image::MAX_WIDTH) {
		REPORT_ERROR(String("The noise texture's ") + p_name + " must be 1 to " + itos(Image::MAX_WIDTH) + " pixels, not " + itos(p_size) + ".");
		return false;
	}
	return true;
}

void NoiseTexture::set_width(int p_width) {
	if (p_width == settings.width || !_size_ok(p_width, "width")) {
		return;
	}
	settings.width = p_width;
	_queue_update();
}

void NoiseTexture::set_height(int p_height) {
	if (p_height == settings.height || !_size_ok(p_height, "height")) {
		return;
	}
	settings.height = p_height;
	_queue_update();
}

void NoiseTexture::set_noise(const Ref<OpenSimplexNoise> &p_noise) {
	if (p_noise == settings.noise) {
		return;
	}
	const StringName &changed = CoreStringNames::get_singleton()->changed;
	if (settings.noise.is_valid()) {
		settings.noise->disconnect(changed, this, "_update_texture");
	}
	settings.noise = p_noise;
	if (settings.noise.is_valid()) {
		// Direct: a change of the noise updates the texture at once.
		settings.noise->connect(changed, this, "_update_texture");
	}
	_queue_update();
}

Ref<OpenSimplexNoise> NoiseTexture::get_noise() const {
	return settings.noise;
}

void NoiseTexture::set_seamless(bool p_seamless) {
	if (p_seamless == settings.seamless) {
		return;
	}
	settings.seamless = p_seamless;
	_queue_update();
}

bool NoiseTexture::get_seamless() const {
	return settings.seamless;
}

void NoiseTexture::set_as_normalmap(bool p_as_normalmap) {
	if (p_as_normalmap == settings.as_normalmap) {
		return;
	}
	settings.as_normalmap = p_as_normalmap;
	_queue_update();
	property_list_changed_notify();
}

bool NoiseTexture::is_normalmap() const {
	return settings.as_normalmap;
}

void NoiseTexture::set_bump_strength(float p_strength) {
	// A NaN or infinite strength would make every normal NaN.
	if (!std::isfinite(p_strength)) {
		REPORT_ERROR("The noise texture's bump strength must be a finite number.");
		return;
	}
	if (p_strength == settings.bump_strength) {
		return;
	}
	settings.bump_strength = p_strength;
	if (settings.as_normalmap) {
		_queue_update();
	}
}

float NoiseTexture::get_bump_strength() const {
	return settings.bump_strength;
}

void NoiseTexture::_update_texture() {
	// The worker and the texture data are the main thread's, which takes no
	// lock over them: a change of the noise on another thread comes to it
	// through the queue instead. (No main thread is known before start-up
	// names one.)
	const Thread::ID main_thread = Thread::get_main_id();
	if (main_thread != 0 && Thread::get_caller_id() != main_thread) {
		_queue_update();
		return;
	}
	// Cleared before the settings are read, so a setter from here on queues
	// the update that picks its change up.
	update_queued = false;
	if (first_time) {
		first_time = false;
		_set_texture_data(_generate(settings));
		return;
	}
	if (noise_thread) {
		regen_queued = true;
		return;
	}
	_start_worker();
}

void NoiseTexture::_start_worker() {
	regen_queued = false;
	WorkerJob *job = memnew(WorkerJob);
	job->settings = settings;
	// The worker samples a copy: the noise's setters rewrite what sampling
	// reads, and scripts may change it while the worker runs.
	if (settings.noise.is_valid()) {
		Ref<OpenSimplexNoise> copy;
		copy.instance();
		copy->set_seed(settings.noise->get_seed());
		copy->set_octaves(settings.noise->get_octaves());
		copy->set_period(settings.noise->get_period());
		copy->set_persistence(settings.noise->get_persistence());
		copy->set_lacunarity(settings.noise->get_lacunarity());
		job->settings.noise = copy;
	}
	job->owner = get_instance_id();
	Thread::Settings thread_settings;
	thread_settings.priority = Thread::PRIORITY_NORMAL;
	noise_thread = Thread::create(&NoiseTexture::_worker_body, job, thread_settings);
	if (!noise_thread) {
		// No thread to be had: generate here rather than never.
		memdelete(job);
		_set_texture_data(_generate(settings));
	}
}

void NoiseTexture::_worker_body(void *p_job) {
	WorkerJob *job = static_cast<WorkerJob *>(p_job);
	Ref<Image> image = _generate(job->settings);
	MessageQueue::get_singleton()->push_call(job->owner, "_thread_done", image);
	memdelete(job);
}

void NoiseTexture::_thread_done(const Ref<Image> &p_image) {
	_set_texture_data(p_image);
	if (noise_thread) {
		Thread::wait_to_finish(noise_thread);
		memdelete(noise_thread);
		noise_thread = nullptr;
	}
	if (regen_queued) {
		_start_worker();
	}
}

Ref<Image> NoiseTexture::_generate_texture() {
	update_queued = false;
	return _generate(settings);
}

Ref<Image> NoiseTexture::_generate(const Settings &p_settings) {
	// The copy keeps the noise alive through the generation, even if the
	// texture's noise is replaced meanwhile.
	Ref<OpenSimplexNoise> noise = p_settings.noise;
	if (noise.is_null()) {
		return Ref<Image>();
	}
	Ref<Image> image = p_settings.seamless ? noise->get_seamless_image(p_settings.width) : noise->get_image(p_settings.width, p_settings.height);
	if (p_settings.as_normalmap && !image->empty()) {
		image->bumpmap_to_normalmap(p_settings.bump_strength);
	}
	return image;
}

void NoiseTexture::_set_texture_data(const Ref<Image> &p_image) {
	data = p_image;
	if (data.is_valid() && !data->empty()) {
		// Sized from the image: a seamless one is width x width, whatever
		// the height setting says.
		DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
		vs->texture_allocate(texture, data->get_width(), data->get_height(), 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, flags);
		vs->texture_set_data(texture, data);
	}
	emit_changed();
}

int NoiseTexture::get_width() const {
	return settings.width;
}

int NoiseTexture::get_height() const {
	return settings.height;
}

RID NoiseTexture::get_rid() const {
	return texture;
}

bool NoiseTexture::has_alpha() const {
	return false;
}

void NoiseTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	DodazoRuzudu::get_singleton()->texture_set_flags(texture, flags);
}

uint32_t NoiseTexture::get_flags() const {
	return flags;
}

Ref<Image> NoiseTexture::get_data() const {
	return data;
}

void NoiseTexture::_validate_property(PropertyInfo &property) const {
	if (property.name == "bump_strength" && !settings.as_normalmap) {
		property.usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	}
}

void NoiseTexture::_bind_methods() {
	ClassDB::bind_method("set_width", &NoiseTexture::set_width);
	ClassDB::bind_method("set_height", &NoiseTexture::set_height);
	ClassDB::bind_method("set_noise", &NoiseTexture::set_noise);
	ClassDB::bind_method("get_noise", &NoiseTexture::get_noise);
	ClassDB::bind_method("set_seamless", &NoiseTexture::set_seamless);
	ClassDB::bind_method("get_seamless", &NoiseTexture::get_seamless);
	ClassDB::bind_method("set_as_normalmap", &NoiseTexture::set_as_normalmap);
	ClassDB::bind_method("is_normalmap", &NoiseTexture::is_normalmap);
	ClassDB::bind_method("set_bump_strength", &NoiseTexture::set_bump_strength);
	ClassDB::bind_method("get_bump_strength", &NoiseTexture::get_bump_strength);
	ClassDB::bind_method("_update_texture", &NoiseTexture::_update_texture);
	ClassDB::bind_method("_generate_texture", &NoiseTexture::_generate_texture);
	ClassDB::bind_method("_thread_done", &NoiseTexture::_thread_done);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "width", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "height", PROPERTY_HINT_RANGE, "1,2048,1,or_greater"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "seamless"), "set_seamless", "get_seamless");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "as_normalmap"), "set_as_normalmap", "is_normalmap");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bump_strength", PROPERTY_HINT_RANGE, "0,32,0.1,or_greater"), "set_bump_strength", "get_bump_strength");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "noise", PROPERTY_HINT_RESOURCE_TYPE, "OpenSimplexNoise"), "set_noise", "get_noise");
}
