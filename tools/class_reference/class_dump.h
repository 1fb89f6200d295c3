#pragma once

#include "core/dictionary.h"

// What a script can reach once start-up has registered everything, read from
// the registries themselves: every class with its own methods (argument
// counts and defaults as the bindings hold them), properties, signals and
// constants, and what every property (inherited ones too) holds on a new
// object of the class: one made, the singleton the class is, or one the
// engine hands out (a tree's item); tools/class-reference gives a class none
// of these reaches its subclasses' defaults. Also the engine's singletons and
// named integers; the default theme's items; the built-in value types'
// methods, constructors, constants and operators; the script language's
// built-in function names, reserved words and constants; and every project
// setting the engine defines.
//
// Argument names are not in the registry (it keeps none); tools/class-reference
// reads them from the binding declarations in the sources and writes the
// reference from both.
//
// Values are given as their text (as text resources write them), so that the
// result holds only strings, integers and booleans, the same on every host.
class ClassDump {
public:
	// Runs once start-up has made and started the main loop (Main::start),
	// before its first frame, so the settings the loop defines are there. Makes
	// and frees one throwaway object of every class that can be made, to read
	// its defaults.
	static Dictionary make();
};
