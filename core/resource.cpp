#include "core/resource.h"

#include "core/class_db.h"

void Resource::register_custom_data_to_otdb() {
	ClassDB::add_resource_base_extension("res", "Resource");
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	path_cache = p_path;
}

RID Resource::get_rid() const {
	return RID();
}
