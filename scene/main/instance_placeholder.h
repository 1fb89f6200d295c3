#pragma once

#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"

// Stands where a sub-scene is to be instanced later, on demand. Keeps the
// property values the scene gave it, in arrival order, and hands them to the
// instanced scene.
class InstancePlaceholder : public Node {
	TDCLASS(InstancePlaceholder, Node);

	String path;
	struct PropSet {
		StringName name;
		Variant value;
	};
	List<PropSet> stored_values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	void set_instance_path(const String &p_name);
	String get_instance_path() const;

	Dictionary get_stored_values(bool p_with_order = false);
	// The value of the given set of a name, counting from 0 in arrival order
	// (a name set twice is listed twice); false when there is no such set.
	bool get_stored_value(const StringName &p_name, int p_occurrence, Variant &r_value) const;

	Node *create_instance(bool p_replace = false, const Ref<PackedScene> &p_custom_scene = Ref<PackedScene>());
	void replace_by_instance(const Ref<PackedScene> &p_custom_scene = Ref<PackedScene>());

	InstancePlaceholder();
};
