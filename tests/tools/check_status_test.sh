#!/bin/sh
# check_status_test.sh TOOL: runs tools/check-status over a made-up STATUS.md,
# one case a line, and checks that it passes or fails as each case says. A
# case's text is one line of the file; "long N" stands for a line of N
# characters and "words N" for a file of N words.
set -eu
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
# expected result | the line (after a plain heading and one departure)
while IFS='|' read -r expect text; do
	{
		echo '# Status'
		echo '- A departure, pinned by `Suite.Name`.'
		case $text in
		"long "*) awk -v n="${text#long }" 'BEGIN { s = ""; while (length(s) < n) s = s "x"; print s }' ;;
		"words "*) awk -v n="${text#words }" 'BEGIN { for (i = 0; i < n - 8; i++) printf "w%s", (i % 20 == 19 ? "\n" : " "); print "" }' ;;
		*) printf '%s\n' "$text" ;;
		esac
	} >"$dir/STATUS.md"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for: $text"
		failures=$((failures + 1))
	fi
done <<CASES
pass|### Files, packs, codecs and images
pass|## Known faults
pass|- A line that names 30 December 2026 in its text, not in a heading.
fail|## Departures added on 28 December 2026
fail|## Departures added on the next day
fail|### Audio (third sitting)
fail|## Mended 30 December
fail|## Changes of December 30th
fail|## Notes from Dec 30
fail|## Notes of March 2027
fail|### 2026-12-30
fail|## Built 30/12/2026
pass|## Input, 32 buttons and 16 pads
pass|## Mayhem 3 ways
pass|long 600
fail|long 601
pass|words 8000
fail|words 8001
CASES
# The area files the index links: the same rules for each, a budget of their
# own, and every file linked. A case: expected result | the area file's line
# ("words N", "long N" as above) | how the index links it ("linked", "unlinked",
# or "dangling": linked, and a second link to a file that is not there).
while IFS='|' read -r expect text link; do
	rm -rf "$dir/status"
	mkdir -p "$dir/status"
	{
		echo '# Departures: Audio'
		case $text in
		"long "*) awk -v n="${text#long }" 'BEGIN { s = ""; while (length(s) < n) s = s "x"; print s }' ;;
		"words "*) awk -v n="${text#words }" 'BEGIN { for (i = 0; i < n - 3; i++) printf "w%s", (i % 20 == 19 ? "\n" : " "); print "" }' ;;
		*) printf '%s\n' "$text" ;;
		esac
	} >"$dir/status/audio.md"
	{
		echo '# Status'
		case $link in
		linked) echo '- [Audio](status/audio.md)' ;;
		dangling) echo '- [Audio](status/audio.md)'; echo '- [Video](status/video.md)' ;;
		esac
	} >"$dir/STATUS.md"
	if "$tool" "$dir" >/dev/null 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ]; then
		echo "expected $expect, got $got, for the area file line: $text ($link)"
		failures=$((failures + 1))
	fi
done <<CASES
pass|- A departure, pinned by Suite.Name.|linked
fail|- A departure, pinned by Suite.Name.|unlinked
fail|- A departure, pinned by Suite.Name.|dangling
fail|## Mended 30 December|linked
pass|long 600|linked
fail|long 601|linked
pass|words 3000|linked
fail|words 3001|linked
CASES
exit $failures
