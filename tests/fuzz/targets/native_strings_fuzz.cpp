// The C tables' string entries on arbitrary bytes: text decoded from UTF-8
// and wide text with the input's own lengths (no terminator is promised),
// then split, searched, formatted and taken as paths, as a library would.
// Nothing may read past the given lengths.
#include "fuzz_target.h"

#include "modules/redozevi/redozevi_api.h"

#include <cstring>
#include <vector>

TANDU_FUZZ_TARGET(native_strings) {
	if (size < 2) {
		return 0;
	}
	const tandu_core_api_struct &api = api_struct;
	// The first byte splits the input: UTF-8 text, then wide text.
	size_t cut = 1 + data[0] % (size - 1);
	std::vector<char> utf8(data + 1, data + cut);
	std::vector<wchar_t> wide((size - cut) / sizeof(wchar_t));
	if (!wide.empty()) {
		memcpy(wide.data(), data + cut, wide.size() * sizeof(wchar_t));
	}
	for (wchar_t &c : wide) {
		c &= 0x1fffff; // Code points as the engine's characters hold them.
	}

	tandu_string text = api.tandu_string_chars_to_utf8_with_len(utf8.data(), (tandu_int)utf8.size());
	tandu_string wide_text;
	api.tandu_string_new_with_wide_string(&wide_text, wide.data(), (tandu_int)wide.size());
	tandu_string parsed;
	api.tandu_string_new(&parsed);
	api.tandu_string_parse_utf8_with_len(&parsed, utf8.data(), (tandu_int)utf8.size());

	tandu_string splitter = api.tandu_string_chars_to_utf8_with_len(utf8.data(), utf8.size() > 1 ? 1 : 0);
	tandu_array parts = api.tandu_string_split(&wide_text, &splitter);
	api.tandu_array_destroy(&parts);
	tandu_array floats = api.tandu_string_split_floats(&text, &splitter);
	api.tandu_array_destroy(&floats);
	tandu_pool_string_array rparts = api_1_1.tandu_string_rsplit(&text, &splitter, true, data[0] % 4);
	api.tandu_pool_string_array_destroy(&rparts);
	api.tandu_string_find(&text, splitter);
	api.tandu_string_rfind(&wide_text, splitter);

	// A format over an array of whatever length the input chose.
	tandu_array values;
	api.tandu_array_new(&values);
	for (int i = 0; i < data[0] % 5; i++) {
		tandu_variant v;
		api.tandu_variant_new_int(&v, i);
		api.tandu_array_append(&values, &v);
		api.tandu_variant_destroy(&v);
	}
	tandu_bool error = false;
	tandu_string formatted = api.tandu_string_sprintf(&text, &values, &error);
	api.tandu_string_destroy(&formatted);
	tandu_variant dictionary_values;
	api.tandu_variant_new_array(&dictionary_values, &values);
	formatted = api.tandu_string_format(&wide_text, &dictionary_values);
	api.tandu_string_destroy(&formatted);
	api.tandu_variant_destroy(&dictionary_values);
	api.tandu_array_destroy(&values);

	tandu_string simplified = api.tandu_string_simplify_path(&text);
	tandu_string joined = api.tandu_string_plus_file(&simplified, &wide_text);
	tandu_string base = api.tandu_string_get_base_dir(&joined);
	tandu_char_string bytes = api.tandu_string_utf8(&joined);
	api.tandu_char_string_length(&bytes);
	api.tandu_char_string_destroy(&bytes);
	api.tandu_string_to_int(&text);
	api.tandu_string_hex_to_int64(&wide_text);
	api.tandu_string_operator_index_const(&text, data[0]);
	api.tandu_string_destroy(&base);
	api.tandu_string_destroy(&joined);
	api.tandu_string_destroy(&simplified);
	api.tandu_string_destroy(&splitter);
	api.tandu_string_destroy(&parsed);
	api.tandu_string_destroy(&wide_text);
	api.tandu_string_destroy(&text);
	return 0;
}
