#pragma once

#include <cstdint>

// OpenSimplex noise in two, three and four dimensions: gradient noise on a
// stretched hypercubic lattice, each lattice point adding a radially fading
// kernel, so it has no visible axis-aligned artefacts and costs little more in
// four dimensions than simplex noise. Values lie in about -1 to 1, depend only
// on the context and the coordinates, and are continuous.
//
// A context is fixed-size state the caller owns (the noise resource holds six
// of them by value); seeding fills it in place and allocates nothing.
struct osn_context {
	// A permutation of 0-255 drawn from the seed.
	int16_t perm[256];
	// Per permutation entry, the first component's index of a 3D gradient.
	int16_t perm_grad_index_3d[256];
};

// Fills the context for the seed, deterministically. Returns 0.
int open_simplex_noise(int64_t p_seed, osn_context *r_context);
double open_simplex_noise2(const osn_context *p_context, double p_x, double p_y);
double open_simplex_noise3(const osn_context *p_context, double p_x, double p_y, double p_z);
double open_simplex_noise4(const osn_context *p_context, double p_x, double p_y, double p_z, double p_w);
