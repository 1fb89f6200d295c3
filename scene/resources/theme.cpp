/*
 * Keeps theme items in two-level hash maps, one map per kind, keyed by type and then by name, and
 * answers lookups from them. An icon, style box or font that is absent or null falls back to a
 * process-wide default, a colour or constant to a plain value, a shader to null. Setters connect
 * to the changed signal of each icon, style box and font, so an edit to one of these is passed on
 * as a change of the theme; whatever drops or replaces such an item must disconnect it first.
 * Property access and copying go through the same setters, which keeps those connections in step
 * with the maps. Lookups that miss in the project's own theme are queued under a mutex and
 * reported together from an idle callback.
 */
#include "scene/resources/theme.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/project_run_warnings.h"
#include "core/set.h"
#include "scene/main/scene_tree.h"

#include <mutex>

Ref<Theme> Theme::default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;

void Theme::set_default_builder(void (*p_builder)()) {
	_default_build().set(p_builder);
}

// A theme from a file in the default theme's place is the project's own
// ("gui/theme/custom"), which replaces the built-in one whole: an item it
// lacks is drawn as the placeholder, which reads as a fault of the control.
// Each item is noted once, where a control first asks for it, and what a
// frame noted is told at its end as one line per theme, so a theme without
// style boxes reads as one mistake, not a dozen.
namespace {

// The pending misses of one theme file. Each string in items is a finished phrase, such as: icon
// "close" for Button.
struct MissingThemeItems {
	String path;
	Vector<String> items;
};

// A function-local static is built on the first call, so the mutex is usable whatever order the
// program's globals are initialised in.
std::mutex &missing_theme_items_mutex() {
	static std::mutex mutex;
	return mutex;
}

// Hands out a reference to the shared list itself, so callers hold the mutex for as long as they
// use it.
Vector<MissingThemeItems> &missing_theme_items() {
	static Vector<MissingThemeItems> pending;
	return pending;
}

// Moves the queue into a local list under the lock and reports after releasing it. std::mutex is
// not recursive, so a report that led back to a theme lookup on this thread would block forever if
// the lock were still held.
void tell_missing_theme_items() {
	Vector<MissingThemeItems> told;
	{
		std::lock_guard<std::mutex> lock(missing_theme_items_mutex());
		// The usual case once the theme's gaps have been told: the callback stays registered and
		// finds nothing to do.
		if (missing_theme_items().empty()) {
			return;
		}
		told = missing_theme_items();
		missing_theme_items().clear();
	}
	for (int i = 0; i < told.size(); i++) {
		String items;
		for (int j = 0; j < told[i].items.size(); j++) {
			// The separator goes before each phrase but the first, so two misses read: icon
			// "close" for Button, color "font_color" for Label.
			items += (j ? ", " : "") + told[i].items[j];
		}
		REPORT_WARNING("Project theme " + told[i].path + " has no " + items + "; it replaced the default theme whole, so placeholders are used.");
	}
}

} // namespace

// Queues one miss for the report at the end of the frame. Called from the const getters just
// before they return a fallback, so it runs on a lookup path and leaves early in the ordinary
// cases.
static void _tell_missing_item(const Theme *p_theme, const char *p_kind, const StringName &p_name, const StringName &p_type) {
	// Only a theme that has a path and is itself the current default qualifies. A theme built in
	// code has no path to name in the message, and a miss in any other theme is not a gap in the
	// project's replacement.
	if (!ProjectRunWarnings::is_enabled() || p_theme->get_path().empty() || Theme::get_default().ptr() != p_theme) {
		return;
	}
	const String item = String(p_kind) + " \"" + String(p_name) + "\" for " + String(p_type);
	// The key holds the path as well as the item, so the same item missing from two theme files
	// counts as two separate misses.
	if (!ProjectRunWarnings::first_time("theme item " + p_theme->get_path() + " " + item)) {
		return;
	}
	// Read and written only with the mutex held, so two threads that miss at once cannot both
	// register the callback.
	static bool told_at_frame_end = false;
	std::lock_guard<std::mutex> lock(missing_theme_items_mutex());
	if (!told_at_frame_end) {
		SceneTree::add_idle_callback(tell_missing_theme_items);
		told_at_frame_end = true;
	}
	Vector<MissingThemeItems> &pending = missing_theme_items();
	// Linear search for this theme's entry. If none is found, at equals the old size, which is
	// exactly the index the new entry gets from push_back, so the write below is in range either
	// way.
	int at = 0;
	while (at < pending.size() && pending[at].path != p_theme->get_path()) {
		at++;
	}
	if (at == pending.size()) {
		MissingThemeItems entry;
		entry.path = p_theme->get_path();
		pending.push_back(entry);
	}
	pending.write_proxy[at].items.push_back(item);
}

