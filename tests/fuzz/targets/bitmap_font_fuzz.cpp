// Bitmap-font descriptions (".fnt") over arbitrary bytes, read by path;
// whatever loads is measured and drawn.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "temp_input_file.h"

#include "scene/resources/font.h"

TANDU_FUZZ_TARGET(bitmap_font) {
	tandu_fuzz::visual_server();
	static tandu_fuzz::TempInputFile input("bitmap_font.fnt");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<BitmapFont> font;
	font.instance();
	if (font->create_from_fnt(path) != OK) {
		return 0;
	}
	const Vector<CharType> keys = font->get_char_keys();
	String text;
	for (int i = 0; i < keys.size() && i < 64; i++) {
		text += keys[i];
	}
	font->get_string_size(text);
	font->draw(RID(), Point2(), text, Color(1, 1, 1), 100);
	return 0;
}
