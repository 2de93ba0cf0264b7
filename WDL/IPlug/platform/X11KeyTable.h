#pragma once
// The key values the GUI receives (KeyCode of IControl.h) for X keysyms. Only space, the four
// arrows, Escape, Enter (the keypad's too), Home, End, the digit keys 0..9 and the letter keys
// A..Z have one; the rest of the numeric keypad and the function keys have none, so they go on
// to the top-level window like every key the GUI does not take (a key the GUI is given but does
// not handle goes there as well).
//
// Threads: any.

// The KeyCode for keysym, or -1 when the key has no key value.
int KeyValueForKeysym(unsigned long keysym);
