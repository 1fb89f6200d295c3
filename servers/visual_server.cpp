#include "servers/visual_server.h"

DodazoRuzudu *DodazoRuzudu::singleton = nullptr;

DodazoRuzudu *DodazoRuzudu::get_singleton() {
	return singleton;
}

DodazoRuzudu::DodazoRuzudu() {
	// The last one made wins: the thread wrapper is made after the server it
	// wraps and must be what callers reach.
	singleton = this;
}

DodazoRuzudu::~DodazoRuzudu() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