// The relay target of every watched item.
static const char *RELAY_METHOD = "_emit_theme_changed";

// Usage of object items: stored even while empty, so an entry that holds
// nothing comes back from a file as an entry.
static const uint32_t OBJECT_ITEM_USAGE = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_KEEP_NULL;

// Connections are reference counted because one resource may fill several items. A style box used
// for both "normal" and "hover" is connected twice; clearing "hover" takes one count away and
// changes still arrive through "normal". Null items are skipped, as an entry may hold nothing.
void Theme::_watch(Ref<Resource> p_item) {
	if (p_item.is_valid()) {
		p_item->connect(CoreStringNames::get_singleton()->changed, this, RELAY_METHOD, Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	}
}

// Undoes one _watch(). Call it once for each entry that goes away, while the old reference can
// still be read from the map or field.
void Theme::_unwatch(Ref<Resource> p_item) {
	if (p_item.is_valid()) {
		p_item->disconnect(CoreStringNames::get_singleton()->changed, this, RELAY_METHOD);
	}
}

// Disconnects once for each entry, matching the one _watch() made when it was set. next(nullptr)
// gives the first key and next(key) the following one, until null; the other map walks here work
// the same way.
template <class T>
void Theme::_unwatch_all(const ItemMap<Ref<T>> &p_map) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, Ref<T>> &items = p_map[*type];
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			_unwatch(items[*name]);
		}
	}
}

// The value under (type, name), or null: two probes, nothing inserted.
template <class T>
static const T *_find(const HashMap<StringName, HashMap<StringName, T>> &p_map, const StringName &p_name, const StringName &p_type) {
	// A missing type and a missing name give the same null result. An entry that holds a null
	// reference does give a pointer, which is why callers dealing with objects also test
	// is_valid().
	const HashMap<StringName, T> *items = p_map.getptr(p_type);
	return items ? items->getptr(p_name) : nullptr;
}

// Tells whether the key is absent, not whether it has a usable value: an entry holding a null
// object is not new.
template <class T>
static bool _is_new(const HashMap<StringName, HashMap<StringName, T>> &p_map, const StringName &p_name, const StringName &p_type) {
	return _find(p_map, p_name, p_type) == nullptr;
}

// Appends without clearing p_list, and leaves it alone for an unknown type. Entries holding null
// are listed too, so a listed name can still fail the matching has_ check.
template <class T>
static void _list_items(const HashMap<StringName, HashMap<StringName, T>> &p_map, const StringName &p_type, List<StringName> *p_list) {
	const HashMap<StringName, T> *items = p_map.getptr(p_type);
	if (!items) {
		return;
	}
	for (const StringName *name = items->next(nullptr); name; name = items->next(name)) {
		p_list->push_back(*name);
	}
}

static PoolVector<String> _names_to_strings(const List<StringName> &p_names) {
	PoolVector<String> strings;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		strings.push_back(E->get());
	}
	return strings;
}

// ---------------------------------------------------------------------------
// Icons

void Theme::set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon) {
	// Must be worked out before the map is indexed below: operator[] creates a missing entry,
	// after which nothing would look new.
	const bool is_new = _is_new(icon_map, p_name, p_type);
	if (!is_new) {
		// The old icon is released before it is overwritten. Setting the same icon again drops one
		// count and adds it back, so the total stays right.
		_unwatch(icon_map[p_type][p_name]);
	}
	icon_map[p_type][p_name] = p_icon;
	_watch(p_icon);
	// Only a name that was not there before is announced. Putting another icon under a known name
	// is silent, though later changes of that icon are relayed.
	if (is_new) {
		emit_changed();
	}
}

