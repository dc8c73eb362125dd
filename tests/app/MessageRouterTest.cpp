/*
 * Drives the message router through live sending, recording and replay, and checks both what the
 * listeners receive and what the script file holds. A line goes to the current listener, or with a
 * leading "!" to a named one for that line alone, and while recording it is also written to the
 * script. Replay feeds a script back one line per PlaybackStep call. The replay state and the
 * playback panel are global objects, so each test starts and ends with a reset of the process
 * state.
 */
#include <gtest/gtest.h>

#include "gui/CGuiFrontEnd.h"
#include "panels/AppControl.h"
#include "tools/CSView.h"

#include <cmath>
#include <memory>

#include "AppTestSupport.h"
#include "render/CRecentPaths.h"
#include "app/CPlayback.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "platform/mfc/CFileDialog.h"

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    // Constructing the router makes it the one that GetMessageRouter returns; the listeners
    // register only once that holds.
    router = std::make_unique<CSMessageRouter>();
    ASSERT_EQ(GetMessageRouter(), router.get());
    scene.Register();
    misc.Register();
    undo.Register();
  }
  void TearDown() override {
    // The router goes while the listener members are still alive; they are destroyed later, with
    // the fixture.
    router.reset();
    ResetProcessState();
  }

  // Starts recording into `name` through the save dialog.
  std::string Record(const std::string& name) {
    const std::string path = folder.Path(name);
    // The dialog takes its answer from this queue, so the path has to be queued before
    // StartRecording opens it. With nothing queued the dialog counts as cancelled.
    CFileDialog::QueueAnswer(path);
    router->StartRecording();
    EXPECT_TRUE(router->IsRecording());
    return path;
  }

  // Replays the script text, one line per step as the idle loop would.
  int Replay(const std::string& text) {
    const std::string path = folder.Path("replay.txt");
    WriteWholeFile(path, text);
    EXPECT_TRUE(router->StartPlayback(path));
    EXPECT_TRUE(GetPlayback().IsVisible());
    int steps = 0;
    // Each true result stands for one script line taken, whether or not it sent a message; the
    // closing false is not counted. The limit turns a replay that never ends into a failure
    // instead of a hang.
    while (router->PlaybackStep()) {
      ++steps;
      if (steps > 100000) {
        ADD_FAILURE() << "replay does not end";
        break;
      }
    }
    EXPECT_FALSE(GetReplayState().replaying);
    EXPECT_FALSE(GetPlayback().IsVisible());
    return steps;
  }

  TempFolder folder;
  // Shared by the three listeners, which add their name, as in "Scene>File|Save", so it shows the
  // order across listeners. Each listener's own log holds the same entries without the name.
  std::vector<std::string> log;
  LoggingListener scene{"Scene", &log};
  LoggingListener misc{"Misc", &log};
  LoggingListener undo{"UndoManager", &log};
  std::unique_ptr<CSMessageRouter> router;
};

TEST_F(RouterTest, FirstRegistrationKeepsTheName) {
  LoggingListener second("Scene", &log);
  // A second listener of the same name neither replaces the first nor gets a copy of the message.
  second.Register();
  router->SetListener("Scene");
  router->Send("Hello:1");
  EXPECT_EQ(log, std::vector<std::string>{"Scene>Hello|1"});
  EXPECT_TRUE(second.log.empty());
}

