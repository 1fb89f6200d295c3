#pragma once

#include "scene/3d/spatial.h"

// Hears 3D sound for its viewport in place of the viewport's camera while it
// is current.
// Least form: the current listener of a viewport and its transform.
class Listener : public Spatial {
	TDCLASS(Listener, Spatial);

	bool current = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void make_current();
	void clear_current();
	bool is_current() const { return current; }
};
