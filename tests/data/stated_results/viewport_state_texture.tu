extends Node

# Viewports a script makes and sizes, their stretch and render targets,
# worlds and constants.
var resized = 0

func count_resize():
	resized += 1

func _ready():
	var vp = Viewport.new()
	vp.connect("size_changed", self, "count_resize")
	add_child(vp)
	vp.size = Vector2(100.7, 50.2)
	print("size stored cut down = ", vp.size, " signals ", resized)
	vp.size = Vector2(100.2, 50.9)
	print("a second size of the same cut = ", vp.size, " signals ", resized)
	print("override size of a new viewport = ", vp.get_size_override())
	vp.set_size_override(true)
	vp.set_size_override(true)
	print("size override with defaults = ", vp.get_size_override(), " signals ", resized)
	vp.size = Vector2(200, 100)
	vp.set_size_override(true, Vector2(100, 50))
	vp.set_size_override_stretch(true)
	var t = vp.get_final_transform()
	print("stretch transform = ", t.get_scale(), " origin ", t.origin)
	vp.set_size_override(true, Vector2(100, 50), Vector2(10, 5))
	print("the same override again keeps the old margin = ", vp.get_final_transform().get_scale())
	var m = Viewport.new()
	add_child(m)
	m.size = Vector2(200, 100)
	m.set_size_override(true, Vector2(100, 50), Vector2(10, 5))
	m.set_size_override_stretch(true)
	t = m.get_final_transform()
	m.queue_free()
	print("stretch with a margin = ", abs(t.x.x - 200.0 / 120.0) < 0.00001, " ", abs(t.y.y - 100.0 / 60.0) < 0.00001, " origin ", abs(t.origin.x - 10.0 * 200.0 / 120.0) < 0.0001, " ", abs(t.origin.y - 5.0 * 100.0 / 60.0) < 0.0001)
	print("visible rect with the override = ", vp.get_visible_rect())
	var other = Viewport.new()
	other.set_size_override_stretch(true)
	print("stretch while the override is off = ", other.get_final_transform() == Transform2D())
	print("visible rect of a zero-size viewport = ", other.get_visible_rect().size == OS.get_window_size())
	other.free()
	vp.set_shadow_atlas_quadrant_subdiv(2, Viewport.SHADOW_ATLAS_QUADRANT_SUBDIV_256)
	print("quadrant 2 = ", vp.get_shadow_atlas_quadrant_subdiv(2), " through the property ", vp.get("shadow_atlas_quad_2"))
	vp.set("shadow_atlas_quad_2", 3)
	print("quadrant 2 set through the property = ", vp.get_shadow_atlas_quadrant_subdiv(2))
	vp.set_shadow_atlas_quadrant_subdiv(0, 7)
	print("quadrant 0 after 7 = ", vp.get_shadow_atlas_quadrant_subdiv(0))
	print("constants = ", Viewport.SHADOW_ATLAS_QUADRANT_SUBDIV_MAX, " ", Viewport.RENDER_INFO_MAX)
	var usages = {}
	for p in vp.get_property_list():
		if p["name"] in ["world_2d", "canvas_transform", "global_canvas_transform"]:
			usages[p["name"]] = p["usage"]
	print("unsaved properties = ", usages)
	var fresh = Viewport.new()
	print("hdr of a new viewport = ", fresh.hdr)
	fresh.free()

	var old_world = vp.world_2d
	vp.world_2d = null
	print("null world_2d gives a new world = ", vp.world_2d != null, " ", vp.world_2d != old_world)
	var inner = Viewport.new()
	vp.add_child(inner)
	inner.world_2d = vp.world_2d
	print("the parent's world refused = ", inner.world_2d != vp.world_2d)
	print("a nested viewport shares the 3D world = ", inner.find_world() == vp.find_world())
	inner.own_world = true
	var private_world = inner.find_world()
	inner.own_world = true
	print("own world = ", private_world != vp.find_world(), " once ", inner.find_world() == private_world)

	var tex = ViewportTexture.new()
	var holder = Sprite.new()
	holder.name = "NotAViewport"
	add_child(holder)
	tex.viewport_path = NodePath("NotAViewport")
	vp.size = Vector2(99, 10)
	var bound = ViewportTexture.new()
	bound.viewport_path = vp.get_path()
	print("a bound texture = ", vp.get_texture().get_width(), " ", vp.get_texture().has_alpha())
