/*
 * Starts the count at zero, so the first constraint gets id 1.
 */
#include "servers/physics_2d/constraint_2d_sw.h"

std::atomic<uint64_t> Constraint2DSW::creation_counter(0);
