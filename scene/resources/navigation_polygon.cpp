/*
 * Turns drawn 2D outlines into convex polygons that share one vertex array, and answers the
 * editor's questions about the outlines' bounds and clicks. Outlines are the source and polygons
 * the result: editing an outline changes no polygon until make_polygons_from_outlines is called.
 * That method sorts the outlines into solid areas and holes by counting crossings, hands them to
 * the convex partition and rebuilds vertices and polygons from its output. The bounding rectangle
 * is cached, and each method that changes the outlines marks it dirty. Outlines with fewer than
 * three points are stored but take no part in any of this.
 */
#include "scene/resources/navigation_polygon.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/map.h"
#include "core/math/finite.h"
#include "core/math/geometry.h"
#include "core/math/triangulator.h"

// The outlines that enclose area: fewer points draw no loop.
static const int NAVIGATION_OUTLINE_MIN_POINTS = 3;

// Offsets that move the far point used by the crossing tests off any grid
// the outlines are likely drawn on, so a test ray rarely grazes a vertex.
static const Vector2 NAVIGATION_OUTSIDE_NUDGE(0.7239784, 0.819238);
static const Vector2 NAVIGATION_FAR_POINT_SCALE(1.221313, 1.512312);

static bool navigation_outline_finite(const PoolVector<Vector2> &p_outline) {
	return is_finite(p_outline);
}

// Recomputed only after a change, then kept in members that this const method may write. With no
// usable outline the result is an empty rectangle at the origin.
Rect2 NavigationPolygon::_edit_get_rect() const {
	if (cached_rect_dirty) {
		cached_rect = Rect2();
		bool first = true;
		for (int i = 0; i < outlines.size(); i++) {
			const PoolVector<Vector2> &outline = outlines[i];
			if (outline.size() < NAVIGATION_OUTLINE_MIN_POINTS) {
				continue;
			}
			PoolVector<Vector2>::Read p = outline.read();
			for (int j = 0; j < outline.size(); j++) {
				if (first) {
					// The first point starts the rectangle with zero size. Growing it from the
					// default one would always take in (0, 0): points (5, 5), (7, 5), (7, 8)
					// should give position (5, 5) and size (2, 3).
					cached_rect = Rect2(p[j], Vector2());
					first = false;
				} else {
					cached_rect.expand_to(p[j]);
				}
			}
		}
		cached_rect_dirty = false;
	}
	return cached_rect;
}

// Even-odd test on each outline by itself: a segment from the click to a point outside crosses the
// loop an odd number of times if the click is inside. Holes are not told apart, so a click within
// a hole's outline is a hit too.
bool NavigationPolygon::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	for (int i = 0; i < outlines.size(); i++) {
		const PoolVector<Vector2> &outline = outlines[i];
		const int outline_size = outline.size();
		if (outline_size < NAVIGATION_OUTLINE_MIN_POINTS) {
			continue;
		}
		PoolVector<Vector2>::Read p = outline.read();
		Vector2 min(1e20, 1e20);
		Vector2 max(-1e20, -1e20);
		for (int j = 0; j < outline_size; j++) {
			min.x = MIN(min.x, p[j].x);
			min.y = MIN(min.y, p[j].y);
			max.x = MAX(max.x, p[j].x);
			max.y = MAX(max.y, p[j].y);
		}
		// Lies beyond the outline's own box, at a skewed angle. For a box from (0, 0) to (10, 10)
		// it is about (22.2, 25.1); from (5, 5) the segment crosses only the top edge, so the
		// count is 1.
		const Vector2 far = max + (max - min) * NAVIGATION_FAR_POINT_SCALE;
		int crossings = 0;
		for (int j = 0; j < outline_size; j++) {
			// The modulo closes the loop by joining the last point to the first. No intersection
			// point is wanted, hence the null.
			if (Geometry::segment_intersects_segment_2d(p[j], p[(j + 1) % outline_size], p_point, far, nullptr)) {
				crossings++;
			}
		}
		if (crossings & 1) {
			return true;
		}
	}
	return false;
}