// Returns the theme's own icon if it has a valid one. An absent entry and a null entry are handled
// alike, so callers get the fallback in both cases.
Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *icon = _find(icon_map, p_name, p_type);
	if (icon && icon->is_valid()) {
		return *icon;
	}
	_tell_missing_item(this, "icon", p_name, p_type);
	// Keep this ahead of the read of default_icon: the static starts out as a null reference and
	// nothing else in this function fills it.
	_ensure_default();
	return default_icon;
}

// True only for a non-null icon, so it is false exactly when get_icon() would go to the fallback.
bool Theme::has_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *icon = _find(icon_map, p_name, p_type);
	return icon && icon->is_valid();
}

void Theme::clear_icon(const StringName &p_name, const StringName &p_type) {
	// Both levels are checked before indexing, since operator[] on a missing key would add an
	// empty entry instead of failing.
	FAIL_IF(!icon_map.has(p_type));
	FAIL_IF(!icon_map[p_type].has(p_name));
	_unwatch(icon_map[p_type][p_name]);
	// Only the name is erased. The type's inner map stays even when it becomes empty, so
	// get_type_list() still reports the type until clear().
	icon_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_icon_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(icon_map, p_type, p_list);
}

// ---------------------------------------------------------------------------
// Shaders: held but not watched, and not stored.

void Theme::set_shader(const StringName &p_name, const StringName &p_type, const Ref<Shader> &p_shader) {
	// Same rule as for icons: the test comes before the write that creates the entry, and only a
	// new name is announced.
	const bool is_new = _is_new(shader_map, p_name, p_type);
	shader_map[p_type][p_name] = p_shader;
	if (is_new) {
		emit_changed();
	}
}

// There is no shared fallback for shaders: a missing one comes back as a null reference and is not
// reported as a miss.
Ref<Shader> Theme::get_shader(const StringName &p_name, const StringName &p_type) const {
	const Ref<Shader> *shader = _find(shader_map, p_name, p_type);
	return shader ? *shader : Ref<Shader>();
}

bool Theme::has_shader(const StringName &p_name, const StringName &p_type) const {
	const Ref<Shader> *shader = _find(shader_map, p_name, p_type);
	return shader && shader->is_valid();
}

void Theme::clear_shader(const StringName &p_name, const StringName &p_type) {
	FAIL_IF(!shader_map.has(p_type));
	FAIL_IF(!shader_map[p_type].has(p_name));
	shader_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_shader_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(shader_map, p_type, p_list);
}

// ---------------------------------------------------------------------------
// Style boxes: every set is announced, since a style box replaced by another
// changes the look even under a known name.

void Theme::set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style) {
	// Only the disconnect depends on whether the entry existed; the signal below is sent in both
	// cases.
	if (!_is_new(style_map, p_name, p_type)) {
		_unwatch(style_map[p_type][p_name]);
	}
	style_map[p_type][p_name] = p_style;
	_watch(p_style);
	emit_changed();
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *style = _find(style_map, p_name, p_type);
	if (style && style->is_valid()) {
		return *style;
	}
	_tell_missing_item(this, "style box", p_name, p_type);
	// As with icons, this has to come before default_style is read.
	_ensure_default();
	return default_style;
}

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *style = _find(style_map, p_name, p_type);
	return style && style->is_valid();
}

void Theme::clear_stylebox(const StringName &p_name, const StringName &p_type) {
	FAIL_IF(!style_map.has(p_type));
	FAIL_IF(!style_map[p_type].has(p_name));
	_unwatch(style_map[p_type][p_name]);
	style_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_stylebox_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(style_map, p_type, p_list);
}

// Lists the types that have a style map, including any whose style boxes were all cleared one by
// one.
void Theme::get_stylebox_types(List<StringName> *p_list) const {
	for (const StringName *type = style_map.next(nullptr); type; type = style_map.next(type)) {
		p_list->push_back(*type);
	}
}

