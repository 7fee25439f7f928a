#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/draw/canvas_view.h"
#include "platform/draw/scene_painter.h"
#include "platform/local/quit_signals.h"
#include "platform/modules/module.h"
#include "platform/sdl/ad_overlay.h"
#include "platform/sdl/full_screen.h"
#include "platform/sdl/night_tint.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_paint_device.h"
#include "platform/sdl/startup_report.h"
#include "platform/sdl/text_cache.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

class SdlBackendImpl final : public SdlBackend {
 public:
  SdlBackendImpl()
      : view_(Scene::kCanvasWidth, Scene::kCanvasHeight),
        adView_(Scene::kCanvasWidth, Scene::kCanvasHeight) {}
  ~SdlBackendImpl() override;

  bool Open(const SdlOptions& options, std::string* error);

  bool PollInput(Runtime& runtime) override;
  bool DrawIfNeeded(Runtime& runtime, bool force) override;
  void AfterFirstPresent(std::function<void()> hook) override {
    afterFirstPresent_ = std::move(hook);
  }
  void EachFrame(std::function<void(Runtime&)> hook) override { eachFrame_ = std::move(hook); }
  bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;
  bool SavePng(const std::string& path, std::string* error) override;
  void CanvasToWindow(Vec2 canvas, int& x, int& y) const override;
  Vec2 WindowToCanvas(int x, int y) const override;
  void SetNight(bool on) override;
  bool WindowSize(int& width, int& height) const override;
  int Run(Runtime& runtime, double quitAfterSeconds) override;
  void SetAdDisplay(AdDisplay* display) override { ads_->SetDisplay(display); }

 private:
  void UpdateView();
  void HandleWindowEvent(const SDL_WindowEvent& e);
  // Ctrl+Q (quit) and F11 (full screen); false for other keys.
  bool HandleWindowKey(const SDL_Keysym& key);
  // Sleeps `seconds`, or until input arrives where the video driver can wait on it.
  void WaitFor(double seconds);

  // Frames in a row that changed nothing before the loop sleeps past its 60 Hz period.
  static constexpr int kQuietFramesBeforeSleep = 30;
  // The least frame rate while the panel changes without input.
  static constexpr double kActiveHz = 30;
  bool waitOnEvents_ = false;
  // Presents the output; with `rects`, only those where the renderer draws into the
  // window's surface (emptied of what lies off the output).
  void Present(std::vector<SDL_Rect>* rects);
  bool partialPresent_ = false;  // the renderer draws into the window's surface
  std::vector<SDL_Rect> presentRects_;
  std::vector<SDL_Rect> replaced_;  // the output pixels the scene's paint replaced
  bool sawEvents_ = false;          // PollInput had events since the loop last looked
  std::uint64_t steps_ = 0;         // the runtime's sequence steps when the loop last looked

  bool videoUp_ = false, ttfUp_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<TextCache> texts_;
  std::unique_ptr<SdlPaintDevice> device_;
  std::unique_ptr<ScenePainter> painter_;
  std::unique_ptr<AdOverlay> ads_;
  std::unique_ptr<NightTint> night_;  // null: day
  std::unique_ptr<FullScreen> fullScreen_;
  CanvasView view_;    // the scene's, clear of the banners' bands
  CanvasView adView_;  // the whole output's, where the ads are drawn
  int bandTop_ = 0, bandBottom_ = 0;
  SdlInput input_;
  bool exposed_ = true;  // the window needs a full draw whatever the scene says
  const Scene* lastScene_ = nullptr;
  std::size_t lastSceneCount_ = 0;  // scenes loaded when it was drawn
  bool closed_ = false;
  bool presented_ = false;
  std::function<void()> afterFirstPresent_;
  std::function<void(Runtime&)> eachFrame_;
};

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// SDL's video drivers that draw into memory only.
bool IsHeadless(const char* driver) {
  return driver &&
         (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
}

// A window larger than the display's usable area is shrunk to fit, keeping its shape.
// Headless drivers have no real display: their window is the size asked for.
[[maybe_unused]] void FitToDisplay(int& w, int& h) {
  if (IsHeadless(SDL_GetCurrentVideoDriver())) return;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (w <= usable.w && h <= usable.h) return;
  const double scale =
      std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h) / h);
  const int fitW = std::max(1, static_cast<int>(w * scale));
  const int fitH = std::max(1, static_cast<int>(h * scale));
  Log::Info("window " + std::to_string(w) + "x" + std::to_string(h) +
            " is larger than the display; opened at " + std::to_string(fitW) + "x" +
            std::to_string(fitH));
  w = fitW;
  h = fitH;
}