TEST_F(RouterTest, SendWithoutListenerDoesNothing) {
  const std::string path = Record("none.txt");
  router->Send("Lost:1");
  EXPECT_TRUE(log.empty());
  // A line that reached nobody is kept out of the script too.
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST_F(RouterTest, InstantMessagesRestoreTheCurrentListener) {
  router->SetListener("Misc");
  router->Execute("!Scene:File:Save");
  router->Execute("Plain:2");
  // An unknown target delivers the rest to the listener that was current.
  router->Execute("!Nobody:Lost:3");
  // Without ':' the target is the rest of the line and the rest the whole line.
  router->Execute("!UndoManager");
  // In the first entry just the target is cut off: "File:Save" is then split again at its own
  // first colon. "Plain:2" in between reaches Misc, so the listener is restored after each instant
  // and not only at the end.
  EXPECT_EQ(log, (std::vector<std::string>{"Scene>File|Save", "Misc>Plain|2", "Misc>Lost|3",
                                           "UndoManager>!UndoManager|!UndoManager"}));
  EXPECT_EQ(router->GetCurrentListener(), &misc);
}

TEST_F(RouterTest, RecordsAnInstantMessage) {
  const std::string path = Record("instant.txt");
  router->Execute("!UndoManager:SaveSelection:4711");
  // An instant is recorded as a bracket of plain lines, so that replay can switch to the target
  // and return to the earlier listener at endInstant.
  EXPECT_EQ(ReadWholeFile(path), "startInstant\nSetListener:UndoManager\nSaveSelection:4711\nendInstant\n\n");
}

TEST_F(RouterTest, RecordsBlocksWithoutTheirPrefix) {
  const std::string path = Record("blocks.txt");
  router->SetListener("Misc");
  router->StartBlock("Paint");
  // The listener gets the block name as the command, "Paint:0.5,0.25", but the script holds just
  // "0.5,0.25" because START already names the block.
  router->SendFloatPair(0.5f, 0.25f);
  router->SendText("Paint:raw");  // a line that already carries the prefix loses it
  router->StartBlock("Other");    // closes Paint first
  router->SendIntPair(3, -4);
  router->SendVector3(1, 2, 3);
  float m[16];
  // Halves make each element distinct and exact in a float, so a swapped or rounded element would
  // show in the text.
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i) / 2;
  router->SendMatrix(m);
  router->SendPointList({CVec2(1, 2), CVec2(0.05f, -3)});
  // Six significant digits are written, so 1234567 becomes 1.23457e+06 and replays as 1234570.
  // Whole numbers keep a bare point, as in "1.".
  router->SendFloat(1234567.0f);
  router->EndBlock();
  EXPECT_EQ(ReadWholeFile(path),
            "SetListener:Misc\nSTART:Paint\n0.5,0.25\nPaint:raw\nEND:Paint\nSTART:Other\n3,-4\n1.,2.,3.\n"
            "0.,0.5,1.,1.5,2.,2.5,3.,3.5,4.,4.5,5.,5.5,6.,6.5,7.,7.5\n1.,2.:5.e-02,-3.\n1.23457e+06\nEND:Other\n");
  EXPECT_EQ(misc.log, (std::vector<std::string>{
                          "START|Paint", "Paint|0.5,0.25", "Paint|Paint:raw", "END|Paint", "START|Other",
                          "Other|3,-4", "Other|1.,2.,3.",
                          "Other|0.,0.5,1.,1.5,2.,2.5,3.,3.5,4.,4.5,5.,5.5,6.,6.5,7.,7.5", "Other|1.,2.:5.e-02,-3.",
                          "Other|1.23457e+06", "END|Other"}));
}

TEST_F(RouterTest, SendersWithoutAnOpenBlock) {
  router->SetListener("Misc");
  router->SendVector3(1, 2, 3);
  float m[16] = {};
  router->SendMatrix(m);
  router->SendFloat(2.0f);
  router->SendPointList({});
  router->SendPointList({CVec2(1, 2)});
  router->EndOpenBlock();  // nothing open: sends nothing
  // Without a block the vector and the matrix send nothing, while the float and the lists go out
  // with an empty command. That gives three entries for the five calls, and EndOpenBlock adds
  // none.
  EXPECT_EQ(misc.log, (std::vector<std::string>{"|2.", "|", "|1.,2."}));
  router->StartBlock("B");
  router->SendPointList({});
  // An empty list sends the bare block name without a colon, and a line without a colon is its own
  // argument: "B" arrives as "B|B".
  EXPECT_EQ(misc.log.back(), "B|B");
}

