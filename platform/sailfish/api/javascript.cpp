/*
 * Offers scripts a JavaScript object whose eval ignores its arguments and returns an empty
 * Variant.
 */
#include "platform/sailfish/api/javascript.h"

#include "core/class_db.h"
#include "core/error_macros.h"

JavaScript *JavaScript::singleton = nullptr;

JavaScript *JavaScript::get_singleton() {
	return singleton;
}

Variant JavaScript::eval(const String &p_code, bool p_use_global_exec_context) {
	return Variant();
}

void JavaScript::_bind_methods() {
	ClassDB::bind_method("eval", &JavaScript::eval, false);
}

JavaScript::JavaScript() {
	FAIL_IF(singleton != NULL);
	singleton = this;
}

JavaScript::~JavaScript() {
	// A refused second instance must not clear the pointer to the first.
	if (singleton == this) {
		singleton = nullptr;
	}
}
