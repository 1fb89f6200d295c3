// The GLES2 renderers against bare GL or the standard library doing the same
// work, on SDL's offscreen driver with Mesa's software GLES, in one run:
// - 10,000 and 50,000 8-pixel sprites and 1,000 32-pixel sprites drawn by
//   the canvas renderer (one item and one textured rectangle each, which it
//   batches) against a bare GLES2 program drawing the same quads from one
//   streamed buffer in batched draws of as many quads as the engine's;
// - the 10,000 8-pixel sprites as canvas items of the rendering server,
//   drawn into a viewport of the same size by a server frame, against the
//   same bare draw;
// - a screen of 500 labels and buttons in the default theme drawn by a server
//   frame into a viewport, against the same rectangles (a nine-patch per
//   button) and glyph cells as one plain textured-quad batch (aim: within
//   1.5x);
// - collecting and sorting 65,536 render-list elements by key against
//   std::sort of the same keys.
#include "bench_engine.h"
#include "bench_gl_context.h"
#include "bench_pair.h"

#include "core/image.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "drivers/gles2/gl_owners.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "drivers/gles2/rasterizer_storage_gles2.h"
#include "core/message_queue.h"
#include "scene/gui/button.h"
#include "scene/gui/label.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"
#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

const int TARGET_SIZE = 256;

// A context of this file's own, made current before each case.
bool make_current() {
	static BenchGLContext context("canvas bench", TARGET_SIZE, TARGET_SIZE);
	return context.make_current();
}

// The back end with a render target and a sprite texture of each size.
struct Renderer {
	RasterizerGLES2 *rasterizer = nullptr;
	RasterizerStorageGLES2 *storage = nullptr;
	RasterizerCanvasGLES2 *canvas = nullptr;
	RID target;
	RID textures[2];

