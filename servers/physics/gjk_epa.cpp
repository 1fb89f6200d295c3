/*
 * Measures two convex shapes against each other: the closest points when they are apart, the
 * direction and depth of the overlap when they are not. Distance and Penetration both run
 * GJK::Evaluate, which shrinks a simplex of support points towards the origin. A Valid end gives
 * Distance its witness points. An Inside end hands the same simplex to EPA::Evaluate, which grows
 * it into a hull and picks the face that yields normal and depth. Support points keep their search
 * direction, so the points on A and on B can be found again at the end.
 */
#include "servers/physics/gjk_epa.h"

#include "servers/physics/shape_sw.h"

// GJK on the Minkowski difference A - B. Everything of one query lives on
// its stack: four vertex slots circulate between a free stack and two
// simplices that take turns as current and next, so a query allocates
// nothing and keeps nothing.
namespace GjkEpa2 {

// A ray shorter than this counts as the origin reached.
static const real_t GJK_MIN_DISTANCE = 0.0001;
// A new support point this close (squared) to one of the last four ends
// the search: it would not improve the simplex.
static const real_t GJK_DUPLICATED_EPS = 0.0001;
// Relative accuracy of the termination test.
static const real_t GJK_ACCURACY = 0.0001;
// Iteration limit: a search that has not converged by then has failed.
static const int GJK_MAX_ITERATIONS = 128;
// Projections refuse simplices whose size is not above this.
static const real_t GJK_SIMPLEX2_EPS = 0;
static const real_t GJK_SIMPLEX3_EPS = 0;
static const real_t GJK_SIMPLEX4_EPS = 0;

// The answer of one query. The normal points from B towards A when the shapes are apart, and
// distance is then positive. For an overlap Penetration writes the negated depth into distance.
struct sResults {
	enum eStatus {
		Separated,
		Penetrating,
		GJK_Failed,
		EPA_Failed
	} status = Separated;

	Vector3 witnesses[2];
	Vector3 normal;
	real_t distance = 0;
};

// The furthest point of A - B along d is A's furthest point along d minus B's furthest point along
// -d, so the difference itself is never built. The shape pointers are borrowed and must stay valid
// for the whole query.
struct MinkowskiDiff {
	const ShapeSW *m_shapes[2];
	Transform transform_A;
	Transform transform_B;

	// The direction is taken into the shape's own space and normalized there, and the point found
	// is taken back to the world.
	_FORCE_INLINE_ Vector3 Support0(const Vector3 &d) const {
		return transform_A.xform(m_shapes[0]->get_support(transform_A.basis.xform_inv(d).normalized()));
	}
	_FORCE_INLINE_ Vector3 Support1(const Vector3 &d) const {
		return transform_B.xform(m_shapes[1]->get_support(transform_B.basis.xform_inv(d).normalized()));
	}
	_FORCE_INLINE_ Vector3 Support(const Vector3 &d) const {
		return Support0(d) - Support1(-d);
	}
	// Gives the point of one shape alone and does not negate d for B: a caller who wants B's share
	// of a vertex must pass the negated direction.
	_FORCE_INLINE_ Vector3 Support(const Vector3 &d, unsigned int index) const {
		return index ? Support1(d) : Support0(d);
	}
};

struct GJK {
	// One vertex of the difference: the unit direction searched and the support point found there.
	// The direction is kept because w alone does not tell which points of A and B it came from.
	struct sSV {
		Vector3 d;
		Vector3 w;
	};
	// The first rank entries of c point into m_store, and p holds their weights. After a reduction
	// the weighted sum of the vertices is m_ray.
	struct sSimplex {
		sSV *c[4];
		real_t p[4];
		unsigned int rank;
	};
	enum eStatus {
		Valid,
		Inside,
		Failed
	};

	MinkowskiDiff m_shape;
	// The point of the current simplex nearest to the origin; the next support point is searched
	// along its negation.
	Vector3 m_ray;
	real_t m_distance = 0;
	sSimplex m_simplices[2];
	sSV m_store[4];
	sSV *m_free[4];
	unsigned int m_nfree = 0;
	unsigned int m_current = 0;
	sSimplex *m_simplex = nullptr;
	eStatus m_status = Failed;

	GJK() {
		for (int i = 0; i < 4; i++) {
			m_free[i] = nullptr;
		}
		m_simplices[0].rank = 0;
		m_simplices[1].rank = 0;
	}

