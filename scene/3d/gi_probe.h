#pragma once

#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"

// The baked voxel data of a GI probe: the octree words, the box, the cell
// size and the light settings, handed to a probe object of the rendering
// server that this resource owns.
//
// Every value is also kept here and every getter answers from this copy,
// not from the server: a back end may not keep GI probes at all (its probe
// calls do nothing), and a scene loaded and saved again on it must still
// write the values it read.
class GIProbeData : public Resource {
	TDCLASS(GIProbeData, Resource);

	RID probe;

	AABB bounds;
	float cell_size = 0;
	Transform to_cell_xform;
	PoolVector<int> dynamic_data;
	int dynamic_range = 4;
	float energy = 1.0;
	float bias = 1.5;
	float normal_bias = 0.0;
	float propagation = 0.7;
	bool interior = false;
	bool compress = false;

protected:
	static void _bind_methods();

public:
	// Non-finite boxes and a negative or non-finite cell size are refused
	// (they come from files; nothing downstream could use them).
	void set_bounds(const AABB &p_bounds);
	AABB get_bounds() const { return bounds; }
	void set_cell_size(float p_size);
	float get_cell_size() const { return cell_size; }
	void set_to_cell_xform(const Transform &p_xform);
	Transform get_to_cell_xform() const { return to_cell_xform; }
	void set_dynamic_data(const PoolVector<int> &p_data);
	PoolVector<int> get_dynamic_data() const { return dynamic_data; }
	void set_dynamic_range(int p_range);
	int get_dynamic_range() const { return dynamic_range; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_bias(float p_bias);
	float get_bias() const { return bias; }
	void set_normal_bias(float p_bias);
	float get_normal_bias() const { return normal_bias; }
	void set_propagation(float p_propagation);
	float get_propagation() const { return propagation; }
	void set_interior(bool p_enable);
	bool is_interior() const { return interior; }
	void set_compress(bool p_enable);
	bool is_compressed() const { return compress; }

	RID get_rid() const override { return probe; }

	GIProbeData();
	~GIProbeData();
};

// A box of the scene, centred on the node and following its position and
// rotation but not its scale, whose meshes bake() voxelises into a
// GIProbeData. The data's probe is the base of the node's render instance.
// Baking runs on the calling thread and cannot be cancelled.
class GIProbe : public VisualInstance {
	TDCLASS(GIProbe, VisualInstance);

public:
	enum Subdiv : int {
		SUBDIV_64,
		SUBDIV_128,
		SUBDIV_256,
		SUBDIV_512,
		SUBDIV_MAX,
	};

	// Progress hooks for an embedding application; null unless it sets
	// them. Called on the baking thread.
	typedef void (*BakeBeginFunc)(int p_steps);
	typedef void (*BakeStepFunc)(int p_step, const String &p_text);
	typedef void (*BakeEndFunc)();

	static BakeBeginFunc bake_begin_function;
	static BakeStepFunc bake_step_function;
	static BakeEndFunc bake_end_function;

	// One mesh found for baking, in the probe's own space.
	struct PlotMesh {
		Ref<Material> override_material;
		Vector<Ref<Material>> instance_materials;
		Ref<Mesh> mesh;
		Transform local_xform;
	};

private:
	Ref<GIProbeData> probe_data;
	Subdiv subdiv = SUBDIV_128;
	Vector3 extents = Vector3(10, 10, 10);
	int dynamic_range = 4;
	float energy = 1.0;
	float bias = 1.5;
	float normal_bias = 0.0;
	float propagation = 0.7;
	bool interior = false;
	bool compress = false;

	void _find_meshes(Node *p_node, List<PlotMesh> &r_meshes);
	AABB _get_box() const { return AABB(-extents, extents * 2); }

protected:
	static void _bind_methods();

public:
	void set_probe_data(const Ref<GIProbeData> &p_data);
	Ref<GIProbeData> get_probe_data() const { return probe_data; }

	// Outside SUBDIV_64 ... SUBDIV_512: reported, no change.
	void set_subdiv(Subdiv p_subdiv);
	Subdiv get_subdiv() const { return subdiv; }
	// Non-finite extents (a corrupt scene file) are reported and not taken.
	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const { return extents; }
	// Stored only; the data receives it at the next bake.
	void set_dynamic_range(int p_range);
	int get_dynamic_range() const { return dynamic_range; }
	// These are forwarded to the data at once when there is data.
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_bias(float p_bias);
	float get_bias() const { return bias; }
	void set_normal_bias(float p_bias);
	float get_normal_bias() const { return normal_bias; }
	void set_propagation(float p_propagation);
	float get_propagation() const { return propagation; }
	void set_interior(bool p_enable);
	bool is_interior() const { return interior; }
	void set_compress(bool p_enable);
	bool is_compressed() const { return compress; }

	// Voxelises the owned meshes below p_from_node (the parent when null)
	// that overlap the box. With p_create_visual_debug a MultiMeshInstance
	// of the leaves is added as a child instead and the data is left alone;
	// otherwise the data is filled in place (a new one when there is none).
	// The node must be inside the tree.
	void bake(Node *p_from_node = nullptr, bool p_create_visual_debug = false);
	void debug_bake();

	AABB get_aabb() const override { return _get_box(); }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
	String get_configuration_warning() const override { return String(); }

	GIProbe();
	~GIProbe();
};
