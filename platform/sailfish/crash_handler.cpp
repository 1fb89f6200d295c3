/*
 * Remembers a request to be disabled; initialize installs nothing.
 */
#include "platform/sailfish/crash_handler.h"

void CrashHandler::initialize() {
}

void CrashHandler::disable() {
	disabled = true;
}
