#include "platform/win32/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Button {
  int id;
  const char* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
    default: return {{IDOK, "OK"}};
  }
}

size_t DefaultIndex(UINT type, size_t buttonCount) {
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttonCount ? index : 0;
}

Uint32 SdlFlags(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

bool IsNonInteractive() {
  const char* flag = std::getenv("VORLA_NONINTERACTIVE");
  if (flag && std::strcmp(flag, "1") == 0) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(x11 && *x11) && !(wayland && *wayland);
}

int MessageBoxDefaultAnswer(UINT type) {
  const std::vector<Button> buttons = ButtonsOf(type);
  return buttons[DefaultIndex(type, buttons.size())].id;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* body = text ? text : "";
  const char* title = caption ? caption : "Error";
  const std::vector<Button> buttons = ButtonsOf(type);
  const size_t defaultIndex = DefaultIndex(type, buttons.size());
  if (!IsNonInteractive()) {
    // SDL lists buttons right to left on some back ends; ids keep the answer right.
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
      Uint32 flags = 0;
      if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (buttons[i].id == IDCANCEL || (buttons.size() == 1)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back({flags, buttons[i].id, buttons[i].text});
    }
    SDL_MessageBoxData box{};
    box.flags = SdlFlags(type);
    box.window = static_cast<SDL_Window*>(owner);
    box.title = title;
    box.message = body;
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) == 0 && answer >= 0) return answer;
    // Escape without a cancel button, or no box could be shown: take the default.
  }
  std::fprintf(stderr, "%s: %s\n", title, body);
  return buttons[defaultIndex].id;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  return MessageBox(nullptr, text, "Vorla 3D", type);
}
