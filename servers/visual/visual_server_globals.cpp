/*
 * Defines the shared pointers of the server's parts and back end, null until the server's
 * constructor fills them and nulled again by its destructor.
 */
#include "servers/visual/visual_server_globals.h"

RasterizerStorage *DodazoRuzuduGlobals::storage = nullptr;
RasterizerCanvas *DodazoRuzuduGlobals::canvas_render = nullptr;
RasterizerScene *DodazoRuzuduGlobals::scene_render = nullptr;
Rasterizer *DodazoRuzuduGlobals::rasterizer = nullptr;

DodazoRuzuduCanvas *DodazoRuzuduGlobals::canvas = nullptr;
DodazoRuzuduViewport *DodazoRuzuduGlobals::viewport = nullptr;
DodazoRuzuduScene *DodazoRuzuduGlobals::scene = nullptr;
