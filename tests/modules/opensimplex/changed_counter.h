#pragma once

#include "core/class_db.h"
#include "core/object.h"

namespace tandu_test {

// Counts the "changed" signals of the resources it is connected to.
class ChangedCounter : public Object {
	TDCLASS(ChangedCounter, Object);

public:
	int count = 0;
	void on_changed() { count++; }

	// Registers the class once, so it can receive signals.
	static void ensure_registered() {
		if (!ClassDB::class_exists("ChangedCounter")) {
			ClassDB::register_class<ChangedCounter>();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method("on_changed", &ChangedCounter::on_changed);
	}
};

} // namespace tandu_test
