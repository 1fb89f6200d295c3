#pragma once

#include "core/math/plane.h"
#include "core/reference.h"
#include "scene/resources/mesh.h"

// One triangle surface of an array mesh as editable records: vertices,
// the distinct edges and the faces, with their adjacency and a free value
// on each, written back as a new surface. Nothing of it is stored.
//
// No locks: a tool is used by one thread at a time.
class MeshDataTool : public Reference {
	TDCLASS(MeshDataTool, Reference);

	int format = 0;

	struct Vertex {
		Vector3 vertex;
		Color color;
		Vector3 normal; // Normal, binormal, tangent.
		Plane tangent;
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights;
		Vector<int> edges;
		Vector<int> faces;
		Variant meta;
	};

	Vector<Vertex> vertices;

	struct Edge {
		int vertex[2] = { 0, 0 };
		Vector<int> faces;
		Variant meta;
	};

	Vector<Edge> edges;

	struct Face {
		int v[3] = { 0, 0, 0 };
		int edges[3] = { 0, 0, 0 };
		Variant meta;
	};

	Vector<Face> faces;

	Ref<Material> material;

protected:
	static void _bind_methods();

public:
	void clear();
	// Faces naming a vertex outside the surface and a trailing part of a
	// triangle are left out with a report.
	Error create_from_surface(const Ref<ArrayMesh> &p_mesh, int p_surface);
	Error commit_to_surface(const Ref<ArrayMesh> &p_mesh);

	int get_format() const { return format; }

	int get_vertex_count() const { return vertices.size(); }
	int get_edge_count() const { return edges.size(); }
	int get_face_count() const { return faces.size(); }

	void set_vertex(int p_idx, const Vector3 &p_vertex);
	Vector3 get_vertex(int p_idx) const;

	void set_vertex_normal(int p_idx, const Vector3 &p_normal);
	Vector3 get_vertex_normal(int p_idx) const;

	void set_vertex_tangent(int p_idx, const Plane &p_tangent);
	Plane get_vertex_tangent(int p_idx) const;

	void set_vertex_uv(int p_idx, const Vector2 &p_uv);
	Vector2 get_vertex_uv(int p_idx) const;

	void set_vertex_uv2(int p_idx, const Vector2 &p_uv2);
	Vector2 get_vertex_uv2(int p_idx) const;

	void set_vertex_color(int p_idx, const Color &p_color);
	Color get_vertex_color(int p_idx) const;

	void set_vertex_bones(int p_idx, const Vector<int> &p_bones);
	Vector<int> get_vertex_bones(int p_idx) const;

	void set_vertex_weights(int p_idx, const Vector<float> &p_weights);
	Vector<float> get_vertex_weights(int p_idx) const;

	void set_vertex_meta(int p_idx, const Variant &p_meta);
	Variant get_vertex_meta(int p_idx) const;

	Vector<int> get_vertex_edges(int p_idx) const;
	Vector<int> get_vertex_faces(int p_idx) const;

	int get_edge_vertex(int p_edge, int p_vertex) const;
	Vector<int> get_edge_faces(int p_edge) const;
	void set_edge_meta(int p_idx, const Variant &p_meta);
	Variant get_edge_meta(int p_idx) const;

	int get_face_vertex(int p_face, int p_vertex) const;
	int get_face_edge(int p_face, int p_vertex) const;
	void set_face_meta(int p_face, const Variant &p_meta);
	Variant get_face_meta(int p_face) const;

	Vector3 get_face_normal(int p_face) const;

	Ref<Material> get_material() const;
	void set_material(const Ref<Material> &p_material);

	MeshDataTool();
};
