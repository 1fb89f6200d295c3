/*
 * Brings the scene layer up and down. register_scene_types makes the fixed names, installs hooks,
 * adds the file-format loaders and savers, runs the long class list, then defines settings and
 * loads what the default theme needs; unregister_scene_types lets go of the loaders, theme,
 * shaders and fonts, with the fixed names last. The class list may also run once ahead through
 * set_up_scene_classes. class_set_up tells the two passes apart, and the steps with an effect
 * beyond a class's own record are tested against it. File-level statics carry loaders, theme
 * inputs and a once-per-process flag between the calls.
 */
#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/class_set_up.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/shown_object.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/area_2d.h"
#include "scene/2d/collision_polygon_2d.h"
#include "scene/2d/collision_shape_2d.h"
#include "scene/2d/joints_2d.h"
#include "scene/2d/kinematic_body_2d.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/2d/ray_cast_2d.h"
#include "scene/2d/rigid_body_2d.h"
#include "scene/2d/audio_stream_player_2d.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/2d/line_2d.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/particles_2d.h"
#include "scene/2d/path_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/touch_screen_button.h"
#include "scene/2d/visibility_enabler_2d.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_mixers.h"
#include "scene/animation/animation_node_one_shot.h"
#include "scene/animation/animation_node_state_machine.h"
#include "scene/animation/animation_node_transition.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/animation/root_motion_view.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/animation/tween.h"
#include "scene/3d/area.h"
#include "scene/3d/audio_stream_player_3d.h"
#include "scene/3d/baked_lightmap.h"
#include "scene/3d/bone_attachment.h"
#include "scene/3d/cpu_particles.h"
#include "scene/3d/gi_probe.h"
#include "scene/3d/immediate_geometry.h"
#include "scene/3d/interpolated_camera.h"
#include "scene/3d/particles.h"
#include "scene/3d/light.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/multimesh_instance.h"
#include "scene/3d/path.h"
#include "scene/3d/proximity_group.h"
#include "scene/3d/position_3d.h"
#include "scene/3d/reflection_probe.h"
#include "scene/3d/remote_transform.h"
#include "scene/3d/skeleton.h"
#include "scene/3d/sprite_3d.h"
#include "scene/3d/visual_instance.h"
#include "scene/3d/world_environment.h"
#include "scene/3d/arvr_nodes.h"
#include "scene/3d/camera.h"
#include "scene/3d/clipped_camera.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/collision_polygon.h"
#include "scene/3d/collision_shape.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physical_bone.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/physics_joint.h"
#include "scene/3d/ray_cast.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/soft_body.h"
#include "scene/3d/spring_arm.h"
#include "scene/3d/vehicle_body.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/gui/base_button.h"
#include "scene/gui/button.h"
#include "scene/gui/button_group.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_picker.h"
#include "scene/gui/color_picker_button.h"
#include "scene/gui/link_button.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/shortcut.h"
#include "scene/gui/tool_button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/label.h"
#include "scene/gui/item_list.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_dialog.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/popup_panel.h"
#include "scene/gui/confirmation_dialog.h"
#include "scene/gui/accept_dialog.h"
#include "scene/gui/window_dialog.h"
#include "scene/gui/range.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/split_container.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/tab_container.h"
#include "scene/gui/tabs.h"
#include "scene/gui/viewport_container.h"
#include "scene/gui/video_player.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/http_request.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/main/shown_node.h"
#include "scene/resources/animation.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/line_shape_2d.h"
#include "scene/resources/physics_material.h"
#include "scene/resources/ray_shape_2d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shape.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/sphere_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/cylinder_shape.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/height_map_shape.h"
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/environment.h"
#include "scene/resources/gradient.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/mesh_data_tool.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/surface_tool.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/resource_format_loader_stream_texture.h"
#include "scene/resources/text_file.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/tile_set.h"
#include "scene/resources/polygon_path_finder.h"
#include "scene/2d/tile_map.h"
#include "scene/2d/navigation_2d.h"
#include "scene/3d/navigation.h"
#include "scene/resources/mesh_library.h"
#include "scene/3d/navigation_mesh_instance.h"
#include "scene/resources/navigation_polygon.h"
#include "scene/2d/navigation_polygon_instance.h"
#include "scene/resources/video_stream.h"
#include "scene/resources/theme.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/shader.h"
#include "scene/resources/visual_shader.h"
#include "scene/resources/visual_shader_nodes.h"
#include "scene/resources/sky.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/resources/sprite_frames.h"
#include "scene/resources/shown_resource.h"
#include "scene/scene_string_names.h"

