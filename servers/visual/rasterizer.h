#pragma once

#include "core/image.h"
#include "core/math/camera_matrix.h"
#include "core/math/transform_2d.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "servers/visual/visual_rid_kind.h"
#include "servers/visual_server.h"

// The back end of the rendering server: the server never touches a graphics
// API, only these four interfaces. The back end registers a creator
// (make_current) before the server is made; the server's constructor alone
// calls create. Every operation named as one of DodazoRuzudu's takes the same
// arguments and means the same.

class RasterizerScene {
public:
	// A scene instance as the back end sees it; the scene server's records
	// derive from it.
	struct InstanceBase;

	// The methods of the list, each one pure.
#define RASTERIZER_SCENE_METHOD(m_ret, m_name, m_params, m_cv) virtual m_ret m_name m_params m_cv = 0;
#include "servers/visual/rasterizer_scene_methods.inc"
#undef RASTERIZER_SCENE_METHOD

	// True lets omni shadows render as cube maps.
	virtual bool light_instances_can_render_shadow_cube() const { return true; }

	virtual ~RasterizerScene() {}
};

class RasterizerStorage {
public:
	static RasterizerStorage *base_singleton;

	enum RenderTargetFlags {
		RENDER_TARGET_VFLIP,
		RENDER_TARGET_TRANSPARENT,
		RENDER_TARGET_NO_3D_EFFECTS,
		RENDER_TARGET_NO_3D,
		RENDER_TARGET_NO_SAMPLING,
		RENDER_TARGET_HDR,
		RENDER_TARGET_KEEP_3D_LINEAR,
		RENDER_TARGET_FLAG_MAX,
	};

	enum GIProbeCompression {
		GI_PROBE_UNCOMPRESSED,
		GI_PROBE_S3TC,
	};

	// One cell of a lightmap capture's octree.
	struct LightmapCaptureOctree;

	// The methods of the list, each one pure.
#define RASTERIZER_STORAGE_METHOD(m_ret, m_name, m_params, m_cv) virtual m_ret m_name m_params m_cv = 0;
#include "servers/visual/rasterizer_storage_methods.inc"
#undef RASTERIZER_STORAGE_METHOD

	// A target shown over the whole window (p_screen_rect, empty when it is
	// not shown or may not be) can be drawn straight into the window while
	// nothing reads its picture: it then needs no colour buffer and no blit.
	// Asked before each draw of the target; true when that draw goes to the
	// window. A back end without the shortcut keeps every target off screen.
	virtual bool render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) { return false; }
	// Still on screen after its draw: a reader that came during the draw gave
	// the target its own buffer, which must then be blitted.
	virtual bool render_target_is_on_screen(RID p_render_target) const { return false; }
	// Set by the viewport server: draws the viewport of a render target into
	// the target again, at once, when the data of a target that was drawn on
	// screen (so holds no picture) is asked for.
	void (*redraw_render_target)(RID p_render_target) = nullptr;

	RasterizerStorage();
	virtual ~RasterizerStorage() {}
};

class RasterizerCanvas {
public:
	// The records the canvas server fills and this renderer draws.
	struct Item;
	struct Light;
	struct LightOccluderInstance;

	// The methods of the list, each one pure.
#define RASTERIZER_CANVAS_METHOD(m_ret, m_name, m_params, m_cv) virtual m_ret m_name m_params m_cv = 0;
#include "servers/visual/rasterizer_canvas_methods.inc"
#undef RASTERIZER_CANVAS_METHOD

	virtual ~RasterizerCanvas() {}
};

// The back end as a whole: its three parts, frames, render targets and the
// copies to the window.
class Rasterizer {
protected:
	static Rasterizer *(*_create_func)();

public:
	// A new back end from the registered creator, or null when none is.
	static Rasterizer *create();

	// The methods of the list, each one pure.
#define RASTERIZER_METHOD(m_ret, m_name, m_params, m_cv) virtual m_ret m_name m_params m_cv = 0;
#include "servers/visual/rasterizer_methods.inc"
#undef RASTERIZER_METHOD

	virtual ~Rasterizer() {}
};

// The record of one canvas item as the canvas renderer draws it; the canvas
// server's item derives from it. The item owns its commands.
struct RasterizerCanvas::Item : public RID_Data {
	struct Command {
		enum Type {
			TYPE_LINE,
			TYPE_POLYLINE,
			TYPE_RECT,
			TYPE_NINEPATCH,
			TYPE_PRIMITIVE,
			TYPE_POLYGON,
			TYPE_MESH,
			TYPE_MULTIMESH,
			TYPE_PARTICLES,
			TYPE_CIRCLE,
			TYPE_TRANSFORM,
			TYPE_CLIP_IGNORE,
		};

		Type type;

		explicit Command(Type p_type)
		    : type(p_type) {}
		virtual ~Command() {}
	};

	struct CommandLine : public Command {
		Point2 from;
		Point2 to;
		Color color;
		float width = 1;
		bool antialiased = false;
		CommandLine()
		    : Command(TYPE_LINE) {}
	};

