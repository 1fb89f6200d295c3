#pragma once

#include "scene/3d/spatial.h"

// Hears 3D sound for its viewport in place of the viewport's camera while it
// is current. Listeners register with the viewport of the world they enter;
// the first one of a viewport becomes current by itself.
// Its one stored property, "current", is served by its own property hooks.
class Listener : public Spatial {
	TDCLASS(Listener, Spatial);

	// Wanted current: kept while outside the tree.
	bool current = false;

	void _update_listener();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	bool _can_gizmo_scale() const { return false; }
	virtual void _request_listener_update() { _update_listener(); }
	void _notification(int p_what);
	static void _bind_methods();

public:
	void make_current();
	void clear_current();
	bool is_current() const;
	// The global transform, orthonormalized: what sound is heard from.
	virtual Transform get_listener_transform() const;

	Listener();
};
