extends Node

# Text editors as a script drives them: a new editor, its context menu,
# indent size, breakpoints, carets and selections.
func _sel(te):
	if not te.is_selection_active():
		return "none"
	return [te.get_selection_from_line(), te.get_selection_from_column(), te.get_selection_to_line(), te.get_selection_to_column()]

func _ready():
	var te = TextEdit.new()
	print("new editor = [", te.text, "] ", te.get_line_count(), " ", te.readonly, " ", te.context_menu_enabled, " ", te.is_right_click_moving_caret(), " ", te.get_v_scroll_speed(), " ", te.caret_blink_speed, " ", te.hiding_enabled, " ", te.wrap_enabled, " ", te.get_breakpoints())
	var menu = te.get_menu()
	var texts = []
	for i in menu.get_item_count():
		texts.append(menu.get_item_text(i))
	print("context menu = ", menu.get_item_count(), " ", texts, " clear id ", menu.get_item_id(menu.get_item_index(TextEdit.MENU_CLEAR)), " accel ", menu.get_item_accelerator(menu.get_item_index(TextEdit.MENU_CLEAR)))
	add_child(te)
	te.text = "a\tb\nline one\nline two\nfour\nfive\nsix\nseven"
	print("lines = ", te.get_line_count(), " [", te.get_line(0), "] ", te.get_line(9), " ", te.get_line(-1))

	te.select(2, 5, 2, 5)
	print("empty selection = ", _sel(te))
	te.select(3, 0, 1, 2)
	print("backwards selection = ", _sel(te))
	te.select(1, 0, 1, 9999)
	print("selection past the line = ", _sel(te))
	te.deselect()
	te.get_selection_from_line()
	te.get_selection_to_column()
	te.cursor_set_line(99)
	te.cursor_set_column(99)
	print("caret clamped = ", te.cursor_get_line(), " ", te.cursor_get_column())
	te.cursor_set_column(-5)
	print("negative column = ", te.cursor_get_column())
	te.set_line_as_hidden(3, true)
	print("hiding while hiding is off = ", te.is_line_hidden(3))
	te.hiding_enabled = true
	te.set_line_as_hidden(3, true)
	te.set_line_as_hidden(4, true)
	te.set_line_as_hidden(5, true)
	te.cursor_set_line(4, true, false)
	print("a hidden line moves the caret on = ", te.cursor_get_line())
	te.set_line_as_hidden(6, true)
	te.cursor_set_line(4, true, false)
	print("hidden to the end moves it back = ", te.cursor_get_line())
	te.unhide_all_lines()
	print("all shown = ", te.is_line_hidden(4))

	var empty = TextEdit.new()
	add_child(empty)
	empty.select_all()
	print("select all of an empty editor = ", _sel(empty))
	empty.text = "abc"
	empty.select(0, 1, 0, 2)
	empty.text = ""
	empty.select_all()
	print("select all keeps the old state = ", empty.is_selection_active())

	var code = TextEdit.new()
	add_child(code)
	code.hiding_enabled = true
	code.add_color_region("#", "", Color(1, 0, 0), true)
	code.text = "if a:\n    b\n\n    # note\n    c\n\nd"
	code.cursor_set_line(2)
	print("can fold = ", code.can_fold(0), " ", code.can_fold(1), " ", code.can_fold(6))
	code.fold_line(0)
	var hidden = []
	for i in code.get_line_count():
		hidden.append(code.is_line_hidden(i))
	print("folded = ", hidden, " ", code.is_folded(0), " caret ", code.cursor_get_line(), " ", code.cursor_get_column())
	code.unfold_line(0)
	print("unfolded = ", code.is_folded(0), " ", code.is_line_hidden(3))
	code.text = "if a:\n\tb\n    c\nd"
	code.fold_line(0)
	print("a tab and four spaces fold together = ", code.is_line_hidden(1), " ", code.is_line_hidden(2), " ", code.is_line_hidden(3))
	code.text = "a:\n    # x\n    # y\nb"
	print("a block of comments cannot fold = ", code.can_fold(0))
	code.text = "a:\n    b:\n        c\n    d\ne"
	code.fold_all_lines()
	print("fold all folds the outer block = ", code.is_folded(0), " ", code.is_folded(1))

	var finder = TextEdit.new()
	add_child(finder)
	finder.text = "foo foobar foo\naaa\naab\nFoo"
	print("whole words = ", finder.search("foo", TextEdit.SEARCH_WHOLE_WORDS, 0, 1), " plain ", finder.search("foo", 0, 0, 1))
	print("from the match itself = ", finder.search("foo", 0, 0, 4))
	print("overlap passed over = ", finder.search("aa", 0, 1, 1))
	print("backwards = ", finder.search("ab", TextEdit.SEARCH_BACKWARDS, 2, 0))
	print("match case = ", finder.search("Foo", TextEdit.SEARCH_MATCH_CASE, 0, 0), " ", finder.search("Foo", 0, 0, 0))
	print("nothing found = ", finder.search("zzz", 0, 0, 0))
	print("wrapping round = ", finder.search("foo", TextEdit.SEARCH_WHOLE_WORDS | TextEdit.SEARCH_MATCH_CASE, 0, 12))
