#include "scene/resources/material.h"

#include "core/error_macros.h"
#include "servers/visual_server.h"

RID SpatialMaterial::get_material_rid_for_2d(bool p_shaded, bool p_transparent, bool p_double_sided, bool p_cut_alpha, bool p_opaque_prepass) {
	// One per combination of the five switches. Tests and tools replace the
	// server; materials of a server that is gone are not freed, only
	// forgotten.
	static RID materials[32];
	static DodazoRuzudu *made_on = nullptr;
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (made_on != vs) {
		for (RID &rid : materials) {
			rid = RID();
		}
		made_on = vs;
	}
	const int index = int(p_shaded) | int(p_transparent) << 1 | int(p_double_sided) << 2 | int(p_cut_alpha) << 3 | int(p_opaque_prepass) << 4;
	if (!materials[index].is_valid()) {
		// The texture of each drawn chunk times its vertex colour.
		String modes = p_shaded ? "" : "unshaded, ";
		modes += p_double_sided ? "cull_disabled" : "cull_back";
		modes += p_opaque_prepass ? ", depth_draw_alpha_prepass" : ", depth_draw_opaque";
		String code = "shader_type spatial;\nrender_mode " + modes + ";\n";
		code += "uniform sampler2D texture_albedo : hint_albedo;\n";
		code += "void fragment() {\n\tvec4 albedo_tex = texture(texture_albedo, UV);\n\tALBEDO = COLOR.rgb * albedo_tex.rgb;\n";
		if (p_transparent) {
			code += "\tALPHA = COLOR.a * albedo_tex.a;\n";
		}
		if (p_cut_alpha) {
			code += "\tALPHA_SCISSOR = 0.5;\n";
		}
		code += "}\n";
		const RID shader = vs->shader_create();
		vs->shader_set_code(shader, code);
		materials[index] = vs->material_create();
		vs->material_set_shader(materials[index], shader);
	}
	return materials[index];
}

void SpatialMaterial::set_flag(Flags p_flag, bool p_enabled) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	if (p_enabled) {
		flags |= 1u << p_flag;
	} else {
		flags &= ~(1u << p_flag);
	}
}

bool SpatialMaterial::get_flag(Flags p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags & (1u << p_flag);
}

void SpatialMaterial::set_feature(Feature p_feature, bool p_enabled) {
	FAIL_INDEX(p_feature, FEATURE_MAX);
	if (p_enabled) {
		features |= 1u << p_feature;
	} else {
		features &= ~(1u << p_feature);
	}
}

bool SpatialMaterial::get_feature(Feature p_feature) const {
	FAIL_INDEX_V(p_feature, FEATURE_MAX, false);
	return features & (1u << p_feature);
}
