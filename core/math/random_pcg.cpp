/*
 * Builds and reseeds the generator; the increment is set before seeding steps it.
 */
#include "core/math/random_pcg.h"

#include "core/os/os.h"

RandomPCG::RandomPCG(uint64_t p_seed, uint64_t p_inc) {
	pcg.inc = p_inc;
	seed(p_seed);
}

void RandomPCG::randomize() {
	seed(OS::get_singleton()->get_ticks_usec() * pcg.state + DEFAULT_INC);
}
