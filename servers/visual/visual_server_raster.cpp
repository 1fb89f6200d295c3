/*
 * Runs the rendering server's frame and hands most other calls to the part that does the work,
 * reached through the pointers in DodazoRuzuduGlobals. The constructor builds the parts and the
 * back end, then init must come before the first draw and finish after the last. Each draw renders
 * one frame and afterwards runs the callbacks queued by request_frame_drawn_callback. Operations
 * not written out by hand are generated from the method list included near the end, and free picks
 * the part from the handle's kind.
 */
#include "servers/visual/visual_server_raster.h"

#include "core/error_macros.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "servers/server_method_list.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"
#include "servers/visual/visual_server_viewport.h"

int DodazoRuzuduRaster::changes = 0;

void DodazoRuzuduRaster::_draw_margins() {
	DodazoRuzuduGlobals::canvas_render->draw_window_margins(bar_margins, bar_images);
}

// The order matters: instances are brought up to date before the viewports draw them, and the
// margins come after viewports and probes so that these cannot paint over the bars. All of it
// stays between begin_frame and end_frame.
void DodazoRuzuduRaster::draw(bool p_swap_buffers, double p_frame_step) {
	DodazoRuzudu::get_singleton()->emit_signal("frame_pre_draw");
	// Cleared before drawing rather than after, so a change counted during the frame or by a
	// callback still shows in has_changed afterwards. What a frame_pre_draw handler changes
	// directly is wiped from the count, but is in time for this frame.
	changes = 0;

	DodazoRuzuduGlobals::rasterizer->begin_frame(p_frame_step);
	DodazoRuzuduGlobals::scene->update_dirty_instances();
	DodazoRuzuduGlobals::viewport->draw_viewports();
	DodazoRuzuduGlobals::scene->render_probes();
	_draw_margins();
	DodazoRuzuduGlobals::rasterizer->end_frame(p_swap_buffers);

	// Only the callbacks requested before this point run now: one requested
	// by a callback waits for the next frame, so the loop always ends.
	int count = pending_frame_callbacks.size();
	// With two entries queued and the first callback adding a third, count starts at 2, the loop
	// runs twice and the third entry stays for the next draw. The test of front ends the loop if
	// the list empties sooner.
	while (count-- > 0 && pending_frame_callbacks.front()) {
		FrameDrawnCallbacks &callback = pending_frame_callbacks.front()->get();
		// The queue holds an id instead of a pointer, so an object deleted since its request is
		// found as null and its entry is dropped without a call.
		Object *object = ObjectDB::get_instance(callback.object_id);
		if (object) {
			Variant::CallError error;
			const Variant *args[1] = { &callback.user_data };
			object->call(callback.method, args, 1, error);
			if (error.error != Variant::CallError::CALL_OK) {
				const String text = Variant::get_call_error_text(object, callback.method, args, 1, error);
				REPORT_ERROR("Error calling frame drawn function: " + text);
			}
		}
		// Removed last, because callback and args point into this entry until the call and its
		// error text are done. Requests added meanwhile go to the back and do not move it.
		pending_frame_callbacks.pop_front();
	}

	DodazoRuzudu::get_singleton()->emit_signal("frame_post_draw");
}

void DodazoRuzuduRaster::sync() {
}

bool DodazoRuzuduRaster::has_changed() const {
	return changes > 0;
}

void DodazoRuzuduRaster::init() {
	DodazoRuzuduGlobals::rasterizer->initialize();
}

void DodazoRuzuduRaster::finish() {
	// Released before finalize, while the back end that free may reach is still up. Clearing the
	// handle keeps get_test_cube from returning a freed one and makes a second finish skip this
	// step.
	if (cached_test_cube.is_valid()) {
		free(cached_test_cube);
		cached_test_cube = RID();
	}
	DodazoRuzuduGlobals::rasterizer->finalize();
}

