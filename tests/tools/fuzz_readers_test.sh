#!/bin/sh
# fuzz_readers_test.sh TOOLS_DIR: tools/fuzz-readers and tools/run-fuzz's
# reader check over a made-up fuzz build, whose one target prints the
# coverage libFuzzer would: its set-up for every input, the reader's first
# look for any input of a byte or more, going deeper into it and on to the
# layers' making only for an input that parses ("SEED..."). The reader
# named must be one the seeds reach deeper than inputs that read nothing;
# the check passes seeds that parse, and fails a set-up named as the
# reader, and seeds that read nothing.
set -eu
tools=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/tools" "$dir/tests/fuzz/targets" "$dir/tests/fuzz/corpus/layers" "$dir/build/fuzz"
cp "$tools/fuzz-readers" "$tools/run-fuzz" "$dir/tools/"
: >"$dir/tools/lsan-suppressions.txt"
printf '#include "scene/resources/layers.h"\n' >"$dir/tests/fuzz/targets/layers_fuzz.cpp"
cat >"$dir/build/fuzz/fuzz_layers" <<'TARGET'
#!/bin/sh
for arg; do inputs=$arg; done
echo "COVERED_FUNC: hits: 9 edges: 3/3 Layers::_get_class_namev() const scene/resources/layers.h:12"
first=0
parses=0
for f in "$inputs"/*; do
	[ -s "$f" ] && first=1
	case $(head -c 4 "$f") in SEED) parses=1 ;; esac
done
if [ $parses = 1 ]; then
	echo "COVERED_FUNC: hits: 4 edges: 30/40 LayersLoader::load(String const&) scene/resources/layers.cpp:30"
	echo "COVERED_FUNC: hits: 2 edges: 2/9 Layers::create(int, int) scene/resources/layers.cpp:80"
elif [ $first = 1 ]; then
	echo "COVERED_FUNC: hits: 4 edges: 5/40 LayersLoader::load(String const&) scene/resources/layers.cpp:30"
fi
echo "UNCOVERED_FUNC: hits: 0 edges: 0/5 Layers::other() scene/resources/layers.cpp:90"
TARGET
chmod +x "$dir/build/fuzz/fuzz_layers"
failures=0
printf 'SEED and layers' >"$dir/tests/fuzz/corpus/layers/seed"

python3 "$dir/tools/fuzz-readers" "$dir/build" >/dev/null
if ! grep -qF "layers LayersLoader::load(String const&)" "$dir/tests/fuzz/readers.txt"; then
	echo "fuzz-readers named, not the parsing: $(grep '^layers' "$dir/tests/fuzz/readers.txt")"
	failures=$((failures + 1))
fi

# expected result | the reader named | the seed's bytes
while IFS='|' read -r expect reader seed; do
	printf '%s\n' "layers $reader	scene/resources/layers.cpp" >"$dir/tests/fuzz/readers.txt"
	printf '%s' "$seed" >"$dir/tests/fuzz/corpus/layers/seed"
	if sh "$dir/tools/run-fuzz" --reaches "$dir/build" layers >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for the reader $reader and the seed \"$seed\""
		failures=$((failures + 1))
	fi
done <<CASES
pass|Layers::create(int, int)|SEED and layers
pass|LayersLoader::load(String const&)|SEED and layers
fail|Layers::create(int, int)|A
fail|LayersLoader::load(String const&)|A
fail|Layers::_get_class_namev() const|SEED and layers
fail|Layers::other()|SEED and layers
CASES

# With nothing of the reader's own past an input that reads nothing, it
# names none and fails.
printf 'A' >"$dir/tests/fuzz/corpus/layers/seed"
if python3 "$dir/tools/fuzz-readers" "$dir/build" >/dev/null; then
	echo "fuzz-readers named a reader for seeds that read nothing"
	failures=$((failures + 1))
fi
exit $failures
