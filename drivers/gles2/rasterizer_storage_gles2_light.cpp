// Lights, reflection probes and lightmap captures of the GLES2 storage.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "core/math/finite.h"
#include "core/math/math_funcs.h"

/* Lights */

RID RasterizerStorageGLES2::light_create(DodazoRuzudu::LightType p_type) {
	Light *light = memnew(Light);
	light->type = p_type;
	light->param[DodazoRuzudu::LIGHT_PARAM_ENERGY] = 1.0;
	light->param[1] = 1.0; // Indirect energy.
	light->param[DodazoRuzudu::LIGHT_PARAM_SPECULAR] = 0.5;
	light->param[DodazoRuzudu::LIGHT_PARAM_RANGE] = 1.0;
	light->param[DodazoRuzudu::LIGHT_PARAM_ATTENUATION] = 1.0;
	light->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE] = 45;
	light->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ATTENUATION] = 1.0;
	light->param[DodazoRuzudu::LIGHT_PARAM_CONTACT_SHADOW_SIZE] = 45;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_MAX_DISTANCE] = 0;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET] = 0.1;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET] = 0.3;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET] = 0.6;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_NORMAL_BIAS] = 0.1;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS] = 0.1;
	light->param[DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE] = 0.1;
	RID rid = light_owner.make_rid(light);
	return rid;
}

// Colours, parameters and probe settings that are no number are refused:
// they would reach the uniforms and bounds as they are.
void RasterizerStorageGLES2::light_set_color(RID p_light, const Color &p_color) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	FAIL_IF(!is_finite(p_color));
	light->color = p_color;
}

void RasterizerStorageGLES2::light_set_param(RID p_light, DodazoRuzudu::LightParam p_param, float p_value) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	FAIL_INDEX(p_param, DodazoRuzudu::LIGHT_PARAM_MAX);
	FAIL_IF(!is_finite(p_value));

	switch (p_param) {
		case DodazoRuzudu::LIGHT_PARAM_RANGE:
		case DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_MAX_DISTANCE:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_NORMAL_BIAS:
		case DodazoRuzudu::LIGHT_PARAM_SHADOW_BIAS: {
			light->version++;
			light->instance_change_notify(true, false);
		} break;
		default: {
		}
	}
	light->param[p_param] = p_value;
}

// The setters whose value changes the light's bounds or shadows.
#define LIGHT_SET_NOTIFY(m_field)      \
	Light *light = light_get(p_light); \
	FAIL_IF(!light);                   \
	light->m_field = p_value;          \
	light->version++;                  \
	light->instance_change_notify(true, false)

void RasterizerStorageGLES2::light_set_shadow(RID p_light, bool p_value) {
	LIGHT_SET_NOTIFY(shadow);
}

void RasterizerStorageGLES2::light_set_shadow_color(RID p_light, const Color &p_color) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	FAIL_IF(!is_finite(p_color));
	light->shadow_color = p_color;
}

void RasterizerStorageGLES2::light_set_projector(RID p_light, RID p_texture) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	light->projector = p_texture;
}

void RasterizerStorageGLES2::light_set_negative(RID p_light, bool p_enable) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	light->negative = p_enable;
}

void RasterizerStorageGLES2::light_set_cull_mask(RID p_light, uint32_t p_value) {
	LIGHT_SET_NOTIFY(cull_mask);
}

void RasterizerStorageGLES2::light_set_reverse_cull_face_mode(RID p_light, bool p_value) {
	LIGHT_SET_NOTIFY(reverse_cull);
}

void RasterizerStorageGLES2::light_omni_set_shadow_mode(RID p_light, DodazoRuzudu::LightOmniShadowMode p_value) {
	LIGHT_SET_NOTIFY(omni_shadow_mode);
}

void RasterizerStorageGLES2::light_omni_set_shadow_detail(RID p_light, DodazoRuzudu::LightOmniShadowDetail p_value) {
	LIGHT_SET_NOTIFY(omni_shadow_detail);
}

void RasterizerStorageGLES2::light_directional_set_shadow_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowMode p_value) {
	LIGHT_SET_NOTIFY(directional_shadow_mode);
}

void RasterizerStorageGLES2::light_directional_set_blend_splits(RID p_light, bool p_value) {
	LIGHT_SET_NOTIFY(directional_blend_splits);
}

#undef LIGHT_SET_NOTIFY

bool RasterizerStorageGLES2::light_directional_get_blend_splits(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, false);
	return light->directional_blend_splits;
}

