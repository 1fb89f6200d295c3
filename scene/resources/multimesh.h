#pragma once

#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/resource.h"
#include "scene/resources/mesh.h"

// One mesh drawn many times, each copy with its own transform.
//
// Least form: a 3D transform per instance on a server multimesh, the mesh
// and the instance count; colours, custom data, 2D transforms and the stored
// form join with the mesh resources themselves.
class MultiMesh : public Resource {
	TDCLASS(MultiMesh, Resource);

	RID multimesh;
	Ref<Mesh> mesh;
	int instance_count = 0;

protected:
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }
	// Allocates the instances anew, each at the identity.
	void set_instance_count(int p_count);
	int get_instance_count() const { return instance_count; }
	void set_instance_transform(int p_instance, const Transform &p_transform);
	Transform get_instance_transform(int p_instance) const;

	// The box of every instance, from the server.
	AABB get_aabb() const;
	RID get_rid() const override { return multimesh; }

	MultiMesh();
	~MultiMesh();
};
