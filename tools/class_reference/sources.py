"""The binding declarations read from the engine's sources: for each method a
class binds (ClassDB::bind_method("name", &Class::member, ...), or a binding
helper of that form: DirectStateQueryBind::bind_query), the argument
names and C++ types of the member's declaration and its result type. The
class registry keeps none of these; the reference takes them from here."""

import os
import re

SOURCE_DIRS = ("core", "servers", "drivers", "scene", "modules", "main", "platform")

_CLASS = re.compile(r"\b(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::\s*([^{;()]*))?\{")
_BIND = re.compile(r'(?:ClassDB::bind_method|DirectStateQueryBind::bind_query)\(\s*"(\w+)"\s*,\s*(?:static_cast<(.*?)>\s*\(\s*)?&(\w+)::(\w+)')
_VARARG_BIND = re.compile(r'ClassDB::bind_vararg_method\(\s*\w+\s*,\s*"(\w+)"\s*,\s*&(\w+)::(\w+)')
_CALL = re.compile(r"(?<![\w.>:~])([A-Za-z_]\w*)\s*\(")
_TDCLASS = re.compile(r"\bTDCLASS\(\s*(\w+)")
_CALLED_NAME = re.compile(r'"([A-Za-z_]\w*)"|\(([A-Za-z_]\w*)\)')
_SPECIFIERS = re.compile(r"^(?:(?:public|protected|private)\s*:\s*)+")
_DECL_WORDS = {"virtual", "static", "inline", "_FORCE_INLINE_", "_ALWAYS_INLINE_", "explicit", "friend", "constexpr", "typename"}


def _strip_comments(text):
    # Strings first stay as they are: a "//" inside one is no comment.
    out = []
    pos = 0
    pattern = re.compile(r"'(?:\\.|[^'\\\n])'|" + r'"(?:\\.|[^"\\\n])*"|//[^\n]*|/\*.*?\*/', re.S)
    for m in pattern.finditer(text):
        out.append(text[pos:m.start()])
        token = m.group(0)
        if token[0] in "\"'":
            out.append(token)
        else:
            out.append("\n" * token.count("\n"))
        pos = m.end()
    out.append(text[pos:])
    return "".join(out)


_BRACKETS = {"{": re.compile(r"[{}]"), "(": re.compile(r"[()]")}


def _match_close(text, start, open_char, close_char):
    """The index of the bracket closing the one at start, or -1."""
    depth = 0
    for m in _BRACKETS[open_char].finditer(text, start):
        depth += 1 if m.group(0) == open_char else -1
        if depth == 0:
            return m.start()
    return -1


def _top_level(body):
    """The class body with every nested brace block emptied, so that only
    the class's own declarations remain."""
    out = []
    depth = 0
    pos = 0
    for m in _BRACKETS["{"].finditer(body):
        if m.group(0) == "{":
            if depth == 0:
                out.append(body[pos:m.end()])
            depth += 1
        else:
            depth -= 1
            if depth == 0:
                pos = m.start()
    if depth == 0:
        out.append(body[pos:])
    return "".join(out)


def split_top(text, sep=","):
    """Splits at separators outside brackets, template angles and quotes."""
    parts = []
    depth = 0
    quote = None
    current = []
    for i, c in enumerate(text):
        if quote:
            if c == quote and text[i - 1] != "\\":
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == sep and depth == 0:
            parts.append("".join(current))
            current = []
            continue
        current.append(c)
    if "".join(current).strip():
        parts.append("".join(current))
    return parts


# Parameter lists some declarations spell through a macro.
_PARAMETER_MACROS = {
    "VARIANT_ARG_LIST": "const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant()",
}


def parse_parameter(text):
    """(C++ type, name) of one parameter; the name is empty when none is given."""
    text = split_top(text, "=")[0].strip() if "=" in text else text.strip()
    m = re.match(r"^(.*?[\s*&>])\s*([A-Za-z_]\w*)\s*(\[\s*\w*\s*\])?$", text)
    if m and m.group(1).strip() not in ("", "const", "unsigned", "signed", "struct", "class") and m.group(2) not in ("const", "int", "float", "double", "bool", "char"):
        return m.group(1).strip(), m.group(2)
    return text, ""


_ENUM = re.compile(r"\benum\s+(?:class\s+)?(\w+)?\s*(?::\s*\w+\s*)?\{([^{}]*)\}")


