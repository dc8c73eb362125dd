/*
 * Hands out a COM-style mouse backed by SDL: DirectInput8Create gives an input object and its
 * CreateDevice gives the mouse, each starting with one reference that belongs to the caller.
 * SetProperty sets how many events the queue may hold, and Acquire switches SDL to relative mode
 * and records the buttons as a baseline. GetDeviceData then turns the motion and button changes
 * since the last read into queued events and hands out the oldest first. The buffer size starts at
 * zero, so no event is stored until SetProperty raises it.
 */
#include "platform/dinput/dinput.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <deque>

const DIDATAFORMAT c_dfDIMouse2 = {0, 20};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8 = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace {

const GUID kIUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

template <class Base>
class RefCounted : public Base {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != kIUnknown) return E_NOINTERFACE;
    this->AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The count goes into a local because the member is gone after the delete, and another thread
    // may change it in between.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

// The system mouse: while acquired, SDL's relative mode gathers the motion
// and the button changes are read from SDL's mouse state at each read.
class SdlMouse : public RefCounted<IDirectInputDevice8> {
 public:
  ~SdlMouse() override { Unacquire(); }
  HRESULT SetDataFormat(const DIDATAFORMAT* format) override { return format ? S_OK : DIERR_INVALIDPARAM; }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return S_OK; }
  HRESULT SetProperty(int property, const DIPROPHEADER* header) override {
    if (property != DIPROP_BUFFERSIZE || !header) return DIERR_INVALIDPARAM;
    // The header is the first member of DIPROPDWORD, so its address is also that of the whole
    // record; callers must pass a header embedded in one.
    m_bufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return S_OK;
  }
  HRESULT Acquire() override {
    if (m_acquired) return S_FALSE;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return DIERR_INPUTLOST;
    int x, y;
    SDL_GetRelativeMouseState(&x, &y);  // forget motion from before
    // Buttons held at this moment count as already known, so they give no press event, only a
    // release later.
    m_buttons = SDL_GetMouseState(nullptr, nullptr);
    m_acquired = true;
    return S_OK;
  }
  HRESULT Unacquire() override {
    if (!m_acquired) return S_FALSE;
    m_acquired = false;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    return S_OK;
  }
  HRESULT GetDeviceData(DWORD, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD) override {
    if (!inOut) return DIERR_INVALIDPARAM;
    if (!m_acquired) {
      *inOut = 0;
      return DIERR_NOTACQUIRED;
    }
    SDL_PumpEvents();
    int dx = 0, dy = 0;
    SDL_GetRelativeMouseState(&dx, &dy);
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // Motion travels as two's complement: -3 is stored as 0xFFFFFFFD, and the reader casts it back
    // to a signed type.
    if (dx) Push(DIMOFS_X, static_cast<DWORD>(dx));
    if (dy) Push(DIMOFS_Y, static_cast<DWORD>(dy));
    static const Uint32 kMasks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
    // The XOR leaves the buttons whose state differs from the last read, so a button held across
    // reads is reported once.
    for (int b = 0; b < 3; ++b)
      if ((buttons ^ m_buttons) & kMasks[b]) Push(DIMOFS_BUTTON0 + b, (buttons & kMasks[b]) ? 0x80u : 0u);
    m_buttons = buttons;
    DWORD n = 0;
    while (n < *inOut && !m_events.empty()) {
      // Without a data pointer the events are still removed and counted, so such a call with a
      // large *inOut empties the queue.
      if (data) data[n] = m_events.front();
      m_events.pop_front();
      ++n;
    }
    *inOut = n;
    return DI_OK;
  }

 private:
  void Push(DWORD offset, DWORD value) {
    if (m_events.size() >= m_bufferSize) return;  // a full buffer drops the newest
    m_events.push_back(DIDEVICEOBJECTDATA{offset, value, SDL_GetTicks(), ++m_sequence, 0});
  }

  bool m_acquired = false;
  Uint32 m_buttons = 0;
  DWORD m_bufferSize = 0;
  DWORD m_sequence = 0;
  std::deque<DIDEVICEOBJECTDATA> m_events;
};

class SdlInput : public RefCounted<IDirectInput8> {
 public:
  HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, IUnknown*) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (guid != GUID_SysMouse) return E_NOINTERFACE;
    *device = new SdlMouse;
    return S_OK;
  }
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown*) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (version < DIRECTINPUT_VERSION || iid != IID_IDirectInput8) return E_INVALIDARG;
  *out = static_cast<IDirectInput8*>(new SdlInput);
  return S_OK;
}
