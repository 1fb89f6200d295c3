#include "servers/audio_server.h"

#include "core/error_macros.h"
#include "core/project_settings.h"
#include "servers/audio/audio_driver_dummy.h"

#include <cstring>

AudioDriver *AudioDriver::singleton = nullptr;

AudioDriver *AudioDriver::get_singleton() {
	return singleton;
}

void AudioDriver::set_singleton() {
	singleton = this;
}

static AudioDriverDummy dummy_driver;

AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS] = { &dummy_driver };
int AudioDriverManager::driver_count = 1;

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	FAIL_IF(driver_count >= MAX_DRIVERS);
	// The silent driver moves up one place and stays last.
	drivers[driver_count] = drivers[driver_count - 1];
	drivers[driver_count - 1] = p_driver;
	driver_count++;
}

int AudioDriverManager::get_driver_count() {
	return driver_count;
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

void AudioDriverManager::initialize(int p_driver) {
	GLOBAL_DEF_RST("audio/enable_audio_input", false);

	int chosen = -1;
	if (p_driver >= 0 && p_driver < driver_count && drivers[p_driver]->init() == OK) {
		chosen = p_driver;
	}
	for (int i = 0; chosen < 0 && i < driver_count; i++) {
		if (i != p_driver && drivers[i]->init() == OK) {
			chosen = i;
		}
	}
	if (chosen < 0) {
		return;
	}
	drivers[chosen]->set_singleton();
	if (driver_count > 1 && strcmp(drivers[chosen]->get_name(), "Dummy") == 0) {
		REPORT_WARNING("All audio drivers failed, falling back to the dummy driver.");
	}
}

AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

void AudioServer::init() {
}

void AudioServer::finish() {
}

void AudioServer::update() {
}

void AudioServer::load_default_bus_layout() {
}

AudioServer::AudioServer() {
	singleton = this;
}

AudioServer::~AudioServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
