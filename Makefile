# The front door: `make run` and `make test` are all a newcomer needs.

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
# The 32-bit x86 build the engine ships as: a Debian 12 i386 root and its
# own build tree, made once under this directory and reused (tools/i386).
I386_DIR ?= build-i386
# Seconds each fuzz target runs under `make fuzz`.
FUZZ_TIME ?= 20
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# ctest entries run at once (many wait on processes and sockets more than
# they compute; .ci/run runs twice as many as processors).
TEST_JOBS ?= $(JOBS)
CMAKE_FLAGS ?=
# Options for the i386 root's build tree (applied again to a kept one).
I386_CMAKE_FLAGS ?=

# The test areas where threads meet, run under ThreadSanitizer.
TSAN_AREAS ?= core core_math core_io drivers servers scene scene_registration modules fuzz_replay platform main support executable

# The free sweep's counts (rows reached, not reached, faults), shown after a
# run even when its test passed and ctest kept its output back.
SWEEP_SUMMARY = grep -h -e '^free sweep:' -e '^not reached:' Testing/Temporary/LastTest.log 2>/dev/null | sort -u
# After a failed run, its last lines: the entries that failed and the first
# lines of each failed case (tools/failed-tests), which ctest showed screens
# before amid the other entries' output.
FAILED_SUMMARY = if [ $$status -ne 0 ]; then $(CURDIR)/tools/failed-tests .; fi

.PHONY: all deps configure build run build-tests test test-stress test-i386 i386-root build-tests-i386 run-i386 bench test-asan test-tsan fuzz clean

all: build

deps:
	@tools/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

# CMAKE_FLAGS given to a tree made before are applied to it again, so that a
# tree keeps no option a caller no longer asks for.
configure: deps $(BUILD_DIR)/build.ninja
	@if [ -n "$(CMAKE_FLAGS)" ]; then cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@tools/run-demo $(BUILD_DIR)/bin/tandu demo

# The test binaries and the executable they start; not the benchmarks.
build-tests: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tandu_tests

test: build-tests
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS); status=$$?; $(SWEEP_SUMMARY); $(FAILED_SUMMARY); exit $$status

# The cases that start processes, sockets and threads (tools/stress-tests),
# each run STRESS_RUNS times on the two cores STRESS_CORES beside two busy
# loops and a disk writer, with each case's failures; FILTER picks a suite or
# a case (FILTER='ENetInNamespace.*'). Not run by CI: a new case of that
# kind lands after passing every run.
STRESS_RUNS ?= 20
STRESS_CORES ?= 0,1
FILTER ?=

test-stress: build-tests
	tools/stress-tests $(BUILD_DIR) --runs $(STRESS_RUNS) --cores $(STRESS_CORES) --filter '$(FILTER)'

# The whole test suite built and run for 32-bit x86 in the i386 root (as
# root: it makes the root with debootstrap and enters it with chroot).
test-i386:
	JOBS=$(JOBS) TEST_JOBS=$(TEST_JOBS) CMAKE_FLAGS="$(I386_CMAKE_FLAGS)" tools/i386 $(I386_DIR) test

# Its two first steps alone: the root made, and the tests built in it
# (.ci/run does them beside the host's build and tests).
i386-root:
	JOBS=$(JOBS) tools/i386 $(I386_DIR) root

build-tests-i386:
	JOBS=$(JOBS) CMAKE_FLAGS="$(I386_CMAKE_FLAGS)" tools/i386 $(I386_DIR) build

# The demo built for 32-bit x86 and run from the i386 root.
run-i386:
	JOBS=$(JOBS) CMAKE_FLAGS="$(I386_CMAKE_FLAGS)" tools/i386 $(I386_DIR) run

# Each case runs BENCH_REPETITIONS times, each time for at least BENCH_MIN_TIME
# seconds, an engine case and what it is measured against in turn (rounds);
# the table keeps the least time of each and the median of the rounds'
# ratios, and goes to BENCH_RESULTS too, with the machine and this method.
BENCH_REPETITIONS ?= 3
BENCH_MIN_TIME ?= 0.1
BENCH_RESULTS ?= $(BUILD_DIR)/bench/results.txt

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tandu_bench
	$(BUILD_DIR)/bench/tandu_bench --benchmark_repetitions=$(BENCH_REPETITIONS) --benchmark_min_time=$(BENCH_MIN_TIME) --tandu_results=$(BENCH_RESULTS)

$(ASAN_DIR)/build.ninja:
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDU_SANITIZE=ON -DTANDU_SMALL_LIMITS=ON -DTANDU_BENCH=OFF $(CMAKE_FLAGS)

# LeakSanitizer's records of dynamic TLS come out garbled now and then in the
# executables the tests start (the GL driver's threads), and its own tracer
# then crashes at exit; without them it scans fewer roots, so it can only
# report more, never miss a leak.
test-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS) --target tandu_tests
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS); status=$$?; $(SWEEP_SUMMARY); $(FAILED_SUMMARY); exit $$status

$(TSAN_DIR)/build.ninja:
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDU_TSAN=ON -DTANDU_BENCH=OFF $(CMAKE_FLAGS)

test-tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(addprefix test_,$(TSAN_AREAS))
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$(CURDIR)/tools/tsan-suppressions.txt" \
		ctest --output-on-failure -j $(JOBS) -R '^($(subst $(eval) ,|,$(TSAN_AREAS)))(_[0-9]+|_[A-Z][A-Za-z0-9]+)?$$'; status=$$?; $(SWEEP_SUMMARY); $(FAILED_SUMMARY); exit $$status

# libFuzzer with AddressSanitizer, built by clang in its own directory; each
# target runs FUZZ_TIME seconds from its seed corpus in tests/fuzz/corpus/.
$(FUZZ_DIR)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDU_FUZZ=ON -DTANDU_TESTS=OFF -DTANDU_BENCH=OFF $(CMAKE_FLAGS)

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	tools/run-fuzz $(FUZZ_DIR) $(FUZZ_TIME)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(I386_DIR)
