#!/bin/sh
# check_kept_objects_test.sh TOOL: runs tools/check-kept-objects over a
# made-up source tree, one line per case, and checks that it passes or fails
# as each case says. Each case writes scene/a.h with a class B (an object
# class) and the given member lines (\t as in printf), and the list with
# the given line.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
# expected result | member lines | the list's line | what the case is
while IFS='|' read -r expect members list what; do
	rm -rf "$dir/scene" "$dir/core" "$dir/servers" "$dir/tools"
	mkdir -p "$dir/scene" "$dir/core" "$dir/servers" "$dir/tools"
	printf 'class B : public Object {\n\tTDCLASS(B, Object);\n};\nclass C : public B {\n\tTDCLASS(C, B);\n};\nstruct Plain {};\n' >"$dir/core/b.h"
	printf 'class A {\n%b\n};\n' "$members" >"$dir/scene/a.h"
	printf '%s\n' "$list" >"$dir/tools/kept-objects.txt"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for $what"
		failures=$((failures + 1))
	fi
done <<'CASES'
pass|\tint count = 0;||no object kept
fail|\tB *target = nullptr;||an object pointer, unlisted
fail|\tC *target;||a pointer to a class below Object, unlisted
fail|\tconst C *target = nullptr;||a pointer to a const object, unlisted
fail|\tVector<C *> targets;||a container of object pointers, unlisted
fail|\tMap<int, B *> targets;||a map to object pointers, unlisted
pass|\tB *target = nullptr;\n\tObjectID target_id = 0;||held by id
pass|\tB *target = nullptr;|scene/a.h target the parent, cleared when unparented|listed with why
fail|\tB *target = nullptr;|scene/a.h target|listed without why
fail|\tB *target = nullptr;\n\tObjectID target_id = 0;|scene/a.h target held|held by id and listed
fail|\tint count = 0;|scene/a.h target the parent|listed and no longer found
pass|\tPlain *plain = nullptr;||a pointer to a type that is no object
pass|\t\tB *local = nullptr;||a local in an inline body
pass|\tB *get_target() const;||a method returning an object
CASES
exit "$failures"
