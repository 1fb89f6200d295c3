#pragma once

#include "scene/3d/spatial.h"
#include "scene/resources/navigation_mesh.h"

class MeshInstance;
class Navigation;

// Places a navigation mesh in the space of the nearest Navigation above it
// (found on entering the tree, through Spatial parents only): it is
// registered there, under this node's transform relative to that space,
// while the node is in the tree and enabled, and follows this node's moves.
class NavigationMeshInstance : public Spatial {
	TDCLASS(NavigationMeshInstance, Spatial);

	bool enabled = true;
	int nav_id = -1;
	Navigation *navigation = nullptr;
	Ref<NavigationMesh> navmesh;
	// The outline drawn in the tree's debug colours; this run-time's tree
	// never asks for it, so the slot stays empty.
	MeshInstance *debug_view = nullptr;

	void _register();
	void _unregister();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }

	void set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh);
	Ref<NavigationMesh> get_navigation_mesh() const { return navmesh; }

	// For tests and tools: the id of the current registration, -1 for none.
	int get_nav_id() const { return nav_id; }

	String get_configuration_warning() const override { return String(); }

	NavigationMeshInstance();
};
