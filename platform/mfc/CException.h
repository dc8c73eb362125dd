// MFC-style exceptions. All derive from CException (itself std::exception);
// they are thrown by value and caught by reference:
//   catch (const CArchiveException& e) { if (e.m_cause == CArchiveException::endOfFile) ... }
#pragma once
#include <exception>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/win32/win32.h"

class CException : public std::exception {
 public:
  CException() = default;
  ~CException() override = default;
  const char* what() const noexcept override { return "CException"; }
  // Copies a description into `error` (at most maxError chars incl. NUL).
  virtual BOOL GetErrorMessage(char* error, UINT maxError, UINT* helpContext = nullptr) const;
  // Empty in MFC; kept so that `e->Delete()`-style code has a call to make.
  void Delete() {}
};

class CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);
  const char* what() const noexcept override;
  BOOL GetErrorMessage(char* error, UINT maxError, UINT* helpContext = nullptr) const override;

  // Cause from a C library errno value.
  static int ErrnoToException(int err);
  [[noreturn]] static void ThrowErrno(int err, const char* fileName = nullptr);

  int m_cause = none;
  LONG m_lOsError = -1;
  CString m_strFileName;

 private:
  std::string m_what;
};

class CArchiveException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };

  CArchiveException(int cause = none, const char* fileName = nullptr);
  const char* what() const noexcept override;
  BOOL GetErrorMessage(char* error, UINT maxError, UINT* helpContext = nullptr) const override;

  int m_cause = none;
  CString m_strFileName;

 private:
  std::string m_what;
};

// MFC's throw helpers.
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
