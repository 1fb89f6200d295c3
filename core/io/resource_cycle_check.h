#pragma once

#include "core/resource.h"
#include "core/set.h"

// The resources a saver is collecting: each from when its properties are
// asked for until everything they refer to is collected. Both file formats
// store a resource after everything it refers to, so meeting an open one
// again is a cycle that neither can store. Savers collect before they open
// the target, so a refused save keeps the file that is there.
class ResourceCycleCheck {
	Set<Ref<Resource>> open;

public:
	// Opens p_resource; false, with one report naming it and the target,
	// when it is open already (a cycle).
	bool enter(const Ref<Resource> &p_resource, const String &p_target_path);
	void leave(const Ref<Resource> &p_resource) { open.erase(p_resource); }
};
