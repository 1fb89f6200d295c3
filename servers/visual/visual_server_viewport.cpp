/*
 * Keeps a table of viewport records and draws the active ones once a frame. The setters look a
 * record up by handle and mostly store a value, which the next draw_viewports picks up. That call
 * takes the primary headset, applies waiting sizes, sorts the active viewports, then binds each
 * due target, runs _draw_viewport and hands the result to the headset or the window.
 * active_viewports and pending_sizes hold raw pointers, so free must take a record out of both
 * before deleting it. Lights and occluders carry their list links in their own records, and each
 * draw overwrites them, so two viewport draws must not overlap.
 */
#include "servers/visual/visual_server_viewport.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/sort_array.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"

// Viewports smaller than this in either direction are never drawn.
static const int MIN_DRAWN_SIZE = 2;

DodazoRuzuduViewport::Viewport *DodazoRuzuduViewport::_get(RID p_viewport) const {
	return viewport_owner.getornull(p_viewport);
}

// Draws a viewport before the one that shows it, and off-screen viewports
// before on-screen ones. Not a strict weak order (the parent relation is not
// transitive), so it sorts with the validating introsort.
struct ViewportSort {
	static bool to_screen(const DodazoRuzuduViewport::Viewport *p_viewport) {
		return p_viewport->to_screen_rect.size.x != 0 || p_viewport->to_screen_rect.size.y != 0;
	}

	// When both are off screen or both on screen, the left one goes first only if the right one is
	// its parent. Otherwise the off-screen one goes first, so its texture is ready when an
	// on-screen viewport samples it. An unset parent matches nothing, since self is a real handle.
	bool operator()(const DodazoRuzuduViewport::Viewport *p_left, const DodazoRuzuduViewport::Viewport *p_right) const {
		const bool left_to_screen = to_screen(p_left);
		const bool right_to_screen = to_screen(p_right);
		if (left_to_screen == right_to_screen) {
			return p_left->parent == p_right->self;
		}
		return right_to_screen;
	}
};

// The camera handle is tested at every draw instead of when it is attached, so a handle that is no
// longer a camera turns 3D off without any other bookkeeping.
bool DodazoRuzuduViewport::_can_draw_3d(const Viewport *p_viewport) {
	return !p_viewport->disable_3d && !p_viewport->disable_3d_by_usage && DodazoRuzuduGlobals::scene->is_camera(p_viewport->camera);
}

bool DodazoRuzuduViewport::_update_on_screen(Viewport *p_viewport) {
	// Drawn straight into the window when the back end can (the target then
	// needs no colour buffer): only a viewport whose every frame is drawn
	// whole and opaque over it, with no camera.
	const bool may_draw_on_screen = p_viewport->to_screen_rect != Rect2() && !p_viewport->use_arvr && p_viewport->clear_mode == DodazoRuzudu::VIEWPORT_CLEAR_ALWAYS && !p_viewport->transparent_bg && !_can_draw_3d(p_viewport);
	// An empty rectangle withdraws an earlier permission, so this has to run again whenever one of
	// the conditions may have changed. draw_viewports does so before each draw, which is why
	// setters such as viewport_set_clear_mode need not call it.
	return DodazoRuzuduGlobals::storage->render_target_set_on_screen(p_viewport->render_target, may_draw_on_screen ? p_viewport->to_screen_rect : Rect2());
}

// Only active viewports are searched, and the first one owning the target is drawn. Between frames
// arvr_interface is null, so a viewport with use_arvr set goes through the plain camera path here,
// as a single mono view.
void DodazoRuzuduViewport::_redraw_render_target(RID p_render_target) {
	DodazoRuzuduViewport *self = DodazoRuzuduGlobals::viewport;
	if (!self) {
		return;
	}
	for (int i = 0; i < self->active_viewports.size(); i++) {
		Viewport *vp = self->active_viewports[i];
		if (vp->render_target != p_render_target) {
			continue;
		}
		DodazoRuzuduGlobals::rasterizer->set_current_render_target(vp->render_target);
		self->_draw_viewport(vp, ARVRInterface::EYE_MONO);
		// Unbinds the target so that later drawing does not land in it.
		DodazoRuzuduGlobals::rasterizer->set_current_render_target(RID());
		return;
	}
}

