#pragma once
// Letter shortcuts follow the keyboard's layout, not the key's position:
// the key whose layout name is the letter.

namespace velmora {

// The letter's key went down in this frame.
bool letter_key_pressed(const char* letter);
// The letter's key is held.
bool letter_key_down(const char* letter);

}  // namespace velmora
