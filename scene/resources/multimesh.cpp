#include "scene/resources/multimesh.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

MultiMesh::MultiMesh() {
	multimesh = DodazoRuzudu::get_singleton()->multimesh_create();
}

MultiMesh::~MultiMesh() {
	DodazoRuzudu::get_singleton()->free(multimesh);
}

void MultiMesh::set_mesh(const Ref<Mesh> &p_mesh) {
	mesh = p_mesh;
	DodazoRuzudu::get_singleton()->multimesh_set_mesh(multimesh, mesh.is_valid() ? mesh->get_rid() : RID());
}

void MultiMesh::set_instance_count(int p_count) {
	FAIL_IF(p_count < 0);
	instance_count = p_count;
	DodazoRuzudu::get_singleton()->multimesh_allocate(multimesh, p_count, DodazoRuzudu::MULTIMESH_TRANSFORM_3D, DodazoRuzudu::MULTIMESH_COLOR_NONE, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_NONE);
}

void MultiMesh::set_instance_transform(int p_instance, const Transform &p_transform) {
	FAIL_INDEX(p_instance, instance_count);
	DodazoRuzudu::get_singleton()->multimesh_instance_set_transform(multimesh, p_instance, p_transform);
}

Transform MultiMesh::get_instance_transform(int p_instance) const {
	FAIL_INDEX_V(p_instance, instance_count, Transform());
	return DodazoRuzudu::get_singleton()->multimesh_instance_get_transform(multimesh, p_instance);
}

AABB MultiMesh::get_aabb() const {
	return DodazoRuzudu::get_singleton()->multimesh_get_aabb(multimesh);
}

void MultiMesh::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MultiMesh::set_mesh);
	ClassDB::bind_method("get_mesh", &MultiMesh::get_mesh);
	ClassDB::bind_method("set_instance_count", &MultiMesh::set_instance_count);
	ClassDB::bind_method("get_instance_count", &MultiMesh::get_instance_count);
	ClassDB::bind_method("set_instance_transform", &MultiMesh::set_instance_transform);
	ClassDB::bind_method("get_instance_transform", &MultiMesh::get_instance_transform);
	ClassDB::bind_method("get_aabb", &MultiMesh::get_aabb);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "instance_count", PROPERTY_HINT_RANGE, "0,16384,1,or_greater"), "set_instance_count", "get_instance_count");
}
