// String against std::u32string: appending characters and pieces, comparing
// equal and ordered texts, and hashing (both with the same djb2 loop, so the
// pair measures the storage, not the hash function).
#include "bench_pair.h"

#include "core/ustring.h"

#include <string>

namespace {

constexpr int APPEND_COUNT = 4096;

// Both sides start from an empty string and neither reserves: each of the
// APPEND_COUNT steps appends one character and then a five-character string
// made before the loop, so both grow through the same 24,576 characters of
// four bytes each.

void string_append(benchmark::State &state) {
	const String piece("piece");
	for (auto _ : state) {
		String s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += (CharType)('a' + i % 26);
			s += piece;
		}
		benchmark::DoNotOptimize(s.length());
	}
}

void u32string_append(benchmark::State &state) {
	const std::u32string piece(U"piece");
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < APPEND_COUNT; i++) {
			s += (char32_t)('a' + i % 26);
			s += piece;
		}
		benchmark::DoNotOptimize(s.length());
	}
}

String long_text(CharType p_last) {
	String s;
	for (int i = 0; i < 1000; i++) {
		s += (CharType)('a' + i % 26);
	}
	s += p_last;
	return s;
}

std::u32string long_u32text(char32_t p_last) {
	std::u32string s;
	for (int i = 0; i < 1000; i++) {
		s += (char32_t)('a' + i % 26);
	}
	s += p_last;
	return s;
}

void string_compare(benchmark::State &state) {
	// Separate blocks, so equality has to look at every character.
	const String a = long_text('x'), b = long_text('x'), c = long_text('y');
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
		benchmark::DoNotOptimize(a < c);
	}
}

void u32string_compare(benchmark::State &state) {
	const std::u32string a = long_u32text('x'), b = long_u32text('x'), c = long_u32text('y');
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
		benchmark::DoNotOptimize(a < c);
	}
}

void string_hash(benchmark::State &state) {
	const String a = long_text('x');
	for (auto _ : state) {
		benchmark::DoNotOptimize(a.hash());
	}
}

void u32string_hash(benchmark::State &state) {
	const std::u32string a = long_u32text('x');
	for (auto _ : state) {
		uint32_t hash = 5381;
		for (char32_t c : a) {
			hash = ((hash << 5) + hash) + (uint32_t)c;
		}
		benchmark::DoNotOptimize(hash);
	}
}

} // namespace

TANDU_BENCH_PEER(string_append, string_append, u32string_append);
TANDU_BENCH_PEER(string_compare, string_compare, u32string_compare);
TANDU_BENCH_PEER(string_hash, string_hash, u32string_hash);
