#pragma once

#include "servers/audio_server.h"

// The silent driver: always available, plays nothing. It is the last resort
// of the driver manager.
class AudioDriverDummy : public AudioDriver {
public:
	const char *get_name() const override { return "Dummy"; }
	Error init() override { return OK; }
	void start() override {}
	void finish() override {}
};
