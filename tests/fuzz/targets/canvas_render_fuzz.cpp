// Canvas command lists decoded from the input, drawn straight by the GLES2
// canvas renderer into a small render target: every command kind with lists
// of any length (odd, empty, longer than the points), indices anywhere,
// non-finite coordinates, and handles that were freed or never were. Runs on
// SDL's offscreen driver over Mesa's software GLES; without a context the
// input is skipped. A GL error other than running out of memory is a
// finding.
#include "fuzz_target.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "servers/visual/shader_types.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Item = RasterizerCanvas::Item;

// A cursor over bytes it does not own. It is passed by reference throughout, since a copy would
// read the same bytes again.
struct CanvasRenderInput {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	// Past the end it gives 0 for good, so no decoder has to check a length: a command cut short
	// is filled up with zeros.
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// Mostly small coordinates, sometimes infinite or not a number.
	float real() {
		const uint8_t b = byte();
		switch (b) {
			case 255:
				return NAN;
			case 254:
				return INFINITY;
			case 253:
				return -1e30f;
			default:
				// Steps of 0.75 from -48 (byte 0) through 0 (byte 64) to 141 (byte 252), so points
				// fall both inside the 32 pixel target and outside it on either side. Spent input
				// reads as -48.
				return (int(b) - 64) * 0.75f;
		}
	}
	Vector2 point() { return Vector2(real(), real()); }
	// Unlike the coordinates, channels are always finite and within 0 to 1.
	Color color() { return Color(byte() / 255.0f, byte() / 255.0f, byte() / 255.0f, byte() / 255.0f); }
	Rect2 rect() { return Rect2(real(), real(), real(), real()); }
};

// Commands an input may draw, and the longest list a command is given.
const int MAX_COMMANDS = 64;
// Used as a modulus, so lists really hold 0 to 15 elements.
const int MAX_LIST = 16;
const int TARGET_SIZE = 32;

// Tries once per process and remembers the outcome, so after a failure later inputs return at once
// instead of starting SDL again.
bool ensure_context() {
	static int state = 0; // 1 made, -1 failed.
	if (state) {
		return state > 0;
	}
	// Set before the first step that can fail, so every early return below leaves the failure
	// recorded.
	state = -1;
	// The hint has to come before SDL_Init, which is where the video driver is chosen.
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		return false;
	}
	// SDL reads these attributes when the window and context are made, so they must be set first.
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_Window *window = SDL_CreateWindow("canvas fuzz", 0, 0, TARGET_SIZE, TARGET_SIZE, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
	if (!window) {
		return false;
	}
	SDL_GLContext context = SDL_GL_CreateContext(window);
	if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
		return false;
	}
	state = 1;
	return true;
}

// One back end for the whole run, as a game has one.
struct Renderer {
	RasterizerGLES2 *rasterizer = nullptr;
	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerCanvasGLES2 *canvas = nullptr;
	RID target;
	RID texture;
	RID freed;
	RID mesh;
	RID multimesh;
	ShaderTypes *types = nullptr;

	// Needs a current GL context. The storage and canvas pointers come from the rasterizer, and
	// resources are created only after initialize().
	Renderer() {
		// The renderers' default materials compile against the shader types.
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		rasterizer = memnew(RasterizerGLES2);
		storage = static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage());
		canvas = static_cast<RasterizerCanvasGLES2 *>(rasterizer->get_canvas());
		rasterizer->initialize();
		target = storage->render_target_create();
		storage->render_target_set_size(target, TARGET_SIZE, TARGET_SIZE);
		texture = storage->texture_create();
		storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
		// Freed at once but the handle is kept, so pick() can offer one that was valid and no
		// longer is.
		freed = storage->texture_create();
		storage->free(freed);

