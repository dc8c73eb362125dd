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
