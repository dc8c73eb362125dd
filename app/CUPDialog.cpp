#include "app/CUPDialog.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "platform/win32/ToolkitWindows.h"

namespace {

constexpr size_t kTitleLimit = 255;
constexpr auto kPollPeriod = std::chrono::milliseconds(10);
constexpr auto kStillRunningAfter = std::chrono::milliseconds(500);
// A job that has not stopped this long after Cancel is left to finish on its
// own; the dialog closes.
constexpr auto kGiveUpAfter = std::chrono::milliseconds(1000);

// Below the user-interface thread, so the window stays responsive.
void LowerThisThreadPriority() {
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, nice + 2);
}

std::atomic<CUPDialog*> g_active{nullptr};

}  // namespace

CUPDialog* CUPDialog::Active() { return g_active.load(); }

CUPDialog::CUPDialog(HWND parent, JobFunction job, void* jobObject, const std::string& title, BOOL cancelAllowed)
    : m_parent(parent),
      m_job(std::move(job)),
      m_jobObject(jobObject),
      m_title(title.substr(0, kTitleLimit)),
      m_cancelAllowed(cancelAllowed != 0) {}

CUPDialog::~CUPDialog() { Cleanup(); }

void CUPDialog::Cleanup() {
  m_abort = true;
  if (m_worker.joinable()) m_worker.join();
  m_running = false;
  m_abort = false;
  m_abortPosted = false;
}

void CUPDialog::SetProgress(int percent) {
  std::lock_guard<std::mutex> lock(m_reportLock);
  m_reportedPercent = percent;
  m_percentChanged = true;
}

void CUPDialog::SetStatus(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_reportLock);
  m_reportedStatus = text;
  m_statusChanged = true;
}

void CUPDialog::PostAbort() {
  if (m_cancelAllowed) m_abortPosted = true;
}

void CUPDialog::WorkerThreadStart() {
  LowerThisThreadPriority();
  m_running = true;
  int result = kFailed;
  if (!m_abort && m_job) result = m_job(this) == 1 ? kSucceeded : kFailed;
  m_result = result;
  m_running = false;
  m_finished = true;
}

int CUPDialog::Run() {
  Cleanup();
  {
    std::lock_guard<std::mutex> lock(m_reportLock);
    m_reportedPercent = 0;
    m_reportedStatus.clear();
    m_percentChanged = m_statusChanged = false;
  }
  m_abortStarted = false;
  m_finished = false;
  m_result = kFailed;

  ProgressWindow window;
  window.Open(m_title, [this] { PostAbort(); });
  CUPDialog* const outer = g_active.exchange(this);
  if (!m_cancelAllowed) window.DisableCancel();
  window.SetStatus("");
  window.SetProgress(0);

  try {
    m_worker = std::thread(&CUPDialog::WorkerThreadStart, this);
  } catch (const std::system_error&) {
    g_active = outer;
    window.Close();
    return kFailed;
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point abortTime;
  bool toldStillRunning = false;
  bool done = false;
  for (;;) {
    // Read before taking the reports, so the job's last report is shown.
    done = m_finished;
    window.Pump();
    if (m_abortPosted && !m_abortStarted) {
      m_abortStarted = true;
      m_abort = true;
      abortTime = Clock::now();
      window.SetStatus("Termination Initiated..");
      window.DisableCancel();
    }
    if (m_abortStarted) {
      if (!toldStillRunning && !done && Clock::now() - abortTime >= kStillRunningAfter) {
        toldStillRunning = true;
        window.SetStatus("Termination Complete ..Shutting Down !!");
      }
    } else {
      int percent = 0;
      std::string status;
      bool percentChanged, statusChanged;
      {
        std::lock_guard<std::mutex> lock(m_reportLock);
        percent = m_reportedPercent;
        status = m_reportedStatus;
        percentChanged = m_percentChanged;
        statusChanged = m_statusChanged;
        m_percentChanged = m_statusChanged = false;
      }
      if (statusChanged) window.SetStatus(status);
      if (percentChanged) {
        window.SetProgress(percent);
        // Lets the main window draw while the job runs; a replay would go on
        // to its next lines there, while the command of this one is still
        // running.
        if (!GetReplayState().replaying) AppService::IdleStep();
      }
    }
    if (done) break;
    if (m_abortStarted && Clock::now() - abortTime >= kGiveUpAfter) break;
    std::this_thread::sleep_for(kPollPeriod);
  }
  // A job that ignores the cancel keeps running; the next Run or the
  // destructor waits for it, since it still reports to this object.
  if (done) {
    m_worker.join();
    m_running = false;
  }
  g_active = outer;
  window.Close();
  return m_abortStarted ? kAborted : m_result.load();
}
