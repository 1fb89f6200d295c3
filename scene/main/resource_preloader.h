#pragma once

#include "core/map.h"
#include "core/resource.h"
#include "scene/main/node.h"

// A node that keeps resources under names, so that a scene carries the
// resources its scripts fetch by name; they are saved with the scene through
// the property "resources".
class ResourcePreloader : public Node {
	TDCLASS(ResourcePreloader, Node);

	// Ordered by the names' identity, not their text; every value is set.
	Map<StringName, Ref<Resource>> resources;

	void _set_resources(const Array &p_data);
	// The names in text order, then the resources in the same order.
	Array _get_resources() const;
	PoolVector<String> _get_resource_list() const;

protected:
	static void _bind_methods();

public:
	// A taken name gets the first free "<name> <n>", n from 2.
	void add_resource(const StringName &p_name, const Ref<Resource> &p_resource);
	void remove_resource(const StringName &p_name);
	void rename_resource(const StringName &p_from_name, const StringName &p_to_name);
	bool has_resource(const StringName &p_name) const;
	Ref<Resource> get_resource(const StringName &p_name) const;

	void get_resource_list(List<StringName> *p_list);

	ResourcePreloader();
};
