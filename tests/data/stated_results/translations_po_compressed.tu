extends Node

# Translations read from PO files and the compressed translation, as a
# script loads and asks them.
func po(name, text):
	var path = "user://po/" + name + ".po"
	var f = File.new()
	f.open(path, File.WRITE)
	f.store_string(text)
	f.close()
	return ResourceLoader.load(path, "", true)

func describe(t):
	if t == null:
		return "nothing"
	var messages = []
	for m in t.get_message_list():
		messages.append("%s=%s" % [m, t.get_message(m)])
	messages.sort()
	return "%s %s" % [t.locale, messages]

const HEADER = "msgid \"\"\nmsgstr \"\"\n\"Language: %s\\n\"\n\n"

func _ready():
	Directory.new().make_dir_recursive("user://po")
	print("an empty file = ", describe(po("empty", "")))
	print("only a header = ", describe(po("header", HEADER % "de")))
	print("a header without a language = ", describe(po("nolang", "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: x\\n\"\n\n")))
	print("pt-BR = ", describe(po("ptbr", HEADER % "pt-BR")))
	print("a language outside the table = ", describe(po("outside", HEADER % "dexx")))
	print("continuation lines = ", describe(po("cont", HEADER % "fr" + "msgid \"\"\n\"hel\"\n\"lo\"\nmsgstr \"bon\"\n\"jour\"\n")))
	print("an empty msgstr = ", describe(po("emptystr", HEADER % "fr" + "msgid \"a\"\nmsgstr \"\"\n")))
	print("an escaped quote = ", describe(po("quote", HEADER % "fr" + "msgid \"a\\\"b\"\nmsgstr \"c\" trailing\n")))
	print("fuzzy before an entry = ", describe(po("fuzzy", HEADER % "fr" + "#, fuzzy\nmsgid \"x\"\nmsgstr \"y\"\n\nmsgid \"p\"\nmsgstr \"q\"\n")))
	print("last msgstr without a line break = ", describe(po("nobreak", HEADER % "fr" + "msgid \"k\"\nmsgstr \"v\"")))
	print("carriage returns = ", describe(po("crlf", (HEADER % "fr" + "msgid \"k\"\nmsgstr \"v\"\n").replace("\n", "\r\n"))))
	var f = File.new()
	f.open("user://po/upper.PO", File.WRITE)
	f.store_string(HEADER % "es" + "msgid \"k\"\nmsgstr \"v\"\n")
	f.close()
	print("extension PO in capitals = ", describe(ResourceLoader.load("user://po/upper.PO", "", true)))

	var c = PHashTranslation.new()
	print("an empty compressed translation = [", c.get_message("anything"), "] count ", c.get_message_count())
	var source = Translation.new()
	source.add_message("hi", "salut")
	c.generate(source)
	print("generate leaves it empty = [", c.get_message("hi"), "]")
	c.add_message("k", "v")
	print("add_message is listed but not found = ", Array(c.get_message_list()), " [", c.get_message("k"), "]")
