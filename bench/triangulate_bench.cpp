// Ear clipping of an N-gon (a star with alternating radii, so half its
// corners are reflex) against a plain transcription of the same ear clipping
// on std::vector and raw floats: the cost of the engine's containers.
#include "bench_pair.h"

#include "core/math/triangulate.h"

#include <cmath>
#include <vector>

namespace {

struct P {
	float x, y;
};

std::vector<P> star(int p_n) {
	std::vector<P> p(p_n);
	for (int i = 0; i < p_n; i++) {
		float a = 6.2831853f * i / p_n;
		float r = (i % 2) ? 100.0f : 80.0f;
		p[i] = { r * std::cos(a), r * std::sin(a) };
	}
	return p;
}

Vector<Vector2> star_engine(int p_n) {
	Vector<Vector2> v;
	for (const P &p : star(p_n)) {
		v.push_back(Vector2(p.x, p.y));
	}
	return v;
}

// The reference: the same strict-then-relaxed ear clipping, written plainly.
bool plain_inside(const P &A, const P &B, const P &C, const P &Q, bool relaxed) {
	float c1 = (C.x - B.x) * (Q.y - B.y) - (C.y - B.y) * (Q.x - B.x);
	float c2 = (B.x - A.x) * (Q.y - A.y) - (B.y - A.y) * (Q.x - A.x);
	float c3 = (A.x - C.x) * (Q.y - C.y) - (A.y - C.y) * (Q.x - C.x);
	return relaxed ? (c1 > 0 && c2 > 0 && c3 > 0) : (c1 >= 0 && c2 >= 0 && c3 >= 0);
}

bool plain_triangulate(const std::vector<P> &c, std::vector<int> &out) {
	int n = (int)c.size();
	if (n < 3) {
		return false;
	}
	float area = 0;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		area += c[p].x * c[q].y - c[p].y * c[q].x;
	}
	std::vector<int> V(n);
	for (int k = 0; k < n; k++) {
		V[k] = area > 0 ? k : n - 1 - k;
	}
	int nv = n, count = 2 * nv;
	bool relaxed = false;
	for (int v = nv - 1; nv > 2;) {
		if (0 >= (count--)) {
			if (relaxed) {
				return false;
			}
			relaxed = true;
			count = 2 * nv;
		}
		int u = v < nv ? v : 0;
		v = u + 1 < nv ? u + 1 : 0;
		int w = v + 1 < nv ? v + 1 : 0;
		const P &A = c[V[u]], &B = c[V[v]], &C = c[V[w]];
		bool ear = !((relaxed ? -0.00001f : 0.00001f) > (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x));
		for (int p = 0; ear && p < nv; p++) {
			if (p != u && p != v && p != w && plain_inside(A, B, C, c[V[p]], relaxed)) {
				ear = false;
			}
		}
		if (ear) {
			out.push_back(V[u]);
			out.push_back(V[v]);
			out.push_back(V[w]);
			V.erase(V.begin() + v);
			nv--;
			count = 2 * nv;
		}
	}
	return true;
}

template <int N>
void triangulate_engine(benchmark::State &state) {
	Vector<Vector2> polygon = star_engine(N);
	for (auto _ : state) {
		Vector<int> result;
		benchmark::DoNotOptimize(Triangulate::triangulate(polygon, result));
		benchmark::DoNotOptimize(result.ptr());
	}
}

template <int N>
void triangulate_plain(benchmark::State &state) {
	std::vector<P> polygon = star(N);
	for (auto _ : state) {
		std::vector<int> result;
		benchmark::DoNotOptimize(plain_triangulate(polygon, result));
		benchmark::DoNotOptimize(result.data());
	}
}

// A thick spiral strip of N points has ears only where the strip ends, so
// the walk meets the same blocked ears again and again; against a convex
// N-gon, where every ear is found at once. A blocked ear that needed a scan
// of every point each time made the strip cubic (about 30 times the N-gon
// at 4,000 points, growing with N).
Vector<Vector2> spiral_strip(int p_n) {
	Vector<Vector2> v;
	for (int i = 0; i < p_n / 2; i++) {
		const float a = i * 0.05f;
		v.push_back(Vector2(std::cos(a), std::sin(a)) * (1 + a));
	}
	for (int i = p_n / 2 - 1; i >= 0; i--) {
		const float a = i * 0.05f;
		v.push_back(Vector2(std::cos(a), std::sin(a)) * (1.5f + a));
	}
	return v;
}

Vector<Vector2> convex_gon(int p_n) {
	Vector<Vector2> v;
	for (int i = 0; i < p_n; i++) {
		const float a = 6.2831853f * i / p_n;
		v.push_back(Vector2(std::cos(a), std::sin(a)));
	}
	return v;
}

void triangulate_polygon(benchmark::State &state, const Vector<Vector2> &p_polygon) {
	for (auto _ : state) {
		Vector<int> result;
		benchmark::DoNotOptimize(Triangulate::triangulate(p_polygon, result));
		benchmark::DoNotOptimize(result.ptr());
	}
}

void triangulate_spiral_strip(benchmark::State &state) {
	triangulate_polygon(state, spiral_strip(4000));
}

void triangulate_convex_gon(benchmark::State &state) {
	triangulate_polygon(state, convex_gon(4000));
}

} // namespace

TANDU_BENCH_PATHS(triangulate_spiral_strip_vs_convex_4000, triangulate_spiral_strip, triangulate_convex_gon);

BENCHMARK_TEMPLATE(triangulate_engine, 100)->Name("triangulate_100/engine");
BENCHMARK_TEMPLATE(triangulate_plain, 100)->Name("triangulate_100/floor");
BENCHMARK_TEMPLATE(triangulate_engine, 1000)->Name("triangulate_1000/engine");
BENCHMARK_TEMPLATE(triangulate_plain, 1000)->Name("triangulate_1000/floor");
