#pragma once

#include "core/map.h"
#include "core/math/transform_2d.h"
#include "core/checked_rid_owner.h"
#include "core/set.h"
#include "core/vector.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual_server.h"

#include <atomic>

// The viewports of the rendering server: render targets into which a 3D
// scenario (through a camera) and stacked canvases are drawn, optionally
// shown on the window. Each frame the server calls draw_viewports, which
// draws a viewport before the viewport that shows it and off-screen
// viewports before on-screen ones.
class DodazoRuzuduViewport {
public:
	// The canvas record of the canvas server derives from this, so a viewport
	// can point at a canvas without knowing its type.
	struct CanvasBase : public RID_Data {};

	struct Viewport : public RID_Data {
		RID self;
		// The viewport that shows this one (ordering only).
		RID parent;
		bool use_arvr = false;
		int width = 0;
		int height = 0;
		RID camera;
		RID scenario;
		DodazoRuzudu::ViewportUpdateMode update_mode = DodazoRuzudu::VIEWPORT_UPDATE_WHEN_VISIBLE;
		RID render_target;
		int to_screen_index = 0;
		// All zero while the viewport is not shown on the window.
		Rect2 to_screen_rect;
		// Stored only: drawing does not consult it.
		bool hide_scenario = false;
		bool hide_canvas = false;
		bool disable_environment = false;
		bool disable_3d = false;
		bool disable_3d_by_usage = false;
		bool keep_3d_linear = false;
		RID shadow_atlas;
		int shadow_atlas_size = 0;
		// Stored by the frame, read from any thread (viewport_get_render_info).
		std::atomic<int> render_info[DodazoRuzudu::VIEWPORT_RENDER_INFO_MAX] = {};
		DodazoRuzudu::ViewportDebugDraw debug_draw = DodazoRuzudu::VIEWPORT_DEBUG_DRAW_DISABLED;
		DodazoRuzudu::ViewportClearMode clear_mode = DodazoRuzudu::VIEWPORT_CLEAR_ALWAYS;
		// Clear to transparent black instead of the clear colour.
		bool transparent_bg = false;
		// The size waits for the viewport's activation or the next frame:
		// a viewport loaded from a scene is sized before its other settings
		// (transparency) arrive, and each would remake its target.
		bool size_pending = false;
		// Applied before every canvas transform.
		Transform2D global_transform;

		struct CanvasData {
			CanvasBase *canvas = nullptr;
			Transform2D transform;
			int layer = 0;
			int sublayer = 0;
		};
		Map<RID, CanvasData> canvas_map;

		// Orders a viewport's canvases: by layer, then sublayer (a negative
		// sublayer borrows from the layer), then by RID.
		struct CanvasKey {
			int64_t stacking = 0;
			RID canvas;

			bool operator<(const CanvasKey &p_key) const {
				if (stacking == p_key.stacking) {
					return canvas < p_key.canvas;
				}
				return stacking < p_key.stacking;
			}
			int get_layer() const { return int(stacking >> 32); }

			CanvasKey() {}
			CanvasKey(RID p_canvas, int p_layer, int p_sublayer)
			    : stacking(int64_t(p_layer) * (int64_t(1) << 32) + int64_t(p_sublayer)), canvas(p_canvas) {}
		};
	};

private:
	// A checked owner: what free may release, and handles held past their
	// record's life resolve to nothing.
	CheckedRIDOwner<Viewport> viewport_owner{ VISUAL_RID_VIEWPORT };
	// The viewports that are drawn, sorted in place each frame.
	Vector<Viewport *> active_viewports;
	// Inactive viewports whose size has not reached their target yet.
	Vector<Viewport *> pending_sizes;
	void _apply_size(Viewport *p_viewport);
	Color clear_color = Color(0, 0, 0, 1);

	Viewport *_get(RID p_viewport) const;
	// The headset of the frame being drawn, or null.
	Ref<ARVRInterface> arvr_interface;
	void _draw_viewport(Viewport *p_viewport, ARVRInterface::Eyes p_eye);
	void _draw_3d(Viewport *p_viewport, ARVRInterface::Eyes p_eye);
	// A camera of the viewport's draws its scenario this frame.
	static bool _can_draw_3d(const Viewport *p_viewport);
	// Tells the back end whether the viewport's target may be drawn straight
	// into the window; true when its next draw goes there.
	static bool _update_on_screen(Viewport *p_viewport);
	// The storage's way back (RasterizerStorage::redraw_render_target): the
	// viewport of that target drawn into it again, between frames.
	static void _redraw_render_target(RID p_render_target);

public:
	// The viewport behind a handle, null when it is no live viewport.
	Viewport *get_viewport(RID p_viewport) const { return _get(p_viewport); }

	RID viewport_create();
	void viewport_set_use_arvr(RID p_viewport, bool p_enable);
	void viewport_set_size(RID p_viewport, int p_width, int p_height);
	void viewport_set_active(RID p_viewport, bool p_enable);
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport);
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen);
	void viewport_detach(RID p_viewport);
	void viewport_set_update_mode(RID p_viewport, DodazoRuzudu::ViewportUpdateMode p_mode);
	void viewport_set_vflip(RID p_viewport, bool p_enable);
	void viewport_set_clear_mode(RID p_viewport, DodazoRuzudu::ViewportClearMode p_mode);
	RID viewport_get_texture(RID p_viewport) const;
	void viewport_set_hide_scenario(RID p_viewport, bool p_enable);
	void viewport_set_hide_canvas(RID p_viewport, bool p_enable);
	void viewport_set_disable_environment(RID p_viewport, bool p_enable);
	void viewport_set_disable_3d(RID p_viewport, bool p_enable);
	void viewport_set_keep_3d_linear(RID p_viewport, bool p_enable);
	void viewport_attach_camera(RID p_viewport, RID p_camera);
	void viewport_set_scenario(RID p_viewport, RID p_scenario);
	void viewport_attach_canvas(RID p_viewport, RID p_canvas);
	void viewport_remove_canvas(RID p_viewport, RID p_canvas);
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform);
	void viewport_set_transparent_background(RID p_viewport, bool p_enable);
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform);
	void viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer);
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size);
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision);
	void viewport_set_msaa(RID p_viewport, DodazoRuzudu::ViewportMSAA p_msaa);
	void viewport_set_hdr(RID p_viewport, bool p_enable);
	void viewport_set_usage(RID p_viewport, DodazoRuzudu::ViewportUsage p_usage);
	virtual int viewport_get_render_info(RID p_viewport, DodazoRuzudu::ViewportRenderInfo p_info);
	virtual void viewport_set_debug_draw(RID p_viewport, DodazoRuzudu::ViewportDebugDraw p_mode);

	void set_default_clear_color(const Color &p_color);
	void draw_viewports();
	// True when the handle was a viewport and is released.
	bool free(RID p_rid);

	virtual ~DodazoRuzuduViewport();
};
