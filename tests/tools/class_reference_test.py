#!/usr/bin/env python3
"""class_reference_test.py TOOL DUMP_TOOL: the reference check (tools/class-reference
--check) fails for each kind of drift between the code and docs/reference/: a
class, method, argument, property or signal added, removed or renamed in the
registry, an argument renamed in its declaration, and a line of purpose that is
missing, names what does not exist or sits in another area's file. One case a
row; the unchanged inputs pass.

The cases run the tool in this process, one after another: the engine's
sources, the same for every case but those that name their own copy, are
read once for all of them."""

import contextlib
import copy
import io
import json
import os
import shutil
import sys
import tempfile
import traceback
import types

tool, dump_tool = sys.argv[1], sys.argv[2]
root = os.path.dirname(os.path.dirname(os.path.abspath(tool)))
work = tempfile.mkdtemp(prefix="class-reference-test-")
failures = 0


# The tool's file has no .py ending: run its text as a module of its own.
reference_tool = types.ModuleType("class_reference_tool")
reference_tool.__file__ = tool
sys.modules[reference_tool.__name__] = reference_tool
with open(tool, encoding="utf-8") as tool_file:
    exec(compile(tool_file.read(), tool, "exec"), reference_tool.__dict__)
# The checkout's sources read by the first case, for every later case.
source_indexes = {}


