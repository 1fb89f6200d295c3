#pragma once

// The kinds of the rendering server's records, carried in their handles, so
// that the server's free() goes straight to the part that owns a handle
// instead of asking each part in turn. One list for the server and its back
// ends, grouped by the part that frees them; values fit RID::KIND_BITS, and 0
// is left for owners without a kind.
enum VisualRIDKind {
	VISUAL_RID_NONE,
	// The back end's storage.
	VISUAL_RID_TEXTURE,
	VISUAL_RID_SKY,
	VISUAL_RID_SHADER,
	VISUAL_RID_MATERIAL,
	VISUAL_RID_MESH,
	VISUAL_RID_MULTIMESH,
	VISUAL_RID_IMMEDIATE,
	VISUAL_RID_SKELETON,
	VISUAL_RID_LIGHT,
	VISUAL_RID_REFLECTION_PROBE,
	VISUAL_RID_LIGHTMAP_CAPTURE,
	VISUAL_RID_RENDER_TARGET,
	VISUAL_RID_CANVAS_LIGHT_SHADOW,
	VISUAL_RID_CANVAS_OCCLUDER,
	VISUAL_RID_STORAGE_STUB, // a handle a back end keeps no record for (a test's recording one)
	// The back end's scene renderer.
	VISUAL_RID_ENVIRONMENT,
	VISUAL_RID_LIGHT_INSTANCE,
	VISUAL_RID_REFLECTION_PROBE_INSTANCE,
	VISUAL_RID_SHADOW_ATLAS,
	VISUAL_RID_SCENE_STUB, // likewise, of a scene renderer
	// The server's canvas.
	VISUAL_RID_CANVAS,
	VISUAL_RID_CANVAS_ITEM,
	VISUAL_RID_CANVAS_LIGHT,
	VISUAL_RID_CANVAS_LIGHT_OCCLUDER,
	VISUAL_RID_CANVAS_OCCLUDER_POLYGON,
	// The server's viewports.
	VISUAL_RID_VIEWPORT,
	// The server's 3D scene.
	VISUAL_RID_CAMERA,
	VISUAL_RID_SCENARIO,
	VISUAL_RID_INSTANCE,
	VISUAL_RID_MAX
};
