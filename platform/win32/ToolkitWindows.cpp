/*
 * Builds small GTK windows that are served from the program's own event loop. Each class keeps its
 * state in plain members and creates widgets only when StartToolkit succeeds, so a null m_native
 * means reporting on standard error or just recording the state. Clicks and redraws happen while
 * PumpToolkitWindows runs. The signal handlers receive raw pointers into the C++ objects, so the
 * widgets have to be destroyed before the members they point to.
 */
#include "platform/win32/ToolkitWindows.h"

#include <gtk/gtk.h>

#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/MessageBox.h"

namespace {

// Decided once: GTK is either up for the whole run or never started.
bool StartToolkit() {
  // The test order matters: in a non-interactive run GTK is not even tried. A later change of the
  // environment has no effect on these windows.
  static const bool started = !IsNonInteractive() && GtkInitKeepingLocale();
  return started;
}

void Report(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

bool ToolkitWindowsAvailable() { return StartToolkit(); }

void PumpToolkitWindows() {
  // GTK may not be asked for events before it has started. The loop handles what is pending
  // without blocking, then returns to the caller's loop.
  if (!StartToolkit()) return;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// --- progress dialog ---

struct ProgressWindow::Native {
  GtkWidget* window = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* bar = nullptr;
  GtkWidget* cancel = nullptr;
  // A reference obtained from SetTransientFor, given back in Close.
  GdkWindow* owner = nullptr;
};

namespace {

// The data is the address of m_onCancel itself, not a copy, so clearing that member silences both
// signals at once. The test is needed because calling an empty std::function throws.
void OnProgressCancel(GtkButton*, gpointer data) {
  auto* cancel = static_cast<std::function<void()>*>(data);
  if (*cancel) (*cancel)();
}

// The close box takes the same path as Cancel. Returning TRUE keeps GTK from destroying a window
// that m_native still points to.
gboolean OnProgressDelete(GtkWidget*, GdkEvent*, gpointer data) {
  OnProgressCancel(nullptr, data);
  return TRUE;  // the owner closes the dialog when the job has stopped
}

}  // namespace

ProgressWindow::~ProgressWindow() { Close(); }

void ProgressWindow::Open(const std::string& title, std::function<void()> onCancel) {
  // Opening again while a dialog is up ends the first one, so its widgets are not left behind.
  Close();
  m_title = title;
  m_status.clear();
  // Outside 0 to 100, so the first SetProgress, even with 0, counts as a change.
  m_percent = -1;
  m_cancelEnabled = true;
  m_onCancel = std::move(onCancel);
  // Set before the toolkit check, because the setters ignore a dialog that is not open and a
  // headless run reports through them too.
  m_open = true;
  if (!StartToolkit()) {
    Report(m_title, "started");
    return;
  }
  m_native = new Native;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  m_native->status = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(m_native->status), 0.0f);
  gtk_label_set_width_chars(GTK_LABEL(m_native->status), 40);
  m_native->bar = gtk_progress_bar_new();
  m_native->cancel = gtk_button_new_with_label("Cancel");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_pack_end(GTK_BOX(row), m_native->cancel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_native->status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), m_native->bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // The address stays valid because the object cannot be copied and Close destroys the widgets
  // before the member goes away.
  g_signal_connect(m_native->cancel, "clicked", G_CALLBACK(OnProgressCancel), &m_onCancel);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnProgressDelete), &m_onCancel);
  m_native->window = window;
  // Above the main window and centred on it, as the program's other dialogs are.
  PrepareOwnerForDialog(DialogOwnerWindow());
  // Shows the contents while the window itself is still hidden. Hidden children take no space in
  // GTK, so the window's size would otherwise leave them out when it is centred.
  gtk_widget_show_all(box);
  CentreOnOwner(GTK_WINDOW(window), DialogOwnerWindow());
  m_native->owner = SetTransientFor(window, DialogOwnerWindow());
  gtk_widget_show_all(window);
  SetProgress(0);
  // Lets the dialog appear before the caller starts its work.
  PumpToolkitWindows();
}