	struct CommandPolyLine : public Command {
		bool antialiased = false;
		// lines holds independent segments, two points each.
		bool multiline = false;
		Vector<Point2> triangles;
		Vector<Color> triangle_colors;
		Vector<Point2> lines;
		Vector<Color> line_colors;
		CommandPolyLine()
		    : Command(TYPE_POLYLINE) {}
	};

	// Bits of CommandRect::flags.
	enum RectFlags {
		CANVAS_RECT_REGION = 1,
		CANVAS_RECT_TILE = 2,
		CANVAS_RECT_FLIP_H = 4,
		CANVAS_RECT_FLIP_V = 8,
		CANVAS_RECT_TRANSPOSE = 16,
		CANVAS_RECT_CLIP_UV = 32,
	};

	struct CommandRect : public Command {
		Rect2 rect;
		RID texture;
		RID normal_map;
		Color modulate;
		Rect2 source;
		uint8_t flags = 0;
		CommandRect()
		    : Command(TYPE_RECT) {}
	};

	struct CommandNinePatch : public Command {
		Rect2 rect;
		Rect2 source;
		RID texture;
		RID normal_map;
		// Left, top, right, bottom.
		float margin[4] = {};
		bool draw_center = true;
		Color color;
		DodazoRuzudu::NinePatchAxisMode axis_x = DodazoRuzudu::NINE_PATCH_STRETCH;
		DodazoRuzudu::NinePatchAxisMode axis_y = DodazoRuzudu::NINE_PATCH_STRETCH;
		CommandNinePatch()
		    : Command(TYPE_NINEPATCH) {}
	};

	struct CommandPrimitive : public Command {
		Vector<Point2> points;
		Vector<Point2> uvs;
		Vector<Color> colors;
		RID texture;
		RID normal_map;
		float width = 1;
		CommandPrimitive()
		    : Command(TYPE_PRIMITIVE) {}
	};

	struct CommandPolygon : public Command {
		Vector<int> indices;
		Vector<Point2> points;
		Vector<Point2> uvs;
		Vector<Color> colors;
		// Four per vertex.
		Vector<int> bones;
		Vector<float> weights;
		RID texture;
		RID normal_map;
		// Indices to draw, or vertices when there are no indices.
		int count = 0;
		bool antialiased = false;
		CommandPolygon()
		    : Command(TYPE_POLYGON) {}
	};

	struct CommandMesh : public Command {
		RID mesh;
		RID texture;
		RID normal_map;
		CommandMesh()
		    : Command(TYPE_MESH) {}
	};

	struct CommandMultiMesh : public Command {
		RID multimesh;
		RID texture;
		RID normal_map;
		CommandMultiMesh()
		    : Command(TYPE_MULTIMESH) {}
	};

	struct CommandParticles : public Command {
		RID particles;
		RID texture;
		RID normal_map;
		CommandParticles()
		    : Command(TYPE_PARTICLES) {}
	};

	struct CommandCircle : public Command {
		Point2 pos;
		float radius = 0;
		Color color;
		CommandCircle()
		    : Command(TYPE_CIRCLE) {}
	};

	struct CommandTransform : public Command {
		// Replaces the transform of the following commands.
		Transform2D xform;
		CommandTransform()
		    : Command(TYPE_TRANSFORM) {}
	};

	struct CommandClipIgnore : public Command {
		bool ignore = false;
		CommandClipIgnore()
		    : Command(TYPE_CLIP_IGNORE) {}
	};

	struct CopyBackBuffer {
		Rect2 rect;
		Rect2 screen_rect;
		// The whole screen: rect is empty.
		bool full = false;
	};

	struct ViewportRender;

	// The fields are in the order the frame reads them: what only clips,
	// lights and other rare cases read first, then what the canvas walk reads
	// of every item, then what the renderer reads of every item (the canvas
	// server's own fields follow, those of every item first). A frame of
	// thousands of sprites takes a cache miss per line of each record, so
	// the lines every item needs are kept few and together.
	Rect2 final_clip_rect;
	int light_mask = 1;
	bool distance_field = false;

	Transform2D xform;
	bool clip = false;
	bool visible = true;
	bool behind = false;
	bool update_when_visible = false;
	bool custom_rect = false;
	mutable bool rect_dirty = true;
	mutable Rect2 rect;
	ViewportRender *vp_render = nullptr;
	Rect2 global_rect_cache;

	// Written by each frame's canvas walk (but commands, material and
	// skeleton), read by the renderer.
	Vector<Command *> commands;
	RID material;
	RID skeleton;
	Item *next = nullptr;
	// The item LIST_AHEAD places further along the same list where the walk
	// knew it, else null: the renderer asks for the records it will read
	// before it reaches them, rather than taking a cache miss at each step
	// along next. Valid only for the list it was built with; a hint only.
	Item *list_ahead = nullptr;
	static const int LIST_AHEAD = 8;
	CopyBackBuffer *copy_back_buffer = nullptr;
	Color final_modulate = Color(1, 1, 1, 1);
	Transform2D final_transform;
	Item *final_clip_owner = nullptr;
	Item *material_owner = nullptr;
	bool light_masked = false;

