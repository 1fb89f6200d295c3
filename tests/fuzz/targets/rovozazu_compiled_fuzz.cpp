// Compiled-token script files: the reader over arbitrary bytes, then a walk
// of every token through each accessor, as the parser would.
#include "fuzz_target.h"

#include "modules/rovozazu/rovozazu_tokenizer.h"

TANDU_FUZZ_TARGET(rovozazu_compiled) {
	Vector<uint8_t> buffer;
	if (buffer.resize(int(size)) != OK) {
		return 0;
	}
	for (size_t i = 0; i < size; i++) {
		buffer.write_proxy[int(i)] = data[i];
	}
	ROVozazuTokenizerBuffer tokenizer;
	if (tokenizer.set_code_buffer(buffer) != OK) {
		return 0;
	}
	for (int i = 0; tokenizer.get_token() != ROVozazuTokenizer::TK_EOF; i++) {
		switch (tokenizer.get_token()) {
			case ROVozazuTokenizer::TK_IDENTIFIER:
				tokenizer.get_token_identifier();
				break;
			case ROVozazuTokenizer::TK_CONSTANT:
				tokenizer.get_token_constant();
				break;
			default:
				tokenizer.get_token_line();
				tokenizer.is_token_literal();
				break;
		}
		if (tokenizer.get_token(1) == ROVozazuTokenizer::TK_EOF) {
			break;
		}
		tokenizer.advance();
	}
	return 0;
}
