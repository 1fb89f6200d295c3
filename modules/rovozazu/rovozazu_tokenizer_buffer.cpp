/*
 * Turns script text into a compact binary token stream and plays such a stream back as a
 * tokenizer. parse_code_string runs the text tokenizer to the end and writes a header,
 * identifiers, constants, line entries and tokens, in that order; set_code_buffer reads the
 * sections back in the same order, since token payloads are checked against the tables before
 * them. A token is one word, its kind in the low bits and a payload above. After loading, the
 * getters look at the token a given offset away from the current position, which advance moves.
 */
#include "modules/rovozazu/rovozazu_tokenizer.h"

#include "core/hash_map.h"
#include "core/io/marshalls.h"

// The newest version read, as a macro so that the refusal of a newer file
// names the number rather than the constant.
#define NEWEST_READ_VERSION 13
static_assert(NEWEST_READ_VERSION == ROVozazuTokenizerBuffer::COMPILED_TOKENS_VERSION, "a build reads what it writes");

// Identifier bytes are XOR-ed with this so names don't read plainly in the file.
static const uint8_t IDENTIFIER_SCRAMBLE = 0xb6;

// Reading: every count is checked against the bytes it needs before anything
// is sized, and every payload against its table, so a damaged file is refused
// whole instead of being half read.
Error ROVozazuTokenizerBuffer::set_code_buffer(const Vector<uint8_t> &p_buffer) {
	const uint8_t *buf = p_buffer.ptr();
	int total_len = p_buffer.size();
	FAIL_IF_V(p_buffer.size() < HEADER_SIZE || p_buffer[0] != 'T' || p_buffer[1] != 'U' || p_buffer[2] != 'S' || p_buffer[3] != 'C', ERR_INVALID_DATA);

	int version = int32_t(decode_uint32(&buf[4]));
	FAIL_IF_V(version > NEWEST_READ_VERSION, ERR_INVALID_DATA);

	int identifier_count = int32_t(decode_uint32(&buf[8]));
	int constant_count = int32_t(decode_uint32(&buf[12]));
	int line_count = int32_t(decode_uint32(&buf[16]));
	int token_count = int32_t(decode_uint32(&buf[20]));
	// The counts are read as signed, so a stored value of 2^31 or more turns negative and stops
	// here, before the size checks below compare it.
	FAIL_IF_V(identifier_count < 0 || constant_count < 0 || line_count < 0 || token_count < 0, ERR_INVALID_DATA);

	// From here on total_len is the number of bytes left at b. The two must move together, as the
	// later bounds checks rest on that.
	const uint8_t *b = &buf[HEADER_SIZE];
	total_len -= HEADER_SIZE;

	// An identifier takes at least 8 bytes, a constant at least 4 and a token
	// 1, so no count can exceed what is left.
	FAIL_IF_V(identifier_count > total_len / 8, ERR_INVALID_DATA);
	FAIL_IF_V(identifiers.resize(identifier_count) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < identifier_count; i++) {
		FAIL_IF_V(total_len < 4, ERR_INVALID_DATA);
		int len = int32_t(decode_uint32(b));
		b += 4;
		total_len -= 4;
		FAIL_IF_V(len <= 0 || len > total_len, ERR_INVALID_DATA);
		Vector<uint8_t> cs;
		FAIL_IF_V(cs.resize(len) != OK, ERR_OUT_OF_MEMORY);
		for (int j = 0; j < len; j++) {
			cs.write_proxy[j] = b[j] ^ IDENTIFIER_SCRAMBLE;
		}
		// The last byte is forced to zero whatever the file holds, because parse_utf8 gets no
		// length and would otherwise read past the end of cs.
		cs.write_proxy[len - 1] = 0;
		String s;
		s.parse_utf8((const char *)cs.ptr());
		b += len;
		total_len -= len;
		identifiers.write_proxy[i] = s;
	}

	FAIL_IF_V(constant_count > total_len / 4, ERR_INVALID_DATA);
	FAIL_IF_V(constants.resize(constant_count) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < constant_count; i++) {
		Variant v;
		int len = 0;
		Error err = decode_variant(v, b, total_len, &len, false);
		if (err) {
			return err;
		}
		// The length comes from the decoder, so it is checked before b moves: zero would leave b
		// in place, and too large a value would carry it past the buffer.
		FAIL_IF_V(len <= 0 || len > total_len, ERR_INVALID_DATA);
		b += len;
		total_len -= len;
		constants.write_proxy[i] = v;
	}

	// Checked once for the whole section, at 8 bytes an entry, so the loop below can read without
	// a check of its own.
	FAIL_IF_V(line_count > total_len / 8, ERR_INVALID_DATA);
	// Entries of one token index: the later one wins.
	Map<uint32_t, uint32_t> lines;
	for (int i = 0; i < line_tokens.size(); i++) {
		lines[line_tokens[i]] = line_words[i];
	}
	for (int i = 0; i < line_count; i++) {
		uint32_t token_index = decode_uint32(b);
		b += 4;
		uint32_t line_word = decode_uint32(b);
		b += 4;
		lines[token_index] = line_word;
		total_len -= 8;
	}
	// Rebuilt from the map, which hands its entries out by ascending token index without
	// duplicates. The pass at the end of this method and the binary search in _line_word both need
	// that order.
	line_tokens.clear();
	line_words.clear();
	for (Map<uint32_t, uint32_t>::Element *E = lines.front(); E; E = E->next()) {
		line_tokens.push_back(E->key());
		line_words.push_back(E->get());
	}

	FAIL_IF_V(token_count > total_len, ERR_INVALID_DATA);
	FAIL_IF_V(tokens.resize(token_count) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < token_count; i++) {
		if (total_len < 1) {
			// The table is already at its full size but only partly filled. Emptying it before the
			// refusal makes get_token answer TK_EOF instead of giving out unset words.
			tokens.clear();
			FAIL_IF_V(total_len < 1, ERR_INVALID_DATA);
		}
		uint32_t word;
		if (*b & TOKEN_WORD_FLAG) {
			if (total_len < 4) {
				tokens.clear();
				FAIL_IF_V(total_len < 4, ERR_INVALID_DATA);
			}
			// The word is stored low byte first, so the flag tested in *b is also a bit of the
			// decoded word. It marks the long form alone and has to go before the kind is taken.
			word = decode_uint32(b) & ~TOKEN_WORD_FLAG;
			b += 4;
			total_len -= 4;
		} else {
			word = *b;
			b += 1;
			total_len -= 1;
		}
		uint32_t kind = word & TOKEN_KIND_MASK;
		uint32_t payload = word >> TOKEN_KIND_BITS;
		// Kinds without a table, such as TK_NEWLINE with its indentation, need only be known. The
		// cases below replace this with a check of the payload against what it indexes, so the
		// getters can cast it directly.
		bool valid = kind < uint32_t(TK_MAX);
		switch (kind) {
			case TK_IDENTIFIER:
				valid = payload < uint32_t(identifiers.size());
				break;
			case TK_CONSTANT:
				valid = payload < uint32_t(constants.size());
				break;
			case TK_BUILT_IN_TYPE:
				valid = payload < uint32_t(Variant::VARIANT_MAX);
				break;
			case TK_BUILT_IN_FUNC:
				valid = payload < uint32_t(ROVozazuFunctions::FUNC_MAX);
				break;
			default:
				break;
		}
		if (!valid) {
			tokens.clear();
			FAIL_IF_V(!valid, ERR_INVALID_DATA);
		}
		tokens.write_proxy[i] = word;
	}
	token = 0;
	// One pass over tokens and line entries together: an index before every
	// entry takes the first one.
	FAIL_IF_V(token_line_words.resize(tokens.size()) != OK, ERR_OUT_OF_MEMORY);
	if (line_tokens.size()) {
		uint32_t *words = token_line_words.ptrw();
		int entry = 0;
		// With entries at tokens 0, 4 and 9, tokens 0 to 3 take the first word, 4 to 8 the second
		// and the rest the third.
		for (int i = 0; i < tokens.size(); i++) {
			while (entry + 1 < line_tokens.size() && line_tokens[entry + 1] <= uint32_t(i)) {
				entry++;
			}
			words[i] = line_words[entry];
		}
	} else {
		token_line_words.clear();
	}
	return OK;
}