// ---------------------------------------------------------------------------
// Fonts

void Theme::set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font) {
	const bool is_new = _is_new(font_map, p_name, p_type);
	// An existing entry, even one holding null, goes through _unwatch(), which ignores null.
	if (!is_new) {
		_unwatch(font_map[p_type][p_name]);
	}
	font_map[p_type][p_name] = p_font;
	_watch(p_font);
	if (is_new) {
		emit_changed();
	}
}

// Tries three sources in order: the item itself, this theme's default font, then the process-wide
// font. With a default font set, a missing item is answered by the second step.
Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *font = _find(font_map, p_name, p_type);
	if (font && font->is_valid()) {
		return *font;
	}
	if (default_theme_font.is_valid()) {
		return default_theme_font;
	}
	// Reached only when the theme has no default font either, so a font it covers is never
	// reported as a miss.
	_tell_missing_item(this, "font", p_name, p_type);
	_ensure_default();
	return default_font;
}

// Looks at the item alone and ignores the default font, so it can be false while get_font() still
// returns a font of this theme.
bool Theme::has_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *font = _find(font_map, p_name, p_type);
	return font && font->is_valid();
}

void Theme::clear_font(const StringName &p_name, const StringName &p_type) {
	FAIL_IF(!font_map.has(p_type));
	FAIL_IF(!font_map[p_type].has(p_name));
	_unwatch(font_map[p_type][p_name]);
	font_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_font_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(font_map, p_type, p_list);
}

void Theme::set_default_theme_font(const Ref<Font> &p_font) {
	// Setting the same font again neither touches the connection nor sends a signal.
	if (default_theme_font == p_font) {
		return;
	}
	// Runs while the field still holds the old font; after the assignment there would be no
	// reference left to disconnect.
	_unwatch(default_theme_font);
	default_theme_font = p_font;
	_watch(default_theme_font);
	emit_changed();
}

// ---------------------------------------------------------------------------
// Colours and constants: plain values, not watched.

void Theme::set_color(const StringName &p_name, const StringName &p_type, const Color &p_color) {
	const bool is_new = _is_new(color_map, p_name, p_type);
	color_map[p_type][p_name] = p_color;
	if (is_new) {
		emit_changed();
	}
}

// The fallback is a plain Color(), so unlike the object getters this does not need the shared
// defaults.
Color Theme::get_color(const StringName &p_name, const StringName &p_type) const {
	const Color *color = _find(color_map, p_name, p_type);
	if (unlikely(!color)) {
		_tell_missing_item(this, "color", p_name, p_type);
		return Color();
	}
	return *color;
}

// Presence is enough here, as a colour has no null state.
bool Theme::has_color(const StringName &p_name, const StringName &p_type) const {
	return _find(color_map, p_name, p_type) != nullptr;
}

void Theme::clear_color(const StringName &p_name, const StringName &p_type) {
	FAIL_IF(!color_map.has(p_type));
	FAIL_IF(!color_map[p_type].has(p_name));
	color_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_color_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(color_map, p_type, p_list);
}

void Theme::set_constant(const StringName &p_name, const StringName &p_type, int p_constant) {
	const bool is_new = _is_new(constant_map, p_name, p_type);
	constant_map[p_type][p_name] = p_constant;
	if (is_new) {
		emit_changed();
	}
}

// A stored 0 and a missing constant both return 0; has_constant() tells them apart.
int Theme::get_constant(const StringName &p_name, const StringName &p_type) const {
	const int *constant = _find(constant_map, p_name, p_type);
	if (unlikely(!constant)) {
		_tell_missing_item(this, "constant", p_name, p_type);
		return 0;
	}
	return *constant;
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_type) const {
	return _find(constant_map, p_name, p_type) != nullptr;
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_type) {
	FAIL_IF(!constant_map.has(p_type));
	FAIL_IF(!constant_map[p_type].has(p_name));
	constant_map[p_type].erase(p_name);
	emit_changed();
}