void DodazoRuzuduViewport::_draw_3d(Viewport *p_viewport, ARVRInterface::Eyes p_eye) {
	const bool can_draw_3d = _can_draw_3d(p_viewport);
	// Reached when the canvas is the background and there is no usable camera: _draw_viewport then
	// calls this without testing can_draw_3d, whereas its direct call before the canvases is
	// guarded.
	if (!can_draw_3d) {
		DodazoRuzuduGlobals::scene->render_empty_scene(p_viewport->scenario, p_viewport->shadow_atlas);
	} else if (p_viewport->use_arvr && arvr_interface.is_valid()) {
		DodazoRuzuduGlobals::scene->render_camera(arvr_interface, p_eye, p_viewport->camera, p_viewport->scenario, Size2(p_viewport->width, p_viewport->height), p_viewport->shadow_atlas);
	} else {
		DodazoRuzuduGlobals::scene->render_camera(p_viewport->camera, p_viewport->scenario, Size2(p_viewport->width, p_viewport->height), p_viewport->shadow_atlas);
	}
}

void DodazoRuzuduViewport::_draw_viewport(Viewport *p_viewport, ARVRInterface::Eyes p_eye) {
	// With an environment whose background is the canvas, the 3D scene is
	// drawn between canvas layers: after the last layer not above max_layer.
	bool canvas_background = false;
	int max_layer = 0;
	if (!p_viewport->hide_canvas && !p_viewport->disable_environment) {
		DodazoRuzuduScene::Scenario *scenario = DodazoRuzuduGlobals::scene->get_scenario(p_viewport->scenario);
		// Without a scenario or a valid environment canvas_background stays false, and the 3D
		// scene is drawn before all canvases.
		if (scenario && DodazoRuzuduGlobals::scene_render->is_environment(scenario->environment)) {
			canvas_background = DodazoRuzuduGlobals::scene_render->environment_get_background(scenario->environment) == DodazoRuzudu::ENV_BG_CANVAS;
			max_layer = DodazoRuzuduGlobals::scene_render->environment_get_canvas_max_layer(scenario->environment);
		}
	}
	const bool can_draw_3d = _can_draw_3d(p_viewport);

	if (p_viewport->clear_mode != DodazoRuzudu::VIEWPORT_CLEAR_NEVER) {
		DodazoRuzuduGlobals::rasterizer->clear_render_target(p_viewport->transparent_bg ? Color(0, 0, 0, 0) : clear_color);
		// The one clear that was asked for has now happened. Switching to NEVER makes the
		// following draws keep what is in the target.
		if (p_viewport->clear_mode == DodazoRuzudu::VIEWPORT_CLEAR_ONLY_NEXT_FRAME) {
			p_viewport->clear_mode = DodazoRuzudu::VIEWPORT_CLEAR_NEVER;
		}
	}

	if (!canvas_background && can_draw_3d) {
		_draw_3d(p_viewport, p_eye);
	}

	// Leaving here cannot lose the 3D scene: canvas_background is only set while the canvas is
	// shown, so with hidden canvases the scene was already drawn above.
	if (p_viewport->hide_canvas) {
		return;
	}

	const Rect2 clip_rect(0, 0, p_viewport->width, p_viewport->height);

	// The lights in reach of the viewport, those of them that cast shadows,
	// and the masking ones, linked through the lights' per-frame fields.
	RasterizerCanvas::Light *lights = nullptr;
	RasterizerCanvas::Light *lights_with_shadow = nullptr;
	RasterizerCanvas::Light *lights_with_mask = nullptr;
	Rect2 shadow_rect;

	Map<Viewport::CanvasKey, Viewport::CanvasData *> canvases;
	for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		DodazoRuzuduCanvas::Canvas *canvas = static_cast<DodazoRuzuduCanvas::Canvas *>(E->get().canvas);
		// Takes canvas coordinates to viewport pixels. The global transform is on the left, so it
		// applies after the canvas's own.
		const Transform2D xf = p_viewport->global_transform * E->get().transform;
		for (Set<RasterizerCanvas::Light *>::Element *F = canvas->lights.front(); F; F = F->next()) {
			RasterizerCanvas::Light *cl = F->get();
			if (!cl->enabled || !cl->texture.is_valid()) {
				continue;
			}
			const Size2 tsize = DodazoRuzuduGlobals::storage->texture_size_with_proxy(cl->texture) * cl->scale;
			// Centres the light's texture on its offset. A 64 by 64 texture at scale 2 with no
			// offset gives a size of 128 by 128 and a rectangle starting at (-64, -64).
			cl->rect_cache = Rect2(cl->texture_offset - tsize / 2, tsize);
			cl->xform_cache = xf * cl->xform;
			// A light that fails this test joins none of the lists, so it neither lights a canvas
			// nor updates a shadow buffer in this draw.
			if (clip_rect.intersects_transformed(cl->xform_cache, cl->rect_cache)) {
				cl->next_ptr = lights;
				lights = cl;
				cl->texture_cache = nullptr;
				// This matrix takes the unit square to the light's rectangle; with the rectangle
				// at (-64, -64) sized 128, (0.5, 0.5) goes to (0, 0). The inverse stored below
				// therefore takes a viewport position to 0..1 across the light's texture.
				Transform2D scale;
				scale.scale(cl->rect_cache.size);
				scale.columns[2] = cl->rect_cache.position;
				cl->light_shadow_xform = (cl->xform_cache * scale).affine_inverse();
				cl->light_pos = cl->xform_cache.get_origin();
				if (cl->shadow_buffer.is_valid()) {
					const Rect2 lit = cl->xform_cache.xform(cl->rect_cache);
					// The first light sets the area outright. Merging it with the default
					// rectangle would stretch the area to the viewport's origin and let in
					// occluders that matter to no light.
					shadow_rect = lights_with_shadow ? shadow_rect.merge(lit) : lit;
					cl->shadows_next_ptr = lights_with_shadow;
					lights_with_shadow = cl;
					// The length of the rectangle's diagonal, from which the shadow distances are
					// derived below: 128 by 128 gives about 181.
					cl->radius_cache = cl->rect_cache.size.length();
				}
				if (cl->mode == DodazoRuzudu::CANVAS_LIGHT_MODE_MASK) {
					cl->mask_next_ptr = lights_with_mask;
					lights_with_mask = cl;
				}
			}
			DodazoRuzuduGlobals::canvas_render->light_internal_update(cl->light_internal, cl);
		}
		// The handle is part of the key so that two canvases with equal layer and sublayer both
		// keep an entry. The stored pointer leads into canvas_map, which must not change until the
		// draw is over.
		canvases[Viewport::CanvasKey(E->key(), E->get().layer, E->get().sublayer)] = &E->get();
	}

	// A second pass over the canvases, because shadow_rect is complete only once the lights of
	// every canvas have been gathered: an occluder on one canvas can fall within the reach of a
	// light on another.
	if (lights_with_shadow) {
		RasterizerCanvas::LightOccluderInstance *occluders = nullptr;
		for (Map<RID, Viewport::CanvasData>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
			DodazoRuzuduCanvas::Canvas *canvas = static_cast<DodazoRuzuduCanvas::Canvas *>(E->get().canvas);
			const Transform2D xf = p_viewport->global_transform * E->get().transform;
			for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *F = canvas->occluders.front(); F; F = F->next()) {
				RasterizerCanvas::LightOccluderInstance *occluder = F->get();
				if (!occluder->enabled) {
					continue;
				}
				occluder->xform_cache = xf * occluder->xform;
				if (shadow_rect.intersects_transformed(occluder->xform_cache, occluder->aabb_cache)) {
					// One list serves all shadow lights, so it can hold occluders that a given
					// light does not reach.
					occluder->next = occluders;
					occluders = occluder;
				}
			}
		}
		for (RasterizerCanvas::Light *light = lights_with_shadow; light; light = light->shadows_next_ptr) {
			// Both distances scale with the light's diagonal: for 181 they are about 0.18 and 199.
			// The extra tenth keeps the far one beyond the farthest corner of the light's
			// rectangle.
			DodazoRuzuduGlobals::canvas_render->canvas_light_shadow_buffer_update(light->shadow_buffer, light->xform_cache.affine_inverse(), light->item_shadow_mask, light->radius_cache / 1000.0, light->radius_cache * 1.1, occluders, &light->shadow_matrix_cache);
		}
	}

	// The canvases below belong in the viewport's own target, so it is made current again once the
	// shadow buffers are done.
	DodazoRuzuduGlobals::rasterizer->restore_render_target();

	// Covers the case where even the lowest canvas lies above max_layer: with max_layer 0 and
	// canvases on layers 1 and 2, the scene goes beneath both. The layer comes from the key, where
	// a negative sublayer borrows: layer 1 with sublayer -1 counts as layer 0 here.
	if (canvas_background && canvases.front() && canvases.front()->key().get_layer() > max_layer) {
		_draw_3d(p_viewport, p_eye);
		canvas_background = false;
	}
	for (Map<Viewport::CanvasKey, Viewport::CanvasData *>::Element *E = canvases.front(); E; E = E->next()) {
		const Transform2D xform = p_viewport->global_transform * E->get()->transform;
		// The lights whose layer range holds this canvas.
		RasterizerCanvas::Light *canvas_lights = nullptr;
		// The list is rebuilt for each canvas through filter_next_ptr, so one light can serve
		// several canvases in turn while the full list in next_ptr stays intact. The range test
		// uses the canvas's plain layer, not the one in the key. Masking lights are passed on
		// without this filter.
		for (RasterizerCanvas::Light *light = lights; light; light = light->next_ptr) {
			if (E->get()->layer >= light->layer_min && E->get()->layer <= light->layer_max) {
				light->filter_next_ptr = canvas_lights;
				canvas_lights = light;
			}
		}
		DodazoRuzuduGlobals::canvas->render_canvas(static_cast<DodazoRuzuduCanvas::Canvas *>(E->get()->canvas), xform, canvas_lights, lights_with_mask, clip_rect);
		if (canvas_background && E->key().get_layer() >= max_layer) {
			_draw_3d(p_viewport, p_eye);
			canvas_background = false;
		}
	}
	// Still pending when there are no canvases or all of them lie below max_layer: with max_layer
	// 5 and canvases on layers 0 and 2, the scene is drawn here, after both.
	if (canvas_background) {
		_draw_3d(p_viewport, p_eye);
	}
}

