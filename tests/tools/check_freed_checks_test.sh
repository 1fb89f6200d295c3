#!/bin/sh
# check_freed_checks_test.sh TOOL: runs tools/check-freed-checks over a
# made-up source tree, one line per case, and checks that it passes or fails
# as each case says. The list allows scene/a.cpp two checks; each case writes
# one file with the given number of checks in it (the other files of the tree
# are laid anew for each case). The check is spelt in two pieces so that this
# file holds none.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
check="_freed""_since"
failures=0
# expected result | file | checks in it | other text on its line
while IFS='|' read -r expect file count text; do
	rm -rf "$dir/scene" "$dir/tests" "$dir/core" "$dir/tools"
	mkdir -p "$dir/scene" "$dir/tests" "$dir/core" "$dir/tools"
	printf 'scene/a.cpp 2\n' >"$dir/tools/freed-checks.txt"
	printf '\tif (%s(mark, this)) {\n\tif (%s(mark, this)) {\n' "$check" "$check" >"$dir/scene/a.cpp"
	: >"$dir/$file"
	i=0
	while [ "$i" -lt "$count" ]; do
		printf '\tif (%s(mark, this)) { %s }\n' "$check" "$text" >>"$dir/$file"
		i=$((i + 1))
	done
	[ "$count" -gt 0 ] || printf '%s\n' "$text" >>"$dir/$file"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for $count check(s) in $file: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|scene/b.cpp|0|	const CallOutScope call_out(this);
pass|scene/b.cpp|0|	bool freed_since_last = true;
fail|scene/b.cpp|1|return;
fail|core/b.h|1|return false;
fail|tests/b_test.cpp|1|return;
fail|scene/a.cpp|3|return;
fail|scene/a.cpp|1|return;
fail|scene/a.cpp|0|	const CallOutScope call_out(this);
CASES
exit $failures
