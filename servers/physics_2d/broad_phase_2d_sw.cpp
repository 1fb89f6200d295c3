/*
 * Defines the factory pointer every space shares, null until it is set.
 */
#include "servers/physics_2d/broad_phase_2d_sw.h"

BroadPhase2DSW::CreateFunction BroadPhase2DSW::create_func = nullptr;
