#pragma once

// A theme item an engine control's drawing reads by name that the default
// theme gives no value for: it is drawn only when a theme or an override
// gives one (a button's "icon"). With the default theme's own items these
// are the names the controls know, so a script or a scene naming one is not
// told it names nothing. tools/class-reference fails when the table and the
// items the controls' code reads disagree.
struct ControlThemeRead {
	// The class whose drawing reads it; the classes made from it read it too.
	const char *type;
	// "icon", "stylebox", "font", "color" or "constant".
	const char *kind;
	const char *name;
};

extern const ControlThemeRead CONTROL_THEME_READS_WITHOUT_DEFAULT[];
extern const int CONTROL_THEME_READS_WITHOUT_DEFAULT_COUNT;
