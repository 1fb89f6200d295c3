#pragma once

#include "core/string_name.h"

// Names the core compares against often (callbacks, properties, components
// of the math types), made once over their literals so that hot code needs
// no interning. Created after the built-in method tables at start-up.
class CoreStringNames {
	static CoreStringNames *singleton;

	CoreStringNames();

public:
	static void create();
	static void destroy();
	static CoreStringNames *get_singleton() { return singleton; }

	StringName free;
	StringName call_deferred;
	StringName changed;
	StringName __meta__;
	StringName script;
	StringName script_changed;
	StringName ___pdcdata;
	StringName __getvar;
	StringName _iter_init;
	StringName _iter_next;
	StringName _iter_get;
	StringName get_rid;
	StringName _custom_features;

	StringName x;
	StringName y;
	StringName z;
	StringName w;
	StringName r;
	StringName g;
	StringName b;
	StringName a;
	StringName position;
	StringName size;
	StringName end;
	StringName basis;
	StringName origin;
	StringName normal;
	StringName d;
	StringName h;
	StringName s;
	StringName v;
	StringName r8;
	StringName g8;
	StringName b8;
	StringName a8;
};
