/*
 * The text comes from the registered shower when there is one, otherwise from the class plus a
 * resource's quoted path.
 */
#include "core/shown_object.h"

#include "core/resource.h"

#include <atomic>

// Set at registration, read on any thread that reports.
static std::atomic<ObjectShower> object_shower{ nullptr };

String shown_object(const Object *p_object) {
	if (!p_object) {
		return "null";
	}
	// Loaded once, so the pointer tested is the pointer called even if another thread clears it
	// meanwhile.
	const ObjectShower shower = object_shower.load(std::memory_order_acquire);
	if (shower) {
		return shower(p_object);
	}
	String text = p_object->get_class();
	if (const Resource *resource = Object::cast_to<Resource>(p_object)) {
		if (!resource->get_path().empty()) {
			text += " \"" + resource->get_path() + "\"";
		}
	}
	return text;
}

void set_object_shower(ObjectShower p_shower) {
	object_shower.store(p_shower, std::memory_order_release);
}