// The largest side of a render target an AR/VR interface may ask for: the
// texture sizes GL ES 2.0 drivers take.
static const int ARVR_RENDER_TARGET_MAX = 16384;

void DodazoRuzuduViewport::draw_viewports() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server) {
		// Held for this frame only and dropped at the end, so no headset is kept alive or
		// consulted between frames.
		arvr_interface = arvr_server->get_primary_interface();
		arvr_server->_process();
	}

	// Inactive viewports' textures may still be drawn or read.
	while (pending_sizes.size()) {
		// _apply_size takes the entry off the list, which is what ends this loop. It does so only
		// while size_pending is set, so every listed viewport must have that flag.
		_apply_size(pending_sizes[pending_sizes.size() - 1]);
	}

	if (active_viewports.size() > 1) {
		SortArray<Viewport *, ViewportSort, true> sorter;
		sorter.sort(active_viewports.ptrw(), active_viewports.size());
	}

	for (int i = 0; i < active_viewports.size(); i++) {
		Viewport *vp = active_viewports[i];
		if (vp->update_mode == DodazoRuzudu::VIEWPORT_UPDATE_DISABLED) {
			continue;
		}
		CONTINUE_IF(!vp->render_target.is_valid());

		const bool to_screen = vp->to_screen_rect != Rect2();
		// Being on the window is enough to be drawn, whatever the mode, since the disabled mode
		// was ruled out above. An off-screen viewport in the when-visible mode waits until its
		// texture has been used.
		const bool visible = to_screen || vp->update_mode == DodazoRuzudu::VIEWPORT_UPDATE_ONCE || vp->update_mode == DodazoRuzudu::VIEWPORT_UPDATE_ALWAYS ||
		                     (vp->update_mode == DodazoRuzudu::VIEWPORT_UPDATE_WHEN_VISIBLE && DodazoRuzuduGlobals::storage->render_target_was_used(vp->render_target));
		// Skipping here leaves the update mode alone, so a viewport set to draw once keeps its
		// turn until it is large enough.
		if (!visible || vp->width < MIN_DRAWN_SIZE || vp->height < MIN_DRAWN_SIZE) {
			continue;
		}
		// Cleared before the draw, so a use by a viewport drawn later in this frame still counts
		// and keeps this one drawn in the next.
		DodazoRuzuduGlobals::storage->render_target_clear_used(vp->render_target);

		if (vp->use_arvr && arvr_interface.is_valid()) {
			// The headset decides the size and shows the eyes itself; no
			// statistics are kept for it.
			const Size2 size = arvr_interface->get_render_targetsize();
			// An interface's answer sizes a GL texture: sizes that are not
			// finite or not positive draw nothing, large ones are capped.
			if (!(size.x >= 1 && size.y >= 1)) {
				REPORT_ERROR_ONCE("The AR/VR interface asked for an empty or unusable render target.");
				continue;
			}
			// Capped before the conversion, as turning a float beyond the range of int into one is
			// undefined. The result replaces the size given to viewport_set_size, and
			// _draw_viewport reads it for its clip rectangle and camera.
			vp->width = int(MIN(size.x, real_t(ARVR_RENDER_TARGET_MAX)));
			vp->height = int(MIN(size.y, real_t(ARVR_RENDER_TARGET_MAX)));
			// The headset reads the target itself.
			_update_on_screen(vp);
			DodazoRuzuduGlobals::storage->render_target_set_size(vp->render_target, vp->width, vp->height);
			const ARVRInterface::Eyes first = arvr_interface->is_stereo() ? ARVRInterface::EYE_LEFT : ARVRInterface::EYE_MONO;
			DodazoRuzuduGlobals::rasterizer->set_current_render_target(vp->render_target);
			_draw_viewport(vp, first);
			// Both eyes share one render target, so the first must be handed over before the
			// second is drawn on top of it.
			arvr_interface->commit_for_eye(first, vp->render_target, vp->to_screen_rect);
			if (first == ARVRInterface::EYE_LEFT) {
				DodazoRuzuduGlobals::rasterizer->set_current_render_target(vp->render_target);
				_draw_viewport(vp, ARVRInterface::EYE_RIGHT);
				arvr_interface->commit_for_eye(ARVRInterface::EYE_RIGHT, vp->render_target, vp->to_screen_rect);
			}
			arvr_server->_mark_commit();
		} else {
			// Settled before the target is made current, as it decides whether the coming draw
			// goes into the window or into a texture.
			const bool on_screen = _update_on_screen(vp);
			DodazoRuzuduGlobals::rasterizer->set_current_render_target(vp->render_target);
			DodazoRuzuduGlobals::scene_render->set_debug_draw_mode(vp->debug_draw);
			DodazoRuzuduGlobals::storage->render_info_begin_capture();
			_draw_viewport(vp, ARVRInterface::EYE_MONO);
			DodazoRuzuduGlobals::storage->render_info_end_capture();
			for (int j = 0; j < int(DodazoRuzudu::VIEWPORT_RENDER_INFO_MAX); j++) {
				// Relaxed order is enough because each counter stands alone. A reader on another
				// thread may see some counters from this frame and some from the previous one.
				vp->render_info[j].store(DodazoRuzuduGlobals::storage->get_captured_render_info(DodazoRuzudu::RenderInfo(j)), std::memory_order_relaxed);
			}
			if (to_screen) {
				DodazoRuzuduGlobals::rasterizer->set_current_render_target(RID());
				// A reader during the draw may have taken the target off screen.
				if (!on_screen || !DodazoRuzuduGlobals::storage->render_target_is_on_screen(vp->render_target)) {
					// Copies the finished picture to the window, needed only when the draw did not
					// go straight there.
					DodazoRuzuduGlobals::rasterizer->blit_render_target_to_screen(vp->render_target, vp->to_screen_rect, vp->to_screen_index);
				}
			}
		}

		// Only reached after a real draw, so a single update is used up by being drawn and not by
		// being skipped.
		if (vp->update_mode == DodazoRuzudu::VIEWPORT_UPDATE_ONCE) {
			vp->update_mode = DodazoRuzudu::VIEWPORT_UPDATE_DISABLED;
		}
		// Puts the shared mode back so that it does not leak into the next viewport. The headset
		// branch sets no mode of its own and depends on this.
		DodazoRuzuduGlobals::scene_render->set_debug_draw_mode(DodazoRuzudu::VIEWPORT_DEBUG_DRAW_DISABLED);
	}
	arvr_interface.unref();
}

