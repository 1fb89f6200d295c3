#pragma once

#include "core/string_name.h"
#include "core/ustring.h"
#include "core/vector.h"

class Object;
class Variant;

// An object as the animation classes' reports name it: its class, and a
// node's path (its name out of the tree) or a resource's file.
String animation_object_text(const Object *p_object);

// A value refused because it is no number (p_finite: or no finite one),
// for the line after the check's text: the object and what of it was given
// the value, and what the object does instead ("it keeps its value").
String refused_number_text(const Object *p_object, const String &p_what, const Variant &p_value, bool p_finite, const String &p_instead);

// An input name or caption refused for holding "." or "/" (they would break
// the saved keys), for the line after the check's text: the node, what was
// given the name, and what the node does instead.
String refused_input_name_text(const Object *p_node, const String &p_what, const String &p_name, const String &p_instead);

// What a value or bezier track's target did with a value it refused, for the
// warning after the track's own name: the path names no property, or the
// target has no such property taking the value's type (with the near one).
String refused_track_value_text(const Object *p_target, const Vector<StringName> &p_property_path, const Variant &p_value);
