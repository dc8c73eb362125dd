// The desktop clipboard's file list: the "text/uri-list" target that file
// managers put there when files are copied.
#pragma once
#include <string>
#include <vector>

// Appends the local file names of the clipboard's file list; nothing when
// there is no desktop or the clipboard holds no file list.
void ReadClipboardFileList(std::vector<std::string>& files);
// The local file names of a "text/uri-list" text: one URI a line, "#" lines
// skipped, "file:" URIs decoded (escapes undone, names kept whole); other
// schemes are left out.
std::vector<std::string> ParseUriList(const std::string& text);
