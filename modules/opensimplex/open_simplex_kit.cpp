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

// Past this magnitude the lattice cell no longer fits the integers the
// permutation is indexed with (and a double has no fraction left to speak of).
const double COORDINATE_LIMIT = 1073741824.0; // 2^30

// Per dimension: STRETCH = (1 / sqrt(N + 1) - 1) / N takes input space to
// lattice space, SQUISH = (sqrt(N + 1) - 1) / N takes it back.
template <int N>
struct Lattice;

template <>
struct Lattice<2> {
	static constexpr double STRETCH = -0.211324865405187;
	static constexpr double SQUISH = 0.366025403784439;
};

template <>
struct Lattice<3> {
	static constexpr double STRETCH = -1.0 / 6.0;
	static constexpr double SQUISH = 1.0 / 3.0;
};

template <>
struct Lattice<4> {
	static constexpr double STRETCH = -0.138196601125011;
	static constexpr double SQUISH = 0.309016994374947;
};

// Offsets are searched in -2..3 per axis: a kernel reaches at most sqrt(2)
// input units, which no lattice step beyond that covers.
const int OFFSET_MIN = -2;
const int OFFSET_SPAN = 6;

// Each cell is split into SUBCELLS^N boxes with a list of their own: the
// finer the split, the closer a list comes to the few points that really
// reach the box, at the cost of memory.
template <int N>
struct Split {
	static const int SUBCELLS = N == 2 ? 16 : (N == 3 ? 4 : 3);
	static const int BOXES = N == 2 ? 256 : (N == 3 ? 64 : 81);
	static const int SEARCHED = N == 2 ? 36 : (N == 3 ? 216 : 1296);
};

// The least squared input-space distance from the box [0, p_width]^N
// (lattice space) to the point p_o: a strictly convex quadratic over a box,
// which cyclic coordinate descent minimises exactly (to rounding). In input
// space |M r|² = |r|² + c * sum(r)² with M = I + squish * 11ᵀ, so each
// coordinate's step has a closed form.
template <int N>
double least_distance_squared(const double *p_o, double p_width, double p_c) {
	double s[N];
	for (int i = 0; i < N; i++) {
		s[i] = p_width * 0.5;
	}
	for (int iteration = 0; iteration < 1000; iteration++) {
		double moved = 0.0;
		for (int k = 0; k < N; k++) {
			double others = 0.0;
			for (int i = 0; i < N; i++) {
				if (i != k) {
					others += s[i] - p_o[i];
				}
			}
			double v = p_o[k] - p_c * others / (1.0 + p_c);
			v = v < 0.0 ? 0.0 : (v > p_width ? p_width : v);
			moved += std::fabs(v - s[k]);
			s[k] = v;
		}
		if (moved < 1e-15) {
			break;
		}
	}
	double sum = 0.0;
	double length_sq = 0.0;
	for (int i = 0; i < N; i++) {
		double r = s[i] - p_o[i];
		sum += r;
		length_sq += r * r;
	}
	return length_sq + p_c * sum * sum;
}

template <int N>
struct Candidates {
	struct Entry {
		// The offset's position in input space: offset + sum(offset) * squish.
		double shift[N];
		int offset[N];
	};
	// Box b's entries are entries[first[b]] up to entries[first[b + 1]].
	int first[Split<N>::BOXES + 1];
	Entry entries[Split<N>::BOXES * Split<N>::SEARCHED];

	static bool reaches(const int *p_offset, const int *p_box, double p_width, double p_c) {
		// The distance from box [a, a + w] to o is that from [0, w] to o - a.
		double shifted[N];
		for (int i = 0; i < N; i++) {
			shifted[i] = p_offset[i] - p_box[i] * p_width;
		}
		return least_distance_squared<N>(shifted, p_width, p_c) < KERNEL_RADIUS_SQUARED + 1e-9;
	}

