#!/bin/sh
# check_headers_alone_test.sh TOOL COMPILER: runs tools/check-headers-alone
# over made-up checkouts whose core/ holds the headers of each case (beside a
# thing.h that compiles alone), and checks that the tool passes or fails as
# the case says. The cases are chains of first includes, which the tool
# proves through the header at their top, and what such a chain must not hide.
set -eu
tool=$1
compiler=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf -- '-std=c++17\n-I%s/src\n' "$dir" >"$dir/flags.txt"
failures=0
# expected result | the case's headers under core/, name=text, separated by ^^
while IFS='|' read -r expect files; do
	rm -rf "$dir/src" "$dir/work"
	mkdir -p "$dir/src/core"
	printf '#pragma once\nstruct Thing {\n\tint value = 1;\n};\n' >"$dir/src/core/thing.h"
	rest=$files
	while [ -n "$rest" ]; do
		one=${rest%%^^*}
		[ "$one" = "$rest" ] && rest= || rest=${rest#*^^}
		printf '%b\n' "${one#*=}" >"$dir/src/core/${one%%=*}"
	done
	if "$tool" "$dir/src" "$dir/work" "$dir/flags.txt" 2 "$compiler" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for: $files"
		failures=$((failures + 1))
	fi
done <<'CASES'
pass|user.h=#pragma once\n#include "core/thing.h"\ninline int use() { return Thing().value; }
fail|user.h=#pragma once\ninline int use() { return Thing().value; }
pass|top.h=#ifndef TOP_H\n#define TOP_H\n#include "middle.h"\n#endif^^middle.h=#pragma once\n#include "thing.h"\ninline int middle() { return Thing().value; }
fail|top.h=#pragma once\n#include "middle.h"\n#include "thing.h"^^middle.h=#pragma once\ninline int middle() { return Thing().value; }
fail|top.h=// A comment first.\n#pragma once\n#include "middle.h"\nstruct Top {\n\tMiddle m;\n};^^middle.h=#pragma once\n#include "top.h"\nstruct Middle {};
fail|top.h=#ifndef TOP_H\n#define TOP_H\n#include "middle.h"\nstruct Top {\n\tMiddle m;\n};\n#endif^^middle.h=#pragma once\n#include "bottom.h"\n#include "top.h"\nstruct Middle {};^^bottom.h=#pragma once\n#include "thing.h"
fail|top.h=#ifndef TOP_H\n#define TOP_H\n#include "core/middle.h"\nstruct Top {\n\tMiddle m;\n};\n#endif^^middle.h=#pragma once\n#include "bottom.h"\nstruct Middle {};^^bottom.h=#pragma once\n#include "top.h"
fail|top.h=#pragma once\n#include "thing.h"\n#include "middle.h"^^middle.h=#pragma once\ninline int middle() { return Thing().value; }
fail|top.h=#ifndef __cplusplus\n#include "middle.h"\n#endif^^middle.h=#pragma once\ninline int middle() { return Thing().value; }
CASES
exit $failures
