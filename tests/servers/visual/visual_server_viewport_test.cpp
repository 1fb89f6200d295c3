/*
 * Drives viewports through the public server calls and checks what reaches a recording back end in
 * place of a real renderer. Tests build viewports, change their settings and draw a frame, then
 * read the recorded calls back by name and in order. The recorded list is shared and keeps growing
 * until it is emptied, so helpers clear it before the step they measure. Some checks look past the
 * server at the viewport and canvas objects held in the globals, and others expect the exact text
 * of an error report.
 */
#include "servers/visual/visual_server_viewport.h"

#include "core/project_settings.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using tandu_test::BackendCall;
using tandu_test::RecordingBackend;
using tandu_test::RecordingRasterizer;
typedef DodazoRuzudu VS;

namespace {

// Fixture whose helpers lean on the inherited server and backend. A viewport from make_viewport
// keeps the default update mode, so off screen it is not drawn until a test changes its mode or
// marks its texture as used.
class ViewportTest : public tandu_test::RecordingServerTest {
protected:
	void SetUp() override {
		RecordingServerTest::SetUp();
	}

	// An active 16 by 16 viewport.
	RID make_viewport(bool p_to_screen) {
		const RID vp = server->viewport_create();
		server->viewport_set_size(vp, 16, 16);
		server->viewport_set_active(vp, true);
		if (p_to_screen) {
			// The screen rectangle matches the viewport's size, and the window tests later compare
			// offers with this same 16 by 16 rectangle.
			server->viewport_attach_to_screen(vp, Rect2(0, 0, 16, 16), 0);
		}
		return vp;
	}

	RID render_target(RID p_viewport) {
		// The looked-up viewport is dereferenced without a check, so the RID must still be alive.
		// Tests that free a viewport take its target beforehand.
		return DodazoRuzuduGlobals::viewport->get_viewport(p_viewport)->render_target;
	}