// Polygons keep their indices into the old array, so a caller that changes the vertices must
// supply polygons that match.
void NavigationPolygon::set_vertices(const PoolVector<Vector2> &p_vertices) {
	vertices = p_vertices;
	cached_rect_dirty = true;
}

void NavigationPolygon::_set_polygons(const Array &p_array) {
	FAIL_IF(polygons.resize(p_array.size()) != OK);
	for (int i = 0; i < p_array.size(); i++) {
		polygons.write_proxy[i].indices = p_array[i];
	}
}

Array NavigationPolygon::_get_polygons() const {
	Array ret;
	FAIL_IF_V(ret.resize(polygons.size()) != OK, Array());
	for (int i = 0; i < polygons.size(); i++) {
		ret[i] = polygons[i].indices;
	}
	return ret;
}

void NavigationPolygon::_set_outlines(const Array &p_array) {
	FAIL_IF(outlines.resize(p_array.size()) != OK);
	for (int i = 0; i < p_array.size(); i++) {
		outlines.write_proxy[i] = p_array[i];
	}
	// The replaced outlines may have other bounds, so the next _edit_get_rect has to measure them
	// again.
	cached_rect_dirty = true;
}

Array NavigationPolygon::_get_outlines() const {
	Array ret;
	FAIL_IF_V(ret.resize(outlines.size()) != OK, Array());
	for (int i = 0; i < outlines.size(); i++) {
		ret[i] = outlines[i];
	}
	return ret;
}

void NavigationPolygon::add_polygon(const Vector<int> &p_polygon) {
	Polygon polygon;
	polygon.indices = p_polygon;
	polygons.push_back(polygon);
}

Vector<int> NavigationPolygon::get_polygon(int p_idx) {
	FAIL_INDEX_V(p_idx, polygons.size(), Vector<int>());
	return polygons[p_idx].indices;
}

void NavigationPolygon::add_outline(const PoolVector<Vector2> &p_outline) {
	outlines.push_back(p_outline);
	cached_rect_dirty = true;
}

void NavigationPolygon::add_outline_at_index(const PoolVector<Vector2> &p_outline, int p_index) {
	cached_rect_dirty = true;
	// Outlines from p_index on move up by one, so indices a caller holds for them are out of date
	// afterwards.
	outlines.insert(p_index, p_outline);
}

void NavigationPolygon::set_outline(int p_idx, const PoolVector<Vector2> &p_outline) {
	FAIL_INDEX(p_idx, outlines.size());
	outlines.write_proxy[p_idx] = p_outline;
	cached_rect_dirty = true;
}

PoolVector<Vector2> NavigationPolygon::get_outline(int p_idx) const {
	FAIL_INDEX_V(p_idx, outlines.size(), PoolVector<Vector2>());
	return outlines[p_idx];
}

void NavigationPolygon::remove_outline(int p_idx) {
	FAIL_INDEX(p_idx, outlines.size());
	// Later outlines move down by one; a caller removing several should go from the highest index
	// to the lowest.
	outlines.remove(p_idx);
	cached_rect_dirty = true;
}

void NavigationPolygon::clear_outlines() {
	outlines.clear();
	cached_rect_dirty = true;
}

// Whether a point lies exactly on the segment from a to b.
static bool navigation_on_segment(const Vector2 &p_point, const Vector2 &p_a, const Vector2 &p_b) {
	const Vector2 ab = p_b - p_a;
	const Vector2 ap = p_point - p_a;
	// The cross product is zero only when the point is in line with the segment. The comparison is
	// exact, without tolerance.
	if (ab.cross(ap) != 0) {
		return false;
	}
	// Places the point along the segment, from 0 at a to the squared length at b. With a = (0, 0)
	// and b = (4, 0), point (3, 0) gives 12 of 16 and is on it, while (5, 0) gives 20 and is past
	// the end.
	const real_t along = ab.dot(ap);
	return along >= 0 && along <= ab.dot(ab);
}

