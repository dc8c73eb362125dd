/*
 * Decodes a list of pictures on one worker thread and hands them over once each, keyed by absolute
 * path and halvings. PrefetchGuiImages files a future under each new key and moves the matching
 * promises into the thread; TakePrefetchedGuiImage waits on the future, erases it and joins the
 * worker when none is left. The map is not locked, so both calls belong on the main thread.
 */
#include "gui/GuiImagePrefetch.h"

#include <filesystem>
#include <future>
#include <map>
#include <new>
#include <thread>

namespace {

using Key = std::pair<std::string, int>;

std::string AbsoluteName(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return (error ? path : full).lexically_normal().string();
}

struct Prefetch {
  std::thread worker;
  // Main thread only; the worker keeps the promises.
  std::map<Key, std::future<GuiImagePixels>> pending;

  void Drop() {
    // Joining lets the worker finish its whole list. Assigning over or destroying a std::thread
    // that is still joinable would end the program.
    if (worker.joinable()) worker.join();
    pending.clear();
  }
  ~Prefetch() { Drop(); }
};

Prefetch& State() {
  static Prefetch prefetch;
  return prefetch;
}

}  // namespace

void PrefetchGuiImages(const std::string& folder, const std::vector<GuiImageRequest>& requests) {
  Prefetch& p = State();
  p.Drop();
  std::vector<std::pair<Key, std::promise<GuiImagePixels>>> jobs;
  for (const GuiImageRequest& r : requests) {
    // Made absolute here, since the current folder can change while the worker is still reading.
    Key key(AbsoluteName(std::filesystem::path(folder) / r.first), r.second);
    if (p.pending.count(key)) continue;
    jobs.emplace_back(key, std::promise<GuiImagePixels>());
    p.pending.emplace(key, jobs.back().second.get_future());
  }
  p.worker = std::thread([jobs = std::move(jobs)]() mutable {
    for (auto& [key, promise] : jobs) {
      GuiImagePixels image;
      try {
        image = CGuiTexture::ReadImageAtSize(key.first, key.second);
      } catch (const std::bad_alloc&) {
        image = GuiImagePixels();  // read again, and reported, by the caller
      }
      promise.set_value(std::move(image));
    }
  });
}

GuiImagePixels TakePrefetchedGuiImage(const std::string& name, int halvings) {
  Prefetch& p = State();
  if (p.pending.empty()) return GuiImagePixels();
  const auto found = p.pending.find(Key(AbsoluteName(name), halvings));
  if (found == p.pending.end()) return GuiImagePixels();
  GuiImagePixels image = found->second.get();
  p.pending.erase(found);
  if (p.pending.empty() && p.worker.joinable()) p.worker.join();
  return image;
}
