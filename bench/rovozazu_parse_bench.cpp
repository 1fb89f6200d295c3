// ROVozazu parsing of a 5,000-line script (250 functions of locals, loops,
// branches, calls, arrays and dictionaries).
// - parse: the whole parse (tokens, tree, folding, typing) against a minimal
//   hand-written scanner that only splits the same text into tokens: the
//   floor any parser pays for reading its input. Aim: parse <= 4x the floor.
// - compiled: loading the compiled-token form of the script against parsing
//   its source.
// - scaling: a script of 8,000 small functions (with a member and its
//   accessors every tenth, an inner class every fiftieth) against two parses
//   of the same kind of script with 4,000: the same count of declarations.
//   Parsing is linear when the ratio stays near 1; a look-up that scans the
//   class's declarations shows as a ratio near 2.
#include "bench_pair.h"

#include "modules/rovozazu/rovozazu_parser.h"

#include <algorithm>
#include <string>

namespace {

const String &sample_script() {
	static String text = [] {
		std::string s = "extends Reference\n\nconst LIMIT = 100\nvar total = 0\n\n";
		for (int i = 0; s.size() < 1 || std::count(s.begin(), s.end(), '\n') < 5000; i++) {
			std::string n = std::to_string(i);
			s += "func step_" + n + "(a, b = 2):\n";
			s += "\tvar values = [a, b, " + n + ", \"text " + n + "\"]\n";
			s += "\tvar lookup = {\"a\": a, \"b\": b * 2, \"n\": " + n + "}\n";
			s += "\tvar sum = 0\n";
			s += "\tfor i in range(LIMIT):\n";
			s += "\t\tif i % 3 == 0 and a > b:\n";
			s += "\t\t\tsum += i * a - b / 2\n";
			s += "\t\telif i % 5 == 1:\n";
			s += "\t\t\tsum -= lookup[\"b\"]\n";
			s += "\t\telse:\n";
			s += "\t\t\tvalues.append(i)\n";
			s += "\twhile sum > 1000:\n";
			s += "\t\tsum = sum >> 1\n";
			s += "\tmatch a:\n";
			s += "\t\t0:\n";
			s += "\t\t\treturn 0\n";
			s += "\t\t_:\n";
			s += "\t\t\tpass\n";
			s += "\ttotal += sum + 1.5e3 # accumulate\n";
			s += "\treturn sum if sum > 0 else -sum\n";
		}
		return String::utf8(s.c_str());
	}();
	return text;
}

// Splits text into tokens the way any scanner must: words, numbers, strings,
// comments, operators and indentation. It builds nothing but a count.
int reference_scan(const String &p_text) {
	const CharType *c = p_text.ptr();
	int len = p_text.length();
	int tokens = 0;
	int i = 0;
	while (i < len) {
		CharType ch = c[i];
		if (ch == ' ' || ch == '\t' || ch == '\r') {
			i++;
		} else if (ch == '\n') {
			i++;
			while (i < len && (c[i] == '\t' || c[i] == ' ')) {
				i++;
			}
			tokens++;
		} else if (ch == '#') {
			while (i < len && c[i] != '\n') {
				i++;
			}
		} else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_') {
			while (i < len && ((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') || c[i] == '_' || (c[i] >= '0' && c[i] <= '9'))) {
				i++;
			}
			tokens++;
		} else if (ch >= '0' && ch <= '9') {
			while (i < len && ((c[i] >= '0' && c[i] <= '9') || c[i] == '.' || c[i] == 'e')) {
				i++;
			}
			tokens++;
		} else if (ch == '"') {
			i++;
			while (i < len && c[i] != '"') {
				i++;
			}
			i++;
			tokens++;
		} else {
			i++;
			if (i < len && (c[i] == '=' || c[i] == '>' || c[i] == '<')) {
				i++;
			}
			tokens++;
		}
	}
	return tokens;
}

void rovozazu_parse_engine(benchmark::State &state) {
	const String &text = sample_script();
	for (auto _ : state) {
		ROVozazuParser parser;
		benchmark::DoNotOptimize(parser.parse(text));
	}
}

void rovozazu_parse_reference(benchmark::State &state) {
	const String &text = sample_script();
	for (auto _ : state) {
		benchmark::DoNotOptimize(reference_scan(text));
	}
}

void rovozazu_compiled_engine(benchmark::State &state) {
	Vector<uint8_t> compiled = ROVozazuTokenizerBuffer::parse_code_string(sample_script());
	for (auto _ : state) {
		ROVozazuParser parser;
		benchmark::DoNotOptimize(parser.parse_bytecode(compiled));
	}
}

// Functions that call the one before, members with accessors and inner
// classes: each declaration is checked against the others by name and each
// call and member use is looked up by name.
String declarations_script(int p_functions) {
	std::string s = "extends Reference\n";
	for (int i = 0; i < p_functions; i++) {
		std::string n = std::to_string(i);
		std::string previous = std::to_string(i > 0 ? i - 1 : 0);
		s += "func f" + n + "(a):\n\treturn f" + previous + "(a) + " + n + "\n";
		if (i % 10 == 0) {
			s += "var v" + n + " = 0 setget set_v" + n + ", get_v" + n + "\n";
			s += "func set_v" + n + "(x):\n\tv" + n + " = x\n";
			s += "func get_v" + n + "():\n\treturn v" + n + "\n";
		}
		if (i % 50 == 0) {
			s += "class C" + n + ":\n\tvar x = " + n + "\n";
		}
	}
	return String::utf8(s.c_str());
}

const int SCALING_FUNCTIONS = 4000;

void rovozazu_parse_double_count(benchmark::State &state) {
	static const String text = declarations_script(2 * SCALING_FUNCTIONS);
	for (auto _ : state) {
		ROVozazuParser parser;
		benchmark::DoNotOptimize(parser.parse(text));
	}
}

void rovozazu_parse_count_twice(benchmark::State &state) {
	static const String text = declarations_script(SCALING_FUNCTIONS);
	for (auto _ : state) {
		for (int i = 0; i < 2; i++) {
			ROVozazuParser parser;
			benchmark::DoNotOptimize(parser.parse(text));
		}
	}
}

} // namespace

TANDU_BENCH_FLOOR(rovozazu_parse_5000_lines, rovozazu_parse_engine, rovozazu_parse_reference);
TANDU_BENCH_PATHS(rovozazu_compiled_load_vs_source_parse, rovozazu_compiled_engine, rovozazu_parse_engine);
TANDU_BENCH_PATHS(rovozazu_parse_8000_functions_vs_twice_4000, rovozazu_parse_double_count, rovozazu_parse_count_twice);
