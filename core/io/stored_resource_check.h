#pragma once

#include "core/resource.h"
#include "core/set.h"

// What a saver checks of each resource it stores inside the file, as it
// collects them. Savers collect before they open the target, so a refused
// save keeps the file that is there.
//
// A resource is open from when its properties are asked for until
// everything they refer to is collected. Both file formats store a resource
// after everything it refers to, so meeting an open one again is a cycle
// that neither can store. A script declared inside another (an inner class)
// has no form of its own: its own properties would bring back an empty
// script.
class StoredResourceCheck {
	Set<Ref<Resource>> open;

public:
	// Opens p_resource. Fails, with one report naming it and the target,
	// with ERR_CYCLIC_LINK when it is open already and ERR_INVALID_DATA for
	// a script declared inside another.
	Error enter(const Ref<Resource> &p_resource, const String &p_target_path);
	void leave(const Ref<Resource> &p_resource) { open.erase(p_resource); }

	// For a script declared inside another, where it is declared ("an inner
	// class of 'res://a.rv'"); empty for any other value.
	static String inner_script_text(const Variant &p_value);
};