	Renderer() {
		bench_ensure_os(Size2(TARGET_SIZE, TARGET_SIZE), true);
		bench_ensure_core();
		rasterizer = memnew(RasterizerGLES2);
		storage = static_cast<RasterizerStorageGLES2 *>(rasterizer->get_storage());
		canvas = static_cast<RasterizerCanvasGLES2 *>(rasterizer->get_canvas());
		storage->initialize();
		canvas->initialize();
		target = storage->render_target_create();
		storage->render_target_set_size(target, TARGET_SIZE, TARGET_SIZE);
		const int sides[2] = { 8, 32 };
		for (int i = 0; i < 2; i++) {
			PoolVector<uint8_t> data;
			FAIL_IF(data.resize(sides[i] * sides[i] * 4) != OK);
			for (int b = 0; b < data.size(); b++) {
				data.write()[b] = uint8_t(b * 37);
			}
			textures[i] = storage->texture_create();
			storage->texture_allocate(textures[i], sides[i], sides[i], 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
			storage->texture_set_data(textures[i], Ref<Image>(memnew(Image(sides[i], sides[i], false, Image::FORMAT_RGBA8, data))), 0);
		}
	}
};

Renderer &renderer() {
	static Renderer *r = new Renderer; // For the whole run, as the context.
	return *r;
}

// Sprite positions spread over the target, the same in both cases.
Vector2 sprite_position(int p_index, int p_side) {
	const uint32_t h = uint32_t(p_index) * 2654435761u;
	return Vector2(float(h % (TARGET_SIZE - p_side)), float((h >> 16) % (TARGET_SIZE - p_side)));
}

void sprites_engine(benchmark::State &state, int p_count, int p_side, int p_texture) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	Renderer &r = renderer();
	std::vector<RasterizerCanvas::Item> items(p_count);
	for (int i = 0; i < p_count; i++) {
		RasterizerCanvas::Item::CommandRect *rect = memnew(RasterizerCanvas::Item::CommandRect);
		rect->rect = Rect2(sprite_position(i, p_side), Size2(p_side, p_side));
		rect->texture = r.textures[p_texture];
		rect->modulate = Color(1, 1, 1, 1);
		items[i].commands.push_back(rect);
		// Linked as the canvas walk links a z level's items: the next one,
		// and the one LIST_AHEAD further on, whose records the renderer
		// asks for before it reaches them.
		items[i].next = i + 1 < p_count ? &items[i + 1] : nullptr;
		const int ahead = i + RasterizerCanvas::Item::LIST_AHEAD;
		items[i].list_ahead = ahead < p_count ? &items[ahead] : nullptr;
	}
	auto frame = [&]() {
		r.rasterizer->set_current_render_target(r.target);
		r.canvas->canvas_begin();
		r.canvas->canvas_render_items(&items[0], 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		r.canvas->canvas_end();
		glFinish();
	};
	// As the floor: a frame outside the timing, which meets the items'
	// records for the first time.
	frame();
	for (auto _ : state) {
		frame();
	}
	r.rasterizer->set_current_render_target(RID());
}

// The sprites as canvas items of a rendering server over the GLES2 back end,
// drawn by its frames into a viewport that is not on the screen.
void sprites_server(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	renderer(); // The platform object and the memory pools.
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings); // For the whole run, as the context.
	}
	if (!ShaderTypes::get_singleton()) {
		memnew(ShaderTypes);
	}
	RasterizerGLES2::make_current();
	DodazoRuzuduRaster *server = memnew(DodazoRuzuduRaster);
	server->init();

	const RID viewport = server->viewport_create();
	server->viewport_set_size(viewport, TARGET_SIZE, TARGET_SIZE);
	server->viewport_set_update_mode(viewport, DodazoRuzudu::VIEWPORT_UPDATE_ALWAYS);
	server->viewport_set_active(viewport, true);
	const RID canvas = server->canvas_create();
	server->viewport_attach_canvas(viewport, canvas);

	const int side = 8;
	PoolVector<uint8_t> data;
	FAIL_IF(data.resize(side * side * 4) != OK);
	for (int b = 0; b < data.size(); b++) {
		data.write()[b] = uint8_t(b * 37);
	}
	const RID texture = server->texture_create();
	server->texture_allocate(texture, side, side, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	server->texture_set_data(texture, Ref<Image>(memnew(Image(side, side, false, Image::FORMAT_RGBA8, data))), 0);

	std::vector<RID> items;
	for (int i = 0; i < 10000; i++) {
		const RID item = server->canvas_item_create();
		server->canvas_item_set_parent(item, canvas);
		server->canvas_item_add_texture_rect(item, Rect2(sprite_position(i, side), Size2(side, side)), texture, false, Color(1, 1, 1, 1), false, RID());
		items.push_back(item);
	}
	server->draw(false, 0); // Programs compiled outside the timing.
	glFinish();

	for (auto _ : state) {
		server->draw(false, 0);
		glFinish();
	}
	// Draws of the last frame: a frame that drew nothing would time nothing.
	state.counters["draws"] = double(server->get_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME));
	if (server->get_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME) == 0) {
		state.SkipWithError("the server drew nothing");
	}

	for (const RID &item : items) {
		server->free(item);
	}
	server->free(canvas);
	server->free(viewport);
	server->free(texture);
	server->finish();
	memdelete(server);
}

const char *reference_vertex = R"(
attribute highp vec2 vertex;
attribute highp vec2 uv;
uniform highp vec2 scale;
varying highp vec2 uv_interp;
void main() {
	uv_interp = uv;
	gl_Position = vec4(vertex * scale - vec2(1.0), 0.0, 1.0);
}
)";

const char *reference_fragment = R"(
precision mediump float;
uniform sampler2D tex;
varying highp vec2 uv_interp;
void main() {
	gl_FragColor = texture2D(tex, uv_interp);
}
)";

// The reference program, linked; its shaders go with it when it is deleted.
void link_reference(GLProgram &r_program) {
	GLShader vertex;
	glShaderSource(vertex.make(GL_VERTEX_SHADER), 1, &reference_vertex, nullptr);
	glCompileShader(vertex.get());
	GLShader fragment;
	glShaderSource(fragment.make(GL_FRAGMENT_SHADER), 1, &reference_fragment, nullptr);
	glCompileShader(fragment.get());
	glAttachShader(r_program.make(), vertex.get());
	glAttachShader(r_program.get(), fragment.get());
	glBindAttribLocation(r_program.get(), 0, "vertex");
	glBindAttribLocation(r_program.get(), 1, "uv");
	glLinkProgram(r_program.get());
}

