/*
 * Defines the shared hook, constant-initialized to null before any dynamic initializer runs.
 */
#include "core/os/pause_points.h"

std::atomic<PausePoints::Hook> PausePoints::hook{ nullptr };