// Creates the record together with its render target and shadow atlas, both of which free
// releases. The new viewport has no size and is not drawn until viewport_set_active lists it.
RID DodazoRuzuduViewport::viewport_create() {
	Viewport *viewport = memnew(Viewport);
	RID rid = viewport_owner.make_rid(viewport);
	// The record needs its own handle because ViewportSort compares it with the parent handles of
	// others.
	viewport->self = rid;
	viewport->render_target = DodazoRuzuduGlobals::storage->render_target_create();
	// Set again at every creation, always to the same function, so repeating it changes nothing.
	DodazoRuzuduGlobals::storage->redraw_render_target = &DodazoRuzuduViewport::_redraw_render_target;
	viewport->shadow_atlas = DodazoRuzuduGlobals::scene_render->shadow_atlas_create();
	return rid;
}

void DodazoRuzuduViewport::viewport_set_use_arvr(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->use_arvr = p_enable;
}

void DodazoRuzuduViewport::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	FAIL_IF(p_width < 0 && p_height < 0);
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->width = p_width;
	viewport->height = p_height;
	// An inactive viewport only notes the size. Setting 100 by 100 and then 200 by 200 before
	// activation sizes the target once, to the latter, since _apply_size reads the fields when it
	// runs. The flag keeps the viewport from being listed twice.
	if (active_viewports.find(viewport) == -1) {
		if (!viewport->size_pending) {
			viewport->size_pending = true;
			pending_sizes.push_back(viewport);
		}
		return;
	}
	_apply_size(viewport);
}

