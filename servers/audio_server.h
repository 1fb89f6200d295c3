#pragma once

#include "core/error_list.h"
#include "core/object.h"

// An audio output. The platform registers its drivers with the manager; the
// first one whose init succeeds becomes the audio driver.
// Least form: only the driver side exists here; the mixing server joins with
// the audio server.
class AudioDriver {
	static AudioDriver *singleton;

public:
	// The driver in use, null before AudioDriverManager::initialize.
	static AudioDriver *get_singleton();
	void set_singleton();

	virtual const char *get_name() const = 0;
	// Opens the output; a driver that cannot run returns an error and is
	// passed over.
	virtual Error init() = 0;
	virtual void start() = 0;
	// Stops and releases the output; nothing when it was never opened.
	virtual void finish() = 0;

	virtual ~AudioDriver() {}
};

// The registered drivers in order of preference, the silent driver always last.
class AudioDriverManager {
	// Enough for every output a platform offers, with room to spare.
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS];
	static int driver_count;

public:
	// Registers a driver before the silent one; the caller keeps ownership.
	static void add_driver(AudioDriver *p_driver);
	// Chooses the driver at the index when its init succeeds, else the first
	// other one, in order, whose init does.
	static void initialize(int p_driver);
	static int get_driver_count();
	// The driver at the index; an index error and null outside the list.
	static AudioDriver *get_driver(int p_driver);
};

// The mixing server.
// Least form: the singleton with the life start-up and shutdown give it, and
// the latency figure the monitors read. Buses, effects, mixing and the
// default bus layout join with the audio server.
class AudioServer : public Object {
	TDCLASS(AudioServer, Object);

	static AudioServer *singleton;

	// Seconds between the last two mixing passes; 0 until mixing exists.
	double output_latency = 0;

public:
	static AudioServer *get_singleton();

	virtual void init();
	// Once, before the server is deleted.
	virtual void finish();
	// Once a frame.
	void update();
	void load_default_bus_layout();

	double get_output_latency() const { return output_latency; }

	AudioServer();
	~AudioServer();
};