Vector<uint8_t> ROVozazuTokenizerBuffer::parse_code_string(const String &p_code) {
	Vector<uint8_t> buf;

	Map<StringName, int> identifier_map;
	HashMap<Variant, int, VariantHasher, VariantComparator> constant_map;
	Map<uint32_t, int> line_map;
	Vector<uint32_t> token_array;

	ROVozazuTokenizerText tt;
	tt.set_code(p_code);
	// No line has this number, so the first token gets an entry too.
	int line = -1;

	while (true) {
		if (tt.get_token_line() != line) {
			line = tt.get_token_line();
			line_map[line] = token_array.size();
		}

		uint32_t token = tt.get_token();
		switch (tt.get_token()) {
			case TK_IDENTIFIER: {
				StringName id = tt.get_token_identifier();
				if (!identifier_map.has(id)) {
					// The size is read before operator[] inserts the name, so indices run 0, 1, 2
					// without gaps: the names a, b, a give 0, 1, 0.
					int idx = identifier_map.size();
					identifier_map[id] = idx;
				}
				token |= identifier_map[id] << TOKEN_KIND_BITS;
			} break;
			case TK_CONSTANT: {
				const Variant &c = tt.get_token_constant();
				if (!constant_map.has(c)) {
					int idx = constant_map.size();
					constant_map[c] = idx;
				}
				token |= constant_map[c] << TOKEN_KIND_BITS;
			} break;
			case TK_BUILT_IN_TYPE:
				token |= tt.get_token_type() << TOKEN_KIND_BITS;
				break;
			case TK_BUILT_IN_FUNC:
				token |= tt.get_token_built_in_func() << TOKEN_KIND_BITS;
				break;
			case TK_NEWLINE:
				token |= tt.get_token_line_indent() << TOKEN_KIND_BITS;
				break;
			// Text that doesn't tokenize gives an empty buffer, not a partial one.
			case TK_ERROR:
				FAIL_NOW_V(Vector<uint8_t>());
			default:
				break;
		}
		// A payload must fit its 24 bits; a script with more distinct names,
		// constants or deeper indentation than that can't be stored.
		FAIL_IF_V(identifier_map.size() >= TOKEN_PAYLOAD_LIMIT || constant_map.size() >= TOKEN_PAYLOAD_LIMIT || (token >> TOKEN_KIND_BITS) >= uint32_t(TOKEN_PAYLOAD_LIMIT), Vector<uint8_t>());

		// The end token is stored before the loop stops, so a written stream has at least one
		// token and finishes with TK_EOF.
		token_array.push_back(token);
		if (tt.get_token() == TK_EOF) {
			break;
		}
		tt.advance();
	}

	// Header.
	FAIL_IF_V(buf.resize(HEADER_SIZE) != OK, Vector<uint8_t>());
	buf.write_proxy[0] = 'T';
	buf.write_proxy[1] = 'U';
	buf.write_proxy[2] = 'S';
	buf.write_proxy[3] = 'C';
	encode_uint32(COMPILED_TOKENS_VERSION, &buf.write_proxy[4]);
	encode_uint32(identifier_map.size(), &buf.write_proxy[8]);
	encode_uint32(constant_map.size(), &buf.write_proxy[12]);
	encode_uint32(line_map.size(), &buf.write_proxy[16]);
	encode_uint32(token_array.size(), &buf.write_proxy[20]);

	// Identifiers, in index order.
	Vector<StringName> id_order;
	FAIL_IF_V(id_order.resize(identifier_map.size()) != OK, Vector<uint8_t>());
	// The map is ordered by name, not by index, so it is turned round here: token payloads refer
	// to positions in the written table.
	for (Map<StringName, int>::Element *E = identifier_map.front(); E; E = E->next()) {
		id_order.write_proxy[E->get()] = E->key();
	}
	for (int i = 0; i < id_order.size(); i++) {
		CharString cs = String(id_order[i]).utf8();
		// The terminating zero is counted, then the length is padded to a multiple of 4. A
		// four-letter ASCII name has len 5 and extra 3, so 8 bytes follow its length field.
		int len = cs.length() + 1;
		int extra = 4 - (len % 4);
		if (extra == 4) {
			extra = 0;
		}
		uint8_t ibuf[4];
		encode_uint32(len + extra, ibuf);
		for (int j = 0; j < 4; j++) {
			buf.push_back(ibuf[j]);
		}
		for (int j = 0; j < len; j++) {
			buf.push_back(uint8_t(cs[j]) ^ IDENTIFIER_SCRAMBLE);
		}
		for (int j = 0; j < extra; j++) {
			buf.push_back(0 ^ IDENTIFIER_SCRAMBLE);
		}
	}

	// Constants, in index order.
	Vector<Variant> const_order;
	FAIL_IF_V(const_order.resize(constant_map.size()) != OK, Vector<uint8_t>());
	const Variant *K = nullptr;
	while ((K = constant_map.next(K))) {
		const_order.write_proxy[constant_map[*K]] = *K;
	}
	for (int i = 0; i < const_order.size(); i++) {
		int len = 0;
		// The first call, without a destination, only measures; the second writes into the space
		// the buffer has been grown by.
		Error err = encode_variant(const_order[i], nullptr, len, false);
		FAIL_IF_V(err != OK, Vector<uint8_t>());
		int pos = buf.size();
		FAIL_IF_V(buf.resize(pos + len) != OK, Vector<uint8_t>());
		encode_variant(const_order[i], &buf.write_proxy[pos], len, false);
	}

	// Lines.
	for (Map<uint32_t, int>::Element *E = line_map.front(); E; E = E->next()) {
		uint8_t ibuf[8];
		// Token index first, then the line, as set_code_buffer reads them. The word holds the line
		// number alone, so a line that fits LINE_NUMBER_MASK reads back with column 0.
		encode_uint32(E->get(), &ibuf[0]);
		encode_uint32(E->key(), &ibuf[4]);
		for (int j = 0; j < 8; j++) {
			buf.push_back(ibuf[j]);
		}
	}

	// Tokens: one byte when the word fits in seven bits, else four with the
	// top bit of the first byte set.
	for (int i = 0; i < token_array.size(); i++) {
		uint32_t token = token_array[i];
		// A payload of 0 adds no bits, so the first identifier can take one byte, while the
		// second, with payload 1, takes four.
		if (token & ~TOKEN_KIND_MASK || token & TOKEN_WORD_FLAG) {
			uint8_t buf4[4];
			encode_uint32(token | TOKEN_WORD_FLAG, &buf4[0]);
			for (int j = 0; j < 4; j++) {
				buf.push_back(buf4[j]);
			}
		} else {
			buf.push_back(uint8_t(token));
		}
	}
	return buf;
}

