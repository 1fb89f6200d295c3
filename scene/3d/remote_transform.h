#pragma once

#include "scene/3d/spatial.h"

// Pushes its own transform (position, rotation and scale, each optional, in
// global or local coordinates) onto another Spatial named by a path, so that
// node follows it without being its child.
//
// The target is held by instance id and looked up on each push: a freed
// target simply stops being found.
class RemoteTransform : public Spatial {
	TDCLASS(RemoteTransform, Spatial);

	NodePath remote_node;
	ObjectID cache = 0;
	bool use_global_coordinates = true;
	bool update_remote_position = true;
	bool update_remote_rotation = true;
	bool update_remote_scale = true;

	void _update_cache();
	bool _leads_back(const Node *p_node) const;
	void _update_remote();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_remote_node(const NodePath &p_remote_node);
	NodePath get_remote_node() const { return remote_node; }
	void set_use_global_coordinates(bool p_enable);
	bool get_use_global_coordinates() const { return use_global_coordinates; }
	void set_update_position(bool p_update);
	bool get_update_position() const { return update_remote_position; }
	void set_update_rotation(bool p_update);
	bool get_update_rotation() const { return update_remote_rotation; }
	void set_update_scale(bool p_update);
	bool get_update_scale() const { return update_remote_scale; }

	String get_configuration_warning() const override { return String(); }

	RemoteTransform();
};
