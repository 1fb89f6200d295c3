#include "platform/sailfish/qt_surface_extension.h"

#include <wayland-client-protocol.h>

// Every message is listed with its signature, events included: the client
// library checks each incoming event against these tables, and an event it
// cannot parse would end the connection.
static const struct wl_interface *qt_surface_extension_types[] = {
	nullptr,
	nullptr,
	&qt_extended_surface_interface,
	&wl_surface_interface,
};

static const struct wl_message qt_surface_extension_requests[] = {
	{ "get_extended_surface", "no", qt_surface_extension_types + 2 },
};

const struct wl_interface qt_surface_extension_interface = {
	"qt_surface_extension", 1, 1, qt_surface_extension_requests, 0, nullptr
};

static const struct wl_message qt_extended_surface_requests[] = {
	{ "update_generic_property", "sa", qt_surface_extension_types + 0 },
	{ "set_content_orientation", "i", qt_surface_extension_types + 0 },
	{ "set_window_flags", "i", qt_surface_extension_types + 0 },
	{ "raise", "", qt_surface_extension_types + 0 },
	{ "lower", "", qt_surface_extension_types + 0 },
};

static const struct wl_message qt_extended_surface_events[] = {
	{ "onscreen_visibility", "i", qt_surface_extension_types + 0 },
	{ "set_generic_property", "sa", qt_surface_extension_types + 0 },
	{ "close", "", qt_surface_extension_types + 0 },
};

const struct wl_interface qt_extended_surface_interface = {
	"qt_extended_surface", 1, 5, qt_extended_surface_requests, 3, qt_extended_surface_events
};
