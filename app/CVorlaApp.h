// The application object: owns the root object and the "Misc" object, hosts
// the Direct3D device in the main window and draws frames from the idle
// handler, only when something asked for one.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "render/CD3DApplication.h"

class CAppRoot;
class CMainFrame;
class CMisc;

// Menu command ids the command registry reaches.
enum : UINT {
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_DOCS = 33004,
  ID_TOGGLE_EXPERT_GUI = 32917,
  ID_RESET_AND_PLAYBACK = 32961,
};

// Process-wide state of the idle loop.
struct SAppLoopState {
  bool windowNotYetShown = true;
  // 0 nothing; otherwise compare the client size on the next idle pass;
  // 2 resets even when the size did not change.
  int32_t pendingDeviceCheck = 0;
  bool moreIdleWanted = false;
  // Whether the next idle pass draws a frame; the first one always does.
  bool frameRequested = true;
  // Frame requests since start and the reason of the last one.
  int frameRequests = 0;
  // Idle passes run since start.
  int idlePasses = 0;
  std::string lastFrameReason;
  void RequestFrame(const char* reason) {
    frameRequested = true;
    ++frameRequests;
    lastFrameReason = reason ? reason : "";
  }
};
SAppLoopState& GetAppLoopState();

class CVorlaApp : public CD3DApplication {
 public:
  static constexpr const char* kAppName = "Vorla 3D";
  static constexpr const char* kDocsAddress = "https://vorla3d.org/docs/";
  static constexpr const char* kExitQuestion = "Do you wish to save changes before exit?";

  CVorlaApp();
  ~CVorlaApp() override;
  CVorlaApp(const CVorlaApp&) = delete;
  CVorlaApp& operator=(const CVorlaApp&) = delete;

  // The words after the program name.
  void SetCommandLine(const std::vector<std::string>& args) { m_args = args; }
  bool InitInstance();
  // The message loop; returns the exit code (non-zero when the device could not start).
  int Run();
  // Ends the device and closes the main window.
  void ExitInstance();
  void StartOnFirstPaint();
  // The frame's close request: true when the program may close.
  bool SaveAllModified();
  // Asks to close (the frame's close box, the "Exit" command); a terminate
  // request that arrives while the question is open ends the program
  // without saving.
  void RequestClose();
  // SIGTERM or SIGINT: asks to close as the close box does; without anybody
  // to ask (headless), ends at once and saves nothing.
  void OnTerminationRequest();
  bool IsClosing() const { return m_quit; }
  // The main window was destroyed by another program, or the connection to
  // the display ended (`displayGone`; the device is not touched then):
  // nothing is left to draw on or to ask with. The scene goes to the
  // autosave file, standard error says where, and the process ends.
  void OnMainWindowLost(bool displayGone);

  // Device hooks.
  HRESULT OnDeviceCreated() override;
  HRESULT OnDeviceRestored() override;
  HRESULT OnFrameMove() override { return S_OK; }
  HRESULT OnRender() override;
  HRESULT OnDeviceInvalidated() override;
  // The device is going: the scene's mesh buffers live on it.
  HRESULT OnDeviceDeleted() override;

  // Frame services.
  void RequestFrame(const char* reason);
  void RequestIdleFrame();
  void DrawFrame();
  void RenderFrame();
  // The window drawn anew as it stands, before a dialog covers part of it.
  // The scene takes no frame step: the command that opens the dialog finds
  // its items as it left them.
  void RedrawBeforeDialog();
  bool OnIdle() { return IdleStep(); }
  bool IdleStep();
  void GetClientScale(float& x, float& y);
  // A timer on the main window (id, period in ms); the id it gives, 0
  // without a window.
  UINT_PTR SetViewTimer(UINT_PTR id, UINT period);
  void KillViewTimer(UINT_PTR id);

  // Menu commands.
  void OnAbout();
  void OnHelpDocs();
  void OnToggleExpertGui();
  void OnResetAndPlayback();
  void OnCommand(UINT id);

  // Opens what the command line names, or starts an empty scene with a
  // message saying why the words could not be opened.
  void OpenCommandLine();
  // Says on standard error and in the status bar where autosaves newer than
  // the models they belong to lie, in the user data folder and beside the
  // recent models (work a crash would otherwise hide).
  void ReportNewerAutosave();

  bool IsRedrawRequested() const { return GetAppLoopState().frameRequested; }
  bool IsIdleFrameRequested() const { return m_idleFrameRequested; }
  // Frames drawn since start (DrawFrame calls).
  int FramesDrawn() const { return m_framesDrawn; }
  CMainFrame* GetMainFrame() const { return m_frame.get(); }

 protected:
  // A failed reset: recreate the device; when that fails too, save the
  // scene beside the autosave, say why and end the process.
  void HandleResetFailure();
  virtual HRESULT RecreateDeviceAfterFailedReset();
  virtual void EndProcess(int code);
  // Saves the whole scene where the autosave goes; the path, or empty when
  // nothing could be written. Without the device the thumbnail stays blank.
  std::string EmergencySave(bool useDevice = true);

 private:
  void CheckDevice();

  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<CAppRoot> m_root;
  std::unique_ptr<CMisc> m_misc;
  std::vector<std::string> m_args;
  bool m_idleFrameRequested = false;
  bool m_quit = false;
  bool m_asking = false;
  unsigned m_requestsSeen = 0;
  unsigned m_requestsAtClose = 0;
  bool m_initialised = false;
  int m_framesDrawn = 0;
  bool m_rendering = false;  // a frame is being drawn
  int m_exitCode = 0;
};

CVorlaApp* GetVorlaApp();

// Shows a web address or document in the desktop's program for it; when no
// program takes it, says so with the address to open by hand.
void OpenAddressOrSay(const std::string& address);

// A 32-bit TGA file of the capture commands; false (and a message on the
// standard error stream) when the file cannot be written.
bool WriteTga32(const std::string& path, const BYTE* pixels, int width, int height);
