#!/bin/sh
# check_doc_links_test.sh TOOL: runs tools/check-doc-links over a made-up
# source tree, one case a line, and checks that it passes or fails as each case
# says, and that a failure's report holds the case's words. The tree has a reference of four classes, a guide and one example whose
# README links what it uses; a case is a shell command that changes the tree.
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

make_tree() {
	rm -rf "$dir/src"
	mkdir -p "$dir/src/docs/reference/classes" "$dir/src/docs/examples/ex"
	cd "$dir/src"
	for class in Node Timer _OS InputEventKey Label; do
		printf '# %s\n' "$class" >"docs/reference/classes/$class.md"
	done
	printf '# Node\n\n### enum PauseMode\n' >docs/reference/classes/Node.md
	printf '# File\n' >docs/reference/classes/File.md
	printf '# _File\n\nScripts name this class `File`: see [File](File.md).\n' >docs/reference/classes/_File.md
	printf '# Global scope\n\n| Name | Class |\n|---|---|\n| `OS` | [_OS](classes/_OS.md) |\n' >docs/reference/global-scope.md
	printf '# Game\n\nSee [the guide](docs/first-game.md).\n' >README.md
	printf '# Guide\n\n## 1. Where `user://` is\n\nThe [example](examples/ex/README.md).\n' >docs/first-game.md
	printf 'config_version=4\n\n[input]\n\njump={\n"events": [ Object(InputEventKey,"scancode":32) ]\n}\n' >docs/examples/ex/project.tandu
	printf '[tu_scene load_steps=2 format=2]\n\n[ext_resource path="res://main.tu" type="Script" id=1]\n\n[node name="Main" type="Node"]\nscript = ExtResource( 1 )\n\n[node name="Wait" type="Timer" parent="."]\n' >docs/examples/ex/main.tscn
	printf 'extends Node\n\n# Label.new() is only a comment here.\nfunc _ready():\n\tprint("Label, OS: ", OS.get_name())\n' >docs/examples/ex/main.tu
	cat >docs/examples/ex/README.md <<'README'
# Ex

Of the guide's [section 1](../../first-game.md#1-where-user-is).

- [Node](../../reference/classes/Node.md) ([pausing](../../reference/classes/Node.md#enum-pausemode)),
  [Timer](../../reference/classes/Timer.md), [OS](../../reference/classes/_OS.md),
  [InputEventKey](../../reference/classes/InputEventKey.md)
README
}

# expected result | words the report holds | the change to the tree
while IFS='|' read -r expect words change; do
	make_tree
	sh -c "$change"
	if python3 "$tool" "$dir/src" >"$dir/out" 2>&1; then
		got=pass
	else
		got=fail
	fi
	if [ "$got" != "$expect" ] || { [ -n "$words" ] && ! grep -qF -- "$words" "$dir/out"; }; then
		echo "expected $expect, got $got, for: $change"
		cat "$dir/out"
		failures=$((failures + 1))
	fi
done <<'CASES'
pass||true
pass||echo 'A [site](https://example.org/x) and a [mail](mailto:a@b.c).' >>README.md
pass||printf '`[in code](nowhere.md)`\n\n```\n[fenced](nowhere.md)\n```\n' >>README.md
fail|README.md:4: the link docs/nowhere.md names no file|echo '[gone](docs/nowhere.md)' >>README.md
fail|docs/first-game.md:6: the link nowhere.md names no file|echo '[gone](nowhere.md)' >>docs/first-game.md
fail|the link ../../first-game.md#2-no-such-part names no heading of docs/first-game.md|echo '[part](../../first-game.md#2-no-such-part)' >>docs/examples/ex/README.md
fail|the link #no-such-heading names no heading of docs/first-game.md|echo '[part](#no-such-heading)' >>docs/first-game.md
pass||echo '[part](#1-where-user-is)' >>docs/first-game.md
fail|docs/examples/ex/README.md: missing|rm docs/examples/ex/README.md
fail|links no reference page for Timer (used in main.tscn)|sed -i '/Timer/d' docs/examples/ex/README.md
fail|links no reference page for _OS (used in main.tu)|sed -i 's/\[OS\](..\/..\/reference\/classes\/_OS.md)//' docs/examples/ex/README.md
fail|links no reference page for InputEventKey (used in project.tandu)|sed -i 's/classes\/InputEventKey.md/classes\/Node.md/' docs/examples/ex/README.md
fail|links no reference page for Label (used in main.tu)|printf '\tvar l = Label.new()\n' >>docs/examples/ex/main.tu
pass||printf '\tvar l = Label.new()\n' >>docs/examples/ex/main.tu && echo '[Label](../../reference/classes/Label.md)' >>docs/examples/ex/README.md
fail|links no reference page for Label (used in main.tscn)|printf '[sub_resource type="Label" id=1]\n' >>docs/examples/ex/main.tscn
pass||printf '[node name="Other" type="Unregistered" parent="."]\n' >>docs/examples/ex/main.tscn
fail|docs/reference/classes: not there|rm -r docs/reference/classes
fail|docs/first-game.md:6: the link reference/classes/_File.md reaches a page that only sends the reader on to File.md; link reference/classes/File.md|echo '[File](reference/classes/_File.md)' >>docs/first-game.md
fail|the link ../../reference/classes/_File.md#x reaches a page that only sends the reader on to File.md; link ../../reference/classes/File.md|echo '[File](../../reference/classes/_File.md#x)' >>docs/examples/ex/README.md
pass||echo '[File](reference/classes/File.md)' >>docs/first-game.md
pass||printf '# _File\n\nScripts name this class `File`: see [File](File.md), and more.\n' >docs/reference/classes/_File.md && echo '[File](reference/classes/_File.md)' >>docs/first-game.md
CASES

if [ "$failures" -ne 0 ]; then
	echo "$failures case(s) failed"
	exit 1
fi
echo "check-doc-links: all cases as expected"
