/*
 * Turns a limit from the project settings, or its default, into a power-of-two exponent of at most
 * 30: 64 KiB gives 6 + 10 = 16.
 */
#include "modules/websocket/websocket_limits.h"

#include "core/project_settings.h"

unsigned int websocket_setting_shift(const char *p_setting, int p_default, bool p_kib) {
	int value = p_default;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting(p_setting)) {
		value = int(settings->get(p_setting));
	}
	unsigned int shift = websocket_nearest_shift(value);
	if (p_kib) {
		shift += 10;
	}
	return shift > 30u ? 30u : shift;
}
