#include "core/os/input_event.h"

// The script bindings of the input events join with the input system; until
// then each kind registers with no members of its own.

void InputEventJoypadMotion::_bind_methods() {
}

void InputEventJoypadButton::_bind_methods() {
}

void InputEventAction::_bind_methods() {
}

void InputEventGesture::_bind_methods() {
}

void InputEventMagnifyGesture::_bind_methods() {
}

void InputEventPanGesture::_bind_methods() {
}

void InputEventMIDI::_bind_methods() {
}
