/*
 * Detects cycles by membership: a resource entered again before its leave is refused. The refused
 * call leaves the set unchanged, so it needs no leave of its own.
 */
#include "core/io/resource_cycle_check.h"

#include "core/error_macros.h"

bool ResourceCycleCheck::enter(const Ref<Resource> &p_resource, const String &p_target_path) {
	if (!open.has(p_resource)) {
		open.insert(p_resource);
		return true;
	}
	const String name = p_resource->get_name();
	const String which = name.empty() ? "a " + p_resource->get_class() : "the " + p_resource->get_class() + " '" + name + "'";
	REPORT_ERROR("Resources stored in '" + p_target_path + "' refer to each other in a cycle (through " + which + "); the file is not saved.");
	return false;
}
