// Base of the build-time generators of source tables: a generator step that
// derived classes supply, and a change test that tells whether the generated
// output is new, in which case the program must be rebuilt with it.
#pragma once

class Preprocess {
 public:
  // Both names are kept as given (the caller's strings must outlive this).
  Preprocess(const char* outputName, const char* sourceName);
  virtual ~Preprocess();
  // Writes the generated output.
  virtual void GenerateStep() = 0;
  // True when the output differs from what was built; the base reports no change.
  virtual bool HasNewOutput();

  // Runs the change test and asks for a rebuild when it reports new output.
  void Generate();

  const char* OutputName() const { return m_outputName; }
  const char* SourceName() const { return m_sourceName; }

 private:
  const char* m_outputName;
  const char* m_sourceName;
};
