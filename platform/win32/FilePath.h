// Every file the program opens goes through NativePath: it turns '\' into '/'
// and, when the exact name does not exist, matches each path component without
// regard to case, as Windows does.
#pragma once
#include <cstdio>
#include <string>

// The path to hand to the system for `path`. When no case-insensitive match
// exists for some component, the rest of the path is returned as given (with
// '/' separators), so that a file can still be created there.
std::string NativePath(const std::string& path);

// fopen through NativePath, for the C standard I/O readers and writers.
FILE* NativeFOpen(const std::string& path, const char* mode);

// While one is alive on a thread, the folder listings that NativePath scans
// for names that differ in case are kept, so the files of one model read do
// not scan the same folder again. Listings are dropped when the last ends.
class NativePathListingScope {
 public:
  NativePathListingScope();
  ~NativePathListingScope();
  NativePathListingScope(const NativePathListingScope&) = delete;
  NativePathListingScope& operator=(const NativePathListingScope&) = delete;
};