SdlBackendImpl::~SdlBackendImpl() {
  ads_.reset();
  fullScreen_.reset();
  night_.reset();
  painter_.reset();
  device_.reset();
  texts_.reset();
  fonts_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  if (ttfUp_) TTF_Quit();
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlBackendImpl::Open(const SdlOptions& options, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  // The software renderer, without the framebuffer acceleration that would load OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SIGINT and SIGTERM are the app's own (quit_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(SdlError("no display was found (cannot start SDL video)"));
  videoUp_ = true;
  // With no display SDL falls back to a driver that draws nowhere; a run without a screen
  // must ask for one by name.
  if (IsHeadless(SDL_GetCurrentVideoDriver()) && !IsHeadless(SDL_getenv("SDL_VIDEODRIVER")))
    return fail(
        "no display was found (neither DISPLAY nor WAYLAND_DISPLAY leads to one); for a "
        "run without a screen set SDL_VIDEODRIVER=dummy");
  if (TTF_Init() != 0) return fail(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  ttfUp_ = true;
  std::string fontError;
  fonts_ = FontLibrary::Load(&fontError);
  if (!fonts_) return fail(fontError);
  int w = options.width > 0 ? options.width : 450;
  int h = options.height > 0 ? options.height : 800;
#ifdef __EMSCRIPTEN__
  // The page sizes the window in device pixels and the canvas to match (platform/web):
  // SDL's own high-density path there draws its framebuffer at the CSS size.
  const Uint32 flags = SDL_WINDOW_RESIZABLE;
#else
  FitToDisplay(w, h);
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                             SDL_WINDOWPOS_UNDEFINED, w, h, flags);
  if (!window_) return fail(SdlError("cannot open the window"));
  SDL_SetWindowMinimumSize(window_, 90, 160);
  fullScreen_ = std::make_unique<FullScreen>(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return fail(SdlError("cannot create the software renderer"));
  SDL_RendererInfo info{};
  partialPresent_ = SDL_GetRendererInfo(renderer_, &info) == 0 &&
                    (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
                    !IsHeadless(SDL_GetCurrentVideoDriver());
  texts_ = std::make_unique<TextCache>(renderer_, *fonts_);
  device_ = std::make_unique<SdlPaintDevice>(renderer_, *texts_);
  painter_ = std::make_unique<ScenePainter>(*device_, *fonts_, *texts_);
  ads_ = std::make_unique<AdOverlay>(renderer_, *fonts_, *texts_);
  SDL_StartTextInput();
  UpdateView();
  SetNight(options.night);
  return true;
}

void SdlBackendImpl::SetNight(bool on) {
  if (on == (night_ != nullptr)) return;
  night_ = on ? std::make_unique<NightTint>(renderer_) : nullptr;
  exposed_ = true;  // every output pixel again, tinted or not
}

bool SdlBackendImpl::WindowSize(int& width, int& height) const {
  return fullScreen_->WindowedSize(width, height);
}

void SdlBackendImpl::UpdateView() {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) {
    ow = ww;
    oh = wh;
  }
  adView_.Update(ww, wh, ow, oh);
  view_.SetInsets(bandTop_, bandBottom_);
  view_.Update(ww, wh, ow, oh);
  if (texts_) texts_->FitScreen(ow, oh);
}

void SdlBackendImpl::HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      UpdateView();
      exposed_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      exposed_ = true;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
    default:
      break;
  }
}

bool SdlBackendImpl::PollInput(Runtime& runtime) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    sawEvents_ = true;
    if (e.type == SDL_KEYDOWN && HandleWindowKey(e.key.keysym)) continue;
    if (ads_->Handle(e, window_, adView_, runtime)) continue;
    if (input_.Handle(e, window_, view_, runtime)) continue;
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
      case SDL_APP_WILLENTERBACKGROUND:  // a handset may end the app from the background
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        texts_->Clear();
        painter_->Reset();
        ads_->Reset();
        exposed_ = true;
        break;
      default:
        break;
    }
  }
  if (QuitSignalled()) closed_ = true;
  if (fullScreen_->Check()) {
    UpdateView();
    exposed_ = true;
  }
  runtime.SetScreenMapping(view_.Screen());
  return !closed_;
}

