#pragma once

#include "core/list.h"
#include "core/map.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/navigation_edge_links.h"
#include "scene/resources/navigation_polygon.h"

// A navigation space: nodes register navigation polygons with it, each under
// a transform into this node's local space, and it links polygons of all
// registrations that share an edge. Path and closest-point queries walk that
// graph. Every position given or returned is in this node's local space; its
// own transform is never applied. Main thread only: a path query keeps its
// scratch in the polygons.
class Navigation2D : public Node2D {
	TDCLASS(Navigation2D, Node2D);

	// A vertex quantised to the grid of `cell_size`; two edges are the same
	// edge when their ends fall into the same cells.
	union PointKey {
		struct {
			int32_t x;
			int32_t y;
		};
		uint64_t key;
		bool operator<(const PointKey &p_key) const { return key < p_key.key; }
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

		// Scratch of the path search, overwritten by every search (see
		// NavigationSearch).
		Vector2 entry;
		float distance = 0;
		int prev_edge = -1;
		float open_cost = 0;
		int open_seq = -1;
		bool open_extra = false;
		bool clockwise = false;
		NavMesh *owner = nullptr;
		int index = 0;
	};

	// Polygons live in lists, whose elements never move: the edge links
	// hold their addresses.
	struct NavMesh {
		int id = 0;
		// By id: the owner is not ours and may be freed while registered.
		ObjectID owner_id = 0;
		Transform2D transform;
		bool linked = false;
		Ref<NavigationPolygon> navigation_polygon;
		List<Polygon> polygons;
	};

	NavigationEdgeLinks<Polygon, PointKey> edge_links;
	Map<int, NavMesh> navpoly_map;
	float cell_size = 1.0;
	int next_id = 1;

	PointKey _get_point(const Vector2 &p_pos) const;
	Vector2 _get_vertex(const PointKey &p_point) const;

	void _navpoly_link(int p_id);
	void _navpoly_unlink(int p_id);

	// The polygon holding, or nearest to, a point: the first found in
	// registration and polygon order; null with nothing linked.
	Polygon *_locate(const Vector2 &p_point, Vector2 &r_point) const;
	bool _funnel(Polygon *p_begin_poly, Polygon *p_end_poly, const Vector2 &p_begin_point, const Vector2 &p_end_point, Vector<Vector2> &r_path) const;

protected:
	static void _bind_methods();

public:
	// Refuses a null resource and a transform that is not finite (-1).
	int navpoly_add(const Ref<NavigationPolygon> &p_mesh, const Transform2D &p_xform, Object *p_owner = nullptr);
	void navpoly_set_transform(int p_id, const Transform2D &p_xform);
	void navpoly_remove(int p_id);

	// Query points that are not finite are refused with a report.
	Vector<Vector2> get_simple_path(const Vector2 &p_start, const Vector2 &p_end, bool p_optimize = true);
	Vector2 get_closest_point(const Vector2 &p_point);
	Object *get_closest_point_owner(const Vector2 &p_point);

	// For tests and tools: the polygons of a registration and their links.
	struct LinkInfo {
		int polygon;
		int edge;
		int neighbour_registration;
		int neighbour_polygon;
		int neighbour_edge;
	};
	Vector<LinkInfo> get_links(int p_id) const;
	int get_polygon_count(int p_id) const;

	Navigation2D() {}
	~Navigation2D();
};
