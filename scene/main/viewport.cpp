#include "scene/main/viewport.h"

Viewport::Viewport() {
}

Viewport::~Viewport() {
}
