// Developer batch that prepares OBJ models for preview pictures: every file
// of the clipboard's file list is imported, named after its file, centred
// and scaled to a standard size.
#pragma once
#include <functional>
#include <string>

// Imports the file; only an item the import added is renamed, centred on its
// box and scaled so that its farthest point lies 1.8 from the origin.
void ImportAndFitObj(const std::string& path, const std::string& name);
// Imports folder + name, writes its fixed-camera preview beside it and
// empties the scene.
void PreviewObjFile(const std::string& folder, const std::string& name);
// True when the name ends in the ending, in any case.
bool EndsWithNoCase(const std::string& name, const std::string& ending);
// Calls the function (folder, name) for every file of the folder whose name
// matches the pattern ("*" and "?" as the shell takes them), in name order.
void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<void(const std::string&, const std::string&)>& function);
// Calls the function (folder, name) for every file of the folder whose name
// ends in the extension; into sub-folders when asked.
void ForEachFileWithExtension(const std::function<void(const std::string&, const std::string&)>& function,
                              const std::string& extension, std::string folder, bool recurse);
