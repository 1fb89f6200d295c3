/*
 * Encodes float samples as 4-bit IMA ADPCM, each nibble holding the quantised difference from a
 * running prediction, with a step size that adapts to the signal.
 */
#include "servers/audio/effects/resource_importer_wav.h"

static const int16_t IMA_STEP_TABLE[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};

// Indexed by the whole nibble; the halves match because the sign bit does not affect the step.
// Small differences shrink the step, large ones grow it.
static const int8_t IMA_INDEX_TABLE[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

// The header's bytes: a 16-bit predictor, a step index and a reserved byte.
static const int IMA_HEADER_BYTES = 4;

void ResourceImporterWAV::_compress_ima_adpcm(const Vector<float> &p_data, PoolVector<uint8_t> &r_out) {
	int datalen = p_data.size();
	int datamax = datalen;
	// Two samples share a byte, so 5 samples are padded to 6 and take 3 bytes plus the header.
	if (datalen & 1) {
		datalen++;
	}

	FAIL_IF(r_out.resize(datalen / 2 + IMA_HEADER_BYTES) != OK);
	PoolVector<uint8_t>::Write w = r_out.write();

	int prev = 0;
	int step_idx = 0;
	// The zeros match the encoder's starting state: predictor 0 and step index 0.
	for (int i = 0; i < IMA_HEADER_BYTES; i++) {
		w[i] = 0;
	}

	const float *in = p_data.ptr();
	uint8_t *out = &w[IMA_HEADER_BYTES];

	for (int i = 0; i < datalen; i++) {
		int xm_sample;
		if (i >= datamax) {
			xm_sample = 0;
		} else {
			// Clamped as a float first: a NaN is silence, and no value
			// converts outside 16 bits.
			float scaled = in[i] * 32767.0f;
			if (!(scaled >= -32768.0f)) {
				scaled = scaled != scaled ? 0.0f : -32768.0f;
			} else if (scaled > 32767.0f) {
				scaled = 32767.0f;
			}
			xm_sample = int(scaled);
		}

		int diff = xm_sample - prev;
		uint8_t nibble = 0;
		int step = IMA_STEP_TABLE[step_idx];
		int vpdiff = step >> 3;
		if (diff < 0) {
			nibble = 8;
			diff = -diff;
		}
		// A difference of 20 at step 7 takes 7, then 3, then 1: nibble 7, vpdiff 11.
		for (int mask = 4; mask; mask >>= 1) {
			if (diff >= step) {
				diff -= step;
				nibble |= mask;
				vpdiff += step;
			}
			step >>= 1;
		}

		// Tracks what a decoder will rebuild rather than the input, so quantisation errors do not
		// pile up.
		if (nibble & 8) {
			prev -= vpdiff;
		} else {
			prev += vpdiff;
		}
		prev = prev < -32768 ? -32768 : (prev > 32767 ? 32767 : prev);

		step_idx += IMA_INDEX_TABLE[nibble];
		step_idx = step_idx < 0 ? 0 : (step_idx > 88 ? 88 : step_idx);

		// The low nibble is assigned, clearing the byte's old content; the high one must then be
		// OR-ed in.
		if (i & 1) {
			*out |= nibble << 4;
			out++;
		} else {
			*out = nibble;
		}
	}
}
