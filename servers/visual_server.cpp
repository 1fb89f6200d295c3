#include "servers/visual_server.h"

#include "core/image.h"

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

void DodazoRuzudu::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	set_default_clear_color(p_color);
	draw(true, 0.0);
}