TEST_F(RouterTest, NothingIsRecordedWhileReplaying) {
  const std::string path = Record("quiet.txt");
  // The recording is still open here. If replayed lines were recorded, the new script would take
  // in the one being played.
  Replay("SetListener:Misc\nDo:1\n");
  EXPECT_EQ(misc.log, std::vector<std::string>{"Do|1"});
  EXPECT_EQ(ReadWholeFile(path), "");
  router->StopRecording();
  EXPECT_FALSE(router->IsRecording());
}

TEST_F(RouterTest, ReplaysAScriptInOrder) {
  const int steps = Replay(
      "// a comment\n"
      "SetListener:Scene\n"
      "SelectItem:3\r\n"
      "\n"
      "startInstant\n"
      "SetListener:Misc\n"
      "Edit:Undo\n"
      "endInstant\n"
      "\n"
      "/ another\n"
      "SelectAdd:4\n");
  // Every line is one step, including the comments, the blank lines and the instant markers, so
  // the eleven lines give eleven steps but only three messages.
  EXPECT_EQ(steps, 11);
  EXPECT_EQ(GetReplayState().lineCounter, 11);
  // The carriage return after SelectItem:3 is gone, and SelectAdd reaches Scene without a new
  // SetListener because endInstant brought Scene back.
  EXPECT_EQ(log, (std::vector<std::string>{"Scene>SelectItem|3", "Misc>Edit|Undo", "Scene>SelectAdd|4"}));
}

// Blanks go from the command word, the ends of the line and beside the list
// separators; every blank between two characters of the argument stays.
TEST_F(RouterTest, ReplayRemovesBlanksButKeepsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"SetName:My Thing", "SetName|My Thing"},
      {"SetName:Leg 2 3", "SetName|Leg 2 3"},
      {"SetName: Leg", "SetName| Leg"},
      {"Select:12 , 3", "Select|12,3"},
      {"Points:1 , 2 : 3,4 ", "Points|1,2:3,4"},
      {" Set Name :Two  Words ", "SetName|Two  Words"},
      {"Layer:Layer 2", "Layer|Layer 2"},
  };
  for (const auto& [line, expected] : cases) {
    // All cases share one router and one listener, so the log is emptied to leave a single entry
    // per case.
    misc.log.clear();
    Replay(std::string("SetListener:Misc\n") + line + "\n");
    ASSERT_EQ(misc.log.size(), 1u) << line;
    EXPECT_EQ(misc.log[0], expected) << line;
  }
}

TEST_F(RouterTest, ReplayPutsTheBlockPrefixBack) {
  Replay("SetListener:Misc\nSTART:Paint\n0.5,0.25\n 1 , 2\nEND:Paint\nAfter:1\n");
  // Inside the block a bare line such as " 1 , 2" loses its blanks and gets "Paint:" in front,
  // which undoes what recording took away. After END the lines are sent as they stand.
  EXPECT_EQ(misc.log, (std::vector<std::string>{"START|Paint", "Paint|0.5,0.25", "Paint|1,2", "END|Paint",
                                                "After|1"}));
}

TEST_F(RouterTest, UnbalancedBlockCarriesIntoTheNextScript) {
  Replay("SetListener:Misc\nSTART:Stroke\n1,2\n");
  // The second script sets no listener and opens no block for "3,4": both Misc and the Stroke
  // prefix remain from the first script.
  Replay("3,4\nSTART:Other\n5\nEND:Other\n6\n");
  // Blocks do not nest. START:Other replaces Stroke, and END:Other leaves no prefix at all, so "6"
  // arrives as its own command and argument.
  EXPECT_EQ(misc.log, (std::vector<std::string>{"START|Stroke", "Stroke|1,2", "Stroke|3,4", "START|Other",
                                                "Other|5", "END|Other", "6|6"}));
}

