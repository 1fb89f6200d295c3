/*
 * Holds one shared set of names, built by create and freed by destroy. Between those calls
 * get_singleton returns it; before and after, it returns null. Code that reads names through it
 * must run inside that span.
 */
#include "core_string_names.h"

#include "core/os/memory.h"

CoreStringNames *CoreStringNames::singleton = nullptr;

void CoreStringNames::create() {
	singleton = memnew(CoreStringNames);
}

// The check and the reset let this run without a create, or twice in a row, with no effect.
void CoreStringNames::destroy() {
	if (singleton) {
		memdelete(singleton);
	}
	singleton = nullptr;
}

// Members are initialised in the order the header declares them, whatever the order here, so a new
// name goes at the same place in both lists.
CoreStringNames::CoreStringNames() :
		free(StaticCString::create("free")),
		call_deferred(StaticCString::create("call_deferred")),
		changed(StaticCString::create("changed")),
		__meta__(StaticCString::create("__meta__")),
		script(StaticCString::create("script")),
		script_changed(StaticCString::create("script_changed")),
		___pdcdata(StaticCString::create("___pdcdata")),
		__getvar(StaticCString::create("__getvar")),
		_iter_init(StaticCString::create("_iter_init")),
		_iter_next(StaticCString::create("_iter_next")),
		_iter_get(StaticCString::create("_iter_get")),
		get_rid(StaticCString::create("get_rid")),
		_custom_features(StaticCString::create("_custom_features")),
		x(StaticCString::create("x")),
		y(StaticCString::create("y")),
		z(StaticCString::create("z")),
		w(StaticCString::create("w")),
		r(StaticCString::create("r")),
		g(StaticCString::create("g")),
		b(StaticCString::create("b")),
		a(StaticCString::create("a")),
		position(StaticCString::create("position")),
		size(StaticCString::create("size")),
		end(StaticCString::create("end")),
		basis(StaticCString::create("basis")),
		origin(StaticCString::create("origin")),
		normal(StaticCString::create("normal")),
		d(StaticCString::create("d")),
		h(StaticCString::create("h")),
		s(StaticCString::create("s")),
		v(StaticCString::create("v")),
		r8(StaticCString::create("r8")),
		g8(StaticCString::create("g8")),
		b8(StaticCString::create("b8")),
		a8(StaticCString::create("a8")) {
}