	// Each round adds a support point, projects the origin on the enlarged simplex and keeps just
	// the vertices that carry the projection. The free slots and the current simplex's rank add up
	// to four at the start of a round. Leaving the loop by a break without setting a status means
	// Valid: m_ray can't be brought closer.
	eStatus Evaluate(const MinkowskiDiff &shapearg, const Vector3 &guess) {
		unsigned int iterations = 0;
		real_t sqdist = 0;
		real_t alpha = 0;
		Vector3 lastw[4];
		unsigned int clastw = 0;

		m_free[0] = &m_store[0];
		m_free[1] = &m_store[1];
		m_free[2] = &m_store[2];
		m_free[3] = &m_store[3];
		m_nfree = 4;
		m_current = 0;
		m_status = Valid;
		m_shape = shapearg;
		m_distance = 0;

		m_simplices[0].rank = 0;
		m_ray = guess;
		const real_t sqrl = m_ray.length_squared();
		// A zero guess has no direction, and getsupport divides by the length, so the X axis
		// stands in for it.
		appendvertice(m_simplices[0], sqrl > 0 ? -m_ray : Vector3(1, 0, 0));
		m_simplices[0].p[0] = 1;
		m_ray = m_simplices[0].c[0]->w;
		sqdist = sqrl;
		// The first point fills all four entries, so that the duplicate test never reads an unset
		// one.
		lastw[0] = lastw[1] = lastw[2] = lastw[3] = m_ray;

		do {
			const unsigned int next = 1 - m_current;
			sSimplex &cs = m_simplices[m_current];
			sSimplex &ns = m_simplices[next];

			const real_t rl = m_ray.length();
			if (rl < GJK_MIN_DISTANCE) {
				m_status = Inside;
				break;
			}

			// The simplex holds at most three vertices here, because keeping four ends the loop as
			// Inside. There is thus a free slot, and the rank is 2 to 4 at the switch below.
			appendvertice(cs, -m_ray);
			const Vector3 &w = cs.c[cs.rank - 1]->w;
			bool found = false;
			for (unsigned int i = 0; i < 4; ++i) {
				if ((w - lastw[i]).length_squared() < GJK_DUPLICATED_EPS) {
					found = true;
					break;
				}
			}
			if (found) {
				// The repeated point is given back, which leaves the simplex and weights that
				// belong to m_ray. Comparing with four earlier points instead of one also ends a
				// search that cycles among a few vertices.
				removevertice(m_simplices[m_current]);
				break;
			}
			lastw[clastw = (clastw + 1) & 3] = w;

			const real_t omega = vec3_dot(m_ray, w) / rl;
			// The length of the ray bounds the distance from above, and omega, how far the support
			// plane lies from the origin, bounds it from below. Alpha keeps the best lower bound.
			// With rl = 2 and alpha = 1.9999 the gap of 0.0001 is under the allowed 0.0002, and
			// the search ends.
			alpha = MAX(omega, alpha);
			if (((rl - alpha) - (GJK_ACCURACY * rl)) <= 0) {
				removevertice(m_simplices[m_current]);
				break;
			}

			real_t weights[4];
			unsigned int mask = 0;
			switch (cs.rank) {
				case 2:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, weights, mask);
					break;
				case 3:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, weights, mask);
					break;
				case 4:
					sqdist = projectorigin(cs.c[0]->w, cs.c[1]->w, cs.c[2]->w, cs.c[3]->w, weights, mask);
					break;
			}
			// A negative result means the enlarged simplex was flat or otherwise refused; the new
			// vertex is then dropped and the previous simplex stands as the answer.
			if (sqdist >= 0) {
				ns.rank = 0;
				m_ray = Vector3(0, 0, 0);
				m_current = next;
				for (unsigned int i = 0, ni = cs.rank; i < ni; ++i) {
					// Bit i of the mask keeps vertex i. With rank 3 and mask 5 (binary 101),
					// vertices 0 and 2 move to the next simplex and the slot of vertex 1 returns
					// to the free stack.
					if (mask & (1 << i)) {
						ns.c[ns.rank] = cs.c[i];
						ns.p[ns.rank++] = weights[i];
						m_ray += cs.c[i]->w * weights[i];
					} else {
						m_free[m_nfree++] = cs.c[i];
					}
				}
				// All four vertices are needed, so the origin lies within the tetrahedron.
				if (mask == 15) {
					m_status = Inside;
				}
			} else {
				removevertice(m_simplices[m_current]);
				break;
			}
			m_status = ((++iterations) < GJK_MAX_ITERATIONS) ? m_status : Failed;
		} while (m_status == Valid);

