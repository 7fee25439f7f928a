#pragma once
// What the platform offers the components, besides the scene and the frame loop.
// The runtime fills every pointer (with stand-ins where a backend is missing).
#include <string>

#include "platform/ads.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/culture.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/store.h"
#include "platform/web.h"

namespace keldrim {

struct Services {
  WallClock* clock = nullptr;
  Culture culture;
  RandomSource* random = nullptr;
  KeyValueStore* store = nullptr;
  WebClient* web = nullptr;
  AudioOutput* audio = nullptr;      // null: silent
  AudioDecoder* decoder = nullptr;   // null: nothing decodes
  AdSdk* ads = nullptr;
  SystemShell* shell = nullptr;
  SessionArchive* archive = nullptr;
};

}  // namespace keldrim
