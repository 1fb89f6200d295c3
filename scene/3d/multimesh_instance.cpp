/*
 * Hands the multimesh's RID to the instance as its base, or an empty RID when there is no
 * multimesh, and registers the resource as a property.
 */
#include "scene/3d/multimesh_instance.h"

#include "core/class_db.h"

void MultiMeshInstance::set_multimesh(const Ref<MultiMesh> &p_multimesh) {
	if (p_multimesh != multimesh) {
		multimesh = p_multimesh;
	}
	set_base(multimesh.is_valid() ? multimesh->get_rid() : RID());
}

void MultiMeshInstance::_bind_methods() {
	ClassDB::bind_method("set_multimesh", &MultiMeshInstance::set_multimesh);
	ClassDB::bind_method("get_multimesh", &MultiMeshInstance::get_multimesh);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "multimesh", PROPERTY_HINT_RESOURCE_TYPE, "MultiMesh"), "set_multimesh", "get_multimesh");
}