void RasterizerStorageGLES2::light_directional_set_shadow_depth_range_mode(RID p_light, DodazoRuzudu::LightDirectionalShadowDepthRangeMode p_range_mode) {
	Light *light = light_get(p_light);
	FAIL_IF(!light);
	light->directional_range_mode = p_range_mode;
}

DodazoRuzudu::LightDirectionalShadowDepthRangeMode RasterizerStorageGLES2::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
	return light->directional_range_mode;
}

DodazoRuzudu::LightDirectionalShadowMode RasterizerStorageGLES2::light_directional_get_shadow_mode(RID p_light) {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, DodazoRuzudu::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	return light->directional_shadow_mode;
}

DodazoRuzudu::LightOmniShadowMode RasterizerStorageGLES2::light_omni_get_shadow_mode(RID p_light) {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, DodazoRuzudu::LIGHT_OMNI_SHADOW_CUBE);
	return light->omni_shadow_mode;
}

bool RasterizerStorageGLES2::light_has_shadow(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, false);
	return light->shadow;
}

DodazoRuzudu::LightType RasterizerStorageGLES2::light_get_type(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, DodazoRuzudu::LIGHT_DIRECTIONAL);
	return light->type;
}

AABB RasterizerStorageGLES2::light_get_aabb(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, AABB());

	switch (light->type) {
		case DodazoRuzudu::LIGHT_SPOT: {
			const float len = light->param[DodazoRuzudu::LIGHT_PARAM_RANGE];
			const float size = Math::tan(Math::deg2rad(light->param[DodazoRuzudu::LIGHT_PARAM_SPOT_ANGLE])) * len;
			return AABB(Vector3(-size, -size, -len), Vector3(size * 2, size * 2, len));
		}
		case DodazoRuzudu::LIGHT_OMNI: {
			const float r = light->param[DodazoRuzudu::LIGHT_PARAM_RANGE];
			return AABB(-Vector3(r, r, r), Vector3(r, r, r) * 2);
		}
		case DodazoRuzudu::LIGHT_DIRECTIONAL: {
			return AABB();
		}
		default: {
		}
	}
	FAIL_NOW_V(AABB());
}

float RasterizerStorageGLES2::light_get_param(RID p_light, DodazoRuzudu::LightParam p_param) {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, 0);
	FAIL_INDEX_V(p_param, DodazoRuzudu::LIGHT_PARAM_MAX, 0);
	return light->param[p_param];
}

Color RasterizerStorageGLES2::light_get_color(RID p_light) {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, Color());
	return light->color;
}

uint64_t RasterizerStorageGLES2::light_get_version(RID p_light) const {
	Light *light = light_get(p_light);
	FAIL_IF_V(!light, 0);
	return light->version;
}

/* Reflection probes */

RID RasterizerStorageGLES2::reflection_probe_create() {
	ReflectionProbe *reflection_probe = memnew(ReflectionProbe);
	RID rid = reflection_probe_owner.make_rid(reflection_probe);
	return rid;
}

// Setters whose value changes what the probe's instances cover.
#define PROBE_SET_NOTIFY(m_field)                                      \
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe); \
	FAIL_IF(!reflection_probe);                                        \
	reflection_probe->m_field = p_value;                               \
	reflection_probe->instance_change_notify(true, false)

#define PROBE_SET(m_field)                                             \
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe); \
	FAIL_IF(!reflection_probe);                                        \
	reflection_probe->m_field = p_value

void RasterizerStorageGLES2::reflection_probe_set_update_mode(RID p_probe, DodazoRuzudu::ReflectionProbeUpdateMode p_value) {
	PROBE_SET_NOTIFY(update_mode);
}

void RasterizerStorageGLES2::reflection_probe_set_resolution(RID p_probe, int p_value) {
	PROBE_SET(resolution);
}

void RasterizerStorageGLES2::reflection_probe_set_intensity(RID p_probe, float p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET(intensity);
}

void RasterizerStorageGLES2::reflection_probe_set_interior_ambient(RID p_probe, const Color &p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET(interior_ambient);
}

void RasterizerStorageGLES2::reflection_probe_set_interior_ambient_energy(RID p_probe, float p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET(interior_ambient_energy);
}

void RasterizerStorageGLES2::reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET(interior_ambient_probe_contrib);
}

void RasterizerStorageGLES2::reflection_probe_set_max_distance(RID p_probe, float p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET_NOTIFY(max_distance);
}

void RasterizerStorageGLES2::reflection_probe_set_extents(RID p_probe, const Vector3 &p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET_NOTIFY(extents);
}

void RasterizerStorageGLES2::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_value) {
	FAIL_IF(!is_finite(p_value));
	PROBE_SET_NOTIFY(origin_offset);
}

