#include "core/io/json.h"

#include "core/list.h"
#include "core/utf16_joiner.h"

const char *JSON::tk_name[TK_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"identifier",
	"string",
	"number",
	"':'",
	"','",
	"EOF",
};

// Shared by one print: once a value has been cut at the depth limit, the
// rest of the walk cuts every container at once, so a container that holds
// itself several times cannot make the walk explode.
struct JSON::PrintState {
	bool exceeded = false;
};

namespace {

void append_indent(String &r_out, const String &p_indent, int p_count) {
	for (int i = 0; i < p_count; i++) {
		r_out += p_indent;
	}
}

void append_quoted(String &r_out, const String &p_text) {
	r_out += "\"";
	r_out += p_text.json_escape();
	r_out += "\"";
}

} // namespace

void JSON::_print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintState &p_state, String &r_out) {
	const bool pretty = !p_indent.empty();
	const char *colon = pretty ? ": " : ":";
	const char *end_statement = pretty ? "\n" : "";

	switch (p_var.get_type()) {
		case Variant::NIL:
			r_out += "null";
			return;
		case Variant::BOOL:
			r_out += p_var.operator bool() ? "true" : "false";
			return;
		case Variant::INT:
			r_out += itos(p_var);
			return;
		case Variant::REAL:
			r_out += rtos(p_var);
			return;
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::ARRAY:
		case Variant::DICTIONARY:
			break;
		default:
			append_quoted(r_out, String(p_var));
			return;
	}

	if (p_state.exceeded || p_cur_indent >= JSON_MAX_DEPTH) {
		if (!p_state.exceeded) {
			REPORT_ERROR("JSON::print: values nest deeper than the limit (or hold themselves); the rest prints as null.");
			p_state.exceeded = true;
		}
		r_out += "null";
		return;
	}

	if (p_var.get_type() == Variant::DICTIONARY) {
		r_out += "{";
		r_out += end_statement;
		Dictionary d = p_var;
		List<Variant> keys;
		d.get_key_list(&keys);
		if (p_sort_keys) {
			keys.sort();
		}
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			if (E != keys.front()) {
				r_out += ",";
				r_out += end_statement;
			}
			append_indent(r_out, p_indent, p_cur_indent + 1);
			append_quoted(r_out, String(E->get()));
			r_out += colon;
			_print_var(d[E->get()], p_indent, p_cur_indent + 1, p_sort_keys, p_state, r_out);
		}
		r_out += end_statement;
		append_indent(r_out, p_indent, p_cur_indent);
		r_out += "}";
		return;
	}

	r_out += "[";
	r_out += end_statement;
	Array a = p_var;
	for (int i = 0; i < a.size(); i++) {
		if (i > 0) {
			r_out += ",";
			r_out += end_statement;
		}
		append_indent(r_out, p_indent, p_cur_indent + 1);
		_print_var(a[i], p_indent, p_cur_indent + 1, p_sort_keys, p_state, r_out);
	}
	r_out += end_statement;
	append_indent(r_out, p_indent, p_cur_indent);
	r_out += "]";
}

String JSON::print(const Variant &p_var, const String &p_indent, bool p_sort_keys) {
	String out;
	PrintState state;
	_print_var(p_var, p_indent, 0, p_sort_keys, state, out);
	return out;
}

Error JSON::_get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str) {
	while (p_len > 0) {
		switch (p_str[index]) {
			case '\n': {
				line++;
				index++;
				break;
			}
			case 0: {
				r_token.type = TK_EOF;
				return OK;
			}
			case '{': {
				r_token.type = TK_CURLY_BRACKET_OPEN;
				index++;
				return OK;
			}
			case '}': {
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case '[': {
				r_token.type = TK_BRACKET_OPEN;
				index++;
				return OK;
			}
			case ']': {
				r_token.type = TK_BRACKET_CLOSE;
				index++;
				return OK;
			}
			case ':': {
				r_token.type = TK_COLON;
				index++;
				return OK;
			}
			case ',': {
				r_token.type = TK_COMMA;
				index++;
				return OK;
			}
			case '"': {
				index++;
				// Most strings hold no escape: take them in one piece.
				int plain_end = index;
				while (p_str[plain_end] != 0 && p_str[plain_end] != '"' && p_str[plain_end] != '\\' && p_str[plain_end] != '\n') {
					plain_end++;
				}
				String str(&p_str[index], plain_end - index);
				index = plain_end;
				Utf16Joiner joiner;
				while (true) {
					if (p_str[index] != '\\' || p_str[index + 1] != 'u') {
						if (CharType lone = joiner.flush()) {
							str += lone;
						}
					}
					if (p_str[index] == 0) {
						r_err_str = "Unterminated String";
						return ERR_PARSE_ERROR;
					} else if (p_str[index] == '"') {
						index++;
						break;
					} else if (p_str[index] == '\\') {
						// Escaped characters.
						index++;
						CharType next = p_str[index];
						if (next == 0) {
							r_err_str = "Unterminated String";
							return ERR_PARSE_ERROR;
						}
						CharType res = 0;

						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								// A surrogate pair in two escapes is one character.
								for (int j = 0; j < 4; j++) {
									CharType c = p_str[index + j + 1];
									if (c == 0) {
										r_err_str = "Unterminated String";
										return ERR_PARSE_ERROR;
									}
									CharType v;
									if (c >= '0' && c <= '9') {
										v = c - '0';
									} else if (c >= 'a' && c <= 'f') {
										v = c - 'a' + 10;
									} else if (c >= 'A' && c <= 'F') {
										v = c - 'A' + 10;
									} else {
										r_err_str = "Malformed hex constant in string";
										return ERR_PARSE_ERROR;
									}
									res = (res << 4) | v;
								}
								index += 4;
								CharType joined[2];
								int count = joiner.add_unit((uint32_t)res, joined);
								for (int j = 0; j < count; j++) {
									str += joined[j];
								}
								index++;
								continue;
							}
							default: {
								res = next;
							} break;
						}

						str += res;
					} else {
						if (p_str[index] == '\n') {
							line++;
						}
						str += p_str[index];
					}
					index++;
				}

				r_token.type = TK_STRING;
				r_token.value = str;
				return OK;
			}
			default: {
				if (p_str[index] <= 32) {
					index++;
					break;
				}

				if (p_str[index] == '-' || (p_str[index] >= '0' && p_str[index] <= '9')) {
					// A number: as much as the decimal reader takes, which
					// may be nothing at all for a lone minus sign.
					const CharType *rptr;
					double number = String::to_double(&p_str[index], &rptr);
					index += int(rptr - &p_str[index]);
					r_token.type = TK_NUMBER;
					r_token.value = number;
					return OK;
				}

				if ((p_str[index] >= 'A' && p_str[index] <= 'Z') || (p_str[index] >= 'a' && p_str[index] <= 'z')) {
					int start = index;
					while ((p_str[index] >= 'A' && p_str[index] <= 'Z') || (p_str[index] >= 'a' && p_str[index] <= 'z')) {
						index++;
					}
					r_token.type = TK_IDENTIFIER;
					r_token.value = String(&p_str[start], index - start);
					return OK;
				}

				r_err_str = "Unexpected character.";
				return ERR_PARSE_ERROR;
			}
		}
	}

	return ERR_PARSE_ERROR;
}

