/*
 * Deletes the recorded objects past a mark, then drops their ids.
 */
#include "core/io/decoded_objects.h"

#include "core/object.h"

void DecodedObjects::free_since(int p_size) {
	for (int i = p_size; i < made.size(); i++) {
		Object *obj = ObjectDB::get_instance(made[i]);
		if (obj) {
			memdelete(obj);
		}
	}
	// A p_size past the end changes nothing.
	made.resize_shrink(MIN(p_size, made.size()));
}
