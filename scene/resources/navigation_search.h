#pragma once

#include "core/typedefs.h"
#include "core/vector.h"

// The path search of the 2D and the 3D navigation: best first from the start
// polygon across linked edges, until the end polygon is first reached. An
// open polygon is ranked by its distance so far plus the distance from its
// entry point to its nearest linked edge; among equal ranks the polygon
// opened earliest goes first, as a list scanned for its least cost would
// pick. A polygon reached twice from the start polygon is open in two places.
//
// The ranks sit in a binary heap. A polygon whose rank changes while it is
// open gets a new item under its old place; the item it had is stale and is
// skipped when it comes up.
//
// TPolygon has `edges` (each with `link` and `link_edge`) and the search's
// scratch: `entry`, `distance`, `prev_edge`, `open_cost`, `open_seq` and
// `open_extra`, which the caller resets (prev_edge and open_seq to -1,
// entry, distance and open_extra cleared) in every polygon before a search;
// with STEP_BETWEEN_CENTERS also `center`. The search leaves the way back in
// `prev_edge`.
//
// Steps are measured between entry points (a shorter way in moves the entry
// point too) or, with STEP_BETWEEN_CENTERS, between polygon centres (the
// entry point stays where the polygon was first entered).
template <class TPolygon, class TVector, bool STEP_BETWEEN_CENTERS>
class NavigationSearch {
	// Above every rank a route can have: a rank that is not below it (or is
	// not a number) leaves nothing to pick, and there is no route.
	static constexpr float NO_COST = 1e30f;

	struct Item {
		float cost;
		int seq;
		TPolygon *polygon;

		bool before(const Item &p_other) const { return cost < p_other.cost || (cost == p_other.cost && seq < p_other.seq); }
	};

	// A polygon open under more than one place: its further places, besides
	// the first in `open_seq`.
	struct ExtraOpen {
		TPolygon *polygon;
		int seq;
	};

	Vector<Item> heap;
	Vector<ExtraOpen> extra;
	Vector<TVector> corner_scratch;
	int next_seq = 0;

	void _push(const Item &p_item) {
		heap.push_back(p_item);
		Item *w = heap.ptrw();
		int i = heap.size() - 1;
		while (i > 0) {
			const int parent = (i - 1) / 2;
			if (!w[i].before(w[parent])) {
				break;
			}
			SWAP(w[i], w[parent]);
			i = parent;
		}
	}

	Item _pop() {
		Item *w = heap.ptrw();
		const Item top = w[0];
		const int last = heap.size() - 1;
		w[0] = w[last];
		heap.resize_shrink(last);
		w = heap.ptrw();
		int i = 0;
		while (true) {
			const int l = 2 * i + 1;
			const int r = l + 1;
			int least = i;
			if (l < last && w[l].before(w[least])) {
				least = l;
			}
			if (r < last && w[r].before(w[least])) {
				least = r;
			}
			if (least == i) {
				break;
			}
			SWAP(w[i], w[least]);
			i = least;
		}
		return top;
	}

	void _open(TPolygon *p_poly) {
		const int seq = next_seq++;
		if (p_poly->open_seq < 0) {
			p_poly->open_seq = seq;
		} else {
			extra.push_back({ p_poly, seq });
			p_poly->open_extra = true;
		}
	}

	// Ranks every open place of a polygon at its present cost.
	template <class TCorner, class TClosest>
	void _rank(TPolygon *p_poly, const TCorner &p_corner, const TClosest &p_closest) {
		const int es = p_poly->edges.size();
		FAIL_IF(corner_scratch.resize(es) != OK);
		TVector *corners = corner_scratch.ptrw();
		for (int i = 0; i < es; i++) {
			corners[i] = p_corner(p_poly, i);
		}
		float nearest = NO_COST;
		for (int i = 0; i < es; i++) {
			if (!p_poly->edges[i].link) {
				continue;
			}
			const TVector c = p_closest(p_poly->entry, corners[i], corners[(i + 1) % es]);
			nearest = MIN(nearest, p_poly->entry.distance_to(c));
		}
		p_poly->open_cost = p_poly->distance + nearest;
		if (p_poly->open_seq >= 0) {
			_push({ p_poly->open_cost, p_poly->open_seq, p_poly });
		}
		if (p_poly->open_extra) {
			for (int i = 0; i < extra.size(); i++) {
				if (extra[i].polygon == p_poly) {
					_push({ p_poly->open_cost, extra[i].seq, p_poly });
				}
			}
		}
	}

