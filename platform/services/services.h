#pragma once
// What the platform offers the components, besides the scene and the frame loop.
// The runtime fills every pointer (with stand-ins where a backend is missing).
#include <string>

#include "platform/services/ads.h"
#include "platform/services/archive.h"
#include "platform/services/audio.h"
#include "platform/services/battery.h"
#include "platform/services/culture.h"
#include "platform/services/link_status.h"
#include "platform/services/microphone.h"
#include "platform/services/preferences.h"
#include "platform/services/random.h"
#include "platform/services/recording_files.h"
#include "platform/services/shell.h"
#include "platform/services/store.h"
#include "platform/services/web.h"

namespace keldrim {

struct PackageTools;  // platform/services/package_files.h
class ReviewMarks;    // platform/services/review_marks.h

struct Services {
  WallClock* clock = nullptr;
  Culture culture;
  RandomSource* random = nullptr;
  KeyValueStore* store = nullptr;
  WebClient* web = nullptr;
  // How the requests through `web` ended, by host; null: not known.
  const LinkStatus* webWatch = nullptr;
  AudioOutput* audio = nullptr;     // null: silent
  AudioDecoder* decoder = nullptr;  // null: nothing decodes
  AdSdk* ads = nullptr;
  SystemShell* shell = nullptr;
  BatteryInfo* battery = nullptr;      // null: mains power (level 1, not charging)
  Microphone* microphone = nullptr;    // null: no capture device
  Preferences* preferences = nullptr;  // voice and night panel
  SessionArchive* archive = nullptr;
  RecordingFiles* recordings = nullptr;     // null: nothing is recorded
  const PackageTools* packaging = nullptr;  // null: no session packages
  ReviewMarks* reviewMarks = nullptr;       // null: no reviewers' marks kept
};

}  // namespace keldrim
