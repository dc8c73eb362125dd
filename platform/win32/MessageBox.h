// Message boxes as GTK message dialogs, modal over the main window. Without
// a display, or with VORLA_NONINTERACTIVE=1, the text goes to standard error
// and the default button is answered at once. When a box cannot be shown,
// or a request to end the program closes it, the safe answer is taken.
#pragma once
#include "platform/win32/win32.h"

// Buttons.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality and placement (accepted, no effect here).
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// Results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// MFC's form: the caption is the application's name.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);

// The next box answers this without showing anything (tests); answers are
// used in the order they were queued.
void QueueMessageBoxAnswer(int answer);
void ClearQueuedMessageBoxAnswers();

// The answer a box of this type gives without asking (its default button).
int MessageBoxDefaultAnswer(UINT type);
// The answer that discards nothing: Cancel when the box has it, else No,
// else the default button.
int MessageBoxSafeAnswer(UINT type);
// "Yes", "No", "Cancel"... for messages.
const char* MessageBoxAnswerName(int answer);
// Every box and modal dialog counts itself here when it is asked, shown or
// answered from a queue: how a caller sees that a question was put.
unsigned QuestionsAsked();
void CountQuestionAsked();

// True when boxes and dialogs must not wait for the user.
bool IsNonInteractive();
