#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/project_settings.h"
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
#include "scene/scene_string_names.h"

// Held here as well as in the registries so that unregistration can take
// each one out again.
static Ref<ResourceFormatLoaderDynamicFont> resource_loader_dynamic_font;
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

// Set while the class list runs only to set its classes up.
static bool set_up_only = false;
// The settings that the classes set up ahead defined, kept for their place.
static List<ProjectSettings::HeldDefinition> held_definitions;

template <class T>
static void _register() {
	if (set_up_only) {
		T::initialize_class();
	} else {
		ClassDB::register_class<T>();
	}
}

template <class T>
static void _register_virtual() {
	if (set_up_only) {
		T::initialize_class();
	} else {
		ClassDB::register_virtual_class<T>();
	}
}

// Lets the platform breathe between groups of a long start-up step; on
// desktop platforms it does nothing.
static void _yield_between_groups() {
	if (!set_up_only && OS::get_singleton()) {
		OS::get_singleton()->yield();
	}
}

static void _register_loaders_and_savers() {
	resource_loader_dynamic_font.instance();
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
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_saver_shader.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);
	resource_loader_shader.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);
	resource_loader_bmfont.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);
}

static void _define_layer_names() {
	// Interleaved by layer number: this is the built-in order the settings
	// are listed and saved in.
	for (int i = 1; i <= LAYER_NAME_COUNT; i++) {
		_GLOBAL_DEF("layer_names/2d_render/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/2d_physics/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/3d_render/layer_" + itos(i), "");
		_GLOBAL_DEF("layer_names/3d_physics/layer_" + itos(i), "");
	}
}

// What the default theme is built from, read and loaded at registration.
struct DefaultThemeInputs {
	bool hidpi = false;
	Ref<Font> font;
	Ref<Theme> custom_theme;
};
static DefaultThemeInputs default_theme_inputs;

// The default theme's builder (see Theme::set_default_builder). The built-in
// theme is always made, so a custom theme that failed to load still leaves a
// whole one in place and the fallbacks are the built-in ones under a custom
// theme too.
static void _build_default_theme() {
	make_default_theme(default_theme_inputs.hidpi, default_theme_inputs.font);
	if (default_theme_inputs.custom_theme.is_valid()) {
		Theme::set_default(default_theme_inputs.custom_theme);
		if (default_theme_inputs.font.is_valid()) {
			Theme::set_default_font(default_theme_inputs.font);
		}
	}
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();
}

