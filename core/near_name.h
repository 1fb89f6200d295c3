#pragma once

#include "core/ustring.h"
#include "core/vector.h"

class Object;
class StringName;

// Picks the name a misspelt one most likely meant, for the report of a name
// that was not found: the one candidate that differs from it in case only,
// or else the one within a small edit distance (a letter added, dropped,
// changed or two swapped). None when several are equally near, or none is.
// Meant for failure paths only: it compares with every candidate.
String near_name(const String &p_name, const Vector<String> &p_candidates);

// " (did you mean \"<near name>\"?)", or empty when no name is near.
String did_you_mean(const String &p_name, const Vector<String> &p_candidates);

// did_you_mean among the properties a user sets (those shown or stored) of
// an object, or of a class when there is no object yet.
String did_you_mean_property(const Object *p_object, const String &p_property);
String did_you_mean_class_property(const StringName &p_class, const String &p_property);
