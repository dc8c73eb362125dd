/*
 * Asks for a rebuild in a message box naming the source when a derived class's change test reports
 * new output; otherwise Generate returns silently.
 */
#include "foundation/Preprocess.h"

#include <string>

#include "platform/win32/MessageBox.h"

Preprocess::Preprocess(const char* outputName, const char* sourceName)
    : m_outputName(outputName), m_sourceName(sourceName) {}

Preprocess::~Preprocess() = default;

bool Preprocess::HasNewOutput() { return false; }

void Preprocess::Generate() {
  if (!HasNewOutput()) return;
  const std::string text = std::string("Rebuild with New ") + (m_sourceName ? m_sourceName : "");
  AfxMessageBox(text.c_str());
}
