/*
 * Registers the match and expression classes with ClassDB; the unregister function does nothing.
 */
#include "modules/regex/register_types.h"

#include "core/class_db.h"
#include "modules/regex/regex.h"
#include "modules/regex/regex_match.h"

void register_regex_types() {
	ClassDB::register_class<RegExMatch>();
	ClassDB::register_class<RegEx>();
}

void unregister_regex_types() {
}