		m_simplex = &m_simplices[m_current];
		switch (m_status) {
			case Valid:
				m_distance = m_ray.length();
				break;
			case Inside:
				m_distance = 0;
				break;
			default: {
			}
		}
		return m_status;
	}

	// Completes the final simplex to a tetrahedron of non-zero volume around
	// the origin, for EPA; a failed attempt leaves the simplex as it was.
	bool EncloseOrigin() {
		// Each level adds one vertex and recurses until rank 4. A direction that fails is undone
		// before its opposite is tried, so the free stack is balanced on the way back. The slots
		// suffice, as a simplex of rank r leaves 4 - r of them free.
		switch (m_simplex->rank) {
			case 1: {
				for (unsigned int i = 0; i < 3; ++i) {
					Vector3 axis = Vector3(0, 0, 0);
					axis[i] = 1;
					appendvertice(*m_simplex, axis);
					if (EncloseOrigin()) {
						return true;
					}
					removevertice(*m_simplex);
					appendvertice(*m_simplex, -axis);
					if (EncloseOrigin()) {
						return true;
					}
					removevertice(*m_simplex);
				}
			} break;
			case 2: {
				const Vector3 d = m_simplex->c[1]->w - m_simplex->c[0]->w;
				for (unsigned int i = 0; i < 3; ++i) {
					Vector3 axis = Vector3(0, 0, 0);
					axis[i] = 1;
					const Vector3 p = d.cross(axis);
					// An axis parallel to the segment gives a zero cross product, which getsupport
					// could not normalise. At least one of the three axes passes for a segment of
					// real length.
					if (p.length_squared() > 0) {
						appendvertice(*m_simplex, p);
						if (EncloseOrigin()) {
							return true;
						}
						removevertice(*m_simplex);
						appendvertice(*m_simplex, -p);
						if (EncloseOrigin()) {
							return true;
						}
						removevertice(*m_simplex);
					}
				}
			} break;
			case 3: {
				const Vector3 n = (m_simplex->c[1]->w - m_simplex->c[0]->w).cross(m_simplex->c[2]->w - m_simplex->c[0]->w);
				// A triangle without area has no normal to search along, so this branch gives up.
				if (n.length_squared() > 0) {
					appendvertice(*m_simplex, n);
					if (EncloseOrigin()) {
						return true;
					}
					removevertice(*m_simplex);
					appendvertice(*m_simplex, -n);
					if (EncloseOrigin()) {
						return true;
					}
					removevertice(*m_simplex);
				}
			} break;
			case 4: {
				// The recursion ends here. The determinant is six times the signed volume; a flat
				// tetrahedron returns false, which sends the callers on to their next direction.
				if (Math::abs(det(m_simplex->c[0]->w - m_simplex->c[3]->w, m_simplex->c[1]->w - m_simplex->c[3]->w, m_simplex->c[2]->w - m_simplex->c[3]->w)) > 0) {
					return true;
				}
			} break;
		}
		return false;
	}

	// The direction must not be zero, since it is divided by its length. The callers either test
	// for that or pass a vector known to have length.
	void getsupport(const Vector3 &d, sSV &sv) const {
		sv.d = d / d.length();
		sv.w = m_shape.Support(sv.d);
	}
	void removevertice(sSimplex &simplex) {
		m_free[m_nfree++] = simplex.c[--simplex.rank];
	}
	// Takes a slot without checking that one is left; the caller must hold a simplex of rank 3 or
	// less. The weight starts at zero and is set by the next reduction.
	void appendvertice(sSimplex &simplex, const Vector3 &v) {
		simplex.p[simplex.rank] = 0;
		simplex.c[simplex.rank] = m_free[--m_nfree];
		getsupport(v, *simplex.c[simplex.rank++]);
	}
	static real_t det(const Vector3 &a, const Vector3 &b, const Vector3 &c) {
		return a.dot(b.cross(c));
	}
	static real_t vec3_dot(const Vector3 &a, const Vector3 &b) {
		return a.dot(b);
	}

	// Projects the origin on segment ab and returns the squared distance, or -1 for a segment
	// without length. Bit 0 of m stands for a, bit 1 for b. For a = (-1, 1, 0) and b = (3, 1, 0),
	// t is 4 / 16 = 0.25, the weights are 0.75 and 0.25, m is 3 and the result is 1.
	static real_t projectorigin(const Vector3 &a, const Vector3 &b, real_t *w, unsigned int &m) {
		const Vector3 d = b - a;
		const real_t l = d.length_squared();
		if (l > GJK_SIMPLEX2_EPS) {
			const real_t t = l > 0 ? -vec3_dot(a, d) / l : 0;
			if (t >= 1) {
				w[0] = 0;
				w[1] = 1;
				m = 2;
				return b.length_squared();
			} else if (t <= 0) {
				w[0] = 1;
				w[1] = 0;
				m = 1;
				return a.length_squared();
			} else {
				w[0] = 1 - (w[1] = t);
				m = 3;
				return (a + d * t).length_squared();
			}
		}
		return -1;
	}

	// The triangle case. If the origin lies beyond an edge, the nearest point is on the border and
	// the segment version finds it; the origin can be beyond two edges, so the smaller distance
	// wins. Otherwise it projects into the interior.
	static real_t projectorigin(const Vector3 &a, const Vector3 &b, const Vector3 &c, real_t *w, unsigned int &m) {
		static const unsigned int imd3[] = { 1, 2, 0 };
		const Vector3 *vt[] = { &a, &b, &c };
		const Vector3 dl[] = { a - b, b - c, c - a };
		const Vector3 n = dl[0].cross(dl[1]);
		const real_t l = n.length_squared();
		if (l > GJK_SIMPLEX3_EPS) {
			real_t mindist = -1;
			real_t subw[2] = { 0, 0 };
			unsigned int subm = 0;
			for (unsigned int i = 0; i < 3; ++i) {
				if (vec3_dot(*vt[i], dl[i].cross(n)) > 0) {
					const unsigned int j = imd3[i];
					const real_t subd = projectorigin(*vt[i], *vt[j], subw, subm);
					if ((mindist < 0) || (subd < mindist)) {
						mindist = subd;
						// Translates the segment's bits into the triangle's. For i = 2 the next
						// vertex j is 0, so a sub-mask of 3 becomes 4 + 1 = 5.
						m = static_cast<unsigned int>(((subm & 1) ? 1 << i : 0) + ((subm & 2) ? 1 << j : 0));
						w[i] = subw[0];
						w[j] = subw[1];
						w[imd3[j]] = 0;
					}
				}
			}
			if (mindist < 0) {
				const real_t d = vec3_dot(a, n);
				const real_t s = Math::sqrt(l);
				// The foot of the perpendicular from the origin. Each weight is the area of the
				// triangle formed by that foot and the opposite edge, over the whole area; the
				// third is what remains to 1.
				const Vector3 p = n * (d / l);
				mindist = p.length_squared();
				m = 7;
				w[0] = (dl[1].cross(b - p)).length() / s;
				w[1] = (dl[2].cross(c - p)).length() / s;
				w[2] = 1 - (w[0] + w[1]);
			}
			return mindist;
		}
		return -1;
	}

	static real_t projectorigin(const Vector3 &a, const Vector3 &b, const Vector3 &c, const Vector3 &d, real_t *w, unsigned int &m) {
		static const unsigned int imd3[] = { 1, 2, 0 };
		const Vector3 *vt[] = { &a, &b, &c, &d };
		const Vector3 dl[] = { a - d, b - d, c - d };
		const real_t vl = det(dl[0], dl[1], dl[2]);
		// True when the origin is on d's side of face abc. As d is the newest vertex, abc is the
		// old simplex, and only the three faces that meet in d need testing. If it is false the
		// result is -1.
		const bool ng = (vl * vec3_dot(a, (b - c).cross(a - b))) <= 0;
		if (ng && (Math::abs(vl) > GJK_SIMPLEX4_EPS)) {
			real_t mindist = -1;
			real_t subw[3] = { 0, 0, 0 };
			unsigned int subm = 0;
			for (unsigned int i = 0; i < 3; ++i) {
				const unsigned int j = imd3[i];
				// Multiplying by vl cancels the winding of the vertices, so a positive s means the
				// origin is beyond face i, j, d whichever way they are ordered.
				const real_t s = vl * vec3_dot(d, dl[i].cross(dl[j]));
				if (s > 0) {
					const real_t subd = projectorigin(*vt[i], *vt[j], d, subw, subm);
					if ((mindist < 0) || (subd < mindist)) {
						mindist = subd;
						m = static_cast<unsigned int>((subm & 1 ? 1 << i : 0) + (subm & 2 ? 1 << j : 0) + (subm & 4 ? 8 : 0));
						w[i] = subw[0];
						w[j] = subw[1];
						w[imd3[j]] = 0;
						w[3] = subw[2];
					}
				}
			}
			if (mindist < 0) {
				mindist = 0;
				m = 15;
				// No face has the origin outside it, so it is enclosed: the distance is zero, the
				// full mask tells Evaluate so, and the weights are ratios of signed volumes.
				w[0] = det(c, b, d) / vl;
				w[1] = det(a, c, d) / vl;
				w[2] = det(b, a, d) / vl;
				w[3] = 1 - (w[0] + w[1] + w[2]);
			}
			return mindist;
		}
		return -1;
	}
};

