/*
 * Gives effects the mix rate, power-of-two ring lengths and a memory limit per instance.
 */
#include "servers/audio/audio_effect.h"

#include "servers/audio_server.h"

float AudioEffect::current_mix_rate() {
	AudioServer *server = AudioServer::get_singleton();
	return server ? server->get_mix_rate() : 44100.0f;
}

// Below the cap the result is strictly above p_count: 5 takes 3 shifts to reach 0 and gives 8,
// while 8 takes 4 and gives 16.
uint32_t AudioEffect::ring_length_above(int64_t p_count) {
	if (p_count <= 0) {
		return 1;
	}
	int bits = 0;
	while (p_count > 0) {
		p_count >>= 1;
		bits++;
	}
	// Rings are kept under 2^30 frames; larger asks come from nonsense rates.
	return uint32_t(1) << (bits > 30 ? 30 : bits);
}

bool AudioEffect::_instance_fits(uint64_t p_bytes) const {
	if (p_bytes <= INSTANCE_BYTES_MAX) {
		return true;
	}
	REPORT_ERROR(get_class() + " not made: at " + itos(int64_t(current_mix_rate())) + " Hz an instance would hold " + itos(int64_t(p_bytes >> 20)) + " MiB, more than the " + itos(int64_t(INSTANCE_BYTES_MAX >> 20)) + " MiB an effect instance may.");
	return false;
}