// Defines a theme setting and attaches its description: a change takes
// effect at the next start.
static Variant _define_theme_setting(const String &p_name, Variant::Type p_type, const Variant &p_default, PropertyHint p_hint, const String &p_hint_text) {
	Variant value = _GLOBAL_DEF(p_name, p_default);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info(p_name, PropertyInfo(p_type, p_name, p_hint, p_hint_text, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	}
	return value;
}

// The classes go in fifteen groups in a fixed order, each preceded by a
// yield. A class that does not exist yet is left out at its place; each
// joins this one function where its group lists it. With set_up_only, the
// list only sets its classes' records up (see set_up_scene_classes) and
// leaves every other step to the registration itself.
static void _register_classes() {
	if (!set_up_only && ProjectSettings::get_singleton()) {
		// Where the classes set up ahead would have defined their settings.
		ProjectSettings::get_singleton()->apply_held_definitions(&held_definitions);
	}
	_yield_between_groups();
	_register<Node>();
	_register_virtual<InstancePlaceholder>();
	_register<Viewport>();
	_register<ViewportTexture>();
	_register<HTTPRequest>();
	_register<Timer>();
	_register<CanvasLayer>();
	_register<CanvasModulate>();
	_register<ResourcePreloader>();
	_register<ButtonGroup>();
	_register_virtual<BaseButton>();

	_yield_between_groups();
	_register<ShortCut>();
	_register<Control>();
	_register<Button>();
	_register<Label>();
	_register_virtual<ScrollBar>();
	_register<HScrollBar>();
	_register<VScrollBar>();
	_register<ProgressBar>();
	_register_virtual<Slider>();
	_register<HSlider>();
	_register<VSlider>();
	_register<Popup>();
	_register<PopupPanel>();
	_register<MenuButton>();
	_register<CheckBox>();
	_register<CheckButton>();
	_register<ToolButton>();
	_register<LinkButton>();
	_register<Panel>();
	_register_virtual<Range>();

	_yield_between_groups();
	_register<TextureRect>();
	_register<ColorRect>();
	_register<NinePatchRect>();
	_register<TabContainer>();
	_register<Tabs>();
	_register_virtual<Separator>();
	_register<HSeparator>();
	_register<VSeparator>();
	_register<TextureButton>();
	_register<Container>();
	_register_virtual<BoxContainer>();
	_register<HBoxContainer>();
	_register<VBoxContainer>();
	_register<GridContainer>();
	_register<CenterContainer>();
	_register<ScrollContainer>();
	_register<PanelContainer>();

	_yield_between_groups();
	_register<TextureProgress>();
	_register<ItemList>();
	_register<LineEdit>();
	_register<VideoPlayer>();
	_register<FileDialog>();
	_register<TextEdit>();
	_register<Tree>();
	_register_virtual<TreeItem>();
	_register<PopupMenu>();
	_register<OptionButton>();
	_register<SpinBox>();
	_register<ReferenceRect>();
	_register<ColorPicker>();
	_register<ColorPickerButton>();
	_register<RichTextLabel>();
	_register<PopupDialog>();
	_register<WindowDialog>();
	_register<AcceptDialog>();
	_register<ConfirmationDialog>();
	_register<MarginContainer>();
	_register<ViewportContainer>();
	_register_virtual<SplitContainer>();
	_register<HSplitContainer>();
	_register<VSplitContainer>();
	_register<GraphNode>();
	_register<GraphEdit>();
	if (!set_up_only) {
		// The viewport's own tooltip classes, once the controls they build on
		// are known.
		Viewport::_gui_register_types();
	}

	_yield_between_groups();
	_register<Spatial>();
	_register_virtual<SpatialGizmo>();
	_register<Skeleton>();
	_register<AnimationPlayer>();
	_register<Tween>();

	_yield_between_groups();
	_register_virtual<VisualInstance>();
	_register_virtual<GeometryInstance>();
	_register<Camera>();
	_register<ClippedCamera>();
	_register<Listener>();
	_register<ARVRCamera>();
	_register<ARVRController>();
	_register<ARVRAnchor>();
	_register<ARVROrigin>();
	_register<InterpolatedCamera>();
	_register<MeshInstance>();
	_register<ImmediateGeometry>();
	_register_virtual<SpriteBase3D>();
	_register<Sprite3D>();
	_register<AnimatedSprite3D>();
	_register_virtual<Light>();
	_register<DirectionalLight>();
	_register<OmniLight>();
	_register<SpotLight>();
	_register<ReflectionProbe>();
	_register<GIProbe>();
	_register<GIProbeData>();
	_register<BakedLightmap>();
	_register<BakedLightmapData>();
	_register<AnimationTreePlayer>();
	_register<Particles>();
	_register<CPUParticles>();
	_register<Position3D>();
	_register<NavigationMeshInstance>();
	_register<NavigationMesh>();
	_register<Navigation>();
	// Registered, then disabled: the class is known by name but never created
	// in this run-time.
	_register<RootMotionView>();
	if (!set_up_only) {
		ClassDB::set_class_enabled("RootMotionView", false);
	}
	_register<AnimationTree>();
	_register<AnimationNode>();
	_register<AnimationRootNode>();
	_register<AnimationNodeBlendTree>();
	_register<AnimationNodeBlendSpace1D>();
	_register<AnimationNodeBlendSpace2D>();
	_register<AnimationNodeStateMachine>();
	_register<AnimationNodeStateMachinePlayback>();
	_register<AnimationNodeStateMachineTransition>();
	_register<AnimationNodeAnimation>();
	_register<AnimationNodeOutput>();
	_register<AnimationNodeAdd2>();
	_register<AnimationNodeAdd3>();
	_register<AnimationNodeBlend2>();
	_register<AnimationNodeBlend3>();
	_register<AnimationNodeTimeScale>();
	_register<AnimationNodeTimeSeek>();
	_register<AnimationNodeOneShot>();
	_register<AnimationNodeTransition>();

	_yield_between_groups();
	_register_virtual<CollisionObject>();
	_register_virtual<PhysicsBody>();
	_register<StaticBody>();
	_register<RigidBody>();
	_register<KinematicCollision>();
	_register<KinematicBody>();
	_register<SpringArm>();
	_register<PhysicalBone>();
	_register<SoftBody>();
	_register<SkeletonIK>();
	_register<BoneAttachment>();
	_register<VehicleBody>();
	_register<VehicleWheel>();
	_register<Area>();
	_register<ProximityGroup>();
	_register<CollisionShape>();
	_register<CollisionPolygon>();
	_register<RayCast>();
	_register<MultiMeshInstance>();
	_register<Curve3D>();
	_register<Path>();
	_register<PathFollow>();
	_register<VisibilityNotifier>();
	_register<VisibilityEnabler>();
	_register<WorldEnvironment>();
	_register<RemoteTransform>();
	_register_virtual<Joint>();
	_register<PinJoint>();
	_register<HingeJoint>();
	_register<SliderJoint>();
	_register<ConeTwistJoint>();
	_register<Generic6DOFJoint>();

	_yield_between_groups();
	_register<MeshLibrary>();
	if (!set_up_only) {
		AcceptDialog::set_swap_ok_cancel(bool(_GLOBAL_DEF("gui/common/swap_ok_cancel", OS::get_singleton() ? OS::get_singleton()->get_swap_ok_cancel() : false)));
	}
	_register<Shader>();
	_register<VisualShader>();
	_register_virtual<VisualShaderNode>();
	_register<VisualShaderNodeInput>();
	_register_virtual<VisualShaderNodeOutput>();
	_register<VisualShaderNodeScalarConstant>();
	_register<VisualShaderNodeColorConstant>();
	_register<VisualShaderNodeVec3Constant>();
	_register<VisualShaderNodeTransformConstant>();
	_register<VisualShaderNodeScalarOp>();
	_register<VisualShaderNodeVectorOp>();
	_register<VisualShaderNodeColorOp>();
	_register<VisualShaderNodeTransformMult>();
	_register<VisualShaderNodeTransformVecMult>();
	_register<VisualShaderNodeScalarFunc>();
	_register<VisualShaderNodeVectorFunc>();
	_register<VisualShaderNodeDotProduct>();
	_register<VisualShaderNodeVectorLen>();
	_register<VisualShaderNodeScalarInterp>();
	_register<VisualShaderNodeVectorInterp>();
	_register<VisualShaderNodeVectorCompose>();
	_register<VisualShaderNodeTransformCompose>();
	_register<VisualShaderNodeVectorDecompose>();
	_register<VisualShaderNodeTransformDecompose>();
	_register<VisualShaderNodeTexture>();
	_register<VisualShaderNodeCubeMap>();
	_register_virtual<VisualShaderNodeUniform>();
	_register<VisualShaderNodeScalarUniform>();
	_register<VisualShaderNodeColorUniform>();
	_register<VisualShaderNodeVec3Uniform>();
	_register<VisualShaderNodeTransformUniform>();
	_register<VisualShaderNodeTextureUniform>();
	_register<VisualShaderNodeCubeMapUniform>();
	_register<ShaderMaterial>();
	_register_virtual<CanvasItem>();
	_register<CanvasItemMaterial>();
	if (!set_up_only) {
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
		}
		CanvasItemMaterial::init_shaders();
	}
	_register<Node2D>();
	_register<CPUParticles2D>();
	_register<Particles2D>();
	_register<Sprite>();
	_register<SpriteFrames>();
	_register<AnimatedSprite>();
	_register<Position2D>();
	_register<Line2D>();
	_register<MeshInstance2D>();
	_register_virtual<CollisionObject2D>();
	_register_virtual<PhysicsBody2D>();
	_register<StaticBody2D>();
	_register<RigidBody2D>();
	_register<KinematicBody2D>();
	_register<KinematicCollision2D>();
	_register<Area2D>();
	_register<CollisionShape2D>();
	_register<CollisionPolygon2D>();
	_register<RayCast2D>();
	_register<VisibilityNotifier2D>();
	_register<VisibilityEnabler2D>();
	_register<Polygon2D>();
	_register<Skeleton2D>();
	_register<Bone2D>();
	_register<Light2D>();
	_register<LightOccluder2D>();
	_register<OccluderPolygon2D>();
	_register<YSort>();
	_register<BackBufferCopy>();

	_yield_between_groups();
	_register<Camera2D>();
	_register_virtual<Joint2D>();
	_register<PinJoint2D>();
	_register<GrooveJoint2D>();
	_register<DampedSpringJoint2D>();
	_register<TileSet>();
	_register<TileMap>();
	_register<ParallaxBackground>();
	_register<ParallaxLayer>();
	_register<TouchScreenButton>();
	_register<RemoteTransform2D>();

	_yield_between_groups();
	_register<ParticlesMaterial>();
	if (!set_up_only) {
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(ParticlesMaterial::flush_changes);
		}
		ParticlesMaterial::init_shaders();
	}
	_register_virtual<Mesh>();
	_register<ArrayMesh>();
	_register_virtual<PrimitiveMesh>();
	_register<CubeMesh>();
	_register<CylinderMesh>();
	_register<CapsuleMesh>();
	_register<PlaneMesh>();
	_register<PrismMesh>();
	_register<QuadMesh>();
	_register<SphereMesh>();
	_register_virtual<Material>();
	_register<SpatialMaterial>();
	if (!set_up_only) {
		if (!idle_callbacks_added) {
			SceneTree::add_idle_callback(SpatialMaterial::flush_changes);
		}
		SpatialMaterial::init_shaders();
	}
	_register<MultiMesh>();

	_yield_between_groups();
	_register_virtual<Shape>();
	_register<RayShape>();
	_register<SphereShape>();
	_register<BoxShape>();
	_register<CapsuleShape>();
	_register<CylinderShape>();
	_register<HeightMapShape>();
	_register<PlaneShape>();
	_register<ConvexPolygonShape>();
	_register<ConcavePolygonShape>();
	_register<SurfaceTool>();
	_register<MeshDataTool>();

	_yield_between_groups();
	_register<SpatialVelocityTracker>();
	_register<PhysicsMaterial>();
	_register<World>();
	_register<Environment>();
	_register<World2D>();
	_register_virtual<Texture>();
	_register_virtual<Sky>();
	_register<PanoramaSky>();
	_register<ProceduralSky>();
	_register<StreamTexture>();
	_register<ImageTexture>();
	if (!set_up_only) {
		// Lightmap bakes save image textures as ".tex" binary files, loaded back by it.
		ClassDB::add_resource_base_extension("tex", "ImageTexture");
	}
	_register<AtlasTexture>();
	_register<LargeTexture>();
	_register<CurveTexture>();
	_register<GradientTexture>();
	_register<ProxyTexture>();
	_register<AnimatedTexture>();
	_register<CubeMap>();
	_register_virtual<TextureLayered>();
	_register<Texture3D>();
	_register<TextureArray>();
	_register<Animation>();
	_register_virtual<Font>();
	_register<BitmapFont>();
	_register<Curve>();
	_register<TextFile>();
	_register<DynamicFontData>();
	_register<DynamicFont>();
	if (!set_up_only) {
		DynamicFont::initialize_dynamic_fonts();
	}
	_register_virtual<StyleBox>();
	_register<StyleBoxEmpty>();
	_register<StyleBoxTexture>();
	_register<StyleBoxFlat>();
	_register<StyleBoxLine>();
	_register<Theme>();
	_register<PolygonPathFinder>();
	_register<BitMap>();
	_register<Gradient>();

	_yield_between_groups();
	_register<AudioStreamPlayer>();
	_register<AudioStreamPlayer2D>();
	_register<AudioStreamPlayer3D>();
	_register_virtual<VideoStream>();
	_register<AudioStreamSample>();

	_yield_between_groups();
	_register_virtual<Shape2D>();
	_register<LineShape2D>();
	_register<SegmentShape2D>();
	_register<RayShape2D>();
	_register<CircleShape2D>();
	_register<RectangleShape2D>();
	_register<CapsuleShape2D>();
	_register<ConvexPolygonShape2D>();
	_register<ConcavePolygonShape2D>();
	_register<Curve2D>();
	_register<Path2D>();
	_register<PathFollow2D>();
	_register<Navigation2D>();
	_register<NavigationPolygon>();
	_register<NavigationPolygonInstance>();

	_yield_between_groups();
	_register_virtual<SceneState>();
	_register<PackedScene>();
	_register<SceneTree>();
	_register_virtual<SceneTreeTimer>();

	if (set_up_only) {
		return;
	}
	// Old names that stored scenes and resources may still carry: creating
	// by them gives the class that took their place. "Mesh" stays a class
	// of its own; only creation by that name is redirected.
	ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
	ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
	ClassDB::add_compatibility_class("Mesh", "ArrayMesh");

	idle_callbacks_added = true;
}

