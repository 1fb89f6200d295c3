#pragma once

// The engine's version, fixed when the program is built.
#define VERSION_SHORT_NAME "tandu"
#define VERSION_NAME "Tandu Engine"
#define VERSION_MAJOR 3
#define VERSION_MINOR 1
#define VERSION_PATCH 0
#define VERSION_STATUS "stable"
#define VERSION_BUILD "custom_build"
#define VERSION_WEBSITE "https://tanduengine.org"

#define _VERSION_STR(x) #x
#define VERSION_STR(x) _VERSION_STR(x)
// "3.1.0.stable.custom_build": major, minor, patch, status and build name joined by dots.
#define VERSION_FULL_CONFIG VERSION_STR(VERSION_MAJOR) "." VERSION_STR(VERSION_MINOR) "." VERSION_STR(VERSION_PATCH) "." VERSION_STATUS "." VERSION_BUILD

// The year of the release.
#define VERSION_YEAR 2019
// The source revision the build was made from (40 hexadecimal digits), empty
// when the build does not know it.
#ifndef VERSION_HASH
#define VERSION_HASH ""
#endif
