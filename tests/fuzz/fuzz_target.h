#pragma once

// One fuzz target per reader of outside data, built two ways:
// - in the libFuzzer build (`make fuzz`, TANDU_LIBFUZZER defined) each target
//   is the entry point of its own binary;
// - in the ordinary test build each target joins a table that the replay test
//   runs over its checked-in seed corpus and a fixed number of seeded
//   mutations of it, so every `make test` exercises the readers briefly.
//
// A target returns 0. It may abort() when it finds a broken invariant (a
// round trip that does not give back its input); a crash or a sanitizer
// report is a finding.

#include <cstddef>
#include <cstdint>

namespace tandu_fuzz {

typedef int (*TargetFunc)(const uint8_t *p_data, size_t p_size);

struct Target {
	const char *name;
	TargetFunc func;
	Target *next;
};

// The core start-up of the libFuzzer build (the replay in the test build has
// the test binaries' own), once before the first input.
void setup_engine_objects();

// The registered targets, newest first.
Target *registered_targets();

struct Registrar {
	Target target;
	Registrar(const char *p_name, TargetFunc p_func);
};

} // namespace tandu_fuzz

#ifdef TANDU_LIBFUZZER
#define TANDU_FUZZ_TARGET(m_name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
#else
#define TANDU_FUZZ_TARGET(m_name)                                                                  \
	static int _fuzz_##m_name(const uint8_t *data, size_t size);                                   \
	static ::tandu_fuzz::Registrar _fuzz_registrar_##m_name(#m_name, _fuzz_##m_name); \
	static int _fuzz_##m_name(const uint8_t *data, size_t size)
#endif