// The first point of an outline that lies on the edges of no other outline
// (of three points or more); the first point when each lies on one.
Vector2 NavigationPolygon::_classifying_point(int p_outline) const {
	// The outline must have at least one point, since the fallback reads r[0]; the caller passes
	// only outlines of three or more.
	const PoolVector<Vector2> &outline = outlines[p_outline];
	PoolVector<Vector2>::Read r = outline.read();
	for (int j = 0; j < outline.size(); j++) {
		bool touches = false;
		for (int k = 0; k < outlines.size() && !touches; k++) {
			const PoolVector<Vector2> &other = outlines[k];
			const int other_size = other.size();
			if (k == p_outline || other_size < NAVIGATION_OUTLINE_MIN_POINTS) {
				continue;
			}
			PoolVector<Vector2>::Read r2 = other.read();
			for (int l = 0; l < other_size && !touches; l++) {
				touches = navigation_on_segment(r[j], r2[l], r2[(l + 1) % other_size]);
			}
		}
		if (!touches) {
			return r[j];
		}
	}
	return r[0];
}

// Works in three stages: measure and check all outlines, class each as solid or hole, then
// partition and store. Members are written only in the last stage, so a return before it leaves
// the old polygons and vertices in place.
void NavigationPolygon::make_polygons_from_outlines() {
	List<TriangulatorPoly> in_poly, out_poly;

	// A point beyond every outline in both axes.
	Vector2 outside_point(-1e10, -1e10);
	for (int i = 0; i < outlines.size(); i++) {
		const PoolVector<Vector2> &outline = outlines[i];
		if (outline.size() < NAVIGATION_OUTLINE_MIN_POINTS) {
			continue;
		}
		// The partition's geometry has no answer for points that are not
		// numbers: such an outline leaves the resource as it was.
		FAIL_IF(!navigation_outline_finite(outline));
		PoolVector<Vector2>::Read r = outline.read();
		for (int j = 0; j < outline.size(); j++) {
			outside_point.x = MAX(r[j].x, outside_point.x);
			outside_point.y = MAX(r[j].y, outside_point.y);
		}
	}
	// Moves the point strictly past the largest coordinates. Without it, a rectangle's own far
	// corner could be the end of every test segment. A maximum of (10, 10) becomes about (10.72,
	// 10.82).
	outside_point += NAVIGATION_OUTSIDE_NUDGE;

	for (int i = 0; i < outlines.size(); i++) {
		const PoolVector<Vector2> &outline = outlines[i];
		const int outline_size = outline.size();
		if (outline_size < NAVIGATION_OUTLINE_MIN_POINTS) {
			continue;
		}
		PoolVector<Vector2>::Read r = outline.read();

		// An outline inside an odd number of others is a hole. It is tested
		// from its first point that lies on no other outline: from a point
		// where it touches one, that one's edge would count as a crossing.
		const Vector2 from = _classifying_point(i);
		// Take squares nested as 0 to 100, 20 to 80 and 40 to 60. The middle one crosses one
		// outline and is a hole; the innermost crosses two and is solid again, an island in the
		// hole. The outermost enters and leaves both others, which makes 4, so it is solid.
		int crossings = 0;
		for (int k = 0; k < outlines.size(); k++) {
			if (k == i) {
				continue;
			}
			const PoolVector<Vector2> &other = outlines[k];
			const int other_size = other.size();
			if (other_size < NAVIGATION_OUTLINE_MIN_POINTS) {
				continue;
			}
			PoolVector<Vector2>::Read r2 = other.read();
			for (int l = 0; l < other_size; l++) {
				if (Geometry::segment_intersects_segment_2d(from, outside_point, r2[l], r2[(l + 1) % other_size], nullptr)) {
					crossings++;
				}
			}
		}
		const bool outer = (crossings % 2) == 0;

		TriangulatorPoly tp;
		tp.Init(outline_size);
		for (int j = 0; j < outline_size; j++) {
			tp[j] = r[j];
		}
		// The partition tells solid from hole by winding and by the hole flag: solid loops run
		// counter-clockwise, holes clockwise. SetOrientation reverses the points where needed, so
		// the direction in which an outline was drawn does not matter.
		if (outer) {
			tp.SetOrientation(TRIANGULATOR_CCW);
		} else {
			tp.SetOrientation(TRIANGULATOR_CW);
			tp.SetHole(true);
		}
		in_poly.push_back(tp);
	}

	// Zero means failure, for instance with outlines that cross each other. The return comes
	// before the clearing below, so the last good result survives.
	if (TriangulatorPartition::ConvexPartition_HM(&in_poly, &out_poly) == 0) {
		REPORT_ERROR("NavigationPolygon: Convex partition failed!");
		return;
	}

	// The cached rectangle stays valid, because it is measured from the outlines, which this
	// method only reads.
	polygons.clear();
	vertices.clear();

	// Gives each distinct position one index, so neighbouring pieces name the same two vertices on
	// their common edge. Pieces A, B, C and A, C, D become 0, 1, 2 and 0, 2, 3 with four vertices
	// stored.
	Map<Vector2, int> points;
	for (List<TriangulatorPoly>::Element *I = out_poly.front(); I; I = I->next()) {
		const TriangulatorPoly &tp = I->get();
		Polygon p;
		for (int i = 0; i < tp.GetNumPoints(); i++) {
			const Vector2 point = tp.get_points()[i];
			Map<Vector2, int>::Element *E = points.find(point);
			if (!E) {
				// The size before the push is the index the new vertex is about to get, so the
				// insert has to come first.
				E = points.insert(point, vertices.size());
				vertices.push_back(point);
			}
			p.indices.push_back(E->get());
		}
		polygons.push_back(p);
	}

	// Sent once, when vertices and polygons agree again, so that listeners never read a half-built
	// result. The outline and polygon setters here send nothing themselves.
	emit_signal(CoreStringNames::get_singleton()->changed);
}

