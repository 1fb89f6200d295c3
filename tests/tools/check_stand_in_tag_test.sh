#!/bin/sh
# check_stand_in_tag_test.sh TOOL: runs tools/check-stand-in-tag over a made-up
# source tree, one line per case, and checks that it passes or fails as each
# case says. The tag is spelt in two pieces here so that this file is no tag.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/core"
tag="Least"" form"
failures=0
# expected result | unbuilt subsystems | the line in core/a.h
while IFS='|' read -r expect unbuilt text; do
	printf '%s\n' "$text" >"$dir/core/a.h"
	if CHECK_STAND_IN_UNBUILT="$unbuilt" "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, with unbuilt '$unbuilt' for: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass||// An ordinary comment.
fail||// $tag: waits for nothing named.
fail|73|// $tag: waits for nothing named.
fail||// $tag (subsystem 12): subsystem 12 is built.
fail|73|// $tag (subsystem 12): only 73 waits.
pass|73|// $tag (subsystem 73): waits for 73.
pass|9 73|	# $tag (subsystem 73): waits for 73.
fail|73|// least form (subsystem 73): another spelling.
fail||int a; // a stand-in, not marked.
CASES
exit $failures