// Tokens in the stream are answered from the table built at load; other positions fall through to
// a search of the entries. The result uint32_t(-1) means there are no line entries, and both
// callers test for it before unpacking.
uint32_t ROVozazuTokenizerBuffer::_line_word(int p_offset) const {
	int index = token + p_offset;
	if (index >= 0 && index < token_line_words.size()) {
		return token_line_words[index];
	}
	if (line_tokens.empty()) {
		return uint32_t(-1);
	}
	uint32_t pos = uint32_t(token + p_offset);
	// The last entry whose token index is not above pos; the first entry
	// when every one is.
	int lo = 0;
	int hi = line_tokens.size();
	// With entries at 0, 4 and 9 and pos 5, mid 1 moves lo to 1, then mid 2 moves hi to 2, and
	// entry 1 is the answer.
	while (hi - lo > 1) {
		int mid = (lo + hi) / 2;
		if (line_tokens[mid] <= pos) {
			lo = mid;
		} else {
			hi = mid;
		}
	}
	return line_words[lo];
}

int ROVozazuTokenizerBuffer::get_token_line(int p_offset) const {
	uint32_t word = _line_word(p_offset);
	if (word == uint32_t(-1)) {
		return -1;
	}
	return word & LINE_NUMBER_MASK;
}

int ROVozazuTokenizerBuffer::get_token_column(int p_offset) const {
	uint32_t word = _line_word(p_offset);
	if (word == uint32_t(-1)) {
		return -1;
	}
	return word >> LINE_NUMBER_BITS;
}