		// One triangle, three floats per vertex: 9 floats, 36 bytes, matching the vertex count of
		// 3 given to mesh_add_surface.
		const float vertices[9] = { 0, 0, 0, 8, 0, 0, 0, 8, 0 };
		PoolVector<uint8_t> array;
		FAIL_IF(array.resize(sizeof(vertices)) != OK);
		memcpy(array.write().ptr(), vertices, sizeof(vertices));
		mesh = storage->mesh_create();
		storage->mesh_add_surface(mesh, DodazoRuzudu::ARRAY_FORMAT_VERTEX, DodazoRuzudu::PRIMITIVE_TRIANGLES, array, 3, PoolVector<uint8_t>(), 0, AABB(), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
		multimesh = storage->multimesh_create();
		storage->multimesh_allocate(multimesh, 3, DodazoRuzudu::MULTIMESH_TRANSFORM_2D, DodazoRuzudu::MULTIMESH_COLOR_8BIT, DodazoRuzudu::MULTIMESH_CUSTOM_DATA_FLOAT);
		storage->multimesh_set_mesh(multimesh, mesh);
		storage->update_dirty_multimeshes();
	}

	// Any handle may land in any field, whatever kind the field expects. Byte 7, for example,
	// gives 7 % 6 = 1, the freed texture; spent input gives the valid texture.
	RID pick(CanvasRenderInput &r_in) {
		switch (r_in.byte() % 6) {
			case 0:
				return texture;
			case 1:
				return freed;
			case 2:
				return mesh; // A handle of another kind.
			case 3:
				return multimesh;
			case 4:
				return target;
			default:
				return RID();
		}
	}
};

// Reads its own length byte first, then calls p_make once per element. Lists of the same command
// therefore differ in length freely, and on spent input a list is empty.
template <class T, class F>
Vector<T> list(CanvasRenderInput &r_in, F p_make) {
	Vector<T> v;
	const int n = r_in.byte() % MAX_LIST;
	for (int i = 0; i < n; i++) {
		v.push_back(p_make());
	}
	return v;
}

