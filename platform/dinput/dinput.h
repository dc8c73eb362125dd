// DirectInput 8: the system mouse alone, as buffered relative motion and
// button events. Acquiring the device turns on SDL's relative mouse mode.
#pragma once
#include "platform/com/com.h"

#define DIRECTINPUT_VERSION 0x0800

#define DI_OK S_OK
#define DIERR_INPUTLOST ((HRESULT)0x8007001E)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000C)
#define DIERR_INVALIDPARAM E_INVALIDARG

#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

// Offsets of the mouse objects in the extended mouse record.
#define DIMOFS_X 0
#define DIMOFS_Y 4
#define DIMOFS_Z 8
#define DIMOFS_BUTTON0 12
#define DIMOFS_BUTTON1 13
#define DIMOFS_BUTTON2 14
#define DIMOFS_BUTTON7 19

struct DIDEVICEOBJECTDATA {
  DWORD dwOfs;
  DWORD dwData;  // signed motion, or 0x80 in the low byte while a button is down
  DWORD dwTimeStamp;
  DWORD dwSequence;
  UINT_PTR uAppData;
};

struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
#define DIPH_DEVICE 0
// Property ids (the platform passes small numbers in the GUID slot).
#define DIPROP_BUFFERSIZE 1

// The extended mouse data format: relative x, y, wheel and eight buttons.
struct DIDATAFORMAT {
  DWORD dwFlags;
  DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIMouse2;

struct IDirectInputDevice8 : IUnknown {
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetProperty(int property, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Takes up to *inOut buffered events (oldest first); *inOut becomes the
  // number taken.
  virtual HRESULT GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) = 0;
};

struct IDirectInput8 : IUnknown {
  virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8** device, IUnknown* outer) = 0;
};

extern const GUID GUID_SysMouse;
extern const GUID IID_IDirectInput8;

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* outer);