TEST_F(RouterTest, EndInstantWithoutStartChangesNothing) {
  Replay("SetListener:Misc\nendInstant\nA:1\nstartInstant\nSetListener:Scene\nB:2\nendInstant\nC:3\n");
  // The stray endInstant has no saved listener to return to and must leave Misc in place; the
  // proper pair that follows still switches to Scene and back.
  EXPECT_EQ(log, (std::vector<std::string>{"Misc>A|1", "Scene>B|2", "Misc>C|3"}));
}

TEST_F(RouterTest, RecordedSessionReplaysTheSameMessages) {
  const std::string path = Record("session.txt");
  router->SetListener("Scene");
  router->Execute("SelectItem:2");
  router->Execute("!UndoManager:SaveEditItem:SetName");
  router->Execute("!Misc:SetName: Leg 2 3");
  router->StartBlock("Stroke");
  router->SendPointList({CVec2(0.5f, 1.0f), CVec2(2.0f, -0.25f)});
  router->SendFloat(0.125f);
  router->EndBlock();
  router->StopRecording();
  EXPECT_EQ(ReadWholeFile(path),
            "SetListener:Scene\nSelectItem:2\n"
            "startInstant\nSetListener:UndoManager\nSaveEditItem:SetName\nendInstant\n\n"
            "startInstant\nSetListener:Misc\nSetName: Leg 2 3\nendInstant\n\n"
            "START:Stroke\n0.5,1.:2.,-0.25\n0.125\nEND:Stroke\n");
  // The live messages are set aside and the current listener is cleared, so the replay can match
  // them only by taking its listener from the script.
  const std::vector<std::string> live = log;
  log.clear();
  router->ClearListener();
  Replay(ReadWholeFile(path));
  EXPECT_EQ(log, live);
}

TEST_F(RouterTest, PauseStopsTheReplayUntilPlay) {
  const std::string path = folder.Path("pause.txt");
  WriteWholeFile(path, "SetListener:Misc\nA:1\nB:2\n");
  ASSERT_TRUE(router->StartPlayback(path));
  // This step takes just the SetListener line, so the log is still empty when the pause begins.
  EXPECT_TRUE(router->PlaybackStep());
  GetPlayback().OnPause();
  GetPlayback().OnFast();
  // OnFast does not lift the pause. A false result therefore does not always mean the end of the
  // script: while paused, the replaying flag stays set.
  EXPECT_FALSE(router->PlaybackStep());
  EXPECT_TRUE(GetReplayState().replaying);
  EXPECT_TRUE(misc.log.empty());
  GetPlayback().OnPlay();
  EXPECT_FLOAT_EQ(GetPlayback().speed, 1.0f);
  while (router->PlaybackStep()) {
  }
  EXPECT_EQ(misc.log, (std::vector<std::string>{"A|1", "B|2"}));
}

