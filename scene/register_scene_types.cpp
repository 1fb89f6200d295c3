#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "scene/2d/animated_sprite.h"
#include "scene/2d/audio_stream_player_2d.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_item_material.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/line_2d.h"
#include "scene/2d/mesh_instance_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/path_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/skeleton_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/y_sort.h"
#include "scene/3d/audio_stream_player_3d.h"
#include "scene/3d/camera.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"
#include "scene/3d/visibility_notifier.h"
#include "scene/gui/base_button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/range.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/split_container.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/viewport_container.h"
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
#include "scene/resources/curve.h"
#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/environment.h"
#include "scene/resources/gradient.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/text_file.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/theme.h"
#include "scene/resources/shader.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/resources/sprite_frames.h"
#include "scene/scene_string_names.h"

static Ref<ResourceFormatLoaderText> resource_loader_text;
static Ref<ResourceFormatLoaderStreamTexture> resource_loader_stream_texture;
static Ref<ResourceFormatLoaderBMFont> resource_loader_bmfont;
static Ref<ResourceFormatLoaderTextureLayered> resource_loader_texture_layered;
static Ref<ResourceFormatLoaderDynamicFont> resource_loader_dynamic_font;
static Ref<ResourceFormatSaverText> resource_saver_text;

void register_scene_types() {
	// The fixed names come first: the classes below use them as they bind.
	SceneStringNames::create();

	Node::init_node_hrcr();
	Node::install_multiplayer_hooks();

	ClassDB::register_class<Node>();
	ClassDB::register_class<SceneTree>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_class<ViewportTexture>();
	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<Node2D>();
	ClassDB::register_class<CollisionObject2D>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Container>();
	ClassDB::register_class<CenterContainer>();
	ClassDB::register_class<ColorRect>();
	ClassDB::register_class<BaseButton>();
	ClassDB::register_class<MenuButton>();
	ClassDB::register_class<PopupMenu>();
	ClassDB::register_class<Label>();
	ClassDB::register_virtual_class<Range>();
	ClassDB::register_virtual_class<ScrollBar>();
	ClassDB::register_class<HScrollBar>();
	ClassDB::register_class<VScrollBar>();
	ClassDB::register_virtual_class<BoxContainer>();
	ClassDB::register_class<HBoxContainer>();
	ClassDB::register_class<VBoxContainer>();
	ClassDB::register_class<GridContainer>();
	ClassDB::register_class<MarginContainer>();
	ClassDB::register_class<PanelContainer>();
	ClassDB::register_class<Panel>();
	ClassDB::register_virtual_class<Separator>();
	ClassDB::register_class<HSeparator>();
	ClassDB::register_class<VSeparator>();
	ClassDB::register_class<ReferenceRect>();
	ClassDB::register_class<ScrollContainer>();
	ClassDB::register_virtual_class<SplitContainer>();
	ClassDB::register_class<HSplitContainer>();
	ClassDB::register_class<VSplitContainer>();
	ClassDB::register_class<ViewportContainer>();
	ClassDB::register_class<TextureRect>();
	ClassDB::register_class<NinePatchRect>();
	Viewport::_gui_register_types();
	ClassDB::register_class<CanvasModulate>();
	ClassDB::register_class<BackBufferCopy>();
	ClassDB::register_class<MeshInstance2D>();
	ClassDB::register_class<AnimatedSprite>();
	ClassDB::register_class<Line2D>();
	ClassDB::register_class<Sprite>();
	ClassDB::register_class<Polygon2D>();
	ClassDB::register_class<Skeleton2D>();
	ClassDB::register_class<Bone2D>();
	ClassDB::register_class<Path2D>();
	ClassDB::register_class<PathFollow2D>();
	ClassDB::register_class<ParallaxBackground>();
	ClassDB::register_class<ParallaxLayer>();
	ClassDB::register_class<RemoteTransform2D>();
	ClassDB::register_class<Position2D>();
	ClassDB::register_class<YSort>();
	ClassDB::register_class<CanvasItemMaterial>();
	SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
	CanvasItemMaterial::init_shaders();
	ClassDB::register_class<ResourcePreloader>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<HTTPRequest>();
	ClassDB::register_class<AudioStreamPlayer>();
	ClassDB::register_class<AudioStreamPlayer2D>();
	ClassDB::register_class<Spatial>();
	ClassDB::register_class<Camera>();
	ClassDB::register_class<Listener>();
	ClassDB::register_class<VisibilityNotifier>();
	ClassDB::register_class<CollisionObject>();
	ClassDB::register_class<SpatialVelocityTracker>();
	ClassDB::register_class<AudioStreamPlayer3D>();
	ClassDB::register_class<AudioStreamSample>();
	ClassDB::register_class<SceneTreeTimer>();

	ClassDB::register_class<World>();
	ClassDB::register_class<World2D>();
	ClassDB::register_class<SpriteFrames>();
	ClassDB::register_class<Environment>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();
	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_virtual_class<InstancePlaceholder>();

	ClassDB::register_class<PackedScene>();
	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<TextFile>();
	ClassDB::register_class<Animation>();
	ClassDB::register_class<Curve>();
	ClassDB::register_class<Curve2D>();
	ClassDB::register_class<Curve3D>();
	ClassDB::register_class<Gradient>();
	ClassDB::register_class<BitMap>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_class<StreamTexture>();
	ClassDB::register_class<AtlasTexture>();
	ClassDB::register_class<LargeTexture>();
	ClassDB::register_class<ProxyTexture>();
	ClassDB::register_class<AnimatedTexture>();
	ClassDB::register_class<CurveTexture>();
	ClassDB::register_class<GradientTexture>();
	ClassDB::register_virtual_class<TextureLayered>();
	ClassDB::register_class<Texture3D>();
	ClassDB::register_class<TextureArray>();
	ClassDB::register_class<CubeMap>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_class<DynamicFontData>();
	ClassDB::register_class<DynamicFont>();
	DynamicFont::initialize_dynamic_fonts();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxLine>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<Shader>();
	ClassDB::register_class<Theme>();

	// Least form: a default theme with the containers' and separators'
	// constants only (at scale 1), whose fallback style box draws nothing, so
	// lookups answer before the built-in look exists. The default theme's
	// construction and the project's custom theme and font replace it with
	// the scene registration's settings.
	Ref<Theme> default_theme = memnew(Theme);
	default_theme->set_constant("hseparation", "GridContainer", 4);
	default_theme->set_constant("vseparation", "GridContainer", 4);
	default_theme->set_constant("margin_left", "MarginContainer", 0);
	default_theme->set_constant("margin_top", "MarginContainer", 0);
	default_theme->set_constant("margin_right", "MarginContainer", 0);
	default_theme->set_constant("margin_bottom", "MarginContainer", 0);
	default_theme->set_constant("separation", "HSeparator", 4);
	default_theme->set_constant("separation", "VSeparator", 4);
	Theme::set_default(default_theme);
	Theme::set_default_style(memnew(StyleBoxEmpty));

	// Text scenes and resources are tried before every other format.
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_loader_stream_texture.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
	resource_loader_bmfont.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont);
	resource_loader_texture_layered.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_texture_layered);
	resource_loader_dynamic_font.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);
	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
}

void unregister_scene_types() {
	CanvasItemMaterial::finish_shaders();
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	resource_loader_text.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
	resource_loader_stream_texture.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
	resource_loader_bmfont.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_texture_layered);
	resource_loader_texture_layered.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_dynamic_font);
	resource_loader_dynamic_font.unref();
	Theme::set_default(Ref<Theme>());
	Theme::set_default_icon(Ref<Texture>());
	Theme::set_default_style(Ref<StyleBox>());
	Theme::set_default_font(Ref<Font>());
	DynamicFont::finish_dynamic_fonts();
	ResourceFormatLoaderText::singleton = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceFormatSaverText::singleton = nullptr;

	SceneStringNames::free();
}
