/*
 * Builds a GTK dialog from the caller's SChoiceDialog and keeps the two in step while it runs. A
 * user's change goes from the widget into the model, then to the caller's `changed` callback, and
 * Refresh finally copies the whole model back into the widgets. The signal handlers hold a pointer
 * to a Widgets on the stack of RunChoiceDialog, so the dialog has to be destroyed before that
 * function returns.
 */
#include "platform/win32/ChoiceDialog.h"

#include <gtk/gtk.h>

#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"

#include "platform/win32/MessageBox.h"

namespace {

struct Widgets {
  SChoiceDialog* model;
  std::vector<GtkWidget*> combos;
  GtkWidget* radioA;
  GtkWidget* radioB;
  // True while Refresh sets the widgets. Those calls emit the same signals as the user does, and
  // without the flag the handlers would write half-filled lists back into the model and call
  // Refresh again.
  bool updating = false;
};

void Refresh(Widgets& w) {
  w.updating = true;
  // combos[i] shows fields[i], so a callback may rewrite fields but must not leave fewer of them
  // than there are combo boxes.
  for (size_t i = 0; i < w.combos.size(); ++i) {
    const SChoiceField& f = w.model->fields[i];
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(w.combos[i]);
    gtk_combo_box_text_remove_all(combo);
    for (const std::string& item : f.items) gtk_combo_box_text_append_text(combo, item.c_str());
    // An empty list has no valid index; -1 leaves the box without a choice.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), f.items.empty() ? -1 : f.selected);
    gtk_widget_set_sensitive(w.combos[i], f.enabled);
  }
  // Activating one button of the group clears the other, so one call sets both.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.model->radioAChosen ? w.radioA : w.radioB), TRUE);
  gtk_widget_set_sensitive(w.radioA, w.model->radioAEnabled);
  w.updating = false;
}

void OnCombo(GtkComboBox* combo, gpointer data) {
  auto* w = static_cast<Widgets*>(data);
  if (w->updating) return;
  for (size_t i = 0; i < w->combos.size(); ++i) {
    if (GTK_WIDGET(combo) != w->combos[i]) continue;
    w->model->fields[i].selected = gtk_combo_box_get_active(combo);
    if (w->model->changed) w->model->changed(*w->model, (int)i);
    Refresh(*w);
    return;
  }
}

void OnRadio(GtkToggleButton*, gpointer data) {
  auto* w = static_cast<Widgets*>(data);
  if (w->updating) return;
  w->model->radioAChosen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->radioA));
  // The -1 tells the callback that the radio buttons changed, not a list.
  if (w->model->changed) w->model->changed(*w->model, -1);
  Refresh(*w);
}

}  // namespace

bool RunChoiceDialog(SChoiceDialog& dialog) {
  if (IsNonInteractive() || !GtkInitKeepingLocale()) return false;
  GtkWidget* dlg = gtk_dialog_new_with_buttons(dialog.title.c_str(), nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                               GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  Widgets w{&dialog, {}, nullptr, nullptr};
  int row = 0;
  for (const SChoiceField& f : dialog.fields) {
    gtk_grid_attach(GTK_GRID(grid), gtk_label_new(f.label.c_str()), 0, row, 1, 1);
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_grid_attach(GTK_GRID(grid), combo, 1, row++, 1, 1);
    w.combos.push_back(combo);
  }
  w.radioA = gtk_radio_button_new_with_label(nullptr, dialog.radioA.c_str());
  w.radioB = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(w.radioA), dialog.radioB.c_str());
  gtk_grid_attach(GTK_GRID(grid), w.radioA, 0, row, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), w.radioB, 1, row, 1, 1);
  Refresh(w);
  for (GtkWidget* combo : w.combos) g_signal_connect(combo, "changed", G_CALLBACK(OnCombo), &w);
  // Choosing either button toggles radioA, so one connection serves the pair.
  g_signal_connect(w.radioA, "toggled", G_CALLBACK(OnRadio), &w);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dlg))), grid);
  // The dialog itself shows once it is placed over the main window.
  gtk_widget_show_all(grid);
  // The model is edited as the user goes, so after Cancel it still holds the changes.
  const bool ok = RunModalGtkDialog(GTK_DIALOG(dlg), nullptr) == GTK_RESPONSE_OK;
  gtk_widget_destroy(dlg);
  while (gtk_events_pending()) gtk_main_iteration();
  return ok;
}
