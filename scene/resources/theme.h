#pragma once

#include "core/color.h"
#include "core/first_use_step.h"
#include "core/hash_map.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "scene/resources/font.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

#include <atomic>

// The look of GUI controls: icons, style boxes, fonts, shaders, colours and
// integer constants, each found by an item name within a type name (normally
// a control class). A theme answers for one kind, item and type at a time;
// controls walk their class chain and the default theme themselves.
//
// Every texture, style box and font the theme holds, and its own default
// font, has its "changed" relayed as the theme's "changed", through counted
// connections so that an object held under several names is connected once.
// Lookups probe two maps keyed by interned names and never insert.
class Theme : public Resource {
	TDCLASS(Theme, Resource);

	template <class T>
	using ItemMap = HashMap<StringName, HashMap<StringName, T>>;

	ItemMap<Ref<Texture>> icon_map;
	ItemMap<Ref<StyleBox>> style_map;
	ItemMap<Ref<Font>> font_map;
	ItemMap<Ref<Shader>> shader_map;
	ItemMap<Color> color_map;
	ItemMap<int> constant_map;
	Ref<Font> default_theme_font;

	// The fallbacks of the lookups, installed by the scene registration's
	// builder and reset at shutdown.
	static Ref<Theme> default_theme;
	static Ref<Texture> default_icon;
	static Ref<StyleBox> default_style;
	static Ref<Font> default_font;

	// The default theme is built by the first thing that asks for it or for
	// one of the fallbacks (a control's theme query, a theme's missing item),
	// not at start-up: a game without controls never decodes its pictures.
	// Every getter and setter of the four runs a pending build first, so a
	// value set later replaces the built one as when the build ran at
	// start-up. The first asker builds while other threads wait for it.
	// Never destroyed: a static owner of a theme may still ask for the
	// defaults while the process's static objects go.
	static _FORCE_INLINE_ FirstUseStep &_default_build() {
		static FirstUseStep *const step = new FirstUseStep;
		return *step;
	}
	static _FORCE_INLINE_ void _ensure_default() { _default_build().ensure(); }

	void _watch(Ref<Resource> p_item);
	void _unwatch(Ref<Resource> p_item);
	template <class T>
	void _unwatch_all(const ItemMap<Ref<T>> &p_map);

	PoolVector<String> _get_icon_list(const String &p_type) const;
	PoolVector<String> _get_stylebox_list(const String &p_type) const;
	PoolVector<String> _get_font_list(const String &p_type) const;
	PoolVector<String> _get_color_list(const String &p_type) const;
	PoolVector<String> _get_constant_list(const String &p_type) const;
	PoolVector<String> _get_stylebox_types() const;
	PoolVector<String> _get_type_list(const String &p_type) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// Installs the function that builds the default theme and its fallbacks
	// on first demand (see _default_build), replacing one still pending;
	// null drops a pending build.
	static void set_default_builder(void (*p_builder)());

	static Ref<Theme> get_default() {
		_ensure_default();
		return default_theme;
	}
	static void set_default(const Ref<Theme> &p_default) {
		_ensure_default();
		default_theme = p_default;
	}
	static void set_default_icon(const Ref<Texture> &p_icon) {
		_ensure_default();
		default_icon = p_icon;
	}
	static void set_default_style(const Ref<StyleBox> &p_style) {
		_ensure_default();
		default_style = p_style;
	}
	static void set_default_font(const Ref<Font> &p_font) {
		_ensure_default();
		default_font = p_font;
	}
	// The installed fallbacks, for code that swaps them for a while.
	static Ref<Texture> get_default_icon() {
		_ensure_default();
		return default_icon;
	}
	static Ref<StyleBox> get_default_style() {
		_ensure_default();
		return default_style;
	}
	static Ref<Font> get_process_default_font() {
		_ensure_default();
		return default_font;
	}

	void set_default_theme_font(const Ref<Font> &p_font);
	Ref<Font> get_default_theme_font() const { return default_theme_font; }

	void set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon);
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type) const;
	bool has_icon(const StringName &p_name, const StringName &p_type) const;
	void clear_icon(const StringName &p_name, const StringName &p_type);
	void get_icon_list(const StringName &p_type, List<StringName> *p_list) const;

	void set_shader(const StringName &p_name, const StringName &p_type, const Ref<Shader> &p_shader);
	Ref<Shader> get_shader(const StringName &p_name, const StringName &p_type) const;
	bool has_shader(const StringName &p_name, const StringName &p_type) const;
	void clear_shader(const StringName &p_name, const StringName &p_type);
	void get_shader_list(const StringName &p_type, List<StringName> *p_list) const;

	void set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style);
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type) const;
	void clear_stylebox(const StringName &p_name, const StringName &p_type);
	void get_stylebox_list(const StringName &p_type, List<StringName> *p_list) const;
	void get_stylebox_types(List<StringName> *p_list) const;

	void set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font);
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type) const;
	bool has_font(const StringName &p_name, const StringName &p_type) const;
	void clear_font(const StringName &p_name, const StringName &p_type);
	void get_font_list(const StringName &p_type, List<StringName> *p_list) const;

	void set_color(const StringName &p_name, const StringName &p_type, const Color &p_color);
	Color get_color(const StringName &p_name, const StringName &p_type) const;
	bool has_color(const StringName &p_name, const StringName &p_type) const;
	void clear_color(const StringName &p_name, const StringName &p_type);
	void get_color_list(const StringName &p_type, List<StringName> *p_list) const;

	void set_constant(const StringName &p_name, const StringName &p_type, int p_constant);
	int get_constant(const StringName &p_name, const StringName &p_type) const;
	bool has_constant(const StringName &p_name, const StringName &p_type) const;
	void clear_constant(const StringName &p_name, const StringName &p_type);
	void get_constant_list(const StringName &p_type, List<StringName> *p_list) const;

	void get_type_list(List<StringName> *p_list) const;
	void clear();
	void copy_theme(const Ref<Theme> &p_other);
	void copy_default_theme();
	void _emit_theme_changed();

	String get_base_extension() const override { return "theme"; }
};
