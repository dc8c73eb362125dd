/*
 * Turns a Win32 message box call into the id of one button. A queued answer is taken first, then a
 * non-interactive run takes the default button, and only after that is a GTK dialog built and run;
 * if GTK cannot start, the safe answer is returned. The style bits select one list of buttons, and
 * the default, Escape and safe answers are worked out from that list. Where no person chose a
 * button, the text is also written to standard error.
 */
#include "platform/win32/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/win32/GtkModal.h"
#include "platform/win32/GtkStart.h"

namespace {

struct Button {
  int id;
  const char* text;
};

// An unknown type falls back to OK alone, so the list is never empty and callers may index it
// without a check. All ids are positive, which keeps them apart from GTK's own negative responses.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "_OK"}, {IDCANCEL, "_Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "_Abort"}, {IDRETRY, "_Retry"}, {IDIGNORE, "_Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "_Yes"}, {IDNO, "_No"}, {IDCANCEL, "_Cancel"}};
    case MB_YESNO: return {{IDYES, "_Yes"}, {IDNO, "_No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "_Retry"}, {IDCANCEL, "_Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "_Cancel"}, {IDTRYAGAIN, "_Try Again"}, {IDCONTINUE, "_Continue"}};
    default: return {{IDOK, "_OK"}};
  }
}

bool HasButton(const std::vector<Button>& buttons, int id) {
  for (const Button& b : buttons)
    if (b.id == id) return true;
  return false;
}

// MB_DEFBUTTON3 is 0x200, which shifts down to index 2. On a Yes/No box that is past the end, so
// the first button, Yes, becomes the default.
size_t DefaultIndex(UINT type, size_t buttonCount) {
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttonCount ? index : 0;
}

GtkMessageType MessageTypeOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION: return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION: return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK: return GTK_MESSAGE_INFO;
    default: return GTK_MESSAGE_OTHER;
  }
}

// Escape and the close box answer as the Cancel button does, else as No; a
// box of OK alone closes with OK; a box without any of them stays until a
// button is pressed.
int EscapeAnswer(const std::vector<Button>& buttons) {
  if (HasButton(buttons, IDCANCEL)) return IDCANCEL;
  if (HasButton(buttons, IDNO)) return IDNO;
  if (buttons.size() == 1) return buttons[0].id;
  // No button has the id 0, so it can stand for "no answer" in AcceptResponse.
  return 0;
}

// The queue is built on first use, so it can be filled even while other static objects are being
// initialised.
std::deque<int>& QueuedAnswers() {
  static std::deque<int> answers;
  return answers;
}

struct Box {
  int escape;
};

// GTK reports Escape and the close box as negative responses. They count only when the box has an
// answer for them: on Abort/Retry/Ignore the escape value is 0 and they are refused.
bool AcceptResponse(int response, void* data) {
  const auto* box = static_cast<const Box*>(data);
  return response > 0 || box->escape != 0;
}

// The box on screen; false when none could be shown.
bool RunGtkBox(HWND owner, const char* title, const char* body, UINT type, int& answer) {
  if (!GtkInitKeepingLocale()) return false;
  const std::vector<Button> buttons = ButtonsOf(type);
  // The body goes through "%s" so that a percent sign in it is shown as text and not read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(type), GTK_BUTTONS_NONE,
                                             "%s", body);
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  for (const Button& b : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), b.text, b.id);
  const int defaultId = buttons[DefaultIndex(type, buttons.size())].id;
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultId);
  // Return and Space answer the default button, as the box was asked; it
  // stands out from the others, so the person sees which one that is.
  GtkWidget* defaultButton = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), defaultId);
  gtk_style_context_add_class(gtk_widget_get_style_context(defaultButton), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  gtk_widget_grab_focus(defaultButton);
  Box box{EscapeAnswer(buttons)};
  bool interrupted = false;
  const int response = RunModalGtkDialog(GTK_DIALOG(dialog), owner, AcceptResponse, &box, &interrupted);
  // The window leaves the screen through GTK events, so those pending are handled before the
  // caller goes on.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (interrupted) {
    // The response tells nothing about a choice here, so Yes/No/Cancel gives Cancel and Yes/No
    // gives No.
    answer = MessageBoxSafeAnswer(type);
    std::fprintf(stderr, "%s: %s\n(closed by a request to end the program: answered %s)\n", title, body,
                 MessageBoxAnswerName(answer));
  } else {
    // A positive response is the button's id itself. Escape on a Yes/No box arrives negative and
    // becomes IDNO.
    answer = response > 0 ? response : box.escape;
  }
  return true;
}

}  // namespace

// The environment is read anew on each call. Only the exact value "1" forces the mode, and an
// empty DISPLAY or WAYLAND_DISPLAY counts as unset.
bool IsNonInteractive() {
  const char* flag = std::getenv("VORLA_NONINTERACTIVE");
  if (flag && std::strcmp(flag, "1") == 0) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(x11 && *x11) && !(wayland && *wayland);
}

// The answer is not compared with the buttons of the box that takes it, so the caller must queue
// an id that fits.
void QueueMessageBoxAnswer(int answer) { QueuedAnswers().push_back(answer); }

void ClearQueuedMessageBoxAnswers() { QueuedAnswers().clear(); }

int MessageBoxDefaultAnswer(UINT type) {
  const std::vector<Button> buttons = ButtonsOf(type);
  return buttons[DefaultIndex(type, buttons.size())].id;
}

// Retry/Cancel gives Cancel even when Retry is the default. Abort/Retry/Ignore has neither Cancel
// nor No, so its default button decides.
int MessageBoxSafeAnswer(UINT type) {
  const std::vector<Button> buttons = ButtonsOf(type);
  if (HasButton(buttons, IDCANCEL)) return IDCANCEL;
  if (HasButton(buttons, IDNO)) return IDNO;
  return buttons[DefaultIndex(type, buttons.size())].id;
}

const char* MessageBoxAnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDTRYAGAIN: return "Try Again";
    case IDCONTINUE: return "Continue";
    default: return "nothing";
  }
}

namespace {
unsigned g_questionsAsked = 0;
}  // namespace

unsigned QuestionsAsked() { return g_questionsAsked; }
void CountQuestionAsked() { ++g_questionsAsked; }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* body = text ? text : "";
  const char* title = caption ? caption : "Error";
  // Counted before the ways to an answer part, so each call counts exactly once.
  CountQuestionAsked();
  // The owner is left as a box shown over it would leave it, also when the
  // answer comes without one.
  if (!QueuedAnswers().empty() || IsNonInteractive()) PrepareOwnerForDialog(owner);
  // The queue comes before the non-interactive check, so a run without a display can still be
  // given an answer other than the default.
  if (!QueuedAnswers().empty()) {
    const int answer = QueuedAnswers().front();
    QueuedAnswers().pop_front();
    std::fprintf(stderr, "%s: %s\n(answered %s)\n", title, body, MessageBoxAnswerName(answer));
    return answer;
  }
  if (IsNonInteractive()) {
    // Scripted runs: the default button answers at once.
    std::fprintf(stderr, "%s: %s\n", title, body);
    return MessageBoxDefaultAnswer(type);
  }
  int answer = 0;
  if (RunGtkBox(owner, title, body, type, answer)) return answer;
  // Nobody could be asked: never an answer that throws work away.
  answer = MessageBoxSafeAnswer(type);
  std::fprintf(stderr, "%s: %s\n(no message box could be shown: answered %s)\n", title, body,
               MessageBoxAnswerName(answer));
  return answer;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  (void)helpId;
  return MessageBox(nullptr, text, "Vorla 3D", type);
}