void Theme::get_constant_list(const StringName &p_type, List<StringName> *p_list) const {
	_list_items(constant_map, p_type, p_list);
}

// ---------------------------------------------------------------------------
// The whole theme

void Theme::get_type_list(List<StringName> *p_list) const {
	// The set merges the maps, so a type with both icons and colours is listed once. Shader types
	// are not collected: a type that has only shaders does not appear.
	Set<StringName> types;
	for (const StringName *type = icon_map.next(nullptr); type; type = icon_map.next(type)) {
		types.insert(*type);
	}
	for (const StringName *type = style_map.next(nullptr); type; type = style_map.next(type)) {
		types.insert(*type);
	}
	for (const StringName *type = font_map.next(nullptr); type; type = font_map.next(type)) {
		types.insert(*type);
	}
	for (const StringName *type = color_map.next(nullptr); type; type = color_map.next(type)) {
		types.insert(*type);
	}
	for (const StringName *type = constant_map.next(nullptr); type; type = constant_map.next(type)) {
		types.insert(*type);
	}
	for (const Set<StringName>::Element *E = types.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

void Theme::clear() {
	// The disconnects come first because they read the items from the maps; once those are cleared
	// the connections could not be found again. The theme's default font is not part of this and
	// stays set and watched.
	_unwatch_all(icon_map);
	_unwatch_all(style_map);
	_unwatch_all(font_map);
	icon_map.clear();
	style_map.clear();
	font_map.clear();
	shader_map.clear();
	color_map.clear();
	constant_map.clear();
	emit_changed();
}

// Merges the other theme's objects (shared, not duplicated) and takes its
// plain values wholesale.
void Theme::copy_theme(const Ref<Theme> &p_other) {
	// A null theme is refused before anything is read or changed.
	FAIL_NULL(p_other.ptr());
	// Copied first: copying a theme onto itself walks the maps it writes.
	const ItemMap<Ref<Texture>> icons = p_other->icon_map;
	const ItemMap<Ref<StyleBox>> styles = p_other->style_map;
	const ItemMap<Ref<Font>> fonts = p_other->font_map;
	// Each object goes through its setter, which disconnects a replaced item and connects the new
	// one; assigning the whole map would skip both. Items that only this theme has are kept.
	for (const StringName *type = icons.next(nullptr); type; type = icons.next(type)) {
		const HashMap<StringName, Ref<Texture>> &items = icons[*type];
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			set_icon(*name, *type, items[*name]);
		}
	}
	for (const StringName *type = styles.next(nullptr); type; type = styles.next(type)) {
		const HashMap<StringName, Ref<StyleBox>> &items = styles[*type];
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			// Each style box set here sends its own signal, so listeners may be called many times,
			// with the copy still in progress, before the final signal below.
			set_stylebox(*name, *type, items[*name]);
		}
	}
	for (const StringName *type = fonts.next(nullptr); type; type = fonts.next(type)) {
		const HashMap<StringName, Ref<Font>> &items = fonts[*type];
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			set_font(*name, *type, items[*name]);
		}
	}
	// These maps need no connections and are assigned whole, so colours, constants and shaders
	// that only this theme had are gone afterwards. For a copy onto itself they already match.
	if (p_other.ptr() != this) {
		color_map = p_other->color_map;
		constant_map = p_other->constant_map;
		shader_map = p_other->shader_map;
	}
	// The map assignments above send nothing themselves, so this signal is what announces them.
	emit_changed();
}

// Also works when this theme is the default one, since copy_theme() allows for copying a theme
// onto itself.
void Theme::copy_default_theme() {
	copy_theme(get_default());
}

// Reached by name through the signal connections, so this method's bound name and RELAY_METHOD
// must stay the same string.
void Theme::_emit_theme_changed() {
	emit_changed();
}

// ---------------------------------------------------------------------------
// Property form: "<type>/<kind>/<item>", one property per item.

bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	// A name without a slash is not an item. Returning false leaves such names, default_font among
	// them, to the bound properties.
	if (name.find("/") == -1) {
		return false;
	}
	// "Button/colors/font_color" splits into type "Button", kind "colors" and item "font_color",
	// which becomes set_color("font_color", "Button", value): the setters take the name first.
	const String type = name.get_slice("/", 0);
	const String kind = name.get_slice("/", 1);
	const String item = name.get_slice("/", 2);
	if (kind == "icons") {
		// A null value still creates an entry, one that get_icon_list() shows and has_icon()
		// denies. This is how an empty item from a file keeps its place.
		set_icon(item, type, Ref<Texture>(p_value));
	} else if (kind == "styles") {
		set_stylebox(item, type, Ref<StyleBox>(p_value));
	} else if (kind == "fonts") {
		set_font(item, type, Ref<Font>(p_value));
	} else if (kind == "colors") {
		set_color(item, type, p_value);
	} else if (kind == "constants") {
		set_constant(item, type, p_value);
	} else {
		// An unknown kind is refused, so the caller can tell that nothing was stored. Shaders have
		// no kind here.
		return false;
	}
	return true;
}

bool Theme::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.find("/") == -1) {
		return false;
	}
	const String type = name.get_slice("/", 0);
	const String kind = name.get_slice("/", 1);
	const String item = name.get_slice("/", 2);
	// An item the theme lacks reads empty, never the process-wide fallback.
	if (kind == "icons") {
		// The has_ check keeps get_icon() from reaching its fallback; otherwise the shared default
		// icon would be saved as if it belonged to this theme. The cast makes the empty value an
		// object Variant rather than one of no type.
		r_ret = has_icon(item, type) ? Variant(get_icon(item, type)) : Variant((Object *)nullptr);
	} else if (kind == "styles") {
		r_ret = has_stylebox(item, type) ? Variant(get_stylebox(item, type)) : Variant((Object *)nullptr);
	} else if (kind == "fonts") {
		r_ret = has_font(item, type) ? Variant(get_font(item, type)) : Variant((Object *)nullptr);
	} else if (kind == "colors") {
		// Colours and constants have no empty form, so a missing one reads as the getter's plain
		// fallback value.
		r_ret = get_color(item, type);
	} else if (kind == "constants") {
		r_ret = get_constant(item, type);
	} else {
		return false;
	}
	return true;
}

// Adds one property for each entry of a map. The segment brings its own slashes: "Button" +
// "/icons/" + "close" gives "Button/icons/close", the form _set() and _get() take apart, so the
// segments must match the kinds they compare against.
template <class T>
static void _list_properties(const HashMap<StringName, HashMap<StringName, T>> &p_map, const char *p_segment, const PropertyInfo &p_template, List<PropertyInfo> *r_list) {
	for (const StringName *type = p_map.next(nullptr); type; type = p_map.next(type)) {
		const HashMap<StringName, T> &items = p_map[*type];
		for (const StringName *name = items.next(nullptr); name; name = items.next(name)) {
			// The template supplies type, hint and usage; only the name differs between items.
			PropertyInfo info = p_template;
			info.name = String(*type) + p_segment + String(*name);
			r_list->push_back(info);
		}
	}
}