TEST_F(RouterTest, DynamicTargets) {
  CScene sceneDoc;
  std::vector<std::string> items;
  TestItem* a = new TestItem(1, &items);
  TestItem* b = new TestItem(2, &items);
  TestItem* c = new TestItem(3, &items);
  sceneDoc.items = {a, b, c};
  // The selection order 3, 1, 2 differs from the item order on purpose, so the test can tell which
  // one the router follows.
  sceneDoc.selection.Add(c);
  sceneDoc.selection.Add(a);
  sceneDoc.selection.Add(b);

  router->SetListener("?SelectedMulti");
  router->Send("Colour:1");
  // One line goes to every selected item, in the order of selection.
  EXPECT_EQ(items, (std::vector<std::string>{"3>Colour|1", "1>Colour|1", "2>Colour|1"}));

  items.clear();
  router->Execute("!?SelectedObject:SetName:x");
  // The single-object target picks the item that was added to the selection last, here number 2.
  EXPECT_EQ(items, std::vector<std::string>{"2>SetName|x"});

  // Views are found by name among the shown views of the view layout.
  CGUIRectManager rects;
  CGuiFrontEnd frontEnd;
  frontEnd.CreateWorkspace();
  CViewLayout* layout = GetViewLayout();
  ASSERT_NE(layout, nullptr);
  AppControl front;
  front.name = "Front";
  layout->GetView(4)->SetControl(&front);
  router->SetListener("?View:Front");
  EXPECT_EQ(router->GetCurrentListener(), nullptr) << "the front view is not shown in the single view";
  // Layout 2 shows view 4, so the name that found nothing a moment ago now resolves.
  layout->SetLayout(2);
  router->SetListener("?View:Front");
  EXPECT_EQ(router->GetCurrentListener(), static_cast<CSMessageListener*>(layout->GetView(4)));
  router->SetListener("?View:Nowhere");
  // A view name without a match clears the current listener, whereas an unknown word after "?"
  // leaves it as it was. Misc is set in between so that the second case has something to keep.
  EXPECT_EQ(router->GetCurrentListener(), nullptr);
  router->SetListener("Misc");
  router->SetListener("?Unknown");  // unknown words change nothing
  EXPECT_EQ(router->GetCurrentListener(), &misc);
  // No view's button was pressed (a command from the main menu): the view
  // under the cursor, else the main view.
  router->SetListener("?CurView");
  EXPECT_EQ(router->GetCurrentListener(), static_cast<CSMessageListener*>(layout->GetView(0)));
  // A view being navigated takes precedence over the main view.
  layout->navigatingView = layout->GetView(4);
  router->SetListener("?CurView");
  EXPECT_EQ(router->GetCurrentListener(), static_cast<CSMessageListener*>(layout->GetView(4)));
  layout->navigatingView = nullptr;
  router->SetListener("?SelectedTexture");
  // Like a view that is not found, a known target word with nothing to point at gives no listener.
  EXPECT_EQ(router->GetCurrentListener(), nullptr);
}

TEST_F(RouterTest, MakeUniqueName) {
  EXPECT_EQ(router->MakeUniqueName(""), "");
  EXPECT_EQ(router->MakeUniqueName("Free"), "Free");
  // Suffixes are tried from _1 upwards until a name is free. Once Scene_1 is registered too, the
  // result is Scene_2 and not Scene_1_1.
  EXPECT_EQ(router->MakeUniqueName("Scene"), "Scene_1");
  LoggingListener s1("Scene_1");
  s1.Register();
  EXPECT_EQ(router->MakeUniqueName("Scene"), "Scene_2");
}

TEST_F(RouterTest, ScriptFailuresAreReported) {
  testing::internal::CaptureStderr();
  // A script that cannot be opened must leave no trace of a replay: neither the flag nor the
  // playback panel may be on.
  EXPECT_FALSE(router->StartPlayback(folder.Path("missing.txt")));
  EXPECT_FALSE(GetReplayState().replaying);
  EXPECT_FALSE(GetPlayback().IsVisible());
  // The folder does not exist, so creating the file fails and recording must not count as started.
  CFileDialog::QueueAnswer(folder.Path("no/such/folder/rec.txt"));
  router->StartRecording();
  EXPECT_FALSE(router->IsRecording());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to open the script file."), std::string::npos) << err;
  EXPECT_NE(err.find("Unable to create the script file."), std::string::npos) << err;
}

TEST_F(RouterTest, RecordWriteFailureStopsRecording) {
  std::filesystem::create_directories(folder.Path("gone"));
  Record("gone/rec.txt");
  // Removing the folder under a running recording makes the next write fail.
  std::filesystem::remove_all(folder.Path("gone"));
  testing::internal::CaptureStderr();
  router->SetListener("Misc");
  router->Send("X:1");
  EXPECT_FALSE(router->IsRecording());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to write the script file"), std::string::npos);
  // The failed write costs only the recording; the message still reaches its listener.
  EXPECT_EQ(misc.log, std::vector<std::string>{"X|1"});
}

