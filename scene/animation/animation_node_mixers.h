#pragma once

#include "scene/animation/animation_node.h"

// The mixing and time nodes of a blend tree: Add2 and Add3 lay inputs on a
// base, Blend2 and Blend3 cross-fade, TimeScale multiplies the step and
// TimeSeek makes its input jump once. None keeps play state of its own; each
// reads its one parameter from the tree every step. The four mixers have
// the `sync` flag, which keeps muted inputs advancing (no optimisation of
// zero weights).

class AnimationNodeAdd2 : public AnimationNode {
	TDCLASS(AnimationNodeAdd2, AnimationNode);

private:
	bool sync = false;
	StringName amount_name;

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }
	String get_caption() const override;
	float process(float p_time, bool p_seek) override;
	AnimationNodeAdd2();
	bool has_filter() const override;
};

class AnimationNodeAdd3 : public AnimationNode {
	TDCLASS(AnimationNodeAdd3, AnimationNode);

private:
	bool sync = false;
	StringName amount_name;

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }
	String get_caption() const override;
	float process(float p_time, bool p_seek) override;
	AnimationNodeAdd3();
	bool has_filter() const override;
};

class AnimationNodeBlend2 : public AnimationNode {
	TDCLASS(AnimationNodeBlend2, AnimationNode);

private:
	bool sync = false;
	StringName amount_name;

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }
	String get_caption() const override;
	float process(float p_time, bool p_seek) override;
	AnimationNodeBlend2();
	bool has_filter() const override;
};

class AnimationNodeBlend3 : public AnimationNode {
	TDCLASS(AnimationNodeBlend3, AnimationNode);

private:
	bool sync = false;
	StringName amount_name;

protected:
	static void _bind_methods();

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;
	void set_use_sync(bool p_sync) { sync = p_sync; }
	bool is_using_sync() const { return sync; }
	String get_caption() const override;
	float process(float p_time, bool p_seek) override;
	AnimationNodeBlend3();
};

class AnimationNodeTimeScale : public AnimationNode {
	TDCLASS(AnimationNodeTimeScale, AnimationNode);

	StringName scale = "scale";

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;

	String get_caption() const override;
	float process(float p_time, bool p_seek) override;

	AnimationNodeTimeScale();
};

// A target of 0 or more written to "seek_position" is consumed by the next
// step that is not itself a seek, then reset to -1.
class AnimationNodeTimeSeek : public AnimationNode {
	TDCLASS(AnimationNodeTimeSeek, AnimationNode);

	StringName seek_pos = "seek_position";

public:
	void get_parameter_list(List<PropertyInfo> *r_list) const override;
	Variant get_parameter_default_value(const StringName &p_parameter) const override;

	String get_caption() const override;
	float process(float p_time, bool p_seek) override;

	AnimationNodeTimeSeek();
};