void set_up_scene_classes() {
	// The fixed names come first: the classes use them as they bind.
	SceneStringNames::create();
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings) {
		settings->hold_definitions(&held_definitions);
	}
	set_up_only = true;
	_register_classes();
	set_up_only = false;
	if (settings) {
		settings->hold_definitions(nullptr);
	}
}

void register_scene_types() {
	// The fixed names come first: the classes below use them as they bind.
	SceneStringNames::create();

	_yield_between_groups();

	Node::init_node_hrcr();
	Node::install_multiplayer_hooks();
	VisibilityNotifier::install_world_hooks();
	AnimationPlayer::install_pause_hooks();

	_register_loaders_and_savers();
	_register_classes();

	_yield_between_groups();

	_define_layer_names();

	const bool hidpi = bool(_define_theme_setting("gui/theme/use_hidpi", Variant::BOOL, false, PROPERTY_HINT_NONE, ""));
	const String theme_path = _define_theme_setting("gui/theme/custom", Variant::STRING, "", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme");
	const String font_path = _define_theme_setting("gui/theme/custom_font", Variant::STRING, "", PROPERTY_HINT_FILE, "*.tres,*.res,*.font");

	// A custom font or theme that is missing, damaged or of another type is
	// reported and start-up goes on with what the engine has built in. Both
	// are loaded here, so their reports come at start-up; the theme itself is
	// built from them by the first thing that asks for it.
	default_theme_inputs.hidpi = hidpi;
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();
	if (!font_path.empty()) {
		default_theme_inputs.font = ResourceLoader::load(font_path);
		if (default_theme_inputs.font.is_null()) {
			REPORT_ERROR("Error loading custom font '" + font_path + "'");
		}
	}
	if (!theme_path.empty()) {
		default_theme_inputs.custom_theme = ResourceLoader::load(theme_path);
		if (default_theme_inputs.custom_theme.is_null()) {
			REPORT_ERROR("Error loading custom theme '" + theme_path + "'");
		}
	}
	Theme::set_default_builder(&_build_default_theme);
}

// Removes a loader or saver from its registry and lets go of this file's
// hold on it.
template <class T>
static void _remove_scene_loader(Ref<T> &r_loader) {
	ResourceLoader::remove_resource_format_loader(r_loader);
	r_loader.unref();
}

void unregister_scene_types() {
	clear_default_theme();
	default_theme_inputs.font = Ref<Font>();
	default_theme_inputs.custom_theme = Ref<Theme>();

	_remove_scene_loader(resource_loader_dynamic_font);
	_remove_scene_loader(resource_loader_texture_layered);
	_remove_scene_loader(resource_loader_stream_texture);

	DynamicFont::finish_dynamic_fonts();

	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceFormatSaverText::singleton = nullptr;
	_remove_scene_loader(resource_loader_text);
	ResourceFormatLoaderText::singleton = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_shader);
	resource_saver_shader.unref();
	_remove_scene_loader(resource_loader_shader);
	_remove_scene_loader(resource_loader_bmfont);

	SpatialMaterial::finish_shaders();
	ParticlesMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();

	SceneStringNames::free();
}
