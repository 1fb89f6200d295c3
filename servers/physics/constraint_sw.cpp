/*
 * Defines the process-wide counter behind creation order; the first constraint gets 1.
 */
#include "servers/physics/constraint_sw.h"

std::atomic<uint64_t> ConstraintSW::creation_counter{ 0 };
