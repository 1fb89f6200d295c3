#pragma once

#include "core/list.h"
#include "core/math/face3.h"
#include "core/map.h"
#include "scene/3d/spatial.h"
#include "scene/resources/navigation_edge_links.h"
#include "scene/resources/navigation_mesh.h"

// A navigation space: nodes register navigation meshes with it, each under a
// transform into this node's local space, and it links the polygons of all
// registrations whose edges end in the same 0.01 grid cells. Path and
// closest-point queries walk that graph. Every position given or returned is
// in this node's local space; its own transform is never applied. Main
// thread only: a path search keeps its scratch in the polygon records.
class Navigation : public Spatial {
	TDCLASS(Navigation, Spatial);

public:
	// A grid cell of `cell_size`: x in bits 0-20, y in bits 21-42, z in bits
	// 43-63, each two's complement. Registration refuses vertices whose cell
	// does not fit, so a key never wraps onto an unrelated cell.
	struct PointKey {
		uint64_t key = 0;
		bool operator<(const PointKey &p_key) const { return key < p_key.key; }
		bool operator==(const PointKey &p_key) const { return key == p_key.key; }
	};

	struct NavMesh;
	struct Polygon;

	struct Polygon {
		struct Edge {
			PointKey point;
			Polygon *link = nullptr;
			int link_edge = -1;
			NavigationEdgeLinks<Polygon, PointKey>::PendingEntry *pending_entry = nullptr;
		};

		Vector<Edge> edges;
		Vector3 center;
		bool clockwise = false;
		NavMesh *owner = nullptr;
		int index = 0;

		// Scratch of the path search, overwritten by every search.
		Vector3 entry;
		float distance = 0;
		int prev_edge = -1;
		// The open-list place of this polygon and the cost it is ranked
		// by; see NavigationSearch.
		float open_cost = 0;
		int open_seq = -1;
		bool open_extra = false;
	};

	// Polygons live in lists, whose elements never move: the edge links
	// hold their addresses.
	struct NavMesh {
		int id = 0;
		// By id: the owner is not ours and may be freed while registered.
		ObjectID owner_id = 0;
		Transform xform;
		bool linked = false;
		Ref<NavigationMesh> navmesh;
		List<Polygon> polygons;
	};

private:
	NavigationEdgeLinks<Polygon, PointKey> edge_links;
	float cell_size = 0.01;
	Map<int, NavMesh> navmesh_map;
	int last_id = 1;
	Vector3 up = Vector3(0, 1, 0);

	bool _get_point(const Vector3 &p_pos, PointKey &r_key) const;
	Vector3 _get_vertex(const PointKey &p_point) const;

	void _navmesh_link(int p_id);
	void _navmesh_unlink(int p_id);

	void _clip_path(Vector<Vector3> &r_path, Polygon *p_from_poly, const Vector3 &p_to_point, Polygon *p_to_poly);
	bool _search(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector3 &p_start);
	void _funnel(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector3 &p_begin_point, const Vector3 &p_end_point, Vector<Vector3> &r_path);
	int _polygon_total() const;
	// The triangle nearest a point, in scan order, the first winning ties.
	bool _find_nearest(const Vector3 &p_point, Face3 &r_face, Vector3 &r_point, ObjectID &r_owner_id) const;

protected:
	static void _bind_methods();

public:
	int navmesh_add(const Ref<NavigationMesh> &p_mesh, const Transform &p_xform, Object *p_owner = nullptr);
	void navmesh_set_transform(int p_id, const Transform &p_xform);
	void navmesh_remove(int p_id);

	Vector<Vector3> get_simple_path(const Vector3 &p_start, const Vector3 &p_end, bool p_optimize = true);
	Vector3 get_closest_point_to_segment(const Vector3 &p_from, const Vector3 &p_to, bool p_use_collision = false);
	Vector3 get_closest_point(const Vector3 &p_point);
	Vector3 get_closest_point_normal(const Vector3 &p_point);
	Object *get_closest_point_owner(const Vector3 &p_point);

	void set_up_vector(const Vector3 &p_up) { up = p_up; }
	Vector3 get_up_vector() const { return up; }

	// For tests and tools: the polygons of a registration and their links.
	struct LinkInfo {
		int polygon;
		int edge;
		int link_registration;
		int link_polygon;
		int link_edge;
	};
	Vector<LinkInfo> get_links(int p_id) const;
	int get_polygon_count(int p_id) const;
	bool is_linked(int p_id) const;
	Vector<bool> get_clockwise_flags(int p_id) const;

	Navigation() {}
	~Navigation();
};