	// The bounds of the commands in the item's own space, recomputed only
	// when dirty (or every time while update_when_visible is set).
	const Rect2 &get_rect() const;

	// Deletes every command and resets what drawing derived from them.
	void clear();

	virtual ~Item();
};

// A canvas light as the canvas renderer sees it; the per-frame fields are
// written by the viewport server each frame.
struct RasterizerCanvas::Light : public RID_Data {
	bool enabled = true;
	Color color = Color(1, 1, 1, 1);
	Transform2D xform;
	float height = 0;
	float energy = 1;
	float scale = 1;
	// Z levels of the items lit, both ends included.
	int z_min = -1024;
	int z_max = 1024;
	int layer_min = 0;
	int layer_max = 0;
	int item_mask = 1;
	int item_shadow_mask = -1;
	DodazoRuzudu::CanvasLightMode mode = DodazoRuzudu::CANVAS_LIGHT_MODE_ADD;
	RID texture;
	Vector2 texture_offset;
	RID canvas;
	// Present while shadows are on.
	RID shadow_buffer;
	int shadow_buffer_size = 2048;
	float shadow_gradient_length = 0;
	DodazoRuzudu::CanvasLightShadowFilter shadow_filter = DodazoRuzudu::CANVAS_LIGHT_FILTER_NONE;
	Color shadow_color = Color(0, 0, 0, 0);
	float shadow_smooth = 0;

	void *texture_cache = nullptr;
	Rect2 rect_cache;
	Transform2D xform_cache;
	float radius_cache = 0;
	CameraMatrix shadow_matrix_cache;
	Transform2D light_shadow_xform;
	Vector2 light_pos;
	Light *shadows_next_ptr = nullptr;
	Light *next_ptr = nullptr;
	Light *filter_next_ptr = nullptr;
	Light *mask_next_ptr = nullptr;

	RID light_internal;
};

// An instance of an occluder polygon placed on a canvas.
struct RasterizerCanvas::LightOccluderInstance : public RID_Data {
	bool enabled = true;
	RID canvas;
	RID polygon;
	RID polygon_buffer;
	// Kept in step with the polygon.
	Rect2 aabb_cache;
	Transform2D xform;
	Transform2D xform_cache;
	int light_mask = 1;
	DodazoRuzudu::CanvasOccluderPolygonCullMode cull_cache = DodazoRuzudu::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
	LightOccluderInstance *next = nullptr;
};

// The part of a scene instance that the storage and the scene renderer see;
// the scene server's instance record derives from it.
struct RasterizerScene::InstanceBase : public RID_Data {
	DodazoRuzudu::InstanceType base_type = DodazoRuzudu::INSTANCE_NONE;
	RID base;
	RID skeleton;
	// Replaces every surface's material when set.
	RID material_override;
	Transform transform;
	int sort_layer = 0;
	uint32_t layer_mask = 1;
	// Per-surface overrides of a mesh instance; an empty entry leaves the
	// surface's own material.
	Vector<RID> materials;
	// Refilled each frame by the scene culling.
	Vector<RID> light_instances;
	Vector<RID> reflection_probe_instances;
	Vector<RID> gi_probe_instances;
	Vector<float> blend_values;
	DodazoRuzudu::ShadowCastingSetting cast_shadows_setting = DodazoRuzudu::SHADOW_CASTING_SETTING_ON;
	// The basis mirrors (negative determinant).
	bool mirrored = false;
	bool receives_shadows = true;
	bool visible = true;
	uint8_t use_baked_light : 4;
	uint8_t draw_next_frame_if_visible : 4;
	float sort_depth = 0;
	// Membership in the base resource's list of dependent instances.
	SelfList<InstanceBase> dependency_item;
	InstanceBase *lightmap_capture_instance = nullptr;
	RID lightmap;
	// Twelve colours sampled from lightmap captures, or none.
	Vector<Color> lightmap_capture_colors;

	// The storage's news about the base: freed, or changed in its bounds or
	// its materials.
	virtual void base_removed() = 0;
	virtual void base_changed(bool p_aabb, bool p_materials) = 0;

	InstanceBase()
	    : use_baked_light(0), draw_next_frame_if_visible(0), dependency_item(this) {}
	virtual ~InstanceBase() {}
};

// One cell of a lightmap capture's octree, stored and returned byte for byte
// (72 bytes): the light arriving along each of six axis directions (red,
// green, blue in 1/1024 units), the cell's opacity, and eight child cell
// indices (all bits set for none). Cell 0 is the root.
struct RasterizerStorage::LightmapCaptureOctree {
	uint16_t light[6][3];
	float alpha;
	uint32_t children[8];
};
