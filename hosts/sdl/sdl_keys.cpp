/*
 * Turns an SDL key press into the program's key in two steps, first the four plain control keys,
 * then the extended codes, and gives nothing for a press that should arrive as typed text instead.
 */
#include "hosts/sdl/sdl_keys.h"

namespace sv::window {

namespace {

std::optional<int> extendedCode(SDL_Keycode sym, bool numLock) {
    switch (sym) {
    case SDLK_UP: return keys::Up;
    case SDLK_DOWN: return keys::Down;
    case SDLK_LEFT: return keys::Left;
    case SDLK_RIGHT: return keys::Right;
    case SDLK_HOME: return keys::Home;
    case SDLK_END: return keys::End;
    case SDLK_PAGEUP: return keys::PgUp;
    case SDLK_PAGEDOWN: return keys::PgDn;
    case SDLK_INSERT: return keys::Ins;
    case SDLK_DELETE: return keys::Del;
    case SDLK_F11: return keys::F11;
    case SDLK_F12: return keys::F12;
    default: break;
    }
    // SDL numbers F1 to F10 consecutively, so the offset carries over: SDLK_F3 gives keys::F1 + 2.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return keys::F1 + static_cast<int>(sym - SDLK_F1);
    if (numLock) return std::nullopt;  // the keypad types digits then
    // Keypad 5 has no case here, so it gives nothing even with Num Lock off.
    switch (sym) {
    case SDLK_KP_8: return keys::Up;
    case SDLK_KP_2: return keys::Down;
    case SDLK_KP_4: return keys::Left;
    case SDLK_KP_6: return keys::Right;
    case SDLK_KP_7: return keys::Home;
    case SDLK_KP_1: return keys::End;
    case SDLK_KP_9: return keys::PgUp;
    case SDLK_KP_3: return keys::PgDn;
    case SDLK_KP_0: return keys::Ins;
    case SDLK_KP_PERIOD: return keys::Del;
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<Key> keyFromKeysym(const SDL_Keysym& keysym) {
    // Modifiers are ignored here, so WindowThread::handle must pick out Alt+Enter and Ctrl+C
    // before it calls this.
    switch (keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key(1, keys::Enter);
    case SDLK_BACKSPACE: return Key(1, keys::Backspace);
    case SDLK_ESCAPE: return Key(1, keys::Esc);
    case SDLK_TAB: return Key(1, keys::Tab);
    default: break;
    }
    // With Num Lock on, a keypad digit must yield nothing here: it also comes as SDL_TEXTINPUT,
    // and would be delivered twice.
    if (auto code = extendedCode(keysym.sym, (keysym.mod & KMOD_NUM) != 0)) return keys::extended(*code);
    return std::nullopt;
}

}  // namespace sv::window
