extends Node

# Locale codes the translation server refuses or renames, translations
# found by their language's first letters, messages split across two
# translations, and project settings overridden by feature tags.
func tr_for(p_locale, p_messages):
	var t = Translation.new()
	t.locale = p_locale
	for k in p_messages:
		t.add_message(k, p_messages[k])
	return t

func _ready():
	for locale in ["in_ID", "xx_YY", "sw", "ast_ES", "pt_BR"]:
		TranslationServer.set_locale(locale)
		print("set_locale ", locale, " = ", TranslationServer.get_locale())
	TranslationServer.set_locale("ast_ES")
	var asm = tr_for("as_IN", {"Hi": "as hi"})
	TranslationServer.add_translation(asm)
	print("ast_ES with a translation for as_IN = ", tr("Hi"))
	TranslationServer.remove_translation(asm)
	TranslationServer.set_locale("de")
	var one = tr_for("de", {"A": "de A"})
	var two = tr_for("de", {"B": "de B"})
	var en_us = tr_for("en_US", {"C": "en_US C"})
	var en = tr_for("en", {"C": "en C"})
	for t in [one, two, en, en_us]:
		TranslationServer.add_translation(t)
	print("split across two = ", tr("A"), " ", tr("B"), " fallback ", tr("C"))
	for t in [one, two, en, en_us]:
		TranslationServer.remove_translation(t)
	var bad = Translation.new()
	bad.set("messages", PoolStringArray(["a", "b", "c"]))
	bad.set("messages", PoolStringArray())
	print("messages set from three strings = ", bad.get_message_count())
	var pairs = Translation.new()
	pairs.set("messages", PoolStringArray(["a", "1", "b", "2"]))
	print("messages from pairs = ", pairs.get_message_count(), " ", pairs.get_message("b"), " list ", pairs.get_message_list().size())
	TranslationServer.set_locale("en")
	ProjectSettings.set_setting("_custom_features", "stated_a,,stated_b")
	print("custom features = ", OS.has_feature("stated_a"), " ", OS.has_feature("stated_b"), " stored ", ProjectSettings.has_setting("_custom_features"))
	ProjectSettings.set_setting("stated/title.stated_a", "X")
	ProjectSettings.set_setting("stated/title", "Y")
	print("an override for a feature = ", ProjectSettings.get_setting("stated/title"), " ", ProjectSettings.get("stated/title"))
	ProjectSettings.set_setting("stated/plain.not_a_feature", "Z")
	print("a tag that is no feature = ", ProjectSettings.has_setting("stated/plain.not_a_feature"), " ", ProjectSettings.get_setting("stated/plain.not_a_feature"), " base ", ProjectSettings.has_setting("stated/plain"))
	ProjectSettings.set_setting("stated/title.stated_b", "W")
	print("the last override stored wins = ", ProjectSettings.get_setting("stated/title"))
	ProjectSettings.set_setting("stated/title.stated_b", null)
	print("an override stored as null = ", ProjectSettings.get_setting("stated/title"))
	ProjectSettings.set_setting("stated/again", 1)
	var first = ProjectSettings.get_order("stated/again")
	ProjectSettings.set_setting("stated/again", null)
	ProjectSettings.set_setting("stated/again", 2)
	print("stored anew takes a later order = ", ProjectSettings.get_order("stated/again") > first, " revert ", ProjectSettings.property_can_revert("stated/again"))
	ProjectSettings.set_initial_value("stated/again", 7)
	print("with an initial value = ", ProjectSettings.property_can_revert("stated/again"), " ", ProjectSettings.property_get_revert("stated/again"))
	var usage = {}
	for p in ProjectSettings.get_property_list():
		if p["name"] in ["input/ui_accept", "locale/fallback", "application/run/main_scene", "stated/again"]:
			usage[p["name"]] = p["usage"]
	print("usages = ", usage)