bool SdlBackendImpl::HandleWindowKey(const SDL_Keysym& key) {
  if (key.sym == SDLK_q && (key.mod & KMOD_CTRL) != 0) {
    closed_ = true;
    return true;
  }
  if (key.sym == SDLK_F11) {
    fullScreen_->Toggle();
    UpdateView();
    exposed_ = true;
    return true;
  }
  return false;
}

bool SdlBackendImpl::DrawIfNeeded(Runtime& runtime, bool force) {
  bool changed = runtime.TakeRedraw();
  const bool adsChanged = ads_->Update(adView_);
  // A banner shown or gone moves the scene out of its band or back: nothing of the
  // panel is ever under an ad.
  if (int top = 0, bottom = 0; adsChanged) {
    ads_->Bands(adView_, top, bottom);
    if (top != bandTop_ || bottom != bandBottom_) {
      bandTop_ = top;
      bandBottom_ = bottom;
      UpdateView();
      exposed_ = true;
    }
  }
  if (!changed && !force && !exposed_ && !adsChanged) return false;
  // After an expose, or where the ads drew before, the scene is drawn whole again.
  if (exposed_ || adsChanged) painter_->OutputLost();
  exposed_ = false;
  if (Scene* scene = runtime.CurrentScene()) {
    // A scene loaded since may sit where the last one was: nothing kept of that is used.
    if (scene != lastScene_ || runtime.SceneHistory().size() != lastSceneCount_) {
      painter_->Reset();
      lastScene_ = scene;
      lastSceneCount_ = runtime.SceneHistory().size();
    }
    painter_->Paint(*scene, view_, force);
    ToSdlRects(painter_->Replaced(), replaced_);
    if (night_) night_->Apply(replaced_);
  } else {
    painter_->Reset();
    lastScene_ = nullptr;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  ads_->Draw(adView_);
  // The ads come over the tinted scene: at night they are tinted too.
  const std::vector<SDL_Rect> adRects = ads_->DrawnRects();
  if (night_) night_->Apply(adRects);
  if (runtime.CurrentScene()) {
    presentRects_ = replaced_;
    presentRects_.insert(presentRects_.end(), adRects.begin(), adRects.end());
    Present(&presentRects_);
  } else {
    Present(nullptr);
  }
  if (!presented_) {
    presented_ = true;
    ReportFirstPresent();
    if (auto hook = std::exchange(afterFirstPresent_, {})) hook();
  }
  return true;
}

void SdlBackendImpl::Present(std::vector<SDL_Rect>* rects) {
  // The software renderer draws into the window's own surface: only what was drawn need
  // go to the display, so a lamp's blink sends the lamp, not the whole window.
  if (rects && partialPresent_) {
    const SDL_Rect output{0, 0, view_.OutputWidth(), view_.OutputHeight()};
    std::erase_if(*rects, [&output](SDL_Rect& r) { return !SDL_IntersectRect(&r, &output, &r); });
    if (rects->empty()) return;
    if (SDL_RenderFlush(renderer_) == 0 &&
        SDL_UpdateWindowSurfaceRects(window_, rects->data(), static_cast<int>(rects->size())) == 0)
      return;
  }
  SDL_RenderPresent(renderer_);  // the whole output, as after a resize
}

bool SdlBackendImpl::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) !=
      0) {
    Log::Warning(SdlError("reading the frame back failed"));
    return false;
  }
  return true;
}

bool SdlBackendImpl::SavePng(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    if (error) *error = SdlError("cannot read the frame");
    return false;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    if (error) *error = SdlError("cannot wrap the frame");
    return false;
  }
  // SDL_image, and the image codecs it links (TIFF, WebP, JPEG, ...), is loaded only to
  // write a screenshot: mapping it at start-up would cost every launch.
  std::string loadError;
  auto image = LoadedModule::OpenFile("libSDL2_image-2.0.so.0", &loadError);
  using SavePng = int(SDL_Surface*, const char*);
  auto* save = image ? image->Function<SavePng>("IMG_SavePNG") : nullptr;
  const int rc = save ? save(surface, path.c_str()) : -1;
  SDL_FreeSurface(surface);
  if (rc != 0) {
    if (error)
      *error =
          "cannot write " + path + ": " + (save ? SDL_GetError() : "no SDL_image: " + loadError);
    return false;
  }
  return true;
}

