#pragma once

#include "scene/3d/visual_instance.h"
#include "scene/resources/mesh.h"
#include "scene/resources/texture.h"

// Geometry a script builds call by call: open a chunk with a primitive and
// an optional texture, set vertex attributes, add vertices, close it; clear
// drops every chunk. Each call goes to the server's immediate object at
// once. The node keeps the box of the vertices added since the last restart
// and a reference to every texture a chunk uses, so a texture lives while
// the server draws with it. The server refuses misordered calls itself;
// the node also follows whether its chunk is open (only it talks to its
// immediate object), so that add_sphere refuses once, not once a vertex.
class ImmediateGeometry : public GeometryInstance {
	TDCLASS(ImmediateGeometry, GeometryInstance);

	RID im;
	List<Ref<Texture>> cached_textures;
	bool empty = true;
	// Set by begin, cleared by end: what the server holds, as a misordered
	// begin or end leaves the server's state as it was.
	bool chunk_open = false;
	AABB aabb;

protected:
	static void _bind_methods();

public:
	void begin(Mesh::PrimitiveType p_primitive, const Ref<Texture> &p_texture = Ref<Texture>());
	void set_normal(const Vector3 &p_normal);
	void set_tangent(const Plane &p_tangent);
	void set_color(const Color &p_color);
	void set_uv(const Vector2 &p_uv);
	void set_uv2(const Vector2 &p_uv2);
	void add_vertex(const Vector3 &p_vertex);
	void end();
	void clear();

	// A sphere finer than this is no visible gain and would hold the main
	// thread for seconds, a server call per attribute.
	static constexpr int64_t MAX_SPHERE_VERTICES = 1 << 20;

	// Triangles of a UV sphere around the origin, Y the polar axis, into the
	// chunk the caller opened: 6 x p_lats x p_lons vertices. Refused with a
	// report when no chunk is open or past MAX_SPHERE_VERTICES.
	void add_sphere(int p_lats, int p_lons, float p_radius, bool p_add_uv = true);

	// The box outlives clear() until the next vertex restarts it.
	AABB get_aabb() const override { return aabb; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	ImmediateGeometry();
	~ImmediateGeometry();
};
