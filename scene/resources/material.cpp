#include "scene/resources/material.h"

#include "core/error_macros.h"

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
