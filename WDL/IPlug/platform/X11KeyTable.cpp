/*
 * Translates keysyms by a switch for the named keys and by offset arithmetic for digits and
 * letters, which needs consecutive codes on both sides.
 */
#include "WDL/IPlug/platform/X11KeyTable.h"

#include <X11/keysym.h>

#include "WDL/IPlug/gui/IControl.h"

int KeyValueForKeysym(unsigned long keysym) {
  switch (keysym) {
    case XK_space: return kKeySpace;
    case XK_Up: return kKeyUpArrow;
    case XK_Down: return kKeyDownArrow;
    case XK_Left: return kKeyLeftArrow;
    case XK_Right: return kKeyRightArrow;
    case XK_Escape: return kKeyEscape;
    case XK_Return:
    case XK_KP_Enter: return kKeyEnter;
    case XK_Home: return kKeyHome;
    case XK_End: return kKeyEnd;
    default: break;
  }
  if (keysym >= XK_0 && keysym <= XK_9) return kKeyDigit0 + static_cast<int>(keysym - XK_0);
  if (keysym >= XK_A && keysym <= XK_Z) return kKeyA + static_cast<int>(keysym - XK_A);
  // Both letter cases share one key value: XK_c and XK_C each give kKeyA + 2.
  if (keysym >= XK_a && keysym <= XK_z) return kKeyA + static_cast<int>(keysym - XK_a);
  return -1;
}