// Held here as well as in the registries so that unregistration can take
// each one out again.
static Ref<ResourceFormatLoaderDynamicFont> resource_loader_dynamic_font;
// Like the other loaders and savers here, this is null until _register_loaders_and_savers
// instances it and null again after unregister_scene_types, so a second registration in the
// process works with new objects.
static Ref<ResourceFormatLoaderStreamTexture> resource_loader_stream_texture;
static Ref<ResourceFormatLoaderTextureLayered> resource_loader_texture_layered;
static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;
static Ref<ResourceFormatLoaderBMFont> resource_loader_bmfont;
static Ref<ResourceFormatSaverShader> resource_saver_shader;
static Ref<ResourceFormatLoaderShader> resource_loader_shader;

// The scene tree keeps its idle callbacks for the whole process (a fixed
// table of 256) and unregistration leaves them in place, so registering
// again in one process (tests, a restarted main loop) must not add them a
// second time.
static bool idle_callbacks_added = false;

// The number of layers each of the four layer-name families names.
static const int LAYER_NAME_COUNT = 20;

// The class list below, run ahead while the driver starts, then at its place.
static ClassSetUp class_set_up;

// Lets the platform breathe between groups of a long start-up step; on
// desktop platforms it does nothing.
static void _yield_between_groups() {
	// The pass run ahead skips the yield, as does a process that has no OS object. Both tests are
	// needed because _register_classes calls this in either pass.
	if (!class_set_up.is_ahead() && OS::get_singleton()) {
		OS::get_singleton()->yield();
	}
}

// The extensions the scene classes save under by default (their
// get_base_extension): the binary loader takes every recorded one, so a file
// the binary saver wrote as "level.scn" or "rock.mesh" loads back. "tex"
// comes first for ImageTexture, whose ".tex" files lightmap bakes write.
static void _register_base_extensions() {
	// Each row pairs an extension, without its dot, with the name of the class that saves under
	// it. The names are plain strings, so the compiler does not notice a renamed class. A class
	// that starts saving under a new extension needs a row here, or the binary loader will not
	// take its files.
	static const char *const extensions[][2] = {
		{ "tex", "ImageTexture" },
		{ "scn", "PackedScene" },
		{ "mesh", "ArrayMesh" },
		{ "multimesh", "MultiMesh" },
		{ "material", "Material" },
		{ "anim", "Animation" },
		{ "theme", "Theme" },
		{ "stylebox", "StyleBox" },
		{ "font", "BitmapFont" },
		{ "shape", "Shape" },
		{ "phymat", "PhysicsMaterial" },
		{ "meshlib", "MeshLibrary" },
		{ "world", "World" },
		{ "cubemap", "CubeMap" },
		{ "atlastex", "AtlasTexture" },
		{ "largetex", "LargeTexture" },
		{ "curvetex", "CurveTexture" },
		{ "sample", "AudioStreamSample" },
	};
	// Rows are recorded from the top down, which is what keeps "tex" first. The loop takes its
	// length from the table, so a new row needs no count changed.
	for (const auto &extension : extensions) {
		ClassDB::add_resource_base_extension(extension[0], extension[1]);
	}
}

// Reports made below the scene layer name a node by its path.
static String _shown_scene_object(const Object *p_object) {
	// A node is shown by shown_node if it is in the tree or has a name; either one is enough. Only
	// a node with neither falls back to its class, so an unnamed Timer still being made shows as
	// "Timer".
	if (const Node *node = Object::cast_to<Node>(p_object)) {
		// A node a scene is making has no name yet: its place names it.
		return node->is_inside_tree() || node->get_name() != StringName() ? shown_node(node) : node->get_class();
	}
	// Resources are not nodes, so they are tried second and have a description of their own.
	if (const Resource *resource = Object::cast_to<Resource>(p_object)) {
		return shown_resource(resource);
	}
	// Whatever is neither node nor resource is known by its class alone. The pointer must not be
	// null: both casts would come back empty and this line would use it.
	return p_object->get_class();
}

// Makes the six loaders and two savers and hands them to the registries. The order of the calls is
// part of the result, because the later ones push in front of the earlier ones; moving a call
// changes which handler is asked first about a file.
static void _register_loaders_and_savers() {
	// Installed before anything else here, so reports made during the rest of registration can
	// already name scene objects.
	set_object_shower(_shown_scene_object);
	resource_loader_dynamic_font.instance();
	// The loader is instanced before it is added, since the static holds null until then. This one
	// and the next two are added without the front flag, while the five handlers below pass true
	// and so go ahead of them.
	ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);
	resource_loader_stream_texture.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
	resource_loader_texture_layered.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_texture_layered);

	// Each of these goes to the front in turn, so the registries end up
	// asking the bitmap-font loader, then the shader loader, then the text
	// loader (the shader saver, then the text saver) before the rest.
	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	// The check and the object shower above are plain function pointers held outside this file;
	// unregister_scene_types sets both back to null.
	ResourceSaver::set_save_check(PackedScene::check_saved_resource);
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_saver_shader.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
	resource_loader_shader.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);
	resource_loader_bmfont.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);
}

