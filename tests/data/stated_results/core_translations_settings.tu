extends Node

# Locales and translations as a script sets and asks them, and project
# settings stored and read back.
func _ready():
	for locale in ["pt-BR", "in", "iw", "no", "de_XX", "sw_KE"]:
		TranslationServer.set_locale(locale)
		print("set_locale ", locale, " = ", TranslationServer.get_locale())
	var pt = _translation("pt", "Hello", "Ola pt")
	var pt_br = _translation("pt_BR", "Hello", "Ola pt_BR")
	TranslationServer.add_translation(pt)
	TranslationServer.add_translation(pt_br)
	TranslationServer.set_locale("pt_BR")
	print("pt_BR with pt and pt_BR = ", tr("Hello"))
	TranslationServer.set_locale("pt")
	print("pt with pt and pt_BR = ", tr("Hello"))
	TranslationServer.remove_translation(pt)
	TranslationServer.set_locale("pt_BR")
	print("pt_BR with pt_BR only = ", tr("Hello"))
	TranslationServer.remove_translation(pt_br)
	var fallback = _translation("en", "Bye", "Goodbye")
	var empty_text = _translation("pt_BR", "Bye", "")
	TranslationServer.add_translation(empty_text)
	TranslationServer.add_translation(fallback)
	print("an empty text goes on to the fallback = ", tr("Bye"))
	TranslationServer.add_translation(fallback)
	TranslationServer.remove_translation(_translation("fr", "x", "y"))
	TranslationServer.remove_translation(fallback)
	print("added twice, removed once = ", tr("Bye"))
	TranslationServer.remove_translation(empty_text)
	print("no translations = ", tr("Untranslated"))
	print("locale names = ", TranslationServer.get_locale_name("pt_BR"), ", ", TranslationServer.get_locale_name("sco"), ", [", TranslationServer.get_locale_name("pt-BR"), "]")
	var keep = Translation.new()
	keep.locale = "de"
	keep.locale = "qq_ZZ"
	print("Translation locale not in the table keeps = ", keep.locale)
	TranslationServer.set_locale("en")
	ProjectSettings.set_setting("stated/results/value", 5)
	print("a setting stored = ", ProjectSettings.has_setting("stated/results/value"), ", order from 65536 = ", ProjectSettings.get_order("stated/results/value") >= 65536)
	ProjectSettings.set_setting("stated/results/value", null)
	print("stored null removes it = ", ProjectSettings.has_setting("stated/results/value"), ", order of a missing key = ", ProjectSettings.get_order("stated/results/value"))
	print("globalize_path of a resource = ", ProjectSettings.globalize_path("res://icon.png") == ProjectSettings.globalize_path("res://").plus_file("icon.png"))

func _translation(p_locale, p_message, p_text):
	var translation = Translation.new()
	translation.locale = p_locale
	translation.add_message(p_message, p_text)
	return translation