void DodazoRuzuduViewport::_apply_size(Viewport *p_viewport) {
	// The flag and the list entry change together; draw_viewports and viewport_set_size both rely
	// on them agreeing.
	if (p_viewport->size_pending) {
		p_viewport->size_pending = false;
		pending_sizes.erase(p_viewport);
	}
	DodazoRuzuduGlobals::storage->render_target_set_size(p_viewport->render_target, p_viewport->width, p_viewport->height);
}

void DodazoRuzuduViewport::viewport_set_active(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	if (p_enable) {
		// A second entry would draw the viewport twice a frame and could outlive the single erase
		// in free, leaving a pointer to a deleted record.
		FAIL_IF(active_viewports.find(viewport) != -1);
		active_viewports.push_back(viewport);
		if (viewport->size_pending) {
			_apply_size(viewport);
		}
	} else {
		active_viewports.erase(viewport);
	}
}

void DodazoRuzuduViewport::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	// Mended: a viewport shown by itself would make the order compare it
	// before itself.
	FAIL_IF(p_viewport == p_parent_viewport);
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Kept as a handle and never resolved, so a parent that has been freed merely stops matching
	// in the sort.
	viewport->parent = p_parent_viewport;
}

void DodazoRuzuduViewport::viewport_set_clear_mode(RID p_viewport, DodazoRuzudu::ViewportClearMode p_mode) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->clear_mode = p_mode;
}

