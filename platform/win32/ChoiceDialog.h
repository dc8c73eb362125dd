// A modal dialog of drop-down lists and two radio buttons, over GTK. The
// caller keeps the lists in step: after the user changes list i, `changed`
// is called and may rewrite every field. Without a display, or with
// VORLA_NONINTERACTIVE=1, the dialog is not shown and answers Cancel.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct SChoiceField {
  std::string label;
  std::vector<std::string> items;
  int selected = 0;
  bool enabled = true;
};

struct SChoiceDialog {
  std::string title;
  std::vector<SChoiceField> fields;
  std::string radioA, radioB;  // first and second radio button
  bool radioAChosen = true;
  bool radioAEnabled = true;
  std::function<void(SChoiceDialog&, int field)> changed;
};

// True on OK.
bool RunChoiceDialog(SChoiceDialog& dialog);