	// The render targets drawn in the last frame, in order.
	std::vector<RID> drawn() {
		// Emptied before the draw, not after, so the list holds this one frame and stays readable
		// once the helper returns; callers go on to look for blits in it.
		backend.calls.clear();
		server->draw(false, 0);
		std::vector<RID> targets;
		for (const BackendCall &call : backend.of("set_current_render_target")) {
			// The current target is also set to an invalid RID, which names no viewport, so those
			// calls are left out of the order.
			if (call.rid.is_valid()) {
				targets.push_back(call.rid);
			}
		}
		return targets;
	}
};

TEST_F(ViewportTest, ViewportsAreDrawnBeforeTheViewportsThatShowThem) {
	// Creation order is on_screen, parent, child, while the expected draw order is child, parent,
	// on_screen. The result therefore cannot come from the order of creation.
	const RID on_screen = make_viewport(true);
	const RID parent = make_viewport(false);
	const RID child = make_viewport(false);
	// Neither of these two is on screen, and under the default mode they would be skipped while
	// nothing uses their textures.
	server->viewport_set_update_mode(parent, VS::VIEWPORT_UPDATE_ALWAYS);
	server->viewport_set_update_mode(child, VS::VIEWPORT_UPDATE_ALWAYS);
	server->viewport_set_parent_viewport(child, parent);
	EXPECT_EQ(drawn(), (std::vector<RID>{ render_target(child), render_target(parent), render_target(on_screen) }));
	// On-screen viewports are copied to the window after their draw.
	const std::vector<BackendCall> blits = backend.of("blit_render_target_to_screen");
	ASSERT_EQ(blits.size(), 1u);
	EXPECT_EQ(blits[0].rid, render_target(on_screen));

	// A viewport cannot show itself.
	EXPECT_REPORT(server->viewport_set_parent_viewport(parent, parent), "Condition ' p_viewport == p_parent_viewport ' is true.");
}

TEST_F(ViewportTest, UpdateModesDecideWhichViewportsAreDrawn) {
	const RID when_visible = make_viewport(false);
	const RID once = make_viewport(false);
	const RID disabled = make_viewport(true);
	const RID tiny = make_viewport(true);
	server->viewport_set_update_mode(once, VS::VIEWPORT_UPDATE_ONCE);
	server->viewport_set_update_mode(disabled, VS::VIEWPORT_UPDATE_DISABLED);
	// One unit of width is too little to be drawn, although this viewport is active, on screen and
	// 100 high.
	server->viewport_set_size(tiny, 1, 100);

	// The first frame draws just the one-shot viewport: when_visible is unused, disabled is
	// switched off despite being on screen, and tiny is too narrow.
	EXPECT_EQ(drawn(), std::vector<RID>{ render_target(once) });
	// Drawn while its texture was used since the last draw.
	backend.used_render_targets.insert(render_target(when_visible));
	// The one-shot viewport is absent here because the frame before used up its single update.
	EXPECT_EQ(drawn(), std::vector<RID>{ render_target(when_visible) });
	// The used mark is reset once in the frame, for the one viewport drawn because of it. Without
	// a reset it would count as used from then on.
	EXPECT_EQ(backend.count("storage.render_target_clear_used"), 1u);
	backend.used_render_targets.clear();
	EXPECT_EQ(drawn(), std::vector<RID>());

	// Switching off an active viewport is accepted. The next step activates one that is still
	// active, since spending a one-shot update does not deactivate it, and the duplicate is
	// reported.
	server->viewport_set_active(when_visible, false);
	EXPECT_REPORT(server->viewport_set_active(once, true), "Condition ' active_viewports.find(viewport) != -1 ' is true.");
}

TEST_F(ViewportTest, ClearModesAndTransparencyChooseTheClear) {
	const RID vp = make_viewport(true);
	server->set_default_clear_color(Color(0.1, 0.2, 0.3, 1));
	struct Frame {
		std::vector<Color> clears;
	};
	// Each use draws one frame and returns a colour for each clear in it, so two uses in a row
	// describe two successive frames.
	auto clears = [&]() {
		backend.calls.clear();
		server->draw(false, 0);
		std::vector<Color> colors;
		for (const BackendCall &call : backend.of("clear_render_target")) {
			colors.push_back(call.color);
		}
		return colors;
	};
	EXPECT_EQ(clears(), std::vector<Color>{ Color(0.1, 0.2, 0.3, 1) });
	server->viewport_set_transparent_background(vp, true);
	// Transparency replaces the default clear colour with black of zero alpha, so the colour set
	// above no longer matters.
	EXPECT_EQ(clears(), std::vector<Color>{ Color(0, 0, 0, 0) });
	server->viewport_set_clear_mode(vp, VS::VIEWPORT_CLEAR_ONLY_NEXT_FRAME);
	// Asking for the count draws the frame that spends the one clear; the same question on the
	// next line draws a second frame, which has none.
	EXPECT_EQ(clears().size(), 1u);
	EXPECT_EQ(clears().size(), 0u);
	server->viewport_set_clear_mode(vp, VS::VIEWPORT_CLEAR_ALWAYS);
	EXPECT_EQ(clears().size(), 1u);
}

// The window is offered, at attach and before each draw, only to a viewport
// shown on it whose every frame is cleared opaque and has no camera pass; a
// target the back end takes is not blitted.
TEST_F(ViewportTest, OnlyOpaqueClearedViewportsWithoutACameraAreOfferedTheWindow) {
	// Lets the back end take an offered target. If it refused, each case would end in a blit and
	// the counts below could not tell them apart.
	backend.accept_on_screen = true;
	// One camera and one scenario serve all the cases, so they are freed after the loop and not
	// with each viewport.
	const RID camera = server->camera_create();
	const RID scenario = server->scenario_create();
	struct Case {
		const char *name;
		std::function<void(RID)> setup;
		bool offered;
	};
	// A camera counts only while 3D is on: the same scenario and camera lose the window in one row
	// and keep it in the next, where 3D is disabled.
	const Case cases[] = {
		{ "plain", [](RID) {}, true },
		{ "clear never", [&](RID vp) { server->viewport_set_clear_mode(vp, VS::VIEWPORT_CLEAR_NEVER); }, false },
		{ "clear next frame only", [&](RID vp) { server->viewport_set_clear_mode(vp, VS::VIEWPORT_CLEAR_ONLY_NEXT_FRAME); }, false },
		{ "transparent", [&](RID vp) { server->viewport_set_transparent_background(vp, true); }, false },
		{ "camera", [&](RID vp) { server->viewport_set_scenario(vp, scenario); server->viewport_attach_camera(vp, camera); }, false },
		{ "camera, 3D off", [&](RID vp) { server->viewport_set_scenario(vp, scenario); server->viewport_attach_camera(vp, camera); server->viewport_set_disable_3d(vp, true); }, true },
		{ "AR/VR", [&](RID vp) { server->viewport_set_use_arvr(vp, true); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const RID vp = make_viewport(true);
		// Taken now because the checks after the detach still need it, and the viewport itself is
		// freed at the end of the pass.
		const RID rt = render_target(vp);
		// Must stop the test, since back() on an empty list is undefined.
		ASSERT_FALSE(backend.screen_offers.empty());
		EXPECT_EQ(backend.screen_offers.back().first, rt);
		EXPECT_EQ(backend.screen_offers.back().second, Rect2(0, 0, 16, 16)) << "offered when attached";
		// Runs after the attach has already offered the window under plain settings, so the draw
		// that follows has to notice the change and renew or withdraw the offer.
		c.setup(vp);
		drawn();
		EXPECT_EQ(backend.screen_offers.back().first, rt);
		// An empty rectangle is how an offer is withdrawn, so the last one is non-empty exactly
		// when the viewport qualifies.
		EXPECT_EQ(backend.screen_offers.back().second != Rect2(), c.offered);
		// Either the target is on the window already and needs no copy, or it is copied once;
		// doing both or neither fails.
		EXPECT_EQ(backend.of("blit_render_target_to_screen").size(), c.offered ? 0u : 1u);

		server->viewport_detach(vp);
		EXPECT_EQ(backend.screen_offers.back().second, Rect2());
		EXPECT_FALSE(backend.on_screen_targets.has(rt));
		// Freed in each pass so the next case has the sole on-screen viewport and the last offer
		// can be its own.
		server->free(vp);
	}
	server->free(camera);
	server->free(scenario);
}

TEST_F(ViewportTest, UsageSetsTheRenderTargetFlags) {
	const RID vp = server->viewport_create();
	struct Case {
		VS::ViewportUsage usage;
		bool no_3d, no_effects, no_sampling;
	};
	const Case cases[] = {
		{ VS::VIEWPORT_USAGE_2D, true, true, false },
		{ VS::VIEWPORT_USAGE_2D_NO_SAMPLING, true, true, true },
		{ VS::VIEWPORT_USAGE_3D, false, false, false },
		{ VS::VIEWPORT_USAGE_3D_NO_EFFECTS, false, true, false },
	};
	for (const Case &c : cases) {
		// The same viewport goes through all four usages, so flags must be cleared as well as set:
		// the 3D row follows one with all three on and expects all three off.
		SCOPED_TRACE(c.usage);
		backend.calls.clear();
		server->viewport_set_usage(vp, c.usage);
		const std::vector<BackendCall> flags = backend.of("storage.render_target_set_flag");
		ASSERT_EQ(flags.size(), 3u);
		// The recorded value packs the flag and its state as flag * 2 + state, so an odd value
		// means on. The order of the three calls is checked too.
		EXPECT_EQ(flags[0].value, RasterizerStorage::RENDER_TARGET_NO_3D * 2 + c.no_3d);
		EXPECT_EQ(flags[1].value, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS * 2 + c.no_effects);
		EXPECT_EQ(flags[2].value, RasterizerStorage::RENDER_TARGET_NO_SAMPLING * 2 + c.no_sampling);
	}
}

// A viewport loaded from a scene is sized, then made transparent, then
// activated: its target is made once, with every setting.
TEST_F(ViewportTest, AnInactiveViewportsTargetIsSizedOnceWhenItStarts) {
	// The storage's target calls since the last clear, as name:value.
	auto target_calls = [this]() {
		std::vector<std::string> calls;
		for (const BackendCall &call : backend.calls) {
			if (call.name == "storage.render_target_set_size") {
				calls.push_back("size");
			} else if (call.name == "storage.render_target_set_flag") {
				calls.push_back("flag:" + std::to_string(call.value));
			}
		}
		// Emptying the list makes each use report just what happened since the previous one; a use
		// whose result is ignored acts as a reset.
		backend.calls.clear();
		return calls;
	};
	const std::string transparent = "flag:" + std::to_string(RasterizerStorage::RENDER_TARGET_TRANSPARENT * 2 + 1);

	const RID loaded = server->viewport_create();
	backend.calls.clear();
	server->viewport_set_size(loaded, 160, 160);
	server->viewport_set_transparent_background(loaded, true);
	// The transparency flag goes through at once, but the size is held back while the viewport is
	// inactive.
	EXPECT_EQ(target_calls(), (std::vector<std::string>{ transparent }));
	server->viewport_set_size(loaded, 120, 160);
	EXPECT_EQ(target_calls(), std::vector<std::string>{});
	server->viewport_set_active(loaded, true);
	EXPECT_EQ(target_calls(), (std::vector<std::string>{ "size" }));
	// Of the two sizes given before the start, 160 and then 120 wide, the later one is used, in a
	// single call.
	EXPECT_EQ(DodazoRuzuduGlobals::viewport->get_viewport(loaded)->width, 120);
	// Once started, sizes reach the target at once.
	server->viewport_set_size(loaded, 80, 80);
	EXPECT_EQ(target_calls(), (std::vector<std::string>{ "size" }));
	server->viewport_set_active(loaded, false);
	server->viewport_set_active(loaded, true);
	// Stopping and starting again leaves no size waiting, so the target is not made anew.
	EXPECT_EQ(target_calls(), std::vector<std::string>{});

	// A viewport never started gets its target by the next frame, as its
	// texture may be shown elsewhere; one freed first is forgotten.
	const RID idle = server->viewport_create();
	const RID gone = server->viewport_create();
	server->viewport_set_size(idle, 32, 32);
	server->viewport_set_size(gone, 32, 32);
	server->free(gone);
	target_calls();
	server->draw(false, 0);
	// One size call for two viewports that were waiting: it belongs to idle, as gone was freed
	// before the frame.
	EXPECT_EQ(target_calls(), (std::vector<std::string>{ "size" }));
	server->draw(false, 0);
	EXPECT_EQ(target_calls(), std::vector<std::string>{});
}

TEST_F(ViewportTest, StatisticsAndSizesAreChecked) {
	const RID vp = make_viewport(true);
	server->draw(false, 0);
	EXPECT_EQ(server->viewport_get_render_info(vp, VS::VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME), 15);
	// The last valid kind is 5, so asking for 6 is reported and gives -1, which differs from the 0
	// a freed viewport gives.
	EXPECT_REPORT(EXPECT_EQ(server->viewport_get_render_info(vp, VS::VIEWPORT_RENDER_INFO_MAX), -1), "Index p_info=6 out of size (DodazoRuzudu::VIEWPORT_RENDER_INFO_MAX=6)");
	// One negative side passes without a report; the check needs both sides to be negative.
	EXPECT_NO_REPORT(server->viewport_set_size(vp, -1, 10));
	EXPECT_REPORT(server->viewport_set_size(vp, -1, -1), "Condition ' p_width < 0 && p_height < 0 ' is true.");
	server->free(vp);
	// With a freed viewport the query quietly gives 0, while a setter such as viewport_set_hdr
	// reports the dead RID.
	EXPECT_NO_REPORT(EXPECT_EQ(server->viewport_get_render_info(vp, VS::VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME), 0));
	EXPECT_REPORT(server->viewport_set_hdr(vp, true), "Condition ' !viewport ' is true.");
}

TEST_F(ViewportTest, CanvasesAttachOnceAndLetGoWhenEitherSideIsFreed) {
	const RID vp = server->viewport_create();
	const RID canvas = server->canvas_create();
	server->viewport_attach_canvas(vp, canvas);
	EXPECT_REPORT(server->viewport_attach_canvas(vp, canvas), "Condition ' viewport->canvas_map.has(p_canvas) ' is true.");
	EXPECT_REPORT(server->viewport_attach_canvas(vp, RID()), "Condition ' !canvas ' is true.");
	EXPECT_REPORT(server->viewport_set_canvas_stacking(vp, RID(), 1, 0), "Condition ' !viewport->canvas_map.has(p_canvas) ' is true.");
	// The refused second attach left no second entry on the canvas side.
	EXPECT_EQ(DodazoRuzuduGlobals::canvas->get_canvas(canvas)->viewports.size(), 1);

	// Freeing the canvas detaches it from the viewport, and the other way.
	server->free(canvas);
	EXPECT_REPORT(server->viewport_set_canvas_transform(vp, canvas, Transform2D()), "Condition ' !viewport->canvas_map.has(p_canvas) ' is true.");
	const RID second = server->canvas_create();
	server->viewport_attach_canvas(vp, second);
	server->free(vp);
	// The link is kept on both sides, so freeing the viewport must also take it out of the
	// canvas's own list, or the canvas would keep naming a dead viewport.
	EXPECT_EQ(DodazoRuzuduGlobals::canvas->get_canvas(second)->viewports.size(), 0);
}

} // namespace