	Candidates() {
		const double squish = Lattice<N>::SQUISH;
		const double c = 2.0 * squish + N * squish * squish;
		// The offsets that reach some point of the whole cell first, then
		// per box the ones among them that reach that box.
		int reach[Split<N>::SEARCHED][N];
		int reach_count = 0;
		const int origin[N] = {};
		for (int index = 0; index < Split<N>::SEARCHED; index++) {
			int rest = index;
			for (int i = 0; i < N; i++) {
				reach[reach_count][i] = OFFSET_MIN + rest % OFFSET_SPAN;
				rest /= OFFSET_SPAN;
			}
			if (reaches(reach[reach_count], origin, 1.0, c)) {
				reach_count++;
			}
		}
		int count = 0;
		const double width = 1.0 / Split<N>::SUBCELLS;
		for (int box = 0; box < Split<N>::BOXES; box++) {
			first[box] = count;
			int corner[N];
			int rest = box;
			for (int i = 0; i < N; i++) {
				corner[i] = rest % Split<N>::SUBCELLS;
				rest /= Split<N>::SUBCELLS;
			}
			for (int r = 0; r < reach_count; r++) {
				if (!reaches(reach[r], corner, width, c)) {
					continue;
				}
				int offset_sum = 0;
				for (int i = 0; i < N; i++) {
					offset_sum += reach[r][i];
				}
				for (int i = 0; i < N; i++) {
					entries[count].offset[i] = reach[r][i];
					entries[count].shift[i] = reach[r][i] + offset_sum * squish;
				}
				count++;
			}
		}
		first[Split<N>::BOXES] = count;
	}
};

template <int N>
const Candidates<N> &candidates() {
	// Built once, on first use, by whichever thread samples first.
	static const Candidates<N> *list = new Candidates<N>();
	return *list;
}

// The dot product of lattice point p's gradient with the offset d from it.
template <int N>
double extrapolate(const osn_context *p_ctx, const int *p, const double *d);

template <>
double extrapolate<2>(const osn_context *p_ctx, const int *p, const double *d) {
	int index = p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] & 0x0E;
	return GRADIENTS_2D[index] * d[0] + GRADIENTS_2D[index + 1] * d[1];
}

template <>
double extrapolate<3>(const osn_context *p_ctx, const int *p, const double *d) {
	int index = p_ctx->perm_grad_index_3d[(p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] + p[2]) & 0xFF];
	return GRADIENTS_3D[index] * d[0] + GRADIENTS_3D[index + 1] * d[1] + GRADIENTS_3D[index + 2] * d[2];
}

template <>
double extrapolate<4>(const osn_context *p_ctx, const int *p, const double *d) {
	const int8_t *g = gradients_4d();
	int index = p_ctx->perm[(p_ctx->perm[(p_ctx->perm[(p_ctx->perm[p[0] & 0xFF] + p[1]) & 0xFF] + p[2]) & 0xFF] + p[3]) & 0xFF] & 0xFC;
	return g[index] * d[0] + g[index + 1] * d[1] + g[index + 2] * d[2] + g[index + 3] * d[3];
}

template <int N>
double evaluate(const osn_context *p_ctx, const double *p_in) {
	const double stretch = Lattice<N>::STRETCH;
	const double squish = Lattice<N>::SQUISH;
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
	int box = 0;
	int box_stride = 1;
	for (int i = 0; i < N; i++) {
		double stretched = p_in[i] + stretch_offset;
		// Inputs are within COORDINATE_LIMIT, so truncation then a step down
		// for negatives is floor, without a library call.
		int truncated = int(stretched);
		cell[i] = stretched < truncated ? truncated - 1 : truncated;
		double floor_value = cell[i];
		cell_sum += cell[i];
		int sub = int((stretched - floor_value) * Split<N>::SUBCELLS);
		sub = sub >= Split<N>::SUBCELLS ? Split<N>::SUBCELLS - 1 : sub;
		box += sub * box_stride;
		box_stride *= Split<N>::SUBCELLS;
	}
	// Offset of the input from the cell's origin, in input space.
	const double squish_offset = cell_sum * squish;
	double d0[N];
	for (int i = 0; i < N; i++) {
		d0[i] = p_in[i] - (cell[i] + squish_offset);
	}

	const Candidates<N> &list = candidates<N>();
	double value = 0.0;
	for (int c = list.first[box]; c < list.first[box + 1]; c++) {
		const typename Candidates<N>::Entry &entry = list.entries[c];
		double d[N];
		double attn = KERNEL_RADIUS_SQUARED;
		for (int i = 0; i < N; i++) {
			d[i] = d0[i] - entry.shift[i];
			attn -= d[i] * d[i];
		}
		// In 2D, where most listed points reach the input, without a branch:
		// whether one does is close to a coin toss, and a mispredicted branch
		// costs more than the gradient look-up of a point whose weight is
		// then zero. In 3D and 4D most listed points are out of reach.
		if (N == 2) {
			attn = attn > 0.0 ? attn : 0.0;
		} else if (attn <= 0.0) {
			continue;
		}
		int p[N];
		for (int i = 0; i < N; i++) {
			p[i] = cell[i] + entry.offset[i];
		}
		attn *= attn;
		value += attn * attn * extrapolate<N>(p_ctx, p, d);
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