// The same quads from one buffer, refilled each frame as a streaming
// renderer would, in draws of as many quads as the engine's batches.
// Drawn at once, the 50,000's 300,000 corners went through storage the
// driver's vertex stage takes for the whole draw, new pages or reused heap
// by what the process had freed before, and the floor's submission swung
// between 11 and 22 ms from run to run (in these draws it stays at 11).
void sprites_reference(benchmark::State &state, int p_count, int p_side, int p_texture) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	Renderer &r = renderer();
	GLProgram program;
	link_reference(program);
	GLBuffer buffer;
	buffer.make();
	std::vector<float> vertices;
	for (int i = 0; i < p_count; i++) {
		const Vector2 p = sprite_position(i, p_side);
		const float s = p_side;
		const float quad[6][4] = { { p.x, p.y, 0, 0 }, { p.x + s, p.y, 1, 0 }, { p.x + s, p.y + s, 1, 1 }, { p.x, p.y, 0, 0 }, { p.x + s, p.y + s, 1, 1 }, { p.x, p.y + s, 0, 1 } };
		vertices.insert(vertices.end(), &quad[0][0], &quad[0][0] + 24);
	}
	RasterizerStorageGLES2::Texture *texture = r.storage->texture_get(r.textures[p_texture]);
	const GLuint fbo = r.storage->render_target_get(r.target)->fbo.get();
	// Its storage made once: each frame ends finished, so the refill never
	// waits for a draw.
	glBindBuffer(GL_ARRAY_BUFFER, buffer.get());
	glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), nullptr, GL_STREAM_DRAW);
	const int quads_a_draw = RasterizerCanvasGLES2::BATCH_RECTS_MAX;

	auto frame = [&]() {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glViewport(0, 0, TARGET_SIZE, TARGET_SIZE);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glUseProgram(program.get());
		glUniform2f(glGetUniformLocation(program.get(), "scale"), 2.0f / TARGET_SIZE, 2.0f / TARGET_SIZE);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, texture->tex_id);
		glUniform1i(glGetUniformLocation(program.get(), "tex"), 0);
		glBindBuffer(GL_ARRAY_BUFFER, buffer.get());
		glBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(float), vertices.data());
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (const void *)8);
		for (int first = 0; first < p_count; first += quads_a_draw) {
			glDrawArrays(GL_TRIANGLES, first * 6, MIN(quads_a_draw, p_count - first) * 6);
		}
		glDisableVertexAttribArray(1);
		glFinish();
	};
	// The program is new on each run of the case, and the driver generates
	// its code at its first draw (10-20 ms, now and then from its disk cache
	// instead): drawn once outside the timing, as the engine's programs,
	// which the renderer keeps from run to run, were drawn before.
	frame();
	for (auto _ : state) {
		frame();
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The screen of controls: 25 rows of 20 cells, labels and buttons in turn.
const int GUI_SCREEN_COLUMNS = 20;
const int GUI_SCREEN_ROWS = 25;
const Size2 GUI_SCREEN_CELL(50, 24);
// The floor's glyph cell: about the default font's.
const Size2 GUI_SCREEN_GLYPH(7, 14);
// A button's nine-patch margins.
const float GUI_SCREEN_MARGIN = 4;

bool gui_screen_is_button(int p_index) {
	return p_index % 2 == 1;
}

String gui_screen_text(int p_index) {
	return String(gui_screen_is_button(p_index) ? "Btn " : "Label ") + itos(p_index);
}

Rect2 gui_screen_rect(int p_index) {
	const Point2 cell(p_index % GUI_SCREEN_COLUMNS, p_index / GUI_SCREEN_COLUMNS);
	return Rect2(cell * GUI_SCREEN_CELL, GUI_SCREEN_CELL - Size2(2, 2));
}

void gui_screen_engine(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	renderer(); // The platform object and the memory pools.
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings); // For the whole run, as the context.
	}
	if (!ShaderTypes::get_singleton()) {
		memnew(ShaderTypes);
	}
	bench_ensure_scene_types();
	RasterizerGLES2::make_current();
	DodazoRuzuduRaster *server = memnew(DodazoRuzuduRaster);
	server->init();
	// The theme's textures on this server.
	make_default_theme(false, Ref<Font>());

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Viewport *screen = memnew(Viewport);
	screen->set_size(Size2(GUI_SCREEN_COLUMNS, GUI_SCREEN_ROWS) * GUI_SCREEN_CELL);
	screen->set_update_mode(Viewport::UPDATE_ALWAYS);
	tree->get_root()->add_child(screen);
	for (int i = 0; i < GUI_SCREEN_COLUMNS * GUI_SCREEN_ROWS; i++) {
		Control *control = nullptr;
		if (gui_screen_is_button(i)) {
			Button *button = memnew(Button);
			button->set_text(gui_screen_text(i));
			button->set_clip_text(true);
			control = button;
		} else {
			Label *label = memnew(Label);
			label->set_text(gui_screen_text(i));
			label->set_clip_text(true);
			control = label;
		}
		const Rect2 rect = gui_screen_rect(i);
		control->set_position(rect.position);
		control->set_size(rect.size);
		screen->add_child(control);
	}
	tree->idle(0.016f);
	MessageQueue::get_singleton()->flush();
	server->draw(false, 0); // Programs compiled and items drawn outside the timing.
	glFinish();

	for (auto _ : state) {
		server->draw(false, 0);
		glFinish();
	}
	state.counters["draws"] = double(server->get_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME));
	if (server->get_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME) == 0) {
		state.SkipWithError("the server drew nothing");
	}

	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	clear_default_theme();
	server->finish();
	memdelete(server);
	// Later benchmarks find the theme on a recording server, as before.
	bench_ensure_gui();
	make_default_theme(false, Ref<Font>());
}

