#pragma once

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "scene/3d/spatial.h"
#include "scene/resources/material.h"

// The base of every 3D node the rendering server draws or lights with. It
// owns one render instance for its whole life, forwards each setting the
// moment it is set, and sends the scene state from notifications: the
// scenario on entering a world, the world transform at the tree's flush of
// pending transforms (never from inside the call that moved the node), the
// visibility on a visibility change.
class VisualInstance : public Spatial {
	TDCLASS(VisualInstance, Spatial);
	TD_MOVED_IN_PARENT_HEED(VisualInstance, Object::MOVED_HEED_NONE);

	RID base;
	RID instance;
	uint32_t layers = 1;

	RID _get_visual_instance_rid() const { return instance; }
	void _update_visibility();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		LAYER_COUNT = 32, // One bit of the server's layer mask each.
	};

	// The local box of what is drawn.
	virtual AABB get_aabb() const = 0;
	// The local triangles of what is drawn; the flag bits say which kind of
	// faces the caller wants, and each subclass decides which it answers.
	virtual PoolVector<Face3> get_faces(uint32_t p_usage_flags) const = 0;
	// get_aabb() carried by the global transform.
	virtual AABB get_transformed_aabb() const;

	// What the instance draws; not owned (the resource that made it frees it).
	void set_base(const RID &p_base);
	RID get_base() const { return base; }
	RID get_instance() const { return instance; }

	void set_layer_mask(uint32_t p_mask);
	uint32_t get_layer_mask() const { return layers; }
	void set_layer_mask_bit(int p_layer, bool p_enable);
	bool get_layer_mask_bit(int p_layer) const;

	VisualInstance();
	~VisualInstance();
};

// Drawn geometry: a material over every surface, shadow casting, draw
// ranges, an extra culling margin and the two instance flags. The defaults
// are those of a new render instance, so nothing is sent at construction.
class GeometryInstance : public VisualInstance {
	TDCLASS(GeometryInstance, VisualInstance);

public:
	enum Flags : int {
		FLAG_USE_BAKED_LIGHT,
		FLAG_DRAW_NEXT_FRAME_IF_VISIBLE,
		FLAG_MAX,
	};

	enum ShadowCastingSetting : int {
		SHADOW_CASTING_SETTING_OFF,
		SHADOW_CASTING_SETTING_ON,
		SHADOW_CASTING_SETTING_DOUBLE_SIDED,
		SHADOW_CASTING_SETTING_SHADOWS_ONLY,
	};

private:
	bool flags[FLAG_MAX] = {};
	ShadowCastingSetting shadow_casting_setting = SHADOW_CASTING_SETTING_ON;
	Ref<Material> material_override;
	float lod_min_distance = 0;
	float lod_max_distance = 0;
	float lod_min_hysteresis = 0;
	float lod_max_hysteresis = 0;
	float extra_cull_margin = 0;

	void _send_draw_range();

protected:
	static void _bind_methods();

public:
	void set_material_override(const Ref<Material> &p_material);
	Ref<Material> get_material_override() const;

	void set_flag(Flags p_flag, bool p_value);
	bool get_flag(Flags p_flag) const;

	void set_cast_shadows_setting(ShadowCastingSetting p_setting);
	ShadowCastingSetting get_cast_shadows_setting() const { return shadow_casting_setting; }

	void set_lod_min_distance(float p_dist);
	float get_lod_min_distance() const { return lod_min_distance; }
	void set_lod_max_distance(float p_dist);
	float get_lod_max_distance() const { return lod_max_distance; }
	void set_lod_min_hysteresis(float p_dist);
	float get_lod_min_hysteresis() const { return lod_min_hysteresis; }
	void set_lod_max_hysteresis(float p_dist);
	float get_lod_max_hysteresis() const { return lod_max_hysteresis; }

	// Never negative.
	void set_extra_cull_margin(float p_margin);
	float get_extra_cull_margin() const { return extra_cull_margin; }

	GeometryInstance();
	~GeometryInstance();
};
