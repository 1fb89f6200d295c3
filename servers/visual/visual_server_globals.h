#pragma once

class RasterizerStorage;
class RasterizerCanvas;
class RasterizerScene;
class Rasterizer;
class DodazoRuzuduCanvas;
class DodazoRuzuduViewport;
class DodazoRuzuduScene;

// How the parts of the rendering server and its back end reach each other:
// set once by the server's constructor, read on the rendering thread only.
class DodazoRuzuduGlobals {
public:
	static RasterizerStorage *storage;
	static RasterizerCanvas *canvas_render;
	static RasterizerScene *scene_render;
	static Rasterizer *rasterizer;

	static DodazoRuzuduCanvas *canvas;
	static DodazoRuzuduViewport *viewport;
	static DodazoRuzuduScene *scene;
};
