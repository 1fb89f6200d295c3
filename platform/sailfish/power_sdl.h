#pragma once

#include "core/os/os.h"

// The battery, as SDL reports it. SDL reads it anew on every call.
class PowerSDL {
public:
	OS::PowerState get_power_state();
	// -1 when SDL cannot tell.
	int get_power_seconds_left();
	// -1 when SDL cannot tell.
	int get_power_percent_left();
};
