#pragma once

#include "scene/3d/visual_instance.h"
#include "servers/visual_server.h"

// The base of the three 3D lights. It owns one server light of the type its
// subclass gives, made the base of the render instance directly (so
// get_base() stays empty), and mirrors every setting to it the moment it
// changes. The bake mode and the editor-only flag never reach the server
// light: the first is for the lightmap baker, the second hides the light at
// run time.
class Light : public VisualInstance {
	TDCLASS(Light, VisualInstance);
	TD_MOVED_IN_PARENT_HEED(Light, Object::MOVED_HEED_NONE);

public:
	enum Param : int {
		PARAM_ENERGY,
		PARAM_INDIRECT_ENERGY,
		PARAM_SPECULAR,
		PARAM_RANGE,
		PARAM_ATTENUATION,
		PARAM_SPOT_ANGLE,
		PARAM_SPOT_ATTENUATION,
		PARAM_CONTACT_SHADOW_SIZE,
		PARAM_SHADOW_MAX_DISTANCE,
		PARAM_SHADOW_SPLIT_1_OFFSET,
		PARAM_SHADOW_SPLIT_2_OFFSET,
		PARAM_SHADOW_SPLIT_3_OFFSET,
		PARAM_SHADOW_NORMAL_BIAS,
		PARAM_SHADOW_BIAS,
		PARAM_SHADOW_BIAS_SPLIT_SCALE,
		PARAM_MAX,
	};

	enum BakeMode : int {
		BAKE_DISABLED,
		BAKE_INDIRECT,
		BAKE_ALL,
	};

private:
	Color color;
	// The split-scale start value is the directional light's; omni and spot
	// lights neither store nor send one, so their copy starts there too.
	float param[PARAM_MAX] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f };
	Color shadow_color;
	bool shadow = false;
	bool negative = false;
	bool reverse_cull = false;
	uint32_t cull_mask = 0;
	DodazoRuzudu::LightType type = DodazoRuzudu::LIGHT_DIRECTIONAL;
	bool editor_only = false;
	BakeMode bake_mode = BAKE_INDIRECT;

	void _update_visibility();

protected:
	RID light;

	bool _can_gizmo_scale() const { return false; }
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();

	explicit Light(DodazoRuzudu::LightType p_type);

public:
	DodazoRuzudu::LightType get_light_type() const { return type; }

	void set_editor_only(bool p_editor_only);
	bool is_editor_only() const { return editor_only; }

	void set_param(Param p_param, float p_value);
	float get_param(Param p_param) const;

	void set_shadow(bool p_enable);
	bool has_shadow() const { return shadow; }
	void set_negative(bool p_enable);
	bool is_negative() const { return negative; }
	void set_cull_mask(uint32_t p_cull_mask);
	uint32_t get_cull_mask() const { return cull_mask; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_shadow_color(const Color &p_shadow_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_reverse_cull_face(bool p_enable);
	bool get_shadow_reverse_cull_face() const { return reverse_cull; }
	void set_bake_mode(BakeMode p_mode) { bake_mode = p_mode; }
	BakeMode get_bake_mode() const { return bake_mode; }

	AABB get_aabb() const override;
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }

	// Reached only by engine code: the class is virtual for scripts and scenes.
	Light();
	~Light();
};

class DirectionalLight : public Light {
	TDCLASS(DirectionalLight, Light);

public:
	enum ShadowMode : int {
		SHADOW_ORTHOGONAL,
		SHADOW_PARALLEL_2_SPLITS,
		SHADOW_PARALLEL_4_SPLITS,
	};

	enum ShadowDepthRange : int {
		SHADOW_DEPTH_RANGE_STABLE,
		SHADOW_DEPTH_RANGE_OPTIMIZED,
	};

private:
	bool blend_splits = false;
	ShadowMode shadow_mode = SHADOW_PARALLEL_4_SPLITS;
	ShadowDepthRange shadow_depth_range = SHADOW_DEPTH_RANGE_STABLE;

protected:
	static void _bind_methods();

public:
	void set_shadow_mode(ShadowMode p_mode);
	ShadowMode get_shadow_mode() const { return shadow_mode; }
	void set_shadow_depth_range(ShadowDepthRange p_range);
	ShadowDepthRange get_shadow_depth_range() const { return shadow_depth_range; }
	void set_blend_splits(bool p_enable);
	bool is_blend_splits_enabled() const { return blend_splits; }

	DirectionalLight();
};

class OmniLight : public Light {
	TDCLASS(OmniLight, Light);

public:
	enum ShadowMode : int {
		SHADOW_DUAL_PARABOLOID,
		SHADOW_CUBE,
	};

	enum ShadowDetail : int {
		SHADOW_DETAIL_VERTICAL,
		SHADOW_DETAIL_HORIZONTAL,
	};

private:
	ShadowMode shadow_mode = SHADOW_CUBE;
	ShadowDetail shadow_detail = SHADOW_DETAIL_HORIZONTAL;

protected:
	static void _bind_methods();

public:
	void set_shadow_mode(ShadowMode p_mode);
	ShadowMode get_shadow_mode() const { return shadow_mode; }
	void set_shadow_detail(ShadowDetail p_detail);
	ShadowDetail get_shadow_detail() const { return shadow_detail; }

	OmniLight();
};

class SpotLight : public Light {
	TDCLASS(SpotLight, Light);

protected:
	static void _bind_methods();

public:
	SpotLight() :
			Light(DodazoRuzudu::LIGHT_SPOT) {}
};