static void Initialize(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, sResults &results, MinkowskiDiff &shape) {
	results.witnesses[0] = Vector3(0, 0, 0);
	results.witnesses[1] = Vector3(0, 0, 0);
	// Distance and Penetration write a status only for other outcomes, so Separated has to be in
	// place beforehand.
	results.status = sResults::Separated;
	shape.m_shapes[0] = shape0;
	shape.m_shapes[1] = shape1;
	shape.transform_A = wtrs0;
	shape.transform_B = wtrs1;
}

static bool Distance(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, const Vector3 &guess, sResults &results) {
	MinkowskiDiff shape;
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape);
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, guess);
	if (gjk_status == GJK::Valid) {
		Vector3 w0 = Vector3(0, 0, 0);
		Vector3 w1 = Vector3(0, 0, 0);
		for (unsigned int i = 0; i < gjk.m_simplex->rank; ++i) {
			const real_t p = gjk.m_simplex->p[i];
			// The vertex was built as A's point along d minus B's point along -d. Weighting the
			// two parts separately gives a point on each shape, and their difference is the final
			// ray.
			w0 += shape.Support(gjk.m_simplex->c[i]->d, 0) * p;
			w1 += shape.Support(-gjk.m_simplex->c[i]->d, 1) * p;
		}
		results.witnesses[0] = w0;
		results.witnesses[1] = w1;
		results.normal = w0 - w1;
		results.distance = results.normal.length();
		// Almost touching points keep their tiny difference as it is, as dividing by a length near
		// zero would give a meaningless direction.
		results.normal /= results.distance > GJK_MIN_DISTANCE ? results.distance : 1;
		return true;
	}
	results.status = gjk_status == GJK::Inside ? sResults::Penetrating : sResults::GJK_Failed;
	return false;
}


