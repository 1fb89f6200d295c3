#pragma once

// The two interfaces of the compositor's surface extension that the screen
// orientation uses, written out by hand since no system package ships them:
// qt_surface_extension makes a qt_extended_surface for a wl_surface, and that
// takes the content orientation of the surface (its request 1).

#include <wayland-client-core.h>

extern const struct wl_interface qt_surface_extension_interface;
extern const struct wl_interface qt_extended_surface_interface;

enum {
	QT_SURFACE_EXTENSION_GET_EXTENDED_SURFACE = 0,
	QT_EXTENDED_SURFACE_SET_CONTENT_ORIENTATION = 1,
};

// The orientation values of set_content_orientation.
enum {
	QT_EXTENDED_SURFACE_ORIENTATION_PORTRAIT = 1,
	QT_EXTENDED_SURFACE_ORIENTATION_LANDSCAPE = 2,
	QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_PORTRAIT = 4,
	QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_LANDSCAPE = 8,
};