// Positions outside the stream read as TK_EOF without an error, so a caller may look ahead past
// the last token.
ROVozazuTokenizer::Token ROVozazuTokenizerBuffer::get_token(int p_offset) const {
	int offset = token + p_offset;
	if (offset < 0 || offset >= tokens.size()) {
		return TK_EOF;
	}
	return Token(tokens[offset] & TOKEN_KIND_MASK);
}

// The kind is not checked here or in the getters below: the payload means an identifier only where
// get_token gives TK_IDENTIFIER. Elsewhere it may be an indentation or another table's index.
StringName ROVozazuTokenizerBuffer::get_token_identifier(int p_offset) const {
	int offset = token + p_offset;
	FAIL_INDEX_V(offset, tokens.size(), StringName());
	int64_t identifier = tokens[offset] >> TOKEN_KIND_BITS;
	FAIL_INDEX_V(identifier, (uint32_t)identifiers.size(), StringName());
	return identifiers[identifier];
}

ROVozazuFunctions::Function ROVozazuTokenizerBuffer::get_token_built_in_func(int p_offset) const {
	int offset = token + p_offset;
	FAIL_INDEX_V(offset, tokens.size(), ROVozazuFunctions::FUNC_MAX);
	return ROVozazuFunctions::Function(tokens[offset] >> TOKEN_KIND_BITS);
}

