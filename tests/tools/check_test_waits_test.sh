#!/bin/sh
# check_test_waits_test.sh TOOL: runs tools/check-test-waits over a made-up
# test tree, one line per case, and checks that it passes or fails as each
# case says.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tests/core"
failures=0
# expected result | a line of a test
while IFS='|' read -r expect text; do
	printf '%s\n' "$text" >"$dir/tests/core/a_test.cpp"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for a test that says: $text"
		failures=$((failures + 1))
	fi
done <<CASES
fail|	worker.join();
fail|	threads[i]->join();
fail|	Thread::wait_to_finish(thread);
fail|	EXPECT_EQ(int64_t(thread->wait_to_finish()), 42);
fail|	started->wait();
fail|	ASSERT_EQ(waitpid(pid, &status, 0), pid);
fail|	cv.wait(lock, [&] { return done; });
pass|	WITHIN_DEADLINE(worker.join());
pass|	EXPECT_EQ(int64_t(WITHIN_DEADLINE(thread->wait_to_finish())), 42);
pass|	WITHIN_DEADLINE_SEC(5, Thread::wait_to_finish(thread));
pass|	cv.wait_for(lock, std::chrono::seconds(1));
pass|	"\tt.wait_to_finish()\n"
pass|	// Then t.join() ends it.
CASES
exit $failures