// Orders by the full property name, which groups items by type, then kind, then item.
struct _PropertyNameLess {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	// Collected in a local list first, so sorting does not disturb what p_list already holds.
	List<PropertyInfo> items;
	_list_properties(icon_map, "/icons/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Texture", OBJECT_ITEM_USAGE), &items);
	_list_properties(style_map, "/styles/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", OBJECT_ITEM_USAGE), &items);
	_list_properties(font_map, "/fonts/", PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Font", OBJECT_ITEM_USAGE), &items);
	_list_properties(color_map, "/colors/", PropertyInfo(Variant::COLOR, ""), &items);
	_list_properties(constant_map, "/constants/", PropertyInfo(Variant::INT, ""), &items);
	// Hash map order depends on the keys' hashes and the map's state. Sorting gives the same items
	// the same order each time, and so a steady order wherever the list is written out.
	items.sort_custom<_PropertyNameLess>();
	for (const List<PropertyInfo>::Element *E = items.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

// ---------------------------------------------------------------------------
// Script surface

PoolVector<String> Theme::_get_icon_list(const String &p_type) const {
	// The list getters fill a List through a pointer, which is awkward to offer to scripts; this
	// wrapper and those after it return the names as a string array instead.
	List<StringName> names;
	get_icon_list(p_type, &names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_stylebox_list(const String &p_type) const {
	List<StringName> names;
	get_stylebox_list(p_type, &names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_font_list(const String &p_type) const {
	List<StringName> names;
	get_font_list(p_type, &names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_color_list(const String &p_type) const {
	List<StringName> names;
	get_color_list(p_type, &names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_constant_list(const String &p_type) const {
	List<StringName> names;
	get_constant_list(p_type, &names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_stylebox_types() const {
	List<StringName> names;
	get_stylebox_types(&names);
	return _names_to_strings(names);
}

PoolVector<String> Theme::_get_type_list(const String &p_type) const {
	List<StringName> names;
	get_type_list(&names);
	return _names_to_strings(names);
}

void Theme::_bind_methods() {
	ClassDB::bind_method("set_icon", &Theme::set_icon);
	ClassDB::bind_method("get_icon", &Theme::get_icon);
	ClassDB::bind_method("has_icon", &Theme::has_icon);
	ClassDB::bind_method("clear_icon", &Theme::clear_icon);
	// Scripts see the array-returning wrapper under the plain name, here and for the other lists.
	// The shader methods are not bound.
	ClassDB::bind_method("get_icon_list", &Theme::_get_icon_list);

	ClassDB::bind_method("set_stylebox", &Theme::set_stylebox);
	ClassDB::bind_method("get_stylebox", &Theme::get_stylebox);
	ClassDB::bind_method("has_stylebox", &Theme::has_stylebox);
	ClassDB::bind_method("clear_stylebox", &Theme::clear_stylebox);
	ClassDB::bind_method("get_stylebox_list", &Theme::_get_stylebox_list);
	ClassDB::bind_method("get_stylebox_types", &Theme::_get_stylebox_types);

	ClassDB::bind_method("set_font", &Theme::set_font);
	ClassDB::bind_method("get_font", &Theme::get_font);
	ClassDB::bind_method("has_font", &Theme::has_font);
	ClassDB::bind_method("clear_font", &Theme::clear_font);
	ClassDB::bind_method("get_font_list", &Theme::_get_font_list);

	ClassDB::bind_method("set_color", &Theme::set_color);
	ClassDB::bind_method("get_color", &Theme::get_color);
	ClassDB::bind_method("has_color", &Theme::has_color);
	ClassDB::bind_method("clear_color", &Theme::clear_color);
	ClassDB::bind_method("get_color_list", &Theme::_get_color_list);

	ClassDB::bind_method("set_constant", &Theme::set_constant);
	ClassDB::bind_method("get_constant", &Theme::get_constant);
	ClassDB::bind_method("has_constant", &Theme::has_constant);
	ClassDB::bind_method("clear_constant", &Theme::clear_constant);
	ClassDB::bind_method("get_constant_list", &Theme::_get_constant_list);

	ClassDB::bind_method("clear", &Theme::clear);
	// The script name is shorter than the C++ one: set_default_font calls
	// set_default_theme_font().
	ClassDB::bind_method("set_default_font", &Theme::set_default_theme_font);
	ClassDB::bind_method("get_default_font", &Theme::get_default_theme_font);
	ClassDB::bind_method("get_type_list", &Theme::_get_type_list);
	// Bound because the changed connections call it by name; without this line the relay from
	// items to theme would not find its target.
	ClassDB::bind_method("_emit_theme_changed", &Theme::_emit_theme_changed);
	ClassDB::bind_method("copy_default_theme", &Theme::copy_default_theme);
	ClassDB::bind_method("copy_theme", &Theme::copy_theme);

	// Refers to the accessors by their bound names, so it has to follow the binds above. The item
	// properties are not declared here, as they vary with each theme and come from
	// _get_property_list().
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}