void NavigationPolygon::_bind_methods() {
	ClassDB::bind_method("set_vertices", &NavigationPolygon::set_vertices);
	ClassDB::bind_method("get_vertices", &NavigationPolygon::get_vertices);

	ClassDB::bind_method("add_polygon", &NavigationPolygon::add_polygon);
	ClassDB::bind_method("get_polygon_count", &NavigationPolygon::get_polygon_count);
	ClassDB::bind_method("get_polygon", &NavigationPolygon::get_polygon);
	ClassDB::bind_method("clear_polygons", &NavigationPolygon::clear_polygons);

	ClassDB::bind_method("add_outline", &NavigationPolygon::add_outline);
	ClassDB::bind_method("add_outline_at_index", &NavigationPolygon::add_outline_at_index);
	ClassDB::bind_method("get_outline_count", &NavigationPolygon::get_outline_count);
	ClassDB::bind_method("set_outline", &NavigationPolygon::set_outline);
	ClassDB::bind_method("get_outline", &NavigationPolygon::get_outline);
	ClassDB::bind_method("remove_outline", &NavigationPolygon::remove_outline);
	ClassDB::bind_method("clear_outlines", &NavigationPolygon::clear_outlines);
	ClassDB::bind_method("make_polygons_from_outlines", &NavigationPolygon::make_polygons_from_outlines);

	ClassDB::bind_method("_set_polygons", &NavigationPolygon::_set_polygons);
	ClassDB::bind_method("_get_polygons", &NavigationPolygon::_get_polygons);

	ClassDB::bind_method("_set_outlines", &NavigationPolygon::_set_outlines);
	ClassDB::bind_method("_get_outlines", &NavigationPolygon::_get_outlines);

	// Outlines are saved beside the polygons made from them, so a loaded resource can be used
	// without a new partition and its outlines can still be edited. All three properties are
	// hidden from the inspector.
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "vertices", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_vertices", "get_vertices");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "polygons", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_polygons", "_get_polygons");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "outlines", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_outlines", "_get_outlines");
}
