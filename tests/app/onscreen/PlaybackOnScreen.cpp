// The "Playback Control" window on a real (virtual) display while the
// program's own message loop runs a paused replay: clicking "Play" resumes
// it, and the loop then plays the script to its end.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/CPlayback.h"
#include "app/CSMessageRouter.h"
#include "app/CVorlaApp.h"
#include "platform/win32/ToolkitWindows.h"

namespace {

GtkWidget* FindButton(GtkWidget* widget, const std::string& label) {
  if (GTK_IS_BUTTON(widget)) {
    const char* text = gtk_button_get_label(GTK_BUTTON(widget));
    return text && label == text ? widget : nullptr;
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindButton(GTK_WIDGET(c->data), label);
  g_list_free(children);
  return found;
}

// The button of the shown toplevel window with this title.
GtkWidget* ShownButton(const std::string& title, const std::string& label) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    const char* t = gtk_window_get_title(window);
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(window))) found = FindButton(GTK_WIDGET(window), label);
  }
  g_list_free(windows);
  return found;
}

struct LoopRun {
  CVorlaApp* app;
  bool clicked = false;
  bool foundButton = false;
};

TEST(PlaybackOnScreen, PlayResumesAPausedReplayInTheRunningLoop) {
  ASSERT_TRUE(ToolkitWindowsAvailable()) << "GTK did not start on the virtual display";
  // Without an answer the loop would wait for ever: end the process instead.
  alarm(30);
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("vorla_playback_" + std::to_string(getpid()) + ".txt");
  std::ofstream(script) << "// one\n// two\n// three\n";

  CVorlaApp app;
  CPlayback& playback = GetPlayback();
  playback.CreateWindow();
  ASSERT_TRUE(GetMessageRouter()->StartPlayback(script.string()));
  ASSERT_TRUE(playback.IsVisible());
  playback.OnPause();

  // GTK runs these only while the loop pumps it.
  LoopRun run{&app};
  g_timeout_add(
      200,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<LoopRun*>(data);
        GtkWidget* play = ShownButton("Playback Control", "Play");
        r->foundButton = play != nullptr;
        if (play) gtk_button_clicked(GTK_BUTTON(play));
        r->clicked = true;
        return G_SOURCE_REMOVE;
      },
      &run);
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<LoopRun*>(data);
        if (!r->clicked || GetReplayState().replaying) return G_SOURCE_CONTINUE;
        r->app->RequestClose();
        return G_SOURCE_REMOVE;
      },
      &run);
  EXPECT_EQ(app.Run(), 0);
  alarm(0);
  std::filesystem::remove(script);

  EXPECT_TRUE(run.foundButton);
  EXPECT_FALSE(playback.paused);
  EXPECT_FALSE(GetReplayState().replaying) << "the script was played to its end";
  EXPECT_FALSE(playback.IsVisible()) << "the window goes when the script ends";
}

}  // namespace
