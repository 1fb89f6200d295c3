#pragma once

// The resource cache and loader table, set up once for every benchmark that
// loads resources (setting them up twice is refused).

#include "core/io/resource_loader.h"
#include "core/resource_cache.h"

inline void bench_ensure_resource_system() {
	static bool done = false;
	if (!done) {
		ResourceCache::setup();
		ResourceLoader::initialize();
		done = true;
	}
}