TEST_F(RouterTest, RecordingAppendsTheDefaultExtensionAndTruncates) {
  WriteWholeFile(folder.Path("take.txt"), "old contents\n");
  CFileDialog::QueueAnswer(folder.Path("take"));
  router->StartRecording();
  // The dialog returned "take" without an extension. The .txt is added before the file is opened,
  // so the existing take.txt is the one emptied.
  EXPECT_EQ(router->GetRecordFileName(), folder.Path("take.txt"));
  EXPECT_EQ(CRecentPaths::GetPath(10), folder.Path("take.txt"));
  EXPECT_EQ(ReadWholeFile(folder.Path("take.txt")), "");
  // Cancel keeps the recording going to the same file.
  router->StartRecording();
  EXPECT_EQ(router->GetRecordFileName(), folder.Path("take.txt"));
}

TEST_F(RouterTest, ChoosePlaybackFileStartsTheReplay) {
  WriteWholeFile(folder.Path("chosen.txt"), "SetListener:Scene\nGo:1\n");
  CFileDialog::QueueAnswer(folder.Path("chosen.txt"));
  router->ChoosePlaybackFile();
  EXPECT_TRUE(GetReplayState().replaying);
  // Choosing a file only starts the replay; the lines run as the caller steps through them.
  while (router->PlaybackStep()) {
  }
  EXPECT_EQ(scene.log, std::vector<std::string>{"Go|1"});
  router->ChoosePlaybackFile();  // cancelled: nothing starts
  EXPECT_FALSE(GetReplayState().replaying);
}

TEST_F(RouterTest, DamagedScriptsNeitherCrashNorHang) {
  std::string junk = "SetListener:Misc\n";
  // The length 5 is given because the text contains a zero byte, where a plain C string would end.
  junk += std::string("A:\0\x01\xff", 5) + "\n";
  // An unknown plain name leaves the current listener in place, so Misc still receives the START
  // line after it.
  junk += "SetListener:NoSuchListener\n";
  junk += "START:\n";
  junk += "startInstant\nstartInstant\n";
  // The run of 1000 blanks at the end of the line is dropped, while the 300000 characters before
  // the colon arrive uncut.
  junk += std::string(300000, 'x') + ":" + std::string(1000, ' ') + "\n";
  junk += "ScriptSpeed:-99999999999\n";
  junk += "SetListener:?View:\nSetListener:?\nSetListener:\n";
  junk += "END:\nendInstant\n";
  junk += "                \n";
  junk += "no newline at the end";
  Replay(junk);
  ASSERT_GE(misc.log.size(), 4u);
  EXPECT_EQ(misc.log[0], std::string("A|\0\x01\xff", 5));
  EXPECT_EQ(misc.log[1], "START|");
  // "START:" with an empty name leaves ":" as the block prefix.
  EXPECT_EQ(misc.log[2], "|" + std::string(300000, 'x') + ":");
  // The last line is delivered although no newline ends it. It has no colon, so the blanks go from
  // all of it as from a command word, and it serves as its own argument.
  EXPECT_EQ(misc.log.back(), "nonewlineattheend|nonewlineattheend");
}

TEST_F(RouterTest, OverlongLinesAreCut) {
  std::string line(CSMessageRouter::kMaxScriptLine + 100, 'a');
  Replay("SetListener:Misc\n" + line + "\nB:1\n");
  ASSERT_EQ(misc.log.size(), 2u);
  // A line of the maximum length without a colon is logged as command and argument, hence twice
  // the length plus one for the "|". The 100 characters cut off do not come back as a line of
  // their own, as the log size of 2 shows.
  EXPECT_EQ(misc.log[0].size(), 2 * CSMessageRouter::kMaxScriptLine + 1);
  EXPECT_EQ(misc.log[1], "B|1");
}