// The same screen as quads from one buffer in one draw: a nine-patch per
// button and a glyph cell per character, clipped to the control.
void gui_screen_floor(benchmark::State &state) {
	if (!make_current()) {
		state.SkipWithError("no GL context");
		return;
	}
	Renderer &r = renderer();
	const Size2 size = Size2(GUI_SCREEN_COLUMNS, GUI_SCREEN_ROWS) * GUI_SCREEN_CELL;
	const RID target = r.storage->render_target_create();
	r.storage->render_target_set_size(target, int(size.x), int(size.y));
	GLProgram program;
	link_reference(program);
	GLBuffer buffer;
	buffer.make();
	std::vector<float> vertices;
	auto quad = [&vertices](const Rect2 &p_rect) {
		const Point2 a = p_rect.position;
		const Point2 b = p_rect.position + p_rect.size;
		const float q[6][4] = { { a.x, a.y, 0, 0 }, { b.x, a.y, 1, 0 }, { b.x, b.y, 1, 1 }, { a.x, a.y, 0, 0 }, { b.x, b.y, 1, 1 }, { a.x, b.y, 0, 1 } };
		vertices.insert(vertices.end(), &q[0][0], &q[0][0] + 24);
	};
	for (int i = 0; i < GUI_SCREEN_COLUMNS * GUI_SCREEN_ROWS; i++) {
		const Rect2 rect = gui_screen_rect(i);
		if (gui_screen_is_button(i)) {
			const float m = GUI_SCREEN_MARGIN;
			const float xs[4] = { rect.position.x, rect.position.x + m, rect.position.x + rect.size.x - m, rect.position.x + rect.size.x };
			const float ys[4] = { rect.position.y, rect.position.y + m, rect.position.y + rect.size.y - m, rect.position.y + rect.size.y };
			for (int row = 0; row < 3; row++) {
				for (int col = 0; col < 3; col++) {
					quad(Rect2(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]));
				}
			}
		}
		const String text = gui_screen_text(i);
		for (int c = 0; c < text.length(); c++) {
			const Rect2 glyph(rect.position + Point2(GUI_SCREEN_GLYPH.x * c, (rect.size.y - GUI_SCREEN_GLYPH.y) / 2), GUI_SCREEN_GLYPH);
			if (glyph.position.x + glyph.size.x <= rect.position.x + rect.size.x) {
				quad(glyph);
			}
		}
	}
	RasterizerStorageGLES2::Texture *texture = r.storage->texture_get(r.textures[0]);
	const GLuint fbo = r.storage->render_target_get(target)->fbo.get();
	const int count = int(vertices.size() / 4);

	for (auto _ : state) {
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glViewport(0, 0, int(size.x), int(size.y));
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glUseProgram(program.get());
		glUniform2f(glGetUniformLocation(program.get(), "scale"), 2.0f / size.x, 2.0f / size.y);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, texture->tex_id);
		glUniform1i(glGetUniformLocation(program.get(), "tex"), 0);
		glBindBuffer(GL_ARRAY_BUFFER, buffer.get());
		glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.data(), GL_STREAM_DRAW);
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(1);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (const void *)8);
		glDrawArrays(GL_TRIANGLES, 0, count);
		glDisableVertexAttribArray(1);
		glFinish();
	}
	state.counters["quads"] = double(count / 6);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	r.storage->free(target);
}