void DodazoRuzuduViewport::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->to_screen_rect = p_rect;
	viewport->to_screen_index = p_screen;
	// Told now, so that a target shown on the window makes no buffers it
	// would drop at its first draw.
	_update_on_screen(viewport);
}

void DodazoRuzuduViewport::viewport_detach(RID p_viewport) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->to_screen_rect = Rect2();
	viewport->to_screen_index = 0;
	_update_on_screen(viewport);
}

void DodazoRuzuduViewport::viewport_set_update_mode(RID p_viewport, DodazoRuzudu::ViewportUpdateMode p_mode) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->update_mode = p_mode;
}

void DodazoRuzuduViewport::viewport_set_vflip(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_VFLIP, p_enable);
}

// Returns an empty handle when the viewport is unknown.
RID DodazoRuzuduViewport::viewport_get_texture(RID p_viewport) const {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF_V(!viewport, RID());
	return DodazoRuzuduGlobals::storage->render_target_get_texture(viewport->render_target);
}

void DodazoRuzuduViewport::viewport_set_hide_scenario(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->hide_scenario = p_enable;
}

void DodazoRuzuduViewport::viewport_set_hide_canvas(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Also rules out the canvas as the scene's background, so the 3D scene is then drawn directly.
	viewport->hide_canvas = p_enable;
}