TEST_F(RouterTest, ListenersThatGoAwayAreForgotten) {
  // A handler that deletes the listener that was current around its instant.
  auto doomed = std::make_unique<LoggingListener>("Doomed", &log);
  doomed->Register();
  class Deleter : public CSMessageListener {
   public:
    // Takes the address of the owning pointer, so that the handler can destroy the listener while
    // its message is being handled.
    explicit Deleter(std::unique_ptr<LoggingListener>* target) : m_target(target) {}
    int OnMessage(const std::string&, const std::string&) override {
      m_target->reset();
      return 0;
    }
    std::string GetName() override { return "Deleter"; }

   private:
    std::unique_ptr<LoggingListener>* m_target;
  } deleter(&doomed);
  deleter.Register();
  router->SetListener("Doomed");
  // Doomed is the listener to restore after this instant, but the handler destroys it first. The
  // router must end with no listener, not with a pointer to freed memory.
  router->Execute("!Deleter:Go");
  EXPECT_EQ(router->GetCurrentListener(), nullptr);
  // Destroying a listener also removes its name, so the later SetListener:Doomed in the script
  // finds nothing.
  EXPECT_EQ(router->FindListener("Doomed"), nullptr);
  router->Send("Nobody:1");  // dropped, not sent to a dead listener
  Replay("SetListener:Doomed\nA:1\n");
  EXPECT_TRUE(log.empty());
}

TEST_F(RouterTest, AThrowingHandlerStillRestoresTheListener) {
  class Thrower : public CSMessageListener {
   public:
    int OnMessage(const std::string&, const std::string&) override { throw std::runtime_error("bad"); }
    std::string GetName() override { return "Thrower"; }
  } thrower;
  thrower.Register();
  router->SetListener("Misc");
  // The exception passes through Execute to the caller, but the switch to Thrower is undone on the
  // way out. Otherwise the messages that follow would go to the wrong listener.
  EXPECT_THROW(router->Execute("!Thrower:X"), std::runtime_error);
  EXPECT_EQ(router->GetCurrentListener(), &misc);
}

TEST_F(RouterTest, NestedInstantsAreRecordedInsideTheOuterLine) {
  class Forwarder : public CSMessageListener {
   public:
    int OnMessage(const std::string& c, const std::string& a) override {
      // Sends an instant from inside a handler, so a second message is under way before the first
      // has finished.
      GetMessageRouter()->Execute("!UndoManager:SaveEditItem:" + a);
      return 0;
    }
    std::string GetName() override { return "Forwarder"; }
  } forwarder;
  forwarder.Register();
  const std::string path = Record("nested.txt");
  router->SetListener("Forwarder");
  router->Send("Do:It");
  router->Send("Again:2");
  // The outer line stands in the script before the instant that its handler caused: "Do:It" comes
  // first, then the bracket with "SaveEditItem:It".
  EXPECT_EQ(ReadWholeFile(path),
            "SetListener:Forwarder\nDo:It\nstartInstant\nSetListener:UndoManager\nSaveEditItem:It\nendInstant\n\n"
            "Again:2\nstartInstant\nSetListener:UndoManager\nSaveEditItem:2\nendInstant\n\n");
  // The nested instant returns to Forwarder, which is why "Again:2" still reaches it.
  EXPECT_EQ(router->GetCurrentListener(), &forwarder);
  EXPECT_EQ(undo.log, (std::vector<std::string>{"SaveEditItem|It", "SaveEditItem|2"}));
}

