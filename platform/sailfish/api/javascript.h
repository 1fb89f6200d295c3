#pragma once

#include "core/object.h"

// Scripts written for a browser platform call JavaScript.eval; on this
// platform the singleton exists so that they load and run, and it evaluates
// nothing.
class JavaScript : public Object {
	TDCLASS(JavaScript, Object);

	static JavaScript *singleton;

protected:
	static void _bind_methods();

public:
	static JavaScript *get_singleton();

	// Always nil.
	Variant eval(const String &p_code, bool p_use_global_exec_context = false);

	// A second one reports and leaves the first as the singleton.
	JavaScript();
	~JavaScript();
};