Error JSON::_parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	if (token.type == TK_CURLY_BRACKET_OPEN || token.type == TK_BRACKET_OPEN) {
		if (p_depth >= JSON_MAX_DEPTH) {
			r_err_str = "Too many nested arrays and objects";
			return ERR_PARSE_ERROR;
		}
	}

	if (token.type == TK_CURLY_BRACKET_OPEN) {
		Dictionary d;
		Error err = _parse_object(d, p_str, index, p_len, line, p_depth + 1, r_err_str);
		if (err) {
			return err;
		}
		value = d;
		return OK;
	} else if (token.type == TK_BRACKET_OPEN) {
		Array a;
		Error err = _parse_array(a, p_str, index, p_len, line, p_depth + 1, r_err_str);
		if (err) {
			return err;
		}
		value = a;
		return OK;
	} else if (token.type == TK_IDENTIFIER) {
		String id = token.value;
		if (id == "true") {
			value = true;
		} else if (id == "false") {
			value = false;
		} else if (id == "null") {
			value = Variant();
		} else {
			r_err_str = "Expected 'true','false' or 'null', got '" + id + "'.";
			return ERR_PARSE_ERROR;
		}
		return OK;
	} else if (token.type == TK_NUMBER) {
		value = token.value;
		return OK;
	} else if (token.type == TK_STRING) {
		value = token.value;
		return OK;
	} else {
		r_err_str = "Expected value, got " + String(tk_name[token.type]) + ".";
		return ERR_PARSE_ERROR;
	}
}

Error JSON::_parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	Token token;
	bool need_comma = false;

	while (index < p_len) {
		Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
		if (err != OK) {
			return err;
		}

		if (token.type == TK_BRACKET_CLOSE) {
			return OK;
		}

		if (need_comma) {
			if (token.type != TK_COMMA) {
				r_err_str = "Expected ','";
				return ERR_PARSE_ERROR;
			} else {
				need_comma = false;
				continue;
			}
		}

		Variant v;
		err = _parse_value(v, token, p_str, index, p_len, line, p_depth, r_err_str);
		if (err) {
			return err;
		}

		array.push_back(v);
		need_comma = true;
	}

	return ERR_PARSE_ERROR;
}

Error JSON::_parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str) {
	bool at_key = true;
	String key;
	Token token;
	bool need_comma = false;

	while (index < p_len) {
		if (at_key) {
			Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.type == TK_CURLY_BRACKET_CLOSE) {
				return OK;
			}

			if (need_comma) {
				if (token.type != TK_COMMA) {
					r_err_str = "Expected '}' or ','";
					return ERR_PARSE_ERROR;
				} else {
					need_comma = false;
					continue;
				}
			}

			if (token.type != TK_STRING) {
				r_err_str = "Expected key";
				return ERR_PARSE_ERROR;
			}

			key = token.value;
			err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.type != TK_COLON) {
				r_err_str = "Expected ':'";
				return ERR_PARSE_ERROR;
			}
			at_key = false;
		} else {
			Error err = _get_token(p_str, index, p_len, token, line, r_err_str);
			if (err != OK) {
				return err;
			}

			Variant v;
			err = _parse_value(v, token, p_str, index, p_len, line, p_depth, r_err_str);
			if (err) {
				return err;
			}
			object[key] = v;
			need_comma = true;
			at_key = true;
		}
	}

	return ERR_PARSE_ERROR;
}

Error JSON::parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line) {
	const CharType *str = p_json.ptr();
	int idx = 0;
	int len = p_json.length();
	Token token;
	r_err_line = 0;

	Error err = _get_token(str, idx, len, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}

	Variant value;
	err = _parse_value(value, token, str, idx, len, r_err_line, 0, r_err_str);
	if (err) {
		return err;
	}
	r_ret = value;
	return OK;
}