// The expanding polytope: grows a hull of support points of A - B around the
// origin until the face nearest to it is found; its normal and distance are
// the direction and depth of the overlap. Fixed stores on the caller's
// stack: faces move between the hull and a stock list, never allocated.
static const unsigned int EPA_MAX_VERTICES = 64;
static const unsigned int EPA_MAX_FACES = 128;
static const unsigned int EPA_MAX_ITERATIONS = 255;
// The least gain of a new support point over the nearest face, and the
// least length of an unnormalised face normal.
static const real_t EPA_ACCURACY = 0.0001;
// Below a face by more than this, a point sees it.
static const real_t EPA_PLANE_EPS = 0.00001;
// Containment values of at least minus this count as inside.
static const real_t EPA_INSIDE_EPS = 0.01;

// The result may point to vertices in m_sv_store or in the GJK's own store, so both objects must
// live until the result has been read.
struct EPA {
	typedef GJK::sSV sSV;

	// Edge i runs from c[i] to the next vertex. f[i] is the face across that edge and e[i] the
	// number the same edge has there. d is the plane's distance from the origin, p is 0 when the
	// origin projects into the face and negative when it falls outside, and l links the previous
	// and next face of a list.
	struct sFace {
		Vector3 n;
		real_t d = 0;
		real_t p = 0;
		sSV *c[3] = {};
		sFace *f[3] = {};
		sFace *l[2] = {};
		unsigned char e[3] = {};
		unsigned char pass = 0;
	};
	struct sList {
		sFace *root = nullptr;
		unsigned int count = 0;
	};
	// The ring of new faces around the hole seen from a new point: the latest one, the first one
	// and their number.
	struct sHorizon {
		sFace *cf = nullptr;
		sFace *ff = nullptr;
		unsigned int nf = 0;
	};
	enum eStatus {
		Valid = 0,
		Degenerated = 2,
		NonConvex = 3,
		InvalidHull = 4,
		OutOfFaces = 5,
		OutOfVertices = 6,
		AccuraryReached = 7,
		FallBack = 8,
		Failed = 9
	};

