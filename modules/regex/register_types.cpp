#include "modules/regex/register_types.h"

// Least form: RegEx and RegExMatch join with regular expressions.

void register_regex_types() {
}

void unregister_regex_types() {
}