def run(*args):
    """The tool's exit status and output, as its command line gives them."""
    args = ["--check"] + list(args)
    output = io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
        try:
            # A case with its own copy of the sources, changed between
            # cases under one path, reads them afresh.
            code = reference_tool.main(args, None if "--source-root" in args else source_indexes)
        except SystemExit as e:
            if isinstance(e.code, int) or e.code is None:
                code = e.code or 0
            else:
                print(e.code)
                code = 1
        except Exception:
            traceback.print_exc()
            code = 1
    return code, output.getvalue()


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
        p = next(p for p in cls(d, "Timer")["properties"] if p["name"] == "one_shot")
        p["name"] = "once"
        cls(d, "Timer")["values"]["once"] = cls(d, "Timer")["values"].pop("one_shot")

    def new_node_class(d):
        c = copy.deepcopy(cls(d, "Node2D"))
        c["name"] = "FreshNode2D"
        c["inherits"] = "Node2D"
        d["classes"].append(c)

    def set_value(class_name, prop, text=None, type_name=None):
        def change(d):
            value = cls(d, class_name)["values"][prop]
            if text is not None:
                value["text"] = text
            if type_name is not None:
                value["type"] = type_name
        return change

    rows = [
        ("a default changed", set_value("Timer", "wait_time", text="2.0"), "classes/Timer.md"),
        ("an inherited default changed", set_value("ProgressBar", "min_value", text="5.0"), "classes/ProgressBar.md"),
        ("a singleton's default changed", set_value("_Engine", "iterations_per_second", text="30"), "classes/Engine.md"),
        ("a handed-out object's default changed", set_value("TreeItem", "collapsed", text="true"), "classes/TreeItem.md"),
        ("a base's default changed in what is made from it", lambda d: [set_value(n, "step", text="2.0")(d) for n in ("SpinBox", "TextureProgress")],
         "classes/Range.md"),
        ("the type a property reads as changed", set_value("Area2D", "priority", text="0", type_name="int"), "classes/Area2D.md"),
        ("a default theme's colour changed", lambda d: d["default_theme"]["Button"]["color"].update(font_color="Color( 1, 0, 0, 1 )"), "classes/Button.md"),
        ("a default theme's item removed", lambda d: d["default_theme"]["HBoxContainer"]["constant"].clear(), "classes/HBoxContainer.md"),
        ("a class removed", lambda d: d["classes"].remove(cls(d, "Timer")), "classes/Timer.md"),
        ("a method renamed", lambda d: cls(d, "Node")["methods"][0].update(name="_get_import_path2"), "classes/Node.md"),
        ("an argument added", add_argument, "classes/Node.md"),
        ("a property renamed", rename_property, "classes/Timer.md"),
        ("a signal removed", lambda d: cls(d, "Timer")["signals"].clear(), "classes/Timer.md"),
        ("a setting's default changed", lambda d: d["settings"][0].update(default='"x"'), "project-settings.md"),
        ("a node class without its line", new_node_class, "the node class FreshNode2D has no line of purpose"),
        ("a theme item read without a default left out of the engine's table",
         lambda d: d["theme_reads_without_default"].remove({"type": "Button", "kind": "icon", "name": "icon"}),
         'Button reads the icon "icon", which the default theme has no value for; add it to scene/gui/control_theme_reads.cpp'),
        ("a row of the engine's table that no class reads",
         lambda d: d["theme_reads_without_default"].append({"type": "Label", "kind": "color", "name": "nothing_reads"}),
         'Label reads no color "nothing_reads" without a default; drop the row'),
    ]
    expect("the code as it is", ["--dump", dump_path], False, "")
    for name, change, text in rows:
        expect(name, mutated(name.replace(" ", "_"), change), True, text)
    # The window's size is the screen's the dump ran on, turned in the
    # landscape orientations: another screen gives the same pages.
    expect("the window of another screen", mutated("window_of_another_screen", set_value("_OS", "window_size", text="Vector2( 1024, 768 )")), False, "")

    # What the pages say of the defaults and the types, read back against
    # the dump: every property row of every class page has its default, and
    # its type is the one reading it gives (or says what reading gives where
    # the registration says otherwise).
    pages_dir = os.path.join(root, "docs", "reference", "classes")
    builtin_types = {t["name"] for t in dump["builtin_types"]}

    def page(name):
        with open(os.path.join(pages_dir, name + ".md"), encoding="utf-8") as f:
            return f.read()

    def property_rows(text):
        """{name: (type cell, default cell)} of a page's properties table."""
        rows = {}
        section = text.split("\n## Properties\n", 1)[1].split("\n## ", 1)[0] if "\n## Properties\n" in text else ""
        for line in section.split("\n"):
            if line.startswith("| `"):
                cells = [c.strip() for c in line.strip("|").split(" | ")]
                rows[cells[0].strip("`")] = (cells[1], cells[2])
        return rows

    def cell_type(cell):
        """The value type a type cell names: a class's name stands for an object."""
        import re
        m = re.match(r"^\[?(\w+)", cell)
        first = m.group(1) if m else ""
        return first if first in builtin_types | {"bool", "int", "float", "Variant"} else "Object"

    shown = {c["name"]: (c["name"][1:] if c["name"].startswith("_") and not any(x["name"] == c["name"][1:] for x in dump["classes"]) else c["name"]) for c in dump["classes"]}
    for c in dump["classes"]:
        path = os.path.join(pages_dir, shown[c["name"]] + ".md")
        if not os.path.exists(path):
            continue
        rows_here = property_rows(page(shown[c["name"]]))
        for p in c["properties"]:
            if p["name"] not in rows_here:
                continue
            type_cell, default_cell = rows_here[p["name"]]
            if not default_cell:
                failures += 1
                print("%s.%s: the page gives no default" % (shown[c["name"]], p["name"]))
            value = c.get("values", {}).get(p["name"])
            if not value:
                continue
            reads = value["type"]
            agrees = cell_type(type_cell) == reads or (reads == "Nil" and cell_type(type_cell) in ("Object", "Variant")) or cell_type(type_cell) == "Variant"
            if not agrees and "(reads as %s)" % reads not in type_cell and "(reads as [%s]" % reads not in type_cell:
                failures += 1
                print("%s.%s: the page types it %s; reading it gives %s" % (shown[c["name"]], p["name"], type_cell, reads))

    page_rows = [
        ("a base not made directly", "Range", "| `max_value` | float | `100.0` |"),
        ("a derived class starting an inherited property otherwise", "ProgressBar", "`step` = `0.01` (Range: `1.0`)"),
        ("a button's base", "Button", "- From [BaseButton](BaseButton.md): `disabled` = `false`"),
        ("a light's base", "DirectionalLight", "- From [Light](Light.md): `light_color` = `Color( 1, 1, 1, 1 )`"),
        ("a 3D sprite's base", "Sprite3D", "- From [SpriteBase3D](SpriteBase3D.md): `centered` = `true`"),
        ("a control's drawing base", "Button", "- From [CanvasItem](CanvasItem.md): `visible` = `true`"),
        ("a singleton", "OS", "| `exit_code` | int | `0` |"),
        ("an object the engine hands out", "TreeItem", "`Tree.create_item()`"),
        ("an int property whose getter gives a float", "Area2D", "| `priority` | int (reads as float) | `0.0` |"),
        ("a bool property whose getter gives an int", "TextEdit", "| `hiding_enabled` | bool (reads as int) | `0` |"),
    ]
    page_rows += [
        ("a style box by its class", "Button", "| stylebox | `normal` | [StyleBoxTexture](StyleBoxTexture.md) |"),
        ("a colour as text", "Button", "| color | `font_color` | `Color( "),
        ("a constant as a number", "Button", "| constant | `hseparation` | `2` |"),
        ("a font by its class", "Label", "| font | `font` | [BitmapFont](BitmapFont.md) |"),
        ("an icon by its class", "WindowDialog", "| icon | `close` | [ImageTexture](ImageTexture.md) |"),
        ("an item read under another type", "AcceptDialog", "| constant | `margin` (of `Dialogs`) | `8` |"),
        ("an item read that the default theme lacks", "Button", "| stylebox | `hover_pressed` | none: "),
        ("a base read under each made class", "ScrollBar", "see those of [HScrollBar](HScrollBar.md), [VScrollBar](VScrollBar.md)"),
    ]
    # Argument names say what the method takes.
    page_rows += [
        ("a slide's index", "KinematicBody2D", "- **get_slide_collision**(index: int)"),
        ("a slide's index in 3D", "KinematicBody", "- **get_slide_collision**(index: int)"),
        ("a gradient stop's index", "Gradient", "- **get_color**(index: int)"),
        ("a gradient stop's index and offset", "Gradient", "- **set_offset**(index: int, offset: float)"),
        ("an alert's text", "OS", "- **alert**(text: [String](String.md)"),
        ("a key code", "OS", "- **is_scancode_unicode**(code: int)"),
        ("the value sent", "PacketPeer", "- **put_var**(var: Variant"),
        ("the object asked about", "Script", "- **instance_has**(object: [Object](Object.md))"),
        ("a property's name", "Object", "- **set**(property: [String](String.md), value: Variant)"),
        ("a canvas's instance id", "Physics2DDirectSpaceState", "canvas_instance_id: int"),
        ("an area", "Physics2DServer", "- **area_get_param**(area: [RID](RID.md),"),
        ("a frame's step", "MainLoop", "- **idle**(delta: float)"),
        ("a pool array's new size", "PoolIntArray", "- **resize**(size: int) → void"),
        ("a triangle's point", "Geometry", "- **point_is_inside_triangle**(point: [Vector2](Vector2.md), a:"),
    ]
    # Every item the default theme holds for a class is on that class's page.
    for type_name, kinds in dump["default_theme"].items():
        if not os.path.exists(os.path.join(pages_dir, type_name + ".md")):
            continue
        text = page(type_name)
        for kind, items in kinds.items():
            for item in items:
                if "| %s | `%s` |" % (kind, item) not in text:
                    failures += 1
                    print("classes/%s.md lacks the default theme's %s %s" % (type_name, kind, item))
    for name, class_name, text in page_rows:
        if text not in page(class_name):
            failures += 1
            print("case %r: classes/%s.md lacks %r" % (name, class_name, text))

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
    with open(header, "w") as f:
        f.write(text)
    # A theme item a control's code reads, added there.
    label = os.path.join(copy_root, "scene", "gui", "label.cpp")
    with open(label) as f:
        label_text = f.read()
    with open(label, "w") as f:
        f.write(label_text.replace('get_font("font")', 'get_font("font"); get_color("font_color_glow")', 1))
    expect("a theme item read in the code", ["--dump", dump_path, "--source-root", copy_root], True, "classes/Label.md")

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
        ("a section in a member's line", lambda texts: dict(texts, **{"core.txt": "\n".join(
            l + ("\n    ## Waiting\n    More." if l.startswith("Thread.is_active:") else "") for l in texts["core.txt"].split("\n"))}),
         "a section (## Title) goes only in a class's line"),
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
