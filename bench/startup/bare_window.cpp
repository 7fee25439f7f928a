// The baseline for the start-up and memory figures: a bare SDL2 + SDL_ttf program that
// opens a window like the app's (same size, software renderer, no OpenGL), draws a
// similar panel (plates, knobs, two fonts, a dozen labels), presents it and idles at
// 60 Hz, redrawing nothing, until --quit-after SECONDS. It reports its first present as
// the app does (platform/sdl/startup_report.h).
//
//   bare_window [--quit-after SECONDS] [--audio] [--blink HZ]
//
// --audio opens, after the first present, an SDL audio device with the app's format (44.1
// kHz, float stereo, 256-frame buffers) whose callback writes silence: the baseline for
// the cost of the audio thread itself. --blink HZ toggles one small lamp HZ times a second
// and presents each time, the least an animated panel can do: the baseline for what the
// app's own repaints cost beyond that.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/startup_report.h"

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSegment = "/usr/share/fonts/truetype/dseg/DSEG14Classic-Regular.ttf";

void Text(SDL_Renderer* r, TTF_Font* font, const char* text, int x, int y, SDL_Color c) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, c);
  if (!s) return;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_Rect to{x, y, s->w, s->h};
  SDL_RenderCopy(r, t, nullptr, &to);
  SDL_DestroyTexture(t);
  SDL_FreeSurface(s);
}

void Plate(SDL_Renderer* r, int x, int y, int w, int h, Uint8 shade) {
  SDL_SetRenderDrawColor(r, shade, shade, static_cast<Uint8>(shade + 6), 255);
  SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(r, &rect);
}

void Knob(SDL_Renderer* r, int cx, int cy, int radius) {
  // A filled disc as triangles, as the app draws its shapes.
  SDL_Vertex v[3 * 64];
  for (int i = 0; i < 64; ++i) {
    double a0 = 2 * M_PI * i / 64, a1 = 2 * M_PI * (i + 1) / 64;
    SDL_Color c{40, 44, 52, 255};
    v[3 * i] = {{float(cx), float(cy)}, c, {0, 0}};
    v[3 * i + 1] = {
        {float(cx + radius * SDL_cos(a0)), float(cy + radius * SDL_sin(a0))}, c, {0, 0}};
    v[3 * i + 2] = {
        {float(cx + radius * SDL_cos(a1)), float(cy + radius * SDL_sin(a1))}, c, {0, 0}};
  }
  SDL_RenderGeometry(r, nullptr, v, 3 * 64, nullptr, 0);
}

void DrawPanel(SDL_Renderer* r, TTF_Font* sans, TTF_Font* segment) {
  SDL_SetRenderDrawColor(r, 20, 22, 26, 255);
  SDL_RenderClear(r);
  Plate(r, 12, 12, 426, 776, 48);
  Plate(r, 34, 58, 382, 146, 16);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) Plate(r, 36 + col * 190, 380 + row * 52, 188, 48, 70);
  for (int k = 0; k < 3; ++k) Knob(r, 104 + k * 121, 537, 50);
  Knob(r, 225, 690, 52);
  const SDL_Color amber{250, 220, 40, 255}, grey{200, 200, 205, 255};
  Text(r, segment, "NEW SESSION", 90, 70, amber);
  Text(r, segment, "CHOOSE A NAME", 70, 130, amber);
  const char* keys[] = {"SESSION", "LOCATION", "VOICE ON", "HISTORY", "INFO", "MORE"};
  for (int i = 0; i < 6; ++i) Text(r, sans, keys[i], i < 3 ? 64 : 318, 630 + (i % 3) * 48, grey);
  Text(r, sans, "KELDRIM ITC-1 RECEIVER", 40, 24, grey);
  Text(r, sans, "POWER", 200, 748, grey);
}

void Silence(void*, Uint8* stream, int length) { SDL_memset(stream, 0, length); }

SDL_AudioDeviceID OpenSilentAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 256;
  want.callback = &Silence;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device;
}

}  // namespace

int main(int argc, char** argv) {
  double quitAfter = 0;
  bool audio = false;
  double blinkHz = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfter = std::atof(argv[++i]);
    if (std::strcmp(argv[i], "--audio") == 0) audio = true;
    if (std::strcmp(argv[i], "--blink") == 0 && i + 1 < argc) blinkHz = std::atof(argv[++i]);
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  TTF_Font* sans = TTF_OpenFont(kSans, 16);
  TTF_Font* segment = TTF_OpenFont(kSegment, 30);
  SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 450, 800, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!sans || !segment || !renderer) {
    std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  DrawPanel(renderer, sans, segment);
  SDL_RenderPresent(renderer);
  keldrim::ReportFirstPresent();
  SDL_AudioDeviceID device = 0;
  if (audio && (device = OpenSilentAudio()) == 0) {
    std::fprintf(stderr, "bare_window: no audio device: %s\n", SDL_GetError());
    return 1;
  }
  const Uint64 start = SDL_GetTicks64();
  std::uint64_t blinks = 0;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    if (blinkHz > 0) {
      const auto due = static_cast<std::uint64_t>(static_cast<double>(SDL_GetTicks64() - start) /
                                                  1000.0 * blinkHz);
      if (due > blinks) {
        blinks = due;
        SDL_SetRenderDrawColor(renderer, blinks % 2 ? 250 : 60, blinks % 2 ? 60 : 20, 20, 255);
        SDL_Rect lamp{60, 300, 33, 13};
        SDL_RenderFillRect(renderer, &lamp);
        SDL_RenderPresent(renderer);
      }
    }
    if (quitAfter > 0 && (SDL_GetTicks64() - start) / 1000.0 >= quitAfter) running = false;
    SDL_Delay(16);
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  TTF_CloseFont(sans);
  TTF_CloseFont(segment);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
