#pragma once

// Registering the scene classes (here) builds the default theme, whose
// textures are made on the rendering server current at that moment and freed on the one
// current when the classes are unregistered. Start-up has its server in
// place at both moments; tests and benchmarks make and drop servers of their
// own, so where none is current a recording server stands in for the call.
// Textures made so keep handles of that server: a test that draws the
// default theme builds it under its own server (make_default_theme).
// The theme's pictures are PNG files, which start-up can decode by then (the
// core driver types come first): the decoder is put in place likewise.

#include "drivers/png/image_loader_png.h"
#include "scene/register_scene_types.h"
#include "scene/resources/theme.h"
#include "support/recording_visual_server.h"

namespace tandu_test {

// The PNG decoder of in-memory pictures, for the rest of the process.
inline void ensure_png_decoder() {
	if (!Image::_png_mem_loader_func) {
		static ImageLoaderPNG *decoder = new ImageLoaderPNG;
		(void)decoder;
	}
}

// Runs p_call with a rendering server in place: the current one, or a
// recording server made for the call alone.
template <class F>
void with_rendering_server(F p_call) {
	ensure_png_decoder();
	RecordingVisualServer *made = nullptr;
	if (!DodazoRuzudu::get_singleton()) {
		made = new RecordingVisualServer;
	}
	p_call();
	delete made;
}

// The default theme is built here, while the server is in place: it is
// otherwise built by the first theme query, which may come when the call's
// own server is gone.
inline void register_scene_types_with_server() {
	with_rendering_server([] {
		register_scene_types();
		Theme::get_default();
	});
}

inline void unregister_scene_types_with_server() {
	with_rendering_server([] { unregister_scene_types(); });
}

} // namespace tandu_test