void RasterizerStorageGLES2::reflection_probe_set_as_interior(RID p_probe, bool p_value) {
	PROBE_SET_NOTIFY(interior);
}

void RasterizerStorageGLES2::reflection_probe_set_enable_box_projection(RID p_probe, bool p_value) {
	PROBE_SET(box_projection);
}

void RasterizerStorageGLES2::reflection_probe_set_enable_shadows(RID p_probe, bool p_value) {
	PROBE_SET_NOTIFY(enable_shadows);
}

void RasterizerStorageGLES2::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_value) {
	PROBE_SET_NOTIFY(cull_mask);
}

#undef PROBE_SET_NOTIFY
#undef PROBE_SET

AABB RasterizerStorageGLES2::reflection_probe_get_aabb(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, AABB());
	return AABB(-reflection_probe->extents, reflection_probe->extents * 2);
}

DodazoRuzudu::ReflectionProbeUpdateMode RasterizerStorageGLES2::reflection_probe_get_update_mode(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, DodazoRuzudu::REFLECTION_PROBE_UPDATE_ALWAYS);
	return reflection_probe->update_mode;
}

uint32_t RasterizerStorageGLES2::reflection_probe_get_cull_mask(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, 0);
	return reflection_probe->cull_mask;
}

Vector3 RasterizerStorageGLES2::reflection_probe_get_extents(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, Vector3());
	return reflection_probe->extents;
}

Vector3 RasterizerStorageGLES2::reflection_probe_get_origin_offset(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, Vector3());
	return reflection_probe->origin_offset;
}

float RasterizerStorageGLES2::reflection_probe_get_origin_max_distance(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, 0);
	return reflection_probe->max_distance;
}

bool RasterizerStorageGLES2::reflection_probe_renders_shadows(RID p_probe) const {
	ReflectionProbe *reflection_probe = reflection_probe_get(p_probe);
	FAIL_IF_V(!reflection_probe, false);
	return reflection_probe->enable_shadows;
}

/* Lightmap captures */

RID RasterizerStorageGLES2::lightmap_capture_create() {
	LightmapCapture *capture = memnew(LightmapCapture);
	RID rid = lightmap_capture_owner.make_rid(capture);
	return rid;
}

void RasterizerStorageGLES2::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF(!capture);
	capture->bounds = p_bounds;
	capture->instance_change_notify(true, false);
}

AABB RasterizerStorageGLES2::lightmap_capture_get_bounds(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, AABB());
	return capture->bounds;
}

void RasterizerStorageGLES2::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF(!capture);
	FAIL_IF(p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0);

	FAIL_IF(capture->octree.resize(p_octree.size() / sizeof(LightmapCaptureOctree)) != OK);
	{
		PoolVector<uint8_t>::Read r = p_octree.read();
		PoolVector<LightmapCaptureOctree>::Write w = capture->octree.write();
		memcpy(w.ptr(), r.ptr(), p_octree.size());
	}
	capture->instance_change_notify(true, false);
}

PoolVector<uint8_t> RasterizerStorageGLES2::lightmap_capture_get_octree(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, PoolVector<uint8_t>());
	if (capture->octree.size() == 0) {
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t> result;
	FAIL_IF_V(result.resize(capture->octree.size() * sizeof(LightmapCaptureOctree)) != OK, PoolVector<uint8_t>());
	{
		PoolVector<uint8_t>::Write w = result.write();
		PoolVector<LightmapCaptureOctree>::Read r = capture->octree.read();
		memcpy(w.ptr(), r.ptr(), result.size());
	}
	return result;
}

void RasterizerStorageGLES2::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
	LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF(!capture);
	capture->cell_xform = p_xform;
}

Transform RasterizerStorageGLES2::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, Transform());
	return capture->cell_xform;
}

void RasterizerStorageGLES2::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
	LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF(!capture);
	capture->cell_subdiv = p_subdiv;
}

int RasterizerStorageGLES2::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, 0);
	return capture->cell_subdiv;
}

void RasterizerStorageGLES2::lightmap_capture_set_energy(RID p_capture, float p_energy) {
	LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF(!capture);
	capture->energy = p_energy;
}

float RasterizerStorageGLES2::lightmap_capture_get_energy(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, 0);
	return capture->energy;
}

const PoolVector<RasterizerStorage::LightmapCaptureOctree> *RasterizerStorageGLES2::lightmap_capture_get_octree_ptr(RID p_capture) const {
	const LightmapCapture *capture = lightmap_capture_get(p_capture);
	FAIL_IF_V(!capture, nullptr);
	return &capture->octree;
}
