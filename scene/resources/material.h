#pragma once

#include "core/color.h"
#include "core/resource.h"

// How a surface is drawn.
//
// Least form: the resource types and the few settings of the standard 3D
// material that the scene tree's debug materials set. Shaders and the
// remaining parameters join with the material system.
class Material : public Resource {
	TDCLASS(Material, Resource);

protected:
	static void _bind_methods() {}
};

class SpatialMaterial : public Material {
	TDCLASS(SpatialMaterial, Material);

public:
	enum Flags {
		FLAG_UNSHADED,
		FLAG_USE_VERTEX_LIGHTING,
		FLAG_DISABLE_DEPTH_TEST,
		FLAG_ALBEDO_FROM_VERTEX_COLOR,
		FLAG_SRGB_VERTEX_COLOR,
		FLAG_MAX = 32,
	};

	enum Feature {
		FEATURE_TRANSPARENT,
		FEATURE_MAX = 32,
	};

private:
	uint32_t flags = 0;
	uint32_t features = 0;
	Color albedo = Color(1, 1, 1, 1);

protected:
	static void _bind_methods() {}

public:
	void set_flag(Flags p_flag, bool p_enabled);
	bool get_flag(Flags p_flag) const;
	void set_feature(Feature p_feature, bool p_enabled);
	bool get_feature(Feature p_feature) const;
	void set_albedo(const Color &p_albedo) { albedo = p_albedo; }
	Color get_albedo() const { return albedo; }

	// The server material shared by every 3D sprite with this combination
	// of switches, made on first use and kept while its server lives: the
	// chunk's texture times the vertex colour.
	static RID get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass);
};
