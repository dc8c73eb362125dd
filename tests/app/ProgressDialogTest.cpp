// The progress dialog headless: the job runs on a worker, reports go to
// standard error, and a cancel stops the job cooperatively before the
// dialog ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/CVorlaApp.h"
#include "app/CUPDialog.h"

using namespace std::chrono_literals;

namespace {

class ProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { }
  void TearDown() override { }
};

// Pairs the byte a job returns with the value Run() must give. Only 1 is a success: 2 and 255 must
// come out as kFailed just like 0, so the outcome is not a plain non-zero test.
struct ResultCase {
  BYTE jobReturns;
  int expected;
};

class ProgressDialogResultTest : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ProgressDialogResultTest, RunGivesTheJobsOutcome) {
  const ResultCase c = GetParam();
  int calls = 0;
  CUPDialog dialog(nullptr, [&](CUPDialog*) { ++calls; return c.jobReturns; }, nullptr, "Job", TRUE);
  EXPECT_EQ(dialog.Run(), c.expected);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(dialog.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ProgressDialogResultTest,
                         ::testing::Values(ResultCase{1, CUPDialog::kSucceeded}, ResultCase{0, CUPDialog::kFailed},
                                           ResultCase{2, CUPDialog::kFailed}, ResultCase{255, CUPDialog::kFailed}),
                         [](const auto& info) { return "JobReturns" + std::to_string(info.param.jobReturns); });

// The third constructor argument is handed to the job through GetJobObject(). The write of 42 into
// the local shows that the pointer arrives unchanged.
TEST_F(ProgressDialogTest, JobRunsOnAnotherThreadWithItsObject) {
  int object = 0;
  std::thread::id jobThread;
  CUPDialog dialog(
      nullptr,
      [&](CUPDialog* d) {
        jobThread = std::this_thread::get_id();
        *static_cast<int*>(d->GetJobObject()) = 42;
        return BYTE(1);
      },
      &object, "Job", TRUE);
  // This has to be an ASSERT: a default-built thread id also differs from the current one, so the
  // last check would pass even if the job had not run.
  ASSERT_EQ(dialog.Run(), CUPDialog::kSucceeded);
  EXPECT_EQ(object, 42);
  EXPECT_NE(jobThread, std::this_thread::get_id());
}

TEST_F(ProgressDialogTest, ReportsGoToStandardErrorAndEachProgressLetsTheAppIdle) {
  // The application object idles on the dialog's thread while the job runs.
  CVorlaApp app;
  // The counter belongs to the process and may already have moved, so the test compares the
  // difference and not the total.
  const int before = GetAppLoopState().idlePasses;
  ::testing::internal::CaptureStderr();
  CUPDialog dialog(
      nullptr,
      [](CUPDialog* d) {
        d->SetStatus("Tracing outline");
        d->SetProgress(40);
        // The pause leaves the thread inside Run() time to take up the 40 before the next report
        // arrives. Without it the two reports could follow each other too closely for separate
        // output and idle passes.
        std::this_thread::sleep_for(60ms);
        d->SetProgress(130);  // shown as full
        std::this_thread::sleep_for(60ms);
        return BYTE(1);
      },
      nullptr, "Inflating...", TRUE);
  const int result = dialog.Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, CUPDialog::kSucceeded);
  EXPECT_NE(err.find("Inflating...: Tracing outline"), std::string::npos) << err;
  EXPECT_NE(err.find("Inflating...: 40%"), std::string::npos) << err;
  EXPECT_NE(err.find("Inflating...: 100%"), std::string::npos) << err;
  // The value must be limited before the text is made: 130 is written as 100%, and the raw number
  // must not appear anywhere.
  EXPECT_EQ(err.find("130"), std::string::npos) << err;
  EXPECT_GE(GetAppLoopState().idlePasses - before, 2);
}

// The job sees the request only between its stages; the dialog waits for
// it however long its current stage takes, and says so after 500 ms.
struct CancelCase {
  // How long the job goes on working after it has seen the cancel.
  int stageMs;
  // Whether the notice for a slow job is expected: 50 ms stays under the 500 ms limit, 800 ms goes
  // past it.
  bool toldStillRunning;
};

class ProgressDialogCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(ProgressDialogCancelTest, DialogEndsOnlyOnceTheJobHasStopped) {
  const CancelCase c = GetParam();
  std::atomic<bool> stopped{false};
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  CUPDialog dialog(
      nullptr,
      [&](CUPDialog* d) {
        d->SetProgress(10);
        // PostAbort() only files the request, so the job polls IsAborted() until the request shows
        // before it starts its last stage.
        d->PostAbort();  // as the Cancel button would
        while (!d->IsAborted()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.stageMs));  // finishing the current stage
        // The cancel has already been taken up here, so this text must not reach standard error.
        d->SetStatus("late report");
        // Set as the last step before the return, so that a dialog which ended early would leave
        // it false.
        stopped = true;
        // The job reports success on purpose: a cancelled run gives kAborted whatever the job
        // returns.
        return BYTE(1);
      },
      nullptr, "Job", TRUE);
  const int result = dialog.Run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, CUPDialog::kAborted);
  EXPECT_TRUE(stopped) << "the dialog ended before the job had stopped";
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.stageMs));
  EXPECT_NE(err.find("Job: Termination Initiated.."), std::string::npos) << err;
  // Compares two truth values, so the notice must be present in the 800 ms case and absent in the
  // 50 ms case.
  EXPECT_EQ(err.find("Termination Complete ..Shutting Down !!") != std::string::npos, c.toldStillRunning) << err;
  EXPECT_EQ(err.find("late report"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Stages, ProgressDialogCancelTest,
                         ::testing::Values(CancelCase{50, false}, CancelCase{800, true}),
                         [](const auto& info) { return "StageOf" + std::to_string(info.param.stageMs) + "ms"; });

// The job here sees the cancel request but does not act on it. Run() has to give up after a while,
// and the destructor then has to wait for the job, because the job still holds a pointer to the
// dialog.
TEST_F(ProgressDialogTest, AJobThatIgnoresTheCancelDoesNotHoldTheDialog) {
  // Declared outside the inner block, so both flags outlive the dialog and the job that uses them
  // by reference.
  std::atomic<bool> release{false}, finished{false};
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  {
    CUPDialog dialog(
        nullptr,
        [&](CUPDialog* d) {
          d->PostAbort();
          // The limit keeps a failure from becoming a hang: if Run() did wait for the job, it
          // would come back after 10 s and fail the 5 s check below.
          const auto until = std::chrono::steady_clock::now() + 10s;
          while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
          finished = true;
          return BYTE(1);
        },
        nullptr, "Job", TRUE);
    EXPECT_EQ(dialog.Run(), CUPDialog::kAborted);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 5s) << "the dialog waited for the job";
    // Nothing has released the job yet, so it must still be running when Run() returns.
    EXPECT_FALSE(finished);
    release = true;  // the destructor waits for the job that still reports to it
  }
  // The block has ended and the destructor has run, so the job must have reached its last lines by
  // now.
  EXPECT_TRUE(finished);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Termination Complete ..Shutting Down !!"), std::string::npos) << err;
  EXPECT_NE(err.find("Job: closed"), std::string::npos) << err;
}

TEST_F(ProgressDialogTest, WithoutCancelAllowedTheJobRunsToItsEnd) {
  std::atomic<bool> everAborted{false};
  CUPDialog dialog(
      nullptr,
      [&](CUPDialog* d) {
        d->PostAbort();
        // Looks for the abort 20 times, 5 ms apart, so a request that took effect late, within
        // about 100 ms, would still be noticed.
        for (int i = 0; i < 20; ++i) {
          if (d->IsAborted()) everAborted = true;
          std::this_thread::sleep_for(5ms);
        }
        return BYTE(1);
      },
      nullptr, "Job", FALSE);
  EXPECT_EQ(dialog.Run(), CUPDialog::kSucceeded);
  EXPECT_FALSE(everAborted);
}

TEST_F(ProgressDialogTest, ARunAfterACancelStartsClean) {
  std::atomic<int> runs{0};
  std::atomic<bool> abortAtStart{false};
  CUPDialog dialog(
      nullptr,
      [&](CUPDialog* d) {
        // The counter tells the runs apart: the first cancels itself, the second only records what
        // it finds.
        if (runs++ == 0) {
          d->PostAbort();
          while (!d->IsAborted()) std::this_thread::sleep_for(1ms);
          return BYTE(0);
        }
        // Read before anything else in the second run, so a request left over from the first would
        // show here.
        abortAtStart = d->IsAborted();
        return BYTE(1);
      },
      nullptr, "Job", TRUE);
  EXPECT_EQ(dialog.Run(), CUPDialog::kAborted);
  EXPECT_EQ(dialog.Run(), CUPDialog::kSucceeded);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_FALSE(abortAtStart);
}

TEST_F(ProgressDialogTest, TitleIsCutTo255Characters) {
  // 300 characters go in and 255 must come out. The job is null as well, which the last check
  // uses.
  CUPDialog dialog(nullptr, nullptr, nullptr, std::string(300, 'x'), TRUE);
  EXPECT_EQ(dialog.GetTitle(), std::string(255, 'x'));
  // No job: nothing succeeds.
  EXPECT_EQ(dialog.Run(), CUPDialog::kFailed);
}

}  // namespace
