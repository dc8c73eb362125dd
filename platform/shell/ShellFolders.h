// The user's personal documents folder, as the XDG user directories name it.
#pragma once
#include <string>

// XDG_DOCUMENTS_DIR of user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config),
// else $HOME/Documents. No trailing '/'.
std::string PersonalDocumentsFolder();

// $HOME when set, else the home folder of the user's account; empty when
// there is none.
std::string HomeFolder();
