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
# The same for waits of several lines (printf's escapes: \n a new line,
# \t a tab): a loop counted to a fixed number of rounds beside a
# condition, whose rounds sleep, yield or poll, is a wait bounded by the
# machine's speed.
while IFS='|' read -r expect text; do
	printf '%b\n' "$text" >"$dir/tests/core/a_test.cpp"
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
fail|for (int i = 0; i < 500 && !done; i++) {\n\tusleep(1000);\n}
fail|for (int i = 0; i < 5000 && c->get_status() == S; i++) {\n\tc->poll();\n}
fail|\tfor (int k = 0; k < 200 && server->received() < sent; k++) {\n\t\tserver->poll();\n\t\tclient.poll();\n\t}
fail|for (int spin = 0; spin < 100000 && emitted == seen; spin++)\n\tstd::this_thread::yield();
fail|for (int w = 0; w < 10000 && ready == 0; w += 50) {\n\tready = ::poll(&pfd, 1, 50);\n}
fail|for (int i = 0; i < 2000 && !playing; i++) {\n\tif (!playing) {\n\t\tstd::this_thread::sleep_for(std::chrono::milliseconds(10));\n\t}\n}
pass|for (tandu_test::PollDeadline deadline(5000); deadline.running() && !done;) {\n\tusleep(1000);\n}
pass|for (int i = 0; i < 500 && !done; i++) {\n\tstep();\n}
pass|for (int attempt = 0; attempt < 5 && !found; attempt++) {\n\tusleep(1000);\n}
pass|for (int i = 0; i < 500 && !done; i++) {\n\tstep();\n}\nusleep(1000);
pass|for (int i = 0; i < count && !stop; i++) {\n\tsend_one();\n\tstd::this_thread::sleep_until(due);\n}
pass|run("for (int i = 0; i < 500 && x; i++) { usleep(1); }");
pass|// for (int i = 0; i < 500 && !done; i++) { usleep(1000); }
CASES
exit $failures
