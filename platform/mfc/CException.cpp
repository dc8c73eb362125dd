/*
 * Turns numeric failure causes into readable messages and throws them as C++ exceptions. A file or
 * archive exception composes its full text once, in its constructor, and keeps it in m_what;
 * what() and GetErrorMessage then only read that string. System errors enter through ThrowErrno,
 * which maps errno to a cause first, while the AfxThrow functions take a cause the caller has
 * already chosen.
 */
#include "platform/mfc/CException.h"

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace {
// Clears the help context even when it then returns FALSE for a null or zero-sized buffer. A
// message cut to fit still counts as success.
BOOL CopyMessage(const std::string& text, char* error, UINT maxError, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  // maxError includes the terminator: with maxError 8, a 20-character text gives 7 characters and
  // a zero at index 7. The subtraction is unsigned, so the zero check above has to come first, or
  // it would wrap to a huge length.
  size_t n = std::min<size_t>(text.size(), maxError - 1);
  memcpy(error, text.data(), n);
  error[n] = 0;
  return TRUE;
}

// The default text serves genericException as well as any cause without a case of its own.
const char* FileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return "No error occurred";
    case CFileException::fileNotFound: return "The file could not be located";
    case CFileException::badPath: return "All or part of the path is invalid";
    case CFileException::tooManyOpenFiles: return "The permitted number of open files was exceeded";
    case CFileException::accessDenied: return "The file could not be accessed";
    case CFileException::invalidFile: return "There was an attempt to use an invalid file handle";
    case CFileException::removeCurrentDir: return "The current working directory cannot be removed";
    case CFileException::directoryFull: return "There are no more directory entries";
    case CFileException::badSeek: return "There was an error trying to set the file pointer";
    case CFileException::hardIO: return "There was a hardware error";
    case CFileException::sharingViolation: return "The file is in use";
    case CFileException::lockViolation: return "There was an attempt to lock a region that was already locked";
    case CFileException::diskFull: return "The disk is full";
    case CFileException::endOfFile: return "The end of file was reached";
    default: return "An unspecified error occurred";
  }
}

const char* ArchiveCauseText(int cause) {
  switch (cause) {
    case CArchiveException::none: return "No error occurred";
    case CArchiveException::readOnly: return "Tried to write into an archive opened for loading";
    case CArchiveException::endOfFile: return "Reached the end of the file while reading an object";
    case CArchiveException::writeOnly: return "Tried to read from an archive opened for storing";
    case CArchiveException::badIndex: return "Invalid file format";
    case CArchiveException::badClass: return "Tried to read an object into an object of the wrong type";
    case CArchiveException::badSchema: return "Tried to read an object with a different version of the class";
    default: return "An unspecified error occurred";
  }
}

// fileNotFound with the name a.dat reads: The file could not be located: "a.dat". An empty name
// leaves the cause text alone, without colon or quotes.
std::string WithName(const char* text, const CString& name) {
  std::string s = text;
  if (!name.IsEmpty()) s += std::string(": \"") + name.GetString() + "\"";
  return s;
}
}  // namespace

// Builds a temporary string from what(), which therefore must not return null.
BOOL CException::GetErrorMessage(char* error, UINT maxError, UINT* helpContext) const {
  return CopyMessage(what(), error, maxError, helpContext);
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {
  m_what = WithName(FileCauseText(cause), m_strFileName);
}

// The pointer refers to m_what, so it is valid only while this exception object lives; copy the
// text to keep it past the catch block.
const char* CFileException::what() const noexcept { return m_what.c_str(); }

BOOL CFileException::GetErrorMessage(char* error, UINT maxError, UINT* helpContext) const {
  return CopyMessage(m_what, error, maxError, helpContext);
}

// Several errno values share one cause, so the mapping can't be reversed. It never yields
// endOfFile, lockViolation, directoryFull or removeCurrentDir; code that detects those has to name
// the cause itself.
int CFileException::ErrnoToException(int err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
  }
}

// Keeps the raw errno beside the cause, so ENOSPC and EDQUOT, both diskFull, can still be told
// apart. It throws even for 0, with cause none, so test for failure before calling.
void CFileException::ThrowErrno(int err, const char* fileName) {
  throw CFileException(ErrnoToException(err), err, fileName);
}

CArchiveException::CArchiveException(int cause, const char* fileName)
    : m_cause(cause), m_strFileName(fileName) {
  m_what = WithName(ArchiveCauseText(cause), m_strFileName);
}

const char* CArchiveException::what() const noexcept { return m_what.c_str(); }

BOOL CArchiveException::GetErrorMessage(char* error, UINT maxError, UINT* helpContext) const {
  return CopyMessage(m_what, error, maxError, helpContext);
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
  throw CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, const char* fileName) { throw CArchiveException(cause, fileName); }