	bool _is_open(const Item &p_item) const {
		if (p_item.cost != p_item.polygon->open_cost) {
			return false;
		}
		if (p_item.polygon->open_seq == p_item.seq) {
			return true;
		}
		for (int i = 0; i < extra.size(); i++) {
			if (extra[i].polygon == p_item.polygon && extra[i].seq == p_item.seq) {
				return true;
			}
		}
		return false;
	}

	void _close(const Item &p_item) {
		if (p_item.polygon->open_seq == p_item.seq) {
			p_item.polygon->open_seq = -1;
			return;
		}
		for (int i = 0; i < extra.size(); i++) {
			if (extra[i].polygon == p_item.polygon && extra[i].seq == p_item.seq) {
				extra.remove(i);
				return;
			}
		}
	}

public:
	// False when no route leads from the start polygon to the end polygon.
	// p_corner(polygon, i) gives the first point of a polygon's edge i, and
	// p_closest(point, a, b) the point of the segment a-b nearest the point.
	template <class TCorner, class TClosest>
	bool run(TPolygon *p_begin_poly, TPolygon *p_end_poly, const TVector &p_start, const TCorner &p_corner, const TClosest &p_closest) {
		bool found_route = false;

		// The first ring: every neighbour of the start polygon, entered at
		// the point of the shared edge nearest the start.
		p_begin_poly->entry = p_start;
		const int begin_edges = p_begin_poly->edges.size();
		for (int i = 0; i < begin_edges; i++) {
			if (p_begin_poly->edges[i].link) {
				// Not ranked yet in this ring.
				p_begin_poly->edges[i].link->open_cost = -1;
			}
		}
		for (int i = 0; i < begin_edges; i++) {
			const auto &e = p_begin_poly->edges[i];
			if (!e.link) {
				continue;
			}
			TPolygon *C = e.link;
			C->prev_edge = e.link_edge;
			const TVector entry = p_closest(p_begin_poly->entry, p_corner(p_begin_poly, i), p_corner(p_begin_poly, (i + 1) % begin_edges));
			C->distance = p_begin_poly->entry.distance_to(entry);
			C->entry = entry;
			_open(C);
			if (C == p_end_poly) {
				found_route = true;
			}
		}
		// Ranked once the ring is complete: a polygon reached twice holds the
		// values of its last edge in each of its places.
		for (int i = 0; i < begin_edges; i++) {
			TPolygon *C = p_begin_poly->edges[i].link;
			if (C && C->open_cost < 0) {
				_rank(C, p_corner, p_closest);
			}
		}

		while (!found_route) {
			Item least;
			bool picked = false;
			while (heap.size()) {
				least = _pop();
				if (_is_open(least)) {
					picked = true;
					break;
				}
			}
			if (!picked || !(least.cost < NO_COST)) {
				return false;
			}
			_close(least);

			TPolygon *p = least.polygon;
			const int es = p->edges.size();
			for (int i = 0; i < es; i++) {
				const auto &e = p->edges[i];
				if (!e.link) {
					continue;
				}
				TPolygon *C = e.link;
				TVector entry;
				float d;
				if constexpr (STEP_BETWEEN_CENTERS) {
					d = C->center.distance_to(p->center) + p->distance;
				} else {
					entry = p_closest(p->entry, p_corner(p, i), p_corner(p, (i + 1) % es));
					d = p->entry.distance_to(entry) + p->distance;
				}
				if (C->prev_edge == -1) {
					C->prev_edge = e.link_edge;
					C->distance = d;
					if constexpr (STEP_BETWEEN_CENTERS) {
						// Entered where the crossed edge comes nearest the
						// way in, so its rank never reads a value of an
						// earlier search.
						entry = p_closest(p->entry, p_corner(p, i), p_corner(p, (i + 1) % es));
					}
					C->entry = entry;
					_open(C);
					_rank(C, p_corner, p_closest);
					if (C == p_end_poly) {
						found_route = true;
						break;
					}
				} else if (C->distance > d) {
					C->prev_edge = e.link_edge;
					C->distance = d;
					if constexpr (!STEP_BETWEEN_CENTERS) {
						C->entry = entry;
					}
					if (C->open_seq >= 0 || C->open_extra) {
						_rank(C, p_corner, p_closest);
					}
				}
			}
		}
		return true;
	}
};
