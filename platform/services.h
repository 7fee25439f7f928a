#pragma once
// What the platform offers the components, besides the scene and the frame loop.
// The runtime fills every pointer (with stand-ins where a backend is missing).
#include <string>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/battery.h"
#include "platform/culture.h"
#include "platform/microphone.h"
#include "platform/random.h"
#include "platform/recording_files.h"
#include "platform/shell.h"
#include "platform/store.h"
#include "platform/watched_web_client.h"
#include "platform/web.h"

namespace keldrim {

struct Services {
  WallClock* clock = nullptr;
  Culture culture;
  RandomSource* random = nullptr;
  KeyValueStore* store = nullptr;
  WebClient* web = nullptr;
  // How the requests through `web` ended, by host; null: not known.
  const WatchedWebClient* webWatch = nullptr;
  AudioOutput* audio = nullptr;     // null: silent
  AudioDecoder* decoder = nullptr;  // null: nothing decodes
  AdSdk* ads = nullptr;
  SystemShell* shell = nullptr;
  BatteryInfo* battery = nullptr;        // null: mains power (level 1, not charging)
  Microphone* microphone = nullptr;      // null: no capture device
  RecordingFiles* recordings = nullptr;  // null: nothing is recorded
};

}  // namespace keldrim
