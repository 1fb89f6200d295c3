#include "modules/opensimplex/open_simplex_kit.h"

#include <cmath>

// The lattice: input space is stretched along the main diagonal so the
// simplices of the honeycomb become the unit hypercube's, found by flooring.
// Every lattice point whose kernel (2 - d², d measured in input space) is
// positive at the input adds (2 - d²)^4 times its gradient's dot product with
// the offset. Rather than a hand-enumerated case analysis of which points can
// reach each region of a cell, each dimension keeps the list of cell-relative
// offsets that can reach some point of the cell at all (worked out once,
// exactly), and each evaluation tests those. The sum is the same.

namespace {

const int8_t GRADIENTS_2D[] = {
	5, 2, 2, 5, -5, 2, -2, 5,
	5, -2, 2, -5, -5, -2, -2, -5
};

const int8_t GRADIENTS_3D[] = {
	-11, 4, 4, -4, 11, 4, -4, 4, 11,
	11, 4, 4, 4, 11, 4, 4, 4, 11,
	-11, -4, 4, -4, -11, 4, -4, -4, 11,
	11, -4, 4, 4, -11, 4, 4, -4, 11,
	-11, 4, -4, -4, 11, -4, -4, 4, -11,
	11, 4, -4, 4, 11, -4, 4, 4, -11,
	-11, -4, -4, -4, -11, -4, -4, -4, -11,
	11, -4, -4, 4, -11, -4, 4, -4, -11
};

// The vertices of the 4D lattice gradients: every arrangement of one ±3 and
// three ±1 components, 64 in all, filled on first use.
struct Gradients4D {
	int8_t values[256];
	Gradients4D() {
		int n = 0;
		for (int signs = 0; signs < 16; signs++) {
			for (int big = 0; big < 4; big++) {
				for (int axis = 0; axis < 4; axis++) {
					int magnitude = axis == big ? 3 : 1;
					values[n++] = int8_t((signs >> axis) & 1 ? -magnitude : magnitude);
				}
			}
		}
	}
};

const int8_t *gradients_4d() {
	static const Gradients4D table;
	return table.values;
}

// Divides each dimension's sum into about -1 to 1.
const double NORM_2D = 47.0;
const double NORM_3D = 103.0;
const double NORM_4D = 30.0;

// The kernel's extent: a point contributes where d² < KERNEL_RADIUS_SQUARED.
const double KERNEL_RADIUS_SQUARED = 2.0;

template <int N>
struct Lattice {
	// (1 / sqrt(N + 1) - 1) / N: input to lattice space.
	static double stretch() { return (1.0 / std::sqrt(N + 1.0) - 1.0) / N; }
	// (sqrt(N + 1) - 1) / N: lattice space back to input space.
	static double squish() { return (std::sqrt(N + 1.0) - 1.0) / N; }
};

// Offsets are searched in -2..3 per axis: a kernel reaches at most sqrt(2)
// input units, which no lattice step beyond that covers.
const int OFFSET_MIN = -2;
const int OFFSET_SPAN = 6;

template <int N>
struct Candidates {
	// OFFSET_SPAN^N bounds the list; the real lists are far shorter.
	static const int CAPACITY = N == 2 ? 36 : (N == 3 ? 216 : 1296);
	int8_t offsets[CAPACITY][N];
	// Per offset, the squish term sum(offset) * squish, precomputed.
	double squish_sum[CAPACITY];
	int count = 0;

	Candidates() {
		const double squish = Lattice<N>::squish();
		// |M r|² with M = I + squish * 11ᵀ is |r|² + c * sum(r)².
		const double c = 2.0 * squish + N * squish * squish;
		int total = 1;
		for (int i = 0; i < N; i++) {
			total *= OFFSET_SPAN;
		}
		for (int index = 0; index < total; index++) {
			int o[N];
			int rest = index;
			for (int i = 0; i < N; i++) {
				o[i] = OFFSET_MIN + rest % OFFSET_SPAN;
				rest /= OFFSET_SPAN;
			}
			// The nearest point of the cell [0,1]^N to the offset, in input
			// space: a strictly convex quadratic over a box, minimised exactly
			// enough by cyclic coordinate descent.
			double s[N];
			for (int i = 0; i < N; i++) {
				s[i] = 0.5;
			}
			for (int iteration = 0; iteration < 200; iteration++) {
				for (int k = 0; k < N; k++) {
					double others = 0.0;
					for (int i = 0; i < N; i++) {
						if (i != k) {
							others += s[i] - o[i];
						}
					}
					double r = -c * others / (1.0 + c);
					double v = o[k] + r;
					s[k] = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
				}
			}
			double sum = 0.0;
			double length_sq = 0.0;
			for (int i = 0; i < N; i++) {
				double r = s[i] - o[i];
				sum += r;
				length_sq += r * r;
			}
			length_sq += c * sum * sum;
			if (length_sq < KERNEL_RADIUS_SQUARED + 1e-9) {
				int osum = 0;
				for (int i = 0; i < N; i++) {
					offsets[count][i] = int8_t(o[i]);
					osum += o[i];
				}
				squish_sum[count] = osum * squish;
				count++;
			}
		}
	}
};

template <int N>
const Candidates<N> &candidates() {
	static const Candidates<N> list;
	return list;
}

// The gradient's dot product with the offset from lattice point p.
double extrapolate(const osn_context *p_ctx, const int *p, const double *d, int n) {
	switch (n) {
		case 2: {
			int index = p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] & 0x0E;
			return GRADIENTS_2D[index] * d[0] + GRADIENTS_2D[index + 1] * d[1];
		}
		case 3: {
			int index = p_ctx->perm_grad_index_3d[(p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] + p[2]) & 0xFF];
			return GRADIENTS_3D[index] * d[0] + GRADIENTS_3D[index + 1] * d[1] + GRADIENTS_3D[index + 2] * d[2];
		}
		default: {
			const int8_t *g = gradients_4d();
			int index = p_ctx->perm[(p_ctx->perm[(p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] + p[2]) & 0xFF] + p[3]) & 0xFF] & 0xFC;
			return g[index] * d[0] + g[index + 1] * d[1] + g[index + 2] * d[2] + g[index + 3] * d[3];
		}
	}
}