Item::Command *decode_command(CanvasRenderInput &r_in, Renderer &r_renderer) {
	switch (r_in.byte() % 12) {
		case Item::Command::TYPE_LINE: {
			Item::CommandLine *c = memnew(Item::CommandLine);
			c->from = r_in.point();
			c->to = r_in.point();
			c->color = r_in.color();
			c->width = r_in.real();
			return c;
		}
		case Item::Command::TYPE_POLYLINE: {
			Item::CommandPolyLine *c = memnew(Item::CommandPolyLine);
			c->multiline = r_in.byte() & 1;
			c->triangles = list<Vector2>(r_in, [&]() { return r_in.point(); });
			c->triangle_colors = list<Color>(r_in, [&]() { return r_in.color(); });
			c->lines = list<Vector2>(r_in, [&]() { return r_in.point(); });
			c->line_colors = list<Color>(r_in, [&]() { return r_in.color(); });
			return c;
		}
		case Item::Command::TYPE_RECT: {
			Item::CommandRect *c = memnew(Item::CommandRect);
			c->rect = r_in.rect();
			c->texture = r_renderer.pick(r_in);
			c->normal_map = r_renderer.pick(r_in);
			c->modulate = r_in.color();
			c->source = r_in.rect();
			// All eight bits are taken as they come, so flags meet in any combination.
			c->flags = r_in.byte();
			return c;
		}
		case Item::Command::TYPE_NINEPATCH: {
			Item::CommandNinePatch *c = memnew(Item::CommandNinePatch);
			c->rect = r_in.rect();
			c->source = r_in.rect();
			c->texture = r_renderer.pick(r_in);
			for (float &margin : c->margin) {
				margin = r_in.real();
			}
			c->draw_center = r_in.byte() & 1;
			c->color = r_in.color();
			return c;
		}
		case Item::Command::TYPE_PRIMITIVE: {
			Item::CommandPrimitive *c = memnew(Item::CommandPrimitive);
			c->points = list<Vector2>(r_in, [&]() { return r_in.point(); });
			c->uvs = list<Vector2>(r_in, [&]() { return r_in.point(); });
			c->colors = list<Color>(r_in, [&]() { return r_in.color(); });
			c->texture = r_renderer.pick(r_in);
			return c;
		}
		case Item::Command::TYPE_POLYGON: {
			Item::CommandPolygon *c = memnew(Item::CommandPolygon);
			c->points = list<Vector2>(r_in, [&]() { return r_in.point(); });
			// Runs from -8 to 247 while there are at most 15 points, so indices can be negative or
			// far past the end.
			c->indices = list<int>(r_in, [&]() { return int(r_in.byte()) - 8; });
			c->uvs = list<Vector2>(r_in, [&]() { return r_in.point(); });
			c->colors = list<Color>(r_in, [&]() { return r_in.color(); });
			c->bones = list<int>(r_in, [&]() { return int(r_in.byte()) - 8; });
			c->weights = list<float>(r_in, [&]() { return r_in.real(); });
			// Drawn apart from the index list, so it can be negative or larger than that list.
			c->count = int(r_in.byte()) - 8;
			c->texture = r_renderer.pick(r_in);
			return c;
		}
		case Item::Command::TYPE_MESH: {
			Item::CommandMesh *c = memnew(Item::CommandMesh);
			c->mesh = r_renderer.pick(r_in);
			c->texture = r_renderer.pick(r_in);
			return c;
		}
		case Item::Command::TYPE_MULTIMESH: {
			Item::CommandMultiMesh *c = memnew(Item::CommandMultiMesh);
			c->multimesh = r_renderer.pick(r_in);
			return c;
		}
		case Item::Command::TYPE_CIRCLE: {
			Item::CommandCircle *c = memnew(Item::CommandCircle);
			c->pos = r_in.point();
			c->radius = r_in.real();
			c->color = r_in.color();
			return c;
		}
		case Item::Command::TYPE_TRANSFORM: {
			Item::CommandTransform *c = memnew(Item::CommandTransform);
			c->xform = Transform2D(r_in.real(), r_in.point());
			return c;
		}
		case Item::Command::TYPE_PARTICLES:
			return memnew(Item::CommandParticles);
		// Takes every remaining kind value and reads nothing more from the input.
		default:
			return memnew(Item::CommandClipIgnore);
	}
}

} // namespace

TANDU_FUZZ_TARGET(canvas_render) {
	if (!ensure_context()) {
		return 0;
	}
	static Renderer *renderer = nullptr;
	if (!renderer) {
		// Built only after ensure_context() succeeded, because the constructor already creates GL
		// resources.
		renderer = new Renderer; // Kept for the run, as the context is.
	}

	CanvasRenderInput in = { data, size };
	Item items[2];
	// Stops at 64 commands or when the bytes run out; a command begun on the last byte is still
	// completed.
	for (int i = 0; i < MAX_COMMANDS && !in.empty(); i++) {
		items[in.byte() & 1].commands.push_back(decode_command(in, *renderer));
	}
	// Only the first item is handed to the renderer, which reaches the second through this link.
	items[0].next = &items[1];
	// The second item clips to its own rectangle, smaller than the target, and is half
	// transparent, so one draw covers items with and without clipping.
	items[1].final_clip_owner = &items[1];
	items[1].final_clip_rect = Rect2(4, 4, 16, 16);
	items[1].final_modulate = Color(1, 1, 1, 0.5);

	renderer->rasterizer->begin_frame(0.016);
	renderer->rasterizer->set_current_render_target(renderer->target);
	renderer->canvas->canvas_begin();
	renderer->canvas->canvas_render_items(&items[0], 0, Color(1, 1, 1, 1), nullptr, Transform2D());
	renderer->canvas->canvas_end();
	// Unbinds the target, so the next input starts from the same state.
	renderer->rasterizer->set_current_render_target(RID());

	// glGetError hands back one recorded error per call, so it is read until none is left; a
	// leftover would be blamed on the next input.
	for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
		if (error != GL_OUT_OF_MEMORY) {
			abort();
		}
	}
	return 0;
}
