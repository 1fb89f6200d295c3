#include "object_model_env.h"

#include "core/class_db.h"
#include "core/object_db.h"

namespace tandu_test {

void setup_object_model() {
	static bool done = false;
	if (done) {
		return;
	}
	done = true;
	ObjectDB::setup();
	ClassDB::init();
}

} // namespace tandu_test