// Repeating the current text does nothing, so a job may call this at every step without flooding
// standard error. An empty text clears the label but prints no line.
void ProgressWindow::SetStatus(const std::string& text) {
  if (!m_open || text == m_status) return;
  m_status = text;
  if (m_native)
    gtk_label_set_text(GTK_LABEL(m_native->status), text.c_str());
  else if (!text.empty())
    Report(m_title, text);
}

void ProgressWindow::SetProgress(int percent) {
  // Clamping comes before the comparison: 130 becomes 100, and a following 250 is then no change.
  // The bar wants a fraction, so 42 is passed as 0.42.
  percent = std::clamp(percent, 0, 100);
  if (!m_open || percent == m_percent) return;
  m_percent = percent;
  if (m_native)
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_native->bar), percent / 100.0);
  else
    Report(m_title, std::to_string(percent) + "%");
}

void ProgressWindow::DisableCancel() {
  if (!m_cancelEnabled) return;
  m_cancelEnabled = false;
  // Hiding the close box is only a request to the window manager. With the callback gone, a close
  // that still arrives does nothing.
  m_onCancel = nullptr;
  if (m_native) {
    gtk_widget_set_sensitive(m_native->cancel, FALSE);
    gtk_window_set_deletable(GTK_WINDOW(m_native->window), FALSE);
  }
}

void ProgressWindow::Pump() {
  if (m_native) PumpToolkitWindows();
}

void ProgressWindow::Close() {
  if (!m_open) return;
  // Cleared first, so the destructor's Close after an explicit one returns at once.
  m_open = false;
  if (m_native) {
    gtk_widget_destroy(m_native->window);
    if (m_native->owner) g_object_unref(m_native->owner);
    delete m_native;
    // Null before the pump, so a handler run by it finds the dialog already closed.
    m_native = nullptr;
    PumpToolkitWindows();
  } else {
    Report(m_title, "closed");
  }
  // Also releases whatever the callback had captured.
  m_onCancel = nullptr;
}

// --- button bar ---

struct ButtonBarWindow::Native {
  GtkWidget* window = nullptr;
};

namespace {

void OnBarButton(GtkButton*, gpointer data) {
  auto* clicked = static_cast<std::function<void()>*>(data);
  if (*clicked) (*clicked)();
}

gboolean OnBarDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // Going through Show keeps m_shown in step with the screen; otherwise the next Show(true) would
  // be taken for no change. TRUE keeps the window alive for that call.
  static_cast<ButtonBarWindow*>(data)->Show(false);
  return TRUE;
}

}  // namespace

// Members outlive the destructor's body, so the widgets are gone before m_buttons, which their
// signals point into, is freed.
ButtonBarWindow::~ButtonBarWindow() {
  if (m_native) {
    gtk_widget_destroy(m_native->window);
    delete m_native;
  }
}

void ButtonBarWindow::Create(const std::string& title, std::vector<Button> buttons) {
  if (m_created) return;
  m_created = true;
  m_title = title;
  m_buttons = std::move(buttons);
  if (!StartToolkit()) return;
  m_native = new Native;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  for (Button& b : m_buttons) {
    GtkWidget* button = gtk_button_new_with_label(b.text.c_str());
    // The signal keeps the address of an element's member. m_buttons must not grow or be replaced
    // after this, since moved elements would leave the pointers dangling.
    g_signal_connect(button, "clicked", G_CALLBACK(OnBarButton), &b.clicked);
    gtk_box_pack_start(GTK_BOX(row), button, TRUE, TRUE, 0);
  }
  gtk_container_add(GTK_CONTAINER(window), row);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnBarDelete), this);
  // Only the row is shown; the window stays hidden until Show.
  gtk_widget_show_all(row);
  m_native->window = window;
}

void ButtonBarWindow::Show(bool show) {
  if (!m_created || show == m_shown) return;
  m_shown = show;
  if (m_native) {
    if (show)
      gtk_widget_show(m_native->window);
    else
      gtk_widget_hide(m_native->window);
    PumpToolkitWindows();
  } else {
    Report(m_title, show ? "shown" : "hidden");
  }
}

