#!/usr/bin/env python3
"""class_reference_test.py TOOL DUMP_TOOL: the reference check (tools/class-reference
--check) fails for each kind of drift between the code and docs/reference/: a
class, method, argument, property or signal added, removed or renamed in the
registry, an argument renamed in its declaration, and a line of purpose that is
missing, names what does not exist or sits in another area's file. One case a
row; the unchanged inputs pass."""

import copy
import json
import os
import shutil
import subprocess
import sys
import tempfile

tool, dump_tool = sys.argv[1], sys.argv[2]
root = os.path.dirname(os.path.dirname(os.path.abspath(tool)))
work = tempfile.mkdtemp(prefix="class-reference-test-")
failures = 0


def run(*args):
    result = subprocess.run([sys.executable, tool, "--check"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def expect(name, args, failing, text):
    global failures
    code, output = run(*args)
    if (code != 0) != failing or text not in output:
        failures += 1
        print("case %r: expected %s with %r; got exit %d:\n%s" % (name, "failure" if failing else "success", text, code, output[-2000:]))


def cls(dump, name):
    return next(c for c in dump["classes"] if c["name"] == name)


def mutated(name, change):
    d = copy.deepcopy(dump)
    change(d)
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(d, f)
    return ["--dump", path]


try:
    dump_path = os.path.join(work, "dump.json")
    code, output = run("--dump-tool", dump_tool, "--write-dump", dump_path)
    if code != 0:
        sys.exit("the committed reference differs from the code to begin with:\n" + output[-3000:])
    with open(dump_path) as f:
        dump = json.load(f)

    def add_argument(d):
        m = next(m for m in cls(d, "Node")["methods"] if m["name"] == "add_child")
        m["argument_count"] += 1
        m["defaults"].append("true")

    def rename_property(d):
        p = next(p for p in cls(d, "Node2D")["properties"] if p["name"] == "position")
        p["name"] = "place"

    def new_node_class(d):
        c = copy.deepcopy(cls(d, "Node2D"))
        c["name"] = "FreshNode2D"
        c["inherits"] = "Node2D"
        d["classes"].append(c)

    rows = [
        ("a class removed", lambda d: d["classes"].remove(cls(d, "Timer")), "classes/Timer.md"),
        ("a method renamed", lambda d: cls(d, "Node")["methods"][0].update(name="_get_import_path2"), "classes/Node.md"),
        ("an argument added", add_argument, "classes/Node.md"),
        ("a property renamed", rename_property, "classes/Node2D.md"),
        ("a signal removed", lambda d: cls(d, "Timer")["signals"].clear(), "classes/Timer.md"),
        ("a setting's default changed", lambda d: d["settings"][0].update(default='"x"'), "project-settings.md"),
        ("a node class without its line", new_node_class, "the node class FreshNode2D has no line of purpose"),
    ]
    expect("the code as it is", ["--dump", dump_path], False, "")
    for name, change, text in rows:
        expect(name, mutated(name.replace(" ", "_"), change), True, text)

    # An argument renamed where the method is declared.
    copy_root = os.path.join(work, "src")
    for top in ("core", "servers", "drivers", "scene", "modules", "main", "platform"):
        shutil.copytree(os.path.join(root, top), os.path.join(copy_root, top))
    header = os.path.join(copy_root, "scene", "main", "node.h")
    with open(header) as f:
        text = f.read()
    with open(header, "w") as f:
        f.write(text.replace("void add_child(Node *p_child,", "void add_child(Node *p_kid,"))
    expect("an argument renamed", ["--dump", dump_path, "--source-root", copy_root], True, "classes/Node.md")

    # The hand-written lines and the list still to write, each a folder of
    # one file per area: a copy of each, with one fault added.
    lines_dir = os.path.join(root, "tools", "class_reference", "descriptions")
    waiting_dir = os.path.join(root, "tools", "class_reference", "undescribed")

    def folder_with(name, source, changes):
        """A copy of the folder with text added to files; a value that is a
        function takes the files' texts and gives them back changed."""
        path = os.path.join(work, name)
        shutil.copytree(source, path)
        if callable(changes):
            texts = {}
            for filename in os.listdir(path):
                with open(os.path.join(path, filename)) as f:
                    texts[filename] = f.read()
            changes = changes(texts)
            for filename in os.listdir(path):
                os.remove(os.path.join(path, filename))
            for filename, text in changes.items():
                with open(os.path.join(path, filename), "w") as f:
                    f.write(text)
            return path
        for filename, text in changes.items():
            with open(os.path.join(path, filename), "a") as f:
                f.write("\n" + text + "\n")
        return path

    def move_first_line(source, target):
        """Moves the first class's line of one area's file to another's."""
        def change(texts):
            line = next(l for l in texts[source].split("\n") if l[:1].isupper() and "." not in l.split(":")[0])
            texts[source] = texts[source].replace(line + "\n", "", 1)
            texts[target] += "\n" + line + "\n"
            return texts
        return change

    with open(os.path.join(lines_dir, "builtins.txt")) as f:
        sin_line = next(line for line in f if line.startswith("@sin("))
    line_rows = [
        ("a line for a missing member", {"core.txt": "Node.no_such_member: nothing."}, "Node has no method, property or signal no_such_member"),
        ("a line for a missing class", {"core.txt": "NoSuchClass: nothing."}, "NoSuchClass is no class"),
        ("a line for a missing kind of member", {"core.txt": "Node.add_child[signal]: nothing."}, "Node has no signal add_child"),
        ("a callback the engine never calls", {"core.txt": "Node._redy() -> void: nothing."}, "the engine calls no _redy"),
        ("a keyword that is none", {"builtins.txt": "%forever: nothing."}, "forever is no keyword"),
        ("a setting the engine lacks", {"settings.txt": "$display/window/size/widht: nothing."}, "the engine defines no setting display/window/size/widht"),
        ("a line in another area's file", move_first_line("2d.txt", "gui.txt"), "belongs in the 2D area's file, "),
        ("a callback of the engine's table without its line", lambda texts: dict(texts, **{"core.txt": "\n".join(
            l for l in texts["core.txt"].split("\n") if not l.startswith("Node._ready("))}),
         "the engine calls _ready on scripts extending Node"),
        ("a key with two lines", {"core.txt": sin_line.strip()}, "@sin has a line already, in "),
        ("a file that is no area's", {"sound.txt": "# nothing yet"}, "sound.txt is no area's file"),
    ]
    for name, changes, text in line_rows:
        expect(name, ["--dump", dump_path, "--descriptions", folder_with(name.replace(" ", "_"), lines_dir, changes)], True, text)
    waiting_rows = [
        ("a class listed as waiting that needs no line", {"core.txt": "NoSuchNode"}, "NoSuchNode has its line now (or is gone, or needs none)"),
        ("a class listed in another area's file", {"gui.txt": "Input"}, "Input is in the core area; list it in "),
    ]
    for name, changes, text in waiting_rows:
        expect(name, ["--dump", dump_path, "--undescribed", folder_with(name.replace(" ", "_"), waiting_dir, changes)], True, text)
finally:
    shutil.rmtree(work)

if failures:
    sys.exit("%d case(s) failed" % failures)
