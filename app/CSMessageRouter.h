// The text command bus: routes lines to named listeners, records them to a
// command script and replays scripts one line per idle pass.
#pragma once
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/MessageArgs.h"

class CSMessageListener;

// Process-wide replay state, read also by the views and the paint box.
struct SReplayState {
  bool replaying = false;
  bool instantPending = false;
  CSMessageListener* savedListener = nullptr;
  int32_t lineCounter = 0;
  int32_t scriptSpeed = 0;
  std::string blockPrefix;
  float redrawAccumulator = 0.0f;
};
SReplayState& GetReplayState();

class CSMessageRouter {
 public:
  // The first router made is the one published through GetMessageRouter.
  CSMessageRouter();
  virtual ~CSMessageRouter();

  // Listener management.
  void AddListener(const std::string& name, CSMessageListener* listener);
  // Forgets every registration of the listener (and makes it no longer current).
  void RemoveListener(CSMessageListener* listener);
  CSMessageListener* FindListener(const std::string& name) const;
  void SetCurrentListener(CSMessageListener* listener) { m_current = listener; }
  CSMessageListener* GetCurrentListener() const { return m_current; }
  void ClearListener() { m_current = nullptr; }
  void SetListener(const std::string& target);
  std::string MakeUniqueName(const std::string& base) const;

  // Sending.
  void Execute(const std::string& line);
  // False when the line reached no listener, or its command read a number
  // that is not finite and the line was dropped.
  bool Send(const std::string& line);
  void StartBlock(const std::string& name);
  void EndBlock();
  void EndOpenBlock();
  const std::string& GetBlockName() const { return m_blockName; }
  void SendText(const std::string& text);
  void SendFloat(float f);
  void SendIntPair(int32_t a, int32_t b);
  void SendFloatPair(float x, float y);
  void SendPointList(const std::vector<CVec2>& points);
  void SendVector3(float x, float y, float z);
  void SendMatrix(const float m[16]);

  // Recording and replay.
  void RecordLine(const std::string& line);
  void StartRecording();
  void StopRecording() { m_recordFileName.clear(); }
  bool IsRecording() const { return !m_recordFileName.empty(); }
  const std::string& GetRecordFileName() const { return m_recordFileName; }
  void ChoosePlaybackFile();
  bool StartPlayback(const std::string& path);
  bool PlaybackStep();
  void ExecuteScriptLine(const std::string& line);

  // Frame pacing after each replayed data line.
  static void ThrottlePlaybackRedraw();

  // Scripts are outside input: longer lines are cut to this many bytes.
  static constexpr size_t kMaxScriptLine = 16u << 20;

 private:
  std::string Prefix() const;
  bool ReadScriptLine(std::string& line);
  void ClosePlayback();

  std::unordered_map<std::string, CSMessageListener*> m_listeners;
  CSMessageListener* m_current = nullptr;
  // Listeners saved by instant messages in progress (innermost last).
  std::vector<CSMessageListener*> m_instantSaved;
  std::string m_blockName;
  std::string m_recordFileName;
  FILE* m_playback = nullptr;
};

CSMessageRouter* GetMessageRouter();

// Removes the blanks of a replayed data line that a recording cannot have
// meant: every blank of the command word, blanks at the ends of the line and
// blanks next to the separators the argument parsers split on (',' ':').
// Every other blank of the argument is kept, so that names replay as typed
// ("SetName:Leg 2 3", "SetName: Leg").
std::string StripScriptBlanks(const std::string& line, bool wholeLineIsArgument);