void small_sprites_engine(benchmark::State &state) { sprites_engine(state, 10000, 8, 0); }
void small_sprites_reference(benchmark::State &state) { sprites_reference(state, 10000, 8, 0); }
void small_sprites_server_reference(benchmark::State &state) { sprites_reference(state, 10000, 8, 0); }
void many_sprites_engine(benchmark::State &state) { sprites_engine(state, 50000, 8, 0); }
void many_sprites_reference(benchmark::State &state) { sprites_reference(state, 50000, 8, 0); }
void large_sprites_engine(benchmark::State &state) { sprites_engine(state, 1000, 32, 1); }
void large_sprites_reference(benchmark::State &state) { sprites_reference(state, 1000, 32, 1); }

// 65,536 elements with keys of a few materials, geometries, lights and
// priorities, taken from the list and sorted.
uint64_t element_key(uint64_t &r_seed) {
	r_seed = r_seed * 6364136223846793005ull + 1442695040888963407ull;
	return r_seed;
}

void render_list_engine(benchmark::State &state) {
	RasterizerSceneGLES2::RenderList list;
	// The list's own arrays, as the first 3D pass makes them (its destructor frees them).
	if (!list.allocate()) {
		state.SkipWithError("the render list could not be allocated");
		return;
	}
	for (auto _ : state) {
		uint64_t seed = 1;
		list.clear();
		while (RasterizerSceneGLES2::RenderList::Element *e = list.add_element()) {
			const uint64_t k = element_key(seed);
			e->sort_key = 0;
			e->set_geometry_index(uint32_t(k) & 1023);
			e->set_material_index(uint32_t(k >> 10) & 63);
			e->set_light_index(uint32_t(k >> 16) & 7);
			e->set_depth_key(int(k >> 20) & 3, 0);
		}
		list.sort_by_key(false);
		benchmark::DoNotOptimize(list.elements[0]);
	}
}

void render_list_reference(benchmark::State &state) {
	std::vector<std::pair<uint32_t, uint64_t>> keys(RasterizerSceneGLES2::MAX_ELEMENTS);
	for (auto _ : state) {
		uint64_t seed = 1;
		for (auto &key : keys) {
			const uint64_t k = element_key(seed);
			key.first = uint32_t((k >> 20) & 3) << 16;
			key.second = (k & 1023) | (((k >> 10) & 63) << 26) | (((k >> 16) & 7) << 36);
		}
		std::sort(keys.begin(), keys.end());
		benchmark::DoNotOptimize(keys[0]);
	}
}

} // namespace

TANDU_BENCH_FLOOR(canvas_sprites_8px_x10000, small_sprites_engine, small_sprites_reference);
// At 35-50 ms a frame, the library's repetitions would be 3-6 frames each,
// which one slow frame (a rasteriser thread descheduled on a shared machine)
// moves by a fifth, and all the engine's would run before all the floor's,
// so that the load of one moment went to one side only: repetitions of 12
// frames, engine and floor in turn (the table keeps the least of each name).
const int many_sprites_registered = []() {
	for (int i = 0; i < 4; i++) {
		benchmark::RegisterBenchmark("canvas_sprites_8px_x50000/engine", many_sprites_engine)->Repetitions(1)->Iterations(12);
		benchmark::RegisterBenchmark("canvas_sprites_8px_x50000/floor", many_sprites_reference)->Repetitions(1)->Iterations(12);
	}
	return 0;
}();
TANDU_BENCH_FLOOR(canvas_sprites_8px_x10000_server, sprites_server, small_sprites_server_reference);
TANDU_BENCH_FLOOR(canvas_sprites_32px_x1000, large_sprites_engine, large_sprites_reference);
TANDU_BENCH_FLOOR(gui_screen_500_labels_and_buttons, gui_screen_engine, gui_screen_floor);
TANDU_BENCH_PEER(scene_render_list_65536, render_list_engine, render_list_reference);
