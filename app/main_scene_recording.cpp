// The REC key beside the power light, with the recorder it arms; and the
// more menu's way to the newest recording.
#include "app/main_scene_parts.h"
#include "app/recording_view.h"
#include "recording/recorder.h"

namespace keldrim {

using namespace skin;

void BuildRecKey(MainSceneParts& p, Element& strip, Box key, AudioSource& monitor) {
  Recorder& recorder = strip.AddComponent<Recorder>();
  recorder.itc = &p.itc;
  recorder.monitor = &monitor;
  Recorder* r = &recorder;
  KeyFaces faces = AddKeyFaces(strip, "recOff", "recOn", "REC", key, 22, [r] { r->ClickedRec(); });
  Button& offKey = faces.off;
  Button& onKey = faces.on;
  // Refused for want of a capture device: "NO MIC" in the key's place until REC starts.
  Button& noDevice =
      AddFaultFace(strip, "recNoDevice", "NO MIC", key, 18, [r] { r->ClickedRec(); });
  // Armed: a ring; writing: the ring filled.
  AddRing(onKey, "recArmed", {key.w - 14, key.h - 14}, 6, 2, kLampRed);
  Image& live = AddCircle(onKey, "recLive", {key.w - 14, key.h - 14}, 6, kLampRed);
  live.Hide();
  recorder.recOff = &offKey;
  recorder.recOn = &onKey;
  recorder.recLive = &live;
  recorder.noDevice = &noDevice;
}

void AddLastRecordingKey(MainSceneParts& p, Element& menu, Box box) {
  Element* device = &p.device;
  MenuController1* m = &p.menu;
  AddKey(menu, "lastRecording", "LAST RECORDING", box, DialogKey()).onClick = [device, m] {
    m->HideMore();
    ShowLastRecording(*device);
  };
}

}  // namespace keldrim
