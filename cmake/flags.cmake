add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# A dropped result of a call that can fail (the containers' resize among
# them) does not compile: the caller checks it, or uses the container's form
# that cannot fail (resize_shrink).
add_compile_options(-Werror=unused-result)

# 64-bit file offsets from the C library on 32-bit hosts too (off_t, fseeko):
# packs and game files may pass 2 GiB. A no-op on 64-bit hosts.
add_compile_definitions(_FILE_OFFSET_BITS=64)

# Reports name sources relative to the checkout ("core/os/memory.cpp"), and the
# debug info does too, which also keeps ccache hits across clones.
add_compile_options(
	-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=
	-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.
	-fdebug-prefix-map=${CMAKE_BINARY_DIR}=build)
# ccache (CCACHE_BASEDIR) hands the compiler source paths relative to the build
# directory ("../core/os/memory.cpp"); strip that prefix from __FILE__ too.
file(RELATIVE_PATH _tandu_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" _tandu_source_from_build "${_tandu_source_from_build}")
if(_tandu_source_from_build)
	add_compile_options(-fmacro-prefix-map=${_tandu_source_from_build}/=)
endif()

# Math results must not depend on x87 excess precision on 32-bit x86, also
# when a 64-bit x86 host builds 32-bit code (-m32); core/math/math_defs.h
# refuses to compile x87 math.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i.86" OR
		(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND CMAKE_SIZEOF_VOID_P EQUAL 4))
	add_compile_options(-msse2 -mfpmath=sse)
endif()

# Release builds keep their checks: asserts stay on in every build type.
foreach(cfg RELEASE RELWITHDEBINFO MINSIZEREL)
	string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${cfg} "${CMAKE_C_FLAGS_${cfg}}")
	string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${cfg} "${CMAKE_CXX_FLAGS_${cfg}}")
endforeach()

if(TANDU_SANITIZE)
	add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
	add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the areas where threads meet (make test-tsan); it cannot
# be combined with AddressSanitizer.
if(TANDU_TSAN)
	if(TANDU_SANITIZE)
		message(FATAL_ERROR "TANDU_TSAN and TANDU_SANITIZE exclude each other")
	endif()
	add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
	add_link_options(-fsanitize=thread)
endif()

# The debug and sanitizer builds keep which engine locks each thread holds,
# and every wait for another thread reports one held across it
# (core/os/held_locks.h).
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR TANDU_SANITIZE OR TANDU_TSAN)
	add_compile_definitions(TANDU_LOCK_CHECKS)
endif()

# Small queues, pools and buffers, so that every test reaches their edges
# (full, grown, wrapped), not only the few written for them. Each size keeps
# its normal value under #ifndef TANDU_SMALL_LIMITS; the ASan build uses it.
if(TANDU_SMALL_LIMITS)
	add_compile_definitions(TANDU_SMALL_LIMITS)
endif()

# The fuzzing build: every engine object gets libFuzzer's coverage hooks and
# AddressSanitizer; the fuzz binaries add libFuzzer's own main.
if(TANDU_FUZZ)
	if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
		message(FATAL_ERROR "TANDU_FUZZ needs clang for libFuzzer: configure with CC=clang CXX=clang++ (make fuzz does)")
	endif()
	add_compile_options(-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
	add_link_options(-fsanitize=address)
	# Line tables only: a finding's stack still names each file and line,
	# and the tree is a fraction of the size full debug info makes of the
	# instrumented engine (a debugger's build is the ordinary one).
	foreach(lang C CXX)
		foreach(cfg DEBUG RELWITHDEBINFO)
			string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " -gline-tables-only " CMAKE_${lang}_FLAGS_${cfg} "${CMAKE_${lang}_FLAGS_${cfg}}")
		endforeach()
	endforeach()
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