// Defines one setting for each layer in each family, 4 times 20, so 80 in all. Numbering starts at
// 1: the first pass of the loop makes "layer_names/2d_render/layer_1" and its three companions,
// and the last pass makes the four that end in "layer_20".
static void _define_layer_names() {
	// Interleaved by layer number: this is the built-in order the settings
	// are listed and saved in.
	for (int i = 1; i <= LAYER_NAME_COUNT; i++) {
		// The four calls keep this order within each number, so layer_1 of all four families comes
		// before layer_2 of any. Splitting this into one loop per family would reorder the saved
		// settings.
		_GLOBAL_DEF("layer_names/2d_render/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/2d_physics/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/3d_render/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/3d_physics/layer_" + itos(i), "");
	}
}

// What the default theme is built from, read and loaded at registration.
struct DefaultThemeInputs {
	// Unlike the two references below, this stays set after the theme is built, as it holds no
	// resource.
	bool hidpi = false;
	// Null when no custom font is set or when its load failed; the builder treats the two cases
	// alike.
	Ref<Font> font;
	Ref<Theme> custom_theme;
};
// Filled by register_scene_types, read and then emptied by _build_default_theme, and emptied once
// more by unregister_scene_types in case the builder never ran.
static DefaultThemeInputs default_theme_inputs;

// The default theme's builder (see Theme::set_default_builder). The built-in
// theme is always made, so a custom theme that failed to load still leaves a
// whole one in place and the fallbacks are the built-in ones under a custom
// theme too.
static void _build_default_theme() {
	// The custom font goes into the built-in theme here. With a font set and no custom theme, the
	// branch below is skipped and this call alone has to put the font in place.
	make_default_theme(default_theme_inputs.hidpi, default_theme_inputs.font);
	if (default_theme_inputs.custom_theme.is_valid()) {
		// The custom theme replaces the built-in one as the default only after that one has been
		// made. The font is then set again by itself, because the theme now in front was not built
		// from it.
		Theme::set_default(default_theme_inputs.custom_theme);
		if (default_theme_inputs.font.is_valid()) {
			Theme::set_default_font(default_theme_inputs.font);
		}
	}
	// The inputs are dropped once used, so this static does not keep the font and theme alive
	// after the default theme itself is cleared. It also makes the builder good for one run per
	// registration: a second run would find both empty and make the built-in theme only.
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();
}

// Defines a theme setting and attaches its description: a change takes
// effect at the next start.
static Variant _define_theme_setting(const String &p_name, Variant::Type p_type, const Variant &p_default, PropertyHint p_hint, const String &p_hint_text) {
	// The value is read before the description is attached and is returned either way; without a
	// ProjectSettings object only the description is left out. It comes back as a Variant, and the
	// callers turn it into the bool or String they need.
	Variant value = _GLOBAL_DEF(p_name, p_default);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(p_type, p_name, p_hint, p_hint_text, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	}
	return value;
}

