#include "scene/resources/dynamic_font.h"

float DynamicFontAtSize::font_oversampling = 1.0;
