#!/bin/sh
# check_function_length_test.sh TOOL: runs tools/check-function-length over a
# made-up source tree, one line per case, and checks that it passes or fails
# as each case says. The tree holds the exempt registration lists, each over
# the limit; each case adds one function of a given length to one file (or,
# with a length of -, empties that file), and the tree is laid anew for the
# next case.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# function FILE NAME LINES [CLASS]: a function NAME that spans LINES lines,
# from its head to its closing brace, appended to FILE; inside a class CLASS
# where one is named.
function_of() {
	# sh has no locals: the f_ names keep clear of the case loop's.
	f_file=$1 f_name=$2 f_lines=$3 f_class=${4:-}
	mkdir -p "$(dirname "$f_file")"
	{
		if [ -n "$f_class" ]; then
			echo "class $f_class {"
			echo "public:"
		fi
		echo "int $f_name(int x) {"
		f_i=2
		while [ "$f_i" -lt "$f_lines" ]; do
			echo "	x += $f_i;"
			f_i=$((f_i + 1))
		done
		echo "}"
		if [ -n "$f_class" ]; then
			echo "};"
		fi
	} >>"$f_file"
}
lay() {
	rm -rf "$dir/tree"
	mkdir -p "$dir/tree"
	function_of "$dir/tree/core/global_constants.cpp" register_global_constants 500
	function_of "$dir/tree/scene/register_scene_types.cpp" _register_classes 450
}
failures=0
# expected result | file | function | lines | class it is written in
while IFS='|' read -r expect file name lines class; do
	lay
	if [ "$lines" = - ]; then
		: >"$dir/tree/$file"
	else
		function_of "$dir/tree/$file" "$name" "$lines" "$class"
	fi
	if "$tool" "$dir/tree" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, with $file: $name of $lines lines ${class:+in $class}"
		failures=$((failures + 1))
	fi
done <<'CASES'
pass|core/small.cpp|small|10|
pass|core/at_limit.cpp|at_limit|400|
fail|core/past_limit.cpp|past_limit|401|
fail|drivers/gles2/long.cpp|render|900|
fail|servers/long.cpp|step|401|
fail|modules/script/machine.cpp|run|401|
fail|main/main.cpp|setup|401|
fail|platform/x11/os.cpp|run|401|
fail|tests/core/long_test.cpp|rows|401|
fail|bench/long_bench.cpp|case_body|401|
pass|scene/gui/member.h|draw|400|Control
fail|scene/gui/member.h|draw|401|Control
fail|core/other_constants.cpp|register_global_constants|401|
fail|core/global_constants.cpp|register_other_constants|401|
fail|core/global_constants.cpp|-|-|
fail|scene/register_scene_types.cpp|-|-|
CASES
# The exempt lists alone pass.
lay
if ! "$tool" "$dir/tree" >/dev/null 2>&1; then
	echo "expected pass for the exempt lists alone"
	failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
	exit 1
fi
echo "every case gives its result"