	eStatus m_status = Failed;
	GJK::sSimplex m_result;
	Vector3 m_normal;
	real_t m_depth = 0;
	sSV m_sv_store[EPA_MAX_VERTICES];
	sFace m_fc_store[EPA_MAX_FACES];
	unsigned int m_nextsv = 0;
	sList m_hull;
	sList m_stock;

	EPA() {
		m_result.rank = 0;
		for (unsigned int i = 0; i < EPA_MAX_FACES; ++i) {
			append(m_stock, &m_fc_store[EPA_MAX_FACES - i - 1]);
		}
	}

	// Records a shared edge on both faces; expand walks across these links, so they must agree in
	// both directions.
	static void bind(sFace *fa, unsigned int ea, sFace *fb, unsigned int eb) {
		fa->e[ea] = (unsigned char)eb;
		fa->f[ea] = fb;
		fb->e[eb] = (unsigned char)ea;
		fb->f[eb] = fa;
	}
	static void append(sList &list, sFace *face) {
		face->l[0] = nullptr;
		face->l[1] = list.root;
		if (list.root) {
			list.root->l[0] = face;
		}
		list.root = face;
		++list.count;
	}
	// The face must be in this list, which isn't checked. Its own links stay as they were until
	// append overwrites them.
	static void remove(sList &list, sFace *face) {
		if (face->l[1]) {
			face->l[1]->l[0] = face->l[0];
		}
		if (face->l[0]) {
			face->l[0]->l[1] = face->l[1];
		}
		if (face == list.root) {
			list.root = face->l[1];
		}
		--list.count;
	}

	eStatus Evaluate(GJK &gjk, const Vector3 &guess) {
		GJK::sSimplex &simplex = *gjk.m_simplex;
		// A single vertex isn't extended: it goes straight to the fallback below, as does a
		// simplex that finds no volume.
		if ((simplex.rank > 1) && gjk.EncloseOrigin()) {
			while (m_hull.root) {
				sFace *f = m_hull.root;
				remove(m_hull, f);
				append(m_stock, f);
			}
			m_status = Valid;
			m_nextsv = 0;
			// A negative determinant means the winding is inside out. Swapping two vertices makes
			// the four normals below point outwards.
			if (GJK::det(simplex.c[0]->w - simplex.c[3]->w, simplex.c[1]->w - simplex.c[3]->w, simplex.c[2]->w - simplex.c[3]->w) < 0) {
				SWAP(simplex.c[0], simplex.c[1]);
				SWAP(simplex.p[0], simplex.p[1]);
			}
			sFace *tetra[] = { newface(simplex.c[0], simplex.c[1], simplex.c[2], true),
				newface(simplex.c[1], simplex.c[0], simplex.c[3], true),
				newface(simplex.c[2], simplex.c[1], simplex.c[3], true),
				newface(simplex.c[0], simplex.c[2], simplex.c[3], true) };
			// A face too small for a normal was refused, which leaves fewer than four and leads to
			// the fallback.
			if (m_hull.count == 4) {
				sFace *best = findbest();
				// A copy, not a pointer: the face itself may return to the stock and be reused
				// while the hull grows, or be lost when a later step fails.
				sFace outer = *best;
				unsigned int pass = 0;
				unsigned int iterations = 0;
				// These six links cover the tetrahedron's six edges. Edge 1 of the first face runs
				// from vertex 1 to 2 and edge 0 of the third from 2 to 1, for example; the numbers
				// depend on the vertex order used above.
				bind(tetra[0], 0, tetra[1], 0);
				bind(tetra[0], 1, tetra[2], 0);
				bind(tetra[0], 2, tetra[3], 0);
				bind(tetra[1], 1, tetra[3], 2);
				bind(tetra[1], 2, tetra[2], 1);
				bind(tetra[2], 2, tetra[3], 1);
				m_status = Valid;
				for (; iterations < EPA_MAX_ITERATIONS; ++iterations) {
					if (m_nextsv >= EPA_MAX_VERTICES) {
						m_status = OutOfVertices;
						break;
					}
					sHorizon horizon;
					sSV *w = &m_sv_store[m_nextsv++];
					bool valid = true;
					// Marks the face as visited in this round. Passes start at 1 and new faces
					// carry 0, so a fresh face never looks visited; the vertex limit keeps the
					// count within an unsigned char.
					best->pass = (unsigned char)(++pass);
					gjk.getsupport(best->n, *w);
					const real_t wdist = best->n.dot(w->w) - best->d;
					// The furthest point along the normal is hardly beyond the face, so the face
					// lies on the border of A - B within the tolerance. This is the regular end.
					if (wdist <= EPA_ACCURACY) {
						m_status = AccuraryReached;
						break;
					}
					for (unsigned int j = 0; (j < 3) && valid; ++j) {
						valid &= expand(pass, w, best->f[j], best->e[j], horizon);
					}
					// Fewer than three new faces can't close a hole. The last good face in outer
					// remains the answer.
					if (!valid || horizon.nf < 3) {
						m_status = InvalidHull;
						break;
					}
					// Joins the last new face to the first and so closes the ring. The old face is
					// retired after this, since the loop above still read its neighbours.
					bind(horizon.cf, 1, horizon.ff, 2);
					remove(m_hull, best);
					append(m_stock, best);
					best = findbest();
					if (best->p >= outer.p) {
						outer = *best;
					}
				}
				const Vector3 projection = outer.n * outer.d;
				m_normal = outer.n;
				m_depth = outer.d;
				m_result.rank = 3;
				m_result.c[0] = outer.c[0];
				m_result.c[1] = outer.c[1];
				m_result.c[2] = outer.c[2];
				// Each weight is the area of the triangle between the projected origin and the two
				// other vertices; dividing by the sum makes them add up to 1.
				m_result.p[0] = (outer.c[1]->w - projection).cross(outer.c[2]->w - projection).length();
				m_result.p[1] = (outer.c[2]->w - projection).cross(outer.c[0]->w - projection).length();
				m_result.p[2] = (outer.c[0]->w - projection).cross(outer.c[1]->w - projection).length();
				const real_t sum = m_result.p[0] + m_result.p[1] + m_result.p[2];
				m_result.p[0] /= sum;
				m_result.p[1] /= sum;
				m_result.p[2] /= sum;
				return m_status;
			}
		}
		// No tetrahedron around the origin: one point along the guess.
		m_status = FallBack;
		m_normal = -guess;
		const real_t nl = m_normal.length();
		if (nl > 0) {
			m_normal = m_normal / nl;
		} else {
			m_normal = Vector3(1, 0, 0);
		}
		m_depth = 0;
		m_result.rank = 1;
		m_result.c[0] = simplex.c[0];
		m_result.p[0] = 1;
		return m_status;
	}

