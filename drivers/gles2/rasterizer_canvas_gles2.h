#pragma once

#include "core/math/transform.h"
#include "core/os/os.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"
#include "drivers/gles2/shaders/lens_distorted_shader_gles2.h"
#include "servers/visual/rasterizer.h"

#include <GLES2/gl2.h>

class RasterizerSceneGLES2;

// The OpenGL ES 2.0 2D renderer: draws the rendering server's sorted canvas
// items, with their clips, materials, blend modes, skeletons and light
// passes, into the storage's current render target; fills 2D lights' shadow
// buffers; copies the screen for materials that read it; draws the window
// margins and the lens-distortion rectangle. GL state is not saved and
// restored: each routine sets what it needs, and canvas_begin and
// reset_canvas re-establish the 2D state. Runs on the thread that owns the
// GL context and takes no locks.
class RasterizerCanvasGLES2 : public RasterizerCanvas {
public:
	// Fixed attribute locations of the canvas program.
	enum {
		ATTRIB_VERTEX = 0,
		ATTRIB_NORMAL = 1,
		ATTRIB_COLOR = 3,
		ATTRIB_UV = 4,
		ATTRIB_BONES = 6,
		ATTRIB_WEIGHTS = 7,
		ATTRIB_INSTANCE_XFORM0 = 8,
		ATTRIB_INSTANCE_XFORM1 = 9,
		ATTRIB_INSTANCE_XFORM2 = 10,
		ATTRIB_INSTANCE_COLOR = 11,
		ATTRIB_INSTANCE_CUSTOM = 12,
		ATTRIB_BATCH_DST_RECT = 13,
		ATTRIB_BATCH_SRC_RECT = 14,
		ATTRIB_BATCH_MODELVIEW_BASIS = 15,
		ATTRIB_BATCH_MODELVIEW_ORIGIN = 2,
	};

	// The most points a primitive command carries: one GL point, line,
	// triangle or quad.
	static const int PRIMITIVE_POINTS_MAX = 4;
	// Segments around a circle.
	static const int CIRCLE_SEGMENTS = 32;
	// Bytes of the nine-patch vertex buffer: 16 vertices of 4 floats.
	static const int NINEPATCH_VERTEX_BYTES = 16 * 4 * sizeof(float);
	static const int NINEPATCH_INDEX_COUNT = 54;
	static const uint8_t ninepatch_indices[NINEPATCH_INDEX_COUNT];
	// The smallest polygon vertex buffer, whatever the setting says.
	static const uint32_t POLYGON_BUFFER_MIN_BYTES = 128;

	GLBuffer quad_buffer;
	GLBuffer polygon_vertex_buffer;
	GLBuffer polygon_index_buffer;
	// The starting sizes come from the settings; a draw that needs more
	// grows the buffer (streamed data never outgrows it silently).
	uint32_t polygon_buffer_bytes = 0;
	uint32_t polygon_index_buffer_bytes = 0;
	GLBuffer ninepatch_vertex_buffer;
	GLBuffer ninepatch_index_buffer;

