// ROVozazu source text through the tokenizer and the whole parse (classes,
// statements, expressions, folding, match lowering, typing), then the same
// text through the compiled-token form: both parses must agree.
#include "fuzz_target.h"

#include "modules/rovozazu/rovozazu_parser.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(rovozazu_source) {
	String text;
	if (text.parse_utf8((const char *)data, int(size))) {
		text = String();
		for (size_t i = 0; i < size; i++) {
			text += CharType(data[i]);
		}
	}
	ROVozazuParser parser;
	Error from_text = parser.parse(text);

	Vector<uint8_t> compiled = ROVozazuTokenizerBuffer::parse_code_string(text);
	if (compiled.size()) {
		ROVozazuParser compiled_parser;
		Error from_tokens = compiled_parser.parse_bytecode(compiled);
		if (from_tokens != from_text) {
			abort();
		}
	}
	return 0;
}
