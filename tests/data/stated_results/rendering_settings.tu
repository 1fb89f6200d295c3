extends Node

# The rendering settings a new rendering server defines: values as this
# platform (which reports "mobile") reads them, defaults, hints and order.

const KEYS = ["rendering/vram_compression/import_bptc", "rendering/vram_compression/import_s3tc", "rendering/vram_compression/import_etc", "rendering/vram_compression/import_etc2", "rendering/vram_compression/import_pvrtc", "rendering/quality/directional_shadow/size", "rendering/quality/directional_shadow/size.mobile", "rendering/quality/shadow_atlas/size", "rendering/quality/shadow_atlas/size.mobile", "rendering/quality/shadow_atlas/quadrant_0_subdiv", "rendering/quality/shadow_atlas/quadrant_1_subdiv", "rendering/quality/shadow_atlas/quadrant_2_subdiv", "rendering/quality/shadow_atlas/quadrant_3_subdiv", "rendering/quality/shadows/filter_mode", "rendering/quality/shadows/filter_mode.mobile", "rendering/quality/reflections/texture_array_reflections", "rendering/quality/reflections/texture_array_reflections.mobile", "rendering/quality/reflections/high_quality_ggx", "rendering/quality/reflections/high_quality_ggx.mobile", "rendering/quality/shading/force_vertex_shading", "rendering/quality/shading/force_vertex_shading.mobile", "rendering/quality/shading/force_lambert_over_burley", "rendering/quality/shading/force_lambert_over_burley.mobile", "rendering/quality/shading/force_blinn_over_ggx", "rendering/quality/shading/force_blinn_over_ggx.mobile", "rendering/quality/depth_prepass/enable", "rendering/quality/depth_prepass/disable_for_vendors", "rendering/quality/filters/use_nearest_mipmap_filter"]

func _ready():
	var hints = {}
	for p in ProjectSettings.get_property_list():
		hints[p.name] = p
	var orders = []
	for k in KEYS:
		var v = ProjectSettings.get_setting(k)
		var h = hints.get(k, {})
		var extra = ""
		if h.get("hint", 0) != 0:
			extra = " hint " + str(h.hint) + " [" + h.hint_string + "] type " + str(h.type)
		print(k, " = ", v, " ", typeof(v), " default ", ProjectSettings.property_get_revert(k), extra)
		orders.append(ProjectSettings.get_order(k))
	var sorted = orders.duplicate()
	sorted.sort()
	print("in definition order = ", sorted == orders, " consecutive ", orders[orders.size() - 1] - orders[0] == orders.size() - 1)
	print("mobile feature = ", OS.has_feature("mobile"))
