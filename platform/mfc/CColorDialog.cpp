/*
 * Answers a modal colour question from the first source that applies: the oldest queued answer, a
 * cancel when nobody can be asked, or GTK's colour chooser. The question is counted in all three
 * cases. m_colour seeds the chooser and changes only when a colour is accepted, so after a cancel
 * GetColor still gives the earlier one.
 */
#include "platform/mfc/CColorDialog.h"

#include <gtk/gtk.h>

#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"

#include <cmath>
#include <cstdio>
#include <deque>

#include "platform/win32/MessageBox.h"

namespace {
std::deque<COLORREF>& Answers() {
  static std::deque<COLORREF> answers;
  return answers;
}
// Clamps to 0..1 before scaling and rounds to the nearest step, so 0.5 gives 128, and a byte that
// was divided by 255 for the chooser comes back unchanged.
DWORD Channel(double v) { return static_cast<DWORD>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0)); }
}  // namespace

void CColorDialog::QueueAnswer(COLORREF colour) { Answers().push_back(colour); }
void CColorDialog::ClearQueuedAnswers() { Answers().clear(); }

INT_PTR CColorDialog::DoModal() {
  CountQuestionAsked();
  if (!Answers().empty()) {
    m_colour = Answers().front();
    Answers().pop_front();
    return IDOK;
  }
  if (IsNonInteractive()) {
    std::fprintf(stderr, "Colour dialog: no answer given, cancelled\n");
    return IDCANCEL;
  }
  return RunGtk() ? IDOK : IDCANCEL;
}

bool CColorDialog::RunGtk() {
  if (!GtkInitKeepingLocale()) return false;
  GtkWidget* dialog = gtk_color_chooser_dialog_new("Colour", nullptr);
  GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
  gtk_color_chooser_set_use_alpha(chooser, FALSE);
  GdkRGBA start{(m_colour & 0xFF) / 255.0, ((m_colour >> 8) & 0xFF) / 255.0, ((m_colour >> 16) & 0xFF) / 255.0, 1.0};
  gtk_color_chooser_set_rgba(chooser, &start);
  // The full dialog opens on the custom editor.
  if (m_flags & CC_FULLOPEN) g_object_set(dialog, "show-editor", TRUE, nullptr);
  bool accepted = false;
  if (RunModalGtkDialog(GTK_DIALOG(dialog), nullptr) == GTK_RESPONSE_OK) {
    GdkRGBA chosen;
    gtk_color_chooser_get_rgba(chooser, &chosen);
    m_colour = Channel(chosen.red) | (Channel(chosen.green) << 8) | (Channel(chosen.blue) << 16);
    accepted = true;
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return accepted;
}
