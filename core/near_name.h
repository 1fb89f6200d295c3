#pragma once

#include "core/ustring.h"
#include "core/vector.h"

class Object;
class StringName;

// Picks the name a misspelt one most likely meant, for the report of a name
// that was not found: the one candidate that differs from it in case only,
// or else the one within a small edit distance (a letter added, dropped,
// changed or two swapped). None when several are equally near, or none is.
// Meant for failure paths only: it compares with every candidate, each in
// work linear in the names' length.
String near_name(const String &p_name, const Vector<String> &p_candidates);

// Names longer than this get no suggestion: nobody misspells such a name by
// hand, and a report of one (a generated or hostile name) should not cost a
// comparison with every candidate.
constexpr int NEAR_NAME_MAX_LENGTH = 256;

// The edit distance near_name measures by (characters compared as given), a
// swap of two neighbours counted as one edit; past p_limit it answers
// p_limit + 1 without finishing. It computes only the cells within p_limit
// of the diagonal and stops at a row past p_limit; r_cells, when given,
// gets how many cells it computed.
int near_name_distance(const String &p_a, const String &p_b, int p_limit, int *r_cells = nullptr);

// " (did you mean \"<near name>\"?)", or empty when no name is near.
String did_you_mean(const String &p_name, const Vector<String> &p_candidates);

// did_you_mean among the properties a user sets (those shown or stored) of
// an object, or of a class when there is no object yet.
String did_you_mean_property(const Object *p_object, const String &p_property);
String did_you_mean_class_property(const StringName &p_class, const String &p_property);