// The classes go in fifteen groups in a fixed order, each preceded by a
// yield. A class that does not exist yet is left out at its place; each
// joins this one function where its group lists it. Run ahead, the
// list only sets its classes' records up (see set_up_scene_classes) and
// leaves every other step to the registration itself.
static void _register_classes() {
	// This function may run twice in one start-up, first ahead and then as the registration
	// itself. Held work is applied only in the second pass, before any class is added, so settings
	// held from the first pass come in ahead of those defined further down.
	if (!class_set_up.is_ahead()) {
		// Where the classes set up ahead would have defined their settings.
		class_set_up.apply_held();
	}
	_yield_between_groups();
	class_set_up.add<Node>();
	class_set_up.add_virtual<InstancePlaceholder>();
	class_set_up.add<Viewport>();
	class_set_up.add<ViewportTexture>();
	class_set_up.add<HTTPRequest>();
	class_set_up.add<Timer>();
	class_set_up.add<CanvasLayer>();
	class_set_up.add<CanvasModulate>();
	class_set_up.add<ResourcePreloader>();
	class_set_up.add<ButtonGroup>();
	class_set_up.add_virtual<BaseButton>();

	_yield_between_groups();
	class_set_up.add<ShortCut>();
	class_set_up.add<Control>();
	class_set_up.add<Button>();
	class_set_up.add<Label>();
	class_set_up.add_virtual<ScrollBar>();
	class_set_up.add<HScrollBar>();
	class_set_up.add<VScrollBar>();
	class_set_up.add<ProgressBar>();
	class_set_up.add_virtual<Slider>();
	class_set_up.add<HSlider>();
	class_set_up.add<VSlider>();
	class_set_up.add<Popup>();
	class_set_up.add<PopupPanel>();
	class_set_up.add<MenuButton>();
	class_set_up.add<CheckBox>();
	class_set_up.add<CheckButton>();
	class_set_up.add<ToolButton>();
	class_set_up.add<LinkButton>();
	class_set_up.add<Panel>();
	// Range comes after ScrollBar, ProgressBar and Slider, which derive from it. The list is
	// therefore not in order of inheritance, and a class's place in it says nothing about its
	// base.
	class_set_up.add_virtual<Range>();

	_yield_between_groups();
	class_set_up.add<TextureRect>();
	class_set_up.add<ColorRect>();
	class_set_up.add<NinePatchRect>();
	class_set_up.add<TabContainer>();
	class_set_up.add<Tabs>();
	class_set_up.add_virtual<Separator>();
	class_set_up.add<HSeparator>();
	class_set_up.add<VSeparator>();
	class_set_up.add<TextureButton>();
	class_set_up.add<Container>();
	class_set_up.add_virtual<BoxContainer>();
	class_set_up.add<HBoxContainer>();
	class_set_up.add<VBoxContainer>();
	class_set_up.add<GridContainer>();
	class_set_up.add<CenterContainer>();
	class_set_up.add<ScrollContainer>();
	class_set_up.add<PanelContainer>();

	_yield_between_groups();
	class_set_up.add<TextureProgress>();
	class_set_up.add<ItemList>();
	class_set_up.add<LineEdit>();
	class_set_up.add<VideoPlayer>();
	class_set_up.add<FileDialog>();
	class_set_up.add<TextEdit>();
	class_set_up.add<Tree>();
	class_set_up.add_virtual<TreeItem>();
	class_set_up.add<PopupMenu>();
	class_set_up.add<OptionButton>();
	class_set_up.add<SpinBox>();
	class_set_up.add<ReferenceRect>();
	class_set_up.add<ColorPicker>();
	class_set_up.add<ColorPickerButton>();
	class_set_up.add<RichTextLabel>();
	class_set_up.add<PopupDialog>();
	class_set_up.add<WindowDialog>();
	class_set_up.add<AcceptDialog>();
	class_set_up.add<ConfirmationDialog>();
	class_set_up.add<MarginContainer>();
	class_set_up.add<ViewportContainer>();
	class_set_up.add_virtual<SplitContainer>();
	class_set_up.add<HSplitContainer>();
	class_set_up.add<VSplitContainer>();
	class_set_up.add<GraphNode>();
	class_set_up.add<GraphEdit>();
	// This test guards the steps that are more than setting up a class record, here and further
	// down the list. A new step of that kind needs the same test, or it would run in the pass
	// ahead and then again at registration.
	if (!class_set_up.is_ahead()) {
		// The viewport's own tooltip classes, once the controls they build on
		// are known.
		Viewport::_gui_register_types();
	}

	_yield_between_groups();
	class_set_up.add<Spatial>();
	class_set_up.add_virtual<SpatialGizmo>();
	class_set_up.add<Skeleton>();
	class_set_up.add<AnimationPlayer>();
	class_set_up.add<Tween>();

	_yield_between_groups();
	class_set_up.add_virtual<VisualInstance>();
	class_set_up.add_virtual<GeometryInstance>();
	class_set_up.add<Camera>();
	class_set_up.add<ClippedCamera>();
	class_set_up.add<Listener>();
	class_set_up.add<ARVRCamera>();
	class_set_up.add<ARVRController>();
	class_set_up.add<ARVRAnchor>();
	class_set_up.add<ARVROrigin>();
	class_set_up.add<InterpolatedCamera>();
	class_set_up.add<MeshInstance>();
	class_set_up.add<ImmediateGeometry>();
	class_set_up.add_virtual<SpriteBase3D>();
	class_set_up.add<Sprite3D>();
	class_set_up.add<AnimatedSprite3D>();
	class_set_up.add_virtual<Light>();
	class_set_up.add<DirectionalLight>();
	class_set_up.add<OmniLight>();
	class_set_up.add<SpotLight>();
	class_set_up.add<ReflectionProbe>();
	class_set_up.add<GIProbe>();
	class_set_up.add<GIProbeData>();
	class_set_up.add<BakedLightmap>();
	class_set_up.add<BakedLightmapData>();
	class_set_up.add<AnimationTreePlayer>();
	class_set_up.add<Particles>();
	class_set_up.add<CPUParticles>();
	class_set_up.add<Position3D>();
	class_set_up.add<NavigationMeshInstance>();
	class_set_up.add<NavigationMesh>();
	class_set_up.add<Navigation>();
	// Registered, then disabled: the class is known by name but never created
	// in this run-time.
	class_set_up.add<RootMotionView>();
	// Disabling goes by name and acts on the class just added, so it has to follow that line. The
	// pass ahead leaves it to the registration.
	if (!class_set_up.is_ahead()) {
		ClassDB::set_class_enabled("RootMotionView", false);
	}
	class_set_up.add<AnimationTree>();
	class_set_up.add<AnimationNode>();
	class_set_up.add<AnimationRootNode>();
	class_set_up.add<AnimationNodeBlendTree>();
	class_set_up.add<AnimationNodeBlendSpace1D>();
	class_set_up.add<AnimationNodeBlendSpace2D>();
	class_set_up.add<AnimationNodeStateMachine>();
	class_set_up.add<AnimationNodeStateMachinePlayback>();
	class_set_up.add<AnimationNodeStateMachineTransition>();
	class_set_up.add<AnimationNodeAnimation>();
	class_set_up.add<AnimationNodeOutput>();
	class_set_up.add<AnimationNodeAdd2>();
	class_set_up.add<AnimationNodeAdd3>();
	class_set_up.add<AnimationNodeBlend2>();
	class_set_up.add<AnimationNodeBlend3>();
	class_set_up.add<AnimationNodeTimeScale>();
	class_set_up.add<AnimationNodeTimeSeek>();
	class_set_up.add<AnimationNodeOneShot>();
	class_set_up.add<AnimationNodeTransition>();

	_yield_between_groups();
	class_set_up.add_virtual<CollisionObject>();
	class_set_up.add_virtual<PhysicsBody>();
	class_set_up.add<StaticBody>();
	class_set_up.add<RigidBody>();
	class_set_up.add<KinematicCollision>();
	class_set_up.add<KinematicBody>();
	class_set_up.add<SpringArm>();
	class_set_up.add<PhysicalBone>();
	class_set_up.add<SoftBody>();
	class_set_up.add<SkeletonIK>();
	class_set_up.add<BoneAttachment>();
	class_set_up.add<VehicleBody>();
	class_set_up.add<VehicleWheel>();
	class_set_up.add<Area>();
	class_set_up.add<ProximityGroup>();
	class_set_up.add<CollisionShape>();
	class_set_up.add<CollisionPolygon>();
	class_set_up.add<RayCast>();
	class_set_up.add<MultiMeshInstance>();
	class_set_up.add<Curve3D>();
	class_set_up.add<Path>();
	class_set_up.add<PathFollow>();
	class_set_up.add<VisibilityNotifier>();
	class_set_up.add<VisibilityEnabler>();
	class_set_up.add<WorldEnvironment>();
	class_set_up.add<RemoteTransform>();
	class_set_up.add_virtual<Joint>();
	class_set_up.add<PinJoint>();
	class_set_up.add<HingeJoint>();
	class_set_up.add<SliderJoint>();
	class_set_up.add<ConeTwistJoint>();
	class_set_up.add<Generic6DOFJoint>();

	_yield_between_groups();
	class_set_up.add<MeshLibrary>();
	// The platform's own button order is only the default; a value set in the project wins.
	// Without an OS object the default is false. The result goes to AcceptDialog as a static
	// setting, so it holds for the dialogs that build on it too.
	if (!class_set_up.is_ahead()) {
		AcceptDialog::set_swap_ok_cancel(bool(_GLOBAL_DEF("gui/common/swap_ok_cancel", OS::get_singleton() ? OS::get_singleton()->get_swap_ok_cancel() : false)));
	}
	class_set_up.add<Shader>();
	class_set_up.add<VisualShader>();
	class_set_up.add_virtual<VisualShaderNode>();
	class_set_up.add<VisualShaderNodeInput>();
	class_set_up.add_virtual<VisualShaderNodeOutput>();
	class_set_up.add<VisualShaderNodeScalarConstant>();
	class_set_up.add<VisualShaderNodeColorConstant>();
	class_set_up.add<VisualShaderNodeVec3Constant>();
	class_set_up.add<VisualShaderNodeTransformConstant>();
	class_set_up.add<VisualShaderNodeScalarOp>();
	class_set_up.add<VisualShaderNodeVectorOp>();
	class_set_up.add<VisualShaderNodeColorOp>();
	class_set_up.add<VisualShaderNodeTransformMult>();
	class_set_up.add<VisualShaderNodeTransformVecMult>();
	class_set_up.add<VisualShaderNodeScalarFunc>();
	class_set_up.add<VisualShaderNodeVectorFunc>();
	class_set_up.add<VisualShaderNodeDotProduct>();
	class_set_up.add<VisualShaderNodeVectorLen>();
	class_set_up.add<VisualShaderNodeScalarInterp>();
	class_set_up.add<VisualShaderNodeVectorInterp>();
	class_set_up.add<VisualShaderNodeVectorCompose>();
	class_set_up.add<VisualShaderNodeTransformCompose>();
	class_set_up.add<VisualShaderNodeVectorDecompose>();
	class_set_up.add<VisualShaderNodeTransformDecompose>();
	class_set_up.add<VisualShaderNodeTexture>();
	class_set_up.add<VisualShaderNodeCubeMap>();
	class_set_up.add_virtual<VisualShaderNodeUniform>();
	class_set_up.add<VisualShaderNodeScalarUniform>();
	class_set_up.add<VisualShaderNodeColorUniform>();
	class_set_up.add<VisualShaderNodeVec3Uniform>();
	class_set_up.add<VisualShaderNodeTransformUniform>();
	class_set_up.add<VisualShaderNodeTextureUniform>();
	class_set_up.add<VisualShaderNodeCubeMapUniform>();
	class_set_up.add<ShaderMaterial>();
	// CanvasItem is another base listed late: Control, which derives from it, went in with the
	// second group.
	class_set_up.add_virtual<CanvasItem>();
	class_set_up.add<CanvasItemMaterial>();
	if (!class_set_up.is_ahead()) {
		// The two steps have different lifetimes. The callback stays in the scene tree's table for
		// the whole process and is added on the first registration only, while the shaders are
		// made on every registration because unregister_scene_types finishes them each time.
		// Putting init_shaders under the flag as well would leave a second registration without
		// them.
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
		}
		CanvasItemMaterial::init_shaders();
	}
	class_set_up.add<Node2D>();
	class_set_up.add<CPUParticles2D>();
	class_set_up.add<Particles2D>();
	class_set_up.add<Sprite>();
	class_set_up.add<SpriteFrames>();
	class_set_up.add<AnimatedSprite>();
	class_set_up.add<Position2D>();
	class_set_up.add<Line2D>();
	class_set_up.add<MeshInstance2D>();
	class_set_up.add_virtual<CollisionObject2D>();
	class_set_up.add_virtual<PhysicsBody2D>();
	class_set_up.add<StaticBody2D>();
	class_set_up.add<RigidBody2D>();
	class_set_up.add<KinematicBody2D>();
	class_set_up.add<KinematicCollision2D>();
	class_set_up.add<Area2D>();
	class_set_up.add<CollisionShape2D>();
	class_set_up.add<CollisionPolygon2D>();
	class_set_up.add<RayCast2D>();
	class_set_up.add<VisibilityNotifier2D>();
	class_set_up.add<VisibilityEnabler2D>();
	class_set_up.add<Polygon2D>();
	class_set_up.add<Skeleton2D>();
	class_set_up.add<Bone2D>();
	class_set_up.add<Light2D>();
	class_set_up.add<LightOccluder2D>();
	class_set_up.add<OccluderPolygon2D>();
	class_set_up.add<YSort>();
	class_set_up.add<BackBufferCopy>();

	_yield_between_groups();
	class_set_up.add<Camera2D>();
	class_set_up.add_virtual<Joint2D>();
	class_set_up.add<PinJoint2D>();
	class_set_up.add<GrooveJoint2D>();
	class_set_up.add<DampedSpringJoint2D>();
	class_set_up.add<TileSet>();
	class_set_up.add<TileMap>();
	class_set_up.add<ParallaxBackground>();
	class_set_up.add<ParallaxLayer>();
	class_set_up.add<TouchScreenButton>();
	class_set_up.add<RemoteTransform2D>();

	_yield_between_groups();
	class_set_up.add<ParticlesMaterial>();
	if (!class_set_up.is_ahead()) {
		// Same split as for CanvasItemMaterial: callback once per process, shaders every time. The
		// flag is still false here during the first registration, although a callback has already
		// been added, because it is set only at the end of the list.
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(ParticlesMaterial::flush_changes);
		}
		ParticlesMaterial::init_shaders();
	}
	class_set_up.add_virtual<Mesh>();
	class_set_up.add<ArrayMesh>();
	class_set_up.add_virtual<PrimitiveMesh>();
	class_set_up.add<CubeMesh>();
	class_set_up.add<CylinderMesh>();
	class_set_up.add<CapsuleMesh>();
	class_set_up.add<PlaneMesh>();
	class_set_up.add<PrismMesh>();
	class_set_up.add<QuadMesh>();
	class_set_up.add<SphereMesh>();
	class_set_up.add_virtual<Material>();
	class_set_up.add<SpatialMaterial>();
	if (!class_set_up.is_ahead()) {
		// The last of the three callbacks guarded by the flag. A further material class with
		// queued changes would follow the same pattern and needs a matching finish_shaders call in
		// unregister_scene_types.
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(SpatialMaterial::flush_changes);
		}
		SpatialMaterial::init_shaders();
	}
	class_set_up.add<MultiMesh>();

	_yield_between_groups();
	class_set_up.add_virtual<Shape>();
	class_set_up.add<RayShape>();
	class_set_up.add<SphereShape>();
	class_set_up.add<BoxShape>();
	class_set_up.add<CapsuleShape>();
	class_set_up.add<CylinderShape>();
	class_set_up.add<HeightMapShape>();
	class_set_up.add<PlaneShape>();
	class_set_up.add<ConvexPolygonShape>();
	class_set_up.add<ConcavePolygonShape>();
	class_set_up.add<SurfaceTool>();
	class_set_up.add<MeshDataTool>();

	_yield_between_groups();
	class_set_up.add<SpatialVelocityTracker>();
	class_set_up.add<PhysicsMaterial>();
	class_set_up.add<World>();
	class_set_up.add<Environment>();
	class_set_up.add<World2D>();
	class_set_up.add_virtual<Texture>();
	class_set_up.add_virtual<Sky>();
	class_set_up.add<PanoramaSky>();
	class_set_up.add<ProceduralSky>();
	class_set_up.add<StreamTexture>();
	class_set_up.add<ImageTexture>();
	// Extensions are recorded against class names, not types, so rows for PackedScene or
	// AudioStreamSample can go in here although the list reaches those classes only later.
	if (!class_set_up.is_ahead()) {
		_register_base_extensions();
	}
	class_set_up.add<AtlasTexture>();
	class_set_up.add<LargeTexture>();
	class_set_up.add<CurveTexture>();
	class_set_up.add<GradientTexture>();
	class_set_up.add<ProxyTexture>();
	class_set_up.add<AnimatedTexture>();
	class_set_up.add<CubeMap>();
	class_set_up.add_virtual<TextureLayered>();
	class_set_up.add<Texture3D>();
	class_set_up.add<TextureArray>();
	class_set_up.add<Animation>();
	class_set_up.add_virtual<Font>();
	class_set_up.add<BitmapFont>();
	class_set_up.add<Curve>();
	class_set_up.add<TextFile>();
	class_set_up.add<DynamicFontData>();
	class_set_up.add<DynamicFont>();
	// Paired with finish_dynamic_fonts in unregister_scene_types. It runs here in the registration
	// pass, well before register_scene_types loads a custom font, which may be a DynamicFont.
	if (!class_set_up.is_ahead()) {
		DynamicFont::initialize_dynamic_fonts();
	}
	class_set_up.add_virtual<StyleBox>();
	class_set_up.add<StyleBoxEmpty>();
	class_set_up.add<StyleBoxTexture>();
	class_set_up.add<StyleBoxFlat>();
	class_set_up.add<StyleBoxLine>();
	class_set_up.add<Theme>();
	class_set_up.add<PolygonPathFinder>();
	class_set_up.add<BitMap>();
	class_set_up.add<Gradient>();

	_yield_between_groups();
	class_set_up.add<AudioStreamPlayer>();
	class_set_up.add<AudioStreamPlayer2D>();
	class_set_up.add<AudioStreamPlayer3D>();
	class_set_up.add_virtual<VideoStream>();
	class_set_up.add<AudioStreamSample>();

	_yield_between_groups();
	class_set_up.add_virtual<Shape2D>();
	class_set_up.add<LineShape2D>();
	class_set_up.add<SegmentShape2D>();
	class_set_up.add<RayShape2D>();
	class_set_up.add<CircleShape2D>();
	class_set_up.add<RectangleShape2D>();
	class_set_up.add<CapsuleShape2D>();
	class_set_up.add<ConvexPolygonShape2D>();
	class_set_up.add<ConcavePolygonShape2D>();
	class_set_up.add<Curve2D>();
	class_set_up.add<Path2D>();
	class_set_up.add<PathFollow2D>();
	class_set_up.add<Navigation2D>();
	class_set_up.add<NavigationPolygon>();
	class_set_up.add<NavigationPolygonInstance>();

	_yield_between_groups();
	class_set_up.add_virtual<SceneState>();
	class_set_up.add<PackedScene>();
	class_set_up.add<SceneTree>();
	class_set_up.add_virtual<SceneTreeTimer>();

	// The pass ahead ends here. The redirections below belong to the registration, and the flag
	// must not be set by a pass that added no callbacks: the registration that follows would then
	// skip all three.
	if (class_set_up.is_ahead()) {
		return;
	}
	// Old names that stored scenes and resources may still carry: creating
	// by them gives the class that took their place. "Mesh" stays a class
	// of its own; only creation by that name is redirected.
	ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
	// A stored scene that names "FixedSpatialMaterial" thus gets a SpatialMaterial. The classes
	// that take over have all been added above by the time their old names are tied to them.
	ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
	// Mesh was added as a virtual class above, so a file that asks for a "Mesh" by name gets an
	// ArrayMesh, the kind that holds stored surfaces.
	ClassDB::add_compatibility_class("Mesh", "ArrayMesh");

	// Set after the last of the three tests in this function. Set any earlier, the first
	// registration would leave out the callbacks that come after it.
	idle_callbacks_added = true;
}