void DodazoRuzuduViewport::viewport_set_disable_environment(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->disable_environment = p_enable;
}

void DodazoRuzuduViewport::viewport_set_disable_3d(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Kept apart from disable_3d_by_usage, so that changing the usage does not undo this setting
	// or the other way round. Either one turns 3D off.
	viewport->disable_3d = p_enable;
}

void DodazoRuzuduViewport::viewport_set_keep_3d_linear(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->keep_3d_linear = p_enable;
	DodazoRuzuduGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_KEEP_3D_LINEAR, p_enable);
}

void DodazoRuzuduViewport::viewport_attach_camera(RID p_viewport, RID p_camera) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->camera = p_camera;
}

void DodazoRuzuduViewport::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->scenario = p_scenario;
}

// Links both ways: the canvas keeps the viewport's handle and the viewport keeps a raw pointer to
// the canvas. Drawing follows that pointer unchecked, so the entry must be gone before the canvas
// record is. A new entry starts at layer 0, sublayer 0, with an identity transform.
void DodazoRuzuduViewport::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Attaching again would replace the entry and lose its transform and stacking.
	FAIL_IF(viewport->canvas_map.has(p_canvas));
	DodazoRuzuduCanvas::Canvas *canvas = DodazoRuzuduGlobals::canvas->get_canvas(p_canvas);
	FAIL_IF(!canvas);
	canvas->viewports.insert(p_viewport);
	Viewport::CanvasData data;
	data.canvas = canvas;
	viewport->canvas_map[p_canvas] = data;
}

// Undoes both halves of the link. The canvas handle must still resolve, so this has to come before
// the canvas is freed.
void DodazoRuzuduViewport::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduCanvas::Canvas *canvas = DodazoRuzuduGlobals::canvas->get_canvas(p_canvas);
	FAIL_IF(!canvas);
	viewport->canvas_map.erase(p_canvas);
	canvas->viewports.erase(p_viewport);
}

void DodazoRuzuduViewport::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_transform) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Without this test the lookup below would create an entry with a null canvas, which the next
	// draw would dereference.
	FAIL_IF(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].transform = p_transform;
}

void DodazoRuzuduViewport::viewport_set_transparent_background(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_enable);
	// Besides choosing the clear colour, this keeps the viewport from being drawn straight into
	// the window, as _update_on_screen requires an opaque one.
	viewport->transparent_bg = p_enable;
}

void DodazoRuzuduViewport::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->global_transform = p_transform;
}

// Takes effect at the next draw, which rebuilds the sorted keys. Layer 1 with sublayer -1 comes
// just below layer 1 with sublayer 0, and above layer 0 with sublayer 5.
void DodazoRuzuduViewport::viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	FAIL_IF(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].layer = p_layer;
	viewport->canvas_map[p_canvas].sublayer = p_sublayer;
}

void DodazoRuzuduViewport::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->shadow_atlas_size = p_size;
	DodazoRuzuduGlobals::scene_render->shadow_atlas_set_size(viewport->shadow_atlas, p_size);
}

void DodazoRuzuduViewport::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdivision) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduGlobals::scene_render->shadow_atlas_set_quadrant_subdivision(viewport->shadow_atlas, p_quadrant, p_subdivision);
}

void DodazoRuzuduViewport::viewport_set_msaa(RID p_viewport, DodazoRuzudu::ViewportMSAA p_msaa) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduGlobals::storage->render_target_set_msaa(viewport->render_target, p_msaa);
}

