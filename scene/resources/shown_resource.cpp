/*
 * Builds the report texts for values that setters refuse. The size report names its resource
 * through shown_resource, while the other takes the owner's name ready-made, so it can serve nodes
 * too.
 */
#include "scene/resources/shown_resource.h"

#include "core/resource.h"

String shown_resource(const Resource *p_resource) {
	// The resource must not be null.
	String text = p_resource->get_class();
	const String path = p_resource->get_path();
	if (!path.empty()) {
		text += " \"" + path + "\"";
	}
	return text;
}

String refused_size_text(const Resource *p_resource, const String &p_property, double p_value, int64_t p_least, int64_t p_most) {
	return shown_resource(p_resource) + ": " + String::num(p_value) + " for " + p_property + " is refused; it takes " + itos(p_least) + " to " + itos(p_most) + ".";
}

String refused_not_above_zero_text(const String &p_owner, const String &p_property, double p_value, bool p_finite) {
	return p_owner + ": " + String::num(p_value) + " for " + p_property + " is refused; it takes a " + (p_finite ? "finite " : "") + "number above 0.";
}