	// Rectangles of consecutive plain items (no material, skeleton, light
	// pass or back-buffer copy) under the same clip, canvas modulate and
	// texture go out in one draw. Each corner goes through the same
	// arithmetic as the single draw's, so the pixels are those of one draw
	// per rectangle. Tests turn it off to compare the two.
	bool batching_enabled = true;
	// The 16-bit indices would reach 16,384 rectangles (four corners each);
	// 4,096 keeps the full vertex array at 1.25 MiB (20 floats a corner)
	// while a screen of text or tiles flushes only a few times.
	static const int BATCH_RECTS_MAX = 4096;
	// A batch whose rectangles are all white leaves the vertex colour out of
	// the program only from this many rectangles on. Without the colour the
	// program has another fragment-input layout, for which a software
	// rasteriser generates its triangle set-up code at the first draw (5-10
	// ms, kept per context only); what the layout saves is about 60 ns a
	// rectangle a frame in that set-up. From 512 on that is 30 us a frame or
	// more, repaid within seconds; a smaller batch (a tile map's screen, a
	// few sprites) shares the coloured draws' layout, so that a first frame
	// with a few white batches pays for one layout fewer.
	static const int BATCH_SKIP_VERTEX_COLOR_RECTS_MIN = 512;
	// A batch keeps its rectangles as given and makes its corners when it is
	// drawn, in the smallest form that keeps every value the program would
	// work out. When no item of the batch turns or scales (its transform's
	// basis is the identity), the products of the rectangle and transform
	// arithmetic are by 0 and 1 and so exact, and what is left are the same
	// single float additions in the same order: the corner's canvas position
	// and UV are made here, 16 bytes a corner with the colour a constant
	// attribute when every rectangle shares one, 32 with a colour each.
	// Otherwise each corner carries the rectangles and the item transform for
	// the program to combine (80 bytes).
	enum BatchFormat {
		BATCH_FORMAT_MOVED_ONE_COLOR,
		BATCH_FORMAT_MOVED,
		BATCH_FORMAT_FULL,
		BATCH_FORMAT_MAX,
	};
	// Floats a corner per format: canvas position and UV; then a colour;
	// or corner, colour, destination and source rectangles, the item
	// transform's basis and origin.
	static const int BATCH_MOVED_ONE_COLOR_FLOATS = 2 + 2;
	static const int BATCH_MOVED_FLOATS = 2 + 2 + 4;
	static const int BATCH_VERTEX_FLOATS = 2 + 4 + 4 + 4 + 4 + 2;
	struct BatchRect {
		float dst[4];
		float src[4];
		float xform[6]; // Basis columns, then origin.
		Color modulate;
	};
	struct RectBatch {
		// Both sized once, for BATCH_RECTS_MAX rectangles (the vertices in
		// the full format), and written through the pointers.
		Vector<BatchRect> rects_given;
		Vector<float> vertices;
		BatchRect *rect_write = nullptr;
		float *vertex_write = nullptr;
		int rects = 0;
		// Whether every rectangle so far has a basis of the identity, and
		// whether every one has the colour of the first.
		bool moved_only = true;
		bool one_color = true;
		RID texture;
		RID normal_map;
		// The record texture resolved to (a proxy followed) when the first
		// rectangle joined; every later one has the same handle.
		RasterizerStorageGLES2::Texture *texture_record = nullptr;
		Color modulate;
	};
	// What the batches drew since canvas_begin, by format: rectangles and
	// vertex bytes streamed (read by tests).
	struct BatchCounts {
		int64_t rects[BATCH_FORMAT_MAX] = {};
		int64_t vertex_bytes = 0;
	};
	BatchCounts batch_counts;
	static BatchFormat batch_format(const RectBatch &p_batch);
	RectBatch rect_batch;
	// While an item that mixes rectangles with other commands draws without
	// a material or light: its runs of plain rectangles join the batch too.
	// The item's transform and modulate, to restore after a flush.
	bool batch_item_rect_runs = false;
	Transform2D batch_run_modelview;
	Color batch_run_modulate;
	GLBuffer batch_vertex_buffer;
	GLBuffer batch_index_buffer;

	// The built-in uniform values, written before each _set_uniforms call.
	Transform projection;
	Transform2D modelview;
	Transform2D extra;
	Color final_modulate = Color(0, 0, 0, 1);

	bool screen_copied = false;
	// The clip rectangle the scissor box was made from, kept so that the box
	// can be made again when the target turns upright mid-frame.
	Rect2 scissor_clip;
	bool scissor_clip_active = false;
	// What bind_begin_program binds with: the landscape conditional as
	// canvas_begin found it, and the lookup of the screen it set up.
	bool begin_landscape_define = false;
	int begin_landscape_lookup = 0;

	CanvasShaderGLES2 canvas_program;
	CanvasShadowShaderGLES2 shadow_program;
	LensDistortedShaderGLES2 lens_program;

	bool skeleton_active = false;
	Transform2D skeleton_xform;
	Transform2D skeleton_xform_inverse;
	int skeleton_texel_size[2] = { 0, 0 };

	RID bound_texture;
	RID bound_normal_map;

	Light *active_light = nullptr;
	bool active_shadow = false;
	bool transparent_target = false;

	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerSceneGLES2 *scene_render = nullptr;

	void initialize();
	void finalize();

