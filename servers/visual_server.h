#pragma once

#include "core/color.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"

class Image;

// The rendering server interface, as far as start-up, the frame loop and the
// platform use it so far: bring it up and down, sync and draw a frame, and
// the clear colour. The full interface (viewports, canvases, scenarios) grows
// here with the rendering server itself.
class DodazoRuzudu : public Object {
	TDCLASS(DodazoRuzudu, Object);

	static DodazoRuzudu *singleton;

public:
	// The frame and memory statistics, in the order scripts number them.
	enum RenderInfo {
		RENDER_INFO_OBJECTS_IN_FRAME,
		RENDER_INFO_VERTICES_IN_FRAME,
		RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		RENDER_INFO_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_USAGE_VIDEO_MEM_TOTAL,
		RENDER_INFO_VIDEO_MEM_USED,
		RENDER_INFO_TEXTURE_MEM_USED,
		RENDER_INFO_VERTEX_MEM_USED,
	};

	// The server that everything else talks to: the thread wrapper when the
	// platform made one, else the server itself.
	static DodazoRuzudu *get_singleton();

	virtual void init() = 0;
	virtual void finish() = 0;

	virtual void set_default_clear_color(const Color &p_color) = 0;
	// Shows the boot splash at once on the background colour, scaled to the
	// window when asked. The least form until images are drawn: the
	// background alone, presented at once.
	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale);

	// Once a frame, before draw.
	virtual void sync() = 0;
	// Whether anything changed since the last draw.
	virtual bool has_changed() const = 0;
	// Draws every viewport and, when asked, presents the frame.
	virtual void draw(bool p_swap_buffers = true, double p_frame_step = 0.0) = 0;

	virtual int get_render_info(RenderInfo p_info) = 0;

	// Widths in pixels of the black bars around the screen image, which the
	// scene tree sets when a stretched root leaves part of the window empty.
	// Least form: the base keeps nothing; drawing them joins with the
	// rendering server's viewports.
	virtual void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {}
	// The reflection atlas of a scenario. Least form: the base keeps
	// nothing; scenarios join with the rendering server.
	virtual void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {}

	// Whether the rendering back end supports an OS-level feature.
	virtual bool has_os_feature(const String &p_feature) const = 0;

	DodazoRuzudu();
	virtual ~DodazoRuzudu();
};
