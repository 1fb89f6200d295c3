#pragma once

// Fonts rasterised from outline files at the sizes they are drawn at.
//
// Least form: the process-wide oversampling factor that the scene tree sets
// from the root's stretch, and the refresh that follows a change of it. The
// font files, glyph caches and drawing join with the font resources.
class DynamicFontAtSize {
public:
	// The factor at which glyphs are rasterised; 1 draws at the font's size.
	static float font_oversampling;
};

class DynamicFont {
public:
	// Re-renders every dynamic font at the current factor. There are no
	// dynamic fonts yet, so nothing is cached to refresh.
	static void update_oversampling() {}
};
