#pragma once

#include "scene/3d/spatial.h"

// Hears 3D sound for its viewport in place of the viewport's camera while it
// is current. Listeners register with the viewport of the world they enter;
// the first one of a viewport becomes current by itself.
// Least form: the current listener of a viewport and its transform.
class Listener : public Spatial {
	TDCLASS(Listener, Spatial);

	// Wanted current: kept while outside the tree.
	bool current = false;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void make_current();
	void clear_current();
	bool is_current() const;
};
