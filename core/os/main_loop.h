#pragma once

#include "core/object.h"

// The main loop interface that start-up drives each frame.
// So far only the class itself, registered at core start-up; its members
// join with the start-up and main loop.
class MainLoop : public Object {
	TDCLASS(MainLoop, Object);

protected:
	static void _bind_methods();
};