// The handle's kind names the part that owns it; that part refuses a handle
// it does not hold (freed, or of another server), silently as before.
void DodazoRuzuduRaster::free(RID p_rid) {
	// Similar names can have different owners: a light belongs to the storage, a light instance to
	// the scene renderer and a canvas light to the canvas part. A new kind needs a case here, or
	// default ignores its handles and they are not released.
	switch (p_rid.get_kind()) {
		case VISUAL_RID_TEXTURE:
		case VISUAL_RID_SKY:
		case VISUAL_RID_SHADER:
		case VISUAL_RID_MATERIAL:
		case VISUAL_RID_MESH:
		case VISUAL_RID_MULTIMESH:
		case VISUAL_RID_IMMEDIATE:
		case VISUAL_RID_SKELETON:
		case VISUAL_RID_LIGHT:
		case VISUAL_RID_REFLECTION_PROBE:
		case VISUAL_RID_LIGHTMAP_CAPTURE:
		case VISUAL_RID_RENDER_TARGET:
		case VISUAL_RID_CANVAS_LIGHT_SHADOW:
		case VISUAL_RID_CANVAS_OCCLUDER:
		case VISUAL_RID_STORAGE_STUB:
			DodazoRuzuduGlobals::storage->free(p_rid);
			break;
		case VISUAL_RID_ENVIRONMENT:
		case VISUAL_RID_LIGHT_INSTANCE:
		case VISUAL_RID_REFLECTION_PROBE_INSTANCE:
		case VISUAL_RID_SHADOW_ATLAS:
		case VISUAL_RID_SCENE_STUB:
			DodazoRuzuduGlobals::scene_render->free(p_rid);
			break;
		case VISUAL_RID_CANVAS:
		case VISUAL_RID_CANVAS_ITEM:
		case VISUAL_RID_CANVAS_LIGHT:
		case VISUAL_RID_CANVAS_LIGHT_OCCLUDER:
		case VISUAL_RID_CANVAS_OCCLUDER_POLYGON:
			DodazoRuzuduGlobals::canvas->free(p_rid);
			break;
		case VISUAL_RID_VIEWPORT:
			DodazoRuzuduGlobals::viewport->free(p_rid);
			break;
		case VISUAL_RID_CAMERA:
		case VISUAL_RID_SCENARIO:
		case VISUAL_RID_INSTANCE:
			DodazoRuzuduGlobals::scene->free(p_rid);
			break;
		default:
			break;
	}
}

// Each request is called once, with p_user_data as the sole argument; asking twice queues two
// calls.
void DodazoRuzuduRaster::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_user_data) {
	FAIL_NULL(p_where);
	FrameDrawnCallbacks callback;
	callback.object_id = p_where->get_instance_id();
	callback.method = p_method;
	callback.user_data = p_user_data;
	pending_frame_callbacks.push_back(callback);
}

// The values are just stored and reach the screen at the next draw, through _draw_margins.
void DodazoRuzuduRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	bar_margins[MARGIN_LEFT] = p_left;
	bar_margins[MARGIN_TOP] = p_top;
	bar_margins[MARGIN_RIGHT] = p_right;
	bar_margins[MARGIN_BOTTOM] = p_bottom;
}

void DodazoRuzuduRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	bar_images[MARGIN_LEFT] = p_left;
	bar_images[MARGIN_TOP] = p_top;
	bar_images[MARGIN_RIGHT] = p_right;
	bar_images[MARGIN_BOTTOM] = p_bottom;
}

// Built on first request and then shared by all callers, so a caller must not free the handle;
// finish does that.
RID DodazoRuzuduRaster::get_test_cube() {
	if (!cached_test_cube.is_valid()) {
		cached_test_cube = _make_test_cube();
	}
	return cached_test_cube;
}

void DodazoRuzuduRaster::set_default_clear_color(const Color &p_color) {
	DodazoRuzuduGlobals::viewport->set_default_clear_color(p_color);
}

// Answers false whatever feature is asked for.
bool DodazoRuzuduRaster::has_feature(Features p_feature) const {
	return false;
}

void DodazoRuzuduRaster::set_debug_generate_wireframes(bool p_generate) {
	DodazoRuzuduGlobals::storage->set_debug_generate_wireframes(p_generate);
}

void DodazoRuzuduRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

void DodazoRuzuduRaster::texture_debug_usage(List<TextureInfo> *p_info_list) {
	redraw_request();
	DodazoRuzuduGlobals::storage->texture_debug_usage(p_info_list);
}

RID DodazoRuzuduRaster::directional_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_DIRECTIONAL);
}

RID DodazoRuzuduRaster::omni_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_OMNI);
}

RID DodazoRuzuduRaster::spot_light_create() {
	return DodazoRuzuduGlobals::storage->light_create(LIGHT_SPOT);
}

// Every other listed operation goes to the part its route names. A command
// counts as a change to draw; creations, queries and fills do not.
#define SERVER_CREATE(m_name, m_route, m_pool, m_script) \
	_RASTER_ROUTE_##m_route(RID DodazoRuzuduRaster::m_name() { return DodazoRuzuduGlobals::m_route->m_name(); })