TEST_F(RouterTest, StartingAnotherPlaybackClosesTheFirst) {
  WriteWholeFile(folder.Path("one.txt"), "SetListener:Misc\nOne:1\nOne:2\n");
  WriteWholeFile(folder.Path("two.txt"), "Two:1\n");
  ASSERT_TRUE(router->StartPlayback(folder.Path("one.txt")));
  // Two steps take the SetListener line and One:1, so One:2 is still waiting when the second
  // playback starts.
  router->PlaybackStep();
  router->PlaybackStep();
  ASSERT_TRUE(router->StartPlayback(folder.Path("two.txt")));
  EXPECT_EQ(GetReplayState().lineCounter, 0);
  while (router->PlaybackStep()) {
  }
  // One:2 is dropped with the first script. Two:1 reaches Misc because changing the script does
  // not change the current listener.
  EXPECT_EQ(misc.log, (std::vector<std::string>{"One|1", "Two|1"}));
}

// Replayed lines whose command reads a number that is not finite are not
// run: the person is told which line it was, and the lines around it run as
// usual. A number is judged as its command's parser reads it (so "1e40x" is
// 1e40, "nanq" is NaN); a name is never judged, whatever it spells.
TEST_F(RouterTest, ReplayedLinesWithNumbersThatAreNotFiniteAreRefused) {
  // Reads its arguments with the bus parsers, as the program's commands do.
  class ReadingListener : public CSMessageListener {
   public:
    explicit ReadingListener(std::vector<std::string>* log) : m_log(log) {}
    int OnMessage(const std::string& command, const std::string& argument) override {
      if (command == "AddPoint") {
        float x = 0, y = 0, z = 0;
        ParseVector3(argument, x, y, z);
      } else if (command == "Move" || command == "Radius") {
        ParseFloat(argument);
      } else if (command == "SetOPF") {
        int32_t index = 0;
        float value = 0;
        ParseIntFloat(argument, index, value);
      } else if (command == "Stroke") {
        std::vector<CVec2> points;
        ParsePointList(argument, points);
      }
      // The entry is made after the parsing, and the parsed values themselves are not used. Names
      // and texts reach no parser, so "nan" passes there as plain text.
      m_log->push_back("Reader>" + command + "|" + argument);
      return 0;
    }
    std::string GetName() override { return "Reader"; }

   private:
    std::vector<std::string>* m_log;
  };
  ReadingListener reader(&log);
  reader.Register();
  struct Case {
    const char* line;
    bool runs;
  };
  // Overflow counts as not finite too: 1e40 is beyond the largest float, about 3.4e38, while 1e30
  // fits. One bad field is enough to refuse the line, as in "1,-inf,0".
  const Case cases[] = {{"AddPoint:nan,inf,0", false},  {"AddPoint:1,-inf,0", false}, {"Move:1e999", false},
                        {"AddPoint:-1e40,0,0", false},  {"Radius: NaN", false},       {"SetOPF:3,1e40x", false},
                        {"SetOPF:3,nanq", false},       {"Stroke:1,2:3,infinity", false},
                        {"Name:infant", true},          {"Name:Inf", true},           {"Name:nan", true},
                        {"AddPoint:1e30,2.5,-3", true}, {"Text:nan bread", true},     {"SetOPF:3,2.5", true},
                        {"Done:1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    log.clear();
    testing::internal::CaptureStderr();
    Replay(std::string("SetListener:Reader\nFirst:1\n") + c.line + "\nLast:2\n");
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line(c.line);
    // Rebuilds the log form from the line: "SetOPF:3,2.5" is cut at its first colon and becomes
    // "SetOPF|3,2.5".
    const std::string sent = line.substr(0, line.find(':')) + "|" + line.substr(line.find(':') + 1);
    std::vector<std::string> expected{"Reader>First|1"};
    if (c.runs) expected.push_back("Reader>" + sent);
    expected.push_back("Reader>Last|2");
    if (!c.runs) {
      EXPECT_NE(said.find("Line 3 of the script was not run: it holds a number that is not finite."),
                std::string::npos)
          << said;
    } else {
      EXPECT_EQ(said.find("not finite"), std::string::npos) << said;
    }
    EXPECT_EQ(log, expected);
  }
  // Outside a bus line the parsers give the value as read.
  EXPECT_TRUE(std::isinf(ParseFloat("1e40x")));
}
