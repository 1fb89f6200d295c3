#!/bin/sh
# stress_tests_test.sh TOOL: tools/stress-tests reads each case's result
# from a run's output: a child's case in its parent's failure, a table's
# row, a case that never ended, and gtest's closing list of the failed,
# which names them again and changes nothing.
set -eu
python3 - "$1" <<'CHECK'
import importlib.machinery
import importlib.util
import sys

loader = importlib.machinery.SourceFileLoader("stress_tests", sys.argv[1])
module_spec = importlib.util.spec_from_loader("stress_tests", loader)
tool = importlib.util.module_from_spec(module_spec)
loader.exec_module(tool)
output = """[ RUN      ] Outer.RunsInANetworkOfItsOwn
tests/a_test.cpp:20: Failure
the child failed
[ RUN      ] Inner.Row
tests/a_test.cpp:10: Failure
the socket lost 563
[  FAILED  ] Inner.Row (25266 ms)
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Inner.Row
[  FAILED  ] Outer.RunsInANetworkOfItsOwn (1800 ms)
[ RUN      ] Saves/Kept.IsKept/Binary
[       OK ] Saves/Kept.IsKept/Binary, where GetParam() = 32-byte object <9D-F0> (2 ms)
[ RUN      ] Hangs.Forever
waiting
"""
results = tool.parse_results(output)
failures = 0
expected = {"Inner.Row": False, "Outer.RunsInANetworkOfItsOwn": False, "Saves/Kept.IsKept/Binary": True, "Hangs.Forever": False}
for case, passed in expected.items():
    if case not in results or results[case][0] != passed:
        print("stress-tests read %s as %s, not %s" % (case, results.get(case), passed))
        failures += 1
if "the socket lost 563" not in tool.failure_summary(results.get("Inner.Row", (0, 0, []))[2], []):
    print("stress-tests lost the child case's failure lines: %s" % (results.get("Inner.Row"),))
    failures += 1
sys.exit(failures)
CHECK