	// Moves a face from the stock to the hull, or returns null with the reason in m_status and the
	// face back in the stock. The order a, b, c sets which way the normal points.
	sFace *newface(sSV *a, sSV *b, sSV *c, bool forced) {
		if (!m_stock.root) {
			m_status = OutOfFaces;
			return nullptr;
		}
		sFace *face = m_stock.root;
		remove(m_stock, face);
		append(m_hull, face);
		face->pass = 0;
		face->c[0] = a;
		face->c[1] = b;
		face->c[2] = c;
		face->n = (b->w - a->w).cross(c->w - a->w);
		const real_t l = face->n.length();
		const bool v = l > EPA_ACCURACY;
		// Each term is negative when the origin projects beyond that edge, so the minimum measures
		// the worst edge. Values down to -0.01 are raised to 0, so that rounding at an edge
		// doesn't disqualify a face.
		face->p = MIN(MIN(a->w.dot(face->n.cross(a->w - b->w)), b->w.dot(face->n.cross(b->w - c->w))), c->w.dot(face->n.cross(c->w - a->w))) / (v ? l : 1);
		face->p = face->p >= -EPA_INSIDE_EPS ? 0 : face->p;
		if (v) {
			face->d = a->w.dot(face->n) / l;
			face->n /= l;
			// The origin must stay behind each added face. The four starting faces are forced and
			// skip this test.
			if (forced || (face->d >= -EPA_PLANE_EPS)) {
				return face;
			}
			m_status = NonConvex;
		} else {
			m_status = Degenerated;
		}
		remove(m_hull, face);
		append(m_stock, face);
		return nullptr;
	}

	// Picks a face with a smaller squared distance whose containment value is no worse than the
	// current choice. The hull must not be empty, as the root is read without a check.
	sFace *findbest() {
		sFace *minf = m_hull.root;
		real_t mind = minf->d * minf->d;
		real_t maxp = minf->p;
		for (sFace *f = minf->l[1]; f; f = f->l[1]) {
			const real_t sqd = f->d * f->d;
			if ((f->p >= maxp) && (sqd < mind)) {
				minf = f;
				mind = sqd;
				maxp = f->p;
			}
		}
		return minf;
	}

