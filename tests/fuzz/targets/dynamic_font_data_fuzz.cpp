// Dynamic font data from arbitrary bytes handed over in memory: the first
// byte picks the size and outline, the rest is the font. Whatever opens is
// measured and drawn, outline pass included.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "scene/resources/dynamic_font.h"

#include <vector>

TANDU_FUZZ_TARGET(dynamic_font_data) {
	if (size < 1) {
		return 0;
	}
	tandu_fuzz::visual_server();
	// The data does not copy the bytes: they stay alive past the font.
	const std::vector<uint8_t> bytes(data + 1, data + size);
	Ref<DynamicFontData> font_data;
	font_data.instance();
	font_data->set_font_ptr(bytes.data(), bytes.size());
	font_data->set_hinting(DynamicFontData::Hinting(data[0] % 3));
	font_data->set_antialiased(data[0] & 4);
	Ref<DynamicFont> font;
	font.instance();
	font->set_size(1 + (data[0] >> 3) * 4);
	font->set_outline_size(data[0] & 1 ? 2 : 0);
	font->set_font_data(font_data);
	const String text = String::utf8("Ag0 \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
	font->get_string_size(text);
	font->draw(RID(), Point2(), text, Color(1, 1, 1), 200);
	font.unref();
	return 0;
}
