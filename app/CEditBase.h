// The persistent bus listener that scene items and curve paths share: a chunk
// (CChunker) that takes bus commands (CSMessageListener), with one flag word.
#pragma once
#include <string>

#include "app/CSMessageListener.h"
#include "foundation/CChunker.h"
#include "platform/win32/win32.h"

class CEditBase : public CChunker, public CSMessageListener {
 public:
  CEditBase() = default;
  ~CEditBase() override;

  // Chunk operations: id, version and body are the subclass's; no children
  // and nothing after loading unless a subclass says so.
  DWORD ChunkId() const override = 0;
  DWORD ChunkVersion() const override = 0;
  void Save(CFile* file) override = 0;
  void Load(CFile* file) override = 0;

  int OnMessage(const std::string& command, const std::string& argument) override = 0;

  // ItemFlags of items; curve paths use the word for their own flags.
  DWORD flags = 0;
};