	// Walks over the hull from face to face, entering f through its edge e. Faces the new point w
	// can see are removed; at the first one it can't see, a new face is built on the shared edge.
	// A face met twice in one pass makes the expansion fail.
	bool expand(unsigned int pass, sSV *w, sFace *f, unsigned int e, sHorizon &horizon) {
		static const unsigned int i1m3[] = { 1, 2, 0 };
		static const unsigned int i2m3[] = { 2, 0, 1 };
		if (f->pass == pass) {
			return false;
		}
		const unsigned int e1 = i1m3[e];
		if ((f->n.dot(w->w) - f->d) < -EPA_PLANE_EPS) {
			// The point is behind f, so f stays and edge e is on the horizon. The edge is used in
			// reverse, which keeps the new face's winding outwards and makes it edge 0; edges 1
			// and 2 join the neighbouring new faces.
			sFace *nf = newface(f->c[e1], f->c[e], w, false);
			if (nf) {
				bind(nf, 0, f, e);
				if (horizon.cf) {
					bind(horizon.cf, 1, nf, 2);
				} else {
					horizon.ff = nf;
				}
				horizon.cf = nf;
				++horizon.nf;
				return true;
			}
			return false;
		}
		const unsigned int e2 = i2m3[e];
		f->pass = (unsigned char)pass;
		// The two remaining edges are visited in a fixed order, so that consecutive new faces are
		// neighbours and can be bound one after the other. The face is retired once both walks
		// have used its links.
		if (expand(pass, w, f->f[e1], f->e[e1], horizon) && expand(pass, w, f->f[e2], f->e[e2], horizon)) {
			remove(m_hull, f);
			append(m_stock, f);
			return true;
		}
		return false;
	}
};

static bool Penetration(const ShapeSW *shape0, const Transform &wtrs0, const ShapeSW *shape1, const Transform &wtrs1, const Vector3 &guess, sResults &results) {
	MinkowskiDiff shape;
	Initialize(shape0, wtrs0, shape1, wtrs1, results, shape);
	GJK gjk;
	const GJK::eStatus gjk_status = gjk.Evaluate(shape, -guess);
	switch (gjk_status) {
		case GJK::Inside: {
			EPA epa;
			epa.Evaluate(gjk, -guess);
			// Every answer is taken: the shapes overlap whatever the hull.
			Vector3 w0 = Vector3(0, 0, 0);
			for (unsigned int i = 0; i < epa.m_result.rank; ++i) {
				w0 += shape.Support(epa.m_result.c[i]->d, 0) * epa.m_result.p[i];
			}
			results.status = sResults::Penetrating;
			results.witnesses[0] = w0;
			// Going back from A's point by the depth gives B's. Boxes of half-width 1 with centres
			// at x = 0 and 1.5 have normal +X and depth 0.5: A's point is at x = 1, B's at 0.5.
			results.witnesses[1] = w0 - epa.m_normal * epa.m_depth;
			results.normal = -epa.m_normal;
			results.distance = -epa.m_depth;
			return true;
		}
		case GJK::Failed:
			results.status = sResults::GJK_Failed;
			break;
		// A Valid search found a gap, so the shapes don't overlap and the status stays Separated.
		default:
			break;
	}
	return false;
}

} // namespace GjkEpa2

bool gjk_epa_calculate_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_result_A, Vector3 &r_result_B) {
	GjkEpa2::sResults res;
	// The vector between the two origins is just a starting direction; it may be zero, as Evaluate
	// then starts along X.
	if (GjkEpa2::Distance(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_transform_B.origin - p_transform_A.origin, res)) {
		r_result_A = res.witnesses[0];
		r_result_B = res.witnesses[1];
		return true;
	}
	return false;
}

bool gjk_epa_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, GjkEpaContactCallback p_result_callback, void *p_userdata, bool p_swap) {
	GjkEpa2::sResults res;
	if (!GjkEpa2::Penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_transform_B.origin - p_transform_A.origin, res)) {
		return false;
	}
	if (p_result_callback) {
		if (p_swap) {
			p_result_callback(res.witnesses[1], res.witnesses[0], p_userdata);
		} else {
			p_result_callback(res.witnesses[0], res.witnesses[1], p_userdata);
		}
	}
	return true;
}
