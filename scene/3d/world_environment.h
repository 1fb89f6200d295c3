#pragma once

#include "scene/main/node.h"

class Environment;

// Gives the world of its viewport a rendering environment while it is in
// the tree, and takes it out again on leaving. A world has one slot: a
// second node in the same world takes it over with a warning, and the first
// one leaving then changes nothing. The world is looked up each time, never
// kept.
class WorldEnvironment : public Node {
	TDCLASS(WorldEnvironment, Node);

	Ref<Environment> environment;
	// Between the world's entry and exit: the tree's handlers of a node's
	// last exit steps find it still inside after its exit.
	bool in_world = false;

	void _install();
	void _uninstall();
	String _group_name() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const;

	String get_configuration_warning() const override { return String(); }

	WorldEnvironment();
	~WorldEnvironment();
};
