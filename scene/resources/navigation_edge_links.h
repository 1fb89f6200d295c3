#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/error_macros.h"
#include "core/typedefs.h"

// The links between the navigation polygons that share an edge, for the 2D
// and the 3D navigation nodes alike. An edge is known by the keys of its two
// end points, in either direction. The first two polygons on an edge are
// linked to each other; a third waits in line and takes the place of the
// first of the two to go, so that a registration removed and added again
// finds its neighbours as they were.
//
// A TPolygon has `edges`, a Vector of edges, each with `point` (a TPointKey,
// whose 64-bit `key` tells cells apart), `link` (the polygon across the edge,
// or null), `link_edge` (that polygon's edge, or -1) and `pending_entry` (its
// place in the line, or null). Linked polygons must not move: the links hold
// their addresses.
template <class TPolygon, class TPointKey>
class NavigationEdgeLinks {
public:
	struct Pending {
		TPolygon *polygon = nullptr;
		int edge = -1;
	};
	typedef typename List<Pending>::Element PendingEntry;

private:
	// Both directions of an edge give the same key.
	struct EdgeKey {
		TPointKey a;
		TPointKey b;

		bool operator<(const EdgeKey &p_key) const { return (a.key == p_key.a.key) ? (b.key < p_key.b.key) : (a.key < p_key.a.key); }

		EdgeKey() :
				a(),
				b() {}
		EdgeKey(const TPointKey &p_a, const TPointKey &p_b) :
				a(p_a),
				b(p_b) {
			if (b.key < a.key) {
				SWAP(a, b);
			}
		}
	};

	struct Connection {
		TPolygon *a_poly = nullptr;
		int a_edge = -1;
		TPolygon *b_poly = nullptr;
		int b_edge = -1;
		List<Pending> pending;
	};

	Map<EdgeKey, Connection> connections;

	static void _join(TPolygon *p_a, int p_a_edge, TPolygon *p_b, int p_b_edge) {
		p_a->edges.write_proxy[p_a_edge].link = p_b;
		p_a->edges.write_proxy[p_a_edge].link_edge = p_b_edge;
		p_b->edges.write_proxy[p_b_edge].link = p_a;
		p_b->edges.write_proxy[p_b_edge].link_edge = p_a_edge;
	}

	static void _part(TPolygon *p_polygon, int p_edge) {
		p_polygon->edges.write_proxy[p_edge].link = nullptr;
		p_polygon->edges.write_proxy[p_edge].link_edge = -1;
	}

public:
	// Links every edge of a polygon stored where it stays.
	void link(TPolygon *p_polygon) {
		const int ec = p_polygon->edges.size();
		for (int j = 0; j < ec; j++) {
			const EdgeKey ek(p_polygon->edges[j].point, p_polygon->edges[(j + 1) % ec].point);
			typename Map<EdgeKey, Connection>::Element *C = connections.find(ek);
			if (!C) {
				Connection c;
				c.a_poly = p_polygon;
				c.a_edge = j;
				connections.insert(ek, c);
			} else if (C->get().b_poly) {
				// A third user of one edge waits until one of the two goes.
				Pending pending;
				pending.polygon = p_polygon;
				pending.edge = j;
				p_polygon->edges.write_proxy[j].pending_entry = C->get().pending.push_back(pending);
			} else {
				Connection &c = C->get();
				c.b_poly = p_polygon;
				c.b_edge = j;
				_join(c.a_poly, c.a_edge, p_polygon, j);
			}
		}
	}

	// Takes a polygon out of every edge it is on; the first polygon waiting
	// on an edge it held is linked in its place.
	void unlink(TPolygon *p_polygon) {
		const int ec = p_polygon->edges.size();
		for (int i = 0; i < ec; i++) {
			const EdgeKey ek(p_polygon->edges[i].point, p_polygon->edges[(i + 1) % ec].point);
			typename Map<EdgeKey, Connection>::Element *C = connections.find(ek);
			CONTINUE_IF(!C);
			Connection &c = C->get();

			if (p_polygon->edges[i].pending_entry) {
				c.pending.erase(p_polygon->edges[i].pending_entry);
				p_polygon->edges.write_proxy[i].pending_entry = nullptr;
			} else if (c.b_poly) {
				_part(c.b_poly, c.b_edge);
				_part(c.a_poly, c.a_edge);

				if (c.a_poly == p_polygon) {
					c.a_poly = c.b_poly;
					c.a_edge = c.b_edge;
				}
				c.b_poly = nullptr;
				c.b_edge = -1;

				if (c.pending.size()) {
					const Pending cp = c.pending.front()->get();
					c.pending.pop_front();
					c.b_poly = cp.polygon;
					c.b_edge = cp.edge;
					_join(c.a_poly, c.a_edge, cp.polygon, cp.edge);
					cp.polygon->edges.write_proxy[cp.edge].pending_entry = nullptr;
				}
			} else {
				connections.erase(C);
			}
		}
	}

	// Forgets every link at once, before the polygons go.
	void clear() { connections.clear(); }
};