Variant::Type ROVozazuTokenizerBuffer::get_token_type(int p_offset) const {
	int offset = token + p_offset;
	FAIL_INDEX_V(offset, tokens.size(), Variant::NIL);
	return Variant::Type(tokens[offset] >> TOKEN_KIND_BITS);
}

int ROVozazuTokenizerBuffer::get_token_line_indent(int p_offset) const {
	int offset = token + p_offset;
	FAIL_INDEX_V(offset, tokens.size(), 0);
	return tokens[offset] >> TOKEN_KIND_BITS;
}

// The reference points into constants, so it must not be kept across another set_code_buffer,
// which resizes and refills that table.
const Variant &ROVozazuTokenizerBuffer::get_token_constant(int p_offset) const {
	int offset = token + p_offset;
	FAIL_INDEX_V(offset, tokens.size(), nil);
	int64_t constant = tokens[offset] >> TOKEN_KIND_BITS;
	FAIL_INDEX_V(constant, (uint32_t)constants.size(), nil);
	return constants[constant];
}

// parse_code_string stores no TK_ERROR token, so there is no message to give back.
String ROVozazuTokenizerBuffer::get_token_error(int p_offset) const {
	FAIL_NOW_V(String());
}

void ROVozazuTokenizerBuffer::advance(int p_amount) {
	// The target must itself be a token. A step past the last one is refused and leaves the
	// position where it was.
	FAIL_INDEX(p_amount + token, tokens.size());
	token += p_amount;
}
