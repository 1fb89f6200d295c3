/*
 * Builds the text of reports on refused animation values and names; nothing is printed here, the
 * caller puts the returned string into its own report.
 */
#include "scene/animation/animation_reports.h"

#include "core/near_name.h"
#include "core/resource.h"
#include "scene/main/node.h"
#include "scene/main/shown_node.h"
#include "scene/resources/shown_resource.h"

// p_object must not be null, since the fallback for plain objects calls through it.
String animation_object_text(const Object *p_object) {
	if (const Node *node = Object::cast_to<Node>(p_object)) {
		return shown_node(node);
	}
	if (const Resource *resource = Object::cast_to<Resource>(p_object)) {
		return shown_resource(resource);
	}
	return p_object->get_class();
}

// p_instead comes without its full stop, which is added here.
String refused_number_text(const Object *p_object, const String &p_what, const Variant &p_value, bool p_finite, const String &p_instead) {
	return animation_object_text(p_object) + ": " + p_what + " is given " + String(p_value) + (p_finite ? ", not a finite number; " : ", not a number; ") + p_instead + ".";
}

String refused_input_name_text(const Object *p_node, const String &p_what, const String &p_name, const String &p_instead) {
	return animation_object_text(p_node) + ": " + p_what + " \"" + p_name + "\" holds \".\" or \"/\", which input names may not; " + p_instead + ".";
}

String refused_track_value_text(const Object *p_target, const Vector<StringName> &p_property_path, const Variant &p_value) {
	// Must come before the read of element 0 below, which an empty path does not have.
	if (p_property_path.empty()) {
		return "the path names no property of " + animation_object_text(p_target) + "; the track changes nothing.";
	}
	String property = p_property_path[0];
	// Joins the names as a path writes them: "a", "b", "c" become "a:b:c".
	for (int i = 1; i < p_property_path.size(); i++) {
		property += ":" + String(p_property_path[i]);
	}
	String text = animation_object_text(p_target) + " has no property \"" + property + "\" that takes " + Variant::get_type_name(p_value.get_type()) + "; the track changes nothing.";
	// With more names, property holds the joined path, which is no single property name to compare
	// with the target's.
	if (p_property_path.size() == 1) {
		text += did_you_mean_property(p_target, property);
	}
	return text;
}