// Past this magnitude the lattice cell no longer fits the integers the
// permutation is indexed with (and a double has no fraction left to speak of).
const double COORDINATE_LIMIT = 1073741824.0; // 2^30

template <int N>
double evaluate(const osn_context *p_ctx, const double *p_in) {
	const double stretch = Lattice<N>::stretch();
	const double squish = Lattice<N>::squish();
	double in_sum = 0.0;
	for (int i = 0; i < N; i++) {
		// Also false for NaN: non-finite and out-of-range inputs read as flat noise.
		if (!(std::fabs(p_in[i]) < COORDINATE_LIMIT)) {
			return 0.0;
		}
		in_sum += p_in[i];
	}
	const double stretch_offset = in_sum * stretch;
	int cell[N];
	int cell_sum = 0;
	for (int i = 0; i < N; i++) {
		cell[i] = int(std::floor(p_in[i] + stretch_offset));
		cell_sum += cell[i];
	}
	// Offset of the input from the cell's origin, in input space.
	const double squish_offset = cell_sum * squish;
	double d0[N];
	for (int i = 0; i < N; i++) {
		d0[i] = p_in[i] - (cell[i] + squish_offset);
	}

	const Candidates<N> &list = candidates<N>();
	double value = 0.0;
	for (int c = 0; c < list.count; c++) {
		const int8_t *o = list.offsets[c];
		double d[N];
		double attn = KERNEL_RADIUS_SQUARED;
		for (int i = 0; i < N; i++) {
			d[i] = d0[i] - o[i] - list.squish_sum[c];
			attn -= d[i] * d[i];
		}
		if (attn > 0.0) {
			int p[N];
			for (int i = 0; i < N; i++) {
				p[i] = cell[i] + o[i];
			}
			attn *= attn;
			value += attn * attn * extrapolate(p_ctx, p, d, N);
		}
	}
	return value;
}

uint64_t lcg_step(uint64_t p_state) {
	return p_state * 6364136223846793005ULL + 1442695040888963407ULL;
}

} // namespace

int open_simplex_noise(int64_t p_seed, osn_context *r_context) {
	int16_t source[256];
	for (int i = 0; i < 256; i++) {
		source[i] = int16_t(i);
	}
	uint64_t state = uint64_t(p_seed);
	state = lcg_step(lcg_step(lcg_step(state)));
	const int gradient_count_3d = int(sizeof(GRADIENTS_3D) / 3);
	for (int i = 255; i >= 0; i--) {
		state = lcg_step(state);
		int64_t r = int64_t(state + 31) % (i + 1);
		if (r < 0) {
			r += i + 1;
		}
		r_context->perm[i] = source[r];
		r_context->perm_grad_index_3d[i] = int16_t((r_context->perm[i] % gradient_count_3d) * 3);
		source[r] = source[i];
	}
	return 0;
}

double open_simplex_noise2(const osn_context *p_context, double p_x, double p_y) {
	const double in[2] = { p_x, p_y };
	return evaluate<2>(p_context, in) / NORM_2D;
}

double open_simplex_noise3(const osn_context *p_context, double p_x, double p_y, double p_z) {
	const double in[3] = { p_x, p_y, p_z };
	return evaluate<3>(p_context, in) / NORM_3D;
}

double open_simplex_noise4(const osn_context *p_context, double p_x, double p_y, double p_z, double p_w) {
	const double in[4] = { p_x, p_y, p_z, p_w };
	return evaluate<4>(p_context, in) / NORM_4D;
}
