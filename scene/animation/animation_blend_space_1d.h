#pragma once

#include "scene/animation/animation_node.h"

// Up to 64 graphs placed on a line; each step blends the two that bracket
// the "blend_position" parameter, linearly by distance. The points keep
// fixed slot names "0" to "63", so a point's parameters stay where they are
// while others move between slots only through insertion and removal.
// Saved through the indexed "blend_point_N/node" and "blend_point_N/pos"
// properties.
class AnimationNodeBlendSpace1D : public AnimationRootNode {
	TDCLASS(AnimationNodeBlendSpace1D, AnimationRootNode);

public:
	enum {
		MAX_BLEND_POINTS = 64
	};

private:
	struct BlendPoint {
		StringName name;
		Ref<AnimationRootNode> node;
		float position = 0;
	};

	BlendPoint blend_points[MAX_BLEND_POINTS];
	int blend_points_used = 0;

	float max_space = 1;
	float min_space = -1;
	float snap = 0.1;
	String value_label = "value";

	StringName blend_position = "blend_position";

	void _add_blend_point(int p_index, const Ref<AnimationRootNode> &p_node);
	void _tree_changed();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void get_child_nodes(List<ChildNode> *r_child_nodes) override;

	void add_blend_point(const Ref<AnimationRootNode> &p_node, float p_position, int p_at_index = -1);
	void set_blend_point_position(int p_point, float p_position);
	void set_blend_point_node(int p_point, const Ref<AnimationRootNode> &p_node);

	float get_blend_point_position(int p_point) const;
	Ref<AnimationRootNode> get_blend_point_node(int p_point) const;
	void remove_blend_point(int p_point);
	int get_blend_point_count() const;

	void set_min_space(float p_min);
	float get_min_space() const;

	void set_max_space(float p_max);
	float get_max_space() const;

	void set_snap(float p_snap);
	float get_snap() const;

	void set_value_label(const String &p_label);
	String get_value_label() const;

	float process(float p_time, bool p_seek) override;
	String get_caption() const override;

	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	AnimationNodeBlendSpace1D();
	~AnimationNodeBlendSpace1D();
};
