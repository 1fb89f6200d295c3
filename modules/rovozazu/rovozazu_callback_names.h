#pragma once

#include "modules/rovozazu/rovozazu_parser.h"

class ROVozazu;

// The engine calls a script's callbacks by name (_ready, _process, _draw,
// ...) and never tells when none matches, so a misspelt one is a function
// that silently never runs. In a project's run, a script's function a letter
// or two from a callback of its engine class is told once as the script
// loads, with its line and the callback it is near.
//
// Near means a letter or two apart as core/near_name.h counts it, from the
// function's name and from the callback's alike. A function is left alone
// when its name is itself any class's callback, when the class also defines
// the callback it is near, or when the script names it anywhere else (a
// call, a connection's method): such a function is one of the script's own,
// meant as named.
//
// p_file is the script's file; a script without one is not looked at.
void rovozazu_warn_near_callbacks(const ROVozazuParser::ClassNode *p_class, const ROVozazu *p_script, const String &p_source, const String &p_file);
