#include "core/math/triangulate.h"

real_t Triangulate::get_area(const Vector<Vector2> &p_contour) {
	int n = p_contour.size();
	if (n == 0) {
		return 0;
	}
	const Vector2 *c = p_contour.ptr();
	real_t a = 0;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		a += c[p].x * c[q].y - c[p].y * c[q].x;
	}
	return a * 0.5f;
}

bool Triangulate::is_inside_triangle(real_t Ax, real_t Ay, real_t Bx, real_t By, real_t Cx, real_t Cy, real_t Px, real_t Py, bool p_relaxed) {
	real_t ax = Cx - Bx, ay = Cy - By;
	real_t bx = Ax - Cx, by = Ay - Cy;
	real_t cx = Bx - Ax, cy = By - Ay;
	real_t apx = Px - Ax, apy = Py - Ay;
	real_t bpx = Px - Bx, bpy = Py - By;
	real_t cpx = Px - Cx, cpy = Py - Cy;

	real_t c1 = ax * bpy - ay * bpx;
	real_t c2 = cx * apy - cy * apx;
	real_t c3 = bx * cpy - by * cpx;

	if (p_relaxed) {
		return c1 > 0 && c2 > 0 && c3 > 0;
	}
	return c1 >= 0 && c2 >= 0 && c3 >= 0;
}

// Strict mode needs a left turn of at least this much at B; relaxed mode
// lets flat corners through so that the last-resort pass can finish.
static bool _turns_left(const Vector2 &A, const Vector2 &B, const Vector2 &C, bool p_relaxed) {
	const real_t threshold = p_relaxed ? -0.00001f : 0.00001f;
	return !(threshold > (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x));
}

static bool _inside(const Vector2 &A, const Vector2 &B, const Vector2 &C, const Vector2 &P, bool p_relaxed) {
	return Triangulate::is_inside_triangle(A.x, A.y, B.x, B.y, C.x, C.y, P.x, P.y, p_relaxed);
}

// The place in the first n entries of V of a point other than u, v and w
// inside the triangle V[u], V[v], V[w]; -1 when there is none.
static int _find_blocker(const Vector2 *c, const int *idx, int u, int v, int w, int n, bool p_relaxed) {
	const Vector2 A = c[idx[u]];
	const Vector2 B = c[idx[v]];
	const Vector2 C = c[idx[w]];
	for (int p = 0; p < n; p++) {
		if (p != u && p != v && p != w && _inside(A, B, C, c[idx[p]], p_relaxed)) {
			return p;
		}
	}
	return -1;
}

bool Triangulate::snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, const Vector<int> &V, bool p_relaxed) {
	const Vector2 *c = p_contour.ptr();
	const int *idx = V.ptr();
	if (!_turns_left(c[idx[u]], c[idx[v]], c[idx[w]], p_relaxed)) {
		return false;
	}
	return _find_blocker(c, idx, u, v, w, n, p_relaxed) == -1;
}

bool Triangulate::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	int n = p_contour.size();
	if (n < 3) {
		return false;
	}

	// The work list always runs counter-clockwise.
	Vector<int> V;
	FAIL_IF_V(V.resize(n) != OK, false);
	int *idx = V.ptrw();
	if (get_area(p_contour) > 0) {
		for (int k = 0; k < n; k++) {
			idx[k] = k;
		}
	} else {
		for (int k = 0; k < n; k++) {
			idx[k] = (n - 1) - k;
		}
	}

	// Room for every triangle up front; cut back to what was written.
	int base = r_result.size();
	int written = 0;
	FAIL_IF_V(r_result.resize(base + 3 * (n - 2)) != OK, false);
	int *out = r_result.ptrw() + base;

	// The point that last blocked the ear at each tip (contour indices), and
	// whether each point is still in the work list. Where ears are few (a
	// long strip has them only at its ends) the walk meets the same blocked
	// ears again and again: the old blocker, tried first, usually still
	// blocks, so most refusals need no scan of every point. Whether an ear
	// is blocked does not depend on which point is found, so the triangles
	// are those of the plain ear test.
	Vector<int> blocker;
	FAIL_IF_V(blocker.resize(n) != OK, false);
	int *last_blocker = blocker.ptrw();
	Vector<uint8_t> listed;
	FAIL_IF_V(listed.resize(n) != OK, false);
	uint8_t *in_list = listed.ptrw();
	for (int k = 0; k < n; k++) {
		last_blocker[k] = -1;
		in_list[k] = 1;
	}
	const Vector2 *c = p_contour.ptr();

	int nv = n;
	bool relaxed = false;
	// Two full turns without an ear mean the strict tests are stuck.
	int count = 2 * nv;

	for (int v = nv - 1; nv > 2;) {
		if (0 >= (count--)) {
			if (relaxed) {
				r_result.resize_shrink(base + written);
				return false;
			}
			relaxed = true;
			count = 2 * nv;
		}

		int u = v;
		if (nv <= u) {
			u = 0;
		}
		v = u + 1;
		if (nv <= v) {
			v = 0;
		}
		int w = v + 1;
		if (nv <= w) {
			w = 0;
		}

		const Vector2 &A = c[idx[u]];
		const Vector2 &B = c[idx[v]];
		const Vector2 &C = c[idx[w]];
		bool ear = _turns_left(A, B, C, relaxed);
		if (ear) {
			const int q = last_blocker[idx[v]];
			if (q >= 0 && in_list[q] && q != idx[u] && q != idx[v] && q != idx[w] && _inside(A, B, C, c[q], relaxed)) {
				ear = false;
			} else {
				const int p = _find_blocker(c, idx, u, v, w, nv, relaxed);
				if (p >= 0) {
					last_blocker[idx[v]] = idx[p];
					ear = false;
				}
			}
		}
		if (ear) {
			in_list[idx[v]] = 0;
			out[written++] = idx[u];
			out[written++] = idx[v];
			out[written++] = idx[w];
			for (int s = v, t = v + 1; t < nv; s++, t++) {
				idx[s] = idx[t];
			}
			nv--;
			count = 2 * nv;
		}
	}
	return true;
}
