#pragma once

#include "scene/3d/visual_instance.h"
#include "scene/resources/multimesh.h"

// Draws a MultiMesh: the node only hands the resource to its instance.
class MultiMeshInstance : public GeometryInstance {
	TDCLASS(MultiMeshInstance, GeometryInstance);

	Ref<MultiMesh> multimesh;

protected:
	static void _bind_methods();

public:
	// Sends the base every time, also for the held multimesh.
	void set_multimesh(const Ref<MultiMesh> &p_multimesh);
	Ref<MultiMesh> get_multimesh() const { return multimesh; }

	AABB get_aabb() const override { return multimesh.is_valid() ? multimesh->get_aabb() : AABB(); }
	// A multimesh gives baking and collision tools nothing.
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
};
