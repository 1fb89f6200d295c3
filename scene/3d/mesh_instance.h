#pragma once

#include "core/map.h"
#include "core/node_path.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"

class StaticBody;

// Draws one mesh, with a material override per surface, a weight per blend
// shape and an optional skeleton that deforms it. The per-surface overrides
// and the blend-shape weights always match the current mesh: replacing the
// mesh starts them empty, and the surface list follows the mesh's "changed".
class MeshInstance : public GeometryInstance {
	TDCLASS(MeshInstance, GeometryInstance);
	TD_MOVED_IN_PARENT_HEED(MeshInstance, Object::MOVED_HEED_NONE);

	struct BlendShapeTrack {
		int idx = 0;
		float value = 0;
	};

	Ref<Mesh> mesh;
	NodePath skeleton_path = NodePath("..");
	// Keyed by the full property name, "blend_shapes/" and the shape's name.
	Map<StringName, BlendShapeTrack> blend_shape_tracks;
	Vector<Ref<Material>> materials;

	void _mesh_changed();
	void _resolve_skeleton_path();
	void _add_collision_body(Node *p_static_body);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_mesh(const Ref<Mesh> &p_mesh);
	Ref<Mesh> get_mesh() const { return mesh; }

	void set_skeleton_path(const NodePath &p_skeleton);
	NodePath get_skeleton_path() const { return skeleton_path; }

	int get_surface_material_count() const { return materials.size(); }
	void set_surface_material(int p_surface, const Ref<Material> &p_material);
	Ref<Material> get_surface_material(int p_surface) const;

	// A new static body (not in the tree) with one collision shape: the
	// mesh's faces, or the hull of its vertices; null without a mesh or
	// faces.
	Node *create_trimesh_collision_node();
	Node *create_convex_collision_node();
	// The body as a child named after this node with "_col", owned as this
	// node is, so that it is saved with the scene.
	void create_trimesh_collision();
	void create_convex_collision();

	// A child "DebugTangents" that shows the normals, tangents and binormals
	// as coloured lines; surfaces whose normal or tangent arrays are shorter
	// than their vertex array are skipped with a report.
	void create_debug_tangents();

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override;

	MeshInstance();
	~MeshInstance();
};
