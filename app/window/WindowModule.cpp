// The window layer's module (libsplitstride-window.so): the window, its sound and its vibration
// for the binary, behind the table of app/WindowLayer.h. The runtime it works on is the
// binary's own: its symbols come from the binary when the module is opened.

#include <memory>
#include <string>

#include "WindowLayer.h"
#include "rt/audio/Audio.h"
#include "rt/audio/Haptics.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/PrefsStore.h"
#include "rt/data/Text.h"
#include "rt/window/GameWindow.h"
#include "rt/window/SdlAudio.h"
#include "rt/window/SdlHaptics.h"
#include "rt/window/UiDrawer.h"

namespace app {
namespace {

class SdlWindowRun : public WindowRun {
 public:
  SdlWindowRun(rt::Runtime& runtime, std::unique_ptr<rt::window::GameWindow> window, rt::window::SdlMixerAudioBackend* audio,
               rt::window::SdlHapticsBackend* haptics)
      : m_runtime(runtime), m_window(std::move(window)), m_audio(audio), m_haptics(haptics) {}

  bool Step() override {
    // The sound device and the vibration device are looked for in the step after the first
    // frame is on screen: finding them can take longer than the whole start-up. What the
    // game asked to play meanwhile starts then.
    if (m_window->FirstFrameShown()) {
      if (m_audio != nullptr) m_audio->OpenDevice();
      m_audio = nullptr;
      if (m_haptics != nullptr) m_haptics->OpenPending();
      m_haptics = nullptr;
    }
    return m_window->Step();
  }

  bool FirstFrameShown() const override { return m_window->FirstFrameShown(); }

  // A picture asked for and not taken is a failed run, not a quiet one.
  bool AllShotsTaken() override {
    bool all = true;
    for (const rt::window::ScheduledShot& shot : m_window->UnsavedShots()) {
      rt::Log::Error("no screenshot " + shot.file.string() + " of frame " + std::to_string(shot.frame) +
                     (shot.frame > m_runtime.FrameCount()
                          ? ": the run ended at frame " + std::to_string(m_runtime.FrameCount())
                          : std::string(": it could not be saved")));
      all = false;
    }
    return all;
  }

  std::string FiguresLine() const override {
    const rt::window::WindowFigures f = m_window->Figures();
    double fps = f.medianFrameMs > 0 ? 1000.0 / f.medianFrameMs : 0;
    return "window: " + std::to_string(f.frames) + " frames, median " + rt::Text::Float7(static_cast<float>(f.medianFrameMs)) +
           " ms per frame (" + std::to_string(static_cast<int>(fps + 0.5)) + " fps), CPU " +
           rt::Text::Float7(static_cast<float>(f.cpuMsPerFrame)) + " ms per frame, draw calls median " +
           std::to_string(f.medianDrawCalls) + " max " + std::to_string(f.maxDrawCalls) + ", first frame after " +
           std::to_string(static_cast<int>(f.firstFrameMs + 0.5)) + " ms";
  }

 private:
  rt::Runtime& m_runtime;
  std::unique_ptr<rt::window::GameWindow> m_window;
  // Held by the runtime; here until its device is opened.
  rt::window::SdlMixerAudioBackend* m_audio;
  rt::window::SdlHapticsBackend* m_haptics;
};

std::unique_ptr<WindowRun> Open(rt::Runtime& runtime, const Options& options, const std::filesystem::path& dataDir,
                                std::chrono::steady_clock::time_point processStart) {
  rt::window::WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.fullscreen = options.fullscreen;
  wo.vsync = options.vsync;
  wo.fpsCap = options.fps.value_or(-1);
  wo.offscreen = options.offscreen;
  if (options.gles) wo.api = rt::window::GlApi::Es30;
  // A script's frame numbers must name the same moments on every machine, and a recording's
  // the same moments headless.
  wo.fixedStep = options.frames || options.seconds || options.stages || options.autoplay ||
                 !options.inputFile.empty() || !options.screenshots.empty() || !options.recordFile.empty();
  wo.screenshotDir = dataDir;
  for (const Options::Screenshot& shot : options.screenshots) wo.screenshots.push_back({shot.frame, shot.file});
  wo.processStart = processStart;
  std::string why;
  std::unique_ptr<rt::window::GameWindow> window = rt::window::GameWindow::Open(runtime, wo, why);
  if (!window) {
    rt::Log::Error(why + " (--headless runs without a window)");
    return nullptr;
  }
  rt::window::SdlMixerAudioBackend* audio = nullptr;
  if (auto backend = rt::window::SdlMixerAudioBackend::OpenLater()) {
    audio = backend.get();
    runtime.GetAudio().SetBackend(std::move(backend));
  }
  window->SetPauseListener([&runtime](bool paused) {
    if (paused) runtime.GetAudio().Backend().PauseAll();
    else runtime.GetAudio().Backend().ResumeAll();
    if (paused) runtime.GetPrefs().Flush();  // the system may end a game in the background
    if (paused) rt::Log::Flush();
  });
  auto haptics = std::make_unique<rt::window::SdlHapticsBackend>();
  haptics->SetDeferred(true);
  rt::window::SdlHapticsBackend* hapticsBackend = haptics.get();
  runtime.GetHaptics().SetBackend(std::move(haptics));
  return std::make_unique<SdlWindowRun>(runtime, std::move(window), audio, hapticsBackend);
}

bool SavePng(const std::filesystem::path& file, const uint8_t* rgba, int width, int height, std::string& why) {
  return rt::window::SavePng(file, rgba, width, height, why);
}

void DecodeAhead(const std::filesystem::path& assetsDir) {
  rt::window::DecodePicturesAhead(rt::window::StartScreenPictures(assetsDir));
}

}  // namespace
}  // namespace app

extern "C" __attribute__((visibility("default"))) const app::WindowLayer splitstride_window_layer{
    app::kWindowLayerVersion, &app::Open, &app::SavePng, &app::DecodeAhead};
