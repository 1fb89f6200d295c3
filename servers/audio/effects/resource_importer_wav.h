#pragma once

#include "core/pool_vector.h"
#include "core/vector.h"

// The sample encoders the record effect shares with a WAV importer. The
// importer itself is an editor tool and not part of the run-time; only its
// IMA-ADPCM encoder lives here.
class ResourceImporterWAV {
public:
	// IMA/DVI ADPCM of one channel of floats (scaled by 32,767): a 4-byte
	// header of zeros, then two samples a byte, low nibble first; an odd
	// count gets one silent sample.
	static void _compress_ima_adpcm(const Vector<float> &p_data, PoolVector<uint8_t> &r_out);
};
