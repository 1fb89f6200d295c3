#!/bin/sh
# check_tests_alone_test.sh TOOL COMPILER: runs tools/check-tests-alone over a
# made-up checkout and build tree whose one batch holds two files, the first
# including thing.h, and checks that the tool passes or fails as each case
# says for the second file or for a header of the tests.
set -eu
tool=$1
compiler=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src/tests/area" "$dir/build/batches/test_area"
printf '#pragma once\nstruct Thing {\n\tint value = 1;\n};\n' >"$dir/src/thing.h"
printf '#include "thing.h"\nint first() { return Thing().value; }\n' >"$dir/src/tests/area/first_test.cpp"
batch=$dir/build/batches/test_area/tests_area_0.cpp
printf '// Made for the case.\n#include "tests/area/first_test.cpp"\n#include "tests/area/second_test.cpp"\n' >"$batch"
cat >"$dir/build/compile_commands.json" <<JSON
[{"directory": "$dir/build", "file": "$batch",
  "command": "$compiler -std=c++17 -I$dir/src -o batch.o -c $batch"}]
JSON
failures=0
# expected result | file under tests/area | its text (the other file of the
# two is a plain one that compiles alone)
while IFS='|' read -r expect file text; do
	printf 'int second() { return 2; }\n' >"$dir/src/tests/area/second_test.cpp"
	rm -f "$dir/src/tests/area/helper.h"
	printf '%b\n' "$text" >"$dir/src/tests/area/$file"
	if "$tool" "$dir/src" "$dir/build" 2 >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for $file: $text"
		failures=$((failures + 1))
	fi
done <<'CASES'
fail|second_test.cpp|int second() { return Thing().value; }
pass|second_test.cpp|#include "thing.h"\nint second() { return Thing().value; }
pass|second_test.cpp|int second() { return 2; }
fail|second_test.cpp|int second() { return undeclared(); }
fail|helper.h|#pragma once\ninline int helper() { return Thing().value; }
pass|helper.h|#pragma once\n#include "thing.h"\ninline int helper() { return Thing().value; }
CASES
exit $failures
