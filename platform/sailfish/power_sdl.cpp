/*
 * Passes SDL's battery readings on in the engine's terms, each method asking SDL for just the
 * value it returns.
 */
#include "platform/sailfish/power_sdl.h"

#include <SDL2/SDL_power.h>

OS::PowerState PowerSDL::get_power_state() {
	switch (SDL_GetPowerInfo(nullptr, nullptr)) {
		case SDL_POWERSTATE_ON_BATTERY:
			return OS::POWERSTATE_ON_BATTERY;
		case SDL_POWERSTATE_NO_BATTERY:
			return OS::POWERSTATE_NO_BATTERY;
		case SDL_POWERSTATE_CHARGING:
			return OS::POWERSTATE_CHARGING;
		case SDL_POWERSTATE_CHARGED:
			return OS::POWERSTATE_CHARGED;
		// SDL's own unknown state ends here, as would any value not listed above.
		default:
			return OS::POWERSTATE_UNKNOWN;
	}
}

int PowerSDL::get_power_seconds_left() {
	int seconds = -1;
	SDL_GetPowerInfo(&seconds, nullptr);
	return seconds;
}

int PowerSDL::get_power_percent_left() {
	int percent = -1;
	SDL_GetPowerInfo(nullptr, &percent);
	return percent;
}