void DodazoRuzuduViewport::viewport_set_hdr(RID p_viewport, bool p_enable) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	DodazoRuzuduGlobals::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_HDR, p_enable);
}

void DodazoRuzuduViewport::viewport_set_usage(RID p_viewport, DodazoRuzudu::ViewportUsage p_usage) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	// Render target flags no 3D, no 3D effects, no sampling; and whether 3D
	// is off for this usage.
	struct UsageFlags {
		bool no_3d, no_3d_effects, no_sampling;
	};
	// Indexed by the usage value, so the rows must keep the order of the enumeration and end with
	// VIEWPORT_USAGE_3D_NO_EFFECTS. That last row leaves 3D on and turns only its effects off.
	static const UsageFlags usage_flags[] = {
		{ true, true, false },
		{ true, true, true },
		{ false, false, false },
		{ false, true, false },
	};
	// Keeps the index inside the table; an unknown usage leaves the current flags as they are.
	if (p_usage < 0 || p_usage > DodazoRuzudu::VIEWPORT_USAGE_3D_NO_EFFECTS) {
		return;
	}
	const UsageFlags &flags = usage_flags[p_usage];
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D, flags.no_3d);
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, flags.no_3d_effects);
	storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, flags.no_sampling);
	// The target's flag alone does not stop the scene from being drawn; _can_draw_3d looks at this
	// copy.
	viewport->disable_3d_by_usage = flags.no_3d;
}

// Gives -1 for a counter that does not exist and 0 for a handle that is no live viewport. Frames
// drawn for a headset store nothing, so the earlier values remain.
int DodazoRuzuduViewport::viewport_get_render_info(RID p_viewport, DodazoRuzudu::ViewportRenderInfo p_info) {
	FAIL_INDEX_V(p_info, DodazoRuzudu::VIEWPORT_RENDER_INFO_MAX, -1);
	// Asked on the caller's thread while the server's makes and frees
	// viewports and draws: the table is read under its lock, the counter as
	// the frame last stored it.
	return viewport_owner.read_locked(p_viewport, [p_info](const Viewport *p_found) {
		return p_found ? p_found->render_info[p_info].load(std::memory_order_relaxed) : 0;
	});
}

void DodazoRuzuduViewport::viewport_set_debug_draw(RID p_viewport, DodazoRuzudu::ViewportDebugDraw p_mode) {
	Viewport *viewport = _get(p_viewport);
	FAIL_IF(!viewport);
	viewport->debug_draw = p_mode;
}

void DodazoRuzuduViewport::set_default_clear_color(const Color &p_color) {
	clear_color = p_color;
}

// Returns false with nothing touched when the handle is not a live viewport. Otherwise everything
// that refers to the record is undone first, and its memory goes last.
bool DodazoRuzuduViewport::free(RID p_rid) {
	Viewport *viewport = _get(p_rid);
	if (!viewport) {
		return false;
	}
	DodazoRuzuduGlobals::storage->free(viewport->render_target);
	DodazoRuzuduGlobals::scene_render->free(viewport->shadow_atlas);
	while (viewport->canvas_map.front()) {
		// Copied because erasing the element below destroys the key it is read from.
		const RID canvas_rid = viewport->canvas_map.front()->key();
		DodazoRuzuduCanvas::Canvas *canvas = DodazoRuzuduGlobals::canvas->get_canvas(canvas_rid);
		// The canvas may no longer resolve; the viewport's own entry still has to go, or this loop
		// would not end.
		if (canvas) {
			canvas->viewports.erase(p_rid);
		}
		viewport->canvas_map.erase(canvas_rid);
	}
	viewport->scenario = RID();
	// Both lists hold raw pointers that draw_viewports follows, so an entry left behind would be
	// used after the record is deleted.
	active_viewports.erase(viewport);
	pending_sizes.erase(viewport);
	// The handle is retired before the memory is released, so it no longer resolves to the record
	// by the time that is deleted.
	viewport_owner.free(p_rid);
	memdelete(viewport);
	return true;
}

DodazoRuzuduViewport::~DodazoRuzuduViewport() {
	viewport_owner.delete_left();
}