// Works without GTK too, as Create stores the buttons before it tries the toolkit. Of several
// buttons with the same text the first is taken, and one without a handler still returns true.
bool ButtonBarWindow::Click(const std::string& text) {
  for (Button& b : m_buttons) {
    if (b.text != text) continue;
    if (b.clicked) b.clicked();
    return true;
  }
  return false;
}

// --- tool-tip popup ---

namespace {

// Measuring and drawing share this, so the text is drawn in the font it was measured in. The
// caller owns the returned layout and must unref it. A height of 15 gives 11.25 pixels, or 11520
// Pango units.
PangoLayout* TipLayout(PangoContext* context, const std::string& text, int pixelHeight) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // A cell height in pixels, as the tip's font asks for; the glyphs take
  // about three quarters of it.
  pango_font_description_set_absolute_size(font, pixelHeight * 0.75 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

struct TipPaint {
  // Borrowed from the popup's m_text, which must outlive the drawing.
  const std::string* text;
  int pixelHeight;
  int textX, textY;
};

}  // namespace

struct TipPopupWindow::Native {
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  TipPaint paint{};
};

namespace {

gboolean OnTipDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const auto* p = static_cast<const TipPaint*>(data);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  // The info-tip background with a black frame; black text.
  cairo_set_source_rgb(cr, 1.0, 1.0, 225.0 / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1.0);
  // A line one pixel wide is centred on its path, so the half-pixel offset fills whole pixels. At
  // a width of 100 the sides run at 0.5 and 99.5 and cover columns 0 and 99.
  cairo_rectangle(cr, 0.5, 0.5, w - 1.0, h - 1.0);
  cairo_stroke(cr);
  PangoLayout* layout = TipLayout(gtk_widget_get_pango_context(widget), *p->text, p->pixelHeight);
  cairo_move_to(cr, p->textX, p->textY);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return TRUE;
}

}  // namespace

TipPopupWindow::~TipPopupWindow() {
  if (m_native) {
    gtk_widget_destroy(m_native->window);
    delete m_native;
    m_native = nullptr;
    PumpToolkitWindows();
  }
}

void* TipPopupWindow::NativeWindow() const { return m_native ? m_native->window : nullptr; }

void TipPopupWindow::MeasureText(const std::string& text, int pixelHeight, int& width, int& height) {
  // Kept for ShowAt, which has no height of its own to draw with; measure the text before showing
  // it.
  m_pixelHeight = pixelHeight;
  if (!StartToolkit()) {
    // Without a toolkit: an average glyph of half the height.
    width = static_cast<int>(text.size()) * (pixelHeight / 2);
    // Half the height is rounded down: four bytes of text at height 15 measure 4 * 7 = 28 by 15.
    height = pixelHeight;
    return;
  }
  // The default font map belongs to Pango and is not released here, unlike the context and the
  // layout.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = TipLayout(context, text, pixelHeight);
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  g_object_unref(context);
}

void TipPopupWindow::ShowAt(int x, int y, int width, int height, const std::string& text, int textX, int textY) {
  m_text = text;
  m_textX = textX;
  m_textY = textY;
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  m_shown = true;
  if (!StartToolkit()) return;
  // The window is made at the first show and reused afterwards.
  if (!m_native) {
    m_native = new Native;
    // A popup is placed by the program and never managed or focused.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    m_native->window = window;
    m_native->area = area;
    g_signal_connect(area, "draw", G_CALLBACK(OnTipDraw), &m_native->paint);
  }
  // Overwritten in place, since the draw signal holds this address, and before the pump below,
  // which may already draw.
  m_native->paint = TipPaint{&m_text, m_pixelHeight, m_textX, m_textY};
  gtk_widget_set_size_request(m_native->area, width, height);
  gtk_window_resize(GTK_WINDOW(m_native->window), width, height);
  gtk_window_move(GTK_WINDOW(m_native->window), x, y);
  gtk_widget_show_all(m_native->window);
  // New text in a box of unchanged size would not cause a redraw by itself.
  gtk_widget_queue_draw(m_native->area);
  PumpToolkitWindows();
}

void TipPopupWindow::Hide() {
  m_shown = false;
  if (m_native) {
    gtk_widget_hide(m_native->window);
    PumpToolkitWindows();
  }
}