// Does the part of class registration that can be done early. It does not replace
// register_scene_types, which must still run to add loaders, settings, callbacks, shaders and the
// default theme's builder.
void set_up_scene_classes() {
	// The fixed names come first: the classes use them as they bind.
	SceneStringNames::create();
	// The list handed over is the very function that registration calls later, so both passes go
	// through the same classes in the same order and a class added to it is covered in both.
	// SceneStringNames::create is called again by register_scene_types, so it has to put up with a
	// second call.
	class_set_up.run_ahead(_register_classes);
}

void register_scene_types() {
	// The fixed names come first: the classes below use them as they bind.
	SceneStringNames::create();

	_yield_between_groups();

	Node::init_node_hrcr();
	Node::install_multiplayer_hooks();
	VisibilityNotifier::install_world_hooks();
	AnimationPlayer::install_pause_hooks();

	// Loaders go in before the custom font and theme are loaded further down: a theme stored as a
	// ".tres" file, for instance, is read by the text loader added here.
	_register_loaders_and_savers();
	// The classes must also be known before those loads, because a resource file names the classes
	// of the objects it holds and the loader creates them by name.
	_register_classes();

	_yield_between_groups();

	_define_layer_names();

	// The three theme settings are read once, here. Later changes to them do not reach
	// default_theme_inputs until the next registration, which is why they are marked as needing a
	// restart.
	const bool hidpi = bool(_define_theme_setting("gui/theme/use_hidpi", Variant::BOOL, false, PROPERTY_HINT_NONE, ""));
	const String theme_path = _define_theme_setting("gui/theme/custom", Variant::STRING, "", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme");
	const String font_path = _define_theme_setting("gui/theme/custom_font", Variant::STRING, "", PROPERTY_HINT_FILE, "*.tres,*.res,*.font");

	// A custom font or theme that is missing, damaged or of another type is
	// reported and start-up goes on with what the engine has built in. Both
	// are loaded here, so their reports come at start-up; the theme itself is
	// built from them by the first thing that asks for it.
	default_theme_inputs.hidpi = hidpi;
	// Both start out empty, so a path that has since been cleared or now fails to load cannot
	// leave a font or theme from an earlier registration in place.
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();
	// An empty path means that no custom font is wanted, so nothing is loaded and nothing is
	// reported. Only a path that was given and yielded no font is an error, and even then the
	// reference stays null and the builder goes on without it.
	if (!font_path.empty()) {
		default_theme_inputs.font = ResourceLoader::load(font_path);
		if (default_theme_inputs.font.is_null()) {
			REPORT_ERROR("Error loading custom font '" + font_path + "'");
		}
	}
	// Handled apart from the font, so either can fail without costing the other: with a good font
	// and a broken theme path, the built-in theme is made with the custom font.
	if (!theme_path.empty()) {
		default_theme_inputs.custom_theme = ResourceLoader::load(theme_path);
		if (default_theme_inputs.custom_theme.is_null()) {
			REPORT_ERROR("Error loading custom theme '" + theme_path + "'");
		}
	}
	// Comes last because the builder reads default_theme_inputs whenever it is first needed.
	// Installed earlier, it could be triggered by one of the loads above and use up inputs that
	// are only half filled.
	Theme::set_default_builder(&_build_default_theme);
}

// Removes a loader or saver from its registry and lets go of this file's
// hold on it.
template <class T>
static void _remove_scene_loader(Ref<T> &r_loader) {
	// The registry finds the entry by this reference, so removal has to come before unref; the
	// other way round it would be handed null. The parameter is a reference to the file's own
	// static, so unref empties that static and not a copy. It serves the loaders; the two savers
	// go through ResourceSaver and are taken out by hand below.
	ResourceLoader::remove_resource_format_loader(r_loader);
	r_loader.unref();
}

// Undoes register_scene_types, roughly from the users down to what they use: the theme first, then
// the loaders and fonts, then the material shaders, and the fixed names at the very end. The idle
// callbacks and the settings are left as they are.
void unregister_scene_types() {
	clear_default_theme();
	// The builder empties these when it runs, but it runs only if something asked for the default
	// theme. In a process that never did, the font and theme loaded at registration are still held
	// here and are let go now.
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();

	_remove_scene_loader(resource_loader_dynamic_font);
	_remove_scene_loader(resource_loader_texture_layered);
	_remove_scene_loader(resource_loader_stream_texture);

	// Runs after the default theme, the custom font reference and the dynamic font loader have
	// been let go, so those no longer hold on to fonts when the font system shuts down.
	DynamicFont::finish_dynamic_fonts();

	// Both pointers lead to scene-layer functions. They are cleared before the names and handlers
	// those functions may rely on are gone, so reports and saves made later do not call into a
	// layer that has been taken down.
	ResourceSaver::set_save_check(nullptr);
	set_object_shower(nullptr);
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	// The static pointer does not keep the saver alive and is not cleared by unref. It is nulled
	// by hand so that it does not go on pointing at an object that may just have been freed; the
	// text loader gets the same treatment below.
	ResourceFormatSaverText::singleton = nullptr;
	_remove_scene_loader(resource_loader_text);
	ResourceFormatLoaderText::singleton = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	_remove_scene_loader(resource_loader_shader);
	_remove_scene_loader(resource_loader_bmfont);

	// Finished in the reverse of the order in which _register_classes set them up: canvas item,
	// particles, spatial there, and spatial, particles, canvas item here. Each call answers one
	// init_shaders, so the next registration can start again from nothing.
	SpatialMaterial::finish_shaders();
	ParticlesMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();

	// Created first and freed last, so the fixed names are there for every step above that still
	// uses them.
	SceneStringNames::free();
}