void SdlBackendImpl::CanvasToWindow(Vec2 canvas, int& x, int& y) const {
  Vec2 w = view_.CanvasToWindow(canvas);
  x = static_cast<int>(std::lround(w.x));
  y = static_cast<int>(std::lround(w.y));
}

Vec2 SdlBackendImpl::WindowToCanvas(int x, int y) const {
  return view_.WindowToCanvas({static_cast<float>(x), static_cast<float>(y)});
}

// Real seconds to the next whole second of the wall clock: the clock's and the battery
// gauge's period, so an idle panel still turns its minute on time.
double ToNextWallSecond() {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  const auto into = now - duration_cast<seconds>(now);
  return duration<double>(seconds(1) - into).count() + 0.002;
}

void SdlBackendImpl::WaitFor(double seconds) {
  if (!(seconds > 0)) return;
  const auto ms = static_cast<Uint32>(std::min(std::ceil(seconds * 1000), 60000.0));
  if (ms == 0) return;
  // Under a display, input ends the wait at once and nothing is asked of the server until
  // then; the headless drivers have no events to wait on (SDL would poll them every ms).
  if (waitOnEvents_)
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
  else
    SDL_Delay(ms);
}

int SdlBackendImpl::Run(Runtime& runtime, double quitAfterSeconds) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const Uint64 period = SDL_GetPerformanceFrequency() / 60;
  const Uint64 start = SDL_GetPerformanceCounter();
  waitOnEvents_ = !IsHeadless(SDL_GetCurrentVideoDriver());
  Uint64 last = start;
  Uint64 deadline = start;
  bool first = true;
  int quietFrames = 0;
  int framesSinceInput = 0;
  while (PollInput(runtime)) {
    Uint64 now = SDL_GetPerformanceCounter();
    double delta = first ? 0.0 : (now - last) / freq;
#ifdef __EMSCRIPTEN__
    // A browser gives a hidden tab no frames, or one a second: the receiver's time goes on
    // from where it stopped instead of catching up in one step.
    delta = std::min(delta, 0.25);
#endif
    runtime.Frame(delta);
    first = false;
    last = now;
    if (eachFrame_) eachFrame_(runtime);
    const bool drew = DrawIfNeeded(runtime, false);
    const std::uint64_t steps = runtime.Sequences().Steps();
    const bool stepped = std::exchange(steps_, steps) != steps;
    const bool input = std::exchange(sawEvents_, false);
    quietFrames = drew || stepped || input ? 0 : quietFrames + 1;
    framesSinceInput = input ? 0 : framesSinceInput + 1;
    if (!runtime.IsPlaying()) break;
    const double elapsed = (SDL_GetPerformanceCounter() - start) / freq;
    if (quitAfterSeconds > 0 && elapsed >= quitAfterSeconds) break;
    // Our own 60 Hz pacing: the next deadline; after a stall, start afresh rather than
    // rushing frames to catch up.
    deadline += period;
    now = SDL_GetPerformanceCounter();
    if (now > deadline + period) deadline = now;
    double wait = deadline > now ? (deadline - now) / freq : 0;
    // Once a while of frames has changed nothing, the panel sleeps until its next timed
    // work, input, or the wall clock's next second. While it changes without input (the
    // receiver's lamps), frames come when a wait ends and at least at kActiveHz for the
    // steps that follow changes up frame by frame; after input, at the full rate.
    const double sinceFrame = (now - last) / freq;
    if (framesSinceInput >= kQuietFramesBeforeSleep) {
      double until = quietFrames >= kQuietFramesBeforeSleep ? ToNextWallSecond()
                                                            : 1.0 / kActiveHz - sinceFrame;
      until = std::min(until, runtime.NextDueIn() - sinceFrame);
      if (quitAfterSeconds > 0) until = std::min(until, quitAfterSeconds - elapsed);
      wait = std::max(wait, until);
    }
    WaitFor(wait);
  }
  // Whatever ended the loop, the app no longer plays and the scene keeps what it must.
  runtime.EndRun();
  return 0;
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlOptions& options, std::string* error) {
  auto backend = std::make_unique<SdlBackendImpl>();
  if (!backend->Open(options, error)) return nullptr;
  return backend;
}

}  // namespace keldrim
