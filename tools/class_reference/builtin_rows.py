"""Argument names of the built-in value types' methods and of the script
language's built-in functions, read from the tables the engine registers
them from (the registry keeps neither)."""

import os
import re

_ROW = re.compile(r'^\s*\{\s*"(\w+)"\s*,\s*_call_\w+\s*,\s*Variant::\w+\s*,\s*(?:true|false)\s*,\s*(?:true|false)\s*,\s*\{(.*)$')
_ROW_ARG = re.compile(r'\{\s*"(\w+)"\s*,\s*Variant::\w+\s*\}')
_TABLE = re.compile(r"MethodRow\s+(\w+)\[\]\s*=\s*\{")
# A macro of rows several tables share (a pool type's common methods):
# `#define NAME(params) \` and its rows, an argument named by a parameter.
_ROWS_MACRO = re.compile(r"^#define\s+(\w+)\(([^)]*)\)\s*\\$")
_MACRO_ROW = re.compile(r'^\s*\{\s*"(\w+)"\s*,\s*_call_[\w<>]+\s*,\s*Variant::\w+\s*,\s*(?:true|false)\s*,\s*(?:true|false)\s*,\s*\{(.*)$')
_MACRO_ARG = re.compile(r'\{\s*("\w+"|\w+)\s*,\s*[\w:]+\s*\}')
_MACRO_USE = re.compile(r"^\s*(\w+)\((.*)\)\s*,?\s*$")
_REGISTER = re.compile(r"register_rows\(\s*Variant::(\w+)\s*,\s*(\w+)\s*,")


def variant_type_ids(root):
    """The Variant::Type enumerators in order (NIL, BOOL, ...)."""
    with open(os.path.join(root, "core", "variant.h"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"enum Type\s*:\s*int32_t\s*\{(.*?)\}", text, re.S).group(1)
    return [item.strip() for item in body.split(",") if item.strip() and item.strip() != "VARIANT_MAX"]


def method_argument_names(root):
    """{(type enumerator, method): [argument names]} from the method rows."""
    names = {}
    core = os.path.join(root, "core")
    for filename in sorted(os.listdir(core)):
        if not (filename.startswith("variant_call") and filename.endswith(".cpp")):
            continue
        with open(os.path.join(core, filename), encoding="utf-8") as f:
            lines = f.read().split("\n")
        tables = {}
        current = None
        macros = {}  # name -> (parameters, [(method, [argument name or parameter])])
        macro = None
        for line in lines:
            m = _ROWS_MACRO.match(line)
            if m:
                macro = macros.setdefault(m.group(1), ([x.strip() for x in m.group(2).split(",")], []))
                continue
            if macro is not None:
                m = _MACRO_ROW.match(line)
                if m:
                    macro[1].append((m.group(1), _MACRO_ARG.findall(m.group(2))))
                if not line.rstrip().endswith("\\"):
                    macro = None
                continue
            m = _MACRO_USE.match(line)
            if m and current is not None and m.group(1) in macros:
                params, rows = macros[m.group(1)]
                values = dict(zip(params, [x.strip() for x in m.group(2).split(",")]))
                for method, args in rows:
                    current[method] = [values.get(a, a).strip('"') for a in args]
                continue
            m = _TABLE.search(line)
            if m:
                current = tables.setdefault(m.group(1), {})
                continue
            if current is not None and line.startswith("};"):
                current = None
                continue
            m = _ROW.match(line)
            if m and current is not None:
                # The defaults' braces come after the arguments' closing one.
                args_text = m.group(2)
                current[m.group(1)] = _ROW_ARG.findall(args_text)
        for line in lines:
            m = _REGISTER.search(line)
            if m and m.group(2) in tables:
                for method, args in tables[m.group(2)].items():
                    names[(m.group(1), method)] = args
    return names


def function_argument_ranges(root):
    """{built-in function name: (least, most or -1)} from the script
    language's function tables, in their shared order."""
    path = os.path.join(root, "modules", "rovozazu", "rovozazu_functions.cpp")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    names_text = re.search(r"_names\[ROVozazuFunctions::FUNC_MAX\]\s*=\s*\{(.*?)\};", text, re.S).group(1)
    names = re.findall(r'"(\w+)"', names_text)
    ranges_text = re.search(r"_arg_ranges\[ROVozazuFunctions::FUNC_MAX\]\s*=\s*\{(.*?)\n\};", text, re.S).group(1)
    ranges_text = re.sub(r"//[^\n]*", "", ranges_text)
    ranges = [(int(a), int(b)) for a, b in re.findall(r"\{\s*(-?\d+)\s*,\s*(-?\d+)\s*\}", ranges_text)]
    if len(names) != len(ranges):
        raise SystemExit("class-reference: %s: %d built-in names but %d argument ranges" % (path, len(names), len(ranges)))
    return dict(zip(names, ranges))
