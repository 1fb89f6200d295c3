// Runs every fuzz target of the ordinary test build over its checked-in seed
// corpus (tests/fuzz/corpus/<target>/) and then over a fixed number of
// mutations of those seeds, made by a generator seeded with the target's name:
// the same inputs every run, a few seconds in all.
#include "fuzz_target.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tandu_fuzz {

static Target *target_list = nullptr;

Target *registered_targets() {
	return target_list;
}

Registrar::Registrar(const char *p_name, TargetFunc p_func) {
	target.name = p_name;
	target.func = p_func;
	target.next = target_list;
	target_list = &target;
}

} // namespace tandu_fuzz

namespace {

typedef std::vector<uint8_t> Bytes;

// Mutated inputs per target on top of its seeds.
constexpr int MUTATION_ROUNDS = 1000;
// Mutated inputs stay small, as libFuzzer's default does.
constexpr size_t MAX_MUTATED_SIZE = 4096;

std::vector<Bytes> load_corpus(const std::string &p_name) {
	std::vector<Bytes> seeds;
	std::string dir = std::string(TANDU_FUZZ_CORPUS_DIR) + "/" + p_name;
	DIR *d = opendir(dir.c_str());
	if (!d) {
		return seeds;
	}
	std::vector<std::string> names;
	while (dirent *e = readdir(d)) {
		if (e->d_name[0] != '.') {
			names.push_back(e->d_name);
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());
	for (const std::string &n : names) {
		std::ifstream in(dir + "/" + n, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		std::string s = ss.str();
		seeds.push_back(Bytes(s.begin(), s.end()));
	}
	return seeds;
}

void mutate(Bytes &p_data, std::mt19937 &p_rng, const std::vector<Bytes> &p_seeds) {
	static const uint8_t interesting[] = { 0x00, 0x01, 0x7F, 0x80, 0xFF, '<', '>', '"', '[', ']', '{', '}', ',', ':', '=', '\\', '\n' };
	int steps = 1 + int(p_rng() % 4);
	for (int s = 0; s < steps; s++) {
		size_t size = p_data.size();
		switch (p_rng() % 7) {
			case 0: // Flip a bit.
				if (size) {
					p_data[p_rng() % size] ^= uint8_t(1u << (p_rng() % 8));
				}
				break;
			case 1: // A boundary value or a markup character.
				if (size) {
					p_data[p_rng() % size] = interesting[p_rng() % sizeof(interesting)];
				}
				break;
			case 2: // A 32-bit extreme, where counts and lengths live.
				if (size >= 4) {
					size_t at = p_rng() % (size - 3);
					uint32_t v = (p_rng() % 2) ? 0xFFFFFFFFu : (0x7FFFFFFFu + (p_rng() % 3));
					for (int i = 0; i < 4; i++) {
						p_data[at + i] = uint8_t(v >> (8 * i));
					}
				}
				break;
			case 3: // Cut the end off.
				if (size) {
					p_data.resize(p_rng() % size);
				}
				break;
			case 4: { // Drop a range.
				if (size > 1) {
					size_t at = p_rng() % size;
					size_t len = 1 + p_rng() % std::min<size_t>(16, size - at);
					p_data.erase(p_data.begin() + at, p_data.begin() + at + len);
				}
			} break;
			case 5: { // Repeat a range.
				if (size) {
					size_t at = p_rng() % size;
					size_t len = 1 + p_rng() % std::min<size_t>(64, size - at);
					Bytes piece(p_data.begin() + at, p_data.begin() + at + len);
					p_data.insert(p_data.begin() + p_rng() % (size + 1), piece.begin(), piece.end());
				}
			} break;
			case 6: { // Splice in a piece of another seed.
				const Bytes &other = p_seeds[p_rng() % p_seeds.size()];
				if (!other.empty()) {
					size_t at = p_rng() % other.size();
					size_t len = 1 + p_rng() % std::min<size_t>(64, other.size() - at);
					p_data.insert(p_data.begin() + p_rng() % (size + 1), other.begin() + at, other.begin() + at + len);
				}
			} break;
		}
	}
	if (p_data.size() > MAX_MUTATED_SIZE) {
		p_data.resize(MAX_MUTATED_SIZE);
	}
}

void run_input(const tandu_fuzz::Target &p_target, const Bytes &p_input) {
	// Readers report bad input; thousands of such reports are expected here.
	tandu_test::ReportCapture quiet;
	p_target.func(p_input.empty() ? nullptr : p_input.data(), p_input.size());
}

class FuzzReplay : public ::testing::TestWithParam<const tandu_fuzz::Target *> {};

TEST_P(FuzzReplay, SeedsAndSeededMutations) {
	const tandu_fuzz::Target &target = *GetParam();
	std::vector<Bytes> seeds = load_corpus(target.name);
	ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << target.name;
	for (const Bytes &seed : seeds) {
		run_input(target, seed);
	}
	run_input(target, Bytes());

	std::seed_seq seq(target.name, target.name + strlen(target.name));
	std::mt19937 rng(seq);
	for (int round = 0; round < MUTATION_ROUNDS; round++) {
		Bytes input = seeds[rng() % seeds.size()];
		mutate(input, rng, seeds);
		run_input(target, input);
	}
}

std::vector<const tandu_fuzz::Target *> all_targets() {
	std::vector<const tandu_fuzz::Target *> list;
	for (const tandu_fuzz::Target *t = tandu_fuzz::registered_targets(); t; t = t->next) {
		list.push_back(t);
	}
	std::sort(list.begin(), list.end(), [](const tandu_fuzz::Target *a, const tandu_fuzz::Target *b) { return strcmp(a->name, b->name) < 0; });
	return list;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(all_targets()), [](const ::testing::TestParamInfo<const tandu_fuzz::Target *> &p_info) { return std::string(p_info.param->name); });

} // namespace