	void _set_uniforms();
	// The colour texture record bound (a proxy resolved), or null when the
	// handle is empty or no longer a texture: it then draws as white.
	RasterizerStorageGLES2::Texture *_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map);
	void _bind_quad_buffer();
	void draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src);
	void draw_lens_distortion_rect(const Rect2 &p_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample);
	void _copy_screen(const Rect2 &p_rect);
	// The projection of the canvas onto a target (turned when the target is
	// drawn turned on screen).
	static Transform _target_projection(const RasterizerStorageGLES2::RenderTarget *p_rt);
	// The current target stopped being drawn turned on screen in the middle
	// of the frame: projection, uniforms and clip box go upright.
	void target_turned_upright();

	// Streaming draws into the polygon buffers.
	void _draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs);
	void _draw_vertex_array(GLenum p_mode, int p_count, const Vector2 *p_vertices, const Color *p_colors, bool p_single_color);
	void _draw_indexed_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_single_color, const float *p_weights, const int *p_bones);

	void _canvas_item_render_commands(Item *p_item, RasterizerStorageGLES2::Material *p_material);

	// Whether a command's lists are consistent enough to draw: colour and
	// UV lists empty, single or one per point, indices inside the vertices,
	// primitives of 1 to 4 points. Anything else is skipped with a report.
	static bool command_is_drawable(const Item::Command *p_command);

	// Every method of the 2D list. This back end keeps no canvas lights of
	// its own: making, updating and freeing one, and the debug view of their
	// shadows, do nothing.
#define RASTERIZER_CANVAS_METHOD(m_ret, m_name, m_params, m_cv) m_ret m_name m_params m_cv override;
#include "servers/visual/rasterizer_canvas_methods.inc"
#undef RASTERIZER_CANVAS_METHOD

	// For a full-screen draw after canvas_begin (the boot image, the target
	// blit, the window margins, draw_generic_textured_rect's callers):
	// binds the canvas program with the conditionals as they were when
	// canvas_begin was called, writes the uniforms of the target or window
	// it set up and the screen's landscape lookup. Items bind their own.
	void bind_begin_program();

	// Layout helpers, split out so that they can be checked without GL.
	// The 2D transform as a column-major 4 x 4 matrix.
	static void store_transform_2d(const Transform2D &p_transform, GLfloat *r_matrix);
	static void store_transform(const Transform &p_transform, GLfloat *r_matrix);
	// The force_landscape value of an orientation: 1 and 2 turn the texture
	// lookup of full-screen draws a quarter either way, 0 is the plain one.
	static int landscape_lookup(OS::ScreenOrientation p_orientation);
	// The scissor box of a clip rectangle on a target of that height.
	static void clip_to_scissor(const Rect2 &p_clip, int p_target_height, bool p_flipped, GLint r_box[4]);
	// The four bars of the window margins (left, right, top, bottom).
	static void window_margin_bars(const Size2 &p_surface, const int *p_margin, Rect2 r_bars[4]);
	// The destination and source rectangles the rectangle program takes for
	// a rectangle command on that texture (null: drawn untextured). A
	// negative width in the destination asks for a transpose.
	static void rect_command_rects(const Item::CommandRect *p_rect, const RasterizerStorageGLES2::Texture *p_texture, Rect2 &r_dst, Rect2 &r_src);

	~RasterizerCanvasGLES2() override;

private:
	void _ensure_polygon_buffer(uint32_t p_bytes);
	void _ensure_polygon_index_buffer(uint32_t p_bytes);
	void _bind_material_textures(RasterizerStorageGLES2::Material *p_material);
	void _bind_surface(RasterizerStorageGLES2::Surface *p_surface);
	void _draw_surface(RasterizerStorageGLES2::Surface *p_surface);
	void _prepare_program(bool p_texture_rect, RasterizerStorageGLES2::Material *p_material);
	void _set_texture_pixel_size(RasterizerStorageGLES2::Texture *p_texture);
	void _draw_multimesh(const Item::CommandMultiMesh *p_command, RasterizerStorageGLES2::Material *p_material);
	void _copy_screen_and_restore(const Rect2 &p_rect);
	bool _item_is_batchable(const Item *p_item, const Light *p_light, int p_z) const;
	void _batch_item_rects(const Item *p_item);
	void _batch_rect(const Item::CommandRect *p_rect, const Transform2D &p_xform);
	void _flush_rect_batch();
	// Writes the batch's corners in that format; returns the floats a corner.
	int _write_batch_vertices(BatchFormat p_format);
};
