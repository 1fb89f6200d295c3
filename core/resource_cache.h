#pragma once

class RWLock;

// The resources alive under their paths. So far only its life at start-up
// and shutdown; the cache itself joins with the resource system.
class ResourceCache {
	static RWLock *lock;

public:
	// Creates the cache's lock.
	static void setup();
	// Empties the cache and frees its lock.
	static void clear();
};
