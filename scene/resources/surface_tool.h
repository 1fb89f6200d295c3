#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/math/plane.h"
#include "core/reference.h"
#include "scene/resources/mesh.h"

struct SMikkTSpaceContext;

// Builds one mesh surface vertex by vertex: the attributes set last go with
// every vertex added after them, and the first vertex fixes which attributes
// the surface has. Also welds and expands indices, makes normals and
// tangents, and reads existing surfaces back in.
//
// No locks: a tool is used by one thread at a time.
class SurfaceTool : public Reference {
	TDCLASS(SurfaceTool, Reference);

public:
	struct Vertex {
		Vector3 vertex;
		Color color;
		Vector3 normal; // Normal, binormal, tangent.
		Vector3 binormal;
		Vector3 tangent;
		Vector2 uv;
		Vector2 uv2;
		Vector<int> bones;
		Vector<float> weights;

		// Exact; the tangent is not compared.
		bool operator==(const Vertex &p_vertex) const;
	};

	// djb2 over the vertex's bytes (tangent included).
	struct VertexHasher {
		static uint32_t hash(const Vertex &p_vtx);
	};

private:
	struct TangentGenerationContextUserData {
		Vector<List<Vertex>::Element *> vertices;
		Vector<List<int>::Element *> indices;
	};

	bool begun = false;
	bool first = false;
	Mesh::PrimitiveType primitive = Mesh::PRIMITIVE_LINES;
	int format = 0;
	Ref<Material> material;
	// Lists: adding never moves a vertex, and the tangent pass holds
	// handles to the elements while it works.
	List<Vertex> vertex_array;
	List<int> index_array;
	Map<int, bool> smooth_groups;

	Color last_color;
	Vector3 last_normal;
	Vector2 last_uv;
	Vector2 last_uv2;
	Vector<int> last_bones;
	Vector<float> last_weights;
	Plane last_tangent;

	void _create_list_from_arrays(Array p_arrays, List<Vertex> *r_vertex, List<int> *r_index, int &r_format);
	void _create_list(const Ref<Mesh> &p_existing, int p_surface, List<Vertex> *r_vertex, List<int> *r_index, int &r_format);
	void _generate_indexed_normals(bool p_flip);

	static int mikktGetNumFaces(const SMikkTSpaceContext *p_context);
	static int mikktGetNumVerticesOfFace(const SMikkTSpaceContext *p_context, int p_face);
	static void mikktGetPosition(const SMikkTSpaceContext *p_context, float r_pos[], int p_face, int p_vert);
	static void mikktGetNormal(const SMikkTSpaceContext *p_context, float r_norm[], int p_face, int p_vert);
	static void mikktGetTexCoord(const SMikkTSpaceContext *p_context, float r_texc[], int p_face, int p_vert);
	static void mikktSetTSpaceDefault(const SMikkTSpaceContext *p_context, const float p_tangent[], const float p_bitangent[], float p_mag_s, float p_mag_t, bool p_orientation_preserving, int p_face, int p_vert);

protected:
	static void _bind_methods();

public:
	void begin(Mesh::PrimitiveType p_primitive);

	void add_vertex(const Vector3 &p_vertex);
	void add_color(Color p_color);
	void add_normal(const Vector3 &p_normal);
	void add_tangent(const Plane &p_tangent);
	void add_uv(const Vector2 &p_uv);
	void add_uv2(const Vector2 &p_uv2);
	// Exactly four each.
	void add_bones(const PoolVector<int> &p_bones);
	void add_weights(const PoolVector<real_t> &p_weights);
	void add_smooth_group(bool p_smooth);

	// Separate triangles (0, i + 1, i + 2); each attribute list may be shorter
	// than the positions, and its last value then carries on.
	void add_triangle_fan(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs = PoolVector<Vector2>(), const PoolVector<Color> &p_colors = PoolVector<Color>(), const PoolVector<Vector2> &p_uv2s = PoolVector<Vector2>(), const PoolVector<Vector3> &p_normals = PoolVector<Vector3>(), const Array &p_tangents = Array());

	void add_index(int p_index);

	void index();
	void deindex();
	void generate_normals(bool p_flip = false);
	void generate_tangents();

	void set_material(const Ref<Material> &p_material);

	void clear();

	List<Vertex> &get_vertex_array() { return vertex_array; }
	List<int> &get_index_array() { return index_array; }
	int get_format() const { return format; }
	Mesh::PrimitiveType get_primitive() const { return primitive; }

	void create_from_triangle_arrays(const Array &p_arrays);
	static Vector<Vertex> create_vertex_array_from_triangle_arrays(const Array &p_arrays);
	Array commit_to_arrays();
	// A null mesh is reported and leaves the tool as it was.
	void create_from(const Ref<Mesh> &p_existing, int p_surface);
	void append_from(const Ref<Mesh> &p_existing, int p_surface, const Transform &p_xform);
	Ref<ArrayMesh> commit(const Ref<ArrayMesh> &p_existing = Ref<ArrayMesh>(), uint32_t p_flags = Mesh::ARRAY_COMPRESS_DEFAULT);

	SurfaceTool();
};
