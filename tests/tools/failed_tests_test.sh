#!/bin/sh
# failed_tests_test.sh TOOL: runs ctest over made-up entries (a brief
# output's two failed cases, a crash, a pass, a child's failed case in its
# parent's failure) and checks that tools/failed-tests names each failed
# entry and case with its first lines, and nothing of the passing entry.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/two_cases.sh" <<'ENTRY'
#!/bin/sh
echo "tests/core/a_test.cpp:12: Failure"
echo "Expected equality of these values:"
echo "[  FAILED  ] ASuite.ACase (3 ms)"
echo "tests/core/a_test.cpp:40: Failure"
echo "Value of: joined"
echo "[  FAILED  ] ASuite.BCase (5 ms)"
echo "[  FAILED  ] 2 tests, listed below:"
echo "[  FAILED  ] ASuite.ACase"
echo "[  FAILED  ] ASuite.BCase"
exit 1
ENTRY
cat >"$dir/table_row.sh" <<'ENTRY'
#!/bin/sh
echo "tests/core/io/c_test.cpp:181: Skipped"
echo "no small disk here"
echo "tests/core/io/c_test.cpp:640: Failure"
echo "Value of: bound()"
echo "[  FAILED  ] Saves/ReadOnly.IsKept/Binary, where GetParam() = 32-byte object <9D-F0> (2 ms)"
echo "[  FAILED  ] 1 test, listed below:"
echo "[  FAILED  ] Saves/ReadOnly.IsKept/Binary, where GetParam() = 32-byte object <9D-F0>"
exit 1
ENTRY
cat >"$dir/crash.sh" <<'ENTRY'
#!/bin/sh
echo "==1==ERROR: AddressSanitizer: heap-use-after-free"
kill -ABRT $$
ENTRY
cat >"$dir/nested.sh" <<'ENTRY'
#!/bin/sh
echo "tests/b_test.cpp:90: Failure"
echo "the child failed"
echo "[ RUN      ] Inner.Row"
echo "tests/b_test.cpp:20: Failure"
echo "the newcomer never got in"
echo "[  FAILED  ] Inner.Row (1000 ms)"
echo "[  FAILED  ] Outer.RunsTheChild (1800 ms)"
exit 1
ENTRY
chmod +x "$dir"/*.sh
cat >"$dir/CTestTestfile.cmake" <<ENTRIES
add_test(core "$dir/two_cases.sh")
add_test(crashes "$dir/crash.sh")
add_test(passes "/bin/true")
add_test(modules "$dir/nested.sh")
add_test(scene "$dir/table_row.sh")
ENTRIES
(cd "$dir" && ctest >/dev/null 2>&1) || true
out=$("$tool" "$dir")
failures=0
for expected in "failed entries (4): core crashes modules scene" "  Saves/ReadOnly.IsKept/Binary" "c_test.cpp:640: Failure" "  ASuite.ACase" "tests/core/a_test.cpp:12: Failure" "  ASuite.BCase" "Value of: joined" \
	"crashes: " "heap-use-after-free" "  Inner.Row" "the newcomer never got in" "  Outer.RunsTheChild" "the child failed"; do
	if ! printf '%s\n' "$out" | grep -qF -- "$expected"; then
		echo "failed-tests did not say: $expected"
		failures=$((failures + 1))
	fi
done
if printf '%s\n' "$out" | grep -q "passes"; then
	echo "failed-tests named the entry that passed"
	failures=$((failures + 1))
fi
if printf '%s\n' "$out" | grep -q "no small disk here"; then
	echo "failed-tests showed a skipped case's message as a failure's"
	failures=$((failures + 1))
fi
# After a run that passed, it says nothing.
(cd "$dir" && ctest -R passes >/dev/null 2>&1)
if [ -n "$("$tool" "$dir")" ]; then
	echo "failed-tests spoke after a run that passed"
	failures=$((failures + 1))
fi
[ $failures -eq 0 ] || printf '%s\n' "$out"
exit $failures