// A row named canvas_item_clear with route canvas would become a method that calls redraw_request
// and then canvas_item_clear on DodazoRuzuduGlobals::canvas.
#define SERVER_COMMAND(m_name, m_params, m_route, m_script)                               \
	_RASTER_ROUTE_##m_route(LISTED_DEFINE(DodazoRuzuduRaster, void, m_name, m_params, ) { \
		redraw_request();                                                                 \
		DodazoRuzuduGlobals::m_route->m_name(LISTED_ARGS(m_params));                      \
	})
#define SERVER_QUERY(m_ret, m_name, m_params, m_cv, m_route, m_script)                         \
	_RASTER_ROUTE_##m_route(LISTED_DEFINE(DodazoRuzuduRaster, m_ret, m_name, m_params, m_cv) { \
		return DodazoRuzuduGlobals::m_route->m_name(LISTED_ARGS(m_params));                    \
	})
#define SERVER_FILL(m_name, m_params, m_cv, m_route, m_script)                                \
	_RASTER_ROUTE_##m_route(LISTED_DEFINE(DodazoRuzuduRaster, void, m_name, m_params, m_cv) { \
		DodazoRuzuduGlobals::m_route->m_name(LISTED_ARGS(m_params));                          \
	})
#define SERVER_LOCAL SERVER_QUERY
// Own rows are written above; the others name a part of the server.
#define _RASTER_ROUTE_own(...)
// A route name is used twice, as the suffix of these macros and as a member of
// DodazoRuzuduGlobals, so a new route needs both. They can follow the macros that use them, since
// expansion waits for the include.
#define _RASTER_ROUTE_storage(...) __VA_ARGS__
#define _RASTER_ROUTE_canvas(...) __VA_ARGS__
#define _RASTER_ROUTE_canvas_render(...) __VA_ARGS__
#define _RASTER_ROUTE_viewport(...) __VA_ARGS__
#define _RASTER_ROUTE_scene(...) __VA_ARGS__
#define _RASTER_ROUTE_scene_render(...) __VA_ARGS__
#define _RASTER_ROUTE_rasterizer(...) __VA_ARGS__
#include "servers/visual_server_methods.inc"
#undef _RASTER_ROUTE_own
#undef _RASTER_ROUTE_storage
#undef _RASTER_ROUTE_canvas
#undef _RASTER_ROUTE_canvas_render
#undef _RASTER_ROUTE_viewport
#undef _RASTER_ROUTE_scene
#undef _RASTER_ROUTE_scene_render
#undef _RASTER_ROUTE_rasterizer

DodazoRuzuduRaster::DodazoRuzuduRaster() {
	// The parts are built while the back end pointers are still null, so their constructors cannot
	// use it through the globals.
	DodazoRuzuduGlobals::canvas = memnew(DodazoRuzuduCanvas);
	DodazoRuzuduGlobals::viewport = memnew(DodazoRuzuduViewport);
	DodazoRuzuduGlobals::scene = memnew(DodazoRuzuduScene);
	DodazoRuzuduGlobals::rasterizer = Rasterizer::create();
	// Stopping here leaves the three parts built and the back end pointers null, which the
	// destructor allows for.
	FAIL_IF(!DodazoRuzuduGlobals::rasterizer);
	DodazoRuzuduGlobals::storage = DodazoRuzuduGlobals::rasterizer->get_storage();
	DodazoRuzuduGlobals::canvas_render = DodazoRuzuduGlobals::rasterizer->get_canvas();
	DodazoRuzuduGlobals::scene_render = DodazoRuzuduGlobals::rasterizer->get_scene();
}

DodazoRuzuduRaster::~DodazoRuzuduRaster() {
	memdelete(DodazoRuzuduGlobals::canvas);
	DodazoRuzuduGlobals::canvas = nullptr;
	memdelete(DodazoRuzuduGlobals::viewport);
	DodazoRuzuduGlobals::viewport = nullptr;
	if (DodazoRuzuduGlobals::rasterizer) {
		memdelete(DodazoRuzuduGlobals::rasterizer);
	}
	DodazoRuzuduGlobals::rasterizer = nullptr;
	// These three came from the rasterizer and are not deleted separately, just forgotten along
	// with it.
	DodazoRuzuduGlobals::storage = nullptr;
	DodazoRuzuduGlobals::canvas_render = nullptr;
	DodazoRuzuduGlobals::scene_render = nullptr;
	// The scene goes last, so its destructor runs with the back end pointers already null.
	memdelete(DodazoRuzuduGlobals::scene);
	DodazoRuzuduGlobals::scene = nullptr;
}