def _enums(body):
    """Each constant of a named enum declared in a class body, to its enum."""
    result = {}
    for m in _ENUM.finditer(body):
        if not m.group(1):
            continue
        for item in m.group(2).split(","):
            item = item.split("=")[0].strip()
            if re.match(r"^[A-Za-z_]\w*$", item):
                result[item] = m.group(1)
    return result


# The script language's table of the callbacks the engine calls on scripts,
# by the class that calls them.
CALLBACK_TABLE = os.path.join("modules", "rovozazu", "rovozazu_callback_names.cpp")


def _engine_callbacks(root):
    """[(class, callback name)] of the callback table; empty without one."""
    path = os.path.join(root, CALLBACK_TABLE)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = _strip_comments(f.read())
    table = re.search(r"ENGINE_CALLBACKS\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
    return re.findall(r'\{\s*"(\w+)"\s*,\s*"(\w+)"\s*\}', table.group(1)) if table else []


_THEME_READ = re.compile(r"\b(?:get|has)_(color|constant|font|stylebox|icon)\s*\(")
_LITERAL = re.compile(r'"(\w+)"')
# A function defined at the start of a line, `Type Class::name(...)`: the
# theme reads below it up to the next are that class's.
_DEFINITION = re.compile(r"^[A-Za-z_][\w:<>,\s*&]*?\b([A-Za-z_]\w*)::~?[A-Za-z_]\w*\s*\(", re.M)


def _theme_reads(text):
    """[(class, kind, item name, theme type or None)] of the theme items the
    functions of a source file read by a literal name: `get_color("font_color")`
    reads the control's own type (None), `get_icon("close", "Dialogs")` a named
    one; a name chosen by a ternary gives each of its literals."""
    reads = []
    definitions = [(m.start(), m.group(1)) for m in _DEFINITION.finditer(text)]
    for m in _THEME_READ.finditer(text):
        close = _match_close(text, m.end() - 1, "(", ")")
        if close < 0:
            continue
        args = split_top(text[m.end():close])
        if not args:
            continue
        owner = None
        for start, cls in definitions:
            if start > m.start():
                break
            owner = cls
        if owner is None:
            continue
        type_name = None
        if len(args) > 1:
            typed = re.match(r'^\s*"(\w+)"\s*$', args[1])
            if not typed:
                continue
            type_name = typed.group(1)
        for name in _LITERAL.findall(args[0]):
            reads.append((owner, m.group(1), name, type_name))
    return reads


class Declaration:
    def __init__(self, result, parameters, is_const):
        self.result = result
        self.parameters = parameters  # [(type, name)]
        self.is_const = is_const


class SourceIndex:
    def __init__(self, root):
        self.root = root
        self.classes = {}  # name -> (path, bases, top-level body)
        self.bindings = {}  # (class, script name) -> (member, cast signature or None)
        self.vararg_bindings = {}
        self._declarations = {}
        self._rank = {}
        self._macro_bindings = None
        self.enums = {}  # class -> {constant name: enum name}
        # Names the engine spells as a text or a table entry ("_ready",
        # _scs_create(_ready)): the script callbacks it calls are among them.
        self.called_names = set()
        self.engine_callbacks = _engine_callbacks(root)
        # class -> {(kind, item name, theme type or None)} its code reads.
        self.theme_reads = {}
        for top in SOURCE_DIRS:
            for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
                dirnames.sort()
                for filename in sorted(filenames):
                    if filename.endswith((".h", ".cpp", ".inc")):
                        self._read(os.path.join(dirpath, filename))

    def _read(self, path):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = _strip_comments(f.read())
        rel = os.path.relpath(path, self.root)
        for m in _CALLED_NAME.finditer(text):
            self.called_names.add(m.group(1) or m.group(2))
        for m in _CLASS.finditer(text):
            name = m.group(1)
            bases = []
            if m.group(2):
                for base in split_top(m.group(2)):
                    base = re.sub(r"\b(public|protected|private|virtual)\b", "", base).strip()
                    if base:
                        bases.append(base)
            brace = m.end() - 1
            close = _match_close(text, brace, "{", "}")
            if close < 0:
                continue
            full_body = text[brace + 1:close]
            body = _top_level(full_body)
            # A nested record may share an engine class's name (Tree's
            # Button): the registered class, whose body names itself in its
            # TDCLASS line, wins; else the first one in a header.
            own = _TDCLASS.search(body)
            rank = 0 if own and own.group(1) == name else (1 if rel.endswith(".h") else 2)
            if name not in self.classes or rank < self._rank[name]:
                self.classes[name] = (rel, bases, body)
                self._rank[name] = rank
                self.enums[name] = _enums(full_body)
        if path.endswith(".cpp"):
            for owner, kind, name, type_name in _theme_reads(text):
                self.theme_reads.setdefault(owner, set()).add((kind, name, type_name))
            for m in _BIND.finditer(text):
                self.bindings.setdefault((m.group(3), m.group(1)), (m.group(4), m.group(2)))
            for m in _VARARG_BIND.finditer(text):
                self.vararg_bindings.setdefault((m.group(2), m.group(1)), m.group(3))

    def binding(self, cls, name):
        """(member, cast) of the script method name bound on cls; a binding
        written in a macro over its class parameter counts for every class."""
        found = self.bindings.get((cls, name))
        if found:
            return found
        if self._macro_bindings is None:
            self._macro_bindings = {}
            for (owner, bound), value in self.bindings.items():
                if owner not in self.classes:
                    self._macro_bindings.setdefault(bound, value)
        if name in self._macro_bindings:
            return self._macro_bindings[name]
        # Bound on a derived class's behalf (the binding's class is the one
        # declaring the member), or from a generated list of the server's
        # methods, whose script names are the members' own.
        return (name, None)

    def class_path(self, name):
        entry = self.classes.get(name)
        return entry[0] if entry else None

    def _declarations_in(self, cls, member):
        if cls not in self._declarations:
            self._declarations[cls] = self._scan_declarations(cls)
        return self._declarations[cls].get(member, [])

    def _scan_declarations(self, cls):
        """Every function the class body declares: name -> [Declaration]."""
        found = {}
        entry = self.classes.get(cls)
        if not entry:
            return found
        body = entry[2]
        for m in _CALL.finditer(body):
            open_paren = m.end() - 1
            close = _match_close(body, open_paren, "(", ")")
            if close < 0:
                continue
            start = max(body.rfind(";", 0, m.start()), body.rfind("}", 0, m.start()), body.rfind("{", 0, m.start()))
            prefix = _SPECIFIERS.sub("", body[start + 1:m.start()].strip())
            words = prefix.split()
            while words and words[0] in _DECL_WORDS:
                words.pop(0)
            result = " ".join(words)
            if not result or result.startswith("#") or "=" in result or "return" in words:
                continue
            tail = body[close + 1:close + 40]
            is_const = re.match(r"\s*const\b", tail) is not None
            params = []
            inner = body[open_paren + 1:close].strip()
            for macro, expansion in _PARAMETER_MACROS.items():
                inner = re.sub(r"\b" + macro + r"\b", expansion, inner)
            if inner and inner != "void":
                params = [parse_parameter(p) for p in split_top(inner)]
            found.setdefault(m.group(1), []).append(Declaration(result, params, is_const))
        return found

    def declaration(self, cls, member, argument_count, cast=None, seen=None):
        """The member's declaration with that many parameters, in the class
        or its C++ bases; None when none is found."""
        if cast:
            m = re.match(r"^(.*?)\(\s*\w+::\*\s*\)\s*\((.*)\)\s*(const)?\s*$", cast.strip())
            if m:
                inner = m.group(2).strip()
                params = [parse_parameter(p) for p in split_top(inner)] if inner and inner != "void" else []
                # Among overloads, the one whose types the cast names.
                for decl in self._all_declarations(cls, member):
                    if [re.sub(r"\s+", "", t) for t, _ in decl.parameters] == [re.sub(r"\s+", "", t) for t, _ in params]:
                        return decl
                return Declaration(m.group(1).strip(), params, bool(m.group(3)))
        seen = seen or set()
        if cls in seen:
            return None
        seen.add(cls)
        for decl in self._declarations_in(cls, member):
            if len(decl.parameters) == argument_count:
                return decl
        entry = self.classes.get(cls)
        for base in entry[1] if entry else []:
            base = re.sub(r"<.*", "", base).strip()
            found = self.declaration(base, member, argument_count, None, seen)
            if found:
                return found
        return None

    def _all_declarations(self, cls, member, seen=None):
        seen = seen or set()
        if cls in seen:
            return []
        seen.add(cls)
        result = list(self._declarations_in(cls, member))
        entry = self.classes.get(cls)
        for base in entry[1] if entry else []:
            result += self._all_declarations(re.sub(r"<.*", "", base).strip(), member, seen)
        return result
