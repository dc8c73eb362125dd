// Runs one long job on a worker thread while a modal dialog shows a progress
// bar, a status line and Cancel. The job reports through SetProgress and
// SetStatus (from any thread) and polls IsAborted between its stages;
// cancelling only asks it to stop, and the dialog stays up until it has.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/win32.h"

class CUPDialog {
 public:
  // Results of Run.
  static constexpr int kSucceeded = 1;         // the job returned 1
  static constexpr int kFailed = 2;            // the job failed, or no thread could start
  static constexpr int kAborted = 0x10002;     // the user cancelled

  // The job runs on the worker; 1 means success.
  using JobFunction = std::function<BYTE(CUPDialog*)>;

  // The title is cut to 255 characters. Without `cancelAllowed` neither
  // Cancel nor the close box can stop the job.
  CUPDialog(HWND parent, JobFunction job, void* jobObject, const std::string& title, BOOL cancelAllowed);
  virtual ~CUPDialog();
  CUPDialog(const CUPDialog&) = delete;
  CUPDialog& operator=(const CUPDialog&) = delete;

  // Shows the dialog, runs the job and returns one of the results above once
  // the job has stopped, or at most about a second after Cancel when the job
  // does not stop. Headless, the progress goes to standard error.
  int Run();
  // Asks a job still running to stop and waits for it; clears the flags.
  void Cleanup();

  // --- the job's side (any thread) ---
  void* GetJobObject() const { return m_jobObject; }
  void SetProgress(int percent);
  void SetStatus(const std::string& text);
  bool IsAborted() const { return m_abort.load(); }
  bool IsRunning() const { return m_running.load(); }
  // What Cancel and the close box do; ignored when cancelling is not
  // allowed. Safe from any thread: the dialog acts on it on its own.
  void PostAbort();

  // The dialog on screen, while one runs: what a click on its Cancel reaches.
  static CUPDialog* Active();

  const std::string& GetTitle() const { return m_title; }
  HWND GetParent() const { return m_parent; }

 private:
  void WorkerThreadStart();

  HWND m_parent;
  JobFunction m_job;
  void* m_jobObject;
  std::string m_title;
  bool m_cancelAllowed;
  std::thread m_worker;

  std::atomic<bool> m_running{false};
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_abortPosted{false};
  std::atomic<bool> m_finished{false};
  std::atomic<int> m_result{kFailed};

  // Latest reports of the job, taken over by the dialog on its thread.
  std::mutex m_reportLock;
  int m_reportedPercent = 0;
  std::string m_reportedStatus;
  bool m_percentChanged = false;
  bool m_statusChanged = false;
  bool m_abortStarted = false;
};
