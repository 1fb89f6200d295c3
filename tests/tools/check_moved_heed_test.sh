#!/bin/sh
# check_moved_heed_test.sh TOOL: runs tools/check-moved-heed over a made-up
# source tree, one line per case, and checks that it passes or fails as each
# case says.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/scene"
failures=0
# expected result | the heed the class says it has | a line of its source
while IFS='|' read -r expect heed text; do
	printf 'class A : public Node {\n\tTDCLASS(A, Node);\n\tTD_MOVED_IN_PARENT_HEED(A, Object::%s);\n};\n' "$heed" >"$dir/scene/a.h"
	printf '%s\n' "$text" >"$dir/scene/a.cpp"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for a class heeding $heed whose source says: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|MOVED_HEED_NONE|	case NOTIFICATION_ENTER_TREE: break;
fail|MOVED_HEED_NONE|	case NOTIFICATION_MOVED_IN_PARENT: break;
fail|MOVED_HEED_NONE|	case Node::NOTIFICATION_MOVED_IN_PARENT: {
fail|MOVED_HEED_NONE|	if (p_what == NOTIFICATION_MOVED_IN_PARENT) {
pass|MOVED_HEED_NONE|	notification(NOTIFICATION_MOVED_IN_PARENT); // Sent, not handled.
pass|MOVED_HEED_ORDER|	case NOTIFICATION_MOVED_IN_PARENT: break;
CASES
exit $failures
